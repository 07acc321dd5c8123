#include "addons/com_steps.hpp"

#include "common/stop.hpp"
#include "addons/com_variables.hpp"
#include "addons/sur_steps.hpp"

namespace fimres {

void com_time_n() {
  not_built("the add-on models (com_time_n)");
}
void com_time_k() {
  if (com_variables.active_sur) sur_time_k();
  not_built("the add-on models (com_time_k)");
}
void foam_time_k() {
  not_built("the foam model (foam_time_k)");
}
void com_define_variables() {
  if (com_variables.active_sur) sur_define_variables();
  not_built("the add-on models (com_define_variables)");
}
void com_define_variables_2() {
  not_built("the foam model (com_define_variables_2)");
}
void com_update_variables() {
  if (com_variables.active_sur) sur_update_variables();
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
  if (com_variables.active_sur) sur_update_solution();
  not_built("the add-on models (com_update_solution)");
}
void com_properties(int cell) {
  if (com_variables.active_sur) sur_properties(cell);
  not_built("the add-on models (com_properties)");
}
void com_volume_to_bom(double& vw, double& vo) {
  if (com_variables.active_sur) sur_volume_to_bom(vw, vo);
  not_built("the add-on models (com_volume_to_bom)");
}
void com_material_balance() {
  if (com_variables.active_sur) sur_material_balance();
  not_built("the add-on models (com_material_balance)");
}
void com_total_well_rate() {
  if (com_variables.active_sur) sur_total_well_rate();
  not_built("the add-on models (com_total_well_rate)");
}
void com_timestep_control() {
  if (com_variables.active_sur) sur_timestep_control();
  not_built("the add-on models (com_timestep_control)");
}
void com_variable_selection(std::span<const double> x, int iw, int id, char mode) {
  if (com_variables.active_sur) sur_variable_selection(x, iw, id, mode);
  not_built("the add-on models (com_variable_selection)");
}
void com_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc) {
  if (com_variables.active_sur) sur_fcnr(flux, src, acc);
  not_built("the add-on models (com_fcnr)");
}
void com_variable_selection_2(std::span<const double>, int, int, char) {
  not_built("the foam model (com_variable_selection_2)");
}
void com_fcnr_2(Array<double, 2>&, std::span<double>, std::span<double>) {
  not_built("the foam model (com_fcnr_2)");
}
void com_restart_data(RestartUnit& unit) {
  if (com_variables.active_sur) sur_restart_data(unit);
  not_built("the add-on restart record (com_restart_data)");
}
void com_well_data(int first, int last, int nw) {
  if (com_variables.active_sur) sur_well_data(first, last, nw);
  not_built("the add-on wells (com_well_data)");
}
void com_int_well_constrains() {
  if (com_variables.active_sur) sur_int_well_constrains();
  not_built("the add-on wells (com_int_well_constrains)");
}
void foam_modificators(int, double&, double&) {
  not_built("the foam model (foam_modificators)");
}

void com_print_reservoir(std::ostream& output, int& unit) {
  if (com_variables.active_sur) sur_print_reservoir(output, unit);
  if (com_variables.active_com == 0) return;
  not_built("the add-on results (com_print_reservoir)");
}
void com_print_wells(int well, std::ostream& out, std::string_view advance) {
  if (com_variables.active_sur) sur_print_wells(well, out, advance);
  if (com_variables.active_com == 0) return;
  not_built("the add-on results (com_print_wells)");
}
void com_print_restart(std::ostream& out) {
  if (com_variables.active_sur) sur_print_restart(out);
  if (com_variables.active_com == 0) return;
  not_built("the add-on restart record (com_print_restart)");
}

}  // namespace fimres
