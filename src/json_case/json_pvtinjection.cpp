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
#include "json_case/case_words.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_pvt_table.hpp"
#include "json_case/sections.hpp"

namespace fimres {

namespace {

constexpr std::size_t kind_width = 20;  // pvtmodelw
constexpr std::string_view prefix = "pvtinjection.";

}  // namespace

void json_pvtinjection(JsonDocument& json, int& err) {
  auto& sha = sha_variables;

  if (keyword_is(sha.consoleprint, "YES")) {
    ff::print_list({"                    - PVT Injection model"});
    ff::print_list({""});
  }

  std::string kind;
  if (json.get(std::string(prefix) + "type", kind)) {
    check_case_word(case_words::pvt_kind, "pvtinjection.type", kind, err);
  } else {
    report_absent(json, "pvtinjection.type", "PVT INJECTION TABLE type missing (pvtinjection.type)", err);
  }
  sha.pvtmodelw = fixed_text(kind, kind_width);

  PvtColumns table;
  read_pvt_columns(json, std::string(prefix) + "pvttable", keyword_is(sha.pvtmodelw, "CONDGAS"),
                   "PVT TABLE element missing", "PVT INJECTION TABLE Rv missing", table, err);
  if (table.rows > 0) {
    const int rows = table.rows;
    sha.npvtw = rows;
    for (auto* column :
         {&sha.vprw, &sha.vrsw, &sha.vrvw, &sha.vbow, &sha.vbgw, &sha.vuow, &sha.vugw}) {
      column->allocate(rows);
    }
    for (int k = 1; k <= rows; ++k) {
      const PvtRow row = pvt_row(table, k);
      sha.vprw(k) = row.pressure;
      sha.vrsw(k) = row.rs;
      sha.vrvw(k) = row.rv;  // 0 unless a condensate-gas table
      sha.vbow(k) = row.inverse_bo;
      sha.vbgw(k) = row.inverse_bg;
      sha.vuow(k) = row.uo;
      sha.vugw(k) = row.ug;
    }
  }

  std::string fluid;
  if (!json.get(std::string(prefix) + "fluid.type", fluid)) {
    report_absent(json, "pvtinjection.fluid.type",
                  "PVT Fluid injection type is missing (pvtinjection.fluid.type)", err);
  } else {
    check_case_word(case_words::injected_fluid, "pvtinjection.fluid.type", fluid, err);
  }
  double density = 0.0;
  if (!json.get(std::string(prefix) + "fluid.density", density)) {
    report_absent(json, "pvtinjection.fluid.density",
                  "PVT Fluid injection density is missing (pvtinjection.fluid.density)", err);
  } else {
    check_range("pvtinjection.fluid.density", density, value_range::positive, err);
  }
  // "OIL" injects oil; anything else gas. The fluid not injected has no density.
  const bool oil = listed_word(case_words::injected_fluid, fluid) == "OIL";
  sha.doscw = oil ? density * sha.densconv : 0.0;
  sha.dgscw = oil ? 0.0 : density * sha.densconv;
}

}  // namespace fimres
