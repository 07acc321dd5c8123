#include "blackoil/bom_steps.hpp"

#include "common/stop.hpp"

namespace fimres {

void bom_errorbyvariable(bool&) {
  not_built("the black-oil model (bom_errorbyvariable)");
}
void bom_timestep_control() {
  not_built("the black-oil model (bom_timestep_control)");
}
void bom_material_balance() {
  not_built("the black-oil model (bom_material_balance)");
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
