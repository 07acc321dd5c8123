// The rock of the reservoir section: permeability and porosity objects,
// flow units with their layer ranges and depths, and the rock constants.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/case_words.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_reservoir_internal.hpp"

namespace fimres {

// A property object spreads its `value` list by `type`: "CONS" one number for
// every block, "IVAR"/"JVAR"/"KVAR" one per column/row/layer, anything else
// one per block with i fastest, then j, then k. Permeabilities stay in mD
// here; the section converts them with the other grid arrays.
bool read_perm(JsonDocument& json, std::string_view name, int& err, Array<double, 3>& values,
               int ni, int nj, int nk) {
  const std::string key(trim_right(name));
  const std::string object = "reservoir.mesh." + key;
  if (!reservoir::find_object(json, object, key + " not found", err)) return false;

  const int nx = ni - 2;
  const int ny = nj - 2;
  const int nz = nk - 2;
  // "ALL" is the per-block form, and so is any other form (a missing or
  // empty one without a word, another with a warning). A type that is no
  // text was reported by its lookup: no form is read then.
  std::string type;
  if (!json.get(object + ".type", type) && !json.absent(object + ".type")) {
    err = 1;
    return false;
  }
  check_case_word(case_words::property_form, object + ".type", type, err);

  if (keyword_is(type, "CONS")) {
    double v = 0.0;
    if (!reservoir::constant_value(json, object, v, err)) return false;
    for (int k = 2; k <= nk - 1; ++k) {
      for (int j = 2; j <= nj - 1; ++j) {
        for (int i = 2; i <= ni - 1; ++i) values(i, j, k) = v;
      }
    }
    return true;
  }

  // Position in the list of the number for interior cell (i, j, k).
  enum class Spread { column, row, layer, cell };
  const Spread spread = keyword_is(type, "IVAR")   ? Spread::column
                        : keyword_is(type, "JVAR") ? Spread::row
                        : keyword_is(type, "KVAR") ? Spread::layer
                                                   : Spread::cell;
  const int expected = spread == Spread::column  ? nx
                       : spread == Spread::row   ? ny
                       : spread == Spread::layer ? nz
                                                 : nx * ny * nz;
  const Array<double, 1> list = reservoir::read_list(
      json, object + ".value", expected, err,
      taken_form(case_words::property_form, object + ".type", type));
  const int given = reservoir::list_size(list);
  for (int k = 2; k <= nk - 1; ++k) {
    for (int j = 2; j <= nj - 1; ++j) {
      for (int i = 2; i <= ni - 1; ++i) {
        const int m = spread == Spread::column  ? i - 1
                      : spread == Spread::row   ? j - 1
                      : spread == Spread::layer ? k - 1
                                                : (k - 2) * nx * ny + (j - 2) * nx + (i - 1);
        if (m <= given) values(i, j, k) = list(m);
      }
    }
  }
  return given == expected;
}

namespace reservoir {

namespace {

const std::string flowunits_object = "reservoir.mesh.flowunits";

// The later sections index their per-unit tables by unit number, and the
// grid numbers the blocks unit by unit, layer by layer, expecting the same
// order as the plain top-down numbering. So the units of the layers, from
// the top, must start at 1 and never decrease or skip a number: every unit
// then takes one run of consecutive layers and every layer has a unit.
// `units` are the truncated numbers, `given` the numbers as written.
void check_layer_units(const std::vector<double>& units, const Array<double, 1>& given, int& err) {
  const int nz = static_cast<int>(units.size());
  for (int layer = 1; layer <= nz; ++layer) {
    if (units[layer - 1] < 1.0) {
      report_fault(flowunits_object + ".value(" + std::to_string(layer) + ") is " +
                       number_text(given(layer)) + ": flow units are numbered from 1",
                   err);
      return;
    }
  }
  const double highest = nz > 0 ? *std::max_element(units.begin(), units.end()) : 0.0;
  for (int unit = 1; unit <= highest; ++unit) {
    if (std::find(units.begin(), units.end(), static_cast<double>(unit)) == units.end()) {
      report_fault(flowunits_object + ": flow unit " + std::to_string(unit) +
                       " has no layer; units run from 1 to " + number_text(highest) +
                       " without a gap",
                   err);
      return;
    }
  }
  for (int layer = 2; layer <= nz; ++layer) {
    if (units[layer - 1] < units[layer - 2]) {
      report_fault(flowunits_object + ".value(" + std::to_string(layer) + ") is " +
                       number_text(given(layer)) + " under a layer of flow unit " +
                       number_text(units[layer - 2]) +
                       ": each flow unit takes consecutive layers, numbered from 1 at the top",
                   err);
      return;
    }
  }
}

}  // namespace

// "CONS" puts every block in unit 1; "KVAR" gives the unit of every layer
// from the top, truncated towards zero. Flow units that are missing or
// refused (reported) put every block in unit 1, so that the sections read
// per flow unit report nothing that follows only from the fault.
void read_flow_units(JsonDocument& json, int& err) {
  auto& sha = sha_variables;
  int fault = 0;
  std::vector<double> units;  // unit of each layer from the top
  if (find_object(json, flowunits_object,
                  "Flow units specification was not found (reservoir.mesh.flowunits)", fault)) {
    const std::string type = object_type(json, flowunits_object);
    if (keyword_is(type, "KVAR")) {
      const Array<double, 1> list = read_list(json, flowunits_object + ".value", sha.nz, fault);
      const int given = list_size(list);
      for (int layer = 1; layer <= std::min(sha.nz, given); ++layer) {
        units.push_back(std::trunc(list(layer)));
      }
      if (given == sha.nz) {
        check_layer_units(units, list, err);
      } else {
        fault = 1;  // a short list, or one of the wrong type, was reported
      }
    } else if (check_keyword(flowunits_object + ".type", type, {"CONS", "KVAR"}, fault)) {
      unused_constant(json, flowunits_object, err);
    }
  } else if (!json.absent(flowunits_object)) {
    fault = 1;  // not an object: reported by the lookup
  }
  if (fault != 0) err = 1;
  if (fault != 0 || units.empty()) units.assign(std::max(0, sha.nz), 1.0);

  // Reported numbers are stored within 0..nz+1, so that nothing is sized by
  // an arbitrary number; the case is rejected anyway.
  const double highest = sha.nz + 1.0;
  for (int k = 2; k <= static_cast<int>(units.size()) + 1; ++k) {
    const int unit = static_cast<int>(std::clamp(units[k - 2], 0.0, highest));
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) sha.lunit(i, j, k) = unit;
    }
  }
}

// Looked up one after the other and reported together.
void read_rock_constants(JsonDocument& json, int& err) {
  auto& sha = sha_variables;
  const bool found_cp = json.get("reservoir.cpor", sha.cp);
  const bool found_prp = json.get("reservoir.prpor", sha.prp);
  const bool found_denm = json.get("reservoir.denmat", sha.denm);
  const bool found_mw = json.get("reservoir.mwrock", sha.mw_rock);
  report_missing(json,
                 json.absent("reservoir.cpor") || json.absent("reservoir.prpor") ||
                     json.absent("reservoir.denmat") || json.absent("reservoir.mwrock"),
                 "Reservoir pore compressiblity or reference pressure or matrix density were not "
                 "found (reservoir.cpor, reservoir.prpor, reservoir.denmat, reservoir.mwrock)",
                 err);
  if (found_cp) check_range("reservoir.cpor", sha.cp, value_range::non_negative, err);
  if (found_prp) check_range("reservoir.prpor", sha.prp, value_range::positive, err);
  if (found_denm) check_range("reservoir.denmat", sha.denm, value_range::positive, err);
  if (found_mw) check_range("reservoir.mwrock", sha.mw_rock, value_range::positive, err);
}

namespace {

// The first block of `values` (interior cells, where `applies`) outside
// `range`, reported with its position in case numbering, and how many more.
template <typename Applies>
void check_cells(std::string_view key, const Array<double, 3>& values, const ValueRange& range,
                 std::string_view where, Applies applies, int& err) {
  const auto& sha = sha_variables;
  if (key.empty() || !values.allocated()) return;  // refused where it was read
  int bad = 0;
  std::string first;
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        if (!applies(i, j, k) || range.holds(values(i, j, k))) continue;
        if (bad++ > 0) continue;
        first = std::string(key) + " at block (" + std::to_string(i - 1) + ", " +
                std::to_string(j - 1) + ", " + std::to_string(k - 1) + ") is " +
                case_number_text(values(i, j, k)) + ": " +
                std::string(range.broken_rule(values(i, j, k))) + std::string(where);
      }
    }
  }
  if (bad == 0) return;
  if (bad > 1) first += " (" + std::to_string(bad) + " such blocks)";
  report_fault(first, err);
}

}  // namespace

void check_rock_properties(int& err, const RockArrayNames& names) {
  const auto& sha = sha_variables;
  const auto every = [](int, int, int) { return true; };
  check_cells(names.permi, sha.lkx, value_range::non_negative, "", every, err);
  check_cells(names.permj, sha.lky, value_range::non_negative, "", every, err);
  check_cells(names.permk, sha.lkz, value_range::non_negative, "", every, err);
  // Porosity 0 makes a block inactive; in an active block it is a fraction.
  const auto active = [&](int i, int j, int k) {
    return sha.lib.allocated() && sha.lib(i, j, k) == 1 && sha.lfi(i, j, k) != 0.0;
  };
  check_cells(names.por, sha.lfi, value_range::porosity, " in an active block", active, err);
}

// The layer range of each unit is read off the first interior column (the
// units are given per layer). A unit's top is the shallowest top and its
// bottom the deepest bottom of the active blocks in its layers.
void derive_flow_units(int& err, std::string_view where, std::string_view inactive_keys) {
  auto& sha = sha_variables;
  int highest = 0;
  for (int unit : sha.lunit) highest = std::max(highest, unit);
  sha.nfunit = highest;
  sha.funit_krange.allocate(sha.nfunit, 2);
  sha.top.allocate(sha.nfunit);
  sha.bottom.allocate(sha.nfunit);

  for (int u = 1; u <= sha.nfunit; ++u) {
    int first = 0;
    int last = 0;
    for (int k = 2; k <= sha.nk - 1; ++k) {
      if (sha.lunit(2, 2, k) != u) continue;
      if (first == 0) first = k;
      last = k;
    }
    // A unit without a layer was reported while reading; it keeps zeros.
    if (first == 0) continue;
    sha.funit_krange(u, 1) = first;
    sha.funit_krange(u, 2) = last;

    double top = std::numeric_limits<double>::max();
    double bottom = std::numeric_limits<double>::lowest();
    bool active = false;
    for (int k = first; k <= last; ++k) {
      for (int j = 2; j <= sha.nj - 1; ++j) {
        for (int i = 2; i <= sha.ni - 1; ++i) {
          if (sha.lib(i, j, k) != 1) continue;
          active = true;
          top = std::min(top, sha.ltop(i, j, k));
          bottom = std::max(bottom, sha.lbot(i, j, k));
        }
      }
    }
    if (!active) {
      std::string line =
          std::string(where) + ": flow unit " + std::to_string(u) + " has no active block";
      if (!inactive_keys.empty())
        line += " (a block is inactive where " + std::string(inactive_keys) + " is 0)";
      report_fault(line, err);
      top = 0.0;
      bottom = 0.0;
    }
    sha.top(u) = top;
    sha.bottom(u) = bottom;
  }
}

void convert_rock_constants() {
  auto& sha = sha_variables;
  sha.cp = sha.cp * sha.presconv;    // 1/pressure unit to 1/bar
  sha.prp = sha.prp / sha.presconv;  // pressure unit to bar
  sha.mw_rock = sha.mw_rock * cmp_variables.mwconv;
  sha.denm = sha.denm * sha.densconv;
  // No molecular weight gives no molar density rather than an infinite one.
  sha.rock_mol_den = sha.mw_rock != 0.0 ? sha.denm / sha.mw_rock : 0.0;
}

}  // namespace reservoir

}  // namespace fimres
