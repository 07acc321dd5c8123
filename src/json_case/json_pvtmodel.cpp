// Section "pvtmodel" of the JSON case file. A black-oil case gives, for each
// flow unit, one PVT table (pressure, Rs, Bo, Bg, oil and gas viscosities and,
// for condensate-gas units, Rv), the water properties from which Bw and the
// water viscosity are built on the table's pressures, the standard-condition
// densities and the pseudo-component molecular weights. A compositional case
// hands the section to json_cmp_pvt.
//
// The tables are stored in the forms every lookup expects: 1/Bo in vbo,
// 1/(Bg*fvfgconv) in vbg and 1/Bw in vbw, all in internal units. Each table
// holds as many rows as its unit gives; entries past a unit's npvt rows (the
// second extent is the largest row count) stay 0 and are never read.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/case_words.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_pvt_table.hpp"
#include "json_case/sections.hpp"

namespace fimres {

namespace {

constexpr std::size_t kind_width = 20;  // pvtmodel(i)

// Keys "type" and "pvttable" of unit i: the table kind into pvtmodel(i), the
// columns into `table`. `table.rows` stays 0 when the table is incomplete.
void read_table(JsonDocument& json, const std::string& prefix, int i, PvtColumns& table, int& err) {
  auto& sha = sha_variables;

  std::string kind;
  if (json.get(prefix + "type", kind)) {
    // Any other kind is read as a black-oil table: taken so, with a warning.
    check_case_word(case_words::pvt_kind, prefix + "type", kind, err);
  } else {
    report_missing_key(json, "PVT TABLE type missing", prefix + "type", err);
  }
  sha.pvtmodel(i) = fixed_text(kind, kind_width);

  // Vaporised oil only for condensate-gas units; the column is not looked up
  // for any other kind.
  read_pvt_columns(json, prefix + "pvttable", keyword_is(sha.pvtmodel(i), "CONDGAS"),
                   "PVT TABLE element missing", "PVT TABLE Rv missing", table, err);
}

// Three numbers under `prefix` reported together: one line `missing` naming
// the three keys when any is missing (a value of the wrong type was reported
// by its lookup). Returns whether all three were read.
bool read_group(JsonDocument& json, const std::string& prefix, std::array<const char*, 3> keys,
                std::array<double*, 3> values, std::string_view missing, int& err) {
  bool found = true;
  bool any_missing = false;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    found = json.get(prefix + keys[k], *values[k]) && found;
    any_missing = any_missing || json.absent(prefix + keys[k]);
  }
  if (any_missing) {
    report_fault(std::string(missing) + " (" + prefix + keys[0] + ", " + keys[1] + ", " + keys[2] +
                     ")",
                 err);
  } else if (!found) {
    err = 1;
  }
  return found;
}

// Keys "watprop", densities and molecular weights of unit i, in the case's units.
void read_unit_values(JsonDocument& json, const std::string& prefix, int i, int& err) {
  auto& sha = sha_variables;

  // The report names the first key that is missing; one of the wrong type
  // was reported by its lookup.
  const std::pair<const char*, double*> water_keys[] = {{"watprop.rpw", &sha.rpw(i)},
                                                        {"watprop.bwo", &sha.bwo(i)},
                                                        {"watprop.vwo", &sha.vwo(i)},
                                                        {"watprop.cbw", &sha.cbw(i)},
                                                        {"watprop.cvw", &sha.cvw(i)}};
  bool found = true;
  std::string first_missing;
  for (const auto& [key, value] : water_keys) {
    const bool ok = json.get(prefix + key, *value);
    if (!ok && first_missing.empty() && json.absent(prefix + key)) first_missing = prefix + key;
    found = found && ok;
  }
  if (!first_missing.empty()) {
    report_missing_key(json, "a water property object not Found", first_missing, err);
  } else if (!found) {
    err = 1;
  }
  if (found) {
    check_range(prefix + "watprop.bwo", sha.bwo(i), value_range::positive, err);
    check_range(prefix + "watprop.vwo", sha.vwo(i), value_range::positive, err);
    check_range(prefix + "watprop.cbw", sha.cbw(i), value_range::non_negative, err);
    // An absolute pressure; the water table is built around it.
    check_range(prefix + "watprop.rpw", sha.rpw(i), value_range::positive, err);
    check_range(prefix + "watprop.cvw", sha.cvw(i), value_range::finite, err);
  }

  found = read_group(json, prefix, {"dengas", "denoil", "denwat"},
                     {&sha.dgsc(i), &sha.dosc(i), &sha.dwsc(i)},
                     "dengas or denoil or denwat object not Found", err);
  if (found) {
    check_range(prefix + "dengas", sha.dgsc(i), value_range::positive, err);
    check_range(prefix + "denoil", sha.dosc(i), value_range::positive, err);
    check_range(prefix + "denwat", sha.dwsc(i), value_range::positive, err);
  }

  // One value each for the whole case: the last unit's stand.
  found = read_group(json, prefix, {"mwgas", "mwoil", "mwwat"},
                     {&sha.mw_gas, &sha.mw_oil, &sha.mw_wat}, "mwgas or mwoil or mwwat object not Found",
                     err);
  if (found) {
    check_range(prefix + "mwgas", sha.mw_gas, value_range::positive, err);
    check_range(prefix + "mwoil", sha.mw_oil, value_range::positive, err);
    check_range(prefix + "mwwat", sha.mw_wat, value_range::positive, err);
  }
}

}  // namespace

// Copies the units' tables into the shared (unit, row) arrays, builds the
// water columns on the table pressures and converts to internal units.
void store_blackoil_tables(const std::vector<PvtColumns>& tables) {
  auto& sha = sha_variables;
  const int nfunit = sha.nfunit;

  int largest = 0;
  for (int i = 1; i <= nfunit; ++i) largest = std::max(largest, sha.npvt(i));
  for (auto* column :
       {&sha.vpr, &sha.vrs, &sha.vrv, &sha.vbo, &sha.vbg, &sha.vbw, &sha.vuo, &sha.vug, &sha.vuw}) {
    column->allocate(nfunit, largest);
  }

  for (int i = 1; i <= nfunit; ++i) {
    const PvtColumns& table = tables[static_cast<std::size_t>(i - 1)];
    for (int k = 1; k <= sha.npvt(i); ++k) {
      const double p = table.pr(k);  // case's pressure unit, as rpw
      // Water, still in the case's units: Bw = bwo / (1 + cbw (p - rpw)),
      // uw = vwo + cvw (p - rpw).
      const double bw = sha.bwo(i) / ((p - sha.rpw(i)) * sha.cbw(i) + 1.0);
      const double uw = (p - sha.rpw(i)) * sha.cvw(i) + sha.vwo(i);

      const PvtRow row = pvt_row(table, k);
      sha.vpr(i, k) = row.pressure;
      sha.vrs(i, k) = row.rs;
      sha.vrv(i, k) = row.rv;
      sha.vbo(i, k) = row.inverse_bo;
      sha.vbg(i, k) = row.inverse_bg;
      sha.vbw(i, k) = 1.0 / bw;
      sha.vuo(i, k) = row.uo;
      sha.vug(i, k) = row.ug;
      sha.vuw(i, k) = uw * sha.viscconv;
    }
    sha.dgsc(i) *= sha.densconv;
    sha.dosc(i) *= sha.densconv;
    sha.dwsc(i) *= sha.densconv;
  }

  sha.mw_gas *= cmp_variables.mwconv;
  sha.mw_oil *= cmp_variables.mwconv;
  sha.mw_wat *= cmp_variables.mwconv;
}

void json_pvtmodel(JsonDocument& json, int& err) {
  auto& sha = sha_variables;

  if (keyword_is(sha.consoleprint, "YES")) {
    ff::print_list({"                    - PVT Model"});
    ff::print_list({""});
  }

  if (!keyword_is(sha.flowmodel, "BOM")) {
    if (keyword_is(sha.flowmodel, "CMP")) json_cmp_pvt(json, err);
    return;
  }

  const int nfunit = sha.nfunit;
  sha.pvtmodel.allocate(nfunit);
  sha.npvt.allocate(nfunit);  // 0 rows until a unit's table is complete
  for (auto* values :
       {&sha.rpw, &sha.bwo, &sha.vwo, &sha.cbw, &sha.cvw, &sha.dgsc, &sha.dosc, &sha.dwsc}) {
    values->allocate(nfunit);
  }

  std::vector<PvtColumns> tables(static_cast<std::size_t>(nfunit));
  for (int i = 1; i <= nfunit; ++i) {
    const std::string prefix = "pvtmodel.flowunits." + std::to_string(i) + ".";
    PvtColumns& table = tables[static_cast<std::size_t>(i - 1)];
    read_table(json, prefix, i, table, err);
    sha.npvt(i) = table.rows;
    read_unit_values(json, prefix, i, err);
  }

  store_blackoil_tables(tables);
}

}  // namespace fimres
