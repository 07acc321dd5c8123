// Phase enthalpies from the first Peng-Robinson package. Physics checks: the
// departure enthalpy of a pure hydrocarbon equals -R T^2 (d ln phi / dT) at
// constant pressure, from the package's own fugacity coefficient on the same
// root (the thermodynamic identity, which the mole-fraction-weighted mixing
// factor meets exactly for one component); at vanishing pressure the phase
// enthalpy is the ideal-gas integral of the heat-capacity polynomial; the
// vaporisation estimate meets the measured value at the normal boiling point.
// Water: the water phase is saturated liquid at T below its boiling point
// at the pressure and steam above it, water dissolved in oil carries the
// liquid enthalpy and water in the gas the steam enthalpy, and a phase
// without hydrocarbons has finite enthalpies. The "ISTH" flash request returns the
// mixture enthalpy sum(beta h).
#include <gtest/gtest.h>

#include <cmath>

#include "../compositional/pr_fluid.hpp"
#include "common/text.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "compositional/peng_robinson_flash.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_steam_table.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

constexpr double rr = 8.314472198486328;  // J/(mol K), as the model holds it

// Ideal-gas heat capacity of propane, Cp/R = a0 + a1 T + ... + a4 T^4, and its
// normal boiling point; Poling, Prausnitz and O'Connell, "The Properties of
// Gases and Liquids", 5th ed. (2001), Appendix A.
constexpr double propane_cp[5] = {3.847, 5.131e-3, 6.011e-5, -7.893e-8, 3.079e-11};
constexpr double propane_tb = 231.02;       // K
constexpr double propane_dhv_tb = 19040.0;  // J/mol, measured at the normal boiling point
constexpr double methane_cp[5] = {4.568, -8.975e-3, 3.631e-5, -3.407e-8, 1.091e-11};
constexpr double methane_tb = 111.66;  // K

// The fluid of `components` (methane and/or propane, in that order) with
// heat capacities, boiling points, a water table (Bw 1.02 at 10 bar to 1.00
// at 210 bar, 1000 kg/m3 at standard conditions) and the steam table.
void set_up(const std::vector<pr_fluid::Component>& components) {
  pr_fluid::set_up(components);
  auto& cmp = cmp_variables;
  auto& sha = sha_variables;
  const int n = cmp.nnoc;
  for (auto* a : {&cmp.cp1, &cmp.cp2, &cmp.cp3, &cmp.cp4, &cmp.cp5, &cmp.teb}) {
    a->allocate(1, n + 1);
  }
  for (int i = 1; i <= n; ++i) {
    const bool methane = components[static_cast<std::size_t>(i - 1)].tc < 200.0;
    const double* a = methane ? methane_cp : propane_cp;
    cmp.cp1(1, i) = rr * a[0];
    cmp.cp2(1, i) = rr * a[1];
    cmp.cp3(1, i) = rr * a[2];
    cmp.cp4(1, i) = rr * a[3];
    cmp.cp5(1, i) = rr * a[4];
    cmp.teb(1, i) = methane ? methane_tb : propane_tb;
  }
  sha.npvt.allocate(1);
  sha.npvt(1) = 2;
  sha.vpr.allocate(1, 2);
  sha.vbw.allocate(1, 2);
  sha.vpr(1, 1) = 10.0;
  sha.vpr(1, 2) = 210.0;
  sha.vbw(1, 1) = 1.02;
  sha.vbw(1, 2) = 1.00;
  sha.dwsc.allocate(1);
  sha.dwsc(1) = 1000.0;
  htm_steam_properties_initialization();
}

double ideal_gas_propane(double t) {
  double h = 0.0;
  for (int k = 0; k < 5; ++k) h += rr * propane_cp[k] * std::pow(t, k + 1) / (k + 1);
  return h;
}

// Pure propane in column `phase` of a flash table (propane, water rows).
Array<double, 2> pure_propane_in(int phase) {
  Array<double, 2> x(2, 3);
  x(1, phase) = 1.0;
  return x;
}

// Compressibility factor of pure propane at t, p on the root the package
// chooses by Gibbs energy.
double chosen_z(double t, double p) {
  Array<double, 1> x(1);
  x(1) = 1.0;
  Array<double, 1> apsum(1);
  double z = 0.0, bm = 0.0, b = 0.0, a = 0.0, am = 0.0;
  Phaselike root = Phaselike::liquid;
  z_compressibility(1, t, p, x, z, root, bm, b, a, am, apsum);
  return z;
}

// ln(phi) of pure propane at t, p on the root of the cubic that continues
// z_start (Newton from it), by the package's fugacities.
double ln_phi(double t, double p, double z_start) {
  Array<double, 1> x(1);
  x(1) = 1.0;
  Array<double, 1> apsum(1), f(1);
  double bm = 0.0, b = 0.0, a = 0.0, am = 0.0;
  eos_parameters(1, t, p, x, bm, b, a, am, apsum);
  const double c2 = b - 1.0;
  const double c1 = a - 2.0 * b - 3.0 * b * b;
  const double c0 = -(a * b - b * b - b * b * b);
  double z = z_start;
  for (int it = 0; it < 100; ++it) {
    z -= (((z + c2) * z + c1) * z + c0) / ((3.0 * z + 2.0 * c2) * z + c1);
  }
  fugacities(1, x, z, p, f, bm, b, a, am, apsum);
  return std::log(f(1) / p);
}

struct State {
  const char* name;
  int phase;  // column of the flash table: 1 liquid, 2 vapour
  double p;   // bar
};

class PropaneDeparture : public ::testing::TestWithParam<State> {};

TEST_P(PropaneDeparture, EqualsTemperatureDerivativeOfLnPhi) {
  set_up({pr_fluid::propane});
  const State s = GetParam();
  const double t = 300.0;
  const double z = chosen_z(t, s.p);
  // The state is the one named: a dense liquid at 50 bar, a gas at 2 bar.
  if (s.phase == 1) {
    EXPECT_LT(z, 0.3);
  } else {
    EXPECT_GT(z, 0.8);
  }
  Array<double, 1> z_phase(3);
  z_phase(s.phase) = z;
  Array<double, 1> h_res(2);
  enthalpy_res(1, s.p, t, pure_propane_in(s.phase), z_phase, h_res);

  const double dt = 0.01;  // K
  const double dlnphi_dt = (ln_phi(t + dt, s.p, z) - ln_phi(t - dt, s.p, z)) / (2.0 * dt);
  EXPECT_NEAR(h_res(s.phase), -rr * t * t * dlnphi_dt, 1e-6 * rr * t);
  EXPECT_EQ(h_res(3 - s.phase), 0.0);  // the other column holds no hydrocarbons
}

INSTANTIATE_TEST_SUITE_P(States, PropaneDeparture,
                         ::testing::Values(State{"liquid", 1, 50.0}, State{"vapour", 2, 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhaseEnthalpy, VanishingPressureGivesTheIdealGas) {
  set_up({pr_fluid::propane});
  for (const double t : {250.0, 300.0, 450.0}) {
    const double p = 1e-6;  // bar
    Array<double, 1> z_phase(3), beta(3), h(3);
    z_phase(2) = chosen_z(t, p);
    enthalpy(1, p, t, pure_propane_in(2), beta, z_phase, h);
    EXPECT_NEAR(h(2), ideal_gas_propane(t), 1e-6 * ideal_gas_propane(t)) << t << " K";
  }
}

TEST(PhaseEnthalpy, WaterTakesTheSteamTable) {
  set_up({pr_fluid::propane});
  const auto& htm = htm_variables;
  const double t = static_cast<double>(373.15f);  // row 9 of the table
  for (const double p : {1.5, 200.0}) {  // bar: boiling at 384.5 K and at 638.96 K
    // Oil and gas hold half propane, half water.
    Array<double, 2> x(2, 3);
    x(1, 1) = x(2, 1) = x(1, 2) = x(2, 2) = 0.5;
    x(2, 3) = 1.0;
    Array<double, 1> z_phase(3), beta(3), h(3), pure(3);
    z_phase(1) = chosen_z(t, 60.0);
    z_phase(2) = chosen_z(t, 1.0);
    enthalpy(1, p, t, x, beta, z_phase, h);
    EXPECT_EQ(h(3), htm.h_f(9)) << p << " bar";
    // The hydrocarbon half is pure propane's enthalpy.
    enthalpy(1, p, t, pure_propane_in(1), beta, z_phase, pure);
    EXPECT_NEAR(h(1), 0.5 * pure(1) + 0.5 * htm.h_f(9), 1e-9 * std::abs(pure(1)));
    enthalpy(1, p, t, pure_propane_in(2), beta, z_phase, pure);
    EXPECT_NEAR(h(2), 0.5 * pure(2) + 0.5 * htm.h_g(9), 1e-9 * std::abs(pure(2)));
  }
}

TEST(PhaseEnthalpy, PhasesWithoutHydrocarbonsAreFinite) {
  set_up({pr_fluid::propane});
  const auto& htm = htm_variables;
  const double t = static_cast<double>(453.03f);  // row 45
  Array<double, 1> z_phase(3), beta(3), h(3);
  z_phase = 1.0;
  // Oil and gas columns holding only water: the water's enthalpies.
  Array<double, 2> x(2, 3);
  x(2, 1) = x(2, 2) = x(2, 3) = 1.0;
  enthalpy(1, 20.0, t, x, beta, z_phase, h);  // below the boiling point at 20 bar
  EXPECT_EQ(h(1), htm.h_f(45));
  EXPECT_EQ(h(2), htm.h_g(45));
  // Empty oil and gas columns: nothing, not NaN.
  Array<double, 2> empty(2, 3);
  empty(2, 3) = 1.0;
  enthalpy(1, 20.0, t, empty, beta, z_phase, h);
  EXPECT_EQ(h(1), 0.0);
  EXPECT_EQ(h(2), 0.0);
  EXPECT_EQ(h(3), htm.h_f(45));
  // At 10 bar, whose boiling point row 45 is, the water phase is steam.
  enthalpy(1, 10.0, t, empty, beta, z_phase, h);
  EXPECT_NEAR(h(3), htm.h_g(45), 1e-9 * htm.h_g(45));
}

TEST(PhaseEnthalpy, VaporisationEstimateOfTheGasBaseRoute) {
  set_up({pr_fluid::propane});
  Array<double, 1> dh(1);
  enthalpy_vap(1, propane_tb, dh);
  EXPECT_NEAR(dh(1), propane_dhv_tb, 0.02 * propane_dhv_tb);
  enthalpy_vap(1, 380.0, dh);  // above Tc
  EXPECT_EQ(dh(1), 0.0);
  enthalpy_vap(1, 300.0, dh);
  const double dh300 = dh(1);
  EXPECT_LT(dh300, propane_dhv_tb);
  EXPECT_GT(dh300, 0.0);

  // The route: liquid = ideal gas minus vaporisation, gas = ideal gas.
  Array<double, 2> x(2, 3);
  x(1, 1) = x(1, 2) = 1.0;
  Array<double, 1> z_phase(3), beta(3), h(3);
  z_phase = 0.5;
  enthalpy(1, 20.0, 300.0, x, beta, z_phase, h, EnthalpyMethod::gas_base);
  EXPECT_NEAR(h(2), ideal_gas_propane(300.0), 1e-9 * ideal_gas_propane(300.0));
  EXPECT_NEAR(h(1), ideal_gas_propane(300.0) - dh300, 1e-9 * ideal_gas_propane(300.0));
}

TEST(CmpEosIsth, MixtureEnthalpyIsTheSumOverPhases) {
  set_up({pr_fluid::methane, pr_fluid::propane});
  struct Feed {
    double methane, propane, water;
  };
  for (const Feed f : {Feed{0.3, 0.3, 0.4}, Feed{0.0, 0.0, 1.0}}) {
    Array<double, 2> mol_frac;
    Array<double, 1> frac(3), z(3), h(3), direct(3);
    double t = 300.0;
    double total = -1.0;
    const Array<double, 1> feed = pr_fluid::composition({f.methane, f.propane, f.water});
    cmp_eos(1, 40.0, t, total, feed, mol_frac, frac, z, h, "ISTH");
    enthalpy(1, 40.0, 300.0, mol_frac, frac, z, direct);
    double sum = 0.0;
    for (int p = 1; p <= 3; ++p) {
      EXPECT_TRUE(std::isfinite(h(p))) << "phase " << p;
      EXPECT_EQ(h(p), direct(p)) << "phase " << p;
      sum += frac(p) * h(p);
    }
    EXPECT_DOUBLE_EQ(total, sum);
    if (f.water == 1.0) {
      double hl = 0.0, hv = 0.0, mix = 0.0;
      htm_water_enthalpy('T', 300.0, 0.0, 0.0, hl, hv, mix);
      EXPECT_DOUBLE_EQ(total, hl);
    } else {
      // A mixture of this feed splits in two hydrocarbon phases at 40 bar.
      EXPECT_GT(frac(1), 0.0);
      EXPECT_GT(frac(2), 0.0);
      EXPECT_LT(h(1), h(2));  // the liquid holds less enthalpy than the gas
    }
  }
}

}  // namespace
}  // namespace fimres
