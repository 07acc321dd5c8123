#include "output/output_files.hpp"

#include "common/stop.hpp"

namespace fimres {

void output_files() { not_built("result output (output_files)"); }
void print_restart() { not_built("restart output (print_restart)"); }
void eclipse_initial_files() { not_built("ECLIPSE-format export (eclipse_initial_files)"); }

}  // namespace fimres
