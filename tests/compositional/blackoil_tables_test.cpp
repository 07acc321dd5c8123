// Black-oil table lookups: every PVT column inside, below and
// above its table, the method switch, the unit key of bw_int and uw_int, the
// rock-fluid pairs, the inverse lookups on falling capillary columns, the
// surfactant blend of kow_int, Stone's model with its foam rule and its
// krocw = 0 guard, porosity and base permeabilities. Expected values are
// worked by hand from the tables written below.
#include "compositional/blackoil_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "addons/sur_variables.hpp"
#include "common/array.hpp"
#include "compositional/rock_fluid.hpp"  // cmp_ko_stone
#include "core/sha_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

using Vec = std::vector<double>;

// Rows of unit u of a (unit, row) table; rows past the given ones keep
// `pad`, which no lookup may read.
void set_rows(Array<double, 2>& t, int u, const Vec& rows) {
  for (int r = 1; r <= static_cast<int>(rows.size()); ++r) t(u, r) = rows[r - 1];
}

constexpr double pad = 999.0;
constexpr double tol = 1e-14;  // interpolation rounding
constexpr int max_rows = 5;

// Two flow units: cell 1 in unit 1, cells 2 and 3 in unit 2. Unit 1 has three
// PVT rows and unit 2 four, so unit 1's lookups must stop at row 3.
void set_tables() {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  sha.nfunit = 2;
  sha.funit.allocate(3);
  sha.funit(1) = 1;
  sha.funit(2) = 2;
  sha.funit(3) = 2;

  sha.npvt.allocate(2);
  sha.npvt(1) = 3;
  sha.npvt(2) = 4;
  for (auto* t :
       {&sha.vpr, &sha.vbo, &sha.vbg, &sha.vbw, &sha.vrs, &sha.vrv, &sha.vuo, &sha.vug, &sha.vuw}) {
    t->allocate(2, max_rows);
    t->fill(pad);
  }
  // Unit 1: pressures 100, 200, 300 bar.
  set_rows(sha.vpr, 1, {100, 200, 300});
  set_rows(sha.vbo, 1, {1.1, 1.2, 1.3});
  set_rows(sha.vbg, 1, {0.010, 0.006, 0.004});
  set_rows(sha.vbw, 1, {1.03, 1.02, 1.01});
  set_rows(sha.vrs, 1, {50, 90, 120});
  set_rows(sha.vrv, 1, {0.0, 1e-5, 3e-5});
  set_rows(sha.vuo, 1, {2.0e-8, 1.6e-8, 1.2e-8});
  set_rows(sha.vug, 1, {1.0e-10, 1.4e-10, 2.0e-10});
  set_rows(sha.vuw, 1, {5.0e-9, 5.2e-9, 5.6e-9});
  // Unit 2: pressures 50, 150, 250, 350 bar.
  set_rows(sha.vpr, 2, {50, 150, 250, 350});
  set_rows(sha.vbo, 2, {2.1, 2.2, 2.3, 2.4});
  set_rows(sha.vbg, 2, {0.02, 0.01, 0.008, 0.006});
  set_rows(sha.vbw, 2, {2.03, 2.02, 2.01, 2.00});
  set_rows(sha.vrs, 2, {10, 20, 40, 80});
  set_rows(sha.vrv, 2, {1e-6, 2e-6, 4e-6, 8e-6});
  set_rows(sha.vuo, 2, {3.0e-8, 2.8e-8, 2.6e-8, 2.4e-8});
  set_rows(sha.vug, 2, {1.2e-10, 1.3e-10, 1.4e-10, 1.5e-10});
  set_rows(sha.vuw, 2, {6.0e-9, 6.2e-9, 6.4e-9, 6.6e-9});

  // Rock-fluid tables of the first system.
  sha.nkrgo1.allocate(2);
  sha.nkrwo1.allocate(2);
  sha.nkrgo1(1) = 4;
  sha.nkrwo1(1) = 4;
  sha.nkrgo1(2) = 3;
  sha.nkrwo1(2) = 3;
  for (auto* t : {&sha.vsg1, &sha.vkrg1, &sha.vkrog1, &sha.vpcgo1, &sha.vsw1, &sha.vkrw1,
                  &sha.vkrow1, &sha.vpcow1}) {
    t->allocate(2, max_rows);
    t->fill(pad);
  }
  set_rows(sha.vsg1, 1, {0.0, 0.2, 0.5, 0.8});
  set_rows(sha.vkrg1, 1, {0.0, 0.1, 0.4, 0.9});
  set_rows(sha.vkrog1, 1, {0.8, 0.4, 0.1, 0.0});
  set_rows(sha.vpcgo1, 1, {0.0, 0.1, 0.3, 0.6});  // rises with Sg
  set_rows(sha.vsw1, 1, {0.2, 0.4, 0.6, 0.8});
  set_rows(sha.vkrw1, 1, {0.0, 0.1, 0.3, 0.6});
  set_rows(sha.vkrow1, 1, {0.9, 0.4, 0.1, 0.0});
  set_rows(sha.vpcow1, 1, {2.0, 1.0, 0.5, 0.1});  // falls with Sw
  // Unit 2: a gas-oil capillary column that falls, for the inverse lookup.
  set_rows(sha.vsg1, 2, {0.0, 0.4, 0.8});
  set_rows(sha.vkrg1, 2, {0.0, 0.2, 0.6});
  set_rows(sha.vkrog1, 2, {0.7, 0.3, 0.0});
  set_rows(sha.vpcgo1, 2, {0.9, 0.5, 0.1});
  set_rows(sha.vsw1, 2, {0.1, 0.5, 0.9});
  set_rows(sha.vkrw1, 2, {0.0, 0.2, 0.5});
  set_rows(sha.vkrow1, 2, {0.8, 0.2, 0.0});
  set_rows(sha.vpcow1, 2, {3.0, 1.0, 0.0});

  // Rock of the three cells.
  sha.cp = 1e-4;    // 1/bar
  sha.prp = 200.0;  // bar
  sha.fib.allocate(3);
  sha.kxb.allocate(3);
  sha.kyb.allocate(3);
  sha.kzb.allocate(3);
  for (int c = 1; c <= 3; ++c) {
    sha.fib(c) = 0.1 * c;
    sha.kxb(c) = 1e-13 * c;
    sha.kyb(c) = 2e-13 * c;
    sha.kzb(c) = 3e-14 * c;
  }
}

// ---------------------------------------------------------------------------
// PVT lookups

using PvtLookup = void (*)(int, double, double&, std::string_view);

struct PvtCase {
  const char* name;
  PvtLookup lookup;
  int key;   // cell number, or the unit for bw_int and uw_int
  double p;  // bar
  double expected;
};

std::ostream& operator<<(std::ostream& os, const PvtCase& c) {
  return os << c.name;
}

const PvtCase pvt_cases[] = {
    // Unit 1 (cell 1), halfway between the rows at 100 and 200 bar.
    {"bo_inside", bo_int, 1, 150, 1.15},
    {"bg_inside", bg_int, 1, 150, 0.008},
    {"bw_inside", bw_int, 1, 150, 1.025},
    {"rs_inside", rs_int, 1, 150, 70},
    {"rv_inside", rv_int, 1, 150, 0.5e-5},
    {"uo_inside", uo_int, 1, 150, 1.8e-8},
    {"ug_inside", ug_int, 1, 150, 1.2e-10},
    {"uw_inside", uw_int, 1, 150, 5.1e-9},
    // A quarter into the upper interval.
    {"bo_quarter", bo_int, 1, 225, 1.225},
    {"rs_quarter", rs_int, 1, 225, 97.5},
    // Below the first row: the first row's value.
    {"bo_below", bo_int, 1, 20, 1.1},
    {"bg_below", bg_int, 1, 20, 0.010},
    {"bw_below", bw_int, 1, 20, 1.03},
    {"rs_below", rs_int, 1, 20, 50},
    {"rv_below", rv_int, 1, 20, 0.0},
    {"uo_below", uo_int, 1, 20, 2.0e-8},
    {"ug_below", ug_int, 1, 20, 1.0e-10},
    {"uw_below", uw_int, 1, 20, 5.0e-9},
    // Above the last of unit 1's three rows: row 3, never the padding.
    {"bo_above", bo_int, 1, 500, 1.3},
    {"bg_above", bg_int, 1, 500, 0.004},
    {"bw_above", bw_int, 1, 500, 1.01},
    {"rs_above", rs_int, 1, 500, 120},
    {"rv_above", rv_int, 1, 500, 3e-5},
    {"uo_above", uo_int, 1, 500, 1.2e-8},
    {"ug_above", ug_int, 1, 500, 2.0e-10},
    {"uw_above", uw_int, 1, 500, 5.6e-9},
    // Cells 2 and 3 read unit 2; bw_int and uw_int take the unit as key.
    {"bo_unit2", bo_int, 3, 300, 2.35},
    {"bg_unit2", bg_int, 2, 100, 0.015},
    {"bw_unit2", bw_int, 2, 300, 2.005},
    {"rs_unit2", rs_int, 2, 400, 80},
    {"rv_unit2", rv_int, 3, 0, 1e-6},
    {"uo_unit2", uo_int, 2, 200, 2.7e-8},
    {"ug_unit2", ug_int, 3, 350, 1.5e-10},
    {"uw_unit2", uw_int, 2, 50, 6.0e-9},
};

class PvtLookupTest : public testing::TestWithParam<PvtCase> {};

TEST_P(PvtLookupTest, Linear) {
  set_tables();
  const PvtCase& c = GetParam();
  double y = -7.0;
  c.lookup(c.key, c.p, y, "LINEAR");
  EXPECT_NEAR(y, c.expected, 1e-12 * std::abs(c.expected) + 1e-300);
}

TEST_P(PvtLookupTest, OtherMethodLeavesResult) {
  set_tables();
  const PvtCase& c = GetParam();
  for (const char* method : {"CUBIC", "", "LINEA", "linear"}) {
    double y = -7.0;
    c.lookup(c.key, c.p, y, method);
    EXPECT_EQ(y, -7.0) << "method \"" << method << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(BlackOilTables, PvtLookupTest, testing::ValuesIn(pvt_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlackOilTables, MethodIgnoresTrailingBlanks) {
  set_tables();
  double bo = 0.0;
  bo_int(1, 150, bo, "LINEAR              ");  // a 20-character field
  EXPECT_NEAR(bo, 1.15, tol);
}

// ---------------------------------------------------------------------------
// Rock-fluid tables

TEST(BlackOilTables, GasOilPair) {
  set_tables();
  double krg = -1, krog = -1;
  kgo_int(1, 0.35, krg, krog, "LINEAR");  // halfway between Sg 0.2 and 0.5
  EXPECT_NEAR(krg, 0.25, tol);
  EXPECT_NEAR(krog, 0.25, tol);
  kgo_int(1, 0.65, krg, krog, "LINEAR");  // halfway between Sg 0.5 and 0.8
  EXPECT_NEAR(krg, 0.65, tol);
  EXPECT_NEAR(krog, 0.05, tol);
  kgo_int(1, 0.95, krg, krog, "LINEAR");  // beyond the last row
  EXPECT_NEAR(krg, 0.9, tol);
  EXPECT_NEAR(krog, 0.0, tol);
  kgo_int(2, 0.6, krg, krog, "LINEAR");  // unit 2
  EXPECT_NEAR(krg, 0.4, tol);
  EXPECT_NEAR(krog, 0.15, tol);

  krg = krog = -1;
  kgo_int(1, 0.35, krg, krog, "SPLINE");
  EXPECT_EQ(krg, -1);
  EXPECT_EQ(krog, -1);
}

TEST(BlackOilTables, WaterOilTripleWithEndPoint) {
  set_tables();
  double krw = -1, krow = -1, krocw = -1;
  kow_int(1, 0.5, krw, krow, krocw, "LINEAR");
  EXPECT_NEAR(krw, 0.2, tol);
  EXPECT_NEAR(krow, 0.25, tol);
  EXPECT_NEAR(krocw, 0.9, tol);                 // oil kr of the first row
  kow_int(1, 0.1, krw, krow, krocw, "LINEAR");  // below the first row
  EXPECT_NEAR(krw, 0.0, tol);
  EXPECT_NEAR(krow, 0.9, tol);
  kow_int(3, 0.7, krw, krow, krocw, "LINEAR");  // unit 2
  EXPECT_NEAR(krw, 0.35, tol);
  EXPECT_NEAR(krow, 0.1, tol);
  EXPECT_NEAR(krocw, 0.8, tol);

  krw = krow = krocw = -1;
  kow_int(1, 0.5, krw, krow, krocw, "NONE");
  EXPECT_EQ(krw, -1);
  EXPECT_EQ(krow, -1);
  EXPECT_EQ(krocw, -1);
}

TEST(BlackOilTables, CapillaryPressures) {
  set_tables();
  double pc = -1;
  pcgo_int(1, 0.35, pc, "LINEAR");
  EXPECT_NEAR(pc, 0.2, tol);
  pcow_int(1, 0.5, pc, "LINEAR");
  EXPECT_NEAR(pc, 0.75, tol);
  pcow_int(1, 0.9, pc, "LINEAR");  // beyond the last row
  EXPECT_NEAR(pc, 0.1, tol);
  pcgo_int(2, 0.2, pc, "LINEAR");
  EXPECT_NEAR(pc, 0.7, tol);

  pc = -1;
  pcgo_int(1, 0.35, pc, "X");
  pcow_int(1, 0.35, pc, "X");
  EXPECT_EQ(pc, -1);
}

struct InverseCase {
  const char* name;
  bool water;  // sw_int, else sg_int
  int cell;
  double pc;  // bar
  double s;   // expected saturation
};

std::ostream& operator<<(std::ostream& os, const InverseCase& c) {
  return os << c.name;
}

const InverseCase inverse_cases[] = {
    // Water-oil capillary pressure falls with Sw: 2.0, 1.0, 0.5, 0.1.
    {"sw_inside_first", true, 1, 1.5, 0.3},
    {"sw_inside_middle", true, 1, 0.75, 0.5},
    {"sw_inside_last", true, 1, 0.3, 0.7},
    {"sw_on_row", true, 1, 1.0, 0.4},
    {"sw_above_first_pc", true, 1, 5.0, 0.2},  // the first row's Sw
    {"sw_below_last_pc", true, 1, 0.0, 0.8},   // the last row's Sw
    {"sw_unit2", true, 2, 2.0, 0.3},
    // Gas-oil: rising in unit 1, falling in unit 2.
    {"sg_rising", false, 1, 0.2, 0.35},
    {"sg_rising_above", false, 1, 1.0, 0.8},
    {"sg_falling", false, 3, 0.7, 0.2},
    {"sg_falling_lower", false, 3, 0.2, 0.7},
    {"sg_falling_above_first", false, 3, 2.0, 0.0},
    {"sg_falling_below_last", false, 3, -1.0, 0.8},
};

class InverseLookupTest : public testing::TestWithParam<InverseCase> {};

TEST_P(InverseLookupTest, SaturationFromCapillaryPressure) {
  set_tables();
  const InverseCase& c = GetParam();
  double s = -1;
  if (c.water) {
    sw_int(c.cell, c.pc, s, "LINEAR");
  } else {
    sg_int(c.cell, c.pc, s, "LINEAR");
  }
  EXPECT_NEAR(s, c.s, 1e-14);
  s = -1;
  if (c.water) {
    sw_int(c.cell, c.pc, s, "CUBIC");
  } else {
    sg_int(c.cell, c.pc, s, "CUBIC");
  }
  EXPECT_EQ(s, -1);
}

INSTANTIATE_TEST_SUITE_P(BlackOilTables, InverseLookupTest, testing::ValuesIn(inverse_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The surfactant blends each of krw, krow and krocw with the second set.
TEST(BlackOilTables, SurfactantBlendsSecondWaterOilSet) {
  set_tables();
  auto& com = com_variables;
  com.active_sur = 1;
  com.nkrwo2.allocate(2);
  com.nkrwo2(1) = 3;
  com.nkrwo2(2) = 3;
  for (auto* t : {&com.vsw2, &com.vkrw2, &com.vkrow2}) {
    t->allocate(2, max_rows);
    t->fill(pad);
  }
  set_rows(com.vsw2, 1, {0.1, 0.5, 0.9});
  set_rows(com.vkrw2, 1, {0.0, 0.5, 1.0});
  set_rows(com.vkrow2, 1, {1.0, 0.5, 0.0});
  sur_variables.fxn.allocate(3);

  double krw = 0, krow = 0, krocw = 0;
  sur_variables.fxn(1) = 0.25;
  kow_int(1, 0.5, krw, krow, krocw, "LINEAR");
  // Set 1 at Sw 0.5: 0.2, 0.25, 0.9; set 2: 0.5, 0.5, 1.0.
  EXPECT_NEAR(krw, 0.25 * 0.5 + 0.75 * 0.2, tol);
  EXPECT_NEAR(krow, 0.25 * 0.5 + 0.75 * 0.25, tol);
  EXPECT_NEAR(krocw, 0.25 * 1.0 + 0.75 * 0.9, tol);

  sur_variables.fxn(1) = 0.0;
  kow_int(1, 0.5, krw, krow, krocw, "LINEAR");
  EXPECT_NEAR(krw, 0.2, tol);
  EXPECT_NEAR(krow, 0.25, tol);
  EXPECT_NEAR(krocw, 0.9, tol);

  sur_variables.fxn(1) = 1.0;
  kow_int(1, 0.7, krw, krow, krocw, "LINEAR");
  EXPECT_NEAR(krw, 0.75, tol);
  EXPECT_NEAR(krow, 0.25, tol);
  EXPECT_NEAR(krocw, 1.0, tol);
}

// ---------------------------------------------------------------------------
// Stone's second model

struct StoneCase {
  const char* name;
  double krocw, krg, krog, krw, krow;
  double kro_int_expected;  // clipped to [0, 1]
  double stone_expected;    // cmp_ko_stone: clipped at 0 only
};

std::ostream& operator<<(std::ostream& os, const StoneCase& c) {
  return os << c.name;
}

const StoneCase stone_cases[] = {
    // krw = krg = 0: krow * krog / krocw.
    {"two_phase_limit", 0.8, 0.0, 0.5, 0.0, 0.4, 0.25, 0.25},
    // 0.9 ((0.7/0.9 + 0.05)(0.6/0.9 + 0.1) - 0.15), worked by hand.
    {"three_phase", 0.9, 0.1, 0.6, 0.05, 0.7, 0.4361666666666666, 0.4361666666666666},
    // 0.9 * 0.9 / 0.5 = 1.62: kro_int clips at 1, cmp_ko_stone does not.
    {"above_one", 0.5, 0.0, 0.9, 0.0, 0.9, 1.0, 1.62},
    // (0.1 + 0.5)(0.1 + 0.5) - 1 = -0.64: both give 0.
    {"negative", 1.0, 0.5, 0.1, 0.5, 0.1, 0.0, 0.0},
    // krocw = 0 (first water-oil row with no oil kr): 0, not a NaN.
    {"no_oil_at_connate_water", 0.0, 0.1, 0.3, 0.2, 0.0, 0.0, 0.0},
    {"no_oil_at_all", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
};

class StoneTest : public testing::TestWithParam<StoneCase> {};

TEST_P(StoneTest, KroIntAndCmpKoStone) {
  set_tables();
  const StoneCase& c = GetParam();
  double kro = -1;
  kro_int(c.krocw, c.krg, c.krog, c.krw, c.krow, kro);
  EXPECT_NEAR(kro, c.kro_int_expected, 1e-15);
  kro = -1;
  cmp_ko_stone(c.krocw, c.krg, c.krog, c.krw, c.krow, kro);
  EXPECT_NEAR(kro, c.stone_expected, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(BlackOilTables, StoneTest, testing::ValuesIn(stone_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlackOilTables, FoamKeepsSmallerTwoPhaseValueInStrongFoam) {
  set_tables();
  com_variables.active_foam = 1;
  foam_variables.ftextk.allocate(3);
  sha_variables.id = 2;
  // Stone gives (0.1/1 + 0.5)(0.2/1 + 0.5) - 1 < 0.
  const double krocw = 1.0, krg = 0.5, krog = 0.2, krw = 0.5, krow = 0.1;
  double kro = -1;

  foam_variables.ftextk(2) = 2e8;  // strong foam in the block under evaluation
  kro_int(krocw, krg, krog, krw, krow, kro);
  EXPECT_NEAR(kro, 0.1, tol);

  foam_variables.ftextk(2) = 1e8;  // not above the threshold
  kro_int(krocw, krg, krog, krw, krow, kro);
  EXPECT_EQ(kro, 0.0);

  foam_variables.ftextk(2) = 2e8;
  kro_int(krocw, krg, 0.0, krw, krow, kro);  // krog not positive
  EXPECT_EQ(kro, 0.0);

  foam_variables.ftextk(1) = 2e8;  // another block's texture does not count
  foam_variables.ftextk(2) = 0.0;
  kro_int(krocw, krg, krog, krw, krow, kro);
  EXPECT_EQ(kro, 0.0);

  // A positive Stone value is not touched by the foam rule.
  foam_variables.ftextk(2) = 2e8;
  kro_int(0.8, 0.0, 0.5, 0.0, 0.4, kro);
  EXPECT_NEAR(kro, 0.25, tol);
}

// ---------------------------------------------------------------------------
// Rock

TEST(BlackOilTables, PorosityAndPermeabilities) {
  set_tables();
  double phi = -1;
  phi_int(2, 200.0, phi);  // at the reference pressure
  EXPECT_NEAR(phi, 0.2, tol);
  phi_int(2, 300.0, phi);  // 0.2 (1 + 1e-4 * 100)
  EXPECT_NEAR(phi, 0.2 * 1.01, tol);
  phi_int(3, 100.0, phi);
  EXPECT_NEAR(phi, 0.3 * 0.99, tol);

  double kx = 0, ky = 0, kz = 0;
  kab_int(3, kx, ky, kz);
  EXPECT_EQ(kx, sha_variables.kxb(3));
  EXPECT_EQ(ky, sha_variables.kyb(3));
  EXPECT_EQ(kz, sha_variables.kzb(3));
}

}  // namespace
}  // namespace fimres
