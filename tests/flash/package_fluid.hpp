// A fluid of the phase-equilibrium package set up as a compositional run sets
// it up (component tables of flow unit 1, then initializemixture), without a
// case file. Shared by the package's tests and bench/flash_bench.cpp.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "compositional/cmp_variables.hpp"
#include "flash/cubic_eos.hpp"
#include "flash/fluid_setup.hpp"
#include "../reset_all_state.hpp"

namespace fimres::package_fluid {

struct Component {
  double tc;        // K
  double pc;        // bar
  double omega;     // acentric factor
  double mw;        // g/mol
  double cp1 = 0.0; // J/(mol K), constant ideal-gas heat capacity
};

constexpr double psi_per_bar = 14.50377368927002;
constexpr double k_per_r = 5.0 / 9.0;

// Water with the reference case's constants (Tc 1164.8 R, Pc 3200.1 psia,
// omega 0.344).
inline const Component water{1164.8 * k_per_r, 3200.1 / psi_per_bar, 0.344, 18.015, 33.6};

struct Setup {
  std::vector<Component> hydrocarbons;
  std::string eosmodel = "PENGROBINSON";
  std::vector<std::vector<double>> kij;  // (nnoc, nnoc); empty for all zero
  int includewater = 0;
  int freewater = 0;  // the free-water option (with includewater only)
  Component water = package_fluid::water;
  double waterbip = 0.0;  // interaction of water with every hydrocarbon
  double s0 = 0.0;        // constant volume shift (fraction of b) of every hydrocarbon
  int numberofkvalues = 6;
};

// A Setup of the hydrocarbons `hydrocarbons` with the equation of state `eos`
// and the defaults above; tests change its other members afterwards.
inline Setup fluid_of(std::vector<Component> hydrocarbons, std::string eos = "PENGROBINSON") {
  Setup s;
  s.hydrocarbons = std::move(hydrocarbons);
  s.eosmodel = std::move(eos);
  return s;
}

// Resets every state module and sets the package fluid up from `s`.
inline void set_up(const Setup& s) {
  test_support::reset_all_state();
  auto& cmp = cmp_variables;
  const int n = static_cast<int>(s.hydrocarbons.size());
  const int w = n + 1;
  cmp.nnoc = n;
  cmp.includewater = s.includewater;
  cmp.freewater = s.freewater;
  cmp.eosmodel = s.eosmodel;
  for (auto* t : {&cmp.tc, &cmp.pc, &cmp.wc, &cmp.zra, &cmp.s0, &cmp.s1, &cmp.cp1, &cmp.cp2,
                  &cmp.cp3, &cmp.cp4, &cmp.cp5}) {
    t->allocate(1, w);
  }
  cmp.mww.allocate(1, n + 2);
  cmp.kin.allocate(1, n, n);
  cmp.waterbip.allocate(n);
  auto put = [&cmp](int c, const Component& k) {
    cmp.tc(1, c) = k.tc;
    cmp.pc(1, c) = k.pc;
    cmp.wc(1, c) = k.omega;
    cmp.mww(1, c) = k.mw / 1000.0;  // kg/mol
    cmp.cp1(1, c) = k.cp1;
  };
  for (int i = 1; i <= n; ++i) put(i, s.hydrocarbons[static_cast<std::size_t>(i - 1)]);
  put(w, s.water);
  cmp.mww(1, n + 2) = 0.06008;  // rock
  for (std::size_t i = 0; i < s.kij.size(); ++i) {
    for (std::size_t j = 0; j < s.kij[i].size(); ++j) {
      cmp.kin(1, static_cast<int>(i) + 1, static_cast<int>(j) + 1) = s.kij[i][j];
    }
  }
  for (int i = 1; i <= n; ++i) cmp.waterbip(i) = s.waterbip;
  for (int i = 1; i <= n; ++i) cmp.s0(1, i) = s.s0;
  flash_variables::state.numberofkvalues = s.numberofkvalues;
  flash_variables::initializemixture(flash_variables::state.oilmixture);
}

// The oil of the fifth SPE comparative solution project (Killough and
// Kossack, 1987): C1, C3, C6, C10, C15, C20 from its FIELD values (R, psia).
inline Setup spe5_oil() {
  auto c = [](double tc_r, double pc_psia, double omega, double mw) {
    return Component{tc_r * k_per_r, pc_psia / psi_per_bar, omega, mw};
  };
  Setup s;
  s.hydrocarbons = {c(343.0, 667.8, 0.013, 16.04),   c(665.7, 616.3, 0.1524, 44.10),
                    c(913.4, 436.9, 0.3007, 86.18),  c(1111.8, 304.0, 0.4885, 142.29),
                    c(1270.0, 200.0, 0.65, 206.00),  c(1380.0, 162.0, 0.85, 282.00)};
  s.kij.assign(6, std::vector<double>(6, 0.0));
  for (const int heavy : {4, 5}) {
    s.kij[0][heavy] = s.kij[heavy][0] = 0.05;
    s.kij[1][heavy] = s.kij[heavy][1] = 0.005;
  }
  return s;
}
inline const std::vector<double> spe5_feed{0.50, 0.03, 0.07, 0.20, 0.15, 0.05};
constexpr double spe5_temperature = 619.67 * k_per_r;  // K (160 F)

inline Array<double, 1> values(const std::vector<double>& v) {
  Array<double, 1> a(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
  return a;
}

// Largest |ln f_i(a) - ln f_i(b)| over the components present in both
// phase compositions: zero when the two phases are in equilibrium.
inline double fugacity_gap(const flash_variables::Fluid& fluid, const Array<double, 1>& a,
                           const Array<double, 1>& b) {
  flash_variables::Eosresults ea, eb;
  eos::cubiceos(fluid, a, ea);
  eos::cubiceos(fluid, b, eb);
  double gap = 0.0;
  for (int i = 1; i <= a.size(1); ++i) {
    if (a(i) < 1e-30 || b(i) < 1e-30) continue;
    gap = std::max(gap, std::abs(std::log(a(i)) + ea.lnphi(i) - std::log(b(i)) - eb.lnphi(i)));
  }
  return gap;
}

}  // namespace fimres::package_fluid
