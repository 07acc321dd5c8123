// Pure water on its saturation line: the package's vapour-pressure
// correlation and its inversion against IAPWS-IF97 Region 4, the latent heats
// of the Peng-Robinson roots against IAPWS-95, and the wet-steam state of a
// steam injector, with and without water in the flash.
#include "flash/water_saturation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/stop.hpp"
#include "package_fluid.hpp"

namespace fimres {
namespace {

using flash_variables::waterantoinecoefficients;

// ---- IAPWS-IF97 Region 4 (Wagner et al., J. Eng. Gas Turbines Power 122
// (2000) 150), the saturation equation and its inversion. p in MPa.
constexpr double n_if97[11] = {0.0,
                               0.11670521452767e4,
                               -0.72421316703206e6,
                               -0.17073846940092e2,
                               0.12020824702470e5,
                               -0.32325550322333e7,
                               0.14915108613530e2,
                               -0.48232657361591e4,
                               0.40511340542057e6,
                               -0.23855557567849,
                               0.65017534844798e3};

double if97_psat_mpa(double t) {
  const double* n = n_if97;
  const double th = t + n[9] / (t - n[10]);
  const double a = th * th + n[1] * th + n[2];
  const double b = n[3] * th * th + n[4] * th + n[5];
  const double c = n[6] * th * th + n[7] * th + n[8];
  return std::pow(2.0 * c / (-b + std::sqrt(b * b - 4.0 * a * c)), 4);
}

double if97_tsat(double p_mpa) {
  const double* n = n_if97;
  const double be = std::pow(p_mpa, 0.25);
  const double e = be * be + n[3] * be + n[6];
  const double f = n[1] * be * be + n[4] * be + n[7];
  const double g = n[2] * be * be + n[5] * be + n[8];
  const double d = 2.0 * g / (-f - std::sqrt(f * f - 4.0 * e * g));
  return 0.5 * (n[10] + d - std::sqrt((n[10] + d) * (n[10] + d) - 4.0 * (n[9] + n[10] * d)));
}

double psat(double t) { return flash::calculatesaturationpressure(t, waterantoinecoefficients); }
double tsat(double p) {
  return flash::calculatesaturationtemperature(p, waterantoinecoefficients);
}

TEST(FlashWaterSaturation, ReferenceEquationsMeetTheirCheckValues) {
  EXPECT_NEAR(if97_psat_mpa(300.0), 3.53658941e-3, 1e-11);
  EXPECT_NEAR(if97_tsat(1.0), 453.035632, 1e-6);
}

TEST(FlashWaterSaturation, VapourPressureAgainstIf97) {
  EXPECT_NEAR(psat(373.15), 1.01263, 1e-5);  // bar; IF97 1.01418
  EXPECT_NEAR(psat(473.15), 15.5168, 1e-4);  // IF97 15.5467
  EXPECT_NEAR(psat(573.15), 85.9554, 1e-4);  // IF97 85.8771
  for (double t = 273.16; t <= 623.15; t += 1.0) {
    const double reference = 10.0 * if97_psat_mpa(t);  // bar
    EXPECT_NEAR(psat(t), reference, 0.0025 * reference) << "T = " << t << " K";
  }
}

TEST(FlashWaterSaturation, SaturationTemperatureAgainstIf97) {
  EXPECT_NEAR(tsat(10.0), 453.1254, 1e-4);   // IF97 453.0356 K
  EXPECT_NEAR(tsat(100.0), 584.0543, 1e-4);  // IF97 584.1495 K
  for (double p = 1.0; p <= 150.0; p += 0.5) {
    EXPECT_NEAR(tsat(p), if97_tsat(p / 10.0), 0.15) << "P = " << p << " bar";
  }
}

TEST(FlashWaterSaturation, InversionReturnsTheTemperature) {
  for (double t = 273.16; t <= 647.1; t += 0.5) {
    EXPECT_NEAR(tsat(psat(t)), t, 1e-6) << "T = " << t << " K";
  }
}

// ---- Saturated water of the cubic -------------------------------------------

// The reference case's hydrocarbons C1 and C10 beside water.
package_fluid::Setup water_case(int includewater) {
  package_fluid::Setup s = package_fluid::fluid_of(
      {{190.564, 45.992, 0.01142, 16.043, 35.0}, {617.7, 21.10, 0.490, 142.285, 230.0}});
  s.includewater = includewater;
  return s;
}

// IAPWS-95 latent heats (Wagner and Pruss 2002) and an independent
// Peng-Robinson calculation without volume shift with the same constants.
struct LatentCase {
  double t;       // K
  double iapws;   // kJ/mol
  double pr;      // kJ/mol
};

TEST(FlashWaterSaturation, LatentHeatsOfThePengRobinsonRoots) {
  package_fluid::set_up(water_case(0));
  const auto& solution = flash_variables::state.purewatersolution;
  for (const LatentCase& c : {LatentCase{373.15, 40.650, 42.05}, LatentCase{473.15, 34.945, 36.11},
                              LatentCase{573.15, 25.305, 25.92}}) {
    SCOPED_TRACE(c.t);
    double h_l = 0.0, h_v = 0.0;
    flash::cmp_waterenthalpy(0.0, c.t, 1, h_l, h_v);
    EXPECT_GT(solution.phase(1).z, 10.0 * solution.phase(2).z) << "two distinct roots";
    const double latent = (h_v - h_l) / 1000.0;  // kJ/mol
    EXPECT_NEAR(latent, c.iapws, 0.05 * c.iapws);
    EXPECT_NEAR(latent, c.pr, 0.005 * c.pr);
  }
}

struct SteamState {
  double p, t, h;
  Array<double, 2> x = Array<double, 2>(3, 3);
  Array<double, 1> beta = Array<double, 1>(3);
  Array<double, 1> z = Array<double, 1>(3);
  Array<double, 1> h_phase = Array<double, 1>(3);
};

SteamState wet_steam(const char* mode, double p, double t, double quality) {
  SteamState s{p, t, 0.0};
  flash::cmp_watereos(mode, s.p, s.t, quality, s.h, s.x, s.beta, s.z, s.h_phase);
  return s;
}

TEST(FlashWaterSaturation, WetSteamAtAPressure) {
  for (const int includewater : {0, 1}) {
    SCOPED_TRACE(includewater);
    package_fluid::set_up(water_case(includewater));
    const SteamState s = wet_steam("P", 10.0, 300.0, 0.7);
    EXPECT_EQ(s.p, 10.0);
    EXPECT_EQ(s.t, tsat(10.0));
    EXPECT_EQ(s.beta(1), 0.0);
    EXPECT_EQ(s.beta(2), 0.7);
    EXPECT_DOUBLE_EQ(s.beta(3), 0.3);
    EXPECT_EQ(s.z(1), 1.0);
    EXPECT_NEAR(s.z(2), 0.9477, 1e-4);
    EXPECT_NEAR(s.z(3), 0.00654, 1e-5);
    EXPECT_EQ(s.h_phase(1), 0.0);
    EXPECT_DOUBLE_EQ(s.h, 0.7 * s.h_phase(2) + 0.3 * s.h_phase(3));
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(s.x(1, k), 1e-50);
      EXPECT_EQ(s.x(2, k), 1e-50);
      EXPECT_EQ(s.x(3, k), 1.0);
    }
  }
}

// Without water in the flash the last package component is n-C10: the water
// state comes from the water entries all the same, agrees with the one of a
// flash that includes water, and leaves the package fluid and result alone.
TEST(FlashWaterSaturation, SameWaterWhetherOrNotItIsInTheFlash) {
  package_fluid::set_up(water_case(1));
  const SteamState with = wet_steam("P", 10.0, 0.0, 0.7);

  package_fluid::set_up(water_case(0));
  auto& fv = flash_variables::state;
  fv.oilmixture.z(1) = 0.3;
  fv.oilmixture.z(2) = 0.7;
  flash_variables::updatefluidstate(fv.oilmixture, {350.0, 80.0});
  fv.flashsolution.nphases = 2;
  fv.flashsolution.phase(1).z = 0.8;
  const flash_variables::Fluid fluid_before = fv.oilmixture;

  const SteamState without = wet_steam("P", 10.0, 0.0, 0.7);
  EXPECT_EQ(without.t, with.t);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(without.z(k), with.z(k), 1e-12 * std::abs(with.z(k)));
    EXPECT_NEAR(without.h_phase(k), with.h_phase(k), 1e-12 * std::abs(with.h_phase(k)));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(without.x(i, k), with.x(i, k));
  }
  EXPECT_NEAR(without.h, with.h, 1e-12 * std::abs(with.h));

  EXPECT_EQ(fv.oilmixture.state.temperature, 350.0);
  EXPECT_EQ(fv.oilmixture.state.pressure, 80.0);
  EXPECT_EQ(fv.oilmixture.z(1), 0.3);
  EXPECT_EQ(fv.oilmixture.z(2), 0.7);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(fv.oilmixture.properties.alpha(i), fluid_before.properties.alpha(i));
    EXPECT_EQ(fv.oilmixture.properties.hideal(i), fluid_before.properties.hideal(i));
  }
  EXPECT_EQ(fv.flashsolution.nphases, 2);
  EXPECT_EQ(fv.flashsolution.phase(1).z, 0.8);
}

TEST(FlashWaterSaturation, QualityEndsAndTemperatureMode) {
  package_fluid::set_up(water_case(0));
  const SteamState vapour = wet_steam("P", 30.0, 0.0, 1.0);
  EXPECT_EQ(vapour.h, vapour.h_phase(2));
  EXPECT_EQ(vapour.beta(3), 0.0);
  const SteamState liquid = wet_steam("P", 30.0, 0.0, 0.0);
  EXPECT_EQ(liquid.h, liquid.h_phase(3));
  EXPECT_EQ(liquid.h_phase(3), vapour.h_phase(3));

  const SteamState by_t = wet_steam("T", 0.0, 453.15, 0.5);
  EXPECT_EQ(by_t.t, 453.15);
  EXPECT_EQ(by_t.p, psat(453.15));
  EXPECT_NEAR(by_t.p, 10.0057, 1e-4);
}

// Above water's critical pressure (220.6 bar) the cubic has one real root:
// the liquid slot repeats the vapour slot.
TEST(FlashWaterSaturation, OneRootAboveTheCriticalPressure) {
  package_fluid::set_up(water_case(0));
  const SteamState s = wet_steam("P", 250.0, 0.0, 0.4);
  EXPECT_EQ(s.z(2), s.z(3));
  EXPECT_EQ(s.h_phase(2), s.h_phase(3));
  EXPECT_TRUE(std::isfinite(s.h));
}

TEST(FlashWaterSaturation, RefusesWhatItCannotAnswer) {
  package_fluid::set_up(water_case(0));
  try {
    wet_steam("H", 10.0, 0.0, 0.5);
    ADD_FAILURE() << "an unknown mode returned";
  } catch (const RunStopped& stop) {
    EXPECT_NE(std::string(stop.what()).find("\"H\""), std::string::npos) << stop.what();
  }

  // A case whose water has no critical data (a black-oil case) cannot
  // describe steam.
  package_fluid::Setup no_water = water_case(0);
  no_water.water.tc = 0.0;
  no_water.water.pc = 0.0;
  package_fluid::set_up(no_water);
  try {
    wet_steam("P", 10.0, 0.0, 0.5);
    ADD_FAILURE() << "steam without water data";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.code(), exit_case_error);
    EXPECT_NE(std::string(stop.what()).find("critical"), std::string::npos) << stop.what();
  }
}

}  // namespace
}  // namespace fimres
