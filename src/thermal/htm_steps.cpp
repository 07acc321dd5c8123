/*
 * Each thermal step here does no computing of its own: it hands not_built a text that carries its
 * name. The two print steps test active_thermal first and return when it is 0, so a run with the
 * energy balance off can call them without reaching not_built.
 */
#include "thermal/htm_steps.hpp"

#include "common/stop.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

void htm_time_n() {
  not_built("the thermal model (htm_time_n)");
}
void htm_time_k() {
  not_built("the thermal model (htm_time_k)");
}
void htm_errorbyvariable(bool&, std::string&) {
  not_built("the thermal model (htm_errorbyvariable)");
}
void htm_timestep_control() {
  not_built("the thermal model (htm_timestep_control)");
}
void htm_update_solution() {
  not_built("the thermal model (htm_update_solution)");
}
void htm_energy_balance() {
  not_built("the thermal model (htm_energy_balance)");
}
void htm_fcnr(Array<double, 2>&, std::span<double>, std::span<double>) {
  not_built("the thermal model (htm_fcnr)");
}
void htm_restart_data(RestartUnit&) {
  not_built("the thermal restart record (htm_restart_data)");
}

// With the balance off, neither the stream nor the file count is touched.
void htm_print_reservoir(std::ostream&, int&) {
  if (htm_variables.active_thermal == 0) return;
  not_built("the thermal results (htm_print_reservoir)");
}
void htm_print_restart(std::ostream&) {
  if (htm_variables.active_thermal == 0) return;
  not_built("the thermal restart record (htm_print_restart)");
}

}  // namespace fimres
