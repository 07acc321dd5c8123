// The texture balance, the foam's effect on the gas and the foam results
// are not built yet: each stops the run with "not built yet".
#include "addons/foam_steps.hpp"
#include "common/stop.hpp"

namespace fimres {

void foam_fcnr(Array<double, 2>&, std::span<double>, std::span<double>) {
  not_built("the foam texture balance (foam_fcnr)");
}
void foam_time_k() {
  not_built("the foam model (foam_time_k)");
}
void foam_modificators(int, double&, double&) {
  not_built("the foam model (foam_modificators)");
}
void foam_material_balance() {
  not_built("the foam results (foam_material_balance)");
}
void foam_total_well_rate() {
  not_built("the foam results (foam_total_well_rate)");
}
void foam_print_restart(std::ostream&) {
  not_built("the foam results (foam_print_restart)");
}
void foam_print_reservoir(std::ostream&, int&) {
  not_built("the foam results (foam_print_reservoir)");
}
void foam_print_wells(int, std::ostream&, std::string_view) {
  not_built("the foam results (foam_print_wells)");
}
void foam_vtk(const FoamFieldWriter&) {
  not_built("the foam results (foam_vtk)");
}
void foam_vtk_wells(const FoamWellWriter&) {
  not_built("the foam results (foam_vtk_wells)");
}
void json_foam_add_reservoir() {
  not_built("the foam results (json_foam_add_reservoir)");
}

}  // namespace fimres
