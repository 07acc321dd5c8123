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

#include <fstream>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fimres {

// The parts of the result file set that depend on the run's flow model and
// models. The driver's dispatch chooses them (model_result_files in
// src/driver/output_dispatch.hpp); output_files writes each in its place.
struct ModelResultFiles {
  // Column heads of the Solver log after its banner; none: the banner alone.
  std::function<void(std::ostream& out)> solver_heads;
  // Head cells of one OUTWELL name in the Well files; none: no Well files.
  std::function<std::vector<std::string>(std::string_view name)> well_heads;
  // Wells_KVR, the heads of every well's values in one file, beside them.
  bool well_summary = false;
  // The per-keyword field files from unit `unit` on; returns the next free
  // unit. None: no such files.
  std::function<int(int unit)> field_files;
  // The files and Well-file columns of the models beside the flow model
  // (species, add-ons), from `unit` on, while the Well files are open (and
  // Wells_KVR, last, where there is one: it takes the same columns).
  std::function<void(int& unit, std::span<std::ofstream> well_files)> model_files;
  // The initial state of the pass, through the report dispatcher.
  std::function<void(int& unit)> initial_report;
};

// Creates the result files of the pass with their heads, writes the Config
// listing, sets up the JSON results and writes the initial state (cimp is 2
// afterwards). Rank 0, once per pass, after the initial conditions.
void output_files(const ModelResultFiles& model);

// The flow models' pieces of the set: the head cells of one well result name
// (black oil: the name in 10 characters, for the names a row has a value of;
// compositional: one cell per phase, component or both, as the name asks),
// and the per-keyword field files
// (black oil: one file per OUTRES name the black-oil rows hold, opened by a
// blank record;
// compositional: one file per name and phase as the name asks, headed by the
// block numbers).
std::vector<std::string> black_oil_well_heads(std::string_view name);
std::vector<std::string> compositional_well_heads(std::string_view name);
int black_oil_field_files(int unit);
int compositional_field_files(int unit);

// The progress file of the pass: Data/Results/Percentage + trimmed
// simulation_output + ".dat".
std::string progress_file_name();

// The Config listing: grid kind and units, grid size, block sizes and
// centres, the active-block map, the report times and the result names.
void write_run_configuration(std::ostream& out);

// The restart file's writer pieces (restart_output.cpp); print_restart, which
// puts the models' blocks between them, is in src/driver/output_dispatch.hpp.
// write_restart_head writes the time line and the layout tag line (`tag`,
// restart_layout_tag of src/driver/restart_reading.hpp) and sets numimp to 0;
// save_restart_file adds the end line (restart_end_line) to `text` and replaces
// Data/Results/Restart.rst with it in one step.
void write_restart_head(std::ostream& out, const std::string& tag);
void save_restart_file(std::string text);

void eclipse_initial_files();  // starts the ECLIPSE-format export of a black-oil run
void eclipse_restart_step();   // appends the current state to the ECLIPSE restart file

}  // namespace fimres
