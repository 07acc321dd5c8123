// Water viscosity against the check values of IAPWS R12-08
// (IAPWS Formulation 2008 for the Viscosity of Ordinary Water Substance),
// Table 4, which are computed with the critical enhancement set to 1 as this
// routine does. The values are in micro-pascal seconds with six decimals;
// the routine returns bar*s (1 muPa*s = 1e-11 bar*s).
#include "flash/water_viscosity.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace fimres {
namespace {

struct WaterCase {
  double t;    // K
  double rho;  // kg/m3
  double mu;   // muPa*s, IAPWS R12-08 Table 4
};

const WaterCase iapws_table4[] = {
    {298.15, 998.0, 889.735100}, {298.15, 1200.0, 1437.649467}, {373.15, 1000.0, 307.883622},
    {433.15, 1.0, 14.538324},    {433.15, 1000.0, 217.685358},  {873.15, 1.0, 32.619287},
    {873.15, 100.0, 35.802262},  {873.15, 600.0, 77.430195},    {1173.15, 1.0, 44.217245},
    {1173.15, 100.0, 47.640433}, {1173.15, 400.0, 64.154608},
};

TEST(WaterViscosity, IapwsCheckValues) {
  for (const auto& c : iapws_table4) {
    SCOPED_TRACE(testing::Message() << "T = " << c.t << " K, rho = " << c.rho << " kg/m3");
    const double mu = phase_properties::waterviscosity(c.t, c.rho);
    // Half a unit of the sixth decimal.
    EXPECT_NEAR(mu / 1e-11, c.mu, 5e-7);
  }
}

// The check values the water-viscosity routine is known by, in the unit the routine returns.
TEST(WaterViscosity, ReturnsBarSeconds) {
  EXPECT_NEAR(phase_properties::waterviscosity(298.15, 998.0), 8.897351e-09, 5e-16);
  EXPECT_NEAR(phase_properties::waterviscosity(373.15, 1000.0), 3.078836e-09, 5e-16);
  EXPECT_NEAR(phase_properties::waterviscosity(873.15, 1.0), 3.261929e-10, 5e-17);
}

TEST(WaterViscosity, CoefficientTables) {
  // The row i = 6 of the residual table is zero; 21 coefficients are not.
  int nonzero = 0;
  for (int i = 0; i < 7; ++i) {
    for (int j = 0; j < 7; ++j) nonzero += phase_properties::coeff2[i][j] != 0.0;
    EXPECT_EQ(phase_properties::coeff2[6][i], 0.0);
  }
  EXPECT_EQ(nonzero, 21);
  EXPECT_EQ(phase_properties::coeff1[0], 1.67752);
}

// No range is enforced: near the critical point the value is finite and
// lacks the enhancement, far outside the range the expressions still run.
TEST(WaterViscosity, OutsideTheRangeStillComputes) {
  EXPECT_TRUE(std::isfinite(phase_properties::waterviscosity(647.096, 322.0)));
  EXPECT_GT(phase_properties::waterviscosity(647.096, 322.0), 0.0);
  EXPECT_TRUE(std::isfinite(phase_properties::waterviscosity(2000.0, 1500.0)));
}

}  // namespace
}  // namespace fimres
