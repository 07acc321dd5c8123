// Surfactant time levels, wells and radii: perforation rates and exchange
// rates of an iterate, the restore of a repeated step, the injected value of
// a well in time, the well rates and cumulatives, the restart records and
// the treatment and emulsion radii of a radial grid.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/restart_record.hpp"
#include "sur_fixture.hpp"

namespace fimres {
namespace {

using sur_test::block_cell;
using sur_test::evaluate_block;
using sur_test::set_up_line;

// Five blocks, three wells in the case; the running interval holds well 3
// (producer, perforations in blocks 1 and 2) and well 1 (injector,
// perforation in block 4), in that order.
void set_up_wells(const char* injector_wsop = "BHFP", const char* injector_fluid = "WAT") {
  set_up_line(5, /*nwells=*/3);
  auto& sha = sha_variables;
  sha.nw = 2;
  sha.well = Array<int, 1>(2);
  sha.typew = Array<std::string, 1>(2);
  sha.wsop = Array<std::string, 1>(2);
  sha.injf = Array<std::string, 1>(2);
  sha.nbpw = Array<int, 1>(2);
  sha.idbp = Array<int, 2>(2, 2);
  sha.well(1) = 3;
  sha.well(2) = 1;
  sha.typew(1) = fixed_text("PRODUCER", 8);
  sha.wsop(1) = fixed_text("BHFP", 4);
  sha.injf(1) = fixed_text("OIL", 3);
  sha.typew(2) = fixed_text("INJECTOR", 8);
  sha.wsop(2) = fixed_text(injector_wsop, 4);
  sha.injf(2) = fixed_text(injector_fluid, 3);
  sha.nbpw(1) = 2;
  sha.nbpw(2) = 1;
  sha.idbp(1, 1) = block_cell(1);
  sha.idbp(1, 2) = block_cell(2);
  sha.idbp(2, 1) = block_cell(4);
  sur_variables.vlxs = Array<double, 1>(2);
  sur_variables.vlxs(2) = 5.0;
}

// ---- Perforation rates -------------------------------------------------

struct InjectorCase {
  const char* name;
  const char* wsop;
  const char* injf;
  double rates[3];  // qsok, qsgk, qswk of the injector's cell
};

class SurfactantPerforations : public testing::TestWithParam<InjectorCase> {};

// A producer's perforations carry the cells' concentrations at the black-oil
// rates; an open injector its injected value in its injected phase; a shut
// one nothing. A cell without a perforation of a current well (here one
// that an earlier interval's well left) has no rate.
TEST_P(SurfactantPerforations, RatesOfTheIterate) {
  const InjectorCase& c = GetParam();
  set_up_wells(c.wsop, c.injf);
  auto& sur = sur_variables;
  auto& bom = bom_variables;
  const int c1 = block_cell(1), c2 = block_cell(2), c4 = block_cell(4), c5 = block_cell(5);
  bom.qpo(c1) = -3.0;
  sur.xsok(c1) = 2.0;
  bom.qpg(c2) = -4.0;
  sur.xsgk(c2) = 0.5;
  bom.qpw(c2) = -1.0;
  sur.xswk(c2) = 3.0;
  bom.qpo(c4) = 2.0;
  bom.qpg(c4) = 3.0;
  bom.qpw(c4) = 4.0;
  sur.qsgk(c4) = 7.0;
  sur.qsok(c5) = 9.0;
  sur_time_k();
  EXPECT_EQ(sur.qsok(c1), -6.0);
  EXPECT_EQ(sur.qsgk(c2), -2.0);
  EXPECT_EQ(sur.qswk(c2), -3.0);
  EXPECT_EQ(sur.qsok(c4), c.rates[0]);
  EXPECT_EQ(sur.qsgk(c4), c.rates[1]);
  EXPECT_EQ(sur.qswk(c4), c.rates[2]);
  EXPECT_EQ(sur.qsok(c5), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SurfactantPerforations,
    testing::Values(InjectorCase{"OilInjector", "QOSC", "OIL", {10.0, 0.0, 0.0}},
                    InjectorCase{"GasInjector", "BHFP", "GAS", {0.0, 15.0, 0.0}},
                    InjectorCase{"WaterInjector", "QWSC", "WAT", {0.0, 0.0, 20.0}},
                    InjectorCase{"ShutInjector", "SHUT", "WAT", {0.0, 0.0, 0.0}}),
    [](const testing::TestParamInfo<InjectorCase>& info) { return std::string(info.param.name); });

// The exchange rates stored at level k are those the residual's kinetics
// give for the same state, so that the balance of a step measures the
// equations solved.
TEST(SurfactantTimeLevels, LevelKExchangeMatchesResidual) {
  set_up_line(3);
  auto& sur = sur_variables;
  auto& bom = bom_variables;
  for (int b = 1; b <= 3; ++b) {
    const int c = block_cell(b);
    bom.fik(c) = 0.15 + 0.05 * b;
    bom.bgk(c) = 70.0;
    bom.sgk(c) = 0.1 * b;
    sur.xsok(c) = 0.6 * b;
    sur.xsgk(c) = 0.01 * b;
    sur.xswk(c) = 1.7 - 0.5 * b;
    sur.xsmk(c) = 0.9;
  }
  sur_time_k();
  for (int b = 1; b <= 3; ++b) {
    const int c = block_cell(b);
    evaluate_block(b);
    sur_variable_selection({}, 0, c, 'W');
    sur_kinetics();
    EXPECT_EQ(sur.dsg_ok(c), sur.dsg_o);
    EXPECT_EQ(sur.dsg_wk(c), sur.dsg_w);
    EXPECT_EQ(sur.dso_mk(c), sur.dso_m);
    EXPECT_EQ(sur.dsw_mk(c), sur.dsw_m);
    EXPECT_GT(sur.dsg_wk(c), 0.0);
  }
}

// ---- Restore and roll-over ---------------------------------------------

TEST(SurfactantTimeLevels, RepeatedStepRestoresTheFourConcentrations) {
  set_up_line(2);
  auto& sur = sur_variables;
  const int c = block_cell(2);
  Array<double, 1>* level_n[] = {&sur.xson, &sur.xsgn, &sur.xswn, &sur.xsmn};
  Array<double, 1>* level_k[] = {&sur.xsok, &sur.xsgk, &sur.xswk, &sur.xsmk};
  for (int u = 0; u < 4; ++u) {
    (*level_n[u])(c) = 1.0 + u;
    (*level_k[u])(c) = 10.0 + u;
  }
  sur.qsok(c) = 4.0;

  bom_variables.repeat_dt = false;
  sur_timestep_control();
  for (int u = 0; u < 4; ++u) EXPECT_EQ((*level_k[u])(c), 10.0 + u);

  bom_variables.repeat_dt = true;
  sur_timestep_control();
  for (int u = 0; u < 4; ++u) EXPECT_EQ((*level_k[u])(c), 1.0 + u);
  EXPECT_EQ(sur.qsok(c), 4.0);  // the next iterate recomputes the rates

  (*level_k[2])(c) = 8.0;
  sur_update_solution();
  EXPECT_EQ(sur.xswn(c), 8.0);
  EXPECT_EQ(sur.xsmn(c), 4.0);
}

// ---- Injected value in time ------------------------------------------------

TEST(SurfactantTimeLevels, InjectedValueMovesAcrossTheInterval) {
  set_up_line(1);
  auto& sha = sha_variables;
  auto& sur = sur_variables;
  sur.vvlxs1 = Array<double, 1>(4);
  sur.vvlxs2 = Array<double, 1>(4);
  const double start[] = {10.0, 20.0, 30.0, 40.0};
  const double end[] = {10.0, 60.0, 30.0, 0.0};
  for (int r = 1; r <= 4; ++r) {
    sur.vvlxs1(r) = start[r - 1];
    sur.vvlxs2(r) = end[r - 1];
  }
  sha.vtime = Array<double, 1>(2);
  sha.vtime(1) = 0.0;
  sha.vtime(2) = 100.0;
  sha.cd = 2;
  sha.tend = 300.0;

  // The interval's records 2 and 3: an "INT" record moving 20 -> 60 and a
  // "CON" record at 30. A step takes the mean over it: the value at its
  // middle.
  sha.nw = 2;
  sur_well_data(/*first=*/2, /*last=*/3, /*n=*/2);
  struct {
    double time;  // s, the step's start
    double dt;    // s
    double well1;
    double well2;
  } const moments[] = {{100.0, 0.0, 20.0, 30.0},
                       {100.0, 100.0, 30.0, 30.0},
                       {200.0, 0.0, 40.0, 30.0},
                       {250.0, 50.0, 55.0, 30.0},
                       {300.0, 0.0, 60.0, 30.0}};
  for (const auto& m : moments) {
    sha.time = m.time;
    sha.dt = m.dt;
    sur_int_well_constrains();
    EXPECT_EQ(sur.vlxs(1), m.well1) << "time " << m.time;
    EXPECT_EQ(sur.vlxs(2), m.well2) << "time " << m.time;
  }

  // The next interval holds one well (record 4); one of no length keeps its
  // start value.
  sha.nw = 1;
  sha.id_allocated = 1;
  sur_well_data(4, 4, 1);
  EXPECT_EQ(sur.vlxs.size(), 1u);
  sha.tend = 100.0;
  sha.time = 100.0;
  sur_int_well_constrains();
  EXPECT_EQ(sur.vlxs(1), 40.0);
}

// ---- Well totals -------------------------------------------------------

// Each well reports the absolute value of the net sum over its perforations,
// by well number, and accumulates it over the step.
TEST(SurfactantTimeLevels, WellTotalsAreAbsoluteNetSums) {
  set_up_wells();
  auto& sha = sha_variables;
  auto& sur = sur_variables;
  sha.dt = 10.0;
  sur.qsok(block_cell(1)) = 2.0;  // the producer's perforations: one injects, one produces
  sur.qsok(block_cell(2)) = -5.0;
  sur.qsgk(block_cell(1)) = -1.0;
  sur.qsgk(block_cell(2)) = -1.0;
  sur.qswk(block_cell(4)) = 4.0;
  sur.qso(2) = 5.0;  // a well absent from the interval reports nothing
  sur_total_well_rate();
  sur_total_well_rate();
  EXPECT_EQ(sur.qso(3), 3.0);
  EXPECT_EQ(sur.qsg(3), 2.0);
  EXPECT_EQ(sur.qsw(3), 0.0);
  EXPECT_EQ(sur.qsw(1), 4.0);
  EXPECT_EQ(sur.qso(2), 0.0);
  EXPECT_EQ(sur.qsoac(3), 60.0);
  EXPECT_EQ(sur.qsgac(3), 40.0);
  EXPECT_EQ(sur.qswac(1), 80.0);
  EXPECT_EQ(sur.sqsw, 4.0);  // the signed sums of the last well
  EXPECT_EQ(sur.sqso, 0.0);
}

// ---- Restart -----------------------------------------------------------

std::string block_record(const std::vector<double>& values) {
  std::string line;
  char field[32];
  for (double v : values) {
    std::snprintf(field, sizeof field, "  %23.15E", v);
    line += field;
  }
  return line + "\n";
}

TEST(SurfactantTimeLevels, RestartReadsFourRecordsIntoBothLevels) {
  set_up_line(2);
  auto& sur = sur_variables;
  const std::vector<std::vector<double>> records = {
      {1.5, 2.5}, {1e-3, 0.0}, {3e-5, 4.0}, {0.125, 1.0e-300}};
  std::string text;
  for (const auto& r : records) text += block_record(r);
  text += "  next model's record\n";
  std::istringstream in(text);
  RestartUnit unit(in, "Restart.rst");
  sur_restart_data(unit);
  EXPECT_EQ(unit.record_number, 4);  // the following record is left to its reader

  const Array<double, 1>* level_n[] = {&sur.xson, &sur.xsgn, &sur.xswn, &sur.xsmn};
  const Array<double, 1>* level_k[] = {&sur.xsok, &sur.xsgk, &sur.xswk, &sur.xsmk};
  for (int r = 0; r < 4; ++r) {
    for (int b = 1; b <= 2; ++b) {
      const double expected = records[r][b - 1];
      EXPECT_DOUBLE_EQ((*level_n[r])(block_cell(b)), expected) << "record " << r + 1;
      EXPECT_EQ((*level_k[r])(block_cell(b)), (*level_n[r])(block_cell(b)));
    }
  }
}

// ---- Treatment and emulsion radii --------------------------------------

// A radial grid of four rings (i = 2..5 at radii 1, 2, 4, 8 m), one sector
// and two layers; every cell all oil with b factors 1, so a cell's content
// per pore volume is its oil concentration.
void set_up_radial() {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& bom = bom_variables;
  auto& sur = sur_variables;
  com_variables.active_com = 1;
  com_variables.active_sur = 1;
  sha.flowmodel = fixed_text("BOM", 20);
  sha.meshtype = fixed_text("RADIAL", 20);
  sha.ni = 6;
  sha.nj = 3;
  sha.nk = 4;
  sha.nf = sha.ni * sha.nj * sha.nk;
  sha.idm = Array<int, 3>(sha.ni, sha.nj, sha.nk);
  for (int k = 1; k <= sha.nk; ++k)
    for (int j = 1; j <= sha.nj; ++j)
      for (int i = 1; i <= sha.ni; ++i) sha.idm(i, j, k) = sur_test::cell(i, j, k);
  sha.vb = Array<double, 1>(sha.nf);
  sha.vb.fill(10.0);
  sha.r = Array<double, 1>(sha.nf);
  sha.funit = Array<int, 1>(sha.nf);
  sha.funit.fill(1);
  for (int c = 1; c <= sha.nf; ++c) {
    const int i = (c - 1) % sha.ni + 1;
    sha.r(c) = i >= 2 ? double(1 << (i - 2)) : 0.0;
  }
  sha.npvt = Array<int, 1>(1);
  sha.npvt(1) = 1;
  sha.vpr = Array<double, 2>(1, 1);
  sha.vbo = Array<double, 2>(1, 1);
  sha.vbw = Array<double, 2>(1, 1);
  sha.vpr(1, 1) = 100.0;
  sha.vbo(1, 1) = 1.0;
  sha.vbw(1, 1) = 1.0;
  sur_test::black_oil_arrays(sha.nf);
  bom.fik.fill(0.2);
  bom.sok.fill(1.0);
  bom.pok.fill(100.0);
  bom.pwk.fill(100.0);
  sur_dim_variables();
  sur.soptx = 1.0;
  sur.emulthresxsc = 0.3;
}

TEST(SurfactantRadius, OutermostCrossingsOfEachSectorAndLayer) {
  set_up_radial();
  auto& sur = sur_variables;
  // Layer 2: content 3, 2, 0.5, 0.2 outward; layer 3 none at all.
  const double content[] = {3.0, 2.0, 0.5, 0.2};
  for (int i = 2; i <= 5; ++i) sur.xsok(sur_test::cell(i, 2, 2)) = content[i - 2];
  sur.radef(2, 3) = 7.0;  // a layer without crossing keeps what it held

  sur_treatment_radius();

  // Through the optimum 1 between rings 2 m and 4 m: 2 + 2 * (1 - 2) / (0.5 - 2).
  EXPECT_NEAR(sur.radef(2, 2), 2.0 + 2.0 * 2.0 / 3.0, 1e-14);
  // Through the emulsion threshold 0.3 / (0.9 + 0.1 in single precision)
  // between rings 4 m and 8 m.
  const double threshold = 0.3 / (static_cast<double>(0.9f) + static_cast<double>(0.1f));
  EXPECT_EQ(sur.emulthresxrc(sur_test::cell(4, 2, 2)), threshold);
  EXPECT_NEAR(sur.radem(2, 2), 4.0 + (threshold - 0.5) / (0.2 - 0.5) * 4.0, 1e-14);
  EXPECT_EQ(sur.ppmgastim(sur_test::cell(3, 2, 2)), 2.0);
  EXPECT_EQ(sur.radef(2, 3), 7.0);
  EXPECT_EQ(sur.radem(2, 3), 0.0);
}

// Without the black-oil state (a run on another flow model) nothing is
// read and the radii stay as they are.
TEST(SurfactantRadius, NoBlackOilStateLeavesTheRadii) {
  set_up_radial();
  bom_variables = {};
  sur_treatment_radius();
  for (double v : sur_variables.radef) EXPECT_EQ(v, 0.0);
  for (double v : sur_variables.radem) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace fimres
