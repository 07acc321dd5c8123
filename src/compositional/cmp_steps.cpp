#include "compositional/cmp_steps.hpp"

#include "common/stop.hpp"

namespace fimres {

void cmp_time_n() {
  not_built("the compositional model (cmp_time_n)");
}
void cmp_time_k() {
  not_built("the compositional model (cmp_time_k)");
}
void cmp_errorbyvariable(bool&, std::string&) {
  not_built("the compositional model (cmp_errorbyvariable)");
}
void cmp_timestep_control(std::string&) {
  not_built("the compositional model (cmp_timestep_control)");
}
void cmp_material_balance() {
  not_built("the compositional model (cmp_material_balance)");
}
void cmp_total_well_rate() {
  not_built("the compositional model (cmp_total_well_rate)");
}
void cmp_fcnr(char, Array<double, 2>&, std::span<double>, std::span<double>) {
  not_built("the compositional model (cmp_fcnr)");
}
void cmp_well_initialization() {
  not_built("the compositional wells (cmp_well_initialization)");
}
void pcmp_well_initialization() {
  not_built("the pseudo-compositional wells (pcmp_well_initialization)");
}
void cmp_int_well_constraints() {
  not_built("the compositional wells (cmp_int_well_constraints)");
}

}  // namespace fimres
