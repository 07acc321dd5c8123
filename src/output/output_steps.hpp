// The result writers that the time loop calls after every accepted step and
// at the end of a pass, reached through the driver's step registry
// (src/driver/model_steps.hpp). Until the result output is built they stop the
// run with "not built yet".
#pragma once

#include "output/output_files.hpp"  // print_restart

namespace fimres {

void print_summary();         // black-oil line of the step log
void print_tolsummary();      // the seven measures, one line of the tolerance log
void print_vtk(double time);  // VTK files at a report time
// Report tables at a report time (time >= timp(cimp)), then cimp + 1. `unit`
// is the writer's output unit (the time loop passes 3001).
void print_results(int unit);
void json_print();  // the JSON result documents of the pass

}  // namespace fimres
