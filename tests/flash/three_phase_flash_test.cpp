// Three-phase flashes. The reference case's C1, C3, C6 and C10 with its water
// (water interaction 0.5 with every hydrocarbon), Peng-Robinson, at 288.7 K
// and 1.01325 bar: the full flash and the free-water flash against an
// independent Peng-Robinson calculation, with equal fugacities of every
// component in every phase and a closed material balance. Then the result
// codes of the free-water flash, the edge cases of the full flash and its
// finishing step.
#include "flash/three_phase_flash.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "flash/cubic_eos.hpp"
#include "flash/fluid_setup.hpp"
#include "package_fluid.hpp"

namespace fimres {
namespace {

using flash_variables::Eosresults;
using flash_variables::Fluid;
using flash_variables::Materialbalance;
using flash_variables::Thermodynamicstate;
namespace full_slot = three_phase_flash::full_slot;
namespace fw_slot = three_phase_flash::free_water_slot;

constexpr int nc = 5;
const std::vector<double> feed{0.206040, 0.0123624, 0.0288456, 0.164832, 0.58792};
constexpr double t_std = 288.7;      // K
constexpr double p_std = 1.01325;    // bar

// Independent Peng-Robinson calculation of the equilibrium, water last.
const std::vector<double> y_ref{0.917972, 0.048964, 0.017589, 0.000956, 0.014519};
const std::vector<double> x_ref{0.0058052, 0.0074521, 0.129702, 0.856825, 0.00021598};
constexpr double beta_v_ref = 0.223236;
constexpr double beta_w_ref = 0.584637;
constexpr double beta_l_ref = 0.192126;

// The reference fluid with water at standard conditions.
Fluid& reference_fluid(int freewater = 0) {
  package_fluid::Setup s = package_fluid::spe5_oil();
  s.hydrocarbons.resize(4);
  s.kij.clear();
  s.includewater = 1;
  s.freewater = freewater;
  s.waterbip = 0.5;
  package_fluid::set_up(s);
  Fluid& fluid = flash_variables::state.oilmixture;
  fluid.z = package_fluid::values(feed);
  flash_variables::updatefluidstate(fluid, Thermodynamicstate{t_std, p_std});
  return fluid;
}

// Start K-values within a factor 2 of the answer: y/x and w/x.
Array<double, 2> start_k() {
  const double ky[nc] = {250.0, 4.0, 0.2, 0.0006, 40.0};
  const double kw[nc] = {5e-7, 1e-12, 1e-15, 1e-20, 8000.0};
  Array<double, 2> k(nc, 2);
  for (int i = 1; i <= nc; ++i) {
    k(i, 1) = ky[i - 1];
    k(i, 2) = kw[i - 1];
  }
  return k;
}

using package_fluid::fugacity_gap;

TEST(FlashThreePhase, ReferenceFluidWithWaterAtStandardConditions) {
  Fluid& fluid = reference_fluid();
  Materialbalance mb;
  int failed = -1;
  three_phase_flash::solvethreephaseflash(fluid, start_k(), {0.2, 0.6}, mb, failed);
  ASSERT_EQ(failed, 0);
  EXPECT_TRUE(mb.converged);
  EXPECT_NEAR(mb.beta(full_slot::y), beta_v_ref, 1e-5);
  EXPECT_NEAR(mb.beta(full_slot::w), beta_w_ref, 1e-5);
  EXPECT_NEAR(mb.beta(full_slot::x), beta_l_ref, 1e-5);
  for (int i = 1; i <= nc; ++i) {
    const auto c = static_cast<std::size_t>(i - 1);
    // Half a unit of the reference's last digit (y of C10 has three).
    const double y_tol = i == 4 ? 5e-7 : 2e-5 * y_ref[c];
    EXPECT_NEAR(mb.y(i), y_ref[c], y_tol) << i;
    EXPECT_NEAR(mb.x(i), x_ref[c], 2e-5 * x_ref[c]) << i;
    // The three-phase Rachford-Rice solve stops at a residual of 1e-10.
    EXPECT_NEAR(mb.beta(1) * mb.y(i) + mb.beta(2) * mb.w(i) + mb.beta(3) * mb.x(i), feed[c],
                1e-10)
        << i;
  }
  // Peng-Robinson's own water vapour pressure sets the water in the vapour.
  EXPECT_NEAR(mb.y(nc), 0.01452, 1e-5);
  EXPECT_NEAR(mb.w(1), 2.05e-9, 0.01e-9);
  EXPECT_NEAR(mb.w(nc), 1.0 - 2e-9, 1e-10);
  EXPECT_LT(fugacity_gap(fluid, mb.x, mb.y), 1e-9);
  EXPECT_LT(fugacity_gap(fluid, mb.x, mb.w), 1e-9);
}


// The free-water flash of the same feed finds the same three phases: the full
// flash's aqueous phase holds only 2e-9 hydrocarbon.
TEST(FlashThreePhase, FreeWaterFlashMatchesTheFullFlash) {
  Fluid& fluid = reference_fluid(/*freewater=*/1);
  ASSERT_EQ(flash_variables::state.includefreewater, 1);
  Materialbalance full;
  int failed = -1;
  three_phase_flash::solvethreephaseflash(fluid, start_k(), {0.2, 0.6}, full, failed);
  ASSERT_EQ(failed, 0);

  const Array<double, 2> k2 = start_k();
  Array<double, 1> k(nc);
  for (int i = 1; i <= nc; ++i) k(i) = k2(i, 1);
  Materialbalance mb;
  int code = -1;
  three_phase_flash::solvethreephasefreewaterflash(fluid, k, {/*vapour water=*/0.025,
                                                              /*liquid water=*/0.0004},
                                                   mb, code);
  ASSERT_EQ(code, three_phase_flash::three_phases);
  EXPECT_TRUE(mb.converged);
  EXPECT_NEAR(mb.beta(fw_slot::vapour), full.beta(full_slot::y), 1e-6);
  EXPECT_NEAR(mb.beta(fw_slot::liquid), full.beta(full_slot::x), 1e-6);
  EXPECT_NEAR(mb.beta(fw_slot::water), full.beta(full_slot::w), 1e-6);
  for (int i = 1; i < nc; ++i) EXPECT_EQ(mb.w(i), 0.0) << i;
  EXPECT_EQ(mb.w(nc), 1.0);
  for (int i = 1; i <= nc; ++i) {
    const auto c = static_cast<std::size_t>(i - 1);
    EXPECT_NEAR(mb.y(i), full.y(i), 1e-6 * full.y(i) + 1e-8) << i;
    EXPECT_NEAR(mb.x(i), full.x(i), 1e-6 * full.x(i) + 1e-8) << i;
    EXPECT_NEAR(mb.beta(1) * mb.y(i) + mb.beta(2) * mb.x(i) + mb.beta(3) * mb.w(i), feed[c],
                1e-10)
        << i;
  }
  EXPECT_LT(fugacity_gap(fluid, mb.x, mb.y), 1e-9);
  EXPECT_LT(fugacity_gap(fluid, mb.x, mb.w), 1e-9);  // water alone is in both
}

// Codes given before any iteration; the result then holds no compositions.
TEST(FlashThreePhase, FreeWaterFlashWithoutAFreeWaterSplit) {
  Fluid& fluid = reference_fluid(1);
  struct Row {
    const char* what;
    std::vector<double> k;
    std::array<double, 2> start;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Row& row : {
           Row{"every hydrocarbon K above kw1", {250.0, 4.0, 2.0, 1.5, 40.0}, {0.025, 0.0004}},
           Row{"every hydrocarbon K below kw1", {0.9, 0.5, 0.2, 0.0006, 40.0}, {0.025, 0.0004}},
           Row{"liquid of pure water", {250.0, 4.0, 0.2, 0.0006, 40.0}, {0.025, 1.0}},
           Row{"both phases pure water", {250.0, 4.0, 0.2, 0.0006, 40.0}, {1.0, 1.0}},
           Row{"infinite K", {inf, inf, inf, inf, 40.0}, {0.025, 0.0004}},
       }) {
    Materialbalance mb;
    mb.x.allocate(nc);
    int code = -1;
    three_phase_flash::solvethreephasefreewaterflash(fluid, package_fluid::values(row.k),
                                                     row.start, mb, code);
    EXPECT_EQ(code, three_phase_flash::no_free_water) << row.what;
    EXPECT_FALSE(mb.x.allocated()) << row.what;
    EXPECT_FALSE(mb.converged) << row.what;
  }
  // Water alone: nothing to straddle.
  Fluid water;
  water.z = package_fluid::values({1.0});
  Materialbalance mb;
  int code = -1;
  three_phase_flash::solvethreephasefreewaterflash(water, package_fluid::values({1.0}),
                                                   {0.5, 0.001}, mb, code);
  EXPECT_EQ(code, three_phase_flash::no_free_water);
  EXPECT_EQ(three_phase_flash::checkpresenceaqueousphase(Array<double, 1>(0), 1.0),
            three_phase_flash::no_free_water);
  EXPECT_EQ(three_phase_flash::checkpresenceaqueousphase(package_fluid::values({2.0, 0.5}), 1.0),
            three_phase_flash::three_phases);
}

// The result test of the free-water flash: water balance for the free water,
// then the codes. x is given at twice its size to show the normalisation.
TEST(FlashThreePhase, FreeWaterResultTest) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    double zw, xw, yw, beta_v;
    int code_in, code;
    double beta_w, beta_l;
  };
  const Row rows[] = {
      {0.5, 0.01, 0.05, 0.3, 0, 0, 0.48282828282828283, 0.21717171717171718},
      {0.2, 0.5, 0.0, 0.5, 0, 2, -0.1, 0.6},     // free water negative and smallest
      {0.55, 0.5, 0.0, -0.2, 0, 1, -0.1, 1.3},   // the vapour negative: not the smallest
      {0.5, 0.01, 0.05, 1.0, 0, 1, 0.45 / 0.99, -0.45 / 0.99},  // no liquid left
      {0.5, 0.01, 0.05, nan, 0, 1, nan, nan},    // NaN vapour fraction
      {0.5, 0.01, 0.05, 0.3, 1, 1, 0.48282828282828283, 0.21717171717171718},  // 1 stays
  };
  Fluid fluid;
  three_phase_flash::state.mixture = &fluid;
  auto& mb = three_phase_flash::state.threephasemb;
  for (const Row& r : rows) {
    fluid.z = package_fluid::values({1.0 - r.zw, r.zw});
    mb.x = package_fluid::values({2.0 * (1.0 - r.xw), 2.0 * r.xw});
    mb.y = package_fluid::values({1.0 - r.yw, r.yw});
    mb.beta(1) = r.beta_v;
    int code = r.code_in;
    three_phase_flash::setflashresults(code);
    EXPECT_EQ(code, r.code) << r.zw << " " << r.beta_v;
    EXPECT_DOUBLE_EQ(mb.x(2), r.xw);
    if (std::isnan(r.beta_w)) continue;
    EXPECT_NEAR(mb.beta(fw_slot::water), r.beta_w, 1e-15) << r.zw << " " << r.beta_v;
    EXPECT_NEAR(mb.beta(fw_slot::liquid), r.beta_l, 1e-15) << r.zw << " " << r.beta_v;
  }
  // A code of 2 leaves the split alone.
  mb.beta(2) = 0.123;
  int code = 2;
  three_phase_flash::setflashresults(code);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(mb.beta(2), 0.123);
  three_phase_flash::state.mixture = nullptr;
}

// A K set of 1 makes its phase a copy of x: both stage-1 runs are trivial and
// the flash fails, unconverged, with the last stage-1 split.
TEST(FlashThreePhase, TrivialStartFails) {
  Fluid& fluid = reference_fluid();
  for (const int set : {1, 2}) {
    Array<double, 2> k = start_k();
    for (int i = 1; i <= nc; ++i) k(i, set) = 1.0;
    Materialbalance mb;
    int failed = 0;
    three_phase_flash::solvethreephaseflash(fluid, k, {0.2, 0.6}, mb, failed);
    EXPECT_EQ(failed, 1) << set;
    EXPECT_FALSE(mb.converged) << set;
    const auto& last = three_phase_flash::state.threephasemb;
    for (int i = 1; i <= nc; ++i) EXPECT_EQ(mb.x(i), last.x(i));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(mb.beta(i), last.beta(i));
  }
}

// Trivial: either set equal to 1, or the two sets equal, within 1e-8 on the
// sum of squared logarithms; a set close to 1 but distinct (a near-critical
// pair, sum 0.08) is a split.
TEST(FlashThreePhase, TrivialSolutions) {
  struct Row {
    std::vector<double> lambda;
    bool trivial;
  };
  for (const Row& r : {Row{{}, true}, Row{{5e-5, 5e-5, 2.0, 1.0}, true},
                       Row{{2.0, 1.0, 5e-5, -5e-5}, true}, Row{{2.0, 1.0, 2.0, 1.00005}, true},
                       Row{{0.2, 0.2, 2.0, 1.0}, false}, Row{{2.0, 1.0, -2.0, 1.01}, false},
                       Row{{2.0, 1.0, -2.0, -1.2}, false}, Row{{3.0, 0.0, -1.0, 0.0}, false}}) {
    EXPECT_EQ(three_phase_flash::issolutiontrivial(package_fluid::values(r.lambda)), r.trivial)
        << r.lambda.size();
  }
}

// A start K-value of 0 is clipped to 1e-50, so the flash still finds the split.
// ln K = 400 gives 1e100 in a clipped evaluation and exp(400) in an unclipped one.
TEST(FlashThreePhase, KValueClipping) {
  Fluid& fluid = reference_fluid();
  Array<double, 2> k = start_k();
  k(4, 2) = 0.0;
  Materialbalance mb;
  int failed = -1;
  three_phase_flash::solvethreephaseflash(fluid, k, {0.2, 0.6}, mb, failed);
  ASSERT_EQ(failed, 0);
  EXPECT_NEAR(mb.beta(full_slot::w), beta_w_ref, 1e-5);

  auto& s = three_phase_flash::state;
  s.mixture = &fluid;
  s.dim = nc;
  s.beta = {0.2, 0.6};
  Array<double, 1> lambda(2 * nc), g(2 * nc);
  for (int i = 1; i <= nc; ++i) {
    lambda(i) = std::log(k(i, 1));
    lambda(nc + i) = std::log(std::max(k(i, 2), 1e-30));
  }
  lambda(1) = 400.0;
  lambda(nc + 4) = -std::numeric_limits<double>::infinity();
  three_phase_flash::calculatethreephaseflashfp(g, lambda);
  EXPECT_EQ(s.k(1, 1), 1e100);
  EXPECT_EQ(s.k(4, 2), 1e-50);
  three_phase_flash::calculatethreephaseflashof(g, lambda);
  EXPECT_EQ(s.k(1, 1), std::exp(400.0));
  EXPECT_EQ(s.k(4, 2), 0.0);
  s.mixture = nullptr;
}

TEST(FlashThreePhase, Finishing) {
  Materialbalance mb;
  mb.x = package_fluid::values({1.5, 0.5});      // sums to 2: halved
  mb.y = package_fluid::values({0.5, -0.5});     // sums to 0: unchanged
  mb.w = package_fluid::values({0.25, 0.75});
  mb.beta = package_fluid::values({0.3, 0.2, 0.5});
  three_phase_flash::finishflash(mb);
  EXPECT_EQ(mb.x(1), 0.75);
  EXPECT_EQ(mb.x(2), 0.25);
  EXPECT_EQ(mb.y(1), 0.5);
  EXPECT_EQ(mb.y(2), -0.5);
  EXPECT_EQ(mb.w(2), 0.75);
  EXPECT_DOUBLE_EQ(mb.beta(1), 0.3);
  EXPECT_DOUBLE_EQ(mb.beta(2), 0.2);
  EXPECT_DOUBLE_EQ(mb.beta(3), 0.5);
  // Magnitudes over the plain sum.
  mb.beta = package_fluid::values({-0.1, 0.6, 0.5});
  three_phase_flash::finishflash(mb);
  EXPECT_DOUBLE_EQ(mb.beta(1), 0.1);
  EXPECT_DOUBLE_EQ(mb.beta(2), 0.6);
}

}  // namespace
}  // namespace fimres
