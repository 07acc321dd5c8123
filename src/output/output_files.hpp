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

// The Config listing: grid kind and units, grid size, block sizes and
// centres, the active-block map, the report times and the result names.
void write_run_configuration(std::ostream& out);

// Initial-state output of the pass: the requested reservoir results to the
// Output file (rewritten from its start) and the per-keyword files (numbered
// from `unit`, which grows by one per file), the VTK files, and the first JSON
// time level; cimp goes from 1 to 2.
void print_reservoir(int& unit);

// Rewrites Data/Results/Restart.rst: the time, the layout tag, the model
// blocks of the active models, a closing blank line.
void print_restart();

// The layout tag of the restart file's second line (one leading blank).
std::string restart_layout_tag();

void eclipse_initial_files();  // starts the ECLIPSE-format export of a black-oil run
void eclipse_restart_step();   // appends the current state to the ECLIPSE restart file

}  // namespace fimres
