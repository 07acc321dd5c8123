// Section "pvtinjection" of the JSON case file: the fluid that the wells
// inject, as one black-oil PVT table (no flow units) with its kind, and the
// injected oil's or gas's density at standard conditions. The table is stored
// as the reservoir tables are: 1/Bo in vbow, 1/(Bg*fvfgconv) in vbgw, all in
// internal units, with as many rows as the case gives.
#include <string>
#include <string_view>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/sections.hpp"

namespace fimres {

namespace {

constexpr std::size_t kind_width = 20;  // pvtmodelw
constexpr std::string_view prefix = "pvtinjection.";

int length(const Array<double, 1>& values) {
  return values.allocated() ? values.size(1) : 0;
}

// Every column is read row by row against the pressure column.
bool covers_pressures(std::string_view key, const Array<double, 1>& column, int rows, int& err) {
  if (length(column) >= rows) return true;
  report_fault("pvtinjection.pvttable." + std::string(key) + " has " +
                   std::to_string(length(column)) + " values, fewer than the " +
                   std::to_string(rows) + " pressures of pvttable.pr",
               err);
  return false;
}

// The injection columns in the case's units.
struct InjectionTable {
  Array<double, 1> pr, rs, bo, bg, uo, ug, rv;
};

// Keys "pvttable": true when the table is complete, `rows` then its row count.
bool read_table(JsonDocument& json, InjectionTable& table, int& rows, int& err) {
  const std::string columns = std::string(prefix) + "pvttable.";
  bool complete = json.get(columns + "rs", table.rs);
  complete = json.get(columns + "bo", table.bo) && complete;
  complete = json.get(columns + "bg", table.bg) && complete;
  complete = json.get(columns + "pr", table.pr) && complete;
  complete = json.get(columns + "uo", table.uo) && complete;
  complete = json.get(columns + "ug", table.ug) && complete;
  if (!complete) {
    report_absent(json, "PVT TABLE element missing", err);
    return false;
  }

  rows = length(table.pr);
  if (rows == 0) {
    report_fault("pvtinjection.pvttable.pr holds no pressure: the table has no rows", err);
    return false;
  }
  bool full = covers_pressures("rs", table.rs, rows, err);
  full = covers_pressures("bo", table.bo, rows, err) && full;
  full = covers_pressures("bg", table.bg, rows, err) && full;
  full = covers_pressures("uo", table.uo, rows, err) && full;
  full = covers_pressures("ug", table.ug, rows, err) && full;
  if (!full) return false;

  if (keyword_is(sha_variables.pvtmodelw, "CONDGAS")) {
    if (!json.get(columns + "rv", table.rv)) {
      report_absent(json, "PVT INJECTION TABLE Rv missing", err);
    } else {
      covers_pressures("rv", table.rv, rows, err);
    }
  }
  return true;
}

}  // namespace

void json_pvtinjection(JsonDocument& json, int& err) {
  auto& sha = sha_variables;

  if (keyword_is(sha.consoleprint, "YES")) {
    ff::print_list({"                    - PVT Injection model"});
    ff::print_list({""});
  }

  std::string kind;
  if (!json.get(std::string(prefix) + "type", kind)) {
    report_absent(json, "PVT INJECTION TABLE type missing", err);
  }
  sha.pvtmodelw = fixed_text(kind, kind_width);

  InjectionTable table;
  int rows = 0;
  if (read_table(json, table, rows, err)) {
    sha.npvtw = rows;
    for (auto* column :
         {&sha.vprw, &sha.vrsw, &sha.vrvw, &sha.vbow, &sha.vbgw, &sha.vuow, &sha.vugw}) {
      column->allocate(rows);
    }
    for (int k = 1; k <= rows; ++k) {
      sha.vprw(k) = table.pr(k) / sha.presconv;
      sha.vrsw(k) = table.rs(k) * sha.gorconv;
      // Vaporised oil of a condensate-gas table; 0 for any other kind.
      sha.vrvw(k) = k <= length(table.rv) ? table.rv(k) * sha.ogrconv : 0.0;
      sha.vbow(k) = 1.0 / table.bo(k);
      sha.vbgw(k) = 1.0 / (table.bg(k) * sha.fvfgconv);
      sha.vuow(k) = table.uo(k) * sha.viscconv;
      sha.vugw(k) = table.ug(k) * sha.viscconv;
    }
  }

  std::string fluid;
  if (!json.get(std::string(prefix) + "fluid.type", fluid)) {
    report_absent(json, "PVT Fluid injection type is missing", err);
  }
  double density = 0.0;
  if (!json.get(std::string(prefix) + "fluid.density", density)) {
    report_absent(json, "PVT Fluid injection density is missing", err);
  }
  // "OIL" injects oil; anything else gas. The fluid not injected has no density.
  const bool oil = keyword_is(fluid, "OIL");
  sha.doscw = oil ? density * sha.densconv : 0.0;
  sha.dgscw = oil ? 0.0 : density * sha.densconv;
}

}  // namespace fimres
