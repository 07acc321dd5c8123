// Two- and three-phase Rachford-Rice solvers: known roots (the first recomputed
// independently by bisection on sum z_i (K_i - 1)/(1 + beta (K_i - 1))), the
// start estimate with few present components, the free-water lever rule, and
// the three-phase solver on a split built from chosen phases.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "flash/material_balance_2p.hpp"
#include "flash/material_balance_3p.hpp"
#include "package_fluid.hpp"

namespace fimres {
namespace {

using package_fluid::values;

// ---- Two phases ---------------------------------------------------------------

struct ConvexCase {
  const char* name;
  std::vector<double> z, k;
  double beta;
  double tolerance;
};

class FlashRachfordRice : public testing::TestWithParam<ConvexCase> {};

TEST_P(FlashRachfordRice, KnownRoots) {
  const ConvexCase& c = GetParam();
  test_support::reset_all_state();
  const Array<double, 1> z = values(c.z);
  const Array<double, 1> k = values(c.k);
  const double beta = material_balance_2p::solveconvex(z, k, {1.0, 1.0});
  EXPECT_NEAR(beta, c.beta, c.tolerance);
  EXPECT_EQ(z(1), c.z[0]) << "the feed is not changed";
  EXPECT_EQ(k(1), c.k[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlashRachfordRice,
    testing::Values(
        ConvexCase{"Decreasing", {0.2, 0.3, 0.5}, {3.0, 1.5, 0.2}, 0.1423330288, 1e-10},
        ConvexCase{"Increasing", {0.5, 0.3, 0.2}, {0.2, 1.5, 3.0}, 0.1423330288, 1e-10},
        ConvexCase{"Shuffled", {0.3, 0.5, 0.2}, {1.5, 0.2, 3.0}, 0.1423330288, 1e-10},
        // Two components above 1e-8, in the ratio 9999: the start keeps the
        // first ratio instead of reading before the first present fraction.
        ConvexCase{"TwoPresent", {0.9999, 9.9999e-5, 1e-9}, {1.01, 0.001, 0.5}, 0.9909010009,
                   1e-9},
        ConvexCase{"NoKAboveOne", {0.3, 0.7}, {0.9, 0.2}, 0.0, 0.0},
        // A trace forming a phase of its own (n-decane in water at 312 K
        // and 102 bar, K from the package's split): beta is about the
        // trace, to 1e-10 of itself. Below a trace of 1e-10 the solver
        // took beta = 0, where G was the trace alone.
        ConvexCase{"TraceOfOilInWater", {8.1e-11, 1.0 - 8.1e-11}, {8.3e34, 6.36e-4},
                   8.1051548785027277e-11, 1e-20},
        ConvexCase{"FarSmallerTrace", {1e-15, 1.0 - 1e-15}, {8.3e34, 6.36e-4},
                   1.0006364047534232e-15, 1e-25}),
    [](const auto& info) { return std::string(info.param.name); });

// (0.5, 0.5) with K = (2, 0.5): the first estimate a = 1 is the root, taken
// without iterating.
TEST(FlashRachfordRice, StartThatIsTheRoot) {
  test_support::reset_all_state();
  material_balance_2p::state.nlf = 12345.0;  // set only by the iteration
  EXPECT_EQ(material_balance_2p::solveconvex(values({0.5, 0.5}), values({2.0, 0.5}), {1.0, 1.0}),
            0.5);
  EXPECT_EQ(material_balance_2p::state.nlf, 12345.0);
}

// Water balance alone: a pure-water phase beside one holding water at x_w.
TEST(FlashRachfordRice, FreeWaterLeverRule) {
  test_support::reset_all_state();
  auto& fv = flash_variables::state;
  fv.nc = 2;  // water is the last component
  fv.watermolefractionforfw = 0.05;
  const double beta =
      material_balance_2p::solvefreewater(values({0.4, 0.6}), values({0.1, 20.0}), {1.0, 1.0});
  EXPECT_NEAR(beta, 0.5789473684, 1e-10);
  EXPECT_NEAR(fv.watermolefractionforfw, 0.05, 1e-15);  // its fixed point
}

// ---- Three phases --------------------------------------------------------------

struct ThreePhase {
  Array<double, 1> x, y, w, z;
  Array<double, 2> k = Array<double, 2>(4, 2);
};

// Phases chosen first, K-values and feed built from them: beta = (0.3, 0.2).
ThreePhase constructed() {
  ThreePhase s;
  s.x = values({0.05, 0.15, 0.30, 0.50});
  s.y = values({0.70, 0.20, 0.07, 0.03});
  s.w = values({0.01, 0.04, 0.15, 0.80});
  s.z = Array<double, 1>(4);
  for (int i = 1; i <= 4; ++i) {
    s.k(i, 1) = s.y(i) / s.x(i);
    s.k(i, 2) = s.w(i) / s.x(i);
    s.z(i) = 0.3 * s.y(i) + 0.2 * s.w(i) + 0.5 * s.x(i);
  }
  return s;
}

TEST(FlashThreePhaseRachfordRice, RecoversTheConstructedSplit) {
  test_support::reset_all_state();
  const ThreePhase s = constructed();
  flash_variables::Materialbalance mb;
  material_balance_3p::solvethreephasematerialbalance(s.z, s.k, {0.25, 0.25}, mb);
  EXPECT_TRUE(mb.converged);
  EXPECT_NEAR(mb.beta(1), 0.3, 1e-10);
  EXPECT_NEAR(mb.beta(2), 0.2, 1e-10);
  EXPECT_DOUBLE_EQ(mb.beta(1) + mb.beta(2) + mb.beta(3), 1.0);
  std::array<double, 2> f{};
  material_balance_3p::calculaterachfordrice3p(f, {mb.beta(1), mb.beta(2)});
  EXPECT_LT(std::abs(f[0]), 1e-10);
  EXPECT_LT(std::abs(f[1]), 1e-10);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(mb.x(i), s.x(i), 1e-10);
    EXPECT_NEAR(mb.y(i), s.y(i), 1e-10);
    EXPECT_NEAR(mb.w(i), s.w(i), 1e-10);
  }
}

// Identical K-value sets make the Jacobian singular: its inverse is zero,
// the step is zero and the start comes back.
TEST(FlashThreePhaseRachfordRice, SingularJacobianReturnsTheStart) {
  test_support::reset_all_state();
  ThreePhase s = constructed();
  for (int i = 1; i <= 4; ++i) s.k(i, 2) = s.k(i, 1);
  flash_variables::Materialbalance mb;
  material_balance_3p::solvethreephasematerialbalance(s.z, s.k, {0.25, 0.35}, mb);
  EXPECT_EQ(mb.beta(1), 0.25);
  EXPECT_EQ(mb.beta(2), 0.35);
  EXPECT_DOUBLE_EQ(mb.beta(1) + mb.beta(2) + mb.beta(3), 1.0);
}

}  // namespace
}  // namespace fimres
