// Checks of the black-oil data once the case is read, by either case reader:
// the PVT table and the two relative-permeability tables of every flow unit,
// and the initial conditions. Each problem is a warning on the console (when
// it prints); nothing stops the run and no value is changed. Whatever the
// flow model, a foam case without a foaming species is told so.
//
// The PVT checks are stated on the table as the case gives it (Bo, Bg, Rs and
// Rv in the case's units), while the reader stores 1/Bo, 1/(Bg fvfgconv),
// Rs gorconv and Rv ogrconv. The tables are turned into the case's form in
// place for the checks and back afterwards; the two conversions leave each
// value within a few roundings of where it was.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include "addons/com_variables.hpp"
#include "common/array.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_read.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

namespace {

const std::string rule_line = "    " + std::string(70, '=');
constexpr std::size_t line_width = 74;

bool console() {
  return keyword_is(sha_variables.consoleprint, "YES");
}

void print_a74(std::string_view text) {
  ff::print("( A74 )", {text});
}

// One warning: a free-format line, printed only when the console prints.
void warn(std::initializer_list<ff::Item> items) {
  if (console()) ff::print_list(items);
}

// Rows of unit u's table that can be read: its row count, bounded by what the
// columns hold. 0 when the table is absent, so its checks are skipped.
int table_rows(const Array<int, 1>& counts, int u,
               std::initializer_list<const Array<double, 2>*> columns) {
  if (!counts.allocated() || u > counts.size(1)) return 0;
  int rows = std::max(counts(u), 0);
  for (const Array<double, 2>* column : columns) {
    if (!column->allocated() || u > column->size(1)) return 0;
    rows = std::min(rows, column->size(2));
  }
  return rows;
}

// ---- PVT tables ------------------------------------------------------------

// The gas-oil ratio, oil-gas ratio and gas volume factors undo the reader's
// conversion; without them (a unit system that set none) the tables cannot be
// put in the case's form, and are left alone.
bool pvt_factors_usable() {
  const auto& sha = sha_variables;
  for (double factor : {sha.gorconv, sha.ogrconv, sha.fvfgconv}) {
    if (factor == 0.0 || !std::isfinite(factor)) return false;
  }
  return true;
}

// Stored form to the case's: Bo, Bg, Rs and Rv as the case gives them.
void pvt_to_case_form() {
  auto& sha = sha_variables;
  for (double& v : sha.vbo) v = 1.0 / v;
  for (double& v : sha.vbg) v = 1.0 / v;
  for (double& v : sha.vrs) v = v / sha.gorconv;
  for (double& v : sha.vrv) v = v / sha.ogrconv;
  for (double& v : sha.vbg) v = v / sha.fvfgconv;
}

// The inverse of pvt_to_case_form, step by step in reverse.
void pvt_to_stored_form() {
  auto& sha = sha_variables;
  for (double& v : sha.vrs) v = v * sha.gorconv;
  for (double& v : sha.vrv) v = v * sha.ogrconv;
  for (double& v : sha.vbg) v = v * sha.fvfgconv;
  for (double& v : sha.vbo) v = 1.0 / v;
  for (double& v : sha.vbg) v = 1.0 / v;
}

// One row of unit u's table in the case's form.
struct PvtRow {
  double p, rs, rv, bo, bg, uo, ug;
};

PvtRow pvt_row(int u, int row) {
  const auto& sha = sha_variables;
  return {sha.vpr(u, row), sha.vrs(u, row), sha.vrv(u, row), sha.vbo(u, row),
          sha.vbg(u, row), sha.vuo(u, row), sha.vug(u, row)};
}

// Signs and the two restrictions of row `row`. `c` is 1 for a condensate-gas
// table, whose Rv column comes before Bo and moves the later columns by one.
void check_pvt_row(const PvtRow& x, int row, int c, int u) {
  if (x.p < 0.0) {
    warn({"The values of pressure must be positive, see row", row, "column 1 of PVT table", u});
  }
  if (x.rs < 0.0) {
    warn({"The values of RS must be positive, see row", row, "column 2 of PVT table", u});
  }
  if (c == 1 && x.rv < 0.0) {
    warn({"The values of Rv must be positive, see row", row, "column 3 of PVT table", u});
  }
  if (x.bo < 0.0) {
    warn({"The values of Bo must be positive, see row", row, "column", 3 + c, "of PVT table", u});
  }
  if (x.bg < 0.0) {
    warn({"The values of Bg must be positive, see row", row, "column", 4 + c, "of PVT table", u});
  }
  if (x.uo < 0.0) {
    warn({"The values of Uo must be positive, see row", row, "column", 5 + c, "of PVT table", u});
  }
  if (x.ug < 0.0) {
    warn({"The values of Ug must be positive, see row", row, "column", 6 + c, "of PVT table", u});
  }
  if (x.rs * x.rv > 1.0) {
    warn({" The properties Do not satisfy the restriction Rs*Rv<1, see row", row, "of PVT table",
          u});
  }
  if (x.bo < x.rs * x.bg) {
    warn({"The properties Do not satisfy the restriction Bo>Rs*Bg, see row", row, "of PVT table",
          u});
  }
}

// The pair of neighbouring rows r = j - 1 and j: trends with pressure and the
// compressibility condition, then the row checks of r.
void check_pvt_pair(int u, int j, int c) {
  const int r = j - 1;
  const PvtRow a = pvt_row(u, r);
  const PvtRow b = pvt_row(u, j);

  if (a.p > b.p) {
    warn({"The values of pressure must be increasing, see row", j, "column 1 of PVT table", u});
  }
  if (a.rs > b.rs) {
    warn({"The values of Rs must be increasing with pressure, see row", j, "column 2 of PVT table",
          u});
  }
  if (c == 1 && a.rv > b.rv) {
    warn({"The values of Rv must be increasing with pressure, see row", j, "column 3 of PVT table",
          u});
  }
  if (a.bo > b.bo) {
    warn({"The values of Bo must be increasing with pressure below bubble pressure, see row", j,
          "column", 3 + c, " of PVT table", u});
  }
  if (b.bg > a.bg) {
    warn({"The values of Bg must be decreasing with pressure, see row", j, "column", 4 + c,
          " of PVT table", u});
  }
  if (b.uo > a.uo) {
    warn({"The values of Uo must be decreasing with pressure, see row", j, "column", 5 + c,
          " of PVT table", u});
  }
  if (a.ug > b.ug) {
    warn({"The values of Ug must be increasing with pressure, see row", j, "column", 6 + c,
          " of PVT table", u});
  }

  // (Bg - Rv Bo) dRs/dP >= (1 - Rs Rv) dBo/dP, with Rs in thousands (the
  // factor 1000 on Rs and on Rv). Two rows at one pressure give an infinite
  // or undefined slope; the comparison then fails and the pair is reported,
  // which is the point: such a pair has no slope to check.
  const double dp = b.p - a.p;
  const double oil_side = (b.bo - a.bo) / dp * (1.0 - a.rs * a.rv);
  const double gas_side = 1000.0 * (b.rs - a.rs) / dp * (a.bg - a.rv / 1000.0 * a.bo);
  if (!(oil_side <= gas_side)) {
    warn(
        {" The compressibility check: (Bg-Rv*Bo)*(dRs/dP) > (1-Rs*Rv)*(dBo/dP) is not satisfied, "
         "see row",
         r, " of PVT table", u});
  }

  check_pvt_row(a, r, c, u);
}

void check_pvt_table(int u) {
  const auto& sha = sha_variables;
  const int n = table_rows(sha.npvt, u,
                           {&sha.vpr, &sha.vrs, &sha.vrv, &sha.vbo, &sha.vbg, &sha.vuo, &sha.vug});
  const bool condgas = sha.pvtmodel.allocated() && u <= sha.pvtmodel.size(1) &&
                       keyword_is(sha.pvtmodel(u), "CONDGAS");
  const int c = condgas ? 1 : 0;
  for (int j = 2; j <= n; ++j) check_pvt_pair(u, j, c);
  if (n >= 1) check_pvt_row(pvt_row(u, n), n, c, u);
}

// ---- Relative-permeability tables ------------------------------------------

bool outside_unit_range(double v) {
  return v < 0.0 || v > 1.0;
}

// Range checks of one row of the gas-liquid table.
void check_gas_liquid_row(int u, int row) {
  const auto& sha = sha_variables;
  if (outside_unit_range(sha.vsg1(u, row))) {
    warn({"Incorrect value of Sg, see row", row, ", column 1 of gas-liquid kr table", u});
  }
  if (outside_unit_range(sha.vkrg1(u, row))) {
    warn({"Incorrect value of krg, see row", row, ", column 2 of gas-liquid kr table", u});
  }
  if (outside_unit_range(sha.vkrog1(u, row))) {
    warn({"Incorrect value of krog, see row", row, ", column 3 of gas-liquid kr table", u});
  }
}

void check_gas_liquid_table(int u, int n) {
  const auto& sha = sha_variables;
  for (int j = 2; j <= n; ++j) {
    const int r = j - 1;
    if (sha.vsg1(u, r) > sha.vsg1(u, j)) {
      warn({"The values of Sg must be increasing, see row", j, ", column 1 of gas-liquid kr table",
            u});
    }
    if (sha.vkrg1(u, r) > sha.vkrg1(u, j)) {
      warn({"The values of Krg must be increasing with Sg, see row", j,
            ", column 2 of gas-liquid kr table", u});
    }
    if (sha.vkrog1(u, j) > sha.vkrog1(u, r)) {
      warn({"The values of Krog must be decreasing with Sg, see row", j,
            ", column 3 of gas-liquid kr table", u});
    }
    check_gas_liquid_row(u, r);
  }
  if (n >= 1) check_gas_liquid_row(u, n);
}

// Range checks of one row of the water-oil table.
void check_water_oil_row(int u, int row) {
  const auto& sha = sha_variables;
  if (outside_unit_range(sha.vsw1(u, row))) {
    warn({"Incorrect value of Sw, see row", row, ", column 1 of water-oil table", u});
  }
  if (outside_unit_range(sha.vkrw1(u, row))) {
    warn({"Incorrect value of krw, see row", row, ", column 2 of water-oil table", u});
  }
  if (outside_unit_range(sha.vkrow1(u, row))) {
    warn({"Incorrect value of krow, see row", row, ", column 3 of water-oil table", u});
  }
}

void check_water_oil_table(int u, int n) {
  const auto& sha = sha_variables;
  for (int j = 2; j <= n; ++j) {
    const int r = j - 1;
    if (sha.vsw1(u, r) > sha.vsw1(u, j)) {
      warn({"The values of Sw must be increasing see row", j, ", column 1 of water-oil kr table",
            u});
    }
    if (sha.vkrw1(u, r) > sha.vkrw1(u, j)) {
      warn({"The values of Krw must be increasing with Sw, see row", j,
            ", column 2 of water-oil kr table", u});
    }
    if (sha.vkrow1(u, j) > sha.vkrow1(u, r)) {
      warn({"The values of Krow must be decreasing with Sw, see row", j,
            ", column 3 of water-oil kr table", u});
    }
    check_water_oil_row(u, r);
  }
  if (n >= 1) check_water_oil_row(u, n);
}

// The tables must reach the saturations where each relative permeability
// vanishes, and the two oil curves must start from the same value.
void check_end_points(int u, int ng, int nw) {
  const auto& sha = sha_variables;
  if (ng >= 1 && sha.vkrg1(u, 1) != 0.0) {
    warn({"The value of Sg when krg is equal to zero must be included in the gas-liquid table", u});
  }
  if (ng >= 1 && sha.vkrog1(u, ng) != 0.0) {
    warn(
        {"The value of Sg when krog is equal to zero must be included in the gas-liquid table", u});
  }
  if (nw >= 1 && sha.vkrw1(u, 1) != 0.0) {
    warn({"The value of Sw when krw is equal to zero must be included in the water-oil table", u});
  }
  if (nw >= 1 && sha.vkrow1(u, nw) != 0.0) {
    warn({"The value of Sw when krow is equal to zero must be included in the water-oil table", u});
  }
  if (ng >= 1 && nw >= 1 && sha.vsg1(u, 1) == 0.0 && sha.vkrog1(u, 1) != sha.vkrow1(u, 1)) {
    warn({"Krog at zero gas saturation must be equal to Krow at residual water saturation", u});
  }
}

// ---- Initial conditions ----------------------------------------------------

void check_initial_conditions() {
  const auto& sha = sha_variables;
  if (keyword_is(sha.initcond, "GRAVCAPEQU")) {
    const int units = std::min({sha.nfunit, sha.dgoc.allocated() ? sha.dgoc.size(1) : 0,
                                sha.dwoc.allocated() ? sha.dwoc.size(1) : 0});
    for (int u = 1; u <= units; ++u) {
      if (sha.dgoc(u) > sha.dwoc(u)) {
        warn(
            {"The depth of the water-oil contact must be greater than the depth of the gas-oil "
             "contact in flow unit",
             u});
      }
    }
  } else if (keyword_is(sha.initcond, "PROPARRAY")) {
    // The saturations span the grid with its ghost layer; blocks are 2..n-1.
    for (const Array<double, 3>* s : {&sha.lsw, &sha.lsg}) {
      if (!s->allocated() || s->size(1) < sha.ni || s->size(2) < sha.nj || s->size(3) < sha.nk) {
        return;
      }
    }
    for (int i = 2; i <= sha.ni - 1; ++i) {
      for (int j = 2; j <= sha.nj - 1; ++j) {
        for (int k = 2; k <= sha.nk - 1; ++k) {
          if (sha.lsw(i, j, k) + sha.lsg(i, j, k) > 1.0) {
            warn({"There is an inconsistency on the initial saturations of the block (i,j,k)=",
                  i - 1, j - 1, k - 1});
          }
        }
      }
    }
  }
}

// The foam model acts through the concentration of the species named FOAMER
// (species names are their type keywords and compared case-sensitively):
// without one it generates no foam, and the case runs as if it were off.
// Printed whatever the console switch says, since nothing else shows it.
void check_foam_has_foamer() {
  if (com_variables.active_foam == 0) return;
  const auto& spc = spc_variables;
  const int n = spc.active_spc != 0 && spc.x_spc_name.allocated()
                    ? std::min(numerical_control.n_spc, spc.x_spc_name.size(1))
                    : 0;
  std::string near;  // a name that differs from FOAMER in case only
  for (int s = 1; s <= n; ++s) {
    if (keyword_is(spc.x_spc_name(s), "FOAMER")) return;
    if (near.empty() && upper_case(trim_right(spc.x_spc_name(s))) == "FOAMER") {
      near = " (species " + std::to_string(s) + " is named \"" +
             excerpt(trim_right(spc.x_spc_name(s))) + "\")";
    }
  }
  ff::print_list({"Warning: the foam model is on, but no species is named FOAMER" + near +
                  ": species names are compared case-sensitively, and without a FOAMER the "
                  "foam model has nothing to act on"});
}

}  // namespace

void data_validation() {
  const auto& sha = sha_variables;

  if (console()) {
    print_a74(rule_line);
    print_a74(std::string(line_width, ' '));
    print_a74(fixed_text("        Validating Input Data", line_width));
    print_a74(std::string(line_width, ' '));
  }
  check_foam_has_foamer();
  if (!keyword_is(sha.flowmodel, "BOM")) return;

  const bool pvt = pvt_factors_usable();
  if (pvt) pvt_to_case_form();

  for (int u = 1; u <= sha.nfunit; ++u) {
    if (pvt) check_pvt_table(u);
    const int ng = table_rows(sha.nkrgo1, u, {&sha.vsg1, &sha.vkrg1, &sha.vkrog1});
    const int nw = table_rows(sha.nkrwo1, u, {&sha.vsw1, &sha.vkrw1, &sha.vkrow1});
    check_gas_liquid_table(u, ng);
    check_water_oil_table(u, nw);
    check_end_points(u, ng, nw);
  }

  if (pvt) pvt_to_stored_form();

  check_initial_conditions();

  if (console()) print_a74(rule_line);
}

}  // namespace fimres
