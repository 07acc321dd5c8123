// First Peng-Robinson flash: start-up from the package's fluid, the cubic's
// root choice (one, two, three real roots, the Gibbs test against the
// published vapour pressure of propane), fugacities at the ideal-gas limit,
// Wilson K-values, the Rachford-Rice solver (with feeds that have no root in
// [0, 1]), trial phases, the stability verdicts and the two-phase flash of a
// C1/nC4 mixture, whose fugacities must agree and whose material balance
// must close.
#include "compositional/peng_robinson_flash.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_variables.hpp"
#include "pr_fluid.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

using pr_fluid::composition;

// ---- Start-up -------------------------------------------------------------

TEST(PengRobinsonStartUp, CopiesPackageParametersInSiUnits) {
  pr_fluid::set_up({pr_fluid::methane, pr_fluid::n_butane}, 0.02);
  const auto& eos = eos_variables;
  const auto& par = flash_variables::state.oilmixture.parameters;
  constexpr double r = 0.08314334310096;  // bar L/(mol K), the package's gas constant
  for (int i = 1; i <= 2; ++i) {
    const double tc = cmp_variables.tc(1, i);
    const double pc = cmp_variables.pc(1, i);
    const double w = cmp_variables.wc(1, i);
    EXPECT_DOUBLE_EQ(eos.lambda(1, i), 0.37464 + 1.54226 * w - 0.26992 * w * w);
    EXPECT_DOUBLE_EQ(eos.bp(1, i), 0.077796 * r * tc / pc / 1000.0);  // m3/mol
    EXPECT_DOUBLE_EQ(par.ac(i), 0.457235 * (r * tc) * (r * tc) / pc);
  }
  // a_c,12 = sqrt(ac_1 ac_2) (1 - k_12), bar L2/mol2 / 10 = Pa m6/mol2.
  EXPECT_NEAR(eos.aa_factor(1, 1, 2), std::sqrt(par.ac(1) * par.ac(2)) * 0.98 / 10.0, 1e-15);
  EXPECT_DOUBLE_EQ(eos.aa_factor(1, 2, 1), eos.aa_factor(1, 1, 2));
}

// The compositional sizing creates the mixing-rule work arrays in every run.
TEST(PengRobinsonStartUp, CompositionalSizingCreatesTheWorkArrays) {
  for (const int nnoc : {4, 0}) {
    test_support::reset_all_state();
    sha_variables.nf = 8;
    cmp_variables.nnoc = nnoc;
    cmp_variables.numfluidphases = 3;
    cmp_variables.n_phases = 4;
    cmp_dim_variables();
    const auto& eos = eos_variables;
    ASSERT_TRUE(eos.alpha.allocated());
    EXPECT_EQ(eos.alpha.size(1), nnoc);
    EXPECT_EQ(eos.apsum.size(1), nnoc);
    EXPECT_EQ(eos.aa.size(1), nnoc);
    EXPECT_EQ(eos.aa.size(2), nnoc);
    for (const double v : eos.aa) EXPECT_EQ(v, 0.0);
  }
}

TEST(PengRobinsonStartUp, SecondStartUpStopsTheRun) {
  pr_fluid::set_up({pr_fluid::propane});
  EXPECT_THROW(eos_invariableproperties(), RunStopped);
}

// ---- Cubic and root choice ------------------------------------------------

TEST(PengRobinsonCubic, SingleRealRootIgnoresGibbsEnergy) {
  // Z^3 - 1 = 0: one real root; the label is left as it was.
  double z = 0.0;
  Phaselike root = Phaselike::liquid;
  z_root_selection(0.0, 0.0, -1.0, 0.5, 0.1, z, root);
  EXPECT_DOUBLE_EQ(z, 1.0);
  EXPECT_EQ(root, Phaselike::liquid);
}

TEST(PengRobinsonCubic, TripleRootIsMinusS) {
  // (Z - 0.5)^3: p = q = 0, where the two-root formulas would divide 0 by 0.
  double z = 0.0;
  Phaselike root = Phaselike::liquid;
  z_root_selection(-1.5, 0.75, -0.125, 0.5, 0.1, z, root);
  EXPECT_DOUBLE_EQ(z, 0.5);
}

TEST(PengRobinsonCubic, ThreeRootsGiveTheLargestOrSmallest) {
  // (Z - 0.05)(Z - 0.3)(Z - 0.9): either extreme root, never the middle one.
  const double c2 = -(0.05 + 0.3 + 0.9);
  const double c1 = 0.05 * 0.3 + 0.05 * 0.9 + 0.3 * 0.9;
  const double c0 = -0.05 * 0.3 * 0.9;
  double z = 0.0;
  Phaselike root = Phaselike::liquid;
  z_root_selection(c2, c1, c0, 0.3, 0.02, z, root);
  const double expected = root == Phaselike::liquid ? 0.05 : 0.9;
  EXPECT_NEAR(z, expected, 1e-6);  // the angle uses the single-precision 1/3
}

TEST(PengRobinsonCubic, CubeRootKeepsTheSign) {
  EXPECT_NEAR(cubr(8.0), 2.0, 1e-7);
  EXPECT_NEAR(cubr(-8.0), -2.0, 1e-7);
  EXPECT_EQ(cubr(0.0), 0.0);
}

// The pressure at which the liquid and vapour roots of pure propane have
// equal Gibbs energy at 300 K, found by bisection on the root the Gibbs test
// picks, is the vapour pressure. Reference: 9.9742 bar (NIST Chemistry
// WebBook, propane saturation properties at 300 K); Peng-Robinson with the
// generalised m(omega) is expected within 1 %.
TEST(PengRobinsonCubic, EqualGibbsPressureOfPropaneIsItsVapourPressure) {
  pr_fluid::set_up({pr_fluid::propane});
  const Array<double, 1> x = composition({1.0});
  Array<double, 1> apsum(1);
  const double t = 300.0;
  auto picks_liquid = [&](double p) {
    double bm = 0.0, b = 0.0, a = 0.0, am = 0.0, z = 0.0;
    eos_parameters(1, t, p, x, bm, b, a, am, apsum);
    Phaselike root = Phaselike::vapour;
    z_root_selection(b - 1.0, a - 2.0 * b - 3.0 * b * b, -(a * b - b * b - b * b * b), a, b, z,
                     root);
    return root == Phaselike::liquid;
  };
  double low = 5.0;    // bar
  double high = 15.0;  // bar
  ASSERT_FALSE(picks_liquid(low));
  ASSERT_TRUE(picks_liquid(high));
  while (high - low > 1e-8) {
    const double mid = 0.5 * (low + high);
    (picks_liquid(mid) ? high : low) = mid;
  }
  EXPECT_NEAR(low, 9.9742, 0.01 * 9.9742);
}

// ---- Fugacities and Wilson K-values ---------------------------------------

TEST(PengRobinsonFugacity, IdealGasLimitGivesPartialPressures) {
  pr_fluid::set_up({pr_fluid::methane, pr_fluid::n_butane});
  const Array<double, 1> x = composition({0.4, 0.6});
  auto& eos = eos_variables;
  const double p = 1e-3;  // bar
  double z = 0.0;
  Phaselike root = Phaselike::vapour;
  z_compressibility(1, 400.0, p, x, z, root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  Array<double, 1> f;
  fugacities(1, x, z, p, f, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  EXPECT_NEAR(z, 1.0, 1e-5);
  EXPECT_NEAR(f(1), 0.4 * p, 1e-5 * p);
  EXPECT_NEAR(f(2), 0.6 * p, 1e-5 * p);
}

TEST(PengRobinsonFugacity, WilsonKValueIsOneAtTheCriticalPoint) {
  pr_fluid::set_up({pr_fluid::methane, pr_fluid::propane});
  Array<double, 1> k;
  wilson_ki_correlation(1, pr_fluid::propane.tc, pr_fluid::propane.pc, k);
  EXPECT_DOUBLE_EQ(k(2), 1.0);
  EXPECT_GT(k(1), 1.0);  // methane is far more volatile
}

// ---- Rachford-Rice ---------------------------------------------------------

struct RachfordRiceCase {
  const char* name;
  std::vector<double> z;
  std::vector<double> k;
  double expected;  // vapour fraction; NaN: check F(V) = 0 instead
};

class PengRobinsonRachfordRice : public testing::TestWithParam<RachfordRiceCase> {};

TEST_P(PengRobinsonRachfordRice, VapourFraction) {
  const RachfordRiceCase& c = GetParam();
  cmp_variables = {};
  cmp_variables.nnoc = static_cast<int>(c.z.size());
  const Array<double, 1> z = composition(c.z);
  const Array<double, 1> k = composition(c.k);
  double v = -1.0;
  vapor_fraction(z, k, v);
  if (std::isnan(c.expected)) {
    // Inside (0, 1): F(V) = sum z (K - 1) / (1 + V (K - 1)) = 0.
    double f = 0.0;
    for (int i = 1; i <= z.size(1); ++i) f += z(i) * (k(i) - 1.0) / (1.0 + v * (k(i) - 1.0));
    EXPECT_GT(v, 0.0);
    EXPECT_LT(v, 1.0);
    EXPECT_NEAR(f, 0.0, 1e-11);
  } else {
    EXPECT_NEAR(v, c.expected, 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PengRobinsonRachfordRice,
    testing::Values(
        // F(V) = 0.5/(1 + V) - 0.25/(1 - V/2) vanishes at V = 1/2.
        RachfordRiceCase{"SymmetricBinary", {0.5, 0.5}, {2.0, 0.5}, 0.5},
        RachfordRiceCase{"ThreeComponents", {0.2, 0.3, 0.5}, {3.5, 1.2, 0.15}, std::nan("")},
        // Every K below 1: all liquid (the bisection must not drift to V = 1).
        RachfordRiceCase{"AllKBelowOne", {0.5, 0.5}, {0.8, 0.3}, 0.0},
        // Every K above 1: all vapour.
        RachfordRiceCase{"AllKAboveOne", {0.5, 0.5}, {1.5, 4.0}, 1.0},
        // The root lies at V > 1 (a feed beyond its dew point): all vapour.
        RachfordRiceCase{"RootBeyondOne", {0.9, 0.1}, {1.5, 0.9}, 1.0}),
    [](const testing::TestParamInfo<RachfordRiceCase>& info) { return info.param.name; });

// ---- Trial phases and stability --------------------------------------------

TEST(PengRobinsonStability, UnitKValuesAreTrivialAtOnce) {
  pr_fluid::set_up({pr_fluid::methane, pr_fluid::n_butane});
  auto& eos = eos_variables;
  const Array<double, 1> z = composition({0.3, 0.7});
  double zf = 0.0;
  Phaselike root = Phaselike::liquid;
  z_compressibility(1, 350.0, 50.0, z, zf, root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  Array<double, 1> fz;
  fugacities(1, z, zf, 50.0, fz, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  for (const Phaselike kind : {Phaselike::liquid, Phaselike::vapour}) {
    Array<double, 1> k = composition({1.0, 1.0});
    double s = 0.0;
    bool trivial = false;
    EXPECT_TRUE(phase_like(1, kind, k, z, fz, 350.0, 50.0, s, trivial));
    EXPECT_TRUE(trivial);
    EXPECT_NEAR(s, 1.0, 1e-12);
  }
}

// A trial phase that cannot converge (K-values that are not numbers) stops at
// its cap and says so, without output and without waiting at the console;
// it counts as finding no second phase.
TEST(PengRobinsonStability, TrialStopsAtItsCapAndSaysSo) {
  pr_fluid::set_up({pr_fluid::methane, pr_fluid::n_butane});
  auto& eos = eos_variables;
  const Array<double, 1> z = composition({0.3, 0.7});
  double zf = 0.0;
  Phaselike root = Phaselike::liquid;
  z_compressibility(1, 350.0, 50.0, z, zf, root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  Array<double, 1> fz;
  fugacities(1, z, zf, 50.0, fz, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  Array<double, 1> k = composition({std::nan(""), 1.0});
  double s = 0.0;
  bool trivial = false;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(phase_like(1, Phaselike::vapour, k, z, fz, 350.0, 50.0, s, trivial));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(trivial);

  // The flash reports it to its caller.
  Array<double, 1> x, y, zp(3);
  double l = -1.0;
  EXPECT_FALSE(pengrobinson(1, std::nan(""), 350.0, z, x, y, l, zp));
}

// A stable feed exactly at its pseudo-critical temperature, or without one
// (no critical volumes), is named a liquid and gets every result.
TEST(PengRobinsonStability, StableFeedAtOrWithoutPseudoCriticalTemperatureIsLiquid) {
  for (const bool without_volumes : {false, true}) {
    pr_fluid::set_up({pr_fluid::propane});  // pure: the pseudo-critical temperature is Tc
    if (without_volumes) cmp_variables.vc.fill(0.0);
    const Array<double, 1> z = composition({1.0});
    Array<double, 1> x, y, zp(3);
    zp.fill(std::nan(""));
    double l = -1.0;
    EXPECT_TRUE(pengrobinson(1, 60.0, pr_fluid::propane.tc, z, x, y, l, zp));
    EXPECT_EQ(l, 1.0);
    EXPECT_TRUE(std::isfinite(zp(1)));
    EXPECT_EQ(zp(1), zp(2));
    EXPECT_EQ(x(1), 1.0);
    EXPECT_EQ(y(1), 1.0);
  }
}

struct StabilityCase {
  const char* name;
  std::vector<double> z;  // C1, nC4
  double t;               // K
  double p;               // bar
  bool stable;
  double l;  // liquid fraction of a stable feed
};

class PengRobinsonStabilityVerdict : public testing::TestWithParam<StabilityCase> {};

// Verdicts for C1/nC4 (phase diagram of Sage, Budenholzer and Lacey 1940:
// at 344 K and 50 bar the liquid holds about 20 % and the vapour about 70 %
// methane): a lean gas above its pseudo-critical temperature is a stable
// vapour, a butane-rich liquid below it a stable liquid, 30 % methane is
// two-phase.
TEST_P(PengRobinsonStabilityVerdict, ClassifiesFeed) {
  const StabilityCase& c = GetParam();
  pr_fluid::set_up({pr_fluid::methane, pr_fluid::n_butane});
  const Array<double, 1> z = composition(c.z);
  Array<double, 1> k, x, y;
  wilson_ki_correlation(1, c.t, c.p, k);
  double l = -1.0, zl = 0.0, zv = 0.0;
  bool stable = false;
  EXPECT_TRUE(stability_test(1, c.t, c.p, z, l, zl, zv, x, y, k, stable));
  EXPECT_EQ(stable, c.stable);

  // The flash agrees, and a stable feed keeps its composition in both phases.
  Array<double, 1> xf, yf, zp(3);
  double lf = -1.0;
  EXPECT_TRUE(pengrobinson(1, c.p, c.t, z, xf, yf, lf, zp));
  if (c.stable) {
    EXPECT_EQ(l, c.l);
    EXPECT_EQ(lf, c.l);
    EXPECT_EQ(zp(1), zp(2));
    for (int i = 1; i <= 2; ++i) {
      EXPECT_DOUBLE_EQ(xf(i), z(i));
      EXPECT_DOUBLE_EQ(yf(i), z(i));
    }
  } else {
    EXPECT_GT(lf, 0.0);
    EXPECT_LT(lf, 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PengRobinsonStabilityVerdict,
    testing::Values(StabilityCase{"LeanGas", {0.95, 0.05}, 350.0, 50.0, true, 0.0},
                    StabilityCase{"ButaneRichLiquid", {0.05, 0.95}, 300.0, 50.0, true, 1.0},
                    StabilityCase{"TwoPhase", {0.3, 0.7}, 350.0, 50.0, false, 0.0}),
    [](const testing::TestParamInfo<StabilityCase>& info) { return info.param.name; });

// ---- The flash --------------------------------------------------------------

// C1/nC4 0.3/0.7 at 350 K and 50 bar: the converged split has equal
// fugacities (sum ln^2(f_V/f_L) < 1e-12), satisfies the Rachford-Rice
// equation and closes the material balance z = L x + V y.
TEST(PengRobinsonFlash, TwoPhaseSplitIsInEquilibrium) {
  pr_fluid::set_up({pr_fluid::methane, pr_fluid::n_butane});
  const Array<double, 1> z = composition({0.3, 0.7});
  Array<double, 1> x, y, zp(3);
  zp(3) = -7.0;  // not touched by the flash
  double l = -1.0;
  ASSERT_TRUE(pengrobinson(1, 50.0, 350.0, z, x, y, l, zp));
  ASSERT_GT(l, 0.0);
  ASSERT_LT(l, 1.0);
  EXPECT_EQ(zp(3), -7.0);
  EXPECT_LT(zp(1), zp(2));  // liquid root below the vapour root
  EXPECT_GT(y(1), x(1));    // methane goes to the vapour

  auto& eos = eos_variables;
  Array<double, 1> f_liq, f_vap;
  double zl = 0.0, zv = 0.0;
  Phaselike root = Phaselike::liquid;
  z_compressibility(1, 350.0, 50.0, x, zl, root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  fugacities(1, x, zl, 50.0, f_liq, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  z_compressibility(1, 350.0, 50.0, y, zv, root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  fugacities(1, y, zv, 50.0, f_vap, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  EXPECT_DOUBLE_EQ(zl, zp(1));
  EXPECT_DOUBLE_EQ(zv, zp(2));

  double g2 = 0.0;
  double rachford_rice = 0.0;
  const double v = 1.0 - l;
  for (int i = 1; i <= 2; ++i) {
    const double g = std::log(f_vap(i) / f_liq(i));
    g2 += g * g;
    const double k = y(i) / x(i);
    rachford_rice += z(i) * (k - 1.0) / (1.0 + v * (k - 1.0));
    EXPECT_NEAR(l * x(i) + v * y(i), z(i), 1e-12);
  }
  EXPECT_LT(g2, 1e-12);
  EXPECT_NEAR(rachford_rice, 0.0, 1e-10);
  // Sage et al. (1940) at 344 K and 50 bar: x_C1 about 0.2, y_C1 about 0.7.
  EXPECT_NEAR(x(1), 0.2, 0.05);
  EXPECT_NEAR(y(1), 0.7, 0.1);
}

// Near the critical point of the reference case's oil and injected gas,
// successive substitution from the stability trial's K-values can converge
// to the split with the two phases' names exchanged. Whatever the path, the
// phase called liquid is the denser one and holds less methane.
TEST(PengRobinsonFlash, LiquidOfANearCriticalSplitIsTheDenserPhase) {
  struct Case {
    double p;  // bar
    std::vector<double> z;
  };
  const double t = 619.67 * 0.5555555702727522;  // K, 160 F
  pr_fluid::set_up(pr_fluid::spe5_fluid());
  const auto& mw = cmp_variables.mww;
  for (const Case& c : {Case{205.0, {0.70, 0.18, 0.05, 0.07}}, Case{220.0, {0.73, 0.14, 0.05, 0.08}},
                        Case{200.0, {0.74, 0.19, 0.03, 0.04}}}) {
    SCOPED_TRACE(c.p);
    const Array<double, 1> z = composition(c.z);
    Array<double, 1> x, y, zp(3);
    double l = -1.0;
    ASSERT_TRUE(pengrobinson(1, c.p, t, z, x, y, l, zp));
    ASSERT_GT(l, 0.0);
    ASSERT_LT(l, 1.0);
    double mw_liq = 0.0;
    double mw_vap = 0.0;
    for (int i = 1; i <= 4; ++i) {
      mw_liq += x(i) * mw(1, i);
      mw_vap += y(i) * mw(1, i);
      EXPECT_NEAR(l * x(i) + (1.0 - l) * y(i), z(i), 1e-10) << i;
    }
    EXPECT_GT(mw_liq / zp(1), mw_vap / zp(2)) << "liquid density above the vapour's";
    EXPECT_GT(y(1), x(1)) << "methane goes to the vapour";
  }
}

// Near its critical point (the injector block of the reference case at
// about 3200 psia) the substitution, started from the unstable trial's
// K-values, carries them towards the trivial K = 1 while Rachford-Rice keeps
// the vapour fraction on a bound. The stability test saw a second phase, so
// Newton starts afresh from the trial and finds the split: the vapour
// fractions of tests/compositional/pr_phase_state_reference.py (tangent-plane
// distances -2.3e-4 and -3.7e-6), to the 2e-4 of the cubic's constants.
TEST(PengRobinsonFlash, UnstableFeedOnABoundIsSplitByNewtonFromItsTrial) {
  struct Case {
    double p;  // bar
    std::vector<double> z;
    double vapour;  // reference vapour fraction
  };
  const double t = 619.67 * 0.5555555702727522;  // K, 160 F
  for (const Case& c : {Case{221.617231, {0.722552, 0.165797, 0.0369478, 0.0747038}, 0.217894744},
                        Case{220.2388262, {0.732311, 0.170996, 0.0354568, 0.0612357}, 0.235829948}}) {
    SCOPED_TRACE(c.p);
    pr_fluid::set_up(pr_fluid::spe5_fluid());
    const Array<double, 1> z = composition(c.z);
    Array<double, 1> x, y, zp(3);
    double l = -1.0;
    EXPECT_TRUE(pengrobinson(1, c.p, t, z, x, y, l, zp));
    EXPECT_NEAR(1.0 - l, c.vapour, 2e-4);
    double sum = 0.0;
    for (const double v : c.z) sum += v;
    for (int i = 1; i <= z.size(1); ++i) {
      EXPECT_NEAR(l * x(i) + (1.0 - l) * y(i), z(i) / sum, 1e-12) << i;
    }
  }
}

// ---- Phase states across the saturation pressure ---------------------------
//
// Reference: tests/compositional/pr_phase_state_reference.py, an independent
// Peng-Robinson calculation (tangent-plane stationary points by substitution
// and Newton, the split by minimising the Gibbs energy, exact constants in
// double precision) for the fluid of both compositional examples at 160 F.
// Three feeds: the injector block (1,1,1) of cases/compositional-gas-
// injection on day 115 as landed before the stability trials were finished
// by Newton (that flash answered one phase there), a block of the version-2
// example's year, both within a few psi of their critical point, and the
// examples' initial oil. Rows run from 200 psi below the saturation
// pressure to 200 psi above it, none within 0.5 psi of it. One phase or
// two must agree everywhere. The vapour fraction agrees to 1e-6 for the
// oil; near the critical point the vapour fraction changes by 0.03 per psi,
// and the cubic's single-precision constants (1/3, 2 pi/3, 1 + sqrt(2), ...)
// move it by up to 1.1e-4 against the exact ones, so there 2e-4.
struct PhaseStateRow {
  double p_psia;
  int phases;
  double vapour;  // vapour fraction of a split
};

struct PhaseStateFeed {
  const char* name;
  std::vector<double> z;  // C1, C3, C6, C10
  double tolerance;       // on the vapour fraction
  std::vector<PhaseStateRow> rows;
};

TEST(PengRobinsonFlash, PhaseStateAcrossTheSaturationPressureMatchesTheReference) {
  const double t = 619.67 * 0.5555555702727522;  // K, 160 F
  constexpr double psi_per_bar = 14.50377368927002;
  const std::vector<PhaseStateFeed> feeds = {
      {"injector day 115 (saturation 3198.92 psia)",
       {0.3188160726, 0.07497932136, 0.01566953922, 0.02729640734},
       2e-4,
       {{2998.9, 2, 0.523852784}, {3148.9, 2, 0.401665176}, {3178.9, 2, 0.310688922},
        {3188.9, 2, 0.236080743}, {3193.9, 2, 0.163761555}, {3196.9, 2, 0.087323452},
        {3197.9, 2, 0.049696147}, {3198.3, 2, 0.031824344}, {3199.5, 1, 0.0},
        {3199.9, 1, 0.0}, {3200.9, 1, 0.0}, {3203.9, 1, 0.0}, {3218.9, 1, 0.0},
        {3398.9, 1, 0.0}}},
      {"version-2 example block (saturation 3197.00 psia)",
       {0.73228957, 0.17133248, 0.03547877, 0.06089918},
       2e-4,
       {{2997.0, 2, 0.543560123}, {3147.0, 2, 0.438846100}, {3177.0, 2, 0.361839141},
        {3187.0, 2, 0.294755156}, {3192.0, 2, 0.222415315}, {3195.0, 2, 0.132319759},
        {3196.0, 2, 0.079869965}, {3196.4, 2, 0.052326705}, {3197.6, 1, 0.0},
        {3198.0, 1, 0.0}, {3199.0, 1, 0.0}, {3202.0, 1, 0.0}, {3217.0, 1, 0.0},
        {3397.0, 1, 0.0}}},
      {"initial oil (bubble point 2188.97 psia)",
       {0.5, 0.03, 0.07, 0.4},
       1e-6,
       {{1989.0, 2, 0.067825092}, {2139.0, 2, 0.017582625}, {2169.0, 2, 0.007079531},
        {2179.0, 2, 0.003542705}, {2184.0, 2, 0.001767479}, {2187.0, 2, 0.000700151},
        {2188.0, 2, 0.000344008}, {2188.4, 2, 0.000201499}, {2189.6, 1, 0.0},
        {2190.0, 1, 0.0}, {2191.0, 1, 0.0}, {2194.0, 1, 0.0}, {2209.0, 1, 0.0},
        {2389.0, 1, 0.0}}},
  };
  pr_fluid::set_up(pr_fluid::spe5_fluid());
  for (const PhaseStateFeed& feed : feeds) {
    SCOPED_TRACE(feed.name);
    const Array<double, 1> z = composition(feed.z);
    for (const PhaseStateRow& row : feed.rows) {
      SCOPED_TRACE(std::to_string(row.p_psia) + " psia");
      Array<double, 1> x, y, zp(3);
      double l = -1.0;
      ASSERT_TRUE(pengrobinson(1, row.p_psia / psi_per_bar, t, z, x, y, l, zp));
      const int phases = l > 0.0 && l < 1.0 ? 2 : 1;
      EXPECT_EQ(phases, row.phases);
      if (row.phases == 2) {
        EXPECT_NEAR(1.0 - l, row.vapour, feed.tolerance);
      }
    }
  }
}

// The injector block on day 115 (3188.57 psia), which the flash answered as
// one phase while its stability margin was 1e-5: the equation of state
// splits it, the tangent-plane distance of the vapour-like trial -9.927e-6,
// vapour fraction 0.23959, densities 21.463 and 19.015 lb/ft3 (the
// reference above). The trial's sum, finished by Newton, is 1 - tm to 1e-9.
TEST(PengRobinsonFlash, InjectorBlockOnDay115IsSplit) {
  const double t = 619.67 * 0.5555555702727522;  // K, 160 F
  const double p = 3188.5709820582 / 14.50377368927002;  // bar
  pr_fluid::set_up(pr_fluid::spe5_fluid());
  const Array<double, 1> z = composition({0.3188160726, 0.07497932136, 0.01566953922, 0.02729640734});
  Array<double, 1> feed(4);
  double sum = 0.0;
  for (int i = 1; i <= 4; ++i) sum += z(i);
  for (int i = 1; i <= 4; ++i) feed(i) = z(i) / sum;

  auto& eos = eos_variables;
  double zf = 0.0;
  Phaselike root = Phaselike::liquid;
  z_compressibility(1, t, p, feed, zf, root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  Array<double, 1> fz, k;
  fugacities(1, feed, zf, p, fz, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  wilson_ki_correlation(1, t, p, k);
  double s = 0.0;
  bool trivial = true;
  ASSERT_TRUE(phase_like(1, Phaselike::vapour, k, feed, fz, t, p, s, trivial));
  EXPECT_FALSE(trivial);
  EXPECT_NEAR(s - 1.0, 9.9268e-6, 1e-9);

  Array<double, 1> x, y, zp(3);
  double l = -1.0;
  ASSERT_TRUE(pengrobinson(1, p, t, z, x, y, l, zp));
  EXPECT_NEAR(1.0 - l, 0.239587085, 1e-4);
  // Mass densities P M / (Z R T), kg/m3 to lb/ft3.
  const auto& mw = cmp_variables.mww;
  double mw_liq = 0.0;
  double mw_vap = 0.0;
  for (int i = 1; i <= 4; ++i) {
    mw_liq += x(i) * mw(1, i);
    mw_vap += y(i) * mw(1, i);
  }
  const double rt = 8.314472 * t;           // J/mol
  const double lb_ft3 = 16.018463373960138;  // kg/m3 per lb/ft3
  EXPECT_NEAR(p * 1e5 * mw_liq / (zp(1) * rt) / lb_ft3, 21.4631, 2e-3);
  EXPECT_NEAR(p * 1e5 * mw_vap / (zp(2) * rt) / lb_ft3, 19.0145, 2e-3);
}

TEST(PengRobinsonFlash, AbsentComponentIsRaisedToATrace) {
  pr_fluid::set_up({pr_fluid::methane, pr_fluid::propane, pr_fluid::n_butane});
  const Array<double, 1> z = composition({0.0, 0.5, 0.5});
  Array<double, 1> x, y, zp(3);
  double l = -1.0;
  EXPECT_TRUE(pengrobinson(1, 5.0, 300.0, z, x, y, l, zp));
  EXPECT_GT(x(1), 0.0);
  EXPECT_LT(x(1), 1e-18);
  EXPECT_TRUE(std::isfinite(zp(1)));
  EXPECT_TRUE(std::isfinite(zp(2)));
  EXPECT_NEAR(x(1) + x(2) + x(3), 1.0, 1e-12);
}

}  // namespace
}  // namespace fimres
