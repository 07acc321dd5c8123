// A hydrocarbon fluid for the first Peng-Robinson flash, set up the way a
// compositional run does it (component tables of flow unit 1, the Peng-
// Robinson work arrays, then eos_invariableproperties), without a case file.
// Shared by the flash tests and bench/flash_bench.cpp.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "compositional/peng_robinson_flash.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_variables.hpp"

namespace fimres::pr_fluid {

struct Component {
  double tc;     // K
  double pc;     // bar
  double omega;  // acentric factor
  double vc;     // critical volume (any unit: only ratios are used)
  double mw;     // kg/mol
};

// Critical data from Poling, Prausnitz and O'Connell, "The Properties of
// Gases and Liquids", 5th ed. (2001), Appendix A; vc in cm3/mol.
inline constexpr Component methane{190.56, 45.99, 0.011, 98.6, 0.016043};
inline constexpr Component propane{369.83, 42.48, 0.152, 200.0, 0.044097};
inline constexpr Component n_butane{425.12, 37.96, 0.200, 255.0, 0.058123};

// The reduced SPE5 fluid of cases/compositional-gas-injection (C1, C3,
// C6, C10; Killough and Kossack 1987), converted from its FIELD values
// (psia / 14.50377368927002, R * 5/9 as the case reader does).
inline std::vector<Component> spe5_fluid() {
  constexpr double psi_per_bar = 14.50377368927002;
  constexpr double k_per_r = 0.5555555702727522;
  return {{343.0 * k_per_r, 667.8 / psi_per_bar, 0.013, 1.5985, 0.01604},
          {665.7 * k_per_r, 616.3 / psi_per_bar, 0.1524, 3.2109, 0.0441},
          {913.4 * k_per_r, 436.9 / psi_per_bar, 0.3007, 5.9231, 0.08618},
          {1111.8 * k_per_r, 304.0 / psi_per_bar, 0.4885, 10.0867, 0.14229}};
}

// The fluid of `components` in the present state: one flow unit, all
// interaction coefficients `kij`, water after the hydrocarbons, and the
// Peng-Robinson work arrays; eos_invariableproperties (once) takes it from
// there.
inline void put_fluid(const std::vector<Component>& components, double kij = 0.0) {
  auto& cmp = cmp_variables;
  const int n = static_cast<int>(components.size());
  sha_variables.nfunit = 1;
  cmp.nnoc = n;
  cmp.eosmodel = "PENGROBINSON";
  cmp.eosversion = fixed_text("1", 20);
  cmp.rr = static_cast<double>(8.314472f);
  cmp.r_un = cmp.rr * 1e-5;
  for (auto* t : {&cmp.tc, &cmp.pc, &cmp.wc, &cmp.vc}) t->allocate(1, n + 1);
  cmp.mww.allocate(1, n + 2);
  cmp.kin.allocate(1, n, n);
  for (int i = 1; i <= n; ++i) {
    const Component& c = components[static_cast<std::size_t>(i - 1)];
    cmp.tc(1, i) = c.tc;
    cmp.pc(1, i) = c.pc;
    cmp.wc(1, i) = c.omega;
    cmp.vc(1, i) = c.vc;
    cmp.mww(1, i) = c.mw;
    for (int j = 1; j <= n; ++j) cmp.kin(1, i, j) = i == j ? 0.0 : kij;
  }
  cmp.mww(1, n + 1) = 0.018015;  // water
  // The Peng-Robinson work arrays, as the compositional sizing creates them.
  eos_variables.alpha.allocate(n);
  eos_variables.apsum.allocate(n);
  eos_variables.aa.allocate(n, n);
}

// Resets the state modules of the flash and sets up `components` (one flow
// unit, all interaction coefficients `kij`, water after the hydrocarbons).
inline void set_up(const std::vector<Component>& components, double kij = 0.0) {
  test_support::reset_all_state();
  cmp_variables.numfluidphases = 3;
  cmp_variables.n_phases = 4;
  put_fluid(components, kij);
  eos_invariableproperties();
}

inline Array<double, 1> composition(const std::vector<double>& z) {
  Array<double, 1> a(static_cast<int>(z.size()));
  for (std::size_t i = 0; i < z.size(); ++i) a(static_cast<int>(i) + 1) = z[i];
  return a;
}

// Bubble point, in psia, at 160 F of the fluid set up in the equation-of-state
// state for a feed z of that fluid's components: bisection to 0.01 psia
// between 1000 and 4000 psia on the flash's verdict (two phases below, one
// above). NaN when a flash fails or the bracket does not hold.
inline double bubble_point_psia_at_160f(const Array<double, 1>& z) {
  constexpr double psi_per_bar = 14.50377368927002;
  const double t = 619.67 * 5.0 / 9.0;  // K (160 F)
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Array<double, 1> x, y, zp(3);
  bool flashed = true;
  auto two_phase = [&](double p_psia) {
    double l = 0.0;
    flashed = pengrobinson(1, p_psia / psi_per_bar, t, z, x, y, l, zp) && flashed;
    return l < 1.0;
  };
  double low = 1000.0;   // psia
  double high = 4000.0;  // psia
  if (!two_phase(low) || two_phase(high)) return nan;
  while (high - low > 0.01) {
    const double mid = 0.5 * (low + high);
    (two_phase(mid) ? low : high) = mid;
  }
  return flashed ? low : nan;
}

}  // namespace fimres::pr_fluid
