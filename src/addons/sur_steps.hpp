// The surfactant model's operations. The add-on switchboard (com_steps)
// forwards the driver's generic steps to them when com_variables.active_sur
// is set, on the black-oil branch of the driver; sur_treatment_radius is
// called by the step loop itself on radial grids.
#pragma once

#include <fstream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/array.hpp"
#include "core/restart_record.hpp"

namespace fimres {

// ---- State and unknowns ----------------------------------------------------

// Sets neqsur = 4 and creates the cell, well and radius arrays, all zero.
void sur_dim_variables();
// The four unknowns of cell id from level k into y(1..4).
void sur_define_variables(std::span<double> y, int id);
// Every active block's four unknowns into the main Newton vector, after the
// block's black-oil unknowns.
void sur_define_variables();
// Loads the working values xso, xsg, xsw, xsm of one evaluation: mode 'R'
// from y(1..4), mode 'W' from level k of cell id; any other mode leaves them.
void sur_variable_selection(std::span<const double> y, int iw, int id, char mode);
// Clips negative entries of y(1..4) to 0 in y itself, then stores them into
// level k of cell id.
void sur_update_variables(std::span<double> y, int id);
// The same for every active block, from the main Newton vector.
void sur_update_variables();
// Zero surfactant everywhere, at levels n and k.
void sur_initial_conditions();

// ---- Residual and kinetics -------------------------------------------------

// The four surfactant rows of the block under evaluation: face terms into
// flux(1..4, f) for the faces f = 1..6 (east, west, north, south, top,
// bottom), the well source into src[0..3] and the accumulation with the
// exchange terms into acc[0..3]. Each row is sum of faces + source - acc.
void sur_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc);
// Upstream concentrations of the block's 18 face values.
void sur_properties_faces();
// Exchange rates dsg_o, dsg_w, dso_m, dsw_m of the block under evaluation.
void sur_kinetics();
// First-order transfer coefficients (1/s) of the surfactant held in the gas
// phase: none into the oil, 0.028 into the water. The residual and the
// level-k rates share them, so the balance measures the equations solved.
inline constexpr double sur_gas_to_oil_rate = 0.0;
inline constexpr double sur_gas_to_water_rate = 0.028;
// Adsorption from a liquid phase at concentration x onto rock holding m,
// with rock_mass kg of rock (amount/s): towards the equilibrium X(x) at the
// rate K(x) while the rock holds at most X(x); otherwise the liquid is
// driven towards X(m) at K(m). Leaves the looked-up values in sur.xsme, ks.
double sur_adsorption_rate(double x, double m, double rock_mass);
// The blending fraction fxn(id) of the cell at level k.
void sur_properties(int id);
// Total surfactant per pore volume of cell id at level k, relative to 0.1,
// clipped to [0, 1]; written into f (left as it is for an unknown flow model).
void krs_int(int id, double& f);
// Kinetics-table lookups against vxs at x: the rate constant vks and the
// equilibrium adsorbed concentration vxsme. `method` "LINEAR"; any other
// leaves the result. id is not used.
void ks_int(int id, double x, double& ks, std::string_view method);
void xsme_int(int id, double x, double& xsme, std::string_view method);
// The surfactant's terms of the block's black-oil accumulations: the water
// carried out of the gas phase (vw) and nothing for the oil (vo).
void sur_volume_to_bom(double& vw, double& vo);

// ---- Time levels, wells and radii ------------------------------------------

// Perforation surfactant rates and exchange rates at level k.
void sur_time_k();
// Level k back to level n when the step is repeated.
void sur_timestep_control();
// Level k becomes level n after an accepted step.
void sur_update_solution();
// The start and end values of the wells of a new control interval: records
// first .. first + n - 1. `last` is not used.
void sur_well_data(int first, int last, int n);
// The injected value of each current well over the time step (its mean over the step).
void sur_int_well_constrains();
// Well rates and cumulatives of the converged step.
void sur_total_well_rate();
// The four surfactant records of the restart file into level n and k.
void sur_restart_data(RestartUnit& unit);
// Appends well w's surfactant values of the restart file's well record: the
// rates qso, qsg, qsw and the cumulatives qsoac, qsgac, qswac.
void sur_well_record_values(int w, WellRecordValues& values);
// Treatment and emulsion radii of every sector and layer of a radial grid.
void sur_treatment_radius();

// ---- Results -----------------------------------------------------------------

// Creates the file of each reservoir output name (a blank record; unit grows
// by one per file) and appends each well output name, as 10 characters and a
// tab, to the open head line of every well file.
void sur_output_files(int& unit, std::span<std::ofstream> well_files);
// At a report time: appends the values of each known reservoir name to its
// file and to the run's Output file `output` (the radii only on radial
// grids); unit grows by one per file written.
void sur_print_reservoir(std::ostream& output, int& unit);
// Appends the cells of the known well names of well `well` to the open line.
void sur_print_wells(int well, std::ostream& out, std::string_view advance);
// The four block records of the restart file: xsok, xsgk, xswk, xsmk.
void sur_print_restart(std::ostream& out);
// Balance errors ebmso, ebmsg, ebmsw of the converged step, reported on the
// console (with consoleprint "YES") when one exceeds 0.001.
void sur_material_balance();
// The ECLIPSE-format export: four solution rows per active cell, and the
// summary values of the reservoir and well output names.
void sur_eclipse_print();
void sur_eclipse_summary_reservoir();
void sur_eclipse_summary_well(int w);
// The summary vectors those two fill, as OUTPUT.SMSPEC describes them: per
// active block every reservoir output name (an unknown name keeps its 0),
// per well the known well output names, list order.
std::vector<std::string> sur_eclipse_block_vectors();
std::vector<std::string> sur_eclipse_well_vectors();
void sur_vtk();
// JSON results: the reservoir names into the report being recorded, the well
// values of well `well` into the well store, and the stored series of each
// well name into the well's object.
void json_sur_add_reservoir();
void json_sur_add_wells(int well);
void json_sur_print_wells(int well);

}  // namespace fimres
