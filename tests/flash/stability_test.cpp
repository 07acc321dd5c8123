// Stability analysis: the SPE5 oil (Killough and Kossack 1987, bubble point
// 2302.3 psia at 160 F; an independent Peng-Robinson calculation gives
// 2302.9 psia) is unstable just below its bubble point and stable just above
// for every set count; the reference case's four-component oil likewise about
// its 2189 psia; trivial feeds, the -1e-10 threshold, absent components and
// a trial that ends on its pass limit.
#include "flash/stability.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flash/fluid_setup.hpp"
#include "package_fluid.hpp"

namespace fimres {
namespace {

using flash_variables::Stabilityresults;
using flash_variables::Thermodynamicstate;
using package_fluid::psi_per_bar;

// Tests `feed` at (t, p psia) on the package fluid as set up.
Stabilityresults test_feed(Array<double, 1>& feed, double t, double p_psia) {
  auto& fluid = flash_variables::state.oilmixture;
  flash_variables::updatefluidstate(fluid, Thermodynamicstate{t, p_psia / psi_per_bar});
  Stabilityresults result;
  stability::checkstability(fluid, feed, result);
  return result;
}

class FlashStabilitySpe5 : public testing::TestWithParam<int> {};

TEST_P(FlashStabilitySpe5, UnstableBelowTheBubblePointStableAbove) {
  package_fluid::Setup setup = package_fluid::spe5_oil();
  setup.numberofkvalues = GetParam();
  package_fluid::set_up(setup);
  const double t = package_fluid::spe5_temperature;

  Array<double, 1> z = package_fluid::values(package_fluid::spe5_feed);
  const Stabilityresults below = test_feed(z, t, 2295.0);
  EXPECT_FALSE(below.stable);
  EXPECT_TRUE(below.converged);
  EXPECT_NEAR(below.tpd1, -1.7e-3, 0.3e-3);  // independent calculation
  for (int i = 1; i <= 6; ++i) EXPECT_GT(below.kvalue1(i), 0.0);

  z = package_fluid::values(package_fluid::spe5_feed);
  const Stabilityresults above = test_feed(z, t, 2310.0);
  EXPECT_TRUE(above.stable);
  EXPECT_TRUE(above.converged);
  EXPECT_GT(above.tpd1, -1e-10);
}

// 2, 4 and 6 sets, and 10, which gives nc + 4 = 10 sets of nearly pure components.
INSTANTIATE_TEST_SUITE_P(SetCounts, FlashStabilitySpe5, testing::Values(2, 4, 6, 10));

TEST(FlashStability, ReferenceOilAboutItsBubblePoint) {
  package_fluid::Setup setup = package_fluid::spe5_oil();
  setup.hydrocarbons.resize(4);
  setup.kij.clear();  // no interaction among C1, C3, C6, C10
  package_fluid::set_up(setup);
  const double t = package_fluid::spe5_temperature;
  Array<double, 1> z = package_fluid::values({0.5, 0.03, 0.07, 0.4});
  EXPECT_TRUE(test_feed(z, t, 2200.0).stable);
  z = package_fluid::values({0.5, 0.03, 0.07, 0.4});
  EXPECT_FALSE(test_feed(z, t, 2180.0).stable);
}

// Far above the bubble point every trial falls back onto the feed: all are
// trivial, the first is selected with TPD 0 and the feed is stable.
TEST(FlashStability, EveryTrialTrivial) {
  package_fluid::set_up(package_fluid::spe5_oil());
  Array<double, 1> z = package_fluid::values(package_fluid::spe5_feed);
  const Stabilityresults r = test_feed(z, package_fluid::spe5_temperature, 5000.0);
  const auto& fv = flash_variables::state;
  for (int k = 1; k <= fv.numberofkvalues; ++k) {
    EXPECT_EQ(fv.nontrivialtpd(k), 0) << k;
    EXPECT_EQ(fv.tpdy(k), 0.0) << k;
  }
  EXPECT_TRUE(r.stable);
  EXPECT_EQ(r.tpd1, 0.0);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.kvalue1(i), fv.molenumbers(i, 1) / z(i));
}

// Methane, n-decane and water at 344 K and 100 bar form gas, oil and water:
// the feed is unstable and the third column holds the water trial, nearly
// pure water with a negative TPD. With water in the flash the test runs six
// trials: the four Wilson sets, the heaviest hydrocarbon (the oil that no
// Wilson trial reaches from a water-rich feed) and water, last.
TEST(FlashStability, WaterTrialOfTheThreePhaseRule) {
  package_fluid::Setup setup = package_fluid::fluid_of(
      {{190.564, 45.992, 0.01142, 16.043}, {617.7, 21.10, 0.490, 142.285}});
  setup.includewater = 1;
  setup.waterbip = 0.5;
  package_fluid::set_up(setup);
  ASSERT_EQ(flash_variables::state.numberofkvalues, 6);
  Array<double, 1> z = package_fluid::values({0.3, 0.2, 0.5});
  auto& fluid = flash_variables::state.oilmixture;
  flash_variables::updatefluidstate(fluid, Thermodynamicstate{344.0, 100.0});
  Stabilityresults r;
  stability::checkstability(fluid, z, r);
  EXPECT_FALSE(r.stable);
  EXPECT_LT(r.tpd2, 0.0);  // the water trial's
  double sum = 0.0;
  for (int i = 1; i <= 3; ++i) sum += r.kvalue3(i) * z(i);
  EXPECT_GT(r.kvalue3(3) * z(3) / sum, 0.99);
}

// The threshold: a first selected TPD of exactly -1e-10 is unstable,
// -0.99e-10 stable (selection rules replaced by ones that return them).
double forced_tpd = 0.0;
void forced_selection(const Array<double, 2>&, const Array<double, 2>&, const Array<double, 1>&,
                      Array<int, 1>&, Array<double, 2>&, Array<double, 1>& tpd) {
  tpd(1) = tpd(2) = tpd(3) = forced_tpd;
}

TEST(FlashStability, ThresholdOfTheSelectedTpd) {
  package_fluid::set_up(package_fluid::spe5_oil());
  flash_variables::state.selectcorrecttpd = forced_selection;
  for (const auto& [tpd, stable] : {std::pair{-1e-10, false}, std::pair{-0.99e-10, true}}) {
    forced_tpd = tpd;
    Array<double, 1> z = package_fluid::values(package_fluid::spe5_feed);
    EXPECT_EQ(test_feed(z, package_fluid::spe5_temperature, 3000.0).stable, stable) << tpd;
  }
}

TEST(FlashStability, AbsentComponentBecomesTraceInTheFeed) {
  package_fluid::set_up(package_fluid::spe5_oil());
  Array<double, 1> z = package_fluid::values({0.55, 0.0, 0.07, 0.23, 0.15, 0.0});
  test_feed(z, package_fluid::spe5_temperature, 1500.0);
  EXPECT_EQ(z(2), 1e-50);
  EXPECT_EQ(z(6), 1e-50);
  EXPECT_EQ(z(1), 0.55);
  const auto& fv = flash_variables::state;
  for (int k = 1; k <= fv.numberofkvalues; ++k) EXPECT_LT(fv.molenumbers(2, k), 1e-40);
}

// Tolerances no iteration can meet, near the bubble point where substitution
// is slow: the substitution stage runs out of passes and the quasi-Newton
// stage cannot meet its tolerance, so the test says a trial ended on its
// limit. (Far below the bubble point the trials reach their stationary
// points exactly or come back to the feed, which is trivial however it ends.)
TEST(FlashStability, TrialOnItsPassLimitIsReported) {
  package_fluid::set_up(package_fluid::spe5_oil());
  flash_variables::state.tolstability(1) = 1e-300;
  flash_variables::state.tolstability(2) = 1e-300;
  Array<double, 1> z = package_fluid::values(package_fluid::spe5_feed);
  EXPECT_FALSE(test_feed(z, package_fluid::spe5_temperature, 2250.0).converged);
}

}  // namespace
}  // namespace fimres
