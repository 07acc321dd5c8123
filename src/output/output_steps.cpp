#include "output/output_steps.hpp"

#include "common/stop.hpp"

namespace fimres {

void print_summary() {
  not_built("result output (print_summary)");
}
void print_tolsummary() {
  not_built("result output (print_tolsummary)");
}
void print_vtk(double) {
  not_built("result output (print_vtk)");
}
void print_results(int) {
  not_built("result output (print_results)");
}
void json_print() {
  not_built("result output (json_print)");
}

}  // namespace fimres
