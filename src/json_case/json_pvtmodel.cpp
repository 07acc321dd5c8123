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
#include <string>
#include <string_view>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/sections.hpp"

namespace fimres {

namespace {

constexpr std::size_t kind_width = 20;  // pvtmodel(i)

int length(const Array<double, 1>& values) {
  return values.allocated() ? values.size(1) : 0;
}

// One flow unit's table as the case gives it, in the case's units.
struct UnitTable {
  int rows = 0;  // rows kept: 0 for an incomplete table
  Array<double, 1> pr, rs, bo, bg, uo, ug, rv;
};

// Every column is read row by row against the pressure column, so a shorter
// one would leave rows without values: a case error.
bool covers_pressures(std::string_view prefix, std::string_view key, const Array<double, 1>& column,
                      int rows, int& err) {
  if (length(column) >= rows) return true;
  report_fault(std::string(prefix) + "pvttable." + std::string(key) + " has " +
                   std::to_string(length(column)) + " values, fewer than the " +
                   std::to_string(rows) + " pressures of pvttable.pr",
               err);
  return false;
}

// Keys "type" and "pvttable" of unit i: the table kind into pvtmodel(i), the
// columns into `table`. `table.rows` stays 0 when the table is incomplete.
void read_table(JsonDocument& json, const std::string& prefix, int i, UnitTable& table, int& err) {
  auto& sha = sha_variables;

  std::string kind;
  if (!json.get(prefix + "type", kind)) report_absent(json, "PVT TABLE type missing", err);
  sha.pvtmodel(i) = fixed_text(kind, kind_width);

  const std::string columns = prefix + "pvttable.";
  bool complete = json.get(columns + "rs", table.rs);
  complete = json.get(columns + "bo", table.bo) && complete;
  complete = json.get(columns + "bg", table.bg) && complete;
  complete = json.get(columns + "pr", table.pr) && complete;
  complete = json.get(columns + "uo", table.uo) && complete;
  complete = json.get(columns + "ug", table.ug) && complete;
  if (!complete) {
    report_absent(json, "PVT TABLE element missing", err);
    return;
  }

  const int rows = length(table.pr);
  if (rows == 0) {
    report_fault(prefix + "pvttable.pr holds no pressure: the table has no rows", err);
    return;
  }
  bool full = covers_pressures(prefix, "rs", table.rs, rows, err);
  full = covers_pressures(prefix, "bo", table.bo, rows, err) && full;
  full = covers_pressures(prefix, "bg", table.bg, rows, err) && full;
  full = covers_pressures(prefix, "uo", table.uo, rows, err) && full;
  full = covers_pressures(prefix, "ug", table.ug, rows, err) && full;
  if (!full) return;

  // Vaporised oil only for condensate-gas units; the column is not looked up
  // for any other kind (the comparison is exact: "condgas" is not one).
  if (keyword_is(sha.pvtmodel(i), "CONDGAS")) {
    if (!json.get(columns + "rv", table.rv)) {
      report_absent(json, "PVT TABLE Rv missing", err);
    } else if (!covers_pressures(prefix, "rv", table.rv, rows, err)) {
      return;
    }
  }
  if (length(table.rv) < rows) table.rv.allocate(rows);  // no Rv: 0 on every row
  table.rows = rows;
}

// Keys "watprop", densities and molecular weights of unit i, in the case's units.
void read_unit_values(JsonDocument& json, const std::string& prefix, int i, int& err) {
  auto& sha = sha_variables;

  bool found = json.get(prefix + "watprop.rpw", sha.rpw(i));
  found = json.get(prefix + "watprop.bwo", sha.bwo(i)) && found;
  found = json.get(prefix + "watprop.vwo", sha.vwo(i)) && found;
  found = json.get(prefix + "watprop.cbw", sha.cbw(i)) && found;
  found = json.get(prefix + "watprop.cvw", sha.cvw(i)) && found;
  json_reading_error(json, json.failed(), err, true, found, "a water property");

  found = json.get(prefix + "dengas", sha.dgsc(i));
  found = json.get(prefix + "denoil", sha.dosc(i)) && found;
  found = json.get(prefix + "denwat", sha.dwsc(i)) && found;
  json_reading_error(json, json.failed(), err, true, found, "dengas or denoil or denwat");

  // One value each for the whole case: the last unit's stand.
  found = json.get(prefix + "mwgas", sha.mw_gas);
  found = json.get(prefix + "mwoil", sha.mw_oil) && found;
  found = json.get(prefix + "mwwat", sha.mw_wat) && found;
  json_reading_error(json, json.failed(), err, true, found, "mwgas or mwoil or mwwat");
}

// Copies the units' tables into the shared (unit, row) arrays, builds the
// water columns on the table pressures and converts to internal units.
void store_tables(const std::vector<UnitTable>& tables) {
  auto& sha = sha_variables;
  const int nfunit = sha.nfunit;

  int largest = 0;
  for (int i = 1; i <= nfunit; ++i) largest = std::max(largest, sha.npvt(i));
  for (auto* column :
       {&sha.vpr, &sha.vrs, &sha.vrv, &sha.vbo, &sha.vbg, &sha.vbw, &sha.vuo, &sha.vug, &sha.vuw}) {
    column->allocate(nfunit, largest);
  }

  for (int i = 1; i <= nfunit; ++i) {
    const UnitTable& table = tables[static_cast<std::size_t>(i - 1)];
    for (int k = 1; k <= sha.npvt(i); ++k) {
      const double p = table.pr(k);  // case's pressure unit, as rpw
      // Water, still in the case's units: Bw = bwo / (1 + cbw (p - rpw)),
      // uw = vwo + cvw (p - rpw).
      const double bw = sha.bwo(i) / ((p - sha.rpw(i)) * sha.cbw(i) + 1.0);
      const double uw = (p - sha.rpw(i)) * sha.cvw(i) + sha.vwo(i);

      sha.vpr(i, k) = p / sha.presconv;
      sha.vrs(i, k) = table.rs(k) * sha.gorconv;
      sha.vrv(i, k) = table.rv(k) * sha.ogrconv;
      sha.vbo(i, k) = 1.0 / table.bo(k);
      sha.vbg(i, k) = 1.0 / (table.bg(k) * sha.fvfgconv);
      sha.vbw(i, k) = 1.0 / bw;
      sha.vuo(i, k) = table.uo(k) * sha.viscconv;
      sha.vug(i, k) = table.ug(k) * sha.viscconv;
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

}  // namespace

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

  std::vector<UnitTable> tables(static_cast<std::size_t>(nfunit));
  for (int i = 1; i <= nfunit; ++i) {
    const std::string prefix = "pvtmodel.flowunits." + std::to_string(i) + ".";
    UnitTable& table = tables[static_cast<std::size_t>(i - 1)];
    read_table(json, prefix, i, table, err);
    sha.npvt(i) = table.rows;
    read_unit_values(json, prefix, i, err);
  }

  store_tables(tables);
}

}  // namespace fimres
