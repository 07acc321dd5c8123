// The package's enthalpies and isenthalpic flash: the system enthalpy of a
// split (the saturated-water pair, the general rule, absent slots), the
// temperature searches on residuals whose roots are known (start already
// on target, the guards of the first step, a linear residual, the first
// bracketing pass of the Muller search), a fluid of one component whose
// critical-temperature interval is empty, and the entry's input check.
#include "flash/isenthalpic_flash.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/stop.hpp"
#include "flash/flash_entry.hpp"
#include "flash/fluid_setup.hpp"
#include "flash/isenthalpic_functions.hpp"
#include "flash/system_enthalpy.hpp"
#include "flash/water_saturation.hpp"
#include "package_fluid.hpp"

namespace fimres {
namespace {

using flash_variables::Fluid;
using package_fluid::values;

constexpr int nc = 5;  // the reference hydrocarbons and water

// The reference case's C1, C3, C6, C10 with its water (interaction 0.5).
Fluid& reference_with_water() {
  package_fluid::Setup s = package_fluid::spe5_oil();
  s.hydrocarbons.resize(4);
  s.kij.clear();
  s.includewater = 1;
  s.waterbip = 0.5;
  package_fluid::set_up(s);
  return flash_variables::state.oilmixture;
}

// Columns of x (nc, 3) all equal to `column`.
Array<double, 2> columns(const std::vector<double>& column) {
  Array<double, 2> x(static_cast<int>(column.size()), 3);
  for (int p = 1; p <= 3; ++p) {
    for (int i = 1; i <= x.size(1); ++i) x(i, p) = column[static_cast<std::size_t>(i - 1)];
  }
  return x;
}

// ---------------------------------------------------------------------------
// System enthalpy

// Two slots of pure water are the saturated pair at T (and the fluid keeps
// its pressure and feed); three such slots, or the same two with water out
// of the flash, take the general rule, which prices every slot by the
// equation of state's own root: equal compositions, equal enthalpies.
TEST(FlashSystemEnthalpy, SaturatedPairAndGeneralRule) {
  Fluid& fluid = reference_with_water();
  const double t = 450.0, p = 20.0;  // K, bar
  fluid.z = values({0.2, 0.1, 0.1, 0.1, 0.5});
  flash_variables::updatefluidstate(fluid, {t, p});
  const Array<double, 2> water = columns({0.0, 0.0, 0.0, 0.0, 1.0});
  Array<double, 1> hphase(3);
  double h = 0.0;

  phase_properties::calculatesystementhalpy(fluid, t, water, values({0.0, 0.3, 0.7}), hphase, h);
  const std::vector<double> pair{hphase(1), hphase(2), hphase(3), h};
  double h_l = 0.0, h_v = 0.0;
  flash::cmp_waterenthalpy(0.0, t, 1, h_l, h_v);
  EXPECT_EQ(pair[0], 0.0);
  EXPECT_DOUBLE_EQ(pair[1], h_v);
  EXPECT_DOUBLE_EQ(pair[2], h_l);
  EXPECT_DOUBLE_EQ(pair[3], 0.3 * h_v + 0.7 * h_l);
  EXPECT_GT(h_v - h_l, 30000.0) << "latent heat at 450 K, J/mol";

  fluid.z = values({0.2, 0.1, 0.1, 0.1, 0.5});
  flash_variables::updatefluidstate(fluid, {t, p});
  phase_properties::calculatesystementhalpy(fluid, t, water, values({0.2, 0.3, 0.5}), hphase, h);
  EXPECT_EQ(fluid.state.pressure, p);
  EXPECT_EQ(fluid.z(1), 0.2);
  EXPECT_EQ(hphase(1), hphase(2));
  EXPECT_EQ(hphase(2), hphase(3));
  EXPECT_NEAR(h, hphase(1), 1e-9 * std::abs(h));
  EXPECT_NEAR(hphase(1), h_l, 0.05 * std::abs(h_l)) << "liquid at 20 bar and 450 K";

  // A fraction of 1e-301 is absent; no slot present gives nothing.
  const Array<double, 2> mixed = columns({0.5, 0.1, 0.1, 0.3, 0.0});
  phase_properties::calculatesystementhalpy(fluid, t, mixed, values({1e-301, 0.4, 0.6}), hphase, h);
  EXPECT_EQ(hphase(1), 0.0);
  EXPECT_NE(hphase(2), 0.0);
  phase_properties::calculatesystementhalpy(fluid, t, mixed, values({0.0, 0.0, 0.0}), hphase, h);
  EXPECT_EQ(h, 0.0);
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(hphase(s), 0.0);

  // Without water in the flash the last component is C10, not water.
  package_fluid::Setup s = package_fluid::spe5_oil();
  s.hydrocarbons.resize(4);
  s.kij.clear();
  package_fluid::set_up(s);
  Fluid& oil = flash_variables::state.oilmixture;
  oil.z = values({0.0, 0.0, 0.0, 1.0});
  flash_variables::updatefluidstate(oil, {t, p});
  phase_properties::calculatesystementhalpy(oil, t, columns({0.0, 0.0, 0.0, 1.0}),
                                            values({0.0, 0.3, 0.7}), hphase, h);
  EXPECT_EQ(hphase(1), 0.0);
  EXPECT_EQ(hphase(2), hphase(3));
}

// ---------------------------------------------------------------------------
// Temperature searches on residuals with known roots

std::vector<double> evaluated;  // temperatures the residual was evaluated at
double slope = 1.0;             // J/(mol K)
double root = 400.0;            // K

double linear(double t) {
  evaluated.push_back(t);
  return slope * (t - root);
}

// A fluid of pure water whose one-phase split prices the first step: its
// heat capacity is the water's constant 33.6 J/(mol K).
void searches_fixture() {
  Fluid& fluid = reference_with_water();
  fluid.z = values({0.0, 0.0, 0.0, 0.0, 1.0});
  flash::mixture = &fluid;
  auto& split = flash::phasesplit;
  split = flash_variables::Flashresults{};
  flash_variables::initializeflashresults(split, nc);
  split.nphases = 1;
  split.beta(1) = 1.0;
  split.x(nc, 1) = 1.0;
  evaluated.clear();
}

TEST(FlashIsenthalpicSearch, SecantSearch) {
  struct Row {
    const char* what;
    double slope, root, t0, inverse_slope;
    double second_t;  // where the second evaluation lands
    int evaluations;
  };
  const Row rows[] = {
      // On target at once: one evaluation.
      {"start on target", 5.0, 400.0, 400.0, 1.0, 0.0, 1},
      // 500 - 5000/33.6 = 351.2 K, then the secant lands on the root.
      {"linear residual", 50.0, 400.0, 500.0, 1.0, 500.0 - 5000.0 / 33.6, 3},
      // 900 - 750000/33.6 is far below 100 K: the inverse slope takes over.
      {"step by the inverse slope", 1000.0, 150.0, 900.0, 0.001, 150.0, 2},
      // ... and when that is out of range too, 450 K.
      {"step to 450 K", 1000.0, 150.0, 900.0, 1.0, 450.0, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    searches_fixture();
    slope = r.slope;
    root = r.root;
    flash::inverseslope = r.inverse_slope;
    const iteration::Singlesolver s = flash::solveisenthalpicof(r.t0, linear);
    EXPECT_TRUE(s.converged);
    EXPECT_NEAR(s.x, r.root, 1e-9);
    ASSERT_EQ(static_cast<int>(evaluated.size()), r.evaluations);
    if (r.evaluations > 1) {
      EXPECT_NEAR(evaluated[1], r.second_t, 1e-9);
    } else {
      EXPECT_EQ(s.iteration, 1);
    }
  }
}

// A root at 800 K with f(100) < 0 < f(1000) and f(550) < 0: the first
// bracketing pass keeps (1000, 550) and evaluates their midpoint 775 K; the
// Muller steps then find the root.
TEST(FlashIsenthalpicSearch, MullerSearchBracketsThenConverges) {
  searches_fixture();
  slope = 1.0;
  root = 800.0;
  flash_variables::state.isenthalpicof = linear;
  flash::endpointresiduals = {linear(100.0), linear(1000.0)};
  flash::inverseslope = 1.0;
  evaluated.clear();
  const iteration::Singlesolver s = flash::solveisenthalpicofmullermethod();
  ASSERT_GE(evaluated.size(), 2u);
  EXPECT_EQ(evaluated[0], 550.0);
  EXPECT_EQ(evaluated[1], 775.0);
  EXPECT_TRUE(s.converged);
  EXPECT_NEAR(s.x, 800.0, 1e-9);
}

// ---------------------------------------------------------------------------
// Isenthalpic flash

struct Answer {
  Array<double, 2> x;
  Array<double, 1> beta = Array<double, 1>(3), z = Array<double, 1>(3), h = Array<double, 1>(3);
  double t = 300.0;
  bool converged = false;

  void flash(double p, double target, const std::vector<double>& feed) {
    x.allocate(static_cast<int>(feed.size()), 3);
    converged = flash::cmp_isenthalpic(0, p, t, target, values(feed), x, beta, z, h);
  }
};

// Propane alone between its saturated liquid and vapour at 10 bar: its
// critical-temperature interval is empty, so the one-phase search has no
// second start (no 0/0). No isothermal flash of one hydrocarbon holds that
// enthalpy (each gives one phase, liquid below its boiling point, vapour
// above), so the temperature searches end without placing it. The last
// stage brackets its boiling point, where the enthalpy leaps by the latent
// heat, and mixes the liquid and the vapour there by the lever rule: a
// converged answer of both phases holding the target enthalpy (before, a
// finite answer reported as not converged, whose enthalpy missed it).
TEST(FlashIsenthalpic, OneComponentBetweenItsSaturatedStates) {
  package_fluid::Setup s = package_fluid::spe5_oil();
  s.hydrocarbons = {s.hydrocarbons[1]};
  s.hydrocarbons[0].cp1 = 73.6;  // J/(mol K), propane near 300 K
  s.kij.clear();
  package_fluid::set_up(s);
  const auto& fv = flash_variables::state;
  ASSERT_EQ(fv.mintc, fv.maxtc);
  Answer middle;
  Array<double, 2> x(1, 3);
  Array<double, 1> beta(3), z(3), hphase(3);
  double h_l = 0.0, h_v = 0.0;
  for (auto [t, h] : {std::pair{290.0, &h_l}, std::pair{310.0, &h_v}}) {
    flash::cmp_isothermal(0, 10.0, t, values({1.0}), x, beta, z);
    phase_properties::calculatesystementhalpy(flash_variables::state.oilmixture, t, x, beta, hphase,
                                              *h);
  }
  ASSERT_GT(h_v - h_l, 10000.0);
  const double target = 0.5 * (h_l + h_v);
  middle.flash(10.0, target, {1.0});
  EXPECT_TRUE(middle.converged);
  EXPECT_GT(middle.t, 290.0);
  EXPECT_LT(middle.t, 310.0);
  EXPECT_GT(middle.beta(1), 0.3) << "liquid propane in the oil slot";
  EXPECT_GT(middle.beta(2), 0.3) << "vapour";
  EXPECT_EQ(middle.beta(3), 0.0);
  EXPECT_GT(middle.z(2), 3.0 * middle.z(1)) << "each on its own root";
  double h = 0.0;
  for (int p = 1; p <= 3; ++p) h += middle.beta(p) * middle.h(p);
  EXPECT_NEAR(h, target, 1e-7 * std::abs(target));
}

// Invalid input ends the run as in the isothermal entry; the temperature is
// not checked.
TEST(FlashIsenthalpic, InvalidInputEndsTheRun) {
  reference_with_water();
  struct Row {
    const char* what;
    double p;
    std::vector<double> z;
    std::string first_line;
  };
  const Row rows[] = {
      {"zero pressure", 0.0, {0.2, 0.2, 0.2, 0.2, 0.2}, "Negative or zero pressure"},
      {"negative fraction", 100.0, {-0.1, 0.3, 0.3, 0.3, 0.2}, "Pressure: 100"},
      {"all zero", 100.0, {0.0, 0.0, 0.0, 0.0, 0.0}, "Pressure: 100"}};
  for (const Row& r : rows) {
    Answer a;
    a.t = 0.0;
    testing::internal::CaptureStdout();
    try {
      a.flash(r.p, -1000.0, r.z);
      ADD_FAILURE() << r.what << ": returned";
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.code(), 1) << r.what;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind(r.first_line, 0), 0u) << out;
    EXPECT_NE(out.find("Invalid Input to flash routine\n"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace fimres
