// Section "thermal" of the JSON case file: switches the energy balance on
// with its formulation, the heat loss to the overburden and underburden and,
// per flow unit, the phase and rock conductivities, the rock heat capacity
// and the thermal expansion of the pore volume, all converted to internal
// units once the section is read.
//
// Every value is checked where it is read: a conductivity or heat capacity
// may not be negative, a temperature must lie above absolute zero (the
// surroundings' initial_Tob may be 0, which means each block's own initial
// temperature), and every value must be finite.
#include <cmath>
#include <string>
#include <string_view>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_variables.hpp"
#include "flash/isenthalpic_functions.hpp"
#include "json_case/case_words.hpp"
#include "json_case/injection_temperature.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/sections.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_steam_table.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

constexpr std::size_t form_width = 20;

using value_range::absolute_temperature;
using value_range::finite;
using value_range::non_negative;

// A real of the section. An absent value prints `missing` with its key when
// `missing` is given; a value of another type was reported by the lookup.
// Both set `err`, as does a value outside `range`. Returns whether a usable
// value was read; `value` is 0 otherwise.
bool read_real(JsonDocument& json, const std::string& path, std::string_view missing, double& value,
               const ValueRange& range, int& err) {
  if (!json.get(path, value)) {
    if (!json.absent(path)) {
      err = 1;
    } else if (!missing.empty()) {
      report_missing_key(json, missing, path, err);
    }
    return false;
  }
  if (!check_range(path, value, range, err)) {
    value = 0.0;
    return false;
  }
  return true;
}

// One real per flow unit below thermal.flowunits.<u>.<group>.
struct UnitKey {
  const char* key;
  const char* missing;
  Array<double, 1>* values;
  const ValueRange* range;
};

void read_heat_loss(JsonDocument& json, int& err) {
  auto& htm = htm_variables;
  const std::string object = "thermal.overburden_heat_loss";
  htm.heat_losses = 0;
  htm.heat_loss_ob_on = 0;
  htm.heat_loss_ub_on = 0;
  if (!json.has_object(object)) {
    if (!json.absent(object)) err = 1;  // not an object: reported by the lookup
    return;
  }

  read_real(json, object + ".heat_cap_ob", "Overburden Volumetric Heat Capacitiy value not found",
            htm.heat_cap_ob, non_negative, err);
  read_real(json, object + ".conduct_ob", "Overburden Conductivity Thermal value not found",
            htm.conduct_ob, non_negative, err);
  read_real(json, object + ".heat_cap_ub", "Underburden Volumetric Heat Capacity value not found",
            htm.heat_cap_ub, non_negative, err);
  read_real(json, object + ".conduct_ub", "Underburden Thermal Conductivity value not found",
            htm.conduct_ub, non_negative, err);
  read_real(json, object + ".grad_ob", "Minimium Overburden Gradient value not found",
            htm.ob_min_grad, finite, err);
  // Absent: 0, each block's own initial temperature.
  read_real(json, object + ".initial_Tob", "", htm.initial_tob, non_negative, err);

  // Each side loses heat only when it conducts and stores heat: with either
  // value 0 its diffusivity would be 0 or 0/0.
  htm.heat_loss_ob_on = htm.heat_cap_ob > 0.0 && htm.conduct_ob > 0.0 ? 1 : 0;
  htm.heat_loss_ub_on = htm.heat_cap_ub > 0.0 && htm.conduct_ub > 0.0 ? 1 : 0;
  htm.heat_losses = htm.heat_loss_ob_on != 0 || htm.heat_loss_ub_on != 0 ? 1 : 0;
}

void read_flow_unit(JsonDocument& json, int u, int& err) {
  auto& htm = htm_variables;
  const std::string unit = "thermal.flowunits." + std::to_string(u);

  const std::string properties = unit + ".thermal_properties";
  if (json.has_object(properties)) {
    const UnitKey keys[] = {
        {"conduct_o", "Oil Phase Conductivity value not found", &htm.conduct_o, &non_negative},
        {"conduct_g", "Gas Phase Conductivity value not found", &htm.conduct_g, &non_negative},
        {"conduct_w", "Water Phase Conductivity value not found", &htm.conduct_w, &non_negative},
        {"conduct_r", "Rock Conductivity value was not found", &htm.conduct_r, &non_negative},
        {"heat_cap_r", "Rock Heat Capacitiy value was not found", &htm.heat_cap_r, &non_negative},
    };
    for (const UnitKey& k : keys) {
      read_real(json, properties + "." + k.key, k.missing, (*k.values)(u), *k.range, err);
    }
  } else {
    report_missing_key(json, "thermal properties object not found", properties, err);
  }

  const std::string expansion = unit + ".thermal_expansion";
  if (json.has_object(expansion)) {
    const std::string bpor = expansion + ".bpor";
    read_real(json, bpor, "", htm.bpt(u), finite, err);
    if (json.absent(bpor)) {
      // A warning: the pore volume then does not expand with temperature.
      ff::print_list(
          {"Coefficient of Thermal Expansion value not found. Zero value will be taken (" + bpor +
           ")"});
    }
    read_real(json, expansion + ".trpor", "Reference Temperature value not found", htm.trp(u),
              absolute_temperature, err);
  } else {
    report_missing_key(json, "Thermal expansion object not found", expansion, err);
  }
}

}  // namespace

void json_heat_transport(JsonDocument& json, int& err) {
  auto& sha = sha_variables;
  htm_variables.active_thermal = 1;
  if (keyword_is(sha.consoleprint, "YES")) {
    ff::print_list({"                    - Heat Transport Model"});
    ff::print_list({""});
  }

  std::string form;
  bool isothermal = false;
  if (json.get("thermal.model_form", form)) {
    // Any other word would leave the energy unknown untouched by every
    // formulation step. "IST" is the isothermal formulation: the section is
    // read and checked, and the energy balance stays off.
    const CaseWords& words = case_words::model_form;
    if (check_case_word(words, "thermal.model_form", form, err)) {
      isothermal = listed_word(words, form) == "IST";
    }
  } else {
    report_missing_key(json, "Model Formulation keyword not found", "thermal.model_form", err);
  }
  sha.model_form = fixed_text(form, form_width);
  if (isothermal) {
    ff::print_list(
        {"thermal.model_form \"IST\" is the isothermal formulation: the thermal "
         "section is read and the energy balance is off"});
  }
  // The energy balance counts the rock's heat as the energy of the rock
  // phase: without it the rock would store no heat.
  const auto& cmp = cmp_variables;
  if (!isothermal && cmp.n_phases <= cmp.numfluidphases) {
    report_fault(
        "thermal: the energy balance holds the rock's heat in the rock phase, and "
        "initialset.no_fluid_phases names no phase",
        err);
  }

  htm_allocate_unit_parameters();
  read_heat_loss(json, err);
  for (int u = 1; u <= sha.nfunit; ++u) read_flow_unit(json, u, err);

  htm_convert_input();
  htm_switch_on(isothermal ? "IST" : sha.model_form);
}

ValueRange injection_temperature_range() {
  const auto& cmp = cmp_variables;
  // With the first package the water enthalpies come from the steam table;
  // with the second from its cubic equation of state, whose water boils by
  // the vapour-pressure correlation from its triple point up and whose
  // isenthalpic flash places a block's enthalpy between 100 and 1000 K.
  const bool second = keyword_is(cmp.eosversion, "2");
  const double low_k =
      second ? flash_variables::waterantoinecoefficients[7] : steam_table_lowest_temperature;
  const double high_k =
      second ? flash::isenthalpic_highest_temperature : steam_table_highest_temperature;
  // Hundredths of the work unit, rounded outwards (a bound that is a whole
  // number of them in K stays that number whatever the rounding of the
  // division).
  const double low_100 = low_k / cmp.temperconv * 100.0;
  const double high_100 = high_k / cmp.temperconv * 100.0;
  const double low = std::floor(low_100 + 1e-6) / 100.0;
  const double high = std::ceil(high_100 - 1e-6) / 100.0;
  static std::string rule;
  rule = "must lie in [" + case_number_text(low) + ", " + case_number_text(high) + "] ";
  rule += cmp.temperconv != 1.0 ? "\xC2\xB0R (" + case_number_text(low_k) + " K to " +
                                      case_number_text(high_k) + " K)"
                                : std::string("K");
  rule += second ? ", the temperatures of the water and the isenthalpic flash of eosversion "
                   "\"2\" (water from its triple point, blocks up to 1000 K)"
                 : ", the temperatures of the steam table that gives the water enthalpies with "
                   "eosversion \"1\"";
  return {low, false, high, false, rule};
}

}  // namespace fimres
