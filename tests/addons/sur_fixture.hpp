// A small black-oil state with the surfactant model switched on: a line of
// n active blocks along i (j = 2, k = 2) in a grid padded by one ghost layer,
// the black-oil arrays the surfactant reads filled by hand, and a kinetics
// table.
#pragma once

#include <initializer_list>
#include <vector>

#include "../reset_all_state.hpp"
#include "addons/com_variables.hpp"
#include "addons/sur_steps.hpp"
#include "addons/sur_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"

namespace fimres::sur_test {

constexpr double bulk_volume = 10.0;     // m3 per block
constexpr double rock_density = 2500.0;  // kg/m3
constexpr double step = 86400.0;         // s

// Cell number of grid position (i, j, k).
inline int cell(int i, int j, int k) {
  const auto& sha = sha_variables;
  return i + sha.ni * (j - 1) + sha.ni * sha.nj * (k - 1);
}
// Cell number of block b (1..n) of the line.
inline int block_cell(int b) {
  return cell(b + 1, 2, 2);
}

// The black-oil cell arrays the surfactant reads, created with nf zeros.
inline void black_oil_arrays(int nf) {
  auto& bom = bom_variables;
  for (auto* a :
       {&bom.qo_e, &bom.qo_w, &bom.qo_n, &bom.qo_s, &bom.qo_t, &bom.qo_b, &bom.qg_e, &bom.qg_w,
        &bom.qg_n, &bom.qg_s, &bom.qg_t, &bom.qg_b, &bom.qw_e, &bom.qw_w, &bom.qw_n, &bom.qw_s,
        &bom.qw_t, &bom.qw_b, &bom.aok,  &bom.agk,  &bom.awk,  &bom.aon,  &bom.agn,  &bom.awn,
        &bom.amk,  &bom.amn,  &bom.qpo,  &bom.qpg,  &bom.qpw,  &bom.fik,  &bom.sok,  &bom.sgk,
        &bom.swk,  &bom.bok,  &bom.bgk,  &bom.bwk,  &bom.pok,  &bom.pwk}) {
    a->allocate(nf);
  }
}

// Kinetics table: equilibrium adsorbed concentration X and rate constant K
// (1/s) against the liquid concentration.
inline void set_kinetics(const std::vector<double>& xs, const std::vector<double>& xsme,
                         const std::vector<double>& ks) {
  auto& sur = sur_variables;
  const int n = static_cast<int>(xs.size());
  sur.nxs = n;
  sur.vxs = Array<double, 1>(n);
  sur.vxsme = Array<double, 1>(n);
  sur.vks = Array<double, 1>(n);
  for (int r = 1; r <= n; ++r) {
    sur.vxs(r) = xs[r - 1];
    sur.vxsme(r) = xsme[r - 1];
    sur.vks(r) = ks[r - 1];
  }
}

// The line of n blocks, with `nwells` wells, the switches on, the
// surfactant sized and a main Newton vector of nb * neq entries.
inline void set_up_line(int n, int nwells = 0) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& com = com_variables;
  com.active_com = 1;
  com.active_sur = 1;
  com.neqcom = 4;
  sha.flowmodel = fixed_text("BOM", 20);
  sha.meshtype = fixed_text("CART", 20);
  sha.ni = n + 2;
  sha.nj = 3;
  sha.nk = 3;
  sha.nf = sha.ni * sha.nj * sha.nk;
  sha.nb = n;
  sha.nwells = nwells;
  sha.denm = rock_density;
  sha.dt = step;
  sha.idv.allocate(n);
  for (int b = 1; b <= n; ++b) sha.idv(b) = block_cell(b);
  sha.vb.allocate(sha.nf);
  sha.vb.fill(bulk_volume);
  bom_variables.neqbom = 3;
  black_oil_arrays(sha.nf);
  sur_dim_variables();
  sha.neq = bom_variables.neqbom + sur_variables.neqsur;
  // No surfactant, no adsorption: the table starts at (0, 0).
  set_kinetics({0.0, 1.0, 2.0}, {0.0, 1.5, 2.0}, {0.2, 0.4, 1.0});
}

// Makes block b the block under evaluation: its cell and named neighbours,
// and the black-oil working values the kinetics read (porosity, gas b
// factor and saturation) from level k.
inline void evaluate_block(int b, int iw = 0) {
  auto& sha = sha_variables;
  auto& bom = bom_variables;
  const int c = block_cell(b);
  sha.id = c;
  sha.iw = iw;
  sha.ide = c + 1;
  sha.idw = c - 1;
  sha.idn = c + sha.ni;
  sha.ids = c - sha.ni;
  sha.idt = c + sha.ni * sha.nj;
  sha.idb = c - sha.ni * sha.nj;
  bom.fi = bom.fik(c);
  bom.bg = bom.bgk(c);
  bom.sg = bom.sgk(c);
}

}  // namespace fimres::sur_test
