// Initial state of a compositional case: the gravity-capillary equilibrium
// with a gas cap ("GRAVCAPEQU_WOG"), the composition-with-depth equilibrium
// ("GRAVCAPEQU_COMPDEPTH"), the given property arrays ("PROPARRAY"), the
// capillary-pressure inversions, the flash of every block and the level-0
// totals.
//
// Physics checked: a column in hydrostatic equilibrium has, zone by zone,
// the pressure of its contact plus the phase gradient times the depth
// difference (to 1e-10 relative: a handful of roundings), the zones that
// the contacts and the capillary end points place, and saturations that sum
// to 1 in every block.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "cmp_grid_case.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "compositional/initial_conditions.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using cmp_grid_case::CmpGrid;

// A 1 x 1 x 20 column of methane and n-butane with water, 1 m layers whose
// centres lie at 1000.5, 1001.5, ..., 1019.5 m.
struct Column {
  double refp = 120.0;    // bar
  double refd = 1009.5;   // m, in the oil zone
  double reft = 350.0;    // K
  double tgrd = 0.02;     // K/m
  double dgoc = 1004.5;   // m, a cell centre
  double dwoc = 1014.5;   // m, a cell centre
  double pcgo_max = 0.1;  // bar
  double pcow_max = 0.2;  // bar
  const char* gzso = "YES";
  const char* wzso = "YES";
  std::vector<double> zo = {0.3, 0.7};    // oil zone: methane, n-butane
  std::vector<double> zg = {0.95, 0.05};  // gas cap
  const char* initcond = "GRAVCAPEQU_WOG";
  const char* kind = "COREY";
};

constexpr double swir = 0.2, soir_wo = 0.15, sor_wo = 0.25;
constexpr double sgir = 0.05, slir = 0.35, sor_go = 0.1;

int cell_at_layer(int k) {
  return sha_variables.idm(2, 2, k);
}
double depth_of(int c) {
  return sha_variables.z(c);
}

void make_column(const Column& col, const std::vector<grid_test::Position>& inactive = {}) {
  cmp_grid_case::make_cmp_grid(CmpGrid{{"CART", 1, 1, 20, inactive, {}}, 10.0, 10.0, 1.0});
  cmp_grid_case::set_fluid();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  sha.workunits = fixed_text("SI", 20);
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  sha.initcond = fixed_text(col.initcond, 20);
  for (auto* a : {&sha.refp, &sha.refd, &sha.reft, &sha.tgrd, &sha.dgoc, &sha.dwoc}) a->allocate(1);
  sha.refp(1) = col.refp;
  sha.refd(1) = col.refd;
  sha.reft(1) = col.reft;
  sha.tgrd(1) = col.tgrd;
  sha.dgoc(1) = col.dgoc;
  sha.dwoc(1) = col.dwoc;
  sha.gzso.allocate(1);
  sha.wzso.allocate(1);
  sha.gzso(1) = fixed_text(col.gzso, 20);
  sha.wzso(1) = fixed_text(col.wzso, 20);
  cmp.zo_initial.allocate(1, 3);
  cmp.zg_initial.allocate(1, 3);
  for (int i = 1; i <= 2; ++i) {
    cmp.zo_initial(1, i) = col.zo[static_cast<std::size_t>(i - 1)];
    cmp.zg_initial(1, i) = col.zg[static_cast<std::size_t>(i - 1)];
  }
  cmp.kr_type(1) = fixed_text(col.kind, 5);
  // The residual oil to gas, which the relative permeabilities of the
  // fixture do not use.
  for (auto* a : {&cmp.corey_sor_go, &cmp.corey_soir_go}) a->allocate(1, 1);
  cmp.corey_swir_wo(1, 1) = swir;
  cmp.corey_soir_wo(1, 1) = soir_wo;
  cmp.corey_sor_wo(1, 1) = sor_wo;
  cmp.corey_exppc_wo(1, 1) = 2.0;
  cmp.corey_pcowmax_wo(1, 1) = col.pcow_max;
  cmp.corey_sgir_go(1, 1) = sgir;
  cmp.corey_slir_go(1, 1) = slir;
  cmp.corey_sor_go(1, 1) = sor_go;
  cmp.corey_exppc_go(1, 1) = 2.0;
  cmp.corey_pcgomax_go(1, 1) = col.pcgo_max;
  cmp.ph_name.allocate(4);
  const char* names[] = {"OIL", "GAS", "WAT", "ROCK"};
  for (int p = 1; p <= 4; ++p) cmp.ph_name(p) = fixed_text(names[p - 1], 14);
}

// The first Peng-Robinson package is set up once per run; the fixture did it,
// and the initial state does it again, as a run does.
void undo_eos_setup() {
  eos_variables.lambda.deallocate();
  eos_variables.bp.deallocate();
  eos_variables.aa_factor.deallocate();
}

// Pressure gradient (bar/m) of the phase `phase` of composition z at p, t,
// from a flash of z made here: rho M g 1e-5.
double reference_gradient(const std::vector<double>& hc, double water, int phase, double p,
                          double t) {
  auto& cmp = cmp_variables;
  Array<double, 1> z(3);
  z(1) = hc.empty() ? 0.0 : hc[0];
  z(2) = hc.empty() ? 0.0 : hc[1];
  z(3) = water;
  Array<double, 2> x;
  Array<double, 1> beta(3), zf(3), h(3);
  double temperature = t;
  double enthalpy = 0.0;
  cmp_eos(1, p, temperature, enthalpy, z, x, beta, zf, h, "IST");
  const double rho = p / (zf(phase) * cmp.r_un * t);
  double mw = 0.0;
  if (phase == 3) {
    mw = cmp.mww(1, 3);
  } else {
    for (int i = 1; i <= 2; ++i) mw += z(i) * cmp.mww(1, i);
  }
  return rho * mw * sha_variables.g * 1e-5;
}

double relative_difference(double a, double b) {
  return std::abs(a - b) / std::abs(b);
}

// ---- Capillary inversions ------------------------------------------------

struct InversionCase {
  const char* name;
  double pc;        // bar
  double incoming;  // saturation handed in
  double sw;        // expected water saturation
  double sg;        // expected gas saturation
};

class EquilibriumCapillaryInversion : public ::testing::TestWithParam<InversionCase> {};

TEST_P(EquilibriumCapillaryInversion, CoreyCurvesGiveTheirEndPointsAndInverses) {
  Column col;
  col.pcow_max = 2.0;
  col.pcgo_max = 0.5;
  make_column(col);
  const InversionCase& tc = GetParam();
  double sw = tc.incoming;
  double sg = tc.incoming;
  cmp_sw_int(1, tc.pc, sw, "COREY");
  cmp_sg_int(1, tc.pc, sg, "COREY");
  EXPECT_NEAR(sw, tc.sw, 1e-14);
  EXPECT_NEAR(sg, tc.sg, 1e-14);
}

// Pcow = 2 ((0.85 - Sw) / 0.65)^2, Pcgo = 0.5 ((Sg - 0.05) / 0.6)^2.
INSTANTIATE_TEST_SUITE_P(Cases, EquilibriumCapillaryInversion,
                         ::testing::Values(
                             // Bottom of a transition zone: no capillary pressure.
                             InversionCase{"zero", 0.0, 0.5, 1.0 - soir_wo, sgir},
                             // Top of it and above: the irreducible ends.
                             InversionCase{"at_max_ow", 2.0, 0.5, swir, 1.0 - slir},
                             InversionCase{"above_max", 3.0, 0.5, swir, 1.0 - slir},
                             // Inside: the curve inverted.
                             InversionCase{"half", 0.5, 0.5, 0.85 - std::sqrt(0.25) * 0.65,
                                           sgir + std::sqrt(1.0) * 0.6},
                             // A negative capillary pressure has no saturation on the curve: 0.
                             InversionCase{"negative", -0.1, 0.5, 0.0, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EquilibriumCapillaryInversion, TablesInterpolateAndOtherKindsKeepTheValue) {
  make_column(Column{});
  auto& cmp = cmp_variables;
  cmp.rf_points_ow.allocate(1, 1);
  cmp.rf_points_og.allocate(1, 1);
  for (auto* t : {&cmp.rf_pc_ow, &cmp.rf_satw_ow, &cmp.rf_pc_og, &cmp.rf_satg_go}) {
    t->allocate(1, 1, 3);
  }
  cmp.rf_points_ow(1, 1) = 3;
  cmp.rf_points_og(1, 1) = 3;
  const double sw_rows[] = {0.2, 0.5, 0.8}, pcow_rows[] = {1.0, 0.4, 0.0};
  const double sg_rows[] = {0.0, 0.3, 0.6}, pcgo_rows[] = {0.0, 0.1, 0.3};
  for (int r = 1; r <= 3; ++r) {
    cmp.rf_satw_ow(1, 1, r) = sw_rows[r - 1];
    cmp.rf_pc_ow(1, 1, r) = pcow_rows[r - 1];
    cmp.rf_satg_go(1, 1, r) = sg_rows[r - 1];
    cmp.rf_pc_og(1, 1, r) = pcgo_rows[r - 1];
  }
  double sw = 0.0, sg = 0.0;
  cmp_sw_int(1, 0.2, sw, "TAB");
  cmp_sg_int(1, 0.2, sg, "TAB");
  EXPECT_NEAR(sw, 0.65, 1e-14);
  EXPECT_NEAR(sg, 0.45, 1e-14);
  // Beyond the table: the end rows.
  cmp_sw_int(1, 5.0, sw, "TAB");
  cmp_sg_int(1, 5.0, sg, "TAB");
  EXPECT_EQ(sw, 0.2);
  EXPECT_EQ(sg, 0.6);
  double kept = 0.42;
  cmp_sw_int(1, 0.2, kept, "LET");
  cmp_sg_int(1, 0.2, kept, "LET");
  EXPECT_EQ(kept, 0.42);
}

// ---- Route "GRAVCAPEQU_WOG" ----------------------------------------------

// The water zone's oil pressure lies above its water's by the capillary
// pressure at its own saturation 1 - sor_wo, Pcow = Pcmax ((1 - Sw -
// soir) / (1 - swir - soir))^2, so that the block's water pressure (its oil
// pressure less that) is the hydrostatic one. The gas cap's saturation
// 1 - sor_go - swir leaves less liquid than slir, where the Corey curve
// holds its largest value: there the oil lies pcgo_max below the gas.
double water_zone_pc(const Column& col) {
  const double sw = 1.0 - sor_wo;
  return col.pcow_max * std::pow((1.0 - sw - soir_wo) / (1.0 - swir - soir_wo), 2.0);
}

enum class Zone { gas_cap, gas_oil, oil, water_oil, water };

struct ColumnProfile {
  double g_o, g_g, g_w;   // bar/m
  double top_go, top_wo;  // m
  double p_goc, p_woc;    // bar
};

// The profile the equilibrium must follow, from gradients computed here.
ColumnProfile expected_profile(const Column& col) {
  ColumnProfile e{};
  e.g_o = reference_gradient(col.zo, 0.0, 1, col.refp, col.reft);
  e.g_g = reference_gradient(col.zg, 0.0, 2, col.refp, col.reft);
  e.g_w = reference_gradient({}, 1.0, 3, col.refp, col.reft);
  e.top_go = e.g_g == e.g_o ? col.dgoc : col.dgoc + col.pcgo_max / (e.g_g - e.g_o);
  e.top_wo = col.dwoc + col.pcow_max / (e.g_o - e.g_w);
  // The reference depth lies in the oil zone in every case here.
  e.p_woc = col.refp + e.g_o * (col.dwoc - col.refd);
  e.p_goc = e.p_woc + e.g_o * (col.dgoc - col.dwoc);
  return e;
}

Zone zone_of(double f, const Column& col, const ColumnProfile& e) {
  if (f <= e.top_go) return Zone::gas_cap;
  if (f < col.dgoc) return Zone::gas_oil;
  if (f <= e.top_wo) return Zone::oil;
  if (f < col.dwoc) return Zone::water_oil;
  return Zone::water;
}

TEST(EquilibriumWog, ColumnPressuresFollowTheContactsAndPhaseGradients) {
  const Column col;
  make_column(col);
  cmp_initial_conditions_gravcapequ_wog();
  const ColumnProfile e = expected_profile(col);
  const auto& cmp = cmp_variables;
  EXPECT_LT(relative_difference(cmp.phase_gradient(1), e.g_o), 1e-12);
  EXPECT_LT(relative_difference(cmp.phase_gradient(2), e.g_g), 1e-12);
  EXPECT_LT(relative_difference(cmp.phase_gradient(3), e.g_w), 1e-12);

  std::vector<int> count(5, 0);
  for (int k = 2; k <= 21; ++k) {
    const int c = cell_at_layer(k);
    const double f = depth_of(c);
    const Zone zone = zone_of(f, col, e);
    ++count[static_cast<std::size_t>(zone)];
    const double p_o = cmp.press_phase_n(1, c);
    double expected_po = 0.0;
    switch (zone) {
      case Zone::gas_cap: {
        const double p_g = e.p_goc + e.g_g * (f - col.dgoc);
        expected_po = p_g - col.pcgo_max;
        EXPECT_LT(relative_difference(cmp.press_phase_n(2, c), p_g), 1e-10) << "layer " << k;
        break;
      }
      case Zone::gas_oil:
        expected_po = e.p_goc + e.g_o * (f - col.dgoc);
        EXPECT_LT(relative_difference(cmp.press_phase_n(2, c), e.p_goc + e.g_g * (f - col.dgoc)),
                  1e-10);
        break;
      case Zone::oil:
        expected_po = e.p_goc + e.g_o * (f - col.dgoc);
        break;
      case Zone::water_oil:
        expected_po = e.p_woc + e.g_o * (f - col.dwoc);
        EXPECT_LT(relative_difference(cmp.press_phase_n(3, c), e.p_woc + e.g_w * (f - col.dwoc)),
                  1e-10);
        break;
      case Zone::water: {
        const double p_w = e.p_woc + e.g_w * (f - col.dwoc);
        expected_po = p_w + water_zone_pc(col);
        EXPECT_LT(relative_difference(cmp.press_phase_n(3, c), p_w), 1e-10) << "layer " << k;
        break;
      }
    }
    EXPECT_LT(relative_difference(p_o, expected_po), 1e-10) << "layer " << k;
    EXPECT_DOUBLE_EQ(cmp.temperature_n(c), col.reft + (f - col.refd) * col.tgrd);
    double sum = 0.0;
    for (int j = 1; j <= 3; ++j) sum += cmp.saturation_n(j, c);
    EXPECT_NEAR(sum, 1.0, 1e-14) << "layer " << k;
  }
  // Every zone holds cells in this column.
  for (int z = 0; z < 5; ++z) EXPECT_GT(count[static_cast<std::size_t>(z)], 0) << "zone " << z;
}

TEST(EquilibriumWog, ZoneSaturationsAndTheFixedPhaseCompositions) {
  const Column col;
  make_column(col);
  cmp_initial_conditions_gravcapequ_wog();
  const ColumnProfile e = expected_profile(col);
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  for (int k = 2; k <= 21; ++k) {
    const int c = cell_at_layer(k);
    const double f = depth_of(c);
    const double s_g = cmp.saturation_n(2, c);
    const double s_w = cmp.saturation_n(3, c);
    switch (zone_of(f, col, e)) {
      case Zone::gas_cap:
        EXPECT_DOUBLE_EQ(s_w, swir);
        EXPECT_DOUBLE_EQ(s_g, 1.0 - sor_go - swir);
        break;
      case Zone::gas_oil:
        EXPECT_GT(s_g, sgir);
        EXPECT_LT(s_g, 1.0 - slir);
        EXPECT_DOUBLE_EQ(s_w, swir);
        break;
      case Zone::oil:
        EXPECT_EQ(s_g, 0.0);
        EXPECT_DOUBLE_EQ(s_w, swir);
        break;
      case Zone::water_oil:
        EXPECT_EQ(s_g, 0.0);
        EXPECT_GT(s_w, swir);
        EXPECT_LT(s_w, 1.0 - soir_wo);
        break;
      case Zone::water:
        EXPECT_DOUBLE_EQ(s_w, 1.0 - sor_wo);
        break;
    }
    // Every cell carries the given oil and gas compositions and pure water.
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(cmp.mol_frac_n(i, 1, c), col.zo[static_cast<std::size_t>(i - 1)]);
      EXPECT_EQ(cmp.mol_frac_n(i, 2, c), col.zg[static_cast<std::size_t>(i - 1)]);
    }
    EXPECT_EQ(cmp.mol_frac_n(3, 3, c), 1.0);
    // Moles: saturation x porosity x density x composition, summed.
    for (int i = 1; i <= 3; ++i) {
      double moles = 0.0;
      for (int j = 1; j <= 3; ++j) {
        moles += cmp.saturation_n(j, c) * bom.fin(c) * cmp.phase_mol_den_n(j, c) *
                 cmp.mol_frac_n(i, j, c);
      }
      EXPECT_NEAR(cmp.mol_i_n(i, c), moles, 1e-12 * std::abs(moles) + 1e-300);
    }
  }
}

// Which zone a cell exactly at a contact or at a transition top falls in.
struct BoundaryCase {
  const char* name;
  double pcgo_max, pcow_max;  // bar
  int layer_at_dgoc_zone;     // expected zone of the cell at dgoc
  int layer_at_dwoc_zone;     // expected zone of the cell at dwoc
};

class EquilibriumWogBoundaries : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(EquilibriumWogBoundaries, CellsOnAContactOrTransitionTop) {
  const BoundaryCase& tc = GetParam();
  Column col;
  col.pcgo_max = tc.pcgo_max;
  col.pcow_max = tc.pcow_max;
  make_column(col);
  cmp_initial_conditions_gravcapequ_wog();
  const auto& cmp = cmp_variables;
  // Layer k has its centre at 1000 + (k - 1.5) m: dgoc 1004.5 is layer 6,
  // dwoc 1014.5 layer 16.
  auto zone_seen = [&](int c) {
    const double s_g = cmp.saturation_n(2, c);
    const double s_w = cmp.saturation_n(3, c);
    if (s_g == 1.0 - sor_go - swir) return static_cast<int>(Zone::gas_cap);
    if (s_w == 1.0 - sor_wo) return static_cast<int>(Zone::water);
    if (s_g == 0.0 && s_w == swir) return static_cast<int>(Zone::oil);
    return -1;
  };
  EXPECT_EQ(zone_seen(cell_at_layer(6)), tc.layer_at_dgoc_zone);
  EXPECT_EQ(zone_seen(cell_at_layer(16)), tc.layer_at_dwoc_zone);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EquilibriumWogBoundaries,
    ::testing::Values(
        // With capillary pressure each contact is the bottom of its
        // transition zone: the cell at dgoc is oil, the one at dwoc water.
        BoundaryCase{"with_pc", 0.1, 0.2, static_cast<int>(Zone::oil),
                     static_cast<int>(Zone::water)},
        // Without it the tops are the contacts: F = D_g is gas cap, F = D_w oil.
        BoundaryCase{"without_pc", 0.0, 0.0, static_cast<int>(Zone::gas_cap),
                     static_cast<int>(Zone::oil)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EquilibriumWog, TransitionAboveTheGasOilContactTakesTheWholeOilColumn) {
  // A water-oil transition taller than the oil column: D_w above dgoc, so
  // every cell between the contacts is in the water-oil transition.
  Column col;
  col.pcow_max = 2.0;
  make_column(col);
  cmp_initial_conditions_gravcapequ_wog();
  const ColumnProfile e = expected_profile(col);
  ASSERT_LT(e.top_wo, col.dgoc);
  const auto& cmp = cmp_variables;
  for (int k = 6; k <= 15; ++k) {  // dgoc <= F < dwoc
    const int c = cell_at_layer(k);
    EXPECT_EQ(cmp.saturation_n(2, c), 0.0);
    EXPECT_GT(cmp.saturation_n(3, c), swir) << "layer " << k;
    const double f = depth_of(c);
    EXPECT_LT(relative_difference(cmp.press_phase_n(1, c), e.p_woc + e.g_o * (f - col.dwoc)),
              1e-10);
  }
}

TEST(EquilibriumWog, EqualOilAndGasGradientsLeaveNoGasOilTransition) {
  // The same single-phase hydrocarbon as oil and gas: equal gradients.
  Column col;
  col.zo = {0.95, 0.05};
  col.zg = {0.95, 0.05};
  make_column(col);
  cmp_initial_conditions_gravcapequ_wog();
  const auto& cmp = cmp_variables;
  ASSERT_EQ(cmp.phase_gradient(1), cmp.phase_gradient(2));
  // D_g is the contact itself: the gas cap reaches down to it, the oil zone
  // starts right below.
  for (int k = 2; k <= 6; ++k) {
    EXPECT_DOUBLE_EQ(cmp.saturation_n(2, cell_at_layer(k)), 1.0 - sor_go - swir);
  }
  EXPECT_EQ(cmp.saturation_n(2, cell_at_layer(7)), 0.0);
}

TEST(EquilibriumWog, SharpContactsLeaveAlmostNoOil) {
  Column col;
  col.gzso = "NOT";
  col.wzso = "NOT";
  make_column(col);
  cmp_initial_conditions_gravcapequ_wog();
  const auto& cmp = cmp_variables;
  const int gas = cell_at_layer(2);     // 1000.5 m, gas cap
  const int water = cell_at_layer(21);  // 1019.5 m, water zone
  EXPECT_NEAR(cmp.saturation_n(1, gas), 1e-10, 1e-15);
  EXPECT_DOUBLE_EQ(cmp.saturation_n(3, water), 1.0 - 1e-10);
  EXPECT_NEAR(cmp.saturation_n(1, water), 1e-10, 1e-16);
}

// ---- The whole initial state ---------------------------------------------

TEST(InitialConditions, EveryActiveBlockIsFlashedAndLevelKCopiesLevelN) {
  make_column(Column{});
  undo_eos_setup();
  ::testing::internal::CaptureStdout();
  cmp_initial_conditions();
  const std::string report = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(report.find("INITIAL VOLUMES IN PLACE"), std::string::npos) << report;
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    double sum = 0.0;
    for (int j = 1; j <= 3; ++j) {
      EXPECT_GE(cmp.saturation_n(j, c), 0.0);
      sum += cmp.saturation_n(j, c);
    }
    EXPECT_NEAR(sum, 1.0, 1e-12) << "block " << b;
    // The flash splits the block's moles without loss.
    double phase_moles = 0.0, moles = 0.0;
    for (int j = 1; j <= 3; ++j) phase_moles += cmp.phase_mol_n(j, c);
    for (int i = 1; i <= 3; ++i) moles += cmp.mol_i_n(i, c);
    EXPECT_NEAR(phase_moles, moles, 1e-12 * moles);
    EXPECT_DOUBLE_EQ(cmp.phase_mol_n(4, c), sha.mol_rock(c));
  }
  EXPECT_EQ(cmp.press_phase_k.storage(), cmp.press_phase_n.storage());
  EXPECT_EQ(cmp.mol_i_k.storage(), cmp.mol_i_n.storage());
  EXPECT_EQ(cmp.temperature_k.storage(), cmp.temperature_n.storage());

  // Level-0 totals are sums over the cells weighted by bulk volume.
  double pore = 0.0, water = 0.0, oil_volume = 0.0;
  for (int c = 1; c <= sha.nf; ++c) {
    pore += bom.fin(c) * sha.vb(c);
    water += cmp.mol_i_n(3, c) * sha.vb(c);
    oil_volume += bom.fin(c) * cmp.saturation_n(1, c) * sha.vb(c);
  }
  EXPECT_NEAR(cmp.pore_volume_0, pore, 1e-12 * pore);
  EXPECT_NEAR(cmp.mol_i_insitu_0(3), water, 1e-12 * water);
  EXPECT_NEAR(cmp.phase_vol_insiturc_0(1), oil_volume, 1e-12 * oil_volume);
  // All water stays water at standard conditions.
  EXPECT_GT(cmp.phase_vol_insitusc_0(3), 0.0);
}

TEST(InitialConditions, AnUnknownMethodIsACaseError) {
  Column col;
  col.initcond = "GRAVCAPEQU";
  make_column(col);
  undo_eos_setup();
  ::testing::internal::CaptureStdout();
  try {
    cmp_initial_conditions();
    ADD_FAILURE() << "no stop";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.code(), exit_case_error);
    EXPECT_NE(std::string(stop.what()).find("GRAVCAPEQU"), std::string::npos);
  }
  ::testing::internal::GetCapturedStdout();
}

TEST(InitialConditions, InactiveBlocksGetAStateFromTheEquilibriumRoutesOnly) {
  // Layer 10 (1008.5 m, oil zone) is inactive.
  const std::vector<grid_test::Position> inactive = {{2, 2, 10}};
  for (const char* method : {"GRAVCAPEQU_WOG", "GRAVCAPEQU_COMPDEPTH"}) {
    Column col;
    col.initcond = method;
    make_column(col, inactive);
    undo_eos_setup();
    const int c = cell_at_layer(10);
    auto& cmp = cmp_variables;
    cmp.saturation_n(1, c) = 0.125;  // a marker the flash of the blocks would overwrite
    ::testing::internal::CaptureStdout();
    cmp_initial_conditions();
    ::testing::internal::GetCapturedStdout();
    if (keyword_is(col.initcond, "GRAVCAPEQU_WOG")) {
      // The equilibrium sets every position of the unit's layers.
      EXPECT_GT(cmp.press_phase_n(1, c), 0.0) << method;
      EXPECT_DOUBLE_EQ(cmp.saturation_n(1, c), 1.0 - swir) << method;
    } else {
      EXPECT_EQ(cmp.press_phase_n(1, c), 0.0) << method;
      EXPECT_EQ(cmp.saturation_n(1, c), 0.125) << method;
    }
    // An inactive block has no bulk volume and adds nothing in place.
    EXPECT_EQ(sha_variables.vb(c), 0.0);
  }
}

// ---- Route "GRAVCAPEQU_COMPDEPTH" ----------------------------------------

TEST(EquilibriumCompdepth, OilColumnFollowsTheOilGradientAndWaterZoneItsOwn) {
  Column col;
  col.initcond = "GRAVCAPEQU_COMPDEPTH";
  make_column(col);
  cmp_initial_conditions_compdepth();
  const auto& cmp = cmp_variables;
  const double g_o = cmp.phase_gradient(1);
  const double g_w = cmp.phase_gradient(3);
  EXPECT_LT(relative_difference(g_w, reference_gradient({}, 1.0, 3, col.refp, col.reft)), 1e-12);
  const double p_woc = col.refp + g_o * (col.dwoc - col.refd);
  const double top_wo = col.dwoc + col.pcow_max / (g_o - g_w);
  for (int k = 2; k <= 21; ++k) {
    const int c = cell_at_layer(k);
    const double f = depth_of(c);
    double expected = 0.0;
    if (f < col.dwoc) {  // oil column and water-oil transition
      expected = p_woc + g_o * (f - col.dwoc);
    } else {
      expected = p_woc + g_w * (f - col.dwoc) + water_zone_pc(col);
      EXPECT_DOUBLE_EQ(cmp.saturation_n(3, c), 1.0 - sor_wo);
    }
    EXPECT_LT(relative_difference(cmp.press_phase_n(1, c), expected), 1e-10) << "layer " << k;
    double sum = 0.0;
    for (int j = 1; j <= 3; ++j) sum += cmp.saturation_n(j, c);
    EXPECT_NEAR(sum, 1.0, 1e-12) << "layer " << k;
    for (int i = 1; i <= 3; ++i) EXPECT_GE(cmp.mol_i_n(i, c), 0.0);
    if (f <= top_wo) {
      // The water taken in at the irreducible saturation comes back close to it.
      EXPECT_NEAR(cmp.saturation_n(3, c), swir, 0.02) << "layer " << k;
    }
  }
}

TEST(EquilibriumCompdepth, NegativeCompositionStopsTheRunAsACaseError) {
  Column col;
  col.initcond = "GRAVCAPEQU_COMPDEPTH";
  make_column(col);
  // A block with a negative porosity holds negative amounts of everything.
  const int c = cell_at_layer(10);
  sha_variables.fib(c) = -0.1;
  ::testing::internal::CaptureStdout();
  try {
    cmp_initial_conditions_compdepth();
    ADD_FAILURE() << "no stop";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.code(), exit_case_error);
    // One line per component of the block, in component order.
    const std::string text = stop.what();
    for (int i = 1; i <= 3; ++i) {
      const std::string line =
          ff::list_directed({"Negative Composition at Cm: ", i, " Block: ", c});
      EXPECT_NE(text.find(line), std::string::npos) << text;
    }
  }
  ::testing::internal::GetCapturedStdout();
}

// ---- Route "PROPARRAY" ---------------------------------------------------

TEST(EquilibriumProparray, GivenArraysGiveTheGivenWaterSaturation) {
  Column col;
  col.initcond = "PROPARRAY";
  make_column(col);
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  for (auto* a : {&sha.lpo, &sha.lsw, &sha.lsg}) a->allocate(sha.ni, sha.nj, sha.nk);
  cmp.ltemperature.allocate(sha.ni, sha.nj, sha.nk);
  cmp.lzi.allocate(sha.ni, sha.nj, sha.nk, 2);
  for (int k = 2; k <= 21; ++k) {
    sha.lpo(2, 2, k) = 80.0 + k;  // bar
    sha.lsw(2, 2, k) = 0.1 + 0.03 * k;
    cmp.ltemperature(2, 2, k) = 340.0 + k;
    cmp.lzi(2, 2, k, 1) = 0.2 + 0.02 * k;
    cmp.lzi(2, 2, k, 2) = 0.8 - 0.02 * k;
  }
  cmp_initial_conditions_proparray();
  for (int k = 2; k <= 21; ++k) {
    const int c = cell_at_layer(k);
    EXPECT_EQ(cmp.press_phase_n(1, c), 80.0 + k);
    EXPECT_EQ(cmp.temperature_n(c), 340.0 + k);
    // Water and hydrocarbon keep their densities through the full flash.
    EXPECT_NEAR(cmp.saturation_n(3, c), 0.1 + 0.03 * k, 1e-12) << "layer " << k;
    double sum = 0.0;
    for (int j = 1; j <= 3; ++j) sum += cmp.saturation_n(j, c);
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // The hydrocarbon moles keep the given proportion.
    const double ratio = cmp.mol_i_n(1, c) / (cmp.mol_i_n(1, c) + cmp.mol_i_n(2, c));
    EXPECT_NEAR(ratio, 0.2 + 0.02 * k, 1e-12);
  }
}

}  // namespace
}  // namespace fimres
