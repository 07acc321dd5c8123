#include "species/spc_steps.hpp"

#include "common/stop.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

void spc_time_n() {
  not_built("the species model (spc_time_n)");
}
void spc_time_k(int) {
  not_built("the species model (spc_time_k)");
}
void spc_errorbyvariable(bool&, int, std::string&) {
  not_built("the species model (spc_errorbyvariable)");
}
void spc_update_solution() {
  not_built("the species model (spc_update_solution)");
}
void spc_material_balance() {
  not_built("the species model (spc_material_balance)");
}
void spc_total_well_rate() {
  not_built("the species model (spc_total_well_rate)");
}
void spc_timestep_control() {
  not_built("the species model (spc_timestep_control)");
}
void spc_fcnr(Array<double, 2>&, std::span<double>, std::span<double>) {
  not_built("the species model (spc_fcnr)");
}
void spc_fcnr_seq(int, Array<double, 2>&, std::span<double>, std::span<double>) {
  not_built("the species model (spc_fcnr_seq)");
}
void spc_restart_data() {
  not_built("the species model (spc_restart_data)");
}
void spc_well_data(int, int, int) {
  not_built("the species model (spc_well_data)");
}
void spc_int_well_constrains() {
  not_built("the species model (spc_int_well_constrains)");
}
void spc_properties(char, int, int, std::span<const double>, std::span<double>, double&, double&,
                    double&, double&, double&, double&, std::span<double>, double, double,
                    const Array<double, 2>&, std::span<const double>, std::span<double>, double&) {
  not_built("the species model (spc_properties)");
}

void spc_output_files(int&, std::span<std::ofstream>) {
  if (spc_variables.active_spc == 0) return;
  not_built("the species results (spc_output_files)");
}
void spc_print_reservoir(std::ostream&, int&) {
  if (spc_variables.active_spc == 0) return;
  not_built("the species results (spc_print_reservoir)");
}
void spc_print_wells(std::ostream&, int, std::string_view) {
  if (spc_variables.active_spc == 0) return;
  not_built("the species results (spc_print_wells)");
}
void spc_print_restart(std::ostream&) {
  if (spc_variables.active_spc == 0) return;
  not_built("the species restart record (spc_print_restart)");
}

}  // namespace fimres
