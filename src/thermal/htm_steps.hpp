// The thermal model's steps as the driver calls them, reached through the
// dispatchers of src/driver/dispatchers.hpp. The moves of the energy unknown
// are in htm_unknowns.cpp; the steps of the energy balance that are not built
// yet stop the run with "not built yet".
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "common/array.hpp"
#include "core/restart_record.hpp"

namespace fimres {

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
