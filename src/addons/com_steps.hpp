// The add-on switchboard: one forwarding step per generic driver step. Each
// tests the add-on flags and calls the surfactant operation of the step,
// then the foam operation; the driver reaches them through the dispatchers
// of src/driver/dispatchers.hpp.
#pragma once

#include <fstream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "addons/foam_setup.hpp"      // foam_fdjr_init_seq
#include "addons/foam_steps.hpp"      // foam_time_k, foamer_variables, foam_errorbyvariable, ...
#include "addons/foam_variables.hpp"  // foam_variables
#include "common/array.hpp"
#include "core/restart_record.hpp"

namespace fimres {

// Sizing: the add-ons' state, then neqcom and neqcom_2.
void com_dim_variables();
void com_time_n();
void com_time_k();
void com_define_variables();    // coupled add-on unknowns after the flow model's
void com_define_variables_2();  // foam unknowns into the foam system
void com_update_variables();
void com_update_variables_2();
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
// The add-ons' values of well w in the restart file's well record.
void com_well_record_values(int w, WellRecordValues& values);
void com_well_data(int first, int last, int nw);
void com_int_well_constrains();
void com_initial_conditions();
void sur_treatment_radius();  // surfactant treatment radii on radial grids

// Add-on results (surfactant, then foam). While no add-on is on they write
// nothing. com_print_reservoir appends their records to the Output file
// `output` and to their own files from `unit` on; com_print_wells appends the
// cells of well `well` to the open line of `out`; com_print_restart writes
// the add-on block of the restart file; com_vtk writes their VTK cell fields.
void com_print_reservoir(std::ostream& output, int& unit);
void com_print_wells(int well, std::ostream& out, std::string_view advance);
void com_print_restart(std::ostream& out);
void com_vtk(const FoamFieldWriter& write_scalar);
// The add-ons' result files, made while the well files are open with their
// head lines unfinished: the per-name files (unit grows by one each) and the
// heads of the add-on columns that com_print_wells writes, in the same order.
void com_output_files(int& unit, std::span<std::ofstream> well_files);
// The add-ons' vectors of the ECLIPSE-format export, as com_eclipse_print,
// com_eclipse_summary_well and com_eclipse_summary_reservoir fill them: the
// names of the solution rows after the four black-oil ones, the vectors of
// every well after its own, and those of every active block after all the
// black-oil block vectors. Empty while no add-on writes any.
std::vector<std::string> com_eclipse_solution_names();
std::vector<std::string> com_eclipse_well_vectors();
std::vector<std::string> com_eclipse_block_vectors();
// The add-ons' members of the JSON well results and reservoir documents.
void json_com_add_wells(int well);
void json_com_print_wells(int well);
void json_com_add_reservoir();

}  // namespace fimres
