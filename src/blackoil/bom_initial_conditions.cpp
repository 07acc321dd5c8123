// Gravity-capillary equilibrium start of the black-oil model: the one column
// rule of a black-oil case (compositional/black_oil_equilibrium.hpp), with
// the phase densities the black-oil equations take in a block, so that the
// start is at rest in them. The driver does not call it: a black-oil run
// takes its state from a restart file, which the equilibrium tool
// (fimres_bom_equilibrium) writes from this start.
//
// Pressures in bar, densities in kg/m3.
#include <string_view>

#include "blackoil/bom_model.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/black_oil_equilibrium.hpp"
#include "compositional/blackoil_tables.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

constexpr std::string_view linear = "LINEAR";

// The table of unit u is named by its first active block.
int table_cell(int u) {
  return sha_variables.idv(sha_variables.funit_fbi(u));
}

// The densities of bom_properties_block: oil saturated at its pressure, gas
// at the gas pressure, water at the water pressure, from the b = 1/B columns.
BlackOilRoute black_oil_equations() {
  BlackOilRoute route;
  route.oil = [](int u, double p) {
    const auto& sha = sha_variables;
    double bo = 0.0, rs = 0.0;
    bo_int(table_cell(u), p, bo, linear);
    rs_int(table_cell(u), p, rs, linear);
    return (sha.dosc(u) + rs * sha.dgsc(u)) * bo;
  };
  route.gas = [](int u, double p) {
    const auto& sha = sha_variables;
    double bg = 0.0, rv = 0.0;
    bg_int(table_cell(u), p, bg, linear);
    rv_int(table_cell(u), p, rv, linear);
    return (sha.dosc(u) * rv + sha.dgsc(u)) * bg;
  };
  route.water = [](int u, double p) { return sha_variables.dwsc(u) * bom_water_b(u, p); };
  return route;
}

}  // namespace

// reads: sha.initcond, the units' equilibrium data and tables, sha.lcz, sha.idm
// writes: sha.lpo/lsg/lsw, bom.pon/sgn/swn, bom.pok/sgk/swk
void bom_initial_conditions() {
  auto& sha = sha_variables;
  auto& bom = bom_variables;
  if (trim_right(std::string_view(sha.initcond).substr(0, 10)) == "GRAVCAPEQU") {
    black_oil_equilibrium(black_oil_equations());
  }
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        const int c = sha.idm(i, j, k);
        bom.pon(c) = sha.lpo(i, j, k);
        bom.sgn(c) = sha.lsg(i, j, k);
        bom.swn(c) = sha.lsw(i, j, k);
      }
    }
  }
  bom.pok = bom.pon;
  bom.sgk = bom.sgn;
  bom.swk = bom.swn;
}

}  // namespace fimres
