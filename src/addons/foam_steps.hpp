// Operations of the foam model that the switchboard (com_steps) and the
// driver reach: sizing, the foam system's unknowns, convergence test, time
// levels, restart, the foamer concentration; and the texture physics and
// results the switchboard forwards to.
#pragma once

#include <fstream>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "common/array.hpp"
#include "core/restart_record.hpp"

namespace fimres {

using FoamFieldWriter =
    std::function<void(std::string_view name, const Array<double, 1>& values, double factor)>;
using FoamWellWriter =
    std::function<void(int well, std::string_view name, double value, double factor)>;

// ---- State and the foam system (foam_state.cpp, foam_setup.cpp) ---------------
void foam_dim_variables();  // method "EXPLICIT", one unknown per block, arrays zeroed
// Newton vector entry `pos` of `y` = ftextk(cell).
void foam_define_variables(Array<double, 1>& y, int pos, int cell);
// ftextk(cell) = entry `pos` of `y`, a negative entry clipped to 0 in both.
void foam_update_variables(Array<double, 1>& y, int pos, int cell);
// The texture of the block under evaluation: x[0] in mode 'R', ftextk(cell)
// in 'N' and 'W'.
void foam_variable_selection(std::span<const double> x, int cell, char mode);
void foam_errorbyvariable(bool& converged, std::string& report);
void foamer_variables();      // foamer concentration from the species "FOAMER"
void foam_update_solution();  // old level = iterate
void foam_timestep_control(); // iterate = old level after a cut
void foam_restart_data(RestartUnit& unit);
// Appends well w's foam values of the restart file's well record: the foam
// rate qfg and the cumulative qfgac.
void foam_well_record_values(int w, WellRecordValues& values);
void foam_initial_conditions();
void foam_int_well_constrains();
void foam_properties();

// ---- Texture physics and results ------------------------------------------------
// Foam-equation terms of the block under evaluation: flux (neqfoam_2,
// n_faces), src and acc (neqfoam_2).
void foam_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc);
void foam_time_k();  // foam state at level k
// Foam's change of the gas viscosity and gas relative permeability of a cell.
void foam_modificators(int cell, double& mu_gas, double& kr_gas);
void foam_material_balance();
void foam_total_well_rate();
void foam_print_restart(std::ostream& out);
void foam_print_reservoir(std::ostream& output, int& unit);
void foam_print_wells(int well, std::ostream& out, std::string_view advance);
void foam_well_heads(std::span<std::ofstream> well_files);
void foam_vtk(const FoamFieldWriter& write_scalar);
void foam_vtk_wells(const FoamWellWriter& write_well);
void json_foam_add_reservoir();

}  // namespace fimres
