// Rock-fluid properties of the compositional model: Corey
// curves with their thresholds, end-point caps and exponents; table systems
// with end values held; the blend of two systems by "NONE", "TEMP" and "IFT"
// with the p1 = p2 guard; Stone's oil relative permeability from the blended
// values; the parachor interfacial tension; porosity and Kozeny-Carman
// permeabilities with and without the thermal model. Expected values are
// worked by hand from the data written below.
#include "compositional/rock_fluid.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/array.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

constexpr double tol = 1e-14;

// Stone's second model, written out for the expectations.
double stone(double krocw, double krg, double krog, double krw, double krow) {
  return std::max(0.0, krocw * ((krow / krocw + krw) * (krog / krocw + krg) - (krw + krg)));
}

// The same with the gas-oil curve read against its own end point krog0 (its
// value at no gas): krog krocw / krog0 in place of krog.
double stone(double krocw, double krg, double krog, double krw, double krow, double krog0) {
  return stone(krocw, krg, krog * krocw / krog0, krw, krow);
}

// One flow unit, two systems: system 1 Corey, system 2 tables. numkrsystems
// is left to each test.
void set_rock_fluid() {
  test_support::reset_all_state();
  auto& c = cmp_variables;
  c.kr_type.allocate(2);
  c.kr_type(1) = fixed_text("COREY", 5);
  c.kr_type(2) = fixed_text("TAB", 5);
  for (auto* a :
       {&c.corey_swr_wo,     &c.corey_soir_wo,   &c.corey_sor_wo,     &c.corey_swir_wo,
        &c.corey_krwmax_wo,  &c.corey_kromax_wo, &c.corey_expw_wo,    &c.corey_expo_wo,
        &c.corey_pcowmax_wo, &c.corey_exppc_wo,  &c.corey_slr_go,     &c.corey_sgir_go,
        &c.corey_sgr_go,     &c.corey_slir_go,   &c.corey_kromax_go,  &c.corey_krgmax_go,
        &c.corey_expo_go,    &c.corey_expg_go,   &c.corey_pcgomax_go, &c.corey_exppc_go}) {
    a->allocate(1, 2);
  }
  // System 1, oil-water.
  c.corey_swr_wo(1, 1) = 0.2;
  c.corey_soir_wo(1, 1) = 0.2;
  c.corey_sor_wo(1, 1) = 0.25;
  c.corey_swir_wo(1, 1) = 0.15;
  c.corey_krwmax_wo(1, 1) = 0.4;
  c.corey_kromax_wo(1, 1) = 0.9;
  c.corey_expw_wo(1, 1) = 2.0;
  c.corey_expo_wo(1, 1) = 3.0;
  c.corey_pcowmax_wo(1, 1) = 2.0;  // bar
  c.corey_exppc_wo(1, 1) = 1.5;
  // System 1, gas-oil.
  c.corey_slr_go(1, 1) = 0.3;
  c.corey_sgir_go(1, 1) = 0.05;
  c.corey_sgr_go(1, 1) = 0.1;
  c.corey_slir_go(1, 1) = 0.25;
  c.corey_kromax_go(1, 1) = 0.85;
  c.corey_krgmax_go(1, 1) = 0.7;
  c.corey_expo_go(1, 1) = 2.0;
  c.corey_expg_go(1, 1) = 2.5;
  c.corey_pcgomax_go(1, 1) = 0.5;  // bar
  c.corey_exppc_go(1, 1) = 2.0;

  // System 2: tables of three points (a fourth row stays 0 and unread).
  c.rf_points_ow.allocate(1, 2);
  c.rf_points_og.allocate(1, 2);
  c.rf_points_ow(1, 2) = 3;
  c.rf_points_og(1, 2) = 3;
  for (auto* a : {&c.rf_satw_ow, &c.rf_krw_ow, &c.rf_kro_ow, &c.rf_pc_ow, &c.rf_satg_go,
                  &c.rf_krg_og, &c.rf_kro_og, &c.rf_pc_og}) {
    a->allocate(1, 2, 4);
  }
  const std::array<double, 3> sw = {0.1, 0.5, 0.9}, krw = {0.0, 0.2, 0.6}, krow = {0.8, 0.3, 0.0},
                              pcow = {1.0, 0.4, 0.0};
  const std::array<double, 3> sg = {0.0, 0.4, 0.8}, krg = {0.0, 0.3, 0.9}, krog = {0.7, 0.2, 0.0},
                              pcgo = {0.0, 0.2, 0.6};
  for (int r = 1; r <= 3; ++r) {
    c.rf_satw_ow(1, 2, r) = sw[r - 1];
    c.rf_krw_ow(1, 2, r) = krw[r - 1];
    c.rf_kro_ow(1, 2, r) = krow[r - 1];
    c.rf_pc_ow(1, 2, r) = pcow[r - 1];
    c.rf_satg_go(1, 2, r) = sg[r - 1];
    c.rf_krg_og(1, 2, r) = krg[r - 1];
    c.rf_kro_og(1, 2, r) = krog[r - 1];
    c.rf_pc_og(1, 2, r) = pcgo[r - 1];
  }

  // Two hydrocarbons for the interfacial tension.
  c.nnoc = 2;
  c.iftconv = 1.0;
  c.parachor.allocate(1, 3);
  c.parachor(1, 1) = 100.0;
  c.parachor(1, 2) = 200.0;

  c.krog_interpolation_param.allocate(2);
  c.krow_interpolation_param.allocate(2);
  c.interp_exponent.allocate(2);
}

// Saturations (So, Sg, Sw).
std::array<double, 3> sat(double sg, double sw) {
  return {1.0 - sg - sw, sg, sw};
}

// ---------------------------------------------------------------------------
// Corey form

struct CoreyOwCase {
  const char* name;
  double sw;
  double krw, krow, pcow;
};

const CoreyOwCase corey_ow_cases[] = {
    // 0.4 (0.3/0.6)^2; 0.9 (0.25/0.6)^3; 2 (0.3/0.65)^1.5.
    {"inside", 0.5, 0.1, 0.06510416666666669, 0.6271072804493145},
    // Sw = Swr: no water flow. Sw below Swir: the largest Pc.
    {"at_residual_water", 0.2, 0.0, 0.9 * std::pow(0.55 / 0.6, 3), 2.0 * std::pow(0.6 / 0.65, 1.5)},
    {"below_irreducible_water", 0.1, 0.0, 0.9, 2.0},  // krow 0.9 (0.65/0.6)^3 capped at 0.9
    // Sw = 1 - Sor: no oil flow; Pc 2 (0.05/0.65)^1.5.
    {"at_residual_oil", 0.75, 0.4 * std::pow(0.55 / 0.6, 2), 0.0, 2.0 * std::pow(0.05 / 0.65, 1.5)},
    // krw 0.4 (0.75/0.6)^2 = 0.625 capped at 0.4; Soir > 1 - Sw: Pc 0.
    {"above_end_point", 0.95, 0.4, 0.0, 0.0},
};

TEST(RockFluid, CoreyOilWater) {
  set_rock_fluid();
  for (const auto& t : corey_ow_cases) {
    SCOPED_TRACE(t.name);
    const auto s = sat(0.0, t.sw);
    double krocw = -1, krow = -1, krw = -1, pcow = -1;
    cmp_kow(1, 1, s, krocw, krow, krw);
    cmp_pcow(1, 1, 100.0, 350.0, s, pcow);
    EXPECT_NEAR(krw, t.krw, tol);
    EXPECT_NEAR(krow, t.krow, tol);
    EXPECT_NEAR(pcow, t.pcow, tol);
    EXPECT_EQ(krocw, 0.9);  // krocw is the oil end point
  }
}

struct CoreyGoCase {
  const char* name;
  double sg;
  double krog, krg, pcgo;
};

const CoreyGoCase corey_go_cases[] = {
    // 0.85 (0.4/0.65)^2; 0.7 (0.2/0.65)^2.5; 0.5 (0.25/0.7)^2.
    {"inside", 0.3, 0.3218934911242604, 0.0367611964362282, 0.06377551020408163},
    // Sg below Sgir: Pc 0; Sg = Sgr: no gas flow.
    {"below_irreducible_gas", 0.02, 0.85, 0.0, 0.0},  // krog 0.85 (0.68/0.65)^2 capped
    {"at_residual_gas", 0.1, 0.85 * std::pow(0.6 / 0.65, 2), 0.0, 0.5 * std::pow(0.05 / 0.7, 2)},
    // Sg = 1 - Slr: no oil flow; Slir > 1 - Sg: the largest Pc.
    {"at_residual_liquid", 0.7, 0.0, 0.7 * std::pow(0.6 / 0.65, 2.5),
     0.5 * std::pow(0.65 / 0.7, 2)},
    {"above_end_point", 0.9, 0.0, 0.7, 0.5},  // krg 0.7 (0.8/0.65)^2.5 capped at 0.7
};

TEST(RockFluid, CoreyGasOil) {
  set_rock_fluid();
  for (const auto& t : corey_go_cases) {
    SCOPED_TRACE(t.name);
    const auto s = sat(t.sg, 0.0);
    double krog = -1, krg = -1, pcgo = -1;
    cmp_kgo(1, 1, s, krog, krg);
    cmp_pcgo(1, 1, 100.0, 350.0, s, pcgo);
    EXPECT_NEAR(krog, t.krog, tol);
    EXPECT_NEAR(krg, t.krg, tol);
    EXPECT_NEAR(pcgo, t.pcgo, tol);
  }
}

TEST(RockFluid, CoreyExponentOneIsLinear) {
  set_rock_fluid();
  auto& c = cmp_variables;
  c.corey_expw_wo(1, 1) = 1.0;
  c.corey_expo_wo(1, 1) = 1.0;
  const auto s = sat(0.0, 0.5);
  double krocw = 0, krow = 0, krw = 0;
  cmp_kow(1, 1, s, krocw, krow, krw);
  EXPECT_NEAR(krw, 0.4 * 0.5, tol);
  EXPECT_NEAR(krow, 0.9 * 0.25 / 0.6, tol);
}

// ---------------------------------------------------------------------------
// Table form

TEST(RockFluid, TablesHoldEndValues) {
  set_rock_fluid();
  double krocw = -1, krow = -1, krw = -1, krog = -1, krg = -1, pcow = -1, pcgo = -1;
  const auto inside = sat(0.2, 0.3);
  cmp_kow(1, 2, inside, krocw, krow, krw);
  cmp_kgo(1, 2, inside, krog, krg);
  cmp_pcow(1, 2, 0.0, 0.0, inside, pcow);
  cmp_pcgo(1, 2, 0.0, 0.0, inside, pcgo);
  EXPECT_NEAR(krw, 0.1, tol);
  EXPECT_NEAR(krow, 0.55, tol);
  EXPECT_EQ(krocw, 0.8);  // the first row's oil kr
  EXPECT_NEAR(pcow, 0.7, tol);
  EXPECT_NEAR(krg, 0.15, tol);
  EXPECT_NEAR(krog, 0.45, tol);
  EXPECT_NEAR(pcgo, 0.1, tol);

  // Beyond the last row: the last row's values (the unread fourth row is 0).
  const auto beyond = sat(0.95, 0.95);
  cmp_kow(1, 2, beyond, krocw, krow, krw);
  cmp_kgo(1, 2, beyond, krog, krg);
  cmp_pcow(1, 2, 0.0, 0.0, beyond, pcow);
  cmp_pcgo(1, 2, 0.0, 0.0, beyond, pcgo);
  EXPECT_EQ(krw, 0.6);
  EXPECT_EQ(krow, 0.0);
  EXPECT_EQ(pcow, 0.0);
  EXPECT_EQ(krg, 0.9);
  EXPECT_EQ(krog, 0.0);
  EXPECT_EQ(pcgo, 0.6);

  // Before the first row: the first row's values.
  const auto before = sat(-0.1, 0.0);
  cmp_kow(1, 2, before, krocw, krow, krw);
  cmp_kgo(1, 2, before, krog, krg);
  EXPECT_EQ(krw, 0.0);
  EXPECT_EQ(krow, 0.8);
  EXPECT_EQ(krg, 0.0);
  EXPECT_EQ(krog, 0.7);
}

TEST(RockFluid, UnknownKindGivesZerosAndKeepsKrocw) {
  set_rock_fluid();
  cmp_variables.kr_type(1) = fixed_text("LET", 5);
  const auto s = sat(0.3, 0.4);
  double krocw = 0.123, krow = -1, krw = -1, krog = -1, krg = -1, pcow = -1, pcgo = -1;
  cmp_kow(1, 1, s, krocw, krow, krw);
  cmp_kgo(1, 1, s, krog, krg);
  cmp_pcow(1, 1, 0.0, 0.0, s, pcow);
  cmp_pcgo(1, 1, 0.0, 0.0, s, pcgo);
  EXPECT_EQ(krocw, 0.123);
  EXPECT_EQ(krow, 0.0);
  EXPECT_EQ(krw, 0.0);
  EXPECT_EQ(krog, 0.0);
  EXPECT_EQ(krg, 0.0);
  EXPECT_EQ(pcow, 0.0);
  EXPECT_EQ(pcgo, 0.0);
}

// ---------------------------------------------------------------------------
// Stone's model (clipped at 0 only)

TEST(RockFluid, StoneClippedBelowOnly) {
  double kro = -1;
  cmp_ko_stone(0.8, 0.0, 0.5, 0.0, 0.4, kro);  // krow krog / krocw
  EXPECT_NEAR(kro, 0.25, tol);
  cmp_ko_stone(0.5, 0.0, 0.9, 0.0, 0.9, kro);  // 1.62 stays
  EXPECT_NEAR(kro, 1.62, tol);
  cmp_ko_stone(1.0, 0.5, 0.1, 0.5, 0.1, kro);  // -0.64 becomes 0
  EXPECT_EQ(kro, 0.0);
  cmp_ko_stone(0.0, 0.2, 0.3, 0.1, 0.0, kro);  // krocw = 0: 0, not a NaN
  EXPECT_EQ(kro, 0.0);
}

// ---------------------------------------------------------------------------
// cmp_relative_permeability

// The values of each system at Sg = 0.2, Sw = 0.3 (worked by hand), and the
// gas-oil curve's oil value at no gas: system 1's Corey end point 0.85
// (0.85 (0.7/0.65)^2 capped), system 2's first table row 0.7. Both differ
// from the system's krocw (0.9, 0.8).
struct SystemValues {
  double krocw, krow, krw, krog, krg, pcgo, pcow, krog0;
};

SystemValues system_values(int k) {
  const auto s = sat(0.2, 0.3);
  SystemValues v{};
  v.krog0 = k == 1 ? 0.85 : 0.7;
  cmp_kow(1, k, s, v.krocw, v.krow, v.krw);
  cmp_kgo(1, k, s, v.krog, v.krg);
  cmp_pcgo(1, k, 0.0, 0.0, s, v.pcgo);
  cmp_pcow(1, k, 0.0, 0.0, s, v.pcow);
  return v;
}

// Phase compositions (components, phases) and molar densities for "IFT":
// s = (100 (0.3*5000 - 0.8*1000) + 200 (0.7*5000 - 0.2*1000)) 1e-6 = 0.73.
struct IftData {
  Array<double, 2> x = Array<double, 2>(3, 3);
  std::array<double, 3> rho = {5000.0, 1000.0, 55000.0};  // mol/m3
  IftData() {
    x(1, 1) = 0.3;
    x(2, 1) = 0.7;
    x(1, 2) = 0.8;
    x(2, 2) = 0.2;
  }
};
constexpr double sigma_073 = 0.28398240999999996;  // 0.73^4

struct BlendCase {
  const char* name;
  const char* kog;
  const char* kow;
  double p_go[2], p_ow[2], e[2];
  double T;  // K
  double w1_go, w1_ow;
};

std::ostream& operator<<(std::ostream& os, const BlendCase& c) {
  return os << c.name;
}

const BlendCase blend_cases[] = {
    // X = p1: the whole weight on system 2.
    {"none_none", "NONE", "NONE", {0.3, 0.9}, {10.0, 20.0}, {1.0, 1.0}, 350.0, 0.0, 0.0},
    {"temp_linear", "TEMP", "TEMP", {300.0, 400.0}, {300.0, 500.0}, {1.0, 1.0}, 325.0, 0.25, 0.125},
    {"temp_squared",
     "TEMP",
     "TEMP",
     {300.0, 400.0},
     {300.0, 400.0},
     {2.0, 0.5},
     350.0,
     0.25,
     std::sqrt(0.5)},
    // Beyond p2: clipped at 1; below p1 with a fractional exponent: 0.
    {"temp_clipped_high",
     "TEMP",
     "TEMP",
     {300.0, 400.0},
     {300.0, 400.0},
     {1.0, 1.0},
     450.0,
     1.0,
     1.0},
    {"temp_below_p1", "TEMP", "TEMP", {300.0, 400.0}, {300.0, 400.0}, {0.5, 1.0}, 250.0, 0.0, 0.0},
    // Falling range p1 > p2.
    {"temp_falling_range",
     "TEMP",
     "TEMP",
     {400.0, 300.0},
     {400.0, 300.0},
     {1.0, 1.0},
     375.0,
     0.25,
     0.25},
    // p1 = p2: no range to blend over, the whole weight on system 2 (no 0/0).
    {"equal_params_at_p",
     "TEMP",
     "TEMP",
     {350.0, 350.0},
     {350.0, 350.0},
     {1.0, 1.0},
     350.0,
     0.0,
     0.0},
    {"equal_params_off_p",
     "TEMP",
     "TEMP",
     {350.0, 350.0},
     {300.0, 300.0},
     {0.5, 2.0},
     360.0,
     0.0,
     0.0},
    // Gas-oil by the interfacial tension; oil-water "IFT" takes the same X.
    {"ift_both",
     "IFT",
     "IFT",
     {0.0, 1.0},
     {0.0, 0.5},
     {1.0, 1.0},
     350.0,
     sigma_073,
     2.0 * sigma_073},
    // Oil-water "IFT" with a "NONE" gas-oil pair takes the gas-oil p1.
    {"none_then_ift", "NONE", "IFT", {0.1, 0.9}, {0.0, 0.2}, {1.0, 1.0}, 350.0, 0.0, 0.5},
    // A keyword outside "IFT", "NONE", "TEMP" blends as "NONE".
    {"unknown_keyword", "PRES", "XYZ", {0.1, 0.9}, {0.0, 0.2}, {1.0, 1.0}, 350.0, 0.0, 0.0},
};

class BlendTest : public testing::TestWithParam<BlendCase> {};

TEST_P(BlendTest, TwoSystems) {
  set_rock_fluid();
  const BlendCase& b = GetParam();
  auto& c = cmp_variables;
  const SystemValues v1 = system_values(1);
  const SystemValues v2 = system_values(2);

  c.numkrsystems = 2;
  c.interpolator_kog = fixed_text(b.kog, 5);
  c.interpolator_kow = fixed_text(b.kow, 5);
  c.krog_interpolation_param(1) = b.p_go[0];
  c.krog_interpolation_param(2) = b.p_go[1];
  c.krow_interpolation_param(1) = b.p_ow[0];
  c.krow_interpolation_param(2) = b.p_ow[1];
  c.interp_exponent(1) = b.e[0];
  c.interp_exponent(2) = b.e[1];

  const IftData ift;
  const auto s = sat(0.2, 0.3);
  std::array<double, 3> kr = {-1, -1, -1};
  std::array<double, 2> pc = {-1, -1};
  cmp_relative_permeability(1, 100.0, b.T, ift.x, s, ift.rho, kr, pc);

  const auto blend = [](double w1, double a1, double a2) { return w1 * a1 + (1.0 - w1) * a2; };
  const double krg = blend(b.w1_go, v1.krg, v2.krg);
  const double krog = blend(b.w1_go, v1.krog, v2.krog);
  const double krw = blend(b.w1_ow, v1.krw, v2.krw);
  const double krow = blend(b.w1_ow, v1.krow, v2.krow);
  const double krocw = blend(b.w1_ow, v1.krocw, v2.krocw);
  const double krog0 = blend(b.w1_go, v1.krog0, v2.krog0);
  EXPECT_NEAR(kr[1], krg, tol);
  EXPECT_NEAR(kr[2], krw, tol);
  EXPECT_NEAR(kr[0], stone(krocw, krg, krog, krw, krow, krog0), tol);
  EXPECT_NEAR(pc[0], blend(b.w1_go, v1.pcgo, v2.pcgo), tol);
  EXPECT_NEAR(pc[1], blend(b.w1_ow, v1.pcow, v2.pcow), tol);
  for (const double value : {kr[0], kr[1], kr[2], pc[0], pc[1]}) EXPECT_TRUE(std::isfinite(value));
}

INSTANTIATE_TEST_SUITE_P(RockFluid, BlendTest, testing::ValuesIn(blend_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RockFluid, NoneGivesSystemTwoExactly) {
  set_rock_fluid();
  auto& c = cmp_variables;
  c.numkrsystems = 2;
  c.interpolator_kog = fixed_text("NONE", 5);
  c.interpolator_kow = fixed_text("NONE", 5);
  c.krog_interpolation_param(1) = 0.3;
  c.krog_interpolation_param(2) = 0.9;
  c.krow_interpolation_param(1) = 0.3;
  c.krow_interpolation_param(2) = 0.9;
  c.interp_exponent(1) = 1.0;
  c.interp_exponent(2) = 1.0;
  const SystemValues v2 = system_values(2);
  const IftData ift;
  const auto s = sat(0.2, 0.3);
  std::array<double, 3> kr{};
  std::array<double, 2> pc{};
  cmp_relative_permeability(1, 100.0, 350.0, ift.x, s, ift.rho, kr, pc);
  EXPECT_EQ(kr[1], v2.krg);
  EXPECT_EQ(kr[2], v2.krw);
  EXPECT_EQ(pc[0], v2.pcgo);
  EXPECT_EQ(pc[1], v2.pcow);
  EXPECT_NEAR(kr[0], stone(v2.krocw, v2.krg, v2.krog, v2.krw, v2.krow, v2.krog0), tol);
}

TEST(RockFluid, OneSystem) {
  set_rock_fluid();
  cmp_variables.numkrsystems = 1;
  const SystemValues v1 = system_values(1);
  const IftData ift;
  const auto s = sat(0.2, 0.3);
  std::array<double, 3> kr{};
  std::array<double, 2> pc{};
  cmp_relative_permeability(1, 100.0, 350.0, ift.x, s, ift.rho, kr, pc);
  EXPECT_EQ(kr[1], v1.krg);
  EXPECT_EQ(kr[2], v1.krw);
  EXPECT_NEAR(kr[0], stone(v1.krocw, v1.krg, v1.krog, v1.krw, v1.krow, v1.krog0), tol);
  EXPECT_EQ(pc[0], v1.pcgo);
  EXPECT_EQ(pc[1], v1.pcow);
}

// Stone's model reduces to each two-phase oil curve on its own edge when the
// curves' oil end points differ (gas-oil 1.0, water-oil 0.8): with no gas it
// is the water-oil curve, 0 from the residual oil saturation on, whatever
// water flows; at connate water it is the gas-oil curve scaled to 0.8. Read
// as Stone's form alone, it would give 1.25 krow + 0.2 krw with no gas: oil
// that flows below its residual saturation wherever water flows. Corey
// (system 1) and tables (system 2) alike.
TEST(RockFluid, StoneKeepsEachCurveOnItsEdgeWhenEndPointsDiffer) {
  set_rock_fluid();
  auto& c = cmp_variables;
  c.numkrsystems = 1;
  c.corey_kromax_wo(1, 1) = 0.8;
  c.corey_kromax_go(1, 1) = 1.0;
  c.rf_kro_ow(1, 2, 1) = 0.8;
  c.rf_kro_og(1, 2, 1) = 1.0;
  const IftData ift;
  for (const int system : {1, 2}) {
    SCOPED_TRACE(system == 1 ? "Corey" : "tables");
    if (system == 2) {
      c.kr_type(1) = fixed_text("TAB", 5);
      c.rf_points_ow(1, 1) = 3;
      c.rf_points_og(1, 1) = 3;
      for (auto* a : {&c.rf_satw_ow, &c.rf_krw_ow, &c.rf_kro_ow, &c.rf_pc_ow, &c.rf_satg_go,
                      &c.rf_krg_og, &c.rf_kro_og, &c.rf_pc_og}) {
        for (int r = 1; r <= 4; ++r) (*a)(1, 1, r) = (*a)(1, 2, r);
      }
    }
    for (const double sw : {0.15, 0.3, 0.5, 0.75, 0.9}) {
      std::array<double, 3> kr{};
      std::array<double, 2> pc{};
      cmp_relative_permeability(1, 100.0, 350.0, ift.x, sat(0.0, sw), ift.rho, kr, pc);
      double krocw = 0.0, krow = 0.0, krw = 0.0;
      cmp_kow(1, 1, sat(0.0, sw), krocw, krow, krw);
      EXPECT_NEAR(kr[0], krow, tol) << "Sw " << sw;
    }
    const double connate = system == 1 ? 0.15 : 0.1;
    for (const double sg : {0.0, 0.1, 0.3, 0.6}) {
      std::array<double, 3> kr{};
      std::array<double, 2> pc{};
      cmp_relative_permeability(1, 100.0, 350.0, ift.x, sat(sg, connate), ift.rho, kr, pc);
      double krog = 0.0, krg = 0.0;
      cmp_kgo(1, 1, sat(sg, connate), krog, krg);
      EXPECT_NEAR(kr[0], 0.8 * krog, tol) << "Sg " << sg;
    }
  }
}

// A Corey system whose oil end point krocw is 0 gives kro = 0, not a NaN.
TEST(RockFluid, OneSystemWithoutOilEndPoint) {
  set_rock_fluid();
  cmp_variables.numkrsystems = 1;
  cmp_variables.corey_kromax_wo(1, 1) = 0.0;
  const IftData ift;
  const auto s = sat(0.2, 0.3);
  std::array<double, 3> kr = {-1, -1, -1};
  std::array<double, 2> pc{};
  cmp_relative_permeability(1, 100.0, 350.0, ift.x, s, ift.rho, kr, pc);
  EXPECT_EQ(kr[0], 0.0);
}

// ---------------------------------------------------------------------------
// Interfacial tension

TEST(RockFluid, ParachorInterfacialTension) {
  set_rock_fluid();
  IftData ift;
  double sigma = -1;
  cmp_ift_og(1, ift.x, ift.rho, sigma);
  EXPECT_NEAR(sigma, sigma_073, 1e-15);

  cmp_variables.iftconv = 0.001;  // the unit factor multiplies
  cmp_ift_og(1, ift.x, ift.rho, sigma);
  EXPECT_NEAR(sigma, 0.001 * sigma_073, 1e-18);

  // A gas denser in parachor terms than the oil: the sum is not positive.
  ift.rho = {1000.0, 5000.0, 55000.0};
  cmp_ift_og(1, ift.x, ift.rho, sigma);
  EXPECT_EQ(sigma, 0.0);
}

// With "IFT" and a non-positive parachor sum the blend works with X = 0.
TEST(RockFluid, IftBlendWithZeroTension) {
  set_rock_fluid();
  auto& c = cmp_variables;
  c.numkrsystems = 2;
  c.interpolator_kog = fixed_text("IFT", 5);
  c.interpolator_kow = fixed_text("IFT", 5);
  c.krog_interpolation_param(1) = -1.0;
  c.krog_interpolation_param(2) = 1.0;  // X = 0: w1 = 0.5
  c.krow_interpolation_param(1) = -1.0;
  c.krow_interpolation_param(2) = 3.0;  // X = 0: w1 = 0.25
  c.interp_exponent(1) = 1.0;
  c.interp_exponent(2) = 1.0;
  const SystemValues v1 = system_values(1);
  const SystemValues v2 = system_values(2);
  IftData ift;
  ift.rho = {1000.0, 5000.0, 55000.0};
  const auto s = sat(0.2, 0.3);
  std::array<double, 3> kr{};
  std::array<double, 2> pc{};
  cmp_relative_permeability(1, 100.0, 350.0, ift.x, s, ift.rho, kr, pc);
  EXPECT_NEAR(kr[1], 0.5 * v1.krg + 0.5 * v2.krg, tol);
  EXPECT_NEAR(kr[2], 0.25 * v1.krw + 0.75 * v2.krw, tol);
}

// ---------------------------------------------------------------------------
// Porosity and permeability

void set_rock() {
  auto& sha = sha_variables;
  sha.cp = 1e-4;    // 1/bar
  sha.prp = 100.0;  // bar
  sha.fib.allocate(2);
  sha.kxb.allocate(2);
  sha.kyb.allocate(2);
  sha.kzb.allocate(2);
  sha.fib(2) = 0.2;
  sha.kxb(2) = 1e-13;  // m2
  sha.kyb(2) = 2e-13;
  sha.kzb(2) = 5e-14;
  htm_variables.trp.allocate(1);
  htm_variables.bpt.allocate(1);
  htm_variables.trp(1) = 300.0;  // K
  htm_variables.bpt(1) = 1e-4;   // 1/K
}

TEST(RockFluid, PorosityIsothermal) {
  set_rock_fluid();
  set_rock();
  double phi = -1;
  phi_int_t(1, 2, 100.0, 400.0, phi);  // the temperature plays no part
  EXPECT_NEAR(phi, 0.2, tol);
  phi_int_t(1, 2, 300.0, 400.0, phi);
  EXPECT_NEAR(phi, 0.2 * 1.02, tol);
}

TEST(RockFluid, PorosityThermal) {
  set_rock_fluid();
  set_rock();
  htm_variables.active_thermal = 1;
  double phi = -1;
  phi_int_t(1, 2, 300.0, 400.0, phi);  // 0.204 - 100 * 1e-4
  EXPECT_NEAR(phi, 0.2 * 1.02 - 0.01, tol);
  phi_int_t(1, 2, 100.0, 300.0, phi);  // at both references
  EXPECT_NEAR(phi, 0.2, tol);
}

TEST(RockFluid, PermeabilityKozenyCarman) {
  set_rock_fluid();
  set_rock();
  double kx = 0, ky = 0, kz = 0;
  k_t(2, 0.25, kx, ky, kz);  // isothermal: the base values whatever phi
  EXPECT_EQ(kx, 1e-13);
  EXPECT_EQ(ky, 2e-13);
  EXPECT_EQ(kz, 5e-14);

  htm_variables.active_thermal = 1;
  // (0.25/0.2)^3 ((1 - 0.2)/(1 - 0.25))^2 = 1.953125 * 1.137777... = 2.2222...
  const double scale = 1.953125 * (0.8 / 0.75) * (0.8 / 0.75);
  k_t(2, 0.25, kx, ky, kz);
  EXPECT_NEAR(kx, 1e-13 * scale, 1e-27);
  EXPECT_NEAR(ky, 2e-13 * scale, 1e-27);
  EXPECT_NEAR(kz, 5e-14 * scale, 1e-27);
  k_t(2, 0.2, kx, ky, kz);  // at the reference porosity
  EXPECT_NEAR(kx, 1e-13, 1e-27);
}

}  // namespace
}  // namespace fimres
