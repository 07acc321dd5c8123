// The result writers that the time loop calls after every accepted step and
// at the end of a pass, reached through the driver's step registry
// (src/driver/model_steps.hpp), and the JSON writers that the result-file
// set-up and the report writers call.
#pragma once

#include <functional>

#include "output/output_files.hpp"

namespace fimres {

void print_summary();     // black-oil line of the step log
void print_tolsummary();  // the seven measures, one line of the tolerance log
// The JSON result documents of the pass, each replacing its file in one
// step. A pass writes them once: afterwards json_print_on_stop does nothing.
void json_print();
// The JSON result documents of a pass that a stop ends early: the reports
// recorded so far. Nothing when no pass is open (before the result files
// exist, after json_print, on a process other than rank 0) or while the
// documents are being written already.
void json_print_on_stop();
// print_vtk, print_results and print_restart, which choose the models that
// fill a report, are in src/driver/output_dispatch.hpp.

// Per-perforation tables of the current wells at a report time (black-oil
// branch): surface rates of oil, gas and water to "WellPer_" + well number,
// saturation pressures to "WellPSat_" + well number.
void print_perforates_flux();
void print_perforates_psat();
// The perforation columns of every WellPer and WellPSat table (its "PER_<j>"
// heads): the largest perforation count of the schedule's records, 0
// without records. A line of a well with fewer perforations is filled up to
// them with blank cells, so every line has a cell under every head.
int perforation_columns();

// JSON result documents (src/output/json/).
void json_config_file();  // the run's set-up as Data/Results/config.json
void json_output_file();  // sets up the JSON result documents of the pass
void json_add_results();  // records the current report time in them

// The JSON writers as output_files, print_reservoir and print_results reach
// them. A test may put fakes in their place and restore the real writers with
// json_writers() = JsonWriters{}.
struct JsonWriters {
  std::function<void()> config_file = json_config_file;
  std::function<void()> output_file = json_output_file;
  std::function<void()> add_results = json_add_results;
};
JsonWriters& json_writers();

}  // namespace fimres
