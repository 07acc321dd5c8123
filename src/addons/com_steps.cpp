#include "addons/com_steps.hpp"

#include "common/stop.hpp"
#include "addons/com_variables.hpp"

namespace fimres {

void com_time_n() {
  not_built("the add-on models (com_time_n)");
}
void com_time_k() {
  not_built("the add-on models (com_time_k)");
}
void com_define_variables() {
  not_built("the add-on models (com_define_variables)");
}
void com_define_variables_2() {
  not_built("the foam model (com_define_variables_2)");
}
void com_update_variables() {
  not_built("the add-on models (com_update_variables)");
}
void com_update_variables_2() {
  not_built("the foam model (com_update_variables_2)");
}
void foamer_variables() {
  not_built("the foam model (foamer_variables)");
}
void foam_errorbyvariable(bool&, std::string&) {
  not_built("the foam model (foam_errorbyvariable)");
}
void com_update_solution() {
  not_built("the add-on models (com_update_solution)");
}
void com_properties(int) {
  not_built("the add-on models (com_properties)");
}
void com_volume_to_bom(double&, double&) {
  not_built("the add-on models (com_volume_to_bom)");
}
void com_material_balance() {
  not_built("the add-on models (com_material_balance)");
}
void com_total_well_rate() {
  not_built("the add-on models (com_total_well_rate)");
}
void com_timestep_control() {
  not_built("the add-on models (com_timestep_control)");
}
void com_variable_selection(std::span<const double>, int, int, char) {
  not_built("the add-on models (com_variable_selection)");
}
void com_fcnr(Array<double, 2>&, std::span<double>, std::span<double>) {
  not_built("the add-on models (com_fcnr)");
}
void com_variable_selection_2(std::span<const double>, int, int, char) {
  not_built("the foam model (com_variable_selection_2)");
}
void com_fcnr_2(Array<double, 2>&, std::span<double>, std::span<double>) {
  not_built("the foam model (com_fcnr_2)");
}
void com_restart_data(RestartUnit&) {
  not_built("the add-on restart record (com_restart_data)");
}
void com_well_data(int, int, int) {
  not_built("the add-on wells (com_well_data)");
}
void com_int_well_constrains() {
  not_built("the add-on wells (com_int_well_constrains)");
}
void sur_treatment_radius() {
  not_built("the surfactant model (sur_treatment_radius)");
}

void com_print_reservoir(std::ostream&, int&) {
  if (com_variables.active_com == 0) return;
  not_built("the add-on results (com_print_reservoir)");
}
void com_print_wells(int, std::ostream&, std::string_view) {
  if (com_variables.active_com == 0) return;
  not_built("the add-on results (com_print_wells)");
}
void com_print_restart(std::ostream&) {
  if (com_variables.active_com == 0) return;
  not_built("the add-on restart record (com_print_restart)");
}

}  // namespace fimres
