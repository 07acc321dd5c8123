// Well start-up and schedule ramps of the compositional model.
//
// Checked: a ramp gives the interval's start values at its start and its end
// values at its end; a reservoir-rate estimate, and on the
// pseudo-compositional route a standard-rate estimate, solve their linear
// inflow relation exactly (to 1e-10 relative, rounding of a few sums); the
// bisection for a standard-rate target with an equation of state ends at a
// rate within 1 % of the target (its stopping rule), recomputed here from
// the perforation inflow and a flash of the produced stream; wells on
// pressure control, shut wells and wells whose relation has no solution
// start at the pressure they should.
#include "compositional/cmp_well_startup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "cmp_grid_case.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using cmp_grid_case::CmpGrid;

constexpr double day = 86400.0;  // s

// Level-k state of the three blocks of a 1 x 1 x 3 column (5 m layers),
// set directly: oil pressure 150 + k bar, 350 K, phases oil, gas, water.
void set_block_state(double p_top) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  const double saturation[] = {0.6, 0.2, 0.2};
  const double mobility[] = {1e7, 5e7, 2e7};           // 1/(bar s): 1, 0.2, 0.5 cP
  const double density[] = {8000.0, 5000.0, 55000.0};  // mol/m3
  const double mw[] = {0.05, 0.02, 0.018};             // kg/mol
  // Phase compositions (methane, n-butane, water). The produced hydrocarbon
  // (about 82 % methane) is a vapour at standard conditions.
  const double oil[] = {0.4, 0.6, 0.0}, gas[] = {0.95, 0.05, 0.0}, water[] = {0.0, 0.0, 1.0};
  for (int k = 2; k <= 4; ++k) {
    const int c = sha.idm(2, 2, k);
    cmp.press_phase_k(1, c) = p_top + (k - 2);
    cmp.temperature_k(c) = 350.0;
    for (int p = 1; p <= 3; ++p) {
      cmp.saturation_k(p, c) = saturation[p - 1];
      cmp.phase_mobility_k(p, c) = mobility[p - 1];
      cmp.phase_mol_den_k(p, c) = density[p - 1];
      cmp.phase_mw_k(p, c) = mw[p - 1];
      cmp.mol_frac_k(p, 1, c) = oil[p - 1];
      cmp.mol_frac_k(p, 2, c) = gas[p - 1];
      cmp.mol_frac_k(p, 3, c) = water[p - 1];
    }
    bom.kxk(c) = sha.kxb(c);
    bom.kyk(c) = sha.kyb(c);
    bom.kzk(c) = sha.kzb(c);
  }
}

void make_column(const char* flowmodel = "CMP") {
  CmpGrid grid{{"CART", 1, 1, 3, {}, {}}, 100.0, 100.0, 5.0};
  grid.flowmodel = flowmodel;
  cmp_grid_case::make_cmp_grid(grid);
  if (keyword_is(flowmodel, "BOM")) {
    cmp_grid_case::set_pseudo_fluid();
  } else {
    cmp_grid_case::set_fluid();
  }
  auto& sha = sha_variables;
  sha.workunits = fixed_text("SI", 20);
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  sha.cd = 1;
  sha.vtime.allocate(1);
  sha.vtime(1) = 10.0 * day;
  sha.tend = 110.0 * day;
  sha.time = sha.vtime(1);
  set_block_state(150.0);
}

struct TestWell {
  const char* type;  // "PRODUCER" or "INJECTOR"
  const char* mode;
  std::vector<int> layers;  // perforated layers, 2..4
  double q_start, q_end;    // operating value at the interval start and end
  const char* fluid = "WAT";
  std::vector<double> start = {0.0, 0.0, 1.0};  // injected composition
  std::vector<double> end = {0.0, 0.0, 1.0};
};

int cell_of_layer(int k) {
  return sha_variables.idm(2, 2, k);
}

void set_wells(const std::vector<TestWell>& wells) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int nw = static_cast<int>(wells.size());
  std::size_t most = 1;
  for (const auto& w : wells) most = std::max(most, w.layers.size());
  sha.nw = nw;
  for (auto* a : {&sha.typew, &sha.wsop, &sha.injf}) a->allocate(nw);
  for (auto* a : {&sha.rwell, &sha.skin, &sha.vsop, &sha.vsop1, &sha.vsop2, &sha.injt}) {
    a->allocate(nw);
  }
  sha.well.allocate(nw);
  sha.nbpw.allocate(nw);
  sha.idbp.allocate(nw, static_cast<int>(most));
  sha.idbw.allocate(nw, static_cast<int>(most));
  for (auto* a : {&sha.vifc, &sha.vifc1, &sha.vifc2}) a->allocate(nw, 3);
  cmp.pwfk.allocate(nw);
  cmp.twfk.allocate(nw);
  for (int w = 1; w <= nw; ++w) {
    const TestWell& t = wells[static_cast<std::size_t>(w - 1)];
    sha.typew(w) = fixed_text(t.type, 8);
    sha.wsop(w) = fixed_text(t.mode, 4);
    sha.injf(w) = fixed_text(t.fluid, 3);
    sha.well(w) = w;
    sha.rwell(w) = 0.1;  // m
    sha.vsop1(w) = t.q_start;
    sha.vsop2(w) = t.q_end;
    sha.nbpw(w) = static_cast<int>(t.layers.size());
    for (std::size_t j = 0; j < t.layers.size(); ++j) {
      const int c = cell_of_layer(t.layers[j]);
      sha.idbp(w, static_cast<int>(j) + 1) = c;
      sha.idbw(w, static_cast<int>(j) + 1) = sha.idr(2, 2, t.layers[j]);
    }
    for (int i = 1; i <= 3; ++i) {
      sha.vifc1(w, i) = t.start[static_cast<std::size_t>(i - 1)];
      sha.vifc2(w, i) = t.end[static_cast<std::size_t>(i - 1)];
    }
  }
}

double relative_difference(double a, double b) {
  return std::abs(a - b) / std::abs(b);
}

// ---- Schedule ramp -------------------------------------------------------

struct RampCase {
  const char* name;
  double fraction;  // of the interval elapsed
};

class WellStartupRamp : public ::testing::TestWithParam<RampCase> {};

TEST_P(WellStartupRamp, TargetsAndCompositionsMoveLinearlyThroughTheInterval) {
  make_column();
  set_wells({{"PRODUCER", "QOSC", {2}, 0.01, 0.03},
             {"INJECTOR", "QGSC", {4}, 0.5, 0.1, "GAS", {1.0, 0.0, 0.0}, {0.6, 0.4, 0.0}}});
  auto& sha = sha_variables;
  const double f = GetParam().fraction;
  sha.time = sha.vtime(1) + f * (sha.tend - sha.vtime(1));
  sha.injt(1) = -1.0;  // a producer's injection temperature is left alone
  cmp_int_well_constraints();
  EXPECT_NEAR(sha.vsop(1), 0.01 + 0.02 * f, 1e-15);
  EXPECT_NEAR(sha.vsop(2), 0.5 - 0.4 * f, 1e-15);
  EXPECT_NEAR(sha.vifc(2, 1), 1.0 - 0.4 * f, 1e-15);
  EXPECT_NEAR(sha.vifc(2, 2), 0.4 * f, 1e-15);
  EXPECT_EQ(sha.injt(1), -1.0);
  // Without the thermal model the injector takes its first cell's temperature.
  EXPECT_EQ(sha.injt(2), cmp_variables.temperature_k(cell_of_layer(4)));
  if (f == 0.0) {
    EXPECT_EQ(sha.vsop(1), sha.vsop1(1));
    EXPECT_EQ(sha.vifc(2, 2), sha.vifc1(2, 2));
  }
  if (f == 1.0) {
    EXPECT_EQ(sha.vsop(1), sha.vsop2(1));
    EXPECT_EQ(sha.vsop(2), sha.vsop2(2));
    EXPECT_EQ(sha.vifc(2, 1), sha.vifc2(2, 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Times, WellStartupRamp,
                         ::testing::Values(RampCase{"start", 0.0}, RampCase{"middle", 0.5},
                                           RampCase{"end", 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Wells on pressure control and shut wells ----------------------------

struct ModeCase {
  const char* name;
  const char* mode;
  bool at_target;  // starts at vsop1, else at its first cell's oil pressure
};

class WellStartupModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(WellStartupModes, PressureControlledShutAndUnknownModes) {
  make_column();
  const ModeCase& tc = GetParam();
  set_wells({{"PRODUCER", tc.mode, {3, 4}, 120.0, 110.0}});
  cmp_well_initialization();
  const auto& cmp = cmp_variables;
  EXPECT_EQ(cmp.pwfk(1), tc.at_target ? 120.0 : cmp.press_phase_k(1, cell_of_layer(3)));
  EXPECT_EQ(cmp.twfk(1), cmp.temperature_k(cell_of_layer(3)));
  // Every perforation has its well index.
  EXPECT_GT(bom_variables.gw(cell_of_layer(3)), 0.0);
  EXPECT_GT(bom_variables.gw(cell_of_layer(4)), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, WellStartupModes,
                         ::testing::Values(ModeCase{"bhfp", "BHFP", true},
                                           ModeCase{"shut", "SHUT", false},
                                           ModeCase{"unknown", "QXSC", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Reservoir-rate estimates --------------------------------------------

// q of the counted phases at pwf: sum of gw lambda_p (Pc - h - pwf) for a
// producer, of gw lambda_t f_p (pwf + h - Pc) for an injector.
double reservoir_rate(int w, const std::vector<int>& phases, double pwf) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const bool injector = keyword_is(sha.typew(w), "INJECTOR");
  double q = 0.0;
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    const double drawdown = cmp.press_phase_k(1, c) - bom.hwk(c) - pwf;
    double lambda_t = 0.0;
    for (int p = 1; p <= 3; ++p) lambda_t += cmp.phase_mobility_k(p, c);
    for (const int p : phases) {
      q += injector ? -bom.gw(c) * lambda_t * cmp.phase_vol_frac_perf_k(p, c) * drawdown
                    : bom.gw(c) * cmp.phase_mobility_k(p, c) * drawdown;
    }
  }
  return q;
}

struct EstimateCase {
  const char* name;
  const char* type;
  const char* mode;
  std::vector<int> phases;  // counted phases
  double q;                 // m3/s at reservoir conditions
};

class WellStartupReservoirRate : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(WellStartupReservoirRate, EstimateSolvesTheInflowRelation) {
  make_column();
  const EstimateCase& tc = GetParam();
  set_wells({{tc.type, tc.mode, {2, 3, 4}, tc.q, tc.q}});
  cmp_well_initialization();
  const double pwf = cmp_variables.pwfk(1);
  EXPECT_LT(relative_difference(reservoir_rate(1, tc.phases, pwf), tc.q), 1e-10) << pwf;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WellStartupReservoirRate,
    ::testing::Values(EstimateCase{"oil", "PRODUCER", "QORC", {1}, 1e-4},
                      EstimateCase{"gas", "PRODUCER", "QGRC", {2}, 2e-4},
                      EstimateCase{"liquid", "PRODUCER", "QLRC", {1, 3}, 1e-4},
                      EstimateCase{"total", "PRODUCER", "QTRC", {1, 2, 3}, 3e-4},
                      EstimateCase{"water_injector", "INJECTOR", "QWRC", {3}, 1e-4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WellStartupReservoirRate, NoMobileCountedPhaseStartsAtTheFirstCellPressure) {
  make_column();
  auto& cmp = cmp_variables;
  for (int k = 2; k <= 4; ++k) cmp.phase_mobility_k(3, cell_of_layer(k)) = 0.0;
  set_wells({{"PRODUCER", "QWRC", {2, 3}, 1e-4, 1e-4}, {"PRODUCER", "QWRC", {4}, 1e-4, 1e-4}});
  // The second well's cell is above the highest bottom-hole pressure allowed.
  cmp.press_phase_k(1, cell_of_layer(4)) = 800.0;
  cmp_well_initialization();
  EXPECT_EQ(cmp.pwfk(1), cmp.press_phase_k(1, cell_of_layer(2)));
  EXPECT_EQ(cmp.pwfk(2), sha_variables.max_pwf);
}

// ---- Bisection for standard-rate targets ---------------------------------

// Standard rate (m3/s, positive) of the counted phases of well w at its
// pwfk: the perforation inflow of every phase, the produced (or injected)
// stream flashed at standard conditions.
double standard_rate(int w, const std::vector<int>& phases) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const bool injector = keyword_is(sha.typew(w), "INJECTOR");
  const double pwf = cmp.pwfk(w);
  Array<double, 1> n(3);
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    const double drawdown = cmp.press_phase_k(1, c) - bom.hwk(c) - pwf;
    if (injector ? drawdown >= 0.0 : drawdown <= 0.0) continue;
    double lambda_t = 0.0;
    for (int p = 1; p <= 3; ++p) lambda_t += cmp.phase_mobility_k(p, c);
    for (int p = 1; p <= 3; ++p) {
      const double volume =
          injector ? lambda_t * cmp.phase_vol_frac_perf_k(p, c) : cmp.phase_mobility_k(p, c);
      const double moles = -volume * bom.gw(c) * drawdown *
                           (injector ? cmp.phase_molden_perf_k(p, c) : cmp.phase_mol_den_k(p, c));
      for (int i = 1; i <= 3; ++i) {
        n(i) += moles * (injector ? cmp.molar_fractions_perf_k(i, p, c) : cmp.mol_frac_k(i, p, c));
      }
    }
  }
  const double total = n(1) + n(2) + n(3);
  Array<double, 1> z(3);
  for (int i = 1; i <= 3; ++i) z(i) = injector ? sha.vifc(w, i) : n(i) / total;
  Array<double, 2> x;
  Array<double, 1> beta(3), zf(3), h(3);
  double t = cmp.t_sc;
  double enthalpy = 0.0;
  cmp_eos(1, cmp.p_sc, t, enthalpy, z, x, beta, zf, h, "IST");
  double rate = 0.0;
  for (const int p : phases) {
    rate += beta(p) * total / (cmp.p_sc / (zf(p) * cmp.r_un * cmp.t_sc));
  }
  return std::abs(rate);
}

struct BisectionCase {
  const char* name;
  const char* type;
  const char* mode;
  std::vector<int> layers;
  std::vector<int> phases;  // counted phases
  double q;                 // m3/s at standard conditions
};

class WellStartupBisection : public ::testing::TestWithParam<BisectionCase> {};

TEST_P(WellStartupBisection, StandardRateWithinOnePercentOfTheTarget) {
  make_column();
  const BisectionCase& tc = GetParam();
  set_wells({{tc.type, tc.mode, tc.layers, tc.q, tc.q}});
  ::testing::internal::CaptureStdout();
  cmp_well_initialization();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const double p1 = cmp.press_phase_k(1, sha.idbp(1, 1));
  if (keyword_is(tc.type, "PRODUCER")) {
    EXPECT_GT(cmp.pwfk(1), sha.min_pwf);
    EXPECT_LT(cmp.pwfk(1), p1);
  } else {
    EXPECT_GT(cmp.pwfk(1), p1);
    EXPECT_LT(cmp.pwfk(1), sha.max_pwf);
  }
  EXPECT_LT(relative_difference(standard_rate(1, tc.phases), tc.q), 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WellStartupBisection,
    ::testing::Values(BisectionCase{"gas", "PRODUCER", "QGSC", {2, 3, 4}, {2}, 0.05},
                      BisectionCase{"total", "PRODUCER", "QTSC", {3}, {1, 2, 3}, 0.02},
                      BisectionCase{"water_injector", "INJECTOR", "QWSC", {3, 4}, {3}, 2e-3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WellStartupBisection, ZeroTargetEndsAtNoFlowWithoutAWarning) {
  make_column();
  set_wells({{"PRODUCER", "QOSC", {3}, 0.0, 0.0}});
  ::testing::internal::CaptureStdout();
  cmp_well_initialization();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
  sha_variables.i = 1;
  double f = 1.0;
  const int oil[] = {1, 0, 0};
  cmp_well_obj_function("PRODUCER", "QOSC", oil, 0.0, cmp_variables.pwfk(1), f);
  EXPECT_LT(std::abs(f), 1e-9);
}

TEST(WellStartupBisection, UnreachableTargetIsReportedAndStaysInTheBracket) {
  make_column();
  set_wells({{"PRODUCER", "QOSC", {3}, 1e3, 1e3}});
  ::testing::internal::CaptureStdout();
  cmp_well_initialization();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("did not meet its rate target"), std::string::npos) << out;
  const auto& cmp = cmp_variables;
  EXPECT_GE(cmp.pwfk(1), sha_variables.min_pwf);
  EXPECT_LT(cmp.pwfk(1), cmp.press_phase_k(1, cell_of_layer(3)));
}

TEST(WellStartupBisection, MismatchSignsAndAWellWithoutFlow) {
  make_column();
  set_wells({{"PRODUCER", "QGSC", {3}, 0.05, 0.05}, {"INJECTOR", "QWSC", {4}, 1e-3, 1e-3}});
  cmp_well_initialization();
  auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const int gas[] = {0, 1, 0};
  const int water[] = {0, 0, 1};
  double f = 0.0;
  // A producer at a pressure above its cell's produces nothing: it produces
  // less than its target by the whole target.
  sha.i = 1;
  cmp_well_obj_function("PRODUCER", "QGSC", gas, 0.05, cmp.press_phase_k(1, cell_of_layer(3)) + 1.0,
                        f);
  EXPECT_DOUBLE_EQ(f, 0.05);
  // Far below: it produces more than the target.
  cmp_well_obj_function("PRODUCER", "QGSC", gas, 0.05, 2.0, f);
  EXPECT_LT(f, 0.0);

  // An injector below its cell's pressure injects nothing.
  sha.i = 2;
  cmp_well_obj_function("INJECTOR", "QWSC", water, 1e-3, 100.0, f);
  EXPECT_DOUBLE_EQ(f, -1e-3);
  cmp_well_obj_function("INJECTOR", "QWSC", water, 1e-3, 600.0, f);
  EXPECT_GT(f, 0.0);
}

// ---- Pseudo-compositional estimates --------------------------------------

// B of unit 1 at p from the table (factor columns, as pcmp_pvt leaves them).
double factor_at(double p, const Array<double, 2>& column) {
  int idx = 0;
  double y = 0.0;
  linear_interpolation(p, sha_variables.npvt(1), table_row(sha_variables.vpr, 1),
                       table_row(column, 1), 0, idx, y);
  return y;
}

void set_formation_factors() {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  for (int k = 2; k <= 4; ++k) {
    const int c = cell_of_layer(k);
    const double p = cmp.press_phase_k(1, c);
    cmp.fvfinv(1, c) = factor_at(p, sha.vbo);
    cmp.fvfinv(2, c) = factor_at(p, sha.vbg);
    cmp.fvfinv(3, c) = factor_at(p, sha.vbw);
  }
}

TEST(WellStartupPcmp, ProducerSurfaceRateEstimateSolvesItsRelation) {
  make_column("BOM");
  set_formation_factors();
  const double q = 1e-4;  // m3/s of stock-tank oil
  set_wells({{"PRODUCER", "QOSC", {2, 3, 4}, q, q}});
  pcmp_well_initialization();
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  double rate = 0.0;
  for (int k = 2; k <= 4; ++k) {
    const int c = cell_of_layer(k);
    rate += bom.gw(c) * cmp.phase_mobility_k(1, c) / cmp.fvfinv(1, c) *
            (cmp.press_phase_k(1, c) - bom.hwk(c) - cmp.pwfk(1));
  }
  EXPECT_LT(relative_difference(rate, q), 1e-10);
}

TEST(WellStartupPcmp, InjectorSurfaceRateEstimateUsesTheInjectingPerforations) {
  make_column("BOM");
  auto& cmp = cmp_variables;
  // A high-pressure bottom block that the target does not reach.
  cmp.press_phase_k(1, cell_of_layer(4)) = 180.0;
  set_formation_factors();
  const double q = 2e-5;  // m3/s of water at standard conditions
  set_wells({{"INJECTOR", "QWSC", {2, 3, 4}, q, q}});
  pcmp_well_initialization();
  const auto& bom = bom_variables;
  const double pwf = cmp.pwfk(1);
  const int top = cell_of_layer(2), bottom = cell_of_layer(4);
  ASSERT_GE(cmp.press_phase_k(1, bottom), pwf + bom.hwk(bottom));  // not injecting
  double rate = 0.0;
  for (int k = 2; k <= 3; ++k) {
    const int c = cell_of_layer(k);
    double lambda_t = 0.0;
    for (int p = 1; p <= 3; ++p) lambda_t += cmp.phase_mobility_k(p, c);
    // Water at the cell over water at standard conditions: 1 / Bw.
    const double ratio = 1.0 / factor_at(cmp.press_phase_k(1, c), sha_variables.vbw);
    rate += lambda_t * bom.gw(c) * ratio * (pwf + bom.hwk(c) - cmp.press_phase_k(1, c));
  }
  EXPECT_LT(relative_difference(rate, q), 1e-10);
  EXPECT_GT(pwf + bom.hwk(top), cmp.press_phase_k(1, top));
}

TEST(WellStartupPcmp, ProducerWithoutMobileCountedPhaseStartsAtItsCellPressure) {
  make_column("BOM");
  set_formation_factors();
  auto& cmp = cmp_variables;
  for (int k = 2; k <= 4; ++k) cmp.phase_mobility_k(2, cell_of_layer(k)) = 0.0;
  set_wells({{"PRODUCER", "QGSC", {2, 3}, 1e-3, 1e-3}});
  pcmp_well_initialization();
  EXPECT_EQ(cmp.pwfk(1), cmp.press_phase_k(1, cell_of_layer(2)));
}

TEST(WellStartupPcmp, ReservoirRateEstimateAsWithAnEquationOfState) {
  make_column("BOM");
  set_formation_factors();
  set_wells({{"PRODUCER", "QTRC", {2, 4}, 3e-4, 3e-4}, {"PRODUCER", "BHFP", {3}, 120.0, 120.0}});
  pcmp_well_initialization();
  EXPECT_LT(relative_difference(reservoir_rate(1, {1, 2, 3}, cmp_variables.pwfk(1)), 3e-4), 1e-10);
  EXPECT_EQ(cmp_variables.pwfk(2), 120.0);
}

}  // namespace
}  // namespace fimres
