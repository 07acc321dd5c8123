#include "addons/com_steps.hpp"

#include <cmath>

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
// Foam lowers the gas mobility: flowing foam adds an apparent viscosity and
// trapped foam blocks part of the pores to the gas.
// reads: foam.ftextk, foam.velfk and the parameters   writes: foam.x_trapk, foam.x_flowk
void foam_modificators(int cell, double& mu_gas, double& kr_gas) {
  auto& foam = foam_variables;
  const double n = foam.ftextk(cell);
  const double uf = foam.velfk(cell);
  // Below this foam velocity (m/s) the apparent viscosity would be unbounded.
  constexpr double still_foam = 5e-8;
  if (uf > still_foam) mu_gas += foam.alfa_k * n / std::pow(uf, foam.c_k);
  const double x_trap = foam.xt_max * foam.beta_k * n / (1.0 + foam.beta_k * n);
  foam.x_trapk(cell) = x_trap;
  foam.x_flowk(cell) = 1.0 - x_trap;
  kr_gas *= std::pow(1.0 - x_trap, foam.foam_corey);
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
