/*
 * Prepares the thermal input: takes the energy factors of the work units, sizes the arrays held
 * per unit, converts the values in place and switches the energy balance on or off. The factors
 * must be set before htm_convert_input, which must run once per input because it scales in place.
 * Switching off frees the arrays that conversion indexes.
 */
#include "thermal/htm_input.hpp"

#include "common/allocate.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

void htm_conversion_factors() {
  const UnitFactors* f = unit_factors(sha_variables.workunits);
  if (f == nullptr) return;  // unknown system: the factors keep their values
  htm_variables.energyconv = f->energyconv;
  htm_variables.enthconv = f->enthconv;
}

void htm_allocate_unit_parameters() {
  auto& htm = htm_variables;
  const int n = sha_variables.nfunit;
  allocate_new(htm.conduct_o, "conduct_o", n);
  allocate_new(htm.conduct_g, "conduct_g", n);
  allocate_new(htm.conduct_w, "conduct_w", n);
  allocate_new(htm.conduct_r, "conduct_r", n);
  allocate_new(htm.heat_cap_r, "heat_cap_r", n);
  allocate_new(htm.bpt, "bpt", n);
  allocate_new(htm.trp, "trp", n);
}

void htm_convert_input() {
  auto& htm = htm_variables;
  const auto& sha = sha_variables;
  const double temperconv = cmp_variables.temperconv;
  // Energy per length, temperature and time: with factors 1000, 1, 1 and 86400, an input of 1
  // becomes about 0.0116.
  const double conductivity = htm.energyconv / (sha.lengconv * temperconv * sha.timeconv);
  const double heat_capacity =
      htm.energyconv / (sha.lengconv * sha.lengconv * sha.lengconv * temperconv);

  htm.conduct_ob *= conductivity;
  htm.conduct_ub *= conductivity;
  htm.heat_cap_ob *= heat_capacity;
  htm.heat_cap_ub *= heat_capacity;
  // Temperatures are scaled without an offset, so they must be on an absolute scale. Zero stays
  // zero, which htm_initial_conditions reads as no common surroundings temperature.
  htm.initial_tob *= temperconv;
  for (int u = 1; u <= sha.nfunit; ++u) {
    htm.conduct_o(u) *= conductivity;
    htm.conduct_g(u) *= conductivity;
    htm.conduct_w(u) *= conductivity;
    htm.conduct_r(u) *= conductivity;
    htm.heat_cap_r(u) *= heat_capacity;
    // A coefficient per work temperature interval becomes one per kelvin.
    htm.bpt(u) /= temperconv;
    htm.trp(u) *= temperconv;
  }
}

// Every form that does not match IST switches the balance on, and the heat-loss switches then keep
// their values.
bool htm_switch_on(std::string_view form) {
  auto& htm = htm_variables;
  if (!keyword_is(form, "IST")) {
    htm.active_thermal = 1;
    return true;
  }
  htm.active_thermal = 0;
  // Clearing heat_losses makes htm_time_k skip the heat-loss calculation.
  htm.heat_losses = 0;
  htm.heat_loss_ob_on = 0;
  htm.heat_loss_ub_on = 0;
  for (Array<double, 1>* values : {&htm.conduct_o, &htm.conduct_g, &htm.conduct_w, &htm.conduct_r,
                                   &htm.heat_cap_r, &htm.bpt, &htm.trp}) {
    values->deallocate();
  }
  return false;
}

}  // namespace fimres
