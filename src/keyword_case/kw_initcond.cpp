// Section INITCOND of the keyword case file: the initial state, by one of
// two methods (the record after the section keyword):
//   "GRAVCAPEQU" (black-oil cases): per flow unit a heading word, then the
//     reference pressure, reference depth, gas-oil and water-oil contact
//     depths and the two transition-zone options ("YES" or "NOT"), each a
//     label and its value; the flow model's initialisation derives the
//     block state from them;
//   "PROPARRAY": property records (a property and a form) each followed by
//     its values, up to the closing property: "PO", "SG", "SW" (closing) in
//     black-oil cases; "PO", "SW", "Zi", "TEMP" (closing) in compositional
//     cases. Scalars take "CONS" (one value), "KVAR" (one per layer) or "ALL"
//     (one per block, i fastest); "Zi" takes "CONS" (one list of nnoc mole
//     fractions) or "KVAR" (one such list per layer, each on its own line).
// The arrays are those the JSON reader fills, converted by its steps.
//
// The format has no record for the data of the compositional equilibrium
// methods (reference temperatures, gradients, zone compositions), so a
// compositional case gives its initial state as "PROPARRAY". An unknown
// method, property or form is a case error: its records cannot be told from
// the ones that follow.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_initcond_internal.hpp"
#include "keyword_case/keyword_reading.hpp"

namespace fimres::keyword {

namespace {

constexpr std::size_t method_width = 20;  // initcond, gzso, wzso

struct Property {
  std::string_view keyword;
  std::string_view name;  // in messages
  const ValueRange* range;
  bool closing;
};

// The properties of the flow model, the closing one last.
std::vector<Property> properties_of_flow_model(bool compositional) {
  using namespace value_range;
  if (compositional) {
    return {{"PO", "oil pressure", &positive, false},
            {"SW", "water saturation", &fraction, false},
            {"Zi", "overall composition", &fraction, false},
            {"TEMP", "temperature", &absolute_temperature, true}};
  }
  return {{"PO", "oil pressure", &positive, false},
          {"SG", "gas saturation", &fraction, false},
          {"SW", "water saturation", &fraction, true}};
}

Array<double, 3>& array_of(std::string_view keyword) {
  auto& sha = sha_variables;
  if (keyword == "PO") return sha.lpo;
  if (keyword == "SG") return sha.lsg;
  if (keyword == "SW") return sha.lsw;
  return cmp_variables.ltemperature;
}

template <typename Value>
void fill_interior(Value value) {
  const auto& sha = sha_variables;
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) value(i, j, k);
    }
  }
}

// A scalar property in its form, into the interior of its array.
void read_scalar(Reading& reading, const Property& property, const std::string& form,
                 FormTarget& target) {
  const auto& sha = sha_variables;
  const int n = form == "CONS" ? 1 : form == "KVAR" ? sha.nz : sha.nx * sha.ny * sha.nz;
  const Values values = read_reals(reading, target, n);
  if (form == "CONS") check_no_more_values(reading, target, values, form);
  check_values(reading, target, values, *property.range);
  Array<double, 3>& array = array_of(property.keyword);
  fill_interior([&](int i, int j, int k) {
    const int m = form == "CONS"   ? 1
                  : form == "KVAR" ? k - 1
                                   : ((k - 2) * sha.ny + (j - 2)) * sha.nx + (i - 1);
    array(i, j, k) = values.v[static_cast<std::size_t>(m - 1)];
  });
}

// "Zi": one composition for every block, or one per layer.
void read_composition(Reading& reading, const std::string& form, FormTarget& target) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int nnoc = cmp.nnoc;
  const int lists = form == "CONS" ? 1 : sha.nz;
  std::vector<Values> compositions;
  for (int l = 1; l <= lists; ++l) {
    FormTarget layer{target.name + (form == "KVAR" ? " of layer " + std::to_string(l) : ""),
                     target.label, target.line};
    compositions.push_back(read_reals(reading, layer, nnoc));
    check_no_more_values(reading, layer, compositions.back(), form);
    check_values(reading, layer, compositions.back(), value_range::fraction);
  }
  fill_interior([&](int i, int j, int k) {
    const Values& z = compositions[static_cast<std::size_t>(form == "CONS" ? 0 : k - 2)];
    for (int c = 1; c <= nnoc; ++c) cmp.lzi(i, j, k, c) = z.v[static_cast<std::size_t>(c - 1)];
  });
}

void read_property_arrays(Reading& reading) {
  const bool compositional = keyword_is(sha_variables.flowmodel, "CMP");
  const std::vector<Property> properties = properties_of_flow_model(compositional);
  std::vector<bool> given(properties.size(), false);
  std::string allowed;
  for (const Property& p : properties)
    allowed += (allowed.empty() ? "" : ", ") + std::string(p.keyword);

  while (true) {
    std::string keyword;
    std::string form;
    const ReadResult r = reading.file.read(
        {Item::text(keyword, label_width, "an initial-condition property"),
         Item::text(form, label_width, "the form of an initial-condition property")});
    const int line = r.lines[0] != 0 ? r.lines[0] : r.last_line;
    const auto found = std::find_if(properties.begin(), properties.end(), [&](const Property& p) {
      return keyword_is(keyword, p.keyword);
    });
    if (found == properties.end()) {
      fatal(reading, line,
            "the initial-condition property \"" + std::string(trim_right(keyword)) +
                "\" is not one of " + allowed + " (" +
                (compositional ? "compositional" : "black-oil") + " case)");
    }
    const Property& property = *found;
    const bool zi = property.keyword == "Zi";
    const std::string form_name(trim_right(form));
    const bool known = form_name == "CONS" || form_name == "KVAR" || (!zi && form_name == "ALL");
    if (!known) {
      fatal(reading, r.lines[1] != 0 ? r.lines[1] : line,
            "the form \"" + form_name + "\" of the initial " + std::string(property.name) + " (" +
                std::string(property.keyword) + ") is not one of " +
                (zi ? word_list({"CONS", "KVAR"}) : word_list({"CONS", "KVAR", "ALL"})));
    }

    FormTarget target{"initial " + std::string(property.name) + " (" +
                          std::string(property.keyword) + " " + form_name + ")",
                      std::string(property.keyword), line};
    if (zi) {
      read_composition(reading, form_name, target);
    } else {
      read_scalar(reading, property, form_name, target);
    }
    given[static_cast<std::size_t>(found - properties.begin())] = true;

    if (!property.closing) continue;
    std::string missing;
    for (std::size_t p = 0; p < properties.size(); ++p) {
      if (!given[p]) missing += (missing.empty() ? "" : ", ") + std::string(properties[p].keyword);
    }
    if (!missing.empty()) {
      fault(reading, line,
            std::string(property.keyword) + " closes the initial conditions, but " + missing +
                (missing.find(',') == std::string::npos ? " is" : " are") +
                " not given: every property comes before the closing one");
    }
    return;
  }
}

// Black-oil "GRAVCAPEQU": per flow unit a heading word, the four numbers
// and the two transition-zone options.
void read_black_oil_equilibrium(Reading& reading) {
  auto& sha = sha_variables;
  const int nfunit = sha.nfunit;
  const std::vector<initcond_input::UnitValue> numbers =
      initcond_input::black_oil_equilibrium_values();
  for (const auto& number : numbers) number.values->allocate(nfunit);
  sha.gzso.allocate(nfunit);
  sha.wzso.allocate(nfunit);

  for (int u = 1; u <= nfunit; ++u) {
    const std::string of_unit = " of flow unit " + std::to_string(u);
    skip_words(reading, 1, "the heading" + of_unit);
    for (const auto& number : numbers) {
      double& value = (*number.values)(u);
      const std::string what = std::string(number.key) + of_unit;
      const int line = read_labelled_real(reading, value, what, upper_case(number.key));
      int err = 0;
      check_range(at_line(reading, line) + ": " + what, value, number.range, err);
      if (err != 0) reading.err = 1;
    }
    for (auto [key, option] : {std::pair{"gzso", &sha.gzso(u)}, std::pair{"wzso", &sha.wzso(u)}}) {
      const std::string what = std::string(key) + of_unit;
      const int line = read_labelled_text(reading, *option, method_width, what, upper_case(key));
      check_word(reading, line, what, *option, case_words::zone_option);
    }
  }
  for (const auto& number : numbers) initcond_input::convert_unit_values(number);
}

}  // namespace

void read_initcond(Reading& reading) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  if (keyword_is(sha.consoleprint, "YES")) {
    ff::print_list({"                    - Initial Conditions"});
    ff::print_list({""});
  }

  // The arrays the JSON reader creates.
  for (Array<double, 3>* values : {&sha.lpo, &sha.lsg, &sha.lsw}) {
    values->allocate(sha.ni, sha.nj, sha.nk);
  }
  cmp.ltemperature.allocate(sha.ni, sha.nj, sha.nk);
  const bool compositional = keyword_is(sha.flowmodel, "CMP");
  if (compositional) {
    cmp.lzi.allocate(sha.ni, sha.nj, sha.nk, std::max(cmp.nnoc, 0));
  } else {
    cmp.nnoc = 2;  // filled with the black-oil temperature when the model is set up
  }

  std::string method;
  const ReadResult r =
      reading.file.read({Item::text(method, method_width, "the initial-condition method")});
  const int line = r.last_line;
  if (keyword_is(method, "GRAVCAPEQU")) {
    if (compositional) {
      fatal(reading, line,
            "keyword case files give compositional initial conditions as PROPARRAY: the "
            "equilibrium methods need reference temperatures, temperature gradients and zone "
            "compositions, which the format cannot give");
    }
    sha.initcond = fixed_text(method, method_width);
    read_black_oil_equilibrium(reading);
  } else if (keyword_is(method, "PROPARRAY")) {
    sha.initcond = fixed_text(method, method_width);
    read_property_arrays(reading);
  } else {
    fatal(reading, line,
          "the initial-condition method \"" + std::string(trim_right(method)) +
              "\" is not one of GRAVCAPEQU, PROPARRAY");
  }
  initcond_input::convert_block_state();
}

}  // namespace fimres::keyword
