// Section "pvtmodel" of a compositional case: the equation of state and the
// flash package version, the flash controls of the second version, the
// hydrocarbon components of every flow unit (critical data, acentric factors,
// molecular weights, critical volumes, heat-capacity coefficients, boiling
// points, volume shifts, Rackett and parachor values, interaction
// coefficients), the water component, the water tables on an even pressure
// grid, and the viscosity models. Water is always the last component, after
// the nnoc hydrocarbons.
//
// Every table is sized from the case: as many components and pressure points
// as the case gives. What the flash packages or the tables could not use (an
// unknown equation of state, a short component column, a name that would
// leave the results folder, a table of fewer than two pressures) is a case
// error.
#include "json_case/json_pvtmodel_cmp.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_variables.hpp"
#include "json_case/case_words.hpp"
#include "json_case/initialset_shared.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/sections.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

constexpr std::size_t version_width = 20;    // eosversion
constexpr std::size_t kept_name_width = 10;  // characters of a component name that are kept
constexpr std::size_t name_width = 14;       // cm_name
constexpr std::size_t model_width = 3;       // viscosity model keywords
constexpr std::string_view water_component_name = "Water";

constexpr int default_kvalue_sets = 6;  // numberofkvalues when the case does not give it

// First pressure of every generated water table, in the case's pressure unit
// (held as the single-precision constant).
constexpr double first_table_pressure = static_cast<double>(14.7f);

// Published Lohrenz-Bray-Clark coefficients (Lohrenz, Bray and Clark 1964),
// held as single-precision constants.
constexpr std::array<double, 5> lbc_defaults = {
    static_cast<double>(0.1023f), static_cast<double>(0.023364f), static_cast<double>(0.058533f),
    static_cast<double>(-0.040758f), static_cast<double>(0.0093324f)};

int length(const Array<double, 1>& values) {
  return values.allocated() ? values.size(1) : 0;
}

std::string in_quotes(std::string_view text) {
  std::string out(1, '"');
  out.append(trim_right(text));
  out.push_back('"');
  return out;
}

using UnitData = CmpUnitData;

int count(const UnitData& unit) {
  return static_cast<int>(unit.names.size());
}

// ---- Equation of state and flash controls -------------------------------------

// The equation of state chosen by the case, checked against what the flash
// packages provide: Peng-Robinson in both ("PR" is stored as "PENGROBINSON",
// the name every flash branch tests), SRK in the phase-equilibrium package
// (version "2") only. Returns whether the component data are to be read.
bool check_eos_choice(bool found, const std::string& version, int& err) {
  auto& cmp = cmp_variables;
  const bool version_2 = keyword_is(cmp.eosversion, "2");
  check_case_word(case_words::eos_version, "pvtmodel.eosversion", version, err);
  if (!found) return false;  // already reported

  if (keyword_is(cmp.eosmodel, "PR")) cmp.eosmodel = "PENGROBINSON";
  if (keyword_is(cmp.eosmodel, "PENGROBINSON")) return true;
  if (keyword_is(cmp.eosmodel, "SRK")) {
    if (!version_2) {
      report_fault("pvtmodel.eosmodel \"SRK\" needs pvtmodel.eosversion \"2\"", err);
    }
    return true;
  }
  report_fault("pvtmodel.eosmodel " + in_quotes(cmp.eosmodel) +
                   " is not one of \"PENGROBINSON\", \"PR\", \"SRK\"",
               err);
  return false;
}

// Two tolerances of the flash; given ones replace the initial values. Both
// must be positive and finite, or the iterations they stop would never stop
// or stop at once.
void read_tolerances(JsonDocument& json, std::string_view key, Array<double, 1>& target, int& err) {
  const std::string path = "pvtmodel.numerical_control." + std::string(key);
  Array<double, 1> given;
  const bool found = json.get(path, given);
  if (!found && json.absent(path)) return;  // the initial values stand
  if (!found) {
    err = 1;  // of the wrong type: reported by the lookup
    return;
  }
  if (length(given) != 2) {
    report_fault(path + " holds " + std::to_string(length(given)) +
                     " values: it needs two positive finite tolerances",
                 err);
    return;
  }
  if (!check_list_range(path, given, value_range::positive, err)) return;
  target(1) = given(1);
  target(2) = given(2);
}

// A thermal formulation solves its energy balance with the water in the
// phase-equilibrium package's flash; without it the second version has no
// water enthalpy. The enthalpy formulation "ISH" flashes every block with
// that package's isenthalpic flash, whatever the version, so the first
// version, whose flashes leave water out, has no water enthalpy there
// either: a water-only block would reach the package with no component at
// all, and a block with oil would be given the water's enthalpy as the
// oil's. The thermal section comes later in the case, so its formulation is
// looked up here.
void check_thermal_water(JsonDocument& json, int& err) {
  std::string given;
  if (!json.get("thermal.model_form", given)) return;  // isothermal
  const std::string_view form = listed_word(case_words::model_form, given);
  if (keyword_is(cmp_variables.eosversion, "1")) {
    if (form != "ISH") return;
    report_fault("thermal.model_form \"ISH\" with pvtmodel.eosversion \"1\": the enthalpy "
                 "formulation needs pvtmodel.eosversion \"2\" with water in the flash "
                 "(pvtmodel.includewater true); version \"1\" runs with \"ISTH\"",
                 err);
    return;
  }
  if (!keyword_is(cmp_variables.eosversion, "2")) return;  // reported by check_eos_choice
  if (form != "ISTH" && form != "ISH") return;
  if (cmp_variables.includewater != 0) return;
  report_fault(
      "thermal.model_form " + in_quotes(std::string(form)) +
          " with pvtmodel.eosversion \"2\" needs water in the flash (pvtmodel.includewater "
          "true)",
      err);
}

// Keys of the case level: the model, the version and, for version "2", the
// water options and flash controls. Returns whether the component data are
// to be read.
bool read_eos(JsonDocument& json, int& err) {
  auto& cmp = cmp_variables;
  auto& flash = flash_variables::state;

  const bool model_found = json.get("pvtmodel.eosmodel", cmp.eosmodel);
  json_reading_error(json, json.failed(), err, true,
                     model_found || !json.absent("pvtmodel.eosmodel"), "eosmodel");
  if (!model_found && !json.absent("pvtmodel.eosmodel")) err = 1;

  std::string version;
  if (json.get("pvtmodel.eosversion", version)) {
    cmp.eosversion = fixed_text(version, version_width);
  } else if (json.failed()) {
    json.print_error();
    err = 1;
  } else if (!json.absent("pvtmodel.eosversion")) {
    err = 1;  // of the wrong type: reported by the lookup
    version = "1";
    cmp.eosversion = fixed_text(version, version_width);
  } else {
    ff::print_list({"eosversion Object not found. EoS 1.0 selected by default"});
    version = "1";
    cmp.eosversion = fixed_text(version, version_width);
  }

  if (keyword_is(cmp.eosversion, "2")) {
    bool include = false;
    bool free = false;
    if (json.get("pvtmodel.includewater", include)) {
      json.get("pvtmodel.freewater", free);
    }
    cmp.includewater = include ? 1 : 0;
    cmp.freewater = include && free ? 1 : 0;
    const std::string kvalues = "pvtmodel.numerical_control.numberOfKvalues";
    if (!json.get(kvalues, flash.numberofkvalues)) {
      flash.numberofkvalues = default_kvalue_sets;
    } else {
      // The stability test starts from this many K-value sets.
      check_range(kvalues, flash.numberofkvalues, value_range::at_least_one, err);
    }
    read_tolerances(json, "stability_analysis", flash.tolstability, err);
    read_tolerances(json, "phase_equilibria", flash.tolequilibria, err);
  }
  check_thermal_water(json, err);

  return check_eos_choice(model_found, version, err);
}

// ---- Flow units ----------------------------------------------------------------

// A component column that the unit's name list is read against; it must give
// one value per component: a shorter one would leave components without a
// value, a longer one would lose its last values without a word.
bool covers_components(const std::string& prefix, std::string_view key,
                       const Array<double, 1>& column, int components, int& err) {
  if (length(column) == components) return true;
  report_fault(prefix + "gasoilcomp." + std::string(key) + " has " +
                   std::to_string(length(column)) + " values: it must have one per component of " +
                   prefix + "gasoilcomp.comp (" + std::to_string(components) + ")",
               err);
  return false;
}

// Keys "gasoilcomp" of a unit. Sets nnoc from the component names, so the
// later sections count the case's components even when a column is refused;
// the unit's data are kept when every column is complete and in range.
void read_components(JsonDocument& json, const std::string& prefix, int i, UnitData& unit,
                     int& err) {
  const std::string group = prefix + "gasoilcomp.";
  const bool object = json.has_object(prefix + "gasoilcomp");
  json_reading_error(json, json.failed(), err, true, object || !json.absent(prefix + "gasoilcomp"),
                     "gasoilcomp of unit " + std::to_string(i));

  std::vector<std::string> names;
  bool complete = json.get(group + "comp", names);
  const struct {
    const char* key;
    Array<double, 1>* values;
  } basic[] = {{"wc", &unit.wc},     {"pc_psi", &unit.pc}, {"tc_r", &unit.tc},
               {"mw", &unit.mw},     {"vc", &unit.vc},     {"vc2", &unit.vc2},
               {"S0", &unit.s0},     {"S1", &unit.s1},     {"CP1", &unit.cp[0]},
               {"CP2", &unit.cp[1]}, {"CP3", &unit.cp[2]}, {"CP4", &unit.cp[3]},
               {"CP5", &unit.cp[4]}};
  for (const auto& key : basic) complete = json.get(group + key.key, *key.values) && complete;
  const bool has_teb = json.get(group + "teb", unit.teb);
  const bool has_zra = json.get(group + "ZRA", unit.zra);
  unit.has_parachor = json.get(group + "parachor", unit.parachor);

  if (json.failed()) {
    json.print_error();
    err = 1;
    return;
  }
  const int components = static_cast<int>(names.size());
  unit.counted = json.get(group + "comp", names);
  if (unit.counted) cmp_variables.nnoc = components;
  if (!complete) {
    std::string absent = json.absent(group + "comp") ? group + "comp" : "";
    for (const auto& key : basic) {
      if (absent.empty() && json.absent(group + key.key)) absent = group + key.key;
    }
    // A column of the wrong type was reported by its lookup.
    if (absent.empty()) {
      err = 1;
    } else {
      report_fault("A basic gasoilcomp element missing (" + absent + ")", err);
    }
    return;
  }

  bool full = true;
  for (const auto& key : basic) {
    full = covers_components(prefix, key.key, *key.values, components, err) && full;
  }
  // Critical pressures, temperatures and volumes and molecular weights divide
  // the equation of state's terms: positive. Every other value is finite and
  // below the bound on case values.
  for (const auto& key : basic) {
    const std::string_view name = key.key;
    const bool divides =
        name == "pc_psi" || name == "tc_r" || name == "mw" || name == "vc" || name == "vc2";
    full = check_list_range(group + key.key, *key.values,
                            divides ? value_range::positive : value_range::finite, err) &&
           full;
  }
  // Boiling points and Rackett factors are read as the basic columns are.
  const auto required = [&](bool found, const char* key) {
    if (!found) report_missing_key(json, "A gasoilcomp element missing", group + key, err);
    return found;
  };
  if (required(has_teb, "teb")) {
    full = covers_components(prefix, "teb", unit.teb, components, err) && full;
    // Boiling points are absolute temperatures (degrees Rankine or kelvin).
    full =
        check_list_range(group + "teb", unit.teb, value_range::absolute_temperature, err) && full;
  } else {
    full = false;
  }
  if (required(has_zra, "ZRA")) {
    full = covers_components(prefix, "ZRA", unit.zra, components, err) && full;
    full = check_list_range(group + "ZRA", unit.zra, value_range::finite, err) && full;
  } else {
    full = false;
  }
  if (unit.has_parachor) {
    full = covers_components(prefix, "parachor", unit.parachor, components, err) && full;
    full = check_list_range(group + "parachor", unit.parachor, value_range::finite, err) && full;
  } else if (!json.absent(group + "parachor")) {
    full = false;  // of the wrong type: reported by the lookup
    err = 1;
  }
  if (!full) return;

  // Cut by characters, never inside one (the JSON results hold the names).
  for (const auto& name : names) unit.names.push_back(fixed_characters(name, kept_name_width));
  unit.kept = true;
  check_component_names(
      unit.names, [&](int c) { return group + "comp(" + std::to_string(c) + ")"; }, err);
}

// Key "interaction_coef" of a unit: one row of nnoc coefficients per component.
void read_interactions(JsonDocument& json, const std::string& prefix, int i, UnitData& unit,
                       int& err) {
  const int nnoc = cmp_variables.nnoc;
  const std::string table = prefix + "interaction_coef";
  const bool found = json.has_list(table);
  json_reading_error(json, json.failed(), err, true, found || !json.absent(table),
                     "interaction_coef of unit " + std::to_string(i));

  if (!found) {
    if (!json.absent(table)) err = 1;  // not a list: reported by the lookup
    return;
  }
  // Without the unit's component names there is no count to hold the rows
  // against (the names' fault is reported).
  if (!unit.counted) return;
  const std::string components = " (" + std::to_string(nnoc) + ")";
  const int rows = json.list_count(table);
  if (rows != nnoc) {
    report_fault(table + " holds " + std::to_string(rows) +
                     " rows: it must hold one per component of " + prefix + "gasoilcomp.comp" +
                     components,
                 err);
  }
  // The matrix, nnoc x nnoc, is sized only once every row has been read
  // and counted: a long list of names without its coefficients sizes nothing.
  std::vector<Array<double, 1>> read(static_cast<std::size_t>(std::min(nnoc, rows)));
  bool whole = rows == nnoc;
  for (int j = 1; j <= std::min(nnoc, rows); ++j) {
    const std::string path = table + "(" + std::to_string(j) + ")";
    Array<double, 1>& row = read[static_cast<std::size_t>(j - 1)];
    if (!json.get(path, row)) {
      err = 1;  // not a list of numbers: reported by the lookup
      whole = false;
      continue;
    }
    if (length(row) != nnoc) {
      report_fault(path + " has " + std::to_string(length(row)) +
                       " values: it must have one per component of " + prefix + "gasoilcomp.comp" +
                       components,
                   err);
      whole = false;
    }
    check_list_range(path, row, value_range::interaction_coefficient, err);
  }
  if (!whole) return;
  unit.kin.allocate(nnoc, nnoc);
  for (int j = 1; j <= nnoc; ++j) {
    for (int c = 1; c <= nnoc; ++c) unit.kin(j, c) = read[static_cast<std::size_t>(j - 1)](c);
  }
}

// A list of the water component with exactly `expected` values (`what` says
// what they are; no count when `expected` is negative), each in `range`;
// false (reported) otherwise or when absent.
bool read_water_list(JsonDocument& json, const std::string& path, int expected,
                     std::string_view what, Array<double, 1>& values, int& err,
                     const ValueRange& range = value_range::finite) {
  if (!json.get(path, values)) {
    report_missing_key(json, "A water property missing", path, err);
    return false;
  }
  if (expected >= 0 && length(values) != expected) {
    report_fault(path + " has " + std::to_string(length(values)) + " values: it must have " +
                     std::to_string(expected) + " (" + std::string(what) + ")",
                 err);
    return false;
  }
  return check_list_range(path, values, range, err);
}

// Keys "watprop", "ppoints" and "maxpress" of a unit, in the case's units.
void read_water(JsonDocument& json, const std::string& prefix, int i, UnitData& unit, int& err) {
  auto& sha = sha_variables;
  const std::string water = prefix + "watprop.";

  // The water values have no default: each is required, and a property that
  // divides or sizes a term is positive.
  using namespace value_range;
  const struct {
    const char* key;
    double* value;
    const ValueRange& range;
  } values[] = {{"rpw", &sha.rpw(i), positive},   {"bwo", &sha.bwo(i), positive},
                {"vwo", &sha.vwo(i), positive},   {"cbw", &sha.cbw(i), non_negative},
                {"cvw", &sha.cvw(i), finite},     {"denwat", &sha.dwsc(i), positive},
                {"wc", &unit.wc_water, finite},   {"pc", &unit.pc_water, positive},
                {"tc", &unit.tc_water, positive}, {"mww", &unit.mw_water, positive},
                {"vc", &unit.vc_water, positive}};
  for (const auto& key : values) {
    const std::string path = water + key.key;
    if (json.get(path, *key.value)) {
      check_range(path, *key.value, key.range, err);
    } else {
      report_missing_key(json, "A water property missing", path, err);
    }
  }
  // One list for the case: the last unit's stands.
  read_water_list(json, water + "BIP", unit.counted ? cmp_variables.nnoc : -1,
                  "one per component of " + prefix + "gasoilcomp.comp", cmp_variables.waterbip, err,
                  value_range::interaction_coefficient);
  read_water_list(json, water + "CP", 5, "the heat-capacity coefficients of degree 0 to 4",
                  unit.cp_water, err);
  read_water_list(json, water + "shift", 2, "the volume shift and its temperature coefficient",
                  unit.shift, err);

  // The water table runs evenly from the first table pressure to maxpress:
  // it needs two points and a span.
  const bool has_ppoints = json.get(prefix + "ppoints", unit.ppoints);
  if (!has_ppoints) {
    report_missing_key(json, "Water table pressure points missing", prefix + "ppoints", err);
  }
  const bool has_maxpress = json.get(prefix + "maxpress", unit.maxpress);
  if (!has_maxpress) {
    report_missing_key(json, "Water table largest pressure missing", prefix + "maxpress", err);
  }
  bool usable = has_ppoints && has_maxpress;
  if (has_ppoints && unit.ppoints < 2) {
    report_fault(prefix + "ppoints is " + std::to_string(unit.ppoints) +
                     ": the water table needs at least 2 pressure points",
                 err);
    usable = false;
  } else if (has_ppoints && unit.ppoints > largest_water_table_points) {
    report_fault(prefix + "ppoints is " + std::to_string(unit.ppoints) +
                     ": the water table holds at most " +
                     std::to_string(largest_water_table_points) + " pressure points",
                 err);
    usable = false;
  }
  if (has_maxpress) {
    // The table runs from the first table pressure, 14.7 in the work unit,
    // up to maxpress.
    static constexpr ValueRange above_first{
        14.7, true, value_range::inf, false,
        "must lie above the first table pressure 14.7 (the water table runs from it to maxpress)"};
    usable = check_range(prefix + "maxpress", unit.maxpress, above_first, err) && usable;
  }
  sha.npvt(i) = usable ? unit.ppoints : 0;
  sha.maxpress(i) = unit.maxpress;
}

// ---- Tables in the shared state ----------------------------------------------

}  // namespace

// The pressure grid of every unit with Bw (not its reciprocal) and the water
// viscosity on it.
void store_water_tables() {
  auto& sha = sha_variables;
  const int nfunit = sha.nfunit;
  int largest = 0;
  for (int i = 1; i <= nfunit; ++i) largest = std::max(largest, sha.npvt(i));
  sha.vpr.allocate(nfunit, largest);
  sha.vbw.allocate(nfunit, largest);
  sha.vuw.allocate(nfunit, largest);

  for (int i = 1; i <= nfunit; ++i) {
    const int n = sha.npvt(i);
    for (int k = 1; k <= n; ++k) {
      // Case's pressure unit, as rpw.
      const double p =
          (k - 1) * (sha.maxpress(i) - first_table_pressure) / (n - 1) + first_table_pressure;
      sha.vbw(i, k) = sha.bwo(i) / ((p - sha.rpw(i)) * sha.cbw(i) + 1.0);
      sha.vuw(i, k) = ((p - sha.rpw(i)) * sha.cvw(i) + sha.vwo(i)) * sha.viscconv;
      sha.vpr(i, k) = p / sha.presconv;
    }
    sha.maxpress(i) /= sha.presconv;
    sha.dwsc(i) *= sha.densconv;
  }
}

void check_component_names(const std::vector<std::string>& names,
                           const std::function<std::string(int)>& where, int& err) {
  const int n = static_cast<int>(names.size());
  for (int c = 1; c <= n; ++c) {
    const std::string& name = names[static_cast<std::size_t>(c - 1)];
    const std::string shown = "Component name " + in_quotes(excerpt(name)) + " of " + where(c);
    if (is_blank(name)) {
      report_fault(shown + " is blank: a component needs a name", err);
      continue;
    }
    int unusable = 0;
    check_file_name_part("Component name", where(c), name, unusable);
    if (unusable != 0) {
      err = 1;
      continue;
    }
    const std::string_view kept = trim_right(name);
    if (kept == water_component_name) {
      report_fault(shown + " is the name of the water component, component " +
                       std::to_string(n + 1) + ": their results would share one name",
                   err);
      continue;
    }
    for (int other = 1; other < c; ++other) {
      if (trim_right(names[static_cast<std::size_t>(other - 1)]) != kept) continue;
      report_fault(shown + " names component " + std::to_string(other) + " too (" + where(other) +
                       "): component names must differ in their first " +
                       std::to_string(kept_name_width) +
                       " characters, which name the components' results",
                   err);
      break;
    }
  }
}

// The component arrays of the compositional model, sized with the final
// nnoc, in internal units.
void store_components(const std::vector<CmpUnitData>& units, int& err) {
  auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  const int nfunit = sha.nfunit;
  const int nnoc = cmp.nnoc;
  const int w = nnoc + 1;

  for (auto* table :
       {&cmp.wc, &cmp.pc, &cmp.tc, &cmp.vc, &cmp.vc_visc, &cmp.teb, &cmp.cp1, &cmp.cp2, &cmp.cp3,
        &cmp.cp4, &cmp.cp5, &cmp.s0, &cmp.s1, &cmp.zra, &cmp.parachor}) {
    table->allocate(nfunit, w);
  }
  cmp.mww.allocate(nfunit, nnoc + 2);
  // The interaction matrices, nnoc x nnoc per unit, are sized only when
  // every unit gave its whole matrix (a unit without one was reported and
  // the case is refused): a count that no coefficients back sizes nothing.
  const bool interactions =
      std::all_of(units.begin(), units.end(), [nnoc](const CmpUnitData& unit) {
        return unit.kin.allocated() && unit.kin.size(1) == nnoc && unit.kin.size(2) == nnoc;
      });
  if (interactions) {
    cmp.kin.allocate(nfunit, nnoc, nnoc);
  } else {
    cmp.kin.allocate(nfunit, 0, 0);
  }
  cmp.cm_name.allocate(w);

  const double tconv = cmp.temperconv;
  const double enth = htm_variables.enthconv;
  // Heat-capacity coefficient of degree k-1 (CPk): energy per temperature^k.
  const std::array<double, 5> cp_factor = {enth / tconv, enth / std::pow(tconv, 2),
                                           enth / std::pow(tconv, 3), enth / std::pow(tconv, 4),
                                           enth / std::pow(tconv, 5)};
  Array<double, 2>* cp_tables[5] = {&cmp.cp1, &cmp.cp2, &cmp.cp3, &cmp.cp4, &cmp.cp5};

  const UnitData* named = nullptr;  // the first unit whose components are kept
  for (int i = 1; i <= nfunit; ++i) {
    const UnitData& unit = units[static_cast<std::size_t>(i - 1)];
    if (unit.kept) {
      if (named == nullptr) {
        named = &unit;
      } else if (count(unit) != count(*named)) {
        report_fault("pvtmodel.flowunits." + std::to_string(i) + ".gasoilcomp.comp gives " +
                         std::to_string(count(unit)) + " components where an earlier unit gives " +
                         std::to_string(count(*named)),
                     err);
      }
      for (int c = 1; c <= std::min(nnoc, count(unit)); ++c) {
        cmp.wc(i, c) = unit.wc(c);
        cmp.pc(i, c) = unit.pc(c) / sha.presconv;
        cmp.tc(i, c) = unit.tc(c) * tconv;
        cmp.mww(i, c) = unit.mw(c) * cmp.mwconv;
        cmp.vc(i, c) = unit.vc(c) * cmp.crivolconv;
        cmp.vc_visc(i, c) = unit.vc2(c) * cmp.crivolconv;
        cmp.s0(i, c) = unit.s0(c);
        cmp.s1(i, c) = unit.s1(c) / tconv;
        for (int k = 0; k < 5; ++k) (*cp_tables[k])(i, c) = unit.cp[k](c) * cp_factor[k];
        cmp.teb(i, c) = unit.teb(c) * tconv;
        cmp.zra(i, c) = unit.zra(c);
        if (unit.has_parachor) cmp.parachor(i, c) = unit.parachor(c);
      }
    }
    for (int j = 1; interactions && j <= nnoc; ++j) {
      for (int c = 1; c <= nnoc; ++c) cmp.kin(i, j, c) = unit.kin(j, c);
    }

    // The water component.
    cmp.wc(i, w) = unit.wc_water;
    cmp.pc(i, w) = unit.pc_water / sha.presconv;
    cmp.tc(i, w) = unit.tc_water * tconv;
    cmp.mww(i, w) = unit.mw_water * cmp.mwconv;
    cmp.vc(i, w) = unit.vc_water * cmp.crivolconv;
    cmp.vc_visc(i, w) = cmp.vc(i, w);
    for (int k = 0; k < std::min(5, length(unit.cp_water)); ++k) {
      (*cp_tables[k])(i, w) = unit.cp_water(k + 1) * cp_factor[k];
    }
    if (length(unit.shift) >= 1) cmp.s0(i, w) = unit.shift(1);
    if (length(unit.shift) >= 2) cmp.s1(i, w) = unit.shift(2) / tconv;

    cmp.mww(i, nnoc + 2) = sha.mw_rock;  // already in internal units
  }

  for (int c = 1; c <= nnoc; ++c) {
    cmp.cm_name(c) = fixed_characters(named != nullptr && c <= count(*named)
                                          ? named->names[static_cast<std::size_t>(c - 1)]
                                          : std::string(),
                                      name_width);
  }
  cmp.cm_name(w) = fixed_text(water_component_name, name_width);
}

namespace {

// ---- Viscosity models ----------------------------------------------------------

void read_viscosity_models(JsonDocument& json, int& err) {
  auto& cmp = cmp_variables;
  const auto use_lbc_defaults = [&cmp] {
    for (int k = 1; k <= 5; ++k) cmp.visc_lbc_coefficients(k) = lbc_defaults[k - 1];
  };
  if (!cmp.visc_lbc_coefficients.allocated()) cmp.visc_lbc_coefficients.allocate(5);

  std::string model;
  if (json.get("pvtmodel.viscosity.hydrocarbonmodel.type", model)) {
    cmp.hc_viscositymodel = fixed_text(model, model_width);
    if (keyword_is(cmp.hc_viscositymodel, "LBC")) {
      const std::string path = "pvtmodel.viscosity.hydrocarbonmodel.coefficients";
      Array<double, 1> coefficients;
      if (json.get(path, coefficients)) {
        if (length(coefficients) != 5) {
          report_fault(path + " has " + std::to_string(length(coefficients)) +
                           " values: it must have the 5 coefficients",
                       err);
        } else if (check_list_range(path, coefficients, value_range::finite, err)) {
          for (int k = 1; k <= 5; ++k) cmp.visc_lbc_coefficients(k) = coefficients(k);
        }
      } else if (json.failed()) {
        json.print_error();
        err = 1;
      } else if (!json.absent(path)) {
        err = 1;  // of the wrong type: reported by the lookup
      } else {
        use_lbc_defaults();
      }
    } else {
      report_fault("pvtmodel.viscosity.hydrocarbonmodel.type " + in_quotes(model) +
                       " is not a hydrocarbon viscosity model (\"LBC\")",
                   err);
    }
  } else if (json.failed()) {
    json.print_error();
    err = 1;
  } else if (!json.absent("pvtmodel.viscosity.hydrocarbonmodel.type")) {
    err = 1;  // of the wrong type: reported by the lookup
  } else {
    ff::print_list(
        {"Hydrocarbons viscosity model not found. Lohrenz-Bray-Clark model will be used"});
    cmp.hc_viscositymodel = fixed_text("LBC", model_width);
    use_lbc_defaults();
  }

  if (json.get("pvtmodel.viscosity.watermodel.type", model)) {
    cmp.water_viscositymodel = fixed_text(model, model_width);
    // The viscosity calculation knows the table ("P") and the correlation
    // ("PT") by the first two characters.
    const std::string_view two = std::string_view(cmp.water_viscositymodel).substr(0, 2);
    if (!keyword_is(two, "P") && !keyword_is(two, "PT")) {
      report_fault("pvtmodel.viscosity.watermodel.type " + in_quotes(model) +
                       " is not a water viscosity model (\"P\", \"PT\")",
                   err);
    }
  } else if (json.failed()) {
    json.print_error();
    err = 1;
  } else if (!json.absent("pvtmodel.viscosity.watermodel.type")) {
    err = 1;  // of the wrong type: reported by the lookup
  } else {
    ff::print_list({"Water viscosity model not found. Pressure dependent model will be used"});
    cmp.water_viscositymodel = fixed_text("P", model_width);
  }
}

}  // namespace

void json_cmp_pvt(JsonDocument& json, int& err) {
  auto& sha = sha_variables;

  if (read_eos(json, err)) {
    const int nfunit = sha.nfunit;
    for (auto* values :
         {&sha.rpw, &sha.bwo, &sha.vwo, &sha.cbw, &sha.cvw, &sha.dwsc, &sha.maxpress}) {
      values->allocate(nfunit);
    }
    sha.npvt.allocate(nfunit);

    std::vector<UnitData> units(static_cast<std::size_t>(nfunit));
    for (int i = 1; i <= nfunit; ++i) {
      const std::string prefix = "pvtmodel.flowunits." + std::to_string(i) + ".";
      UnitData& unit = units[static_cast<std::size_t>(i - 1)];
      read_components(json, prefix, i, unit, err);
      read_interactions(json, prefix, i, unit, err);
      read_water(json, prefix, i, unit, err);
    }

    store_water_tables();
    store_components(units, err);
  }

  read_viscosity_models(json, err);
}

void default_viscosity_models() {
  auto& cmp = cmp_variables;
  cmp.hc_viscositymodel = fixed_text("LBC", model_width);
  cmp.visc_lbc_coefficients.allocate(5);
  for (int k = 1; k <= 5; ++k) cmp.visc_lbc_coefficients(k) = lbc_defaults[k - 1];
  cmp.water_viscositymodel = fixed_text("P", model_width);
}

}  // namespace fimres
