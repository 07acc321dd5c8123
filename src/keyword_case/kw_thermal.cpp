#include "keyword_case/kw_thermal.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/numcont_shared.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres::keyword {

namespace {

constexpr std::size_t form_width = 20;

// Thermal numerical controls the format has no record for.
constexpr double default_thermal_tolerance = 1e-6;  // "RXTOL", a residual: not converted
constexpr double default_maxtem = 50.0;             // K
constexpr double default_maxenth = 5000.0;          // J/mol

using value_range::absolute_temperature;
using value_range::finite;
using value_range::non_negative;

// "<file>, line n: THERMAL <key> is v: <rule>" for a value outside `range`.
void check_value(Reading& reading, int line, const std::string& key, double value,
                 const ValueRange& range) {
  int err = 0;
  check_range(at_line(reading, line) + ": THERMAL " + key, value, range, err);
  if (err != 0) reading.err = 1;
}

// A record of a label and one value per flow unit, checked entry by entry.
void read_unit_list(Reading& reading, Array<double, 1>& values, const std::string& key,
                    const std::string& what, const ValueRange& range, std::string_view expected) {
  const int n = sha_variables.nfunit;
  std::string label;
  std::vector<double> read(static_cast<std::size_t>(n), 0.0);
  std::vector<Item> items{Item::text(label, label_width, "the label of " + what)};
  for (int u = 1; u <= n; ++u) {
    items.push_back(Item::real(read[u - 1], what + " of flow unit " + std::to_string(u)));
  }
  const ReadResult r = reading.file.read(items);
  check_label(reading, r.lines[0] != 0 ? r.lines[0] : r.first_line, label, expected, what);
  for (int u = 1; u <= n; ++u) {
    values(u) = read[u - 1];
    const int line = r.lines[u] != 0 ? r.lines[u] : r.last_line;
    check_value(reading, line, key + "(" + std::to_string(u) + ")", values(u), range);
  }
}

// A version-"2" flash solves the energy balance with the water in its flash;
// without it there is no water enthalpy. The enthalpy formulation "ISH"
// flashes every block with that package's isenthalpic flash, whatever the
// version, so version "1", whose flashes leave water out (and the only one a
// keyword file gives), has no water enthalpy there either.
void check_thermal_water(Reading& reading, int line) {
  const auto& cmp = cmp_variables;
  const std::string& form = sha_variables.model_form;
  if (keyword_is(form, "ISH") && keyword_is(cmp.eosversion, "1")) {
    fault(reading, line,
          "model_form \"ISH\" with eosversion \"1\": the enthalpy formulation needs the "
          "equation-of-state version \"2\" with water in the flash, which a keyword file does "
          "not give; version \"1\" runs with \"ISTH\"");
    return;
  }
  if (!keyword_is(form, "ISTH") && !keyword_is(form, "ISH")) return;
  if (!keyword_is(cmp.eosversion, "2") || cmp.includewater != 0) return;
  fault(reading, line,
        "the thermal formulation \"" + std::string(trim_right(form)) +
            "\" with the equation-of-state version \"2\" needs water in the flash");
}

}  // namespace

void htm_read_data(Reading& reading) {
  auto& sha = sha_variables;
  auto& htm = htm_variables;

  htm_allocate_unit_parameters();
  ff::print_list({"                    - Heat Transport Module"});
  ff::print_list({""});

  std::string form;
  const int form_line =
      read_labelled_text(reading, form, form_width, "model_form, the thermal formulation", "FORM");
  // A word other than "ISTH", "ISH" and "IST" would leave the energy unknown
  // untouched by every formulation step. "IST" is the isothermal formulation:
  // the section is read and checked, and the energy balance stays off.
  sha.model_form = fixed_text(form, form_width);
  const CaseWords& words = case_words::model_form;
  const bool isothermal =
      check_word(reading, form_line, "model_form, the thermal formulation", form, words) &&
      listed_word(words, form) == "IST";
  if (isothermal) {
    ff::print_list({printable(at_line(reading, form_line) +
                              ": model_form \"IST\" is the isothermal formulation: the thermal "
                              "section is read and the energy balance is off")});
  }
  skip_words(reading, 3, "the heading of the surroundings");

  struct Surrounding {
    double* value;
    const char* key;
    const char* what;
    const ValueRange* range;
    const char* label;
  };
  const Surrounding surroundings[] = {
      {&htm.heat_cap_ob, "heat_cap_ob", "heat_cap_ob, the overburden heat capacity", &non_negative,
       "HCOB"},
      {&htm.conduct_ob, "conduct_ob", "conduct_ob, the overburden conductivity", &non_negative,
       "KOB"},
      {&htm.heat_cap_ub, "heat_cap_ub", "heat_cap_ub, the underburden heat capacity", &non_negative,
       "HCUB"},
      {&htm.conduct_ub, "conduct_ub", "conduct_ub, the underburden conductivity", &non_negative,
       "KUB"},
      {&htm.ob_min_grad, "ob_min_grad", "ob_min_grad, the temperature rise starting the loss",
       &finite, "GRADOB"},
  };
  for (const Surrounding& s : surroundings) {
    const int line = read_labelled_real(reading, *s.value, s.what, s.label);
    check_value(reading, line, s.key, *s.value, *s.range);
  }

  struct UnitList {
    Array<double, 1>* values;
    const char* key;
    const char* what;
    const ValueRange* range;
    const char* label;
  };
  const UnitList properties[] = {
      {&htm.conduct_o, "conduct_o", "conduct_o, the oil conductivity", &non_negative, "KO"},
      {&htm.conduct_g, "conduct_g", "conduct_g, the gas conductivity", &non_negative, "KG"},
      {&htm.conduct_w, "conduct_w", "conduct_w, the water conductivity", &non_negative, "KW"},
      {&htm.conduct_r, "conduct_r", "conduct_r, the rock conductivity", &non_negative, "KR"},
      {&htm.heat_cap_r, "heat_cap_r", "heat_cap_r, the rock heat capacity", &non_negative, "HCR"},
  };
  const UnitList expansion[] = {
      {&htm.bpt, "bpt", "bpt, the pore-volume thermal expansion", &finite, "BPOR"},
      {&htm.trp, "trp", "trp, the reference temperature of the expansion", &absolute_temperature,
       "TRPOR"},
  };
  for (int block = 1; block <= sha.nfunit; ++block) {
    const std::string in_block = " (block " + std::to_string(block) + ")";
    skip_words(reading, 2, "the heading of the thermal properties" + in_block);
    for (const UnitList& l : properties) {
      read_unit_list(reading, *l.values, l.key, l.what + in_block, *l.range, l.label);
    }
    skip_words(reading, 2, "the heading of the thermal expansion" + in_block);
    for (const UnitList& l : expansion) {
      read_unit_list(reading, *l.values, l.key, l.what + in_block, *l.range, l.label);
    }
  }

  htm_convert_input();
  htm.initial_tob = 0.0;
  htm.heat_losses = 0;
  htm.heat_loss_ob_on = 0;
  htm.heat_loss_ub_on = 0;

  ToleranceInput heat("htmtol");
  heat.kind = fixed_text("RXTOL", label_width);
  sha.htmerror = record_of(heat, default_thermal_tolerance);
  htm.maxtem = default_maxtem;
  htm.maxenth = default_maxenth;

  check_thermal_water(reading, form_line);
  htm_switch_on(isothermal ? "IST" : sha.model_form);
}

}  // namespace fimres::keyword
