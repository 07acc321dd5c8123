// The add-on switchboard's steps (foam and surfactant) as the driver calls
// them, reached through the dispatchers of src/driver/dispatchers.hpp. Until
// the add-ons are built they stop the run with "not built yet".
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "addons/foam_setup.hpp"      // foam_fdjr_init_seq
#include "addons/foam_variables.hpp"  // foam_variables
#include "common/array.hpp"
#include "core/restart_record.hpp"

namespace fimres {


void com_time_n();
void com_time_k();
void foam_time_k();             // foam state at level k
void com_define_variables();    // coupled add-on unknowns after the flow model's
void com_define_variables_2();  // foam unknowns into the foam system
void com_update_variables();
void com_update_variables_2();
void foamer_variables();  // foamer concentration from the species "FOAMER"
void foam_errorbyvariable(bool& converged, std::string& report);
void com_update_solution();
void com_material_balance();
void com_total_well_rate();
void com_timestep_control();  // passes the restore after a cut to the add-on models
void com_variable_selection(std::span<const double> x, int iw, int id, char mode);
// Coupled add-on terms of block id: flux (neqcom, n_faces), src and acc.
void com_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc);
void com_variable_selection_2(std::span<const double> x, int iw, int id, char mode);
// Foam-equation terms of block id: flux (neqfoam_2, n_faces), src and acc.
void com_fcnr_2(Array<double, 2>& flux, std::span<double> src, std::span<double> acc);
// The add-ons' properties of block `cell` at level k, between the black-oil
// PVT values and its relative permeabilities.
void com_properties(int cell);
// The add-on volume terms of the current block's black-oil water (vw) and oil
// (vo) accumulations.
void com_volume_to_bom(double& vw, double& vo);
void com_restart_data(RestartUnit& unit);
void com_well_data(int first, int last, int nw);
void com_int_well_constrains();
void sur_treatment_radius();  // surfactant treatment radii on radial grids
// Foam's change of the gas viscosity and gas relative permeability of a cell.
void foam_modificators(int cell, double& mu_gas, double& kr_gas);

// Add-on results (surfactant, then foam). While no add-on is on they write
// nothing. com_print_reservoir appends their records to the Output file
// `output` and to their own files from `unit` on; com_print_wells appends the
// cells of well `well` to the open line of `out`; com_print_restart writes
// the add-on block of the restart file.
void com_print_reservoir(std::ostream& output, int& unit);
void com_print_wells(int well, std::ostream& out, std::string_view advance);
void com_print_restart(std::ostream& out);

}  // namespace fimres
