// ECLIPSE-format export of a black-oil run that resumes in the black-oil
// equations: four files under Data/Results/, readable by the usual readers.
//
//   OUTPUT.EGRID   the grid with its active cells (written once, at the start)
//   OUTPUT.UNRST   one restart step at the initial state and at every report
//                  time: PRESSURE (work unit), SOIL, SGAS and SWAT per active
//                  block in k-j-i order, with the wells by number
//   OUTPUT.SMSPEC  which vectors the summary holds (written once)
//   OUTPUT.UNSMRY  one report beside every restart step: TIME in days, the
//                  well vectors of the OUTWELL names, 25 block vectors
//
// The start (eclipse_initial_files, in the main program) needs the
// black-oil state sized. The initial-state output appends the first restart
// step and summary report (eclipse_restart_step); every later report time
// appends one of each (eclipse_print_results). Steps are dated with the start
// stamp plus the simulated time; the shared date stamp is left as it is.
//
// The second pass of a base-case run starts the export again under the run
// suffix: OUTPUTBase.EGRID, .UNRST, .SMSPEC and .UNSMRY, a complete case of
// its own (its wells, its TIME from 0), while the first pass's OUTPUT.*
// files stay as that pass left them.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace fimres {

// Grid file of a structured grid: vertical pillars at the node coordinates
// (sizes accumulated from 0), depths from the first-layer corner depths
// (2nx by 2ny, i fastest) plus the layer thicknesses. Work length units. A
// kind label "RADIAL" marks a radial grid (i radii widths, j degrees).
void egrid_file(int year, const std::string& grid_unit, int nx, int ny, int nz,
                const std::string& grid_kind, std::span<const int> active,
                std::span<const double> i_sizes, std::span<const double> j_sizes,
                std::span<const double> k_sizes, std::span<const double> first_layer_depths);

// Grid file from given pillars (6 (nx+1)(ny+1) values) and corner depths
// (8 nx ny nz values), as a corner-point mesh gives them, in work units.
void egrid_file_from_corners(int year, const std::string& grid_unit, int nx, int ny, int nz,
                             const std::string& grid_kind, std::span<const int> active,
                             std::span<const double> coord, std::span<const double> zcorn);

// The corner-point mesh's own COORD and ZCORN as its GRDECL file gave them,
// in the case's work length unit (the single place where the export takes a
// corner-point grid from the mesh layer).
void corner_point_corners(std::vector<double>& coord, std::vector<double>& zcorn);

// Fills INTEHEAD, LOGIHEAD, DOUBHEAD, IWEL and ICON from the labels, sizes,
// date stamp and the well and perforation tables.
void constant_headers_unrst(int nwells, int maxperf, const std::string& unit_label, int nx, int ny,
                            int nz, int nb, int day, int month, int year, int hour, int minute,
                            int second, const std::string& grid_kind);

// Export start: OUTPUT.EGRID, the header arrays and well tables, empty
// OUTPUT.UNRST and OUTPUT.UNSMRY, and OUTPUT.SMSPEC. Stops when the
// black-oil state is not sized (neqbom 3, pok, sgk, swk).
// reads: sha grid sizes, lib, ldx, ldy, ldz, lengconv(y), workunits, meshtype, date stamp,
//        schedule records and perforation rows, voutwell; bom.neqbom; com.neqcom;
//        eclipse_translator_variables.depth_first_layer
// writes: eclipse_translator_variables (all but depth_first_layer)
void eclipse_initial_files();
// One restart step and one summary report of the current state, dated
// start + time. Stops when the export was not started.
// reads: sha.time, the schedule, the black-oil state, cmp.bhfp
// writes: the tables and buffers of eclipse_translator_variables, n_time_eclipse + 1
void eclipse_restart_step();
void eclipse_print_results();  // the same at a report time (black-oil report branch)

// Appends the restart step of the current tables and solution rows to
// OUTPUT.UNRST, dated `time_s` seconds after the start stamp.
void unrst_file(double time_s);

// Writes OUTPUT.SMSPEC: TIME, then per well number the vectors of
// `well_names` (each prefixed "W"), then 25 block vectors per active block.
void smspec_file(std::span<const std::string> well_names, int nx, int ny, int nz, int nwells);

// Appends the summary vector params to OUTPUT.UNSMRY.
void unsmry_file();

// The OUTWELL names that the summary carries, in list order: those among
// BHFP, QGAC, QGSC, QOAC, QOSC, QWAC and QWSC.
std::vector<std::string> eclipse_summary_well_names();

// Surfactant add-on values of the export; nothing while the add-on is off.
void com_eclipse_print();
void com_eclipse_summary_well(int well);
void com_eclipse_summary_reservoir();

}  // namespace fimres
