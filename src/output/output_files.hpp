// Result files: creation with the initial report, the restart output and the
// ECLIPSE-format export of black-oil runs.
#pragma once

namespace fimres {

void output_files();           // creates the result files and writes the initial report
void print_restart();          // rewrites Data/Results/Restart.rst
void eclipse_initial_files();  // starts the ECLIPSE-format export of a black-oil run

}  // namespace fimres
