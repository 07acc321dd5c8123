// The result writers that the time loop calls after every accepted step and
// at the end of a pass, reached through the driver's step registry
// (src/driver/model_steps.hpp), and the JSON writers that the result-file
// set-up and the report writers call.
#pragma once

#include <functional>

#include "output/output_files.hpp"  // print_restart

namespace fimres {

void print_summary();         // black-oil line of the step log
void print_tolsummary();      // the seven measures, one line of the tolerance log
void print_vtk(double time);  // VTK files at a report time (src/output/vtk/)
// Report tables at a report time (time >= timp(cimp)), then cimp + 1. `unit`
// is the number of the first per-keyword file of the report (the time loop
// passes 3001 before every call); it grows by one per per-keyword file
// written.
void print_results(int unit);
void json_print();  // the JSON result documents of the pass

// Per-perforation tables of the current wells at a report time (black-oil
// branch): surface rates of oil, gas and water to "WellPer_" + well number,
// saturation pressures to "WellPSat_" + well number.
void print_perforates_flux();
void print_perforates_psat();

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
