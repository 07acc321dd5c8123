// Initial conditions of a compositional case (section "initcond"), after
// json_initcond has stored the method and created lpo, lsg and lsw:
// - "GRAVCAPEQU_WOG": equilibrium per flow unit with gas, oil and water zones;
//   each unit gives its contacts, reference pressure, temperature and depth,
//   temperature gradient, and the overall compositions of its oil zone (zo)
//   and gas zone (zg);
// - "GRAVCAPEQU_COMPDEPTH": equilibrium per flow unit without a gas-oil
//   contact; the unit's reference composition is a "CONS" composition object;
// - "PROPARRAY": overall composition, oil pressure, water saturation and
//   temperature position by position.
//
// A composition holds exactly nnoc hydrocarbon mole fractions per position it
// describes (water is not given); any other count is a case error, since a
// longer list cannot be meant for this fluid and a shorter one leaves
// components without a value.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/array.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_initcond_internal.hpp"

namespace fimres {

namespace {

using initcond_input::list_size;
using initcond_input::read_numbers;

enum class Method { wog, compdepth };

// The composition object at `object` (known to exist): its `type`, one of
// `types`, decides how `value` fills lzi at the interior positions:
//   "CONS" one composition for every position;
//   "KVAR" one composition per layer, layers from the top;
//   "ALL"  one composition per block, i fastest, then j, then k;
// components fastest within a composition. Any other type (a missing one
// included) is a case error and stores nothing. Returns the type and, for
// "CONS", the composition.
struct Composition {
  std::string type;
  Array<double, 1> values;  // "CONS": the nnoc mole fractions as read
};

Composition read_composition(JsonDocument& json, const std::string& object,
                             std::initializer_list<std::string_view> types, int& err) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int nnoc = cmp.nnoc;
  const int ni = sha.ni;
  const int nj = sha.nj;
  const int nk = sha.nk;

  Composition composition;
  const std::string path = object + ".type";
  if (!json.get(path, composition.type)) {
    report_missing_key(json, "Composition type missing", path, err);
    return composition;
  }
  const std::string& type = composition.type;
  if (!check_keyword(path, type, types, err)) return composition;
  const bool cons = keyword_is(type, "CONS");
  const bool kvar = keyword_is(type, "KVAR");

  const int positions = cons ? 1 : kvar ? nk - 2 : (ni - 2) * (nj - 2) * (nk - 2);
  const Array<double, 1> list =
      read_numbers(json, object + ".value", positions * nnoc, /*exact=*/true, err);
  // Mole fractions.
  if (!check_list_range(object + ".value", list, value_range::fraction, err)) return composition;
  const int given = list_size(list);
  for (int k = 2; k <= nk - 1; ++k) {
    for (int j = 2; j <= nj - 1; ++j) {
      for (int i = 2; i <= ni - 1; ++i) {
        // Offset of this position's composition in the list.
        const int base = cons   ? 0
                         : kvar ? (k - 2) * nnoc
                                : (((k - 2) * (nj - 2) + (j - 2)) * (ni - 2) + (i - 2)) * nnoc;
        for (int c = 1; c <= nnoc; ++c) {
          if (base + c <= given) cmp.lzi(i, j, k, c) = list(base + c);
        }
      }
    }
  }
  if (cons) composition.values = list;
  return composition;
}

// Row u of a (unit, nnoc + 1) composition table from the first nnoc values.
void store_row(Array<double, 2>& table, int u, const Array<double, 1>& values) {
  const int n = std::min(cmp_variables.nnoc, list_size(values));
  for (int c = 1; c <= n; ++c) table(u, c) = values(c);
}

// "GRAVCAPEQU_WOG" and "GRAVCAPEQU_COMPDEPTH": the per-unit values, read unit
// by unit and converted once all are read. A missing number or text leaves 0
// or blanks without a message; the compositions are checked.
void read_equilibrium(JsonDocument& json, Method method, int& err) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int nfunit = sha.nfunit;
  const int nnoc = cmp.nnoc;
  const bool wog = method == Method::wog;

  // Temperatures are absolute: their range holds in the case's unit, which
  // the factor only scales.
  using namespace value_range;
  const double length = sha.lengconv;
  const double temperature = cmp.temperconv;
  if (wog) {
    initcond_input::read_flow_unit_values(
        json,
        {{"refp", &sha.refp, positive, sha.presconv, 1.0},
         {"reft", &sha.reft, absolute_temperature, 1.0, temperature},
         {"tgrd", &sha.tgrd, finite, length, temperature},
         {"refd", &sha.refd, finite, 1.0, length},
         {"dgoc", &sha.dgoc, finite, 1.0, length},
         {"dwoc", &sha.dwoc, finite, 1.0, length}},
        err);
  } else {
    initcond_input::read_flow_unit_values(
        json,
        {{"refp", &sha.refp, positive, sha.presconv, 1.0},
         {"reft", &sha.reft, absolute_temperature, 1.0, temperature},
         {"tgrd", &sha.tgrd, finite, length, temperature},
         {"refd", &sha.refd, finite, 1.0, length},
         {"dwoc", &sha.dwoc, finite, 1.0, length}},
        err);
  }
  cmp.zo_initial.allocate(nfunit, nnoc + 1);
  if (wog) cmp.zg_initial.allocate(nfunit, nnoc + 1);

  for (int u = 1; u <= nfunit; ++u) {
    const std::string prefix = "initcond.flowunits." + std::to_string(u) + ".";
    if (wog) {
      for (auto [key, table] :
           {std::pair{"zo", &cmp.zo_initial}, std::pair{"zg", &cmp.zg_initial}}) {
        const Array<double, 1> z = read_numbers(json, prefix + key, nnoc, /*exact=*/true, err);
        if (check_list_range(prefix + key, z, fraction, err)) store_row(*table, u, z);
      }
      continue;
    }

    const std::string object = prefix + "zi";
    if (!json.has_object(object)) {
      report_absent(json, object, "zi object not found (" + object + ")", err);
      continue;
    }
    // The depth method starts from the unit's reference composition, which
    // only a constant composition gives.
    const Composition zi = read_composition(json, object, {"CONS"}, err);
    if (keyword_is(zi.type, "CONS")) store_row(cmp.zo_initial, u, zi.values);
  }
}

// "PROPARRAY": the composition object initcond.zi, then the property objects
// po, sw and temp, whatever became of zi.
void read_property_arrays(JsonDocument& json, int& err) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;

  if (json.has_object("initcond.zi")) {
    read_composition(json, "initcond.zi", {"CONS", "KVAR", "ALL"}, err);
  } else {
    report_absent(json, "initcond.zi", "zi object not found (initcond.zi)", err);
  }

  read_cond(json, "po", err, sha.lpo, sha.ni, sha.nj, sha.nk, value_range::positive);
  read_cond(json, "sw", err, sha.lsw, sha.ni, sha.nj, sha.nk, value_range::fraction);
  read_cond(json, "temp", err, cmp.ltemperature, sha.ni, sha.nj, sha.nk,
            value_range::absolute_temperature);
  initcond_input::convert_block_state();
}

}  // namespace

void json_cmp_initcond(JsonDocument& json, int& err) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;

  cmp.ltemperature.allocate(sha.ni, sha.nj, sha.nk);
  cmp.lzi.allocate(sha.ni, sha.nj, sha.nk, std::max(cmp.nnoc, 0));

  if (keyword_is(sha.initcond, "GRAVCAPEQU_WOG")) {
    read_equilibrium(json, Method::wog, err);
  } else if (keyword_is(sha.initcond, "GRAVCAPEQU_COMPDEPTH")) {
    read_equilibrium(json, Method::compdepth, err);
  } else if (keyword_is(sha.initcond, "PROPARRAY")) {
    read_property_arrays(json, err);
  }
}

}  // namespace fimres
