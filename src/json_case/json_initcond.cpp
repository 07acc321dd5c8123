// Section "initcond" of the JSON case file: the method that sets up the
// initial reservoir state, and its data. Black-oil cases are read here:
// gravity-capillary equilibrium per flow unit ("GRAVCAPEQU"), or the initial
// oil pressure and saturations position by position ("PROPARRAY").
// Compositional cases go on to json_cmp_initcond (json_initcond_cmp.cpp).
//
// Property objects ("po", "sg", "sw", "temp") spread their `value` list over
// the interior positions by `type`: "CONS" one number for all, "KVAR" one per
// layer, anything else one per block with i fastest, then j, then k. A list
// shorter than its form needs is a case error: nothing is read past its end.
#include <charconv>
#include <string>
#include <string_view>

#include "common/array.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/case_words.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_initcond_internal.hpp"
#include "json_case/sections.hpp"

namespace fimres {

namespace initcond_input {

std::string count_text(int n) {
  return std::to_string(n) + (n == 1 ? " number" : " numbers");
}

// The list of numbers at `path`. A list holding fewer than `expected` numbers
// (with `exact`, any other count) is a case error naming the path and both
// counts; an absent list counts as empty. A value that is not a list of
// numbers was reported by the lookup. The list comes back as read, empty
// after a reported type fault; callers take at most its first `expected`
// numbers.
Array<double, 1> read_numbers(JsonDocument& json, const std::string& path, int expected, bool exact,
                              int& err, std::string_view form) {
  Array<double, 1> values;
  if (!json.get(path, values) && !json.absent(path)) {
    err = 1;
    return {};
  }
  const int found = values.allocated() ? values.size(1) : 0;
  if (found < expected || (exact && found != expected)) {
    report_fault(path + ": " + count_text(expected) + " expected, " + std::to_string(found) +
                     " found" + (form.empty() ? "" : ": " + std::string(form)),
                 err);
  }
  return values;
}

int list_size(const Array<double, 1>& values) {
  return values.allocated() ? values.size(1) : 0;
}

bool read_flow_unit_values(JsonDocument& json, const std::vector<UnitValue>& numbers, int& err) {
  auto& sha = sha_variables;
  const int nfunit = sha.nfunit;
  int faults = 0;
  sha.gzso.allocate(nfunit);
  sha.wzso.allocate(nfunit);
  for (const UnitValue& number : numbers) number.values->allocate(nfunit);

  for (int u = 1; u <= nfunit; ++u) {
    const std::string prefix = "initcond.flowunits." + std::to_string(u) + ".";
    // Transition-zone options: "NOT" makes the contact sharp, any other word
    // a transition zone ("YES", or another word with a warning).
    for (auto [key, option] : {std::pair{"gzso", &sha.gzso(u)}, std::pair{"wzso", &sha.wzso(u)}}) {
      std::string text;
      const std::string path = prefix + key;
      if (json.get(path, text)) {
        check_case_word(case_words::zone_option, path, text, faults);
      } else {
        report_missing_key(json, "Initial-condition value missing", path, faults);
      }
      *option = fixed_text(text, 20);
    }
    for (const UnitValue& number : numbers) {
      const std::string path = prefix + std::string(number.key);
      double& value = (*number.values)(u);
      if (json.get(path, value)) {
        check_range(path, value, number.range, faults);
      } else {
        report_missing_key(json, "Initial-condition value missing", path, faults);
      }
    }
  }

  for (const UnitValue& number : numbers) convert_unit_values(number);
  if (faults != 0) err = 1;
  return faults == 0;
}

std::vector<UnitValue> black_oil_equilibrium_values() {
  auto& sha = sha_variables;
  using namespace value_range;
  return {{"refp", &sha.refp, positive, sha.presconv, 1.0},
          {"refd", &sha.refd, finite, 1.0, sha.lengconv},
          {"dgoc", &sha.dgoc, finite, 1.0, sha.lengconv},
          {"dwoc", &sha.dwoc, finite, 1.0, sha.lengconv}};
}

void convert_unit_values(const UnitValue& number) {
  for (double& value : *number.values) value = value / number.divisor * number.factor;
}

void convert_block_state() {
  const auto& sha = sha_variables;
  for (double& p : sha_variables.lpo) p /= sha.presconv;
  if (keyword_is(sha.flowmodel, "CMP")) {
    for (double& t : cmp_variables.ltemperature) t *= cmp_variables.temperconv;
  }
}

}  // namespace initcond_input

namespace {

constexpr std::size_t text_width = 20;  // initcond, gzso, wzso

const std::string flowunits_object = "initcond.flowunits";

// The unit number that a member name of initcond.flowunits stands for, or 0
// when the name is not a plain decimal number (no sign, no leading zero;
// trailing blanks do not count, as in every key).
int unit_number(std::string_view name) {
  const std::string_view key = trim_right(name);
  if (key.empty() || key.front() == '0') return 0;
  int unit = 0;
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), unit);
  if (ec != std::errc() || end != key.data() + key.size()) return 0;
  return unit;
}

// The per-unit data are looked up by unit number, so an entry under any other
// name would be passed over without a word: a unit the reservoir does not
// have (a case written for more flow units), "01", "one". Each such entry is
// a case error.
void check_flow_unit_entries(JsonDocument& json, int& err) {
  const int nfunit = sha_variables.nfunit;
  for (const std::string& name : json.member_names(flowunits_object)) {
    const int unit = unit_number(name);
    if (unit >= 1 && unit <= nfunit) continue;
    report_fault(flowunits_object + "." + std::string(trim_right(name)) +
                     " is not a flow unit of the reservoir: its units are numbered 1 to " +
                     std::to_string(nfunit),
                 err);
  }
}

// Whether the method of this flow model reads initcond.flowunits.
bool method_reads_flow_units() {
  const auto& sha = sha_variables;
  if (keyword_is(sha.flowmodel, "BOM")) return keyword_is(sha.initcond, "GRAVCAPEQU");
  if (keyword_is(sha.flowmodel, "CMP")) {
    return keyword_is(sha.initcond, "GRAVCAPEQU_WOG") ||
           keyword_is(sha.initcond, "GRAVCAPEQU_COMPDEPTH");
  }
  return false;
}

// Black-oil "GRAVCAPEQU": per flow unit the transition-zone options, the
// reference pressure and depth and the two contacts.
void read_black_oil_equilibrium(JsonDocument& json, int& err) {
  initcond_input::read_flow_unit_values(json, initcond_input::black_oil_equilibrium_values(), err);
}

}  // namespace

void read_cond(JsonDocument& json, std::string_view name, int& err, Array<double, 3>& values,
               int ni, int nj, int nk, const ValueRange& range) {
  const std::string key(trim_right(name));
  const std::string object = "initcond." + key;
  if (!json.has_object(object)) {
    report_absent(json, object, key + " object not found", err);
    return;
  }

  // "ALL" is the per-block form, and so is any other form ("IVAR" and "JVAR"
  // included: there is no per-column or per-row form here), a missing or
  // empty one without a word, another with a warning.
  // A type that is no text was reported by its lookup: no form is read.
  std::string type;
  if (!json.get(object + ".type", type) && !json.absent(object + ".type")) {
    err = 1;
    return;
  }
  check_case_word(case_words::state_form, object + ".type", type, err);

  if (keyword_is(type, "CONS")) {
    // One number for every position: an empty or longer list is refused.
    const Array<double, 1> list =
        initcond_input::read_numbers(json, object + ".value", 1, /*exact=*/true, err);
    if (initcond_input::list_size(list) != 1) return;
    const double v = list(1);
    if (!check_range(object + ".value(1)", v, range, err)) return;
    for (int k = 2; k <= nk - 1; ++k) {
      for (int j = 2; j <= nj - 1; ++j) {
        for (int i = 2; i <= ni - 1; ++i) values(i, j, k) = v;
      }
    }
    return;
  }

  const bool by_layer = keyword_is(type, "KVAR");
  const int expected = by_layer ? nk - 2 : (ni - 2) * (nj - 2) * (nk - 2);
  const Array<double, 1> list = initcond_input::read_numbers(
      json, object + ".value", expected, /*exact=*/true, err,
      taken_form(case_words::state_form, object + ".type", type));
  if (!check_list_range(object + ".value", list, range, err)) return;
  const int given = initcond_input::list_size(list);
  for (int k = 2; k <= nk - 1; ++k) {
    for (int j = 2; j <= nj - 1; ++j) {
      for (int i = 2; i <= ni - 1; ++i) {
        const int m = by_layer ? k - 1 : ((k - 2) * (nj - 2) + (j - 2)) * (ni - 2) + (i - 1);
        if (m <= given) values(i, j, k) = list(m);
      }
    }
  }
}

void json_initcond(JsonDocument& json, int& err) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;

  if (keyword_is(sha.consoleprint, "YES")) {
    ff::print_list({"                    - Initial Conditions"});
    ff::print_list({""});
  }

  for (Array<double, 3>* values : {&sha.lpo, &sha.lsg, &sha.lsw}) {
    values->allocate(sha.ni, sha.nj, sha.nk);
  }

  if (!json.has_object("initcond")) {
    report_absent(json, "initcond", "Initial Conditions were not found", err);
    return;
  }
  // The method: the black-oil ones, or the compositional ones.
  // Another method would compute no initial state.
  std::string method;
  if (json.get("initcond.type", method)) {
    if (keyword_is(sha.flowmodel, "BOM")) {
      check_case_word(case_words::black_oil_method, "initcond.type", method, err);
    } else if (keyword_is(sha.flowmodel, "CMP")) {
      check_case_word(case_words::compositional_method, "initcond.type", method, err);
    }
  } else {
    report_missing_key(json, "Initial-condition method missing", "initcond.type", err);
  }
  sha.initcond = fixed_text(method, text_width);

  if (method_reads_flow_units()) check_flow_unit_entries(json, err);

  if (keyword_is(sha.flowmodel, "BOM")) {
    // Filled with the black-oil temperature when the model is set up.
    cmp.ltemperature.allocate(sha.ni, sha.nj, sha.nk);
    cmp.nnoc = 2;
    if (keyword_is(sha.initcond, "GRAVCAPEQU")) {
      read_black_oil_equilibrium(json, err);
    } else if (keyword_is(sha.initcond, "PROPARRAY")) {
      read_cond(json, "po", err, sha.lpo, sha.ni, sha.nj, sha.nk, value_range::positive);
      read_cond(json, "sg", err, sha.lsg, sha.ni, sha.nj, sha.nk, value_range::fraction);
      read_cond(json, "sw", err, sha.lsw, sha.ni, sha.nj, sha.nk, value_range::fraction);
      initcond_input::convert_block_state();
    }
  } else if (keyword_is(sha.flowmodel, "CMP")) {
    json_cmp_initcond(json, err);
  }
}

}  // namespace fimres
