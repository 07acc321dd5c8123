// Viscosity correlations: Lohrenz-Bray-Clark against a hand
// computation, its single-precision constants and the Tr = 1.5 branch, the
// fallbacks (all-zero composition, pure-steam gas, another hydrocarbon
// model), the water models "P" and "PT", and Lee-Gonzalez-Eakin. The hand
// values were computed step by step from the correlation's formulas in
// double precision, outside this program.
#include "compositional/viscosity.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "flash/water_viscosity.hpp"

namespace fimres {
namespace {

// The readers' default coefficients, single-precision literals as doubles.
const std::array<double, 5> lbc_defaults = {0.1023000031709671, 0.023364000022411346,
                                            0.05853300169110298, -0.04075799882411957,
                                            0.009332399815320969};

// Methane, n-butane and n-decane in flow unit 1; water is component 4.
void set_components() {
  sha_variables = {};
  cmp_variables = {};
  auto& c = cmp_variables;
  c.nnoc = 3;
  for (auto* a : {&c.mww, &c.tc, &c.pc, &c.vc_visc}) a->allocate(1, 5);
  const double mww[] = {0.016043, 0.058123, 0.142285};  // kg/mol
  const double tc[] = {190.56, 425.12, 617.7};          // K
  const double pc[] = {45.99, 37.96, 21.1};             // bar
  const double vc[] = {0.0061, 0.004387, 0.004217};     // m3/kg
  for (int i = 1; i <= 3; ++i) {
    c.mww(1, i) = mww[i - 1];
    c.tc(1, i) = tc[i - 1];
    c.pc(1, i) = pc[i - 1];
    c.vc_visc(1, i) = vc[i - 1];
  }
  c.hc_viscositymodel = fixed_text("LBC", 3);
  c.water_viscositymodel = fixed_text("P", 3);
  for (int k = 1; k <= 5; ++k) c.visc_lbc_coefficients(k) = lbc_defaults[k - 1];

  // Water table of unit 1.
  auto& sha = sha_variables;
  sha.viscconv = 1e-8;
  sha.npvt.allocate(1);
  sha.npvt(1) = 3;
  sha.vpr.allocate(1, 4);
  sha.vuw.allocate(1, 4);
  const double p[] = {100.0, 200.0, 300.0, 999.0};    // bar; row 4 unread
  const double uw[] = {5.0e-9, 5.4e-9, 6.0e-9, 1.0};  // bar*s
  for (int r = 1; r <= 4; ++r) {
    sha.vpr(1, r) = p[r - 1];
    sha.vuw(1, r) = uw[r - 1];
  }
}

// ---------------------------------------------------------------------------
// Lohrenz-Bray-Clark

// x = (0.5, 0.3, 0.2) at 350 K and 400 kg/m3: methane has Tr = 1.84 (upper
// branch), butane and decane lie below 1.5. Hand values: dilute-gas
// component viscosities 0.012450746865057889, 0.008815843461168853 and
// 0.006166884327789708 cP, reduced density 1.820852663988397, viscosity
// 5.159186660419913e-10 bar*s.
TEST(Viscosity, LohrenzBrayClarkThreeComponents) {
  set_components();
  const std::vector<double> x = {0.5, 0.3, 0.2, 0.0};
  for (int phase : {1, 2}) {
    double mu = -1;
    cmp_viscosity(1, phase, 150.0, 350.0, 400.0, x, mu);
    EXPECT_NEAR(mu, 5.159186660419913e-10, 1e-12 * 5.159186660419913e-10) << "phase " << phase;
  }
  EXPECT_NEAR(lbc_viscosity(1, 350.0, 400.0, x), 5.159186660419913e-10,
              1e-12 * 5.159186660419913e-10);
}

// The composition is used as passed, not renormalised: doubling every
// fraction changes the mixture sums but not the dilute-gas ratio.
TEST(Viscosity, CompositionNotRenormalised) {
  set_components();
  const std::vector<double> x = {0.5, 0.3, 0.2};
  const std::vector<double> x2 = {1.0, 0.6, 0.4};
  EXPECT_NE(lbc_viscosity(1, 350.0, 400.0, x), lbc_viscosity(1, 350.0, 400.0, x2));
}

// Tr = 1.5 exactly (an ethane-like component, Tc = 200 K, at T = 300 K)
// takes the low-temperature branch: 3.4e-4 1.5^0.94 / xi =
// 0.014924285562626887 cP, and at 50 kg/m3 the whole viscosity is
// 1.648419922376138e-10 bar*s; the other branch would give
// 0.014939040093072464 cP and 1.6498953754206958e-10 bar*s.
TEST(Viscosity, ReducedTemperatureOnePointFiveUsesLowBranch) {
  set_components();
  auto& c = cmp_variables;
  c.nnoc = 1;
  c.mww(1, 1) = 0.03007;
  c.tc(1, 1) = 200.0;
  c.pc(1, 1) = 48.72;
  c.vc_visc(1, 1) = 0.00493;
  const std::vector<double> x = {1.0};
  const double mu = lbc_viscosity(1, 300.0, 50.0, x);
  EXPECT_NEAR(mu, 1.648419922376138e-10, 1e-12 * 1.65e-10);
  EXPECT_GT(std::abs(mu - 1.6498953754206958e-10), 1e-14);
}

TEST(Viscosity, AllZeroCompositionFallsBackToOne) {
  set_components();
  const std::vector<double> x = {0.0, 0.0, 0.0, 1.0};
  double mu = -1;
  cmp_viscosity(1, 1, 150.0, 350.0, 900.0, x, mu);  // oil: 0/0 becomes 1
  EXPECT_EQ(mu, 1.0);
}

TEST(Viscosity, PureSteamGasUsesWaterCorrelation) {
  set_components();
  const std::vector<double> x = {0.0, 5e-11, 0.0, 1.0};  // hydrocarbons <= 1e-10
  double mu = -1;
  cmp_viscosity(1, 2, 10.0, 473.15, 5.0, x, mu);
  EXPECT_EQ(mu, phase_properties::waterviscosity(473.15, 5.0));
  // Whatever the hydrocarbon model says.
  cmp_variables.hc_viscositymodel = fixed_text("XYZ", 3);
  mu = -1;
  cmp_viscosity(1, 2, 10.0, 473.15, 5.0, x, mu);
  EXPECT_EQ(mu, phase_properties::waterviscosity(473.15, 5.0));
  // Just above the threshold the gas is a hydrocarbon phase again.
  cmp_variables.hc_viscositymodel = fixed_text("LBC", 3);
  const std::vector<double> x_hc = {2e-10, 0.0, 0.0, 1.0};
  cmp_viscosity(1, 2, 10.0, 473.15, 5.0, x_hc, mu);
  EXPECT_NE(mu, phase_properties::waterviscosity(473.15, 5.0));
}

TEST(Viscosity, OtherHydrocarbonModelLeavesValue) {
  set_components();
  cmp_variables.hc_viscositymodel = fixed_text("JST", 3);
  const std::vector<double> x = {0.5, 0.3, 0.2};
  double mu = 1.23e-8;
  cmp_viscosity(1, 1, 150.0, 350.0, 400.0, x, mu);
  EXPECT_EQ(mu, 1.23e-8);
  // A NaN handed in stays in the hydrocarbon branch and becomes 1.
  mu = std::numeric_limits<double>::quiet_NaN();
  cmp_viscosity(1, 1, 150.0, 350.0, 400.0, x, mu);
  EXPECT_EQ(mu, 1.0);
}

// ---------------------------------------------------------------------------
// Water

struct WaterModelCase {
  const char* name;
  const char* model;
  double p;  // bar
  double expected;
};

const WaterModelCase water_model_cases[] = {
    {"table_inside", "P", 150.0, 5.2e-9},
    {"table_padded", "P  ", 250.0, 5.7e-9},
    {"table_below", "P", 10.0, 5.0e-9},
    {"table_above", "P", 500.0, 6.0e-9},  // the last row's value
};

TEST(Viscosity, WaterTable) {
  set_components();
  for (const auto& c : water_model_cases) {
    SCOPED_TRACE(c.name);
    double mu = -1;
    cmp_uw(1, c.p, 350.0, 990.0, mu, c.model);
    EXPECT_NEAR(mu, c.expected, 1e-22);
  }
}

TEST(Viscosity, WaterCorrelation) {
  set_components();
  double mu = -1;
  cmp_uw(1, 150.0, 298.15, 998.0, mu, "PT ");
  EXPECT_EQ(mu, phase_properties::waterviscosity(298.15, 998.0));
  EXPECT_NEAR(mu, 8.897351e-09, 5e-16);  // IAPWS R12-08 check value
  // Only the first two characters count.
  mu = -1;
  cmp_uw(1, 150.0, 298.15, 998.0, mu, "PTX");
  EXPECT_EQ(mu, phase_properties::waterviscosity(298.15, 998.0));
}

TEST(Viscosity, OtherWaterModelLeavesValue) {
  set_components();
  for (const char* model : {"T", "", "XP", "PX"}) {
    double mu = -1;
    cmp_uw(1, 150.0, 298.15, 998.0, mu, model);
    EXPECT_EQ(mu, -1) << "model \"" << model << "\"";
  }
}

TEST(Viscosity, WaterPhaseFollowsCaseModel) {
  set_components();
  const std::vector<double> x = {0.0, 0.0, 0.0, 1.0};
  double mu = -1;
  cmp_viscosity(1, 3, 150.0, 298.15, 998.0, x, mu);
  EXPECT_NEAR(mu, 5.2e-9, 1e-22);
  cmp_variables.water_viscositymodel = fixed_text("PT", 3);
  cmp_viscosity(1, 3, 150.0, 298.15, 998.0, x, mu);
  EXPECT_EQ(mu, phase_properties::waterviscosity(298.15, 998.0));
}

// ---------------------------------------------------------------------------
// Lee-Gonzalez-Eakin

// T = 600 degR, 150 kg/m3, M = 20 lb/lbmol: hand value 1.857946206997658e-10
// bar*s; the density becomes 9.36417281627655 lb/ft3.
TEST(Viscosity, LeeGonzalezEakin) {
  set_components();
  double rho = 150.0;
  const double mu = viscolee(600.0, rho, 20.0);
  EXPECT_NEAR(mu, 1.857946206997658e-10, 1e-12 * 1.857946206997658e-10);
  EXPECT_NEAR(rho, 9.36417281627655, 1e-13);
}

}  // namespace
}  // namespace fimres
