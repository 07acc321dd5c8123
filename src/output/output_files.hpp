// Result files of a run pass: their creation with heads, the run
// configuration listing, the initial-state output, the restart output and
// the ECLIPSE-format export of black-oil runs.
//
// Files under Data/Results/ (run suffix: see print_data.hpp):
//   Tolerances, Solver (.log)   step logs (step_logs.hpp)
//   Config (.dat)               run configuration listing
//   Well_<n> (.txt)             one line per report time for well number n
//   Wells_KVR (.txt)            compositional runs: one line per well and report
//   WellPer_<n>, WellPSat_<n>   per-perforation tables of well number n
//   Output (.dat)               the block-array records of every report
//   <keyword>[<phase>] (.txt)   one record per report for each reservoir result
//   Percentage (.dat)           progress of the pass
//   Restart.rst                 the state after the last accepted step (no suffix)
#pragma once

#include <ostream>
#include <string>

namespace fimres {

// Creates the result files of the pass with their heads, writes the Config
// listing, sets up the JSON results and writes the initial state (cimp is 2
// afterwards). Rank 0, once per pass, after the initial conditions.
void output_files();

// The progress file of the pass: Data/Results/Percentage + trimmed
// simulation_output + ".dat".
std::string progress_file_name();

// The Config listing: grid kind and units, grid size, block sizes and
// centres, the active-block map, the report times and the result names.
void write_run_configuration(std::ostream& out);

// The restart file's writer pieces (restart_output.cpp); print_restart, which
// puts the models' blocks between them, is in src/driver/output_dispatch.hpp.
// write_restart_head writes the time line and the layout tag line and sets
// numimp to 0; save_restart_file adds the closing blank line to `text` and
// replaces Data/Results/Restart.rst with it in one step.
void write_restart_head(std::ostream& out);
void save_restart_file(std::string text);

// The layout tag of the restart file's second line (one leading blank),
// ending with " dt=" and the step length in days that the run takes next.
std::string restart_layout_tag();

void eclipse_initial_files();  // starts the ECLIPSE-format export of a black-oil run
void eclipse_restart_step();   // appends the current state to the ECLIPSE restart file

}  // namespace fimres
