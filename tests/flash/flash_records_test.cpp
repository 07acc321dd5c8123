// Records of the phase-equilibrium package: defaults, the iteration base
// record, result-record sizing and clearing, and the three judgements a flash
// makes of its intermediate results (trivial trial solution, non-physical
// split, renormalisation of a nearly vanished phase).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "flash/flash_variables.hpp"
#include "flash/fluid_setup.hpp"

namespace fimres {
namespace {

using namespace flash_variables;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Array<double, 1> values(const std::vector<double>& v) {
  Array<double, 1> a(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
  return a;
}

TEST(FlashRecords, Defaults) {
  state = {};
  const auto& options = state.oilmixture.options;
  EXPECT_TRUE(options.fullflash);
  EXPECT_FALSE(options.skipstability);
  EXPECT_EQ(options.nphases, 1);
  EXPECT_FALSE(options.kvalue1.allocated());
  EXPECT_EQ(state.tolstability(1), 1e-3);
  EXPECT_EQ(state.tolstability(2), 1e-8);
  EXPECT_EQ(state.tolequilibria(1), 1e-5);
  EXPECT_EQ(state.tolequilibria(2), 1e-12);
  EXPECT_EQ(state.solvetwophaseflash, nullptr);
  EXPECT_TRUE(Stabilityresults{}.stable);
}

TEST(FlashRecords, IterationBase) {
  iteration::Singlesolver solver;
  EXPECT_EQ(solver.maxiterations, 100);
  EXPECT_EQ(solver.tolerance, 1e-8);
  EXPECT_EQ(solver.iteration, 0);
  iterative_class::initializeiterativeprocess(solver);
  EXPECT_EQ(solver.iteration, 1);
  iterative_class::updateiterativeprocess(solver);
  EXPECT_EQ(solver.iteration, 2);

  solver.error = solver.tolerance;  // equality converges
  iterative_class::checkconvergence(solver);
  EXPECT_TRUE(solver.converged);
  solver.error = nan;
  iterative_class::checkconvergence(solver);
  EXPECT_FALSE(solver.converged);
}

TEST(FlashRecords, ResultRecordIsSizedOnFirstUseOnly) {
  Flashresults result;
  initializeflashresults(result, 4);
  EXPECT_EQ(result.phase(3).x.size(1), 4);
  EXPECT_EQ(result.x.size(1), 4);
  EXPECT_EQ(result.x.size(2), 3);

  result.nphases = 2;
  result.beta(2) = 0.4;
  result.phase(2).z = 0.8;
  result.phase(2).x(3) = 0.25;
  result.phase(1).shifted = true;
  result.phase(1).eos.z = 0.9;
  result.phase(1).eos.amix = 0.3;
  result.x(4, 3) = 1.0;
  initializeflashresults(result, 6);
  EXPECT_EQ(result.phase(1).x.size(1), 4);
  EXPECT_EQ(result.nphases, 0);
  EXPECT_EQ(result.beta(2), 0.0);
  EXPECT_EQ(result.phase(2).z, 0.0);
  EXPECT_EQ(result.phase(2).x(3), 0.0);
  EXPECT_FALSE(result.phase(1).shifted);
  EXPECT_EQ(result.phase(1).eos.z, 0.0);
  EXPECT_EQ(result.phase(1).eos.amix, 0.3);  // A and B are kept
  EXPECT_EQ(result.x(4, 3), 0.0);
}

struct TrivialCase {
  const char* name;
  bool stable_before;
  std::vector<double> kvalue1;
  std::vector<double> k;
  bool stable_after;
  std::vector<double> feed = {};  // empty: every component present
};

class FlashRecordsTrivial : public testing::TestWithParam<TrivialCase> {};

TEST_P(FlashRecordsTrivial, IsStabilityTrivial) {
  const TrivialCase& c = GetParam();
  Stabilityresults s;
  s.stable = c.stable_before;
  if (!c.kvalue1.empty()) s.kvalue1 = values(c.kvalue1);
  const Array<double, 1> feed = c.feed.empty() ? Array<double, 1>() : values(c.feed);
  isstabilitytrivial(s, values(c.k), feed);
  EXPECT_EQ(s.stable, c.stable_after);
}

// The measure is the sum of (ln K)^2 against 1e-8 (the phases are one), for
// the trial, the trial against and times the compared K-values, and those
// K-values alone. A trial close to a phase but distinct from it, as near a
// critical point, is not trivial.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlashRecordsTrivial,
    testing::Values(
        TrivialCase{"AlreadyStable", true, {100.0, 3.0}, {100.0, 3.0}, true},
        TrivialCase{"NoTrialKValues", false, {}, {2.0, 0.5}, true},
        TrivialCase{"NoComparedKValues", false, {10.0, 0.1}, {}, true},
        // 2 (ln 10)^2 = 10.60; against (2, 0.5): 5.18, 17.95 and 0.961.
        TrivialCase{"OppositeSidesDoNotCancel", false, {10.0, 0.1}, {2.0, 0.5}, false},
        TrivialCase{"EqualToReference", false, {10.0, 1.0}, {10.0, 1.0}, true},
        // An oil-gas pair: sum (ln k)^2 = 7.93 (the signed log10 sum is -0.22).
        TrivialCase{"GenuineOilGasPair", false, {3.0, 0.4, 0.02}, {5.0, 1.2, 0.1}, false},
        TrivialCase{"TrialOne", false, {1.00005, 0.99995}, {20.0, 0.01}, true},  // s = 5e-9
        // s = 0.0033: a near-critical trial, distinct from the tested phase.
        TrivialCase{"NearCriticalTrialKept", false, {1.05, 0.97}, {20.0, 0.01}, false},
        // The second component is absent from the feed: its K does not count.
        TrivialCase{"AbsentComponentIgnored", false, {1.00005, 1e30}, {20.0, 1e-30}, true,
                    {0.5, 0.0}},
        TrivialCase{"AbsentComponentCountedWithoutFeed", false, {1.00005, 1e30}, {20.0, 1e-30},
                    false},
        TrivialCase{"NotANumber", false, {nan, 3.0}, {nan, 3.0}, false}),
    [](const testing::TestParamInfo<TrivialCase>& info) { return info.param.name; });

TEST(FlashRecords, PhaseFractionNegative) {
  Materialbalance mb;
  mb.x = values({0.5, 0.5});
  mb.y = values({0.9, 0.1});
  mb.beta = values({0.4, nan, 0.0});  // only beta(1) is tested for NaN
  EXPECT_FALSE(isphasefractionnegative(mb));
  mb.beta = values({nan, 0.6, 0.0});
  EXPECT_TRUE(isphasefractionnegative(mb));
  mb.beta = values({0.4, 0.6, -1e-9});
  EXPECT_TRUE(isphasefractionnegative(mb));
  mb.beta = values({0.4, 0.6, 0.0});
  mb.y(2) = -0.1;
  EXPECT_TRUE(isphasefractionnegative(mb));
  mb.y(2) = 0.1;
  mb.w = values({0.2, -0.01});
  EXPECT_TRUE(isphasefractionnegative(mb));
}

TEST(FlashRecords, CheckIfCorrectRenormalisesAVanishedPhase) {
  Materialbalance mb;
  mb.x = values({0.5, 0.5});
  mb.y = values({0.9, 0.1});
  mb.beta = values({0.0005, 0.9, -0.1});
  checkifcorrect(mb);
  EXPECT_TRUE(mb.corrected);
  EXPECT_DOUBLE_EQ(mb.beta(1), 0.0005 / 1.0005);
  EXPECT_DOUBLE_EQ(mb.beta(2), 0.9 / 1.0005);
  EXPECT_DOUBLE_EQ(mb.beta(3), 0.1 / 1.0005);

  // Both main phases present: unchanged.
  mb.beta = values({0.5, 0.6, -0.1});
  checkifcorrect(mb);
  EXPECT_FALSE(mb.corrected);
  EXPECT_EQ(mb.beta(3), -0.1);

  // A negative composition: unchanged.
  mb.y(1) = -0.2;
  mb.beta = values({0.0005, 0.9, -0.1});
  checkifcorrect(mb);
  EXPECT_FALSE(mb.corrected);
  EXPECT_EQ(mb.beta(1), 0.0005);
}

}  // namespace
}  // namespace fimres
