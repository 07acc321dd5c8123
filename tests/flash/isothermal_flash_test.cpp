// The isothermal flash through the package's entry point (flash::
// cmp_isothermal): the SPE5 oil about its published bubble point, a C1/C10
// pair whose oil is 95 % C10 (no water slot without water in the flash), the
// reference fluid with water (two and three phases, free water), the warm
// start from stored flash data, and the input and result checks with their
// console reports. Reference values are independent Peng-Robinson
// calculations unless said otherwise.
#include "flash/flash_entry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/stop.hpp"
#include "flash/cubic_eos.hpp"
#include "flash/fluid_setup.hpp"
#include "flash/isothermal_flash.hpp"
#include "flash/numerical_functions.hpp"
#include "package_fluid.hpp"

namespace fimres {
namespace {

using package_fluid::psi_per_bar;
using package_fluid::values;
using flash_variables::Fluid;

constexpr int oil = 1, gas = 2, water = 3;  // slots of the entry
const double t160 = package_fluid::spe5_temperature;  // K (160 F)

struct Slots {
  Array<double, 2> x;
  Array<double, 1> beta = Array<double, 1>(3);
  Array<double, 1> z = Array<double, 1>(3);
  bool converged = false;
  std::string console;

  void flash(double p_bar, double t, const std::vector<double>& feed) {
    x.allocate(static_cast<int>(feed.size()), 3);
    testing::internal::CaptureStdout();
    converged = flash::cmp_isothermal(0, p_bar, t, values(feed), x, beta, z);
    console = testing::internal::GetCapturedStdout();
  }
};

// The reference case's C1, C3, C6, C10 with its water (interaction 0.5).
package_fluid::Setup reference_with_water(int freewater = 0) {
  package_fluid::Setup s = package_fluid::spe5_oil();
  s.hydrocarbons.resize(4);
  s.kij.clear();
  s.includewater = 1;
  s.freewater = freewater;
  s.waterbip = 0.5;
  return s;
}

// The reference oil with a water fraction of 0.58792 of the whole feed.
std::vector<double> oil_and_water_feed() {
  const double w = 0.58792;
  return {0.5 * (1 - w), 0.03 * (1 - w), 0.07 * (1 - w), 0.4 * (1 - w), w};
}

// The SPE5 oil about its published bubble point (2302.3 psia at 160 F).
TEST(FlashIsothermal, Spe5OilAboutItsBubblePoint) {
  package_fluid::set_up(package_fluid::spe5_oil());
  Slots s;
  s.flash(2310.0 / psi_per_bar, t160, package_fluid::spe5_feed);
  EXPECT_TRUE(s.converged);
  EXPECT_EQ(s.beta(oil), 1.0);
  EXPECT_EQ(s.beta(gas), 0.0);
  EXPECT_EQ(s.beta(water), 0.0);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(s.x(i, oil), package_fluid::spe5_feed[static_cast<std::size_t>(i - 1)], 1e-15);
    EXPECT_EQ(s.x(i, gas), s.x(i, oil));  // absent slots take the oil's composition
  }
  EXPECT_EQ(s.z(gas), s.z(oil));

  s.flash(2295.0 / psi_per_bar, t160, package_fluid::spe5_feed);
  EXPECT_TRUE(s.converged);
  EXPECT_NEAR(s.beta(gas), 0.002454, 1e-5);

  s.flash(1500.0 / psi_per_bar, t160, package_fluid::spe5_feed);
  EXPECT_TRUE(s.converged);
  EXPECT_NEAR(s.beta(oil), 0.780316, 1e-6);
  EXPECT_NEAR(s.beta(gas), 0.219684, 1e-6);
  EXPECT_EQ(s.beta(water), 0.0);
  const double k_ref[] = {2.66733, 0.484336, 0.0662067, 0.00613177, 4.52122e-4, 3.17447e-5};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(s.x(i, gas) / s.x(i, oil), k_ref[i - 1], 1e-5 * k_ref[i - 1]) << i;
  }
  EXPECT_EQ(s.console, "");
}

// C1/C10 50/50 at 147 psia and 160 F: the oil holds 95.47 % C10 and stays in
// the oil slot, since without water in the flash no phase is aqueous.
TEST(FlashIsothermal, HeavyOilWithoutWaterStaysOil) {
  package_fluid::Setup s = package_fluid::spe5_oil();
  s.hydrocarbons = {s.hydrocarbons[0], s.hydrocarbons[3]};
  s.kij.clear();
  package_fluid::set_up(s);
  Slots f;
  f.flash(147.0 / psi_per_bar, t160, {0.5, 0.5});
  EXPECT_TRUE(f.converged);
  EXPECT_NEAR(f.beta(oil), 0.52193, 1e-5);
  EXPECT_NEAR(f.beta(gas), 0.47807, 1e-5);
  EXPECT_EQ(f.beta(water), 0.0);
  EXPECT_NEAR(f.x(2, oil), 0.9547, 1e-4);
  EXPECT_GT(f.x(1, gas), 0.99);
}

// The reference fluid with water at 4000 psia: oil and water, no gas; at
// standard conditions the three phases of the three-phase flash; with free
// water the same water fraction.
TEST(FlashIsothermal, ReferenceFluidWithWater) {
  package_fluid::set_up(reference_with_water());
  Slots s;
  s.flash(4000.0 / psi_per_bar, t160, oil_and_water_feed());
  EXPECT_TRUE(s.converged);
  EXPECT_NEAR(s.beta(oil), 0.412972, 1e-6);
  EXPECT_EQ(s.beta(gas), 0.0);
  EXPECT_NEAR(s.beta(water), 0.587028, 1e-6);
  EXPECT_NEAR(s.x(5, oil), 0.00217, 1e-5);
  EXPECT_NEAR(s.x(1, water), 6.0e-6, 0.1e-6);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(s.x(i, gas), s.x(i, oil));
  EXPECT_EQ(s.z(gas), s.z(oil));
  const double beta_w_full = s.beta(water);

  s.flash(1.01325, 288.7, {0.206040, 0.0123624, 0.0288456, 0.164832, 0.58792});
  EXPECT_TRUE(s.converged);
  EXPECT_NEAR(s.beta(gas), 0.223236, 1e-5);
  EXPECT_NEAR(s.beta(water), 0.584637, 1e-5);
  EXPECT_NEAR(s.beta(oil), 0.192126, 1e-5);
  EXPECT_NEAR(s.x(5, gas), 0.01452, 1e-5);

  package_fluid::set_up(reference_with_water(/*freewater=*/1));
  ASSERT_EQ(flash_variables::state.includefreewater, 1);
  s.flash(4000.0 / psi_per_bar, t160, oil_and_water_feed());
  EXPECT_NEAR(s.beta(water), 0.587025, 1e-6);
  EXPECT_NEAR(s.beta(water), beta_w_full, 1e-5);
  EXPECT_NEAR(s.beta(oil) + s.beta(gas) + s.beta(water), 1.0, 1e-12);
}

// The stored flash data of a cell, as the compositional model keeps them:
// K-values of gas and water against oil (three phases), or of the two
// phases present, and the fractions.
void store_warm_start(const Slots& s, flash_variables::Flashoptions& o) {
  const int nc = s.x.size(1);
  auto ratio = [](double a, double b) { return b != 0.0 ? a / b : 0.0; };
  o.kvalue1.allocate(nc);
  o.kvalue2.allocate(nc);
  const int phases = int(s.beta(oil) > 0.0) + int(s.beta(gas) > 0.0) + int(s.beta(water) > 0.0);
  o.fullflash = false;
  o.nphases = phases;
  if (phases == 3) {
    for (int i = 1; i <= nc; ++i) {
      o.kvalue1(i) = ratio(s.x(i, gas), s.x(i, oil));
      o.kvalue2(i) = ratio(s.x(i, water), s.x(i, oil));
    }
    o.beta = {s.beta(gas), s.beta(water)};
  } else {
    const int a = s.beta(oil) > 0.0 ? oil : gas;
    const int b = s.beta(water) > 0.0 ? water : gas;
    for (int i = 1; i <= nc; ++i) o.kvalue1(i) = ratio(s.x(i, a), s.x(i, b));
    o.beta = {s.beta(oil) + s.beta(gas), s.beta(water)};
  }
}

// A warm start from the stored data of a full flash returns its split and
// runs no stability test (the test's work arrays are left alone).
TEST(FlashIsothermal, WarmStartReturnsTheFullFlashSplit) {
  struct Row {
    const char* what;
    int freewater;
    double p_bar, t;
    std::vector<double> feed;
  };
  const Row rows[] = {
      {"two phases", 0, 4000.0 / psi_per_bar, t160, oil_and_water_feed()},
      {"three phases", 0, 1.01325, 288.7, {0.206040, 0.0123624, 0.0288456, 0.164832, 0.58792}},
      {"two phases, free water", 1, 4000.0 / psi_per_bar, t160, oil_and_water_feed()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    package_fluid::set_up(reference_with_water(r.freewater));
    Slots full;
    full.flash(r.p_bar, r.t, r.feed);
    auto& fv = flash_variables::state;
    store_warm_start(full, fv.oilmixture.options);
    fv.tpdy.fill(-99.0);
    Slots warm;
    warm.flash(r.p_bar, r.t, r.feed);
    EXPECT_TRUE(warm.converged);
    for (int k = 1; k <= fv.tpdy.size(1); ++k) EXPECT_EQ(fv.tpdy(k), -99.0);
    for (int s = 1; s <= 3; ++s) {
      EXPECT_NEAR(warm.beta(s), full.beta(s), 1e-8) << s;
      for (int i = 1; i <= 5; ++i) EXPECT_NEAR(warm.x(i, s), full.x(i, s), 1e-8) << s << i;
    }
  }
}

// The rare exits of the two stages. With water in the flash, a two-phase
// stage that finds one phase (the undersaturated oil without water, from the
// Wilson K-values) ends the flash with the feed as one phase. A warm
// three-phase start from K-values of 1 fails all three attempts of the
// three-phase stage and gives exactly the full flash of the same input.
TEST(FlashIsothermal, RareStageExits) {
  package_fluid::set_up(reference_with_water());
  auto& fv = flash_variables::state;
  Fluid& fluid = fv.oilmixture;
  const std::vector<double> oil_only{0.5, 0.03, 0.07, 0.4, 1e-50};
  fluid.z = values(oil_only);
  flash_variables::updatefluidstate(fluid, {t160, 4000.0 / psi_per_bar});
  flash_variables::Materialbalance mb2;
  Array<double, 1> k3, ktrial;
  std::array<double, 2> beta0{0.0, 0.0};
  int status = 0;
  flash::solvemf2(fluid, fluid.properties.kwilson, mb2, k3, ktrial, beta0, status);
  EXPECT_EQ(status, 1);
  flash_variables::Stabilityresults st;
  st.kvalue1 = fluid.properties.kwilson;
  st.stable = false;
  flash_variables::Flashresults r;
  flash_variables::initializeflashresults(r, 5);
  flash::solvemultiphaseflashfull(fluid, st, r);
  EXPECT_EQ(r.nphases, 1);
  EXPECT_EQ(r.beta(1), 1.0);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(r.x(i, 1), fluid.z(i));

  const std::vector<double> feed{0.206040, 0.0123624, 0.0288456, 0.164832, 0.58792};
  Slots full;
  full.flash(1.01325, 288.7, feed);
  ASSERT_GT(full.beta(gas) * full.beta(oil) * full.beta(water), 0.0) << "three phases";
  auto& o = fluid.options;
  o.fullflash = false;
  o.nphases = 3;
  o.kvalue1 = Array<double, 1>(5);
  o.kvalue1.fill(1.0);
  o.kvalue2 = o.kvalue1;
  o.beta = {0.2, 0.6};
  Slots warm;
  warm.flash(1.01325, 288.7, feed);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(warm.beta(p), full.beta(p)) << p;
    EXPECT_EQ(warm.z(p), full.z(p)) << p;
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(warm.x(i, p), full.x(i, p)) << p << " " << i;
  }
}

// A stored count of 0 leaves no phase: the entry counts the flash as a
// problem, prints nothing, and goes on.
TEST(FlashIsothermal, WarmStartWithoutPhasesIsCounted) {
  package_fluid::set_up(reference_with_water());
  auto& o = flash_variables::state.oilmixture.options;
  o.fullflash = false;
  o.nphases = 0;
  flash::flash_problems = {};
  Slots s;
  {
    const flash::FlashOfCell of_cell(17);
    s.flash(100.0, 350.0, oil_and_water_feed());
  }
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(s.beta(p), 0.0);
  EXPECT_EQ(s.console, "");
  EXPECT_EQ(flash::flash_problems.count, 1);
  EXPECT_EQ(flash::flash_problems.block, 17);
  EXPECT_EQ(flash::flash_problems.worst_result(), "no phase");
  EXPECT_EQ(flash::flash_cell, 0);  // the scope ended
  flash::flash_problems = {};
}

// Invalid input: the report lines, then "Invalid Input to flash routine",
// and the run ends with status 1.
TEST(FlashIsothermal, InvalidInputEndsTheRun) {
  struct Row {
    const char* what;
    double p, t;
    std::vector<double> z;
    std::string lines;
  };
  const Row rows[] = {
      {"zero pressure", 0.0, 344.5, {0.5, 0.5},
       "Negative or zero pressure: 0\nTemperature: 344.5\nComposition: 0.5 0.5\n"},
      {"negative pressure and fraction", -1.0, 344.5, {-0.1, 1.1},
       "Negative or zero pressure: -1\nTemperature: 344.5\nComposition: -0.1 1.1\n"},
      {"negative fraction", 100.0, 344.5, {-0.2, 0.0},
       "Pressure: 100\nTemperature: 344.5\nNegative composition: -0.2 0\n"},
      {"all fractions zero", 100.0, 344.5, {0.0, 0.0},
       "Pressure: 100\nTemperature: 344.5\nAll components have z = 0 0 0\n"},
      {"zero temperature", 100.0, 0.0, {0.5, 0.0},
       "Pressure: 100\nNegative or zero temperature: 0\nComposition: 0.5 1e-50\n"},
      {"zero pressure and temperature", 0.0, 0.0, {0.5, 0.5},
       "Negative or zero pressure: 0\nTemperature: 0\nComposition: 0.5 0.5\n"
       "Pressure: 0\nNegative or zero temperature: 0\nComposition: 0.5 0.5\n"},
  };
  for (const Row& r : rows) {
    Array<double, 2> x(2, 3);
    Array<double, 1> beta(3), z(3);
    testing::internal::CaptureStdout();
    try {
      flash::cmp_isothermal(0, r.p, r.t, values(r.z), x, beta, z);
      ADD_FAILURE() << r.what << ": returned";
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.code(), 1) << r.what;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              r.lines + "Invalid Input to flash routine\n")
        << r.what;
  }
}

// Zero pressure, with the program's stop hook: the process exits with status 1.
void flash_at_zero_pressure() {
  set_stop_hook([](int code) { std::exit(code); });
  Array<double, 2> x(2, 3);
  Array<double, 1> beta(3), z(3);
  flash::cmp_isothermal(0, 0.0, 300.0, values({0.5, 0.5}), x, beta, z);
}

TEST(FlashIsothermalDeathTest, InvalidInputExitsWithStatusOne) {
  EXPECT_EXIT(flash_at_zero_pressure(), testing::ExitedWithCode(1), "");
}

// The result check: fractions in [0, 1], Z in [0, 100], mole fractions in
// [0, 1], at least one phase. A failed check prints nothing: the flash is
// counted, and the values come back as they are. Of many failed flashes the
// count keeps the one furthest outside its range, with its cell, pressure
// and temperature, for the one line of the step attempt.
TEST(FlashIsothermal, ResultCheckCountsFailedFlashesAndKeepsTheWorst) {
  struct Row {
    const char* what;
    std::vector<double> beta, z;
    double x11;
    int ok;
    const char* worst;  // the result in words
  };
  const Row rows[] = {
      {"valid", {0.4, 0.6, 0.0}, {0.9, 0.8, 0.0}, 0.5, 1, ""},
      {"fraction above 1",
       {1.0000001, 0.0, 0.0},
       {0.9, 0.8, 0.0},
       0.5,
       0,
       "oil phase fraction 1.0000001"},
      {"Z of 100", {1.0, 0.0, 0.0}, {100.0, 0.8, 0.0}, 0.5, 1, ""},
      {"Z above 100", {1.0, 0.0, 0.0}, {100.0001, 0.8, 0.0}, 0.5, 0, "oil Z-factor 100.0001"},
      {"NaN fraction", {std::nan(""), 0.6, 0.0}, {0.9, 0.8, 0.0}, 0.5, 0, "oil phase fraction nan"},
      {"no phase", {0.0, 0.0, 0.0}, {0.9, 0.8, 0.0}, 0.5, 0, "no phase"},
      {"negative mole fraction",
       {0.4, 0.6, 0.0},
       {0.9, 0.8, 0.0},
       -1e-3,
       0,
       "oil mole fraction of component 1 -0.001"},
      {"gas fraction far below 0",
       {1.0, -2.5, 0.0},
       {0.9, 0.8, 0.0},
       0.5,
       0,
       "gas phase fraction -2.5"},
  };
  auto check = [](const Row& r, int cell, double p) {
    Array<double, 2> x(2, 3);
    x.fill(0.5);
    x(1, 1) = r.x11;
    const Array<double, 1> beta = values(r.beta);
    const Array<double, 1> z = values(r.z);
    int ok = -1;
    const flash::FlashOfCell of_cell(cell);
    testing::internal::CaptureStdout();
    flash::checkresults(x, beta, z, ok);
    flash::writeproblems(p, 350.0, values({0.5, 0.5}), x, beta, z, ok);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << r.what;
    return ok;
  };
  for (const Row& r : rows) {
    flash::flash_problems = {};
    EXPECT_EQ(check(r, 5, 100.0), r.ok) << r.what;
    EXPECT_EQ(flash::flash_problems.count, 1 - r.ok) << r.what;
    if (r.ok == 0) {
      EXPECT_EQ(flash::flash_problems.worst_result(), r.worst) << r.what;
    }
  }
  // Every failed row in turn: the count is theirs, the worst the NaN (first
  // of the infinitely far ones), kept with its cell and pressure.
  flash::flash_problems = {};
  for (int cell = 1; cell <= static_cast<int>(std::size(rows)); ++cell) {
    check(rows[cell - 1], cell, 100.0 + cell);
  }
  EXPECT_EQ(flash::flash_problems.count, 6);
  EXPECT_EQ(flash::flash_problems.worst_result(), "oil phase fraction nan");
  EXPECT_EQ(flash::flash_problems.block, 5);
  EXPECT_EQ(flash::flash_problems.p, 105.0);
  EXPECT_EQ(flash::flash_problems.t, 350.0);
  flash::flash_problems = {};
}

// Absent phases: a lone vapour lends its composition and Z to the oil and
// water slots; with neither oil nor gas both take the feed with Z = 1.
TEST(FlashIsothermal, AbsentPhasesAreFilled) {
  const Array<double, 1> feed = values({0.3, 0.7});
  Array<double, 2> x(2, 3);
  x(1, gas) = 0.9;
  x(2, gas) = 0.1;
  Array<double, 1> z = values({0.0, 0.85, 0.0});
  flash::dealwithnonpresentphases(feed, values({0.0, 1.0, 0.0}), x, z);
  for (const int s : {oil, water}) {
    EXPECT_EQ(x(1, s), 0.9);
    EXPECT_EQ(z(s), 0.85);
  }
  x.fill(0.0);
  z = values({0.0, 0.0, 1.3});
  flash::dealwithnonpresentphases(feed, values({0.0, 0.0, 1.0}), x, z);
  for (const int s : {oil, gas}) {
    EXPECT_EQ(x(2, s), 0.7);
    EXPECT_EQ(z(s), 1.0);
  }
  EXPECT_EQ(z(water), 1.3);
}

}  // namespace
}  // namespace fimres

namespace fimres {
namespace {

using package_fluid::fugacity_gap;

// Feeds of the gas-injection case with water in the flash next to its
// injector near day 350 (160 F, about 3100 psia): water, and a hydrocarbon
// phase close to its critical point that splits into gas and oil barely
// apart (tangent-plane distances of -1e-5 to -1e-4). From the first start
// the three-phase flash's secant and substitution both fell into the trivial
// solution (gas = oil), and the loose stage-1 split came back unconverged;
// the flash now fails that start, and the next one finds the split. The
// answer: three phases, converged, equal fugacities.
TEST(FlashIsothermal, NearCriticalGasAndOilBesideWater) {
  package_fluid::set_up(reference_with_water());
  const double t = 344.26112023091628;  // K
  const std::vector<std::pair<double, std::vector<double>>> feeds{
      {219.55728837752883,  // bar
       {0.35297906866299594, 0.082746495713697479, 0.01722127592112763, 0.029821641267743299,
        0.5172315184344356}},
      {213.25862065613916,
       {0.35043949394803492, 0.083873064637809538, 0.016754747923549949, 0.025495936047633144,
        0.52343675744297258}},
      {213.30270818232444,
       {0.34836411403243056, 0.082707719303827171, 0.016876309136960563, 0.027361375379798866,
        0.52469048214698288}},
  };
  const Fluid& fluid = flash_variables::state.oilmixture;
  for (const auto& [p, z] : feeds) {
    SCOPED_TRACE("p = " + std::to_string(p) + " bar");
    Slots s;
    s.flash(p, t, z);
    EXPECT_TRUE(s.converged) << s.console;
    EXPECT_GT(s.beta(oil), 0.1);
    EXPECT_GT(s.beta(gas), 0.1);
    EXPECT_GT(s.beta(water), 0.5);
    EXPECT_NEAR(s.beta(oil) + s.beta(gas) + s.beta(water), 1.0, 1e-12);
    Array<double, 1> xo(5), xg(5), xw(5);
    for (int i = 1; i <= 5; ++i) {
      xo(i) = s.x(i, oil);
      xg(i) = s.x(i, gas);
      xw(i) = s.x(i, water);
      EXPECT_NEAR(s.beta(oil) * xo(i) + s.beta(gas) * xg(i) + s.beta(water) * xw(i), z[i - 1],
                  1e-10)
          << "component " << i;
    }
    EXPECT_LT(fugacity_gap(fluid, xo, xg), 1e-9);
    EXPECT_LT(fugacity_gap(fluid, xo, xw), 1e-9);
    EXPECT_GT(std::abs(xo(1) - xg(1)), 1e-3) << "gas and oil apart";
  }
}

// ---- Near-critical splits ------------------------------------------------------
//
// The injector block's fluid of the version-"2" example (cases/compositional-
// eos-v2) at 160 F: C1, C3, C6, C10 as below, no interaction coefficients.
// It splits up to about 3196 psia, the two phases ever closer: at 3192.5 psia
// the sum of (ln K)^2 is 0.071, below the 0.1 with which a trivial split used
// to be recognised. Reference: an independent Peng-Robinson calculation
// (tests/flash/near_critical_reference.py: 30-digit arithmetic, Newton on
// ln K and the vapour fraction, cubic root of least Gibbs energy; stability
// by tangent-plane minimisation from the Wilson, reciprocal Wilson and both
// phase compositions, all stationary points non-negative at 3197.5 psia).
const std::vector<double> near_critical_feed{0.73228957, 0.17133248, 0.03547877, 0.06089918};

package_fluid::Setup near_critical_fluid(int includewater) {
  package_fluid::Setup s = package_fluid::spe5_oil();
  s.hydrocarbons.resize(4);
  s.kij.clear();
  s.includewater = includewater;
  s.waterbip = 0.5;
  return s;
}

// Mass density over P/(RT) of slot s: molar mass over Z.
double density_of(const Slots& s, int slot, const Fluid& fluid) {
  double mw = 0.0;
  for (int i = 1; i <= s.x.size(1); ++i) mw += s.x(i, slot) * fluid.parameters.mw(i);
  return mw / s.z(slot);
}

Array<double, 1> slot_column(const Slots& s, int slot) {
  Array<double, 1> c(s.x.size(1));
  for (int i = 1; i <= c.size(1); ++i) c(i) = s.x(i, slot);
  return c;
}

TEST(FlashIsothermal, NearCriticalSplitIsKept) {
  package_fluid::set_up(near_critical_fluid(0));
  const Fluid& fluid = flash_variables::state.oilmixture;
  struct Row {
    double p_psia;
    double beta_gas;  // 0: one stable phase
  };
  const Row rows[] = {{3185.0, 0.313109630797},   // sum (ln K)^2 0.148
                      {3190.0, 0.257806019919},   // 0.097
                      {3192.5, 0.211393524359},   // 0.071
                      {3195.0, 0.132319759066},   // 0.046
                      {3197.5, 0.0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.p_psia) + " psia");
    Slots s;
    s.flash(r.p_psia / psi_per_bar, t160, near_critical_feed);
    EXPECT_TRUE(s.converged) << s.console;
    EXPECT_EQ(s.console, "");
    if (r.beta_gas == 0.0) {
      EXPECT_EQ(s.beta(oil) + s.beta(gas), 1.0);
      EXPECT_EQ(s.beta(oil) * s.beta(gas), 0.0) << "one phase";
      continue;
    }
    EXPECT_NEAR(s.beta(gas), r.beta_gas, 1e-6);
    EXPECT_NEAR(s.beta(oil), 1.0 - r.beta_gas, 1e-6);
    EXPECT_LT(package_fluid::fugacity_gap(fluid, slot_column(s, oil), slot_column(s, gas)), 1e-8);
    EXPECT_GT(density_of(s, oil, fluid), density_of(s, gas, fluid)) << "the oil is the denser";
  }
}

// Water beside the near-critical pair: half of the feed water (interaction
// 0.5 with every hydrocarbon), 3190 psia, where the gas and oil have a sum
// of (ln K)^2 of 0.074. Reference as above, three phases (Newton on both sets
// of ln K and the two fractions). The three-phase balance inside the flash
// stops at a residual of 1e-10, which leaves gaps of log fugacity of that
// size and, this close to the critical pair, moves the gas fraction by
// 2.6e-6; 1e-5 holds it (the fraction changes by 0.036 from 3185 psia).
TEST(FlashIsothermal, NearCriticalPairBesideWaterIsKept) {
  package_fluid::set_up(near_critical_fluid(1));
  const Fluid& fluid = flash_variables::state.oilmixture;
  std::vector<double> feed;
  for (const double f : near_critical_feed) feed.push_back(0.5 * f);
  feed.push_back(0.5);
  Slots s;
  s.flash(3190.0 / psi_per_bar, t160, feed);
  EXPECT_TRUE(s.converged) << s.console;
  EXPECT_NEAR(s.beta(gas), 0.113164658537, 1e-5);
  EXPECT_NEAR(s.beta(water), 0.498731943222, 1e-6);
  EXPECT_LT(package_fluid::fugacity_gap(fluid, slot_column(s, oil), slot_column(s, gas)), 1e-8);
  EXPECT_LT(package_fluid::fugacity_gap(fluid, slot_column(s, oil), slot_column(s, water)), 1e-8);
  EXPECT_GT(density_of(s, oil, fluid), density_of(s, gas, fluid));
}

}  // namespace
}  // namespace fimres
