// The package's cubic equation of state: roots of the cubic and their order,
// vapour pressures of pure components against published normal boiling
// points, and the thermodynamic consistency of ln phi (its sum and its
// composition derivative) and of the departure enthalpy (the temperature
// derivative of G^R/RT) for Peng-Robinson and SRK on both roots.
#include "flash/cubic_eos.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "flash/enthalpy.hpp"
#include "flash/fluid_setup.hpp"
#include "package_fluid.hpp"

namespace fimres {
namespace {

using flash_variables::Eosresults;
using flash_variables::Thermodynamicstate;
using package_fluid::Component;

// ---- Roots and sorting ------------------------------------------------------

struct RootCase {
  std::array<double, 4> c;
  int flag;
  std::array<double, 3> roots;
};

class FlashCubicRoots : public testing::TestWithParam<RootCase> {};

TEST_P(FlashCubicRoots, RealRootsInDecreasingOrder) {
  const RootCase& rc = GetParam();
  std::array<double, 3> roots{-1.0, -1.0, -1.0};
  int flag = -1;
  eos::findrootsz(rc.c, roots, flag);
  EXPECT_EQ(flag, rc.flag);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(roots[k], rc.roots[k], 1e-12) << "root " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlashCubicRoots,
    testing::Values(RootCase{{1.0, -6.0, 11.0, -6.0}, 1, {3.0, 2.0, 1.0}},  // (z-1)(z-2)(z-3)
                    RootCase{{1.0, 0.0, 0.0, -8.0}, 0, {2.0, 0.0, 0.0}},    // z^3 = 8
                    // z^3 + 3z: Rr is exactly 0 in the one-root branch.
                    RootCase{{1.0, 0.0, 3.0, 0.0}, 0, {0.0, 0.0, 0.0}},
                    // (z-1)^3: D = 0 and Q = 0, a triple root.
                    RootCase{{1.0, -3.0, 3.0, -1.0}, 0, {1.0, 0.0, 0.0}}));

TEST(FlashShellSort, DecreasingWithOriginalPositions) {
  std::array<double, 3> a{1.0, 3.0, 2.0};
  std::array<int, 3> idx{};
  sorting::shellsort(a, idx);
  EXPECT_EQ(a, (std::array<double, 3>{3.0, 2.0, 1.0}));
  EXPECT_EQ(idx, (std::array<int, 3>{2, 3, 1}));

  std::array<double, 3> ties{2.0, 2.0, 1.0};
  sorting::shellsort(ties, idx);
  EXPECT_EQ(ties, (std::array<double, 3>{2.0, 2.0, 1.0}));
  EXPECT_EQ(idx, (std::array<int, 3>{1, 2, 3}));

  // 100 entries run the gaps 50, 22, 10, 4, 1.
  Array<double, 1> big(100);
  for (int i = 1; i <= 100; ++i) big(i) = std::fmod(37.0 * i, 101.0);
  const Array<double, 1> before = big;
  Array<int, 1> order;
  sorting::shellsort(big, order);
  for (int i = 2; i <= 100; ++i) EXPECT_GE(big(i - 1), big(i));
  for (int i = 1; i <= 100; ++i) EXPECT_EQ(big(i), before(order(i)));
}

// ---- Vapour pressures ---------------------------------------------------------

// NIST Chemistry WebBook reference constants and normal boiling points.
struct PureCase {
  const char* name;
  Component component;
  double tb;          // K, normal boiling point
  double p_pr, p_srk; // bar, independent Peng-Robinson and SRK equal-fugacity pressures
};

constexpr PureCase pure_cases[] = {
    {"methane", {190.564, 45.992, 0.01142, 16.043}, 111.667, 1.0205, 0.9852},
    {"propane", {369.89, 42.512, 0.1521, 44.097}, 231.036, 1.0165, 1.0027},
    {"n-butane", {425.125, 37.96, 0.201, 58.123}, 272.66, 1.0109, 1.0025},
};

// Selects the liquid-like root at (t, p)?
bool liquid_selected(double t, double p) {
  auto& fluid = flash_variables::state.oilmixture;
  flash_variables::updatefluidstate(fluid, Thermodynamicstate{t, p});
  Eosresults r;
  eos::cubiceos(fluid, package_fluid::values({1.0}), r);
  return r.z < 0.2;
}

// The pressure where the selected root switches from vapour to liquid: there
// the two roots have equal fugacity, so it is the vapour pressure of the
// equation of state.
double switch_pressure(double t) {
  double lo = 0.5, hi = 2.0;  // bar
  EXPECT_FALSE(liquid_selected(t, lo));
  EXPECT_TRUE(liquid_selected(t, hi));
  for (int k = 0; k < 60; ++k) {
    const double mid = 0.5 * (lo + hi);
    (liquid_selected(t, mid) ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

TEST(FlashCubicEos, VapourPressureAtTheNormalBoilingPoint) {
  for (const PureCase& pc : pure_cases) {
    SCOPED_TRACE(pc.name);
    package_fluid::set_up(package_fluid::fluid_of({pc.component}, "PENGROBINSON"));
    const double p_pr = switch_pressure(pc.tb);
    EXPECT_NEAR(p_pr, 1.01325, 0.01 * 1.01325);
    EXPECT_NEAR(p_pr, pc.p_pr, 1e-3 * pc.p_pr);

    package_fluid::set_up(package_fluid::fluid_of({pc.component}, "SRK"));
    const double p_srk = switch_pressure(pc.tb);
    EXPECT_NEAR(p_srk, 1.01325, 0.03 * 1.01325);
    EXPECT_NEAR(p_srk, pc.p_srk, 1e-3 * pc.p_srk);
  }
}

// ---- Consistency of ln phi ----------------------------------------------------------

// C1, C3, n-C4 and n-C10 with non-zero interaction coefficients.
package_fluid::Setup mixture(const char* eos) {
  package_fluid::Setup s = package_fluid::fluid_of({{190.564, 45.992, 0.01142, 16.043},
                                                    {369.89, 42.512, 0.1521, 44.097},
                                                    {425.125, 37.96, 0.201, 58.123},
                                                    {617.7, 21.10, 0.490, 142.285}},
                                                   eos);
  s.kij = {{0.0, 0.01, 0.02, 0.05},
           {0.01, 0.0, 0.0, 0.01},
           {0.02, 0.0, 0.0, 0.008},
           {0.05, 0.01, 0.008, 0.0}};
  return s;
}

struct ConsistencyCase {
  const char* eos;
  bool liquid;  // which root the state selects
  double t;     // K
  double p;     // bar
  std::vector<double> x;
};

class FlashCubicConsistency : public testing::TestWithParam<ConsistencyCase> {
 protected:
  // G^R/RT of the composition n/sum(n) at the fluid state, from its selected root.
  static double reduced_residual_gibbs(const Array<double, 1>& x, Eosresults& r) {
    const auto& fluid = flash_variables::state.oilmixture;
    eos::cubiceos(fluid, x, r);
    const double d1 = fluid.eos.delta1;
    const double d2 = fluid.eos.delta2;
    const double z = r.z, a = r.amix, b = r.bmix;
    return z - 1.0 - std::log(z - b) -
           a / (b * (d1 - d2)) * std::log((z + d1 * b) / (z + d2 * b));
  }
};

TEST_P(FlashCubicConsistency, LnPhiIsThePartialOfTheResidualGibbsEnergy) {
  const ConsistencyCase& c = GetParam();
  package_fluid::set_up(mixture(c.eos));
  auto& fluid = flash_variables::state.oilmixture;
  flash_variables::updatefluidstate(fluid, Thermodynamicstate{c.t, c.p});
  const int nc = 4;
  const Array<double, 1> x = package_fluid::values(c.x);

  Eosresults r;
  const double g = reduced_residual_gibbs(x, r);
  if (c.liquid) {
    EXPECT_LT(r.z, 1.5 * r.bmix);  // molar volume near the co-volume
  } else {
    EXPECT_GT(r.z, 0.7);
  }
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) sum += x(i) * r.lnphi(i);
  EXPECT_NEAR(sum, g, 1e-12);

  // ln phi_i = d(n G^R/RT)/dn_i at fixed T, P and the other mole numbers.
  const Array<double, 1> lnphi = r.lnphi;
  for (int i = 1; i <= nc; ++i) {
    const double h = 1e-5 * x(i);
    double ng[2];
    for (int s = 0; s < 2; ++s) {
      Array<double, 1> n = x;
      n(i) += s == 0 ? h : -h;
      const double total = std::accumulate(n.begin(), n.end(), 0.0);
      Array<double, 1> xn = n;
      for (double& v : xn) v /= total;
      Eosresults rn;
      ng[s] = total * reduced_residual_gibbs(xn, rn);
    }
    EXPECT_NEAR((ng[0] - ng[1]) / (2.0 * h), lnphi(i), 1e-7) << "component " << i;
  }
}

// The departure enthalpy is -R T^2 d(G^R/RT)/dT at fixed P and x: a
// central difference with Z re-solved at each temperature checks daij and
// the departure term.
TEST_P(FlashCubicConsistency, DepartureEnthalpyIsTheTemperatureDerivative) {
  const ConsistencyCase& c = GetParam();
  package_fluid::set_up(mixture(c.eos));
  auto& fluid = flash_variables::state.oilmixture;
  const Array<double, 1> x = package_fluid::values(c.x);
  fluid.parameters.cp(1, 1) = 35.0;  // J/(mol K), so the ideal part is not zero
  fluid.parameters.cp(4, 2) = 0.7;

  flash_variables::updatefluidstate(fluid, Thermodynamicstate{c.t, c.p});
  phase_properties::updatealphaderivative(fluid);
  phase_properties::calculateidealgasenthalpycomponent(c.t, fluid.parameters.cp,
                                                       fluid.properties.hideal);
  Eosresults r;
  eos::cubiceos(fluid, x, r);
  const double h = phase_properties::calculatephaseenthalpy(fluid, r, x);
  double ideal = 0.0;
  for (int i = 1; i <= 4; ++i) ideal += x(i) * fluid.properties.hideal(i);
  EXPECT_NEAR(h - ideal, phase_properties::calculatedepartureenthalpy(fluid, r, x),
              1e-12 * std::abs(h));

  const double dt = 1e-3;  // K
  double g[2];
  for (int s = 0; s < 2; ++s) {
    flash_variables::updatefluidstate(fluid, Thermodynamicstate{c.t + (s == 0 ? dt : -dt), c.p});
    Eosresults rs;
    g[s] = reduced_residual_gibbs(x, rs);
  }
  const double expected = -100.0 * fluid.parameters.r * c.t * c.t * (g[0] - g[1]) / (2.0 * dt);
  EXPECT_NEAR(h - ideal, expected, 1e-6 * std::abs(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlashCubicConsistency,
    testing::Values(
        ConsistencyCase{"PENGROBINSON", true, 300.0, 100.0, {0.2, 0.1, 0.2, 0.5}},
        ConsistencyCase{"PENGROBINSON", false, 350.0, 20.0, {0.9, 0.05, 0.03, 0.02}},
        ConsistencyCase{"SRK", true, 300.0, 100.0, {0.2, 0.1, 0.2, 0.5}},
        ConsistencyCase{"SRK", false, 350.0, 20.0, {0.9, 0.05, 0.03, 0.02}}),
    [](const auto& info) {
      return std::string(info.param.eos) + (info.param.liquid ? "Liquid" : "Vapour");
    });

}  // namespace
}  // namespace fimres
