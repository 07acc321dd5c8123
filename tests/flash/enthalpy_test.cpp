// Ideal-gas heat capacities and enthalpies, the heat capacity of a split and
// the phase enthalpy of a phase without co-volume. The departure term is
// checked against the temperature derivative of G^R/RT in cubic_eos_test.cpp.
#include "flash/enthalpy.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "package_fluid.hpp"

namespace fimres {
namespace {

using flash_variables::Eosresults;
using flash_variables::Thermodynamicstate;

TEST(FlashEnthalpy, ConstantHeatCapacityGivesLinearEnthalpy) {
  Array<double, 2> cp(2, 5);
  cp(1, 1) = 29.1;  // J/(mol K)
  cp(2, 1) = 75.3;
  Array<double, 1> h, c;
  for (const double t : {1.0, 288.7, 500.0, 1500.0}) {  // K
    phase_properties::calculateidealgasenthalpycomponent(t, cp, h);
    phase_properties::calculatecp(t, cp, c);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_DOUBLE_EQ(h(i), cp(i, 1) * t);
      EXPECT_DOUBLE_EQ(c(i), cp(i, 1));
    }
  }
  // Each higher coefficient integrates to CPk T^k / k.
  Array<double, 2> poly(1, 5);
  for (int k = 1; k <= 5; ++k) poly(1, k) = 1.0;
  phase_properties::calculateidealgasenthalpycomponent(2.0, poly, h);
  phase_properties::calculatecp(2.0, poly, c);
  EXPECT_DOUBLE_EQ(h(1), 2.0 + 4.0 / 2 + 8.0 / 3 + 16.0 / 4 + 32.0 / 5);
  EXPECT_DOUBLE_EQ(c(1), 1.0 + 2.0 + 4.0 + 8.0 + 16.0);
}

TEST(FlashEnthalpy, HeatCapacityOfASplitCountsItsPhases) {
  Array<double, 2> cp(2, 5);
  cp(1, 1) = 30.0;
  cp(2, 1) = 80.0;
  flash_variables::Flashresults split;
  split.x.allocate(2, 3);
  split.x(1, 1) = 0.9;
  split.x(2, 1) = 0.1;
  split.x(1, 2) = 0.2;
  split.x(2, 2) = 0.8;
  split.nphases = 1;
  split.beta(1) = 1.0;
  split.beta(2) = 0.75;  // beyond nphases: not counted
  EXPECT_DOUBLE_EQ(phase_properties::calculatecpmx(400.0, cp, split), 0.9 * 30.0 + 0.1 * 80.0);
  split.nphases = 2;
  split.beta(1) = 0.25;
  EXPECT_DOUBLE_EQ(phase_properties::calculatecpmx(400.0, cp, split),
                   0.25 * (0.9 * 30.0 + 0.1 * 80.0) + 0.75 * (0.2 * 30.0 + 0.8 * 80.0));
}

// With B = 0 the ratio (Z + d2 B)/(Z + d1 B) is 1 and the logarithmic term
// is skipped: h = sum hideal_i x_i + 100 R T (Z - 1).
TEST(FlashEnthalpy, PhaseWithoutCoVolume) {
  package_fluid::set_up(package_fluid::fluid_of({{190.564, 45.992, 0.01142, 16.043, 35.0},
                                                  {369.89, 42.512, 0.1521, 44.097, 70.0}}));
  auto& fluid = flash_variables::state.oilmixture;
  const double t = 320.0;
  flash_variables::updatefluidstate(fluid, Thermodynamicstate{t, 50.0});
  phase_properties::updatealphaderivative(fluid);
  phase_properties::calculateidealgasenthalpycomponent(t, fluid.parameters.cp,
                                                       fluid.properties.hideal);
  Eosresults r;
  r.z = 0.93;
  r.amix = 0.2;
  r.bmix = 0.0;
  const Array<double, 1> x = package_fluid::values({0.6, 0.4});
  const double h = phase_properties::calculatephaseenthalpy(fluid, r, x);
  const double expected =
      (0.6 * 35.0 + 0.4 * 70.0) * t + 100.0 * fluid.parameters.r * t * (0.93 - 1.0);
  EXPECT_NEAR(h, expected, 1e-12 * std::abs(expected));
}

}  // namespace
}  // namespace fimres
