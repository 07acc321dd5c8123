#include "blackoil/bom_steps.hpp"

#include "common/stop.hpp"

namespace fimres {

void bom_time_n() {
  not_built("the black-oil model (bom_time_n)");
}
void bom_time_k() {
  not_built("the black-oil model (bom_time_k)");
}
void bom_define_variables() {
  not_built("the black-oil model (bom_define_variables)");
}
void bom_update_variables() {
  not_built("the black-oil model (bom_update_variables)");
}
void bom_errorbyvariable(bool&) {
  not_built("the black-oil model (bom_errorbyvariable)");
}
void bom_timestep_control() {
  not_built("the black-oil model (bom_timestep_control)");
}
void bom_update_solution() {
  not_built("the black-oil model (bom_update_solution)");
}
void bom_material_balance() {
  not_built("the black-oil model (bom_material_balance)");
}
void bom_total_well_rate() {
  not_built("the black-oil model (bom_total_well_rate)");
}
void bom_gradient() {
  not_built("the black-oil model (bom_gradient)");
}
void bom_variable_selection(std::span<const double>, int, int, char) {
  not_built("the black-oil model (bom_variable_selection)");
}
void bom_fcnr(Array<double, 2>&, std::span<double>, std::span<double>) {
  not_built("the black-oil model (bom_fcnr)");
}
void bom_fcnw(std::span<double>, std::span<double>) {
  not_built("the black-oil model (bom_fcnw)");
}
void bom_restart_data(RestartUnit&) {
  not_built("the black-oil restart record (bom_restart_data)");
}
void bom_well_initialization() {
  not_built("the black-oil wells (bom_well_initialization)");
}

void bom_print_restart(std::ostream&) {
  not_built("the black-oil restart record (bom_print_restart)");
}

}  // namespace fimres
