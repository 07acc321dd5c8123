// The thermal model's steps as the driver calls them, reached through the
// dispatchers of src/driver/dispatchers.hpp. Until the model is built they
// stop the run with "not built yet".
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "common/array.hpp"
#include "core/restart_record.hpp"

namespace fimres {

// Thermal values that the driver steps write or read and that htm_variables
// does not hold yet; they move into htm_variables with the model.
struct htm_step_variables_t {
  Array<double, 1> total_h_k;     // (cell) total enthalpy of each block at level k
  Array<double, 1> total_h_n;     // (cell) the same at level n
  double maxtemperature_k = 0.0;  // K, largest temperature change of the last accepted step
  double ieb = 0.0;               // energy-balance error of the last accepted step
  int heat_losses = 0;            // 1: heat loss to over- and underburden on
};

inline htm_step_variables_t htm_step_variables;

void htm_time_n();            // thermal quantities at level n
void htm_time_k();            // thermal quantities at level k
void htm_define_variables();  // the thermal unknown of each block into yk
void htm_update_variables();  // and back
void htm_errorbyvariable(bool& converged, std::string& report);
void htm_timestep_control();  // thermal step checks; may set repeat_dt
void htm_update_solution();
void htm_energy_balance();
void htm_variable_selection(std::span<const double> x, int iw, int id, char mode);
// Energy-equation terms of block id: flux (neqhtm, n_faces), src and acc (neqhtm).
void htm_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc);
void htm_restart_data(RestartUnit& unit);  // thermal restart record into level n and k

// Thermal results. While the energy balance is off they write nothing.
// htm_print_reservoir appends the "TENTH", "PHENTH" and "HEATLOSS" records
// to the Output file `output` and to their own files, `unit` growing by one
// per file; htm_print_restart writes the thermal block of the restart file.
void htm_print_reservoir(std::ostream& output, int& unit);
void htm_print_restart(std::ostream& out);

}  // namespace fimres
