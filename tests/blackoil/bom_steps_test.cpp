// Black-oil steps around a Newton iteration: the well equations by mode, the
// starting point of the wells and the consistency check, the step control
// and convergence tests, the material balance report, the restart record
// and the VTK fields, and the equilibrium start.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../reset_all_state.hpp"
#include "blackoil/bom_model.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "bom_case.hpp"
#include "common/stop.hpp"
#include "compositional/blackoil_tables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/convergence_measures.hpp"
#include "core/restart_record.hpp"
#include "core/pwf_limit.hpp"
#include "core/sha_variables.hpp"
#include "driver/residual_callbacks.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres {
namespace {

using bom_case::cell;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class BomSteps : public testing::Test {
 protected:
  void TearDown() override { test_support::reset_all_state(); }
};

// ---- Well equations ---------------------------------------------------------

struct WellRows {
  std::array<double, 3> q1{nan, nan, nan}, q2{nan, nan, nan};
};

// q1, q2 of the perforation of the single well in cell c at the loaded state.
WellRows rows_of(const char* type, const char* mode, const char* fluid, int c) {
  bom_case::set_wells({{type, mode, fluid, 1e-3, {c}}});
  auto& sha = sha_variables;
  sha.iw = 1;
  sha.id = c;
  WellRows r;
  bom_fcnw(r.q1, r.q2);
  return r;
}

void load(double po, double sg, double sw, double pwf) {
  auto& bom = bom_variables;
  bom.po = po;
  bom.sg = sg;
  bom.sw = sw;
  bom.pwf = pwf;
  bom.qwo = -0.01;
  bom.qwg = -0.02;
  bom.qww = -0.005;
}

TEST_F(BomSteps, WellEquationsByMode) {
  bom_case::make_grid({});
  bom_case::set_tables();
  const int c = cell(2, 2, 2);
  const auto& bom = bom_variables;
  load(250.0, 0.2, 0.4, 230.0);
  bom_variables.hwk(c) = 0.3;

  const WellRows bhfp = rows_of("PRODUCER", "BHFP", "OIL", c);
  const double ro = bhfp.q2[0], rg = bhfp.q2[1], rw = bhfp.q2[2];
  EXPECT_EQ(bhfp.q1, (std::array<double, 3>{-0.01, -0.02, -0.005}));
  EXPECT_LT(ro, 0.0);
  EXPECT_LT(rg, 0.0);
  EXPECT_LT(rw, 0.0);
  const double d_o = bom.po - 230.0 - 0.3, d_g = bom.pg - 230.0 - 0.3, d_w = bom.pw - 230.0 - 0.3;
  EXPECT_NEAR(rw, -bom.mw * bom.bw * d_w * bom.gwl, 1e-15);

  const struct {
    const char* mode;
    double q1, q2;
  } producers[] = {
      {"QOSC", -0.01, ro},
      {"QORC", -0.01, ro},
      {"QGSC", -0.02, rg},
      {"QGRC", -0.02, rg},
      {"QWSC", -0.005, rw},
      {"QWRC", -0.005, rw},
      {"QLSC", -0.015, ro + rw},
      {"QLRC", -0.015, ro + rw},
      {"QTSC", -0.035,
       -((1 + bom.rs) * bom.mo * bom.bo * d_o + (1 + bom.rv) * bom.mg * bom.bg * d_g +
         bom.mw * bom.bw * d_w) *
           bom.gwl},
  };
  for (const auto& p : producers) {
    const WellRows r = rows_of("PRODUCER", p.mode, "OIL", c);
    EXPECT_DOUBLE_EQ(r.q1[0], p.q1) << p.mode;
    EXPECT_NEAR(r.q2[0], p.q2, 1e-14 * std::fabs(p.q2)) << p.mode;
    EXPECT_TRUE(std::isnan(r.q1[1])) << p.mode << ": one row only";
  }
  const WellRows qtrc = rows_of("PRODUCER", "QTRC", "OIL", c);
  const WellRows qtsc = rows_of("PRODUCER", "QTSC", "OIL", c);
  EXPECT_EQ(qtrc.q2[0], qtsc.q2[0]);

  // Injectors, at a wellbore pressure above the block's, ignore their rate
  // mode; a shut well of any type holds its pressure at its first block's
  // oil pressure.
  load(250.0, 0.2, 0.4, 270.0);
  const WellRows qwsc = rows_of("INJECTOR", "QWSC", "WAT", c);
  const WellRows bhfp_wat = rows_of("INJECTOR", "BHFP", "WAT", c);
  const WellRows shut = rows_of("PRODUCER", "SHUT", "OIL", c);
  EXPECT_EQ(qwsc.q1[0], -0.005);
  EXPECT_EQ(qwsc.q1[0], bhfp_wat.q1[0]);
  EXPECT_EQ(qwsc.q2[0], bhfp_wat.q2[0]);
  EXPECT_EQ(shut.q1[0], 0.0);
  EXPECT_EQ(shut.q2[0], 270.0 - 250.0);
  EXPECT_GT(qwsc.q2[0], 0.0);
  const double i_o = bom.po - 270.3, i_g = bom.pg - 270.3, i_w = bom.pw - 270.3;
  EXPECT_NEAR(qwsc.q2[0], -(i_o * bom.mo + i_g * bom.mg + i_w * bom.mw) * bom.gwl * bom.bw, 1e-15);
  const WellRows gas = rows_of("INJECTOR", "QGSC", "GAS", c);
  EXPECT_EQ(gas.q1[0], -0.02);
  EXPECT_NEAR(gas.q2[0] / qwsc.q2[0], bom.bg / bom.bw, 1e-12);

  // Below the block's pressures an injector's perforation carries nothing
  // (a pressure well is never stalled); a shut well's row is the same.
  load(250.0, 0.2, 0.4, 230.0);
  EXPECT_EQ(rows_of("INJECTOR", "BHFP", "WAT", c).q2[0], 0.0);
  EXPECT_EQ(rows_of("INJECTOR", "SHUT", "WAT", c).q2[0], 230.0 - 250.0);
}

TEST_F(BomSteps, NoPressureDifferenceNoModelRate) {
  bom_case::make_grid({});
  bom_case::RockFluid flat;
  flat.pcgo = {0.0, 0.0, 0.0, 0.0};
  flat.pcow = {0.0, 0.0, 0.0, 0.0};
  bom_case::set_tables({}, flat);
  const int c = cell(2, 2, 2);
  load(250.0, 0.2, 0.4, 250.0);
  const char* modes[] = {"BHFP", "QOSC", "QGRC", "QWSC", "QLSC", "QTSC", "SHUT"};
  for (const char* mode : modes) {
    for (const char* type : {"PRODUCER", "INJECTOR"}) {
      const WellRows r = rows_of(type, mode, "WAT", c);
      EXPECT_EQ(r.q2[0], 0.0) << type << " " << mode;
    }
  }
}

// The whole residual (block and well rows) at the unknowns y, as the
// assembly forms it from level k.
std::vector<double> assembled_residual(const std::vector<double>& y) {
  auto& jac = fdjr_type::state.mymain;
  for (std::size_t i = 0; i < y.size(); ++i) jac.yk(static_cast<int>(i) + 1) = y[i];
  bom_update_variables();
  bom_time_k();
  fdjr_type::fdjr(fcnr, fcnw);
  return std::vector<double>(jac.rk.data(), jac.rk.data() + jac.n);
}

// Three blocks in a row without gravity (so the wellbore heads stay 0): a
// "BHFP" producer perforated in the first two (three rate rows each) and a
// "QWSC" water injector in the third (one pressure row). The forward-
// difference Jacobian, well rows and columns included, is the derivative of
// the assembled residual.
TEST_F(BomSteps, AssembledJacobianWithWellsMatchesCentralDifferences) {
  bom_case::make_grid({.nx = 3, .dx = 30.0, .dy = 25.0, .dz = 6.0});
  sha_variables.g = 0.0;
  bom_case::set_tables();
  bom_case::init_jacobian();
  const int c1 = cell(2, 2, 2), c2 = cell(3, 2, 2), c3 = cell(4, 2, 2);
  bom_case::set_wells({{"PRODUCER", "BHFP", "OIL", 180.0, {c1, c2}},
                       {"INJECTOR", "QWSC", "WAT", 2e-3, {c3}}});
  auto& bom = bom_variables;
  const double state[3][3] = {{240.0, 0.15, 0.35}, {255.0, 0.22, 0.45}, {215.0, 0.08, 0.52}};
  const int cells[3] = {c1, c2, c3};
  for (int i = 0; i < 3; ++i) {
    bom.pok(cells[i]) = bom.pon(cells[i]) = state[i][0];
    bom.sgk(cells[i]) = bom.sgn(cells[i]) = state[i][1];
    bom.swk(cells[i]) = bom.swn(cells[i]) = state[i][2];
  }
  cmp_variables.pwfk(1) = 180.0;
  cmp_variables.pwfk(2) = 290.0;
  bom_time_n();
  bom_time_k();
  for (const int c : {c1, c2}) {  // rates away from the inflow model's
    bom.qok(c) = -1e-3;
    bom.qgk(c) = -2e-3;
    bom.qwk(c) = -5e-4;
  }
  bom_define_variables();
  auto& jac = fdjr_type::state.mymain;
  ASSERT_EQ(jac.n, 9 + 6 + 1);
  const std::vector<double> y(jac.yk.data(), jac.yk.data() + jac.n);
  const std::vector<double> r0 = assembled_residual(y);
  std::map<std::pair<int, int>, double> fd;
  for (int k = 1; k <= jac.nnz; ++k) fd[{jac.rowind(k), jac.colind(k)}] += jac.acoo(k);

  const int n = jac.n;
  std::vector<std::vector<double>> cd(n + 1, std::vector<double>(n + 1, 0.0));
  for (int j = 1; j <= n; ++j) {
    // 1e-4 bar for pressures (block and well), 1e-6 for saturations, 1e-8
    // of a rate.
    double h = 1e-4;
    if (j <= 9 && (j - 1) % 3 != 0) h = 1e-6;
    if (j > 9 && j <= 15) h = 1e-8;
    std::vector<double> up = y, down = y;
    up[j - 1] += h;
    down[j - 1] -= h;
    const auto ru = assembled_residual(up);
    const auto rd = assembled_residual(down);
    for (int i = 1; i <= n; ++i) cd[i][j] = (ru[i - 1] - rd[i - 1]) / (2.0 * h);
  }
  assembled_residual(y);
  for (int i = 1; i <= n; ++i) {
    double largest = 0.0;
    for (int j = 1; j <= n; ++j) largest = std::max(largest, std::fabs(cd[i][j]));
    ASSERT_GT(largest, 0.0) << "row " << i;
    for (int j = 1; j <= n; ++j) {
      const auto it = fd.find({i, j});
      const double value = it == fd.end() ? 0.0 : it->second;
      EXPECT_NEAR(value, cd[i][j], 1e-6 * largest) << "row " << i << ", column " << j;
    }
  }
  (void)r0;
}

// ---- Well start and consistency check ------------------------------------------

class BomWellStart : public BomSteps {
 protected:
  void SetUp() override {
    bom_case::make_grid({.nx = 3, .dx = 50.0, .dy = 50.0});
    bom_case::set_tables();
    bom_case::set_state(250.0, 0.2, 0.4);
    c1 = cell(2, 2, 2);
    c2 = cell(3, 2, 2);
    c3 = cell(4, 2, 2);
    bom_variables.pok(c2) = 270.0;
    sha_variables.min_pwf = 1.0132499933242798;  // bar
    sha_variables.max_pwf = 690.0;               // bar
  }
  void wells(const std::vector<bom_case::Well>& w) {
    bom_case::set_wells(w);
    auto& sha = sha_variables;
    sha.vsop1.allocate(sha.nw);
    sha.vsop2.allocate(sha.nw);
    for (int i = 1; i <= sha.nw; ++i) sha.vsop1(i) = sha.vsop2(i) = sha.vsop(i);
  }
  // Mobility-weighted sums of a rate producer's controlled phases.
  static double lambda(double kr, double u) { return kr / u; }
  int c1 = 0, c2 = 0, c3 = 0;
};

TEST_F(BomWellStart, RateProducerStartsWhereItsModelRateMeetsTheTarget) {
  wells({{"PRODUCER", "QOSC", "OIL", 1e-3, {c1, c2}}});
  bom_variables.hwk(c1) = 5.0;  // heads do not enter the start
  testing::internal::CaptureStdout();
  bom_well_initialization();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const auto& b = bom_variables;
  double m1 = 0.0, m2 = 0.0;
  for (const int c : {c1, c2}) {
    const double ao = lambda(b.krok(c), b.uok(c)) * b.bok(c);
    const double ag = b.rvk(c) * lambda(b.krgk(c), b.ugk(c)) * b.bgk(c);
    m1 += b.gw(c) * (ao * b.pok(c) + ag * b.pgk(c));
    m2 += b.gw(c) * (ao + ag);
  }
  const double start = (m1 - 1e-3) / m2;
  EXPECT_NEAR(cmp_variables.pwfk(1), start, 1e-10 * start);
  // The oil model rate at that pressure is the target.
  double q = 0.0;
  for (const int c : {c1, c2}) {
    q += b.gw(c) * (lambda(b.krok(c), b.uok(c)) * b.bok(c) * (b.pok(c) - start) +
                    b.rvk(c) * lambda(b.krgk(c), b.ugk(c)) * b.bgk(c) * (b.pgk(c) - start));
  }
  EXPECT_NEAR(q, 1e-3, 1e-12);
}

TEST_F(BomWellStart, StartAtTheLowestPressureIsReportedWithItsUnit) {
  // A target chosen so that the start lands exactly on min_pwf, and one a
  // little smaller whose start lies just above it.
  auto& units = sha_variables;
  units.workunits = fixed_text("FIELD", 20);
  units.presconv = 14.5;
  units.timeconv = 86400.0;
  units.qlscconv = 0.159;
  units.qgscconv = 28316.8;
  for (const char* mode : {"QGSC", "QLSC"}) {
    wells({{"PRODUCER", mode, "OIL", 0.0, {c1}, 0.1, 0.0, 7}});
    bom_well_initialization();
    const double m1 = bom_variables.mp1, m2 = bom_variables.mp2;
    const double target = m1 - sha_variables.min_pwf * m2;
    for (const double v : {target, target * (1 - 1e-9)}) {
      sha_variables.vsop1(1) = v;
      testing::internal::CaptureStdout();
      bom_well_initialization();
      const std::string out = testing::internal::GetCapturedStdout();
      const bool at_limit = cmp_variables.pwfk(1) <= sha_variables.min_pwf;
      EXPECT_EQ(out.find("ERROR") != std::string::npos, at_limit) << mode << out;
      if (at_limit) {
        EXPECT_NE(out.find("well 7\n"), std::string::npos) << out;  // the well's number
        // The target is printed in the gas unit for a gas rate, else the liquid unit.
        const bool gas = std::string(mode) == "QGSC";
        EXPECT_NE(out.find(gas ? "MMScf/day" : "bbl/day"), std::string::npos) << mode << out;
      }
    }
  }
}

TEST_F(BomWellStart, PressureWellsKeepTheirPressureAndGetRates) {
  wells({{"PRODUCER", "BHFP", "OIL", 200.0, {c1}}, {"INJECTOR", "BHFP", "WAT", 300.0, {c2}}});
  cmp_variables.pwfk(1) = 123.0;
  bom_well_initialization();
  const auto& b = bom_variables;
  EXPECT_EQ(cmp_variables.pwfk(1), 123.0);
  const double lo = lambda(b.krok(c1), b.uok(c1)), lg = lambda(b.krgk(c1), b.ugk(c1));
  EXPECT_NEAR(b.qok(c1),
              -b.gw(c1) * (lo * b.bok(c1) * (b.pok(c1) - 200.0) +
                           b.rvk(c1) * lg * b.bgk(c1) * (b.pgk(c1) - 200.0)),
              1e-15);
  EXPECT_LT(b.qwk(c1), 0.0);
  EXPECT_GT(b.qwk(c2), 0.0);  // injecting above every block pressure
  EXPECT_EQ(b.qok(c2), 0.0);
  EXPECT_EQ(b.qgk(c2), 0.0);
}

// A shut well, in "SHUT" or at a rate of 0, starts where its equation holds
// it: at the oil pressure of its first perforation's block.
TEST_F(BomWellStart, ShutWellStartsAtItsFirstBlockPressure) {
  const struct {
    const char* type;
    const char* mode;
  } shut[] = {{"INJECTOR", "SHUT"}, {"PRODUCER", "SHUT"}, {"INJECTOR", "QWSC"}, {"PRODUCER", "QOSC"}};
  for (const auto& s : shut) {
    wells({{s.type, s.mode, "WAT", 0.0, {c2, c1}}});
    bom_well_initialization();
    EXPECT_EQ(cmp_variables.pwfk(1), 270.0) << s.type << " " << s.mode;
  }
}

TEST_F(BomWellStart, WellWithoutMobilityStartsAtItsFirstBlock) {
  bom_case::set_state(250.0, 0.0, 0.8);  // kro 0 at sw 0.8, krg 0 at sg 0 ...
  auto rf = bom_case::RockFluid{};
  rf.krw = {0.0, 0.0, 0.0, 0.0};  // ... and no water mobility either
  bom_case::set_tables({}, rf);
  bom_variables.pok(c2) = 0.5;
  wells({{"PRODUCER", "QOSC", "OIL", 1e-3, {c1, c2}}});
  bom_well_initialization();
  EXPECT_EQ(cmp_variables.pwfk(1), bom_variables.pok(c1));
  wells({{"PRODUCER", "QOSC", "OIL", 1e-3, {c2, c1}}});
  bom_well_initialization();
  EXPECT_EQ(cmp_variables.pwfk(1), sha_variables.min_pwf) << "not below min_pwf";
}

TEST_F(BomWellStart, ConsistencyCheckSwitchesOncePerWell) {
  bom_case::init_jacobian();
  wells({{"PRODUCER", "BHFP", "OIL", 100.0, {c1, c2}, 0.1, 0.0, 4},
         {"PRODUCER", "QOSC", "OIL", 1e-3, {c3}, 0.1, 0.0, 9}});
  bom_time_k();
  // Well 4 at the gas pressure of both its blocks; well 9 at min_pwf.
  cmp_variables.pwfk(1) = bom_variables.pgk(c1);
  bom_variables.pok(c2) = bom_variables.pgk(c1) - 1.0;
  bom_time_k();
  cmp_variables.pwfk(1) = bom_variables.pgk(c1);
  cmp_variables.pwfk(2) = sha_variables.min_pwf;
  sha_variables.consoleprint = fixed_text("YES", 20);
  testing::internal::CaptureStdout();
  bom_check_results_consistency();
  const std::string out = testing::internal::GetCapturedStdout();
  auto count = [&](const std::string& s) {
    int n = 0;
    for (auto p = out.find(s); p != std::string::npos; p = out.find(s, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("WARNING"), 2) << out;
  EXPECT_NE(out.find("well 4 "), std::string::npos) << out;
  EXPECT_NE(out.find("well 9 "), std::string::npos) << out;
  const auto& sha = sha_variables;
  EXPECT_TRUE(keyword_is(sha.typew(1), "INJECTOR"));
  EXPECT_TRUE(keyword_is(sha.wsop(1), "SHUT"));
  EXPECT_TRUE(keyword_is(sha.wsop(2), "BHFP"));
  EXPECT_EQ(sha.vsop1(2), sha.min_pwf);
  EXPECT_EQ(sha.vsop2(2), sha.min_pwf);
  // The well set was rebuilt: one pressure unknown each.
  const auto& main = fdjr_type::state.mymain;
  EXPECT_EQ(main.n, sha.nb * sha.neq + 1 + 3);
}

// ---- Step control and convergence -------------------------------------------------

class BomStepControl : public BomSteps {
 protected:
  void SetUp() override {
    bom_case::make_grid({.nx = 2});
    bom_case::set_tables();
    bom_case::set_state(250.0, 0.2, 0.4);
      bom_case::init_jacobian();
    bom_case::set_wells({{"PRODUCER", "QOSC", "OIL", 1e-3, {cell(2, 2, 2)}}});
    auto& sha = sha_variables;
    sha.maxpre = 10.0;
    sha.maxsat = 0.05;
    sha.itmax = 8;
    sha.itmin = 1;
    sha.iter = 2;
    sha.ncuts = 5;
    sha.cuts = 0;
    sha.dtmin = 10.0;
    sha.dt = 300.0;
    auto& m = fdjr_type::state.mymain;
    for (auto* v : {&m.dk, &m.yk, &m.rk, &m.rk0, &m.rk1, &m.rk2}) v->fill(0.0);
    bom_variables.pok(cell(3, 2, 2)) = 260.0;  // a level k apart from level n
  }
  bool rejected() {
    sha_variables.cuts = 0;
    bom_variables.repeat_dt = false;
    bom_timestep_control();
    return bom_variables.repeat_dt;
  }
};

// A change up to its limit is kept as it is; a larger one is scaled back to
// the limit and the iteration goes on (no cut): the oil pressure on its own
// (here to maxpre, the blocks being at 20 bar), the gas and water saturations
// of a block together by one factor.
TEST_F(BomStepControl, ChangesAboveTheirLimitsAreScaledBack) {
  auto& dk = fdjr_type::state.mymain.dk;
  auto& yk = fdjr_type::state.mymain.yk;
  yk(1) = yk(4) = 20.0;  // bar: 0.3 of it is below maxpre
  const struct {
    int position;
    double at_limit;
  } entries[] = {{1, 10.0}, {2, 0.05}, {3, 0.05}, {4, -10.0}, {6, -0.05}};
  for (const auto& e : entries) {
    dk.fill(0.0);
    dk(e.position) = e.at_limit;
    EXPECT_FALSE(rejected()) << "position " << e.position;
    EXPECT_EQ(dk(e.position), e.at_limit) << "position " << e.position;
    dk(e.position) = 3.0 * e.at_limit;
    EXPECT_FALSE(rejected()) << "position " << e.position;
    EXPECT_DOUBLE_EQ(dk(e.position), e.at_limit) << "position " << e.position;
  }
  dk.fill(0.0);
  dk(4) = 40.0;   // block 2's pressure: on its own
  dk(5) = 0.2;    // its gas saturation: 4 times maxsat
  dk(6) = -0.1;   // its water saturation, scaled by the same factor
  dk(2) = 0.04;   // block 1 within its limits
  sha_variables.iter = 2;
  bom_variables.repeat_dt = false;
  const BomStepCheck check = bom_timestep_control();
  EXPECT_FALSE(check.rejected());
  EXPECT_DOUBLE_EQ(dk(4), 10.0);
  EXPECT_DOUBLE_EQ(dk(5), 0.05);
  EXPECT_DOUBLE_EQ(dk(6), -0.025);
  EXPECT_EQ(dk(2), 0.04);
  EXPECT_EQ(check.limited.pressure_blocks, 1);
  EXPECT_EQ(check.limited.pressure.at, 2);
  EXPECT_EQ(check.limited.pressure.value, 40.0);
  EXPECT_EQ(check.limited.fraction_blocks, 1);
  EXPECT_EQ(check.limited.fraction.value, 0.2);
}

TEST_F(BomStepControl, IterationLimitRecordsBlockOne) {
  auto& sha = sha_variables;
  sha.iter = sha.itmax;
  EXPECT_FALSE(rejected());
  sha.iter = sha.itmax + 1;
  sha.t = 99;
  EXPECT_TRUE(rejected());
  EXPECT_EQ(sha.t, 0);
  // The cut restores level k from level n.
  EXPECT_EQ(bom_variables.pok(cell(3, 2, 2)), 250.0);
  EXPECT_EQ(sha.cuts, 1);
}

// What a rejection returns: the iteration count (recorded at block 1), the
// first block in block order whose change is not a number, a well unknown
// that is not a number (naming its well), the first block whose limited
// oil-pressure update is below zero; the value and its limit. Block 2 is cell
// (3, 2, 2); the well holds the last entry (7).
TEST_F(BomStepControl, RejectionNamesItsTestBlockAndValue) {
  auto& sha = sha_variables;
  auto& dk = fdjr_type::state.mymain.dk;
  const struct {
    const char* what;
    std::vector<std::pair<int, double>> steps;  // (position, Newton step)
    int iter;
    BomStepFault fault;
    int block, well;
    double value, limit;
  } cases[] = {
      {"iterations first", {{3, nan}}, 9, BomStepFault::iteration_limit, 0, 0, 9.0, 8.0},
      {"block not a number", {{5, nan}}, 2, BomStepFault::not_finite, 2, 0, nan, 0.0},
      {"first block first", {{6, nan}, {3, nan}}, 2, BomStepFault::not_finite, 1, 0, nan, 0.0},
      {"well not a number", {{7, nan}}, 2, BomStepFault::not_finite, 0, 1, nan, 0.0},
      {"pressure below zero", {{4, -5.0}}, 2, BomStepFault::negative_pressure, 2, 0, -5.0, 0.0},
      // Scaled back to maxpre, the update still takes the pressure below zero.
      {"scaled pressure below zero", {{1, -12.0}, {4, -11.0}}, 2, BomStepFault::negative_pressure,
       1, 0, -10.0, 0.0},
  };
  for (const auto& c : cases) {
    dk.fill(0.0);
    for (const auto& [position, step] : c.steps) dk(position) = step;
    sha.iter = c.iter;
    sha.cuts = 0;
    bom_variables.repeat_dt = false;
    const BomStepCheck check = bom_timestep_control();
    EXPECT_TRUE(bom_variables.repeat_dt) << c.what;
    EXPECT_EQ(check.fault, c.fault) << c.what;
    EXPECT_EQ(check.block, c.block) << c.what;
    EXPECT_EQ(check.well, c.well) << c.what;
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(check.value)) << c.what;
    } else {
      EXPECT_EQ(check.value, c.value) << c.what;
    }
    EXPECT_EQ(check.limit, c.limit) << c.what;
    EXPECT_EQ(sha.t, c.block > 1 ? (c.block - 1) * 3 : 0) << c.what;
  }
  dk.fill(0.0);
  sha.iter = 2;
  bom_variables.repeat_dt = false;
  EXPECT_FALSE(bom_timestep_control().rejected());
}

TEST_F(BomStepControl, CutsToAThirdNoShorterThanDtmin) {
  auto& sha = sha_variables;
  sha.iter = sha.itmax + 1;
  for (const double dt : {30.0, 10.0}) {
    sha.dt = dt;
    EXPECT_TRUE(rejected());
    EXPECT_EQ(sha.dt, 10.0) << "from " << dt;
  }
}

TEST_F(BomStepControl, NotANumberCutsTheStepBlockOrWell) {
  auto& dk = fdjr_type::state.mymain.dk;
  for (const int position : {5, fdjr_type::state.mymain.n}) {
    dk.fill(0.0);
    dk(position) = nan;
    EXPECT_TRUE(rejected()) << "position " << position;
  }
}

// A rate well's bottom-hole pressure update stops at min_pwf: the step is
// not cut, the well is marked held and keeps its mode.
TEST_F(BomStepControl, BottomHolePressureHeldAtMinPwf) {
  auto& sha = sha_variables;
  sha.min_pwf = 1.0132499933242798;  // bar
  auto& m = fdjr_type::state.mymain;
  const int well = m.n;
  m.yk(well) = 50.0;  // bar
  m.dk(well) = -10.0;
  EXPECT_FALSE(rejected());
  EXPECT_EQ(m.dk(well), -10.0);
  EXPECT_FALSE(pwf_is_held(1));
  m.dk(well) = -60.0;
  EXPECT_FALSE(rejected());
  EXPECT_NEAR(m.yk(well) + m.dk(well), sha.min_pwf, 1e-14);
  EXPECT_TRUE(pwf_is_held(1));
  EXPECT_EQ(trim_right(sha.wsop(1)), "QOSC");
}

// The cut that reaches the limit hands its rejection to the notice before
// the report ends the run.
TEST_F(BomStepControl, CutLimitEndsTheRun) {
  auto& sha = sha_variables;
  sha.ncuts = 1;
  fdjr_type::state.mymain.dk(2) = nan;
  BomStepCheck noticed;
  testing::internal::CaptureStdout();
  try {
    bom_timestep_control([&](const BomStepCheck& last) {
      noticed = last;
      std::cout << "notice\n";
    });
    ADD_FAILURE() << "the run went on";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.code(), exit_run_failed);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  const auto report = out.find("The allowed number of cut has been exceeded");
  EXPECT_NE(report, std::string::npos) << out;
  EXPECT_LT(out.find("notice"), report) << out;
  EXPECT_EQ(noticed.fault, BomStepFault::not_finite);
  EXPECT_EQ(noticed.block, 1);
  EXPECT_TRUE(std::isnan(noticed.value));
}

TEST_F(BomStepControl, ConvergenceTestsByGroup) {
  auto& sha = sha_variables;
  auto& dk = fdjr_type::state.mymain.dk;
  sha.poerror = Tolvariable{fixed_text("DXTOL", 20), 0.1, dxtol};
  sha.saterror = Tolvariable{fixed_text("DXTOL", 20), 1e-3, dxtol};
  sha.pwferror = Tolvariable{fixed_text("DXTOL", 20), 0.05, dxtol};
  auto converged = [] {
    bool c = true;
    bom_errorbyvariable(c);
    return c;
  };
  EXPECT_TRUE(converged());
  // Block pressure, gas and water saturation, and the rate well's
  // bottom-hole pressure (the last unknown).
  const int well = fdjr_type::state.mymain.n;
  const struct {
    int position;
    double at_tolerance;
  } entries[] = {{1, 0.1}, {5, 1e-3}, {6, -1e-3}, {well, -0.05}};
  for (const auto& e : entries) {
    dk.fill(0.0);
    dk(e.position) = e.at_tolerance;
    EXPECT_TRUE(converged()) << "position " << e.position;
    dk(e.position) = 2 * e.at_tolerance;
    EXPECT_FALSE(converged()) << "position " << e.position;
    dk(e.position) = nan;
    EXPECT_FALSE(converged()) << "position " << e.position;
  }
  // A well held at min_pwf has its pressure set, not solved for.
  dk.fill(0.0);
  dk(well) = -1.0;
  EXPECT_FALSE(converged());
  sha.min_pwf = 1.0132499933242798;
  auto& m = fdjr_type::state.mymain;
  m.yk(well) = sha.min_pwf + 0.5;
  m.dk(well) = -1.0;
  EXPECT_FALSE(rejected());
  ASSERT_TRUE(pwf_is_held(1));
  EXPECT_TRUE(converged());
  release_held_pwfs();
  dk.fill(0.0);
  sha.itmin = 3;
  for (const int it : {1, 2}) {
    sha.iter = it;
    EXPECT_FALSE(converged()) << "iteration " << it;
  }
  sha.iter = 3;
  EXPECT_TRUE(converged());
}

// ---- Material balance ------------------------------------------------------------

// The material balance of an accepted step: the perforation rates become
// what each perforation delivers at the state (here a producer at a
// bottom-hole pressure, whatever its rates held before), and nothing
// changes in place, so each component's error is its delivered rate; the
// report is printed only above 1e-3 surface m3/s.
TEST_F(BomSteps, MaterialBalanceReportsOnlyAboveItsLimit) {
  bom_case::make_grid({});
  bom_case::set_tables();
  bom_case::set_state(250.0, 0.2, 0.4);
  const int c = cell(2, 2, 2);
  auto& bom = bom_variables;
  bom_case::set_wells({{"PRODUCER", "BHFP", "OIL", 249.99, {c}}});
  bom_time_n();
  // 1e-5 bar below the gas pressure (250.1 bar: the oil's and the capillary
  // pressure 0.1 bar), above the oil's and the water's; and 100 bar below.
  for (const double pwf : {250.09999, 150.0}) {
    cmp_variables.pwfk(1) = sha_variables.vsop(1) = pwf;
    bom_time_k();
    bom.qok(c) = bom.qgk(c) = bom.qwk(c) = 1.0;  // left over from the iteration
    const std::array<double, 3> q = bom_delivered_rates(1, c);
    testing::internal::CaptureStdout();
    bom_material_balance();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::array<double, 3> rates{bom.qok(c), bom.qgk(c), bom.qwk(c)};
    EXPECT_EQ(rates, q);
    EXPECT_NEAR(bom.ebmo, -q[0], 1e-15);
    EXPECT_NEAR(bom.ebmg, -q[1], 1e-15);
    EXPECT_NEAR(bom.ebmw, -q[2], 1e-15);
    const bool above = std::max({bom.ebmo, bom.ebmg, bom.ebmw}) > 1e-3;
    EXPECT_EQ(above, pwf < 200.0) << q[0] << " " << q[1] << " " << q[2];
    if (!above) {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(out.substr(0, 80),
                " \n"
                "     =============================== WARNING ==============================\n"
                " \n");
      EXPECT_NE(out.find("misses by more than 1e-3 surface m3/s"), std::string::npos) << out;
      EXPECT_NE(out.find("         EBMO =   "), std::string::npos) << out;
    }
  }
}

// The balance test of a converged state: what the perforations deliver at
// the state (the block sources of the residual, not the rates the well
// unknowns or the target shares hold) over the step must show in place. A
// producer whose blocks change nothing misses by all it delivers; with no
// drawdown it delivers nothing and the balance closes.
TEST_F(BomSteps, BalanceTestComparesTheChangeInPlaceWithWhatTheWellsDeliver) {
  bom_case::make_grid({});
  bom_case::set_tables();
  bom_case::set_state(250.0, 0.2, 0.4);
  sha_variables.dt = 86400.0;  // s
  const int c = cell(2, 2, 2);
  auto& bom = bom_variables;
  bom_case::set_wells({{"PRODUCER", "BHFP", "OIL", 260.0, {c}}});  // above every phase pressure
  bom_time_n();
  bom_time_k();
  bom.qok(c) = bom.qgk(c) = bom.qwk(c) = -1e-3;  // rates that were not delivered
  EXPECT_TRUE(bom_balance_test().closes);
  sha_variables.vsop(1) = 200.0;
  bom_time_k();
  const std::array<double, 3> q = bom_delivered_rates(1, c);
  const BalanceVerdict verdict = bom_balance_test();
  ASSERT_FALSE(verdict.closes);
  const std::map<std::string, double> delivered = {{"oil", q[0]}, {"gas", q[1]}, {"water", q[2]}};
  const double out = delivered.at(verdict.quantity) * 86400.0;  // surface m3 over the step
  EXPECT_LT(out, 0.0);
  EXPECT_NEAR(verdict.balance.out, out, 1e-9 * std::fabs(out));
}

// ---- Restart record and VTK fields ----------------------------------------------

TEST_F(BomSteps, RestartRecordRoundTrips) {
  bom_case::make_grid({.nx = 3});
  auto& bom = bom_variables;
  const auto& sha = sha_variables;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    bom.pok(c) = 123.45678901234567 * b;
    bom.sgk(c) = 0.1 / 3.0 * b;
    bom.swk(c) = 1.0 / 7.0 + b * 1e-17;
  }
  // The perforation rates of a well in block 2 (m3/s at surface conditions)
  // and the wellbore head there (bar).
  const int perforated = sha.idv(2);
  bom.qok(perforated) = -1.0 / 3.0e3;
  bom.qgk(perforated) = -2.0 / 7.0;
  bom.qwk(perforated) = -1e-9 / 3.0;
  bom.hwk(perforated) = 0.1 / 3.0;
  std::ostringstream out;
  bom_print_restart(out);
  std::istringstream lines(out.str());
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_EQ(line.size(), 25u * 3u) << line;
  }
  EXPECT_EQ(count, 7);

  // Layout 3 reads every value back to the same double; older layouts hold
  // fewer records (1: the state alone, 2: the rates too).
  const Array<double, 1> pok = bom.pok, sgk = bom.sgk, swk = bom.swk;
  const Array<double, 1> qok = bom.qok, qgk = bom.qgk, qwk = bom.qwk, hwk = bom.hwk;
  for (int layout : {3, 2, 1}) {
    for (Array<double, 1>* a :
         {&bom.pok, &bom.sgk, &bom.swk, &bom.qok, &bom.qgk, &bom.qwk, &bom.hwk}) {
      a->fill(0.0);
    }
    std::istringstream in(out.str());
    RestartUnit unit(in, "Restart.rst");
    unit.layout = layout;
    bom_restart_data(unit);
    for (int b = 1; b <= sha.nb; ++b) {
      const int c = sha.idv(b);
      EXPECT_EQ(bom.pon(c), pok(c));
      EXPECT_EQ(bom.sgn(c), sgk(c));
      EXPECT_EQ(bom.swk(c), swk(c));
      EXPECT_EQ(bom.pok(c), bom.pon(c));
      for (const auto& [read, written] : {std::pair{&bom.qok, &qok}, std::pair{&bom.qgk, &qgk},
                                          std::pair{&bom.qwk, &qwk}}) {
        EXPECT_EQ((*read)(c), layout >= 2 ? (*written)(c) : 0.0) << "layout " << layout;
      }
      EXPECT_EQ(bom.hwk(c), layout >= 3 ? hwk(c) : 0.0) << "layout " << layout;
    }
  }
}

TEST_F(BomSteps, VtkFieldsAndWellSeries) {
  bom_case::make_grid({});
  auto& sha = sha_variables;
  auto& bom = bom_variables;
  const int c = cell(2, 2, 2);
  bom.pok(c) = 200.0;
  bom.sgk(c) = 0.3;
  bom.swk(c) = 0.2;
  sha.presconv = 14.5;
  sha.noutr = 4;
  sha.voutres.allocate(4);
  const char* fields[] = {"SO", "PRES", "XMF", "SO"};
  for (int r = 1; r <= 4; ++r) sha.voutres(r) = fixed_text(fields[r - 1], 10);
  std::vector<std::pair<std::string, double>> written;
  bom_vtk([&](std::string_view name, const Array<double, 1>& values, double factor) {
    written.emplace_back(std::string(name), values(c) * factor);
  });
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0].first, "Sat_Oil");
  EXPECT_NEAR(written[0].second, 0.5, 1e-15);
  EXPECT_EQ(written[1].first, "Pressure");
  EXPECT_EQ(written[1].second, 200.0 * 14.5);
  EXPECT_EQ(written[2].first, "Sat_Oil");

  sha.nwells = 1;
  bom.qosc(1) = 1.0;
  cmp_variables.bhfp(1) = 100.0;
  sha.timeconv = 86400.0;
  sha.qlscconv = 0.159;
  sha.qgscconv = 28316.8;
  sha.noutw = 2;
  sha.voutwell.allocate(2);
  sha.voutwell(1) = fixed_text("QOSC", 10);
  sha.voutwell(2) = fixed_text("BHFP", 10);
  static std::vector<std::pair<std::string, double>> series;
  series.clear();
  bom_vtk_wells([](int, std::string_view name, double value, double factor) {
    series.emplace_back(std::string(name), value * factor);
  });
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(series[0].first, "SC_Oil_Rate");
  EXPECT_DOUBLE_EQ(series[0].second, 86400.0 / 0.159);
  EXPECT_EQ(series[1].first, "BHFP");
  EXPECT_DOUBLE_EQ(series[1].second, 1450.0);
}

// ---- Equilibrium start -------------------------------------------------------------

class BomEquilibrium : public BomSteps {
 protected:
  // A column of 12 layers of 5 m from 1000 m: centres 1000 + 5 (k - 1.5).
  void SetUp() override {
    bom_case::make_grid({.nz = 12, .dz = 5.0});
    bom_case::RockFluid flat;
    flat.pcgo = {0.0, 0.0, 0.0, 0.0};
    flat.pcow = {0.0, 0.0, 0.0, 0.0};
    bom_case::set_tables({}, flat);
    auto& sha = sha_variables;
    sha.initcond = fixed_text("GRAVCAPEQU", 20);
    for (auto* a : {&sha.top, &sha.bottom, &sha.refd, &sha.refp, &sha.dgoc, &sha.dwoc}) {
      a->allocate(1);
    }
    sha.gzso.allocate(1);
    sha.wzso.allocate(1);
    sha.gzso(1) = fixed_text("NOT", 20);
    sha.wzso(1) = fixed_text("NOT", 20);
    sha.top(1) = 997.5;
    sha.bottom(1) = 1057.5;
    sha.dgoc(1) = 1015.0;
    sha.dwoc(1) = 1040.0;
    sha.refd(1) = 1025.0;
    sha.refp(1) = 250.0;
    sha.funit_krange.allocate(1, 2);
    sha.funit_krange(1, 1) = 2;
    sha.funit_krange(1, 2) = 13;
    sha.funit_fbi.allocate(1);
    sha.funit_fbi(1) = 1;
    for (auto* a : {&sha.lpo, &sha.lsg, &sha.lsw}) a->allocate(sha.ni, sha.nj, sha.nk);
    sha.lpo.fill(-1.0);
    sha.lsg.fill(-1.0);
    sha.lsw.fill(-1.0);
  }
  static double z(int k) { return sha_variables.lcz(2, 2, k); }
};

// Without capillary pressure the contacts are sharp: gas (and connate
// water) above dgoc, oil between, water below dwoc ("NOT": no oil beyond
// the contacts). The oil pressure follows the oil's line in the black-oil
// equations' own density, the mean of two neighbouring blocks' densities
// times the depth between them standing for its integral (to 1e-8 bar).
TEST_F(BomEquilibrium, SharpContactsWithoutCapillaryPressure) {
  bom_initial_conditions();
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  auto oil_density = [](double p) {
    double bo = 0.0, rs = 0.0;
    bo_int(cell(2, 2, 2), p, bo, "LINEAR");
    rs_int(cell(2, 2, 2), p, rs, "LINEAR");
    return (0.9 * rs + 850.0) * bo;
  };
  for (int k = 2; k <= 13; ++k) {
    const double depth = z(k);
    const int c = cell(2, 2, k);
    if (depth < 1015.0) {
      EXPECT_DOUBLE_EQ(sha.lsg(2, 2, k), 1.0 - 0.2) << depth;
      EXPECT_EQ(sha.lsw(2, 2, k), 0.2);
    } else if (depth <= 1040.0) {
      EXPECT_EQ(sha.lsg(2, 2, k), 0.0);
      EXPECT_EQ(sha.lsw(2, 2, k), 0.2);
      if (z(k - 1) >= 1015.0) {  // the block above in oil too
        const double p0 = sha.lpo(2, 2, k - 1), p1 = sha.lpo(2, 2, k);
        EXPECT_NEAR(p1 - p0, 0.5 * (oil_density(p0) + oil_density(p1)) * sha.gama * sha.g * 5.0,
                    1e-8)
            << depth;
      }
    } else {
      EXPECT_EQ(sha.lsw(2, 2, k), 1.0) << depth;
    }
    EXPECT_EQ(bom.pon(c), sha.lpo(2, 2, k));
    EXPECT_EQ(bom.pok(c), sha.lpo(2, 2, k));
    EXPECT_EQ(bom.swk(c), sha.lsw(2, 2, k));
  }
}

TEST_F(BomEquilibrium, ContactCellsAndReferenceAtTheContact) {
  // With capillary pressure the gas-oil transition lies above the contact,
  // so a cell exactly at the contact is the oil zone's.
  bom_case::set_tables();
  auto& sha = sha_variables;
  sha.dgoc(1) = z(5);  // a cell exactly at the gas-oil contact: oil zone
  sha.refd(1) = z(5);  // the reference at the contact: P_goc = refp
  sha.top(1) = 990.0;
  bom_initial_conditions();
  EXPECT_EQ(sha.lpo(2, 2, 5), 250.0);
  EXPECT_EQ(sha.lsg(2, 2, 5), 0.0);
  // 5 m above: the gas cap, without oil ("NOT"), beside the water that the
  // water-oil curve's entry pressure raises there.
  EXPECT_GT(sha.lsg(2, 2, 4), 0.4);
  EXPECT_DOUBLE_EQ(sha.lsg(2, 2, 4) + sha.lsw(2, 2, 4), 1.0);
}

TEST_F(BomEquilibrium, LayersOutsideTheUnitKeepTheirValues) {
  auto& sha = sha_variables;
  sha.funit_krange(1, 1) = 4;
  sha.lpo(2, 2, 3) = 111.0;
  bom_initial_conditions();
  EXPECT_EQ(sha.lpo(2, 2, 3), 111.0);
  EXPECT_EQ(bom_variables.pon(cell(2, 2, 3)), 111.0);
  EXPECT_NE(sha.lpo(2, 2, 4), -1.0);
}

TEST_F(BomEquilibrium, FaultyUnitsStopWithTheirNumber) {
  auto& sha = sha_variables;
  struct Fault {
    const char* what;
    void (*set)();
  };
  const Fault faults[] = {
      {"datum above the unit", [] { sha_variables.refd(1) = 990.0; }},
      {"datum below the unit", [] { sha_variables.refd(1) = 1060.0; }},
  };
  for (const auto& f : faults) {
    SetUp();
    f.set();
    try {
      bom_initial_conditions();
      ADD_FAILURE() << f.what;
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.code(), exit_case_error) << f.what;
      EXPECT_NE(std::string(stop.what()).find("flow unit 1"), std::string::npos) << stop.what();
    }
  }
  (void)sha;
}

}  // namespace
}  // namespace fimres
