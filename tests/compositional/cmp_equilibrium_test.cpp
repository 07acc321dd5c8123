// Initial state of a compositional case: the gravity-capillary equilibrium
// with a gas cap ("GRAVCAPEQU_WOG"), the composition-with-depth equilibrium
// ("GRAVCAPEQU_COMPDEPTH"), the given property arrays ("PROPARRAY"), the
// capillary-pressure inversions, the flash of every block and the level-0
// totals.
//
// Physics checked: a column in hydrostatic equilibrium has every phase that
// flows on its own line, the pressure difference of two neighbouring cells
// the mean of the phase's gradients there (flashes of the zone's
// composition at each cell's phase pressure and temperature, made here)
// times the depth between them (to 1e-7 bar: the mean stands for the
// integral to far less over 1 m); the zones that the capillary curves and
// their end points place; and saturations that sum to 1 in every block.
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

// A cell's phase pressures: the oil's as the route set it, the gas's and
// the water's as the model takes them, from the oil's and the curves at the
// cell's saturations (the route wrote them so).
double phase_pressure(int c, int phase) {
  return cmp_variables.press_phase_n(phase, c);
}

enum class Zone { gas_cap, gas_oil, oil, water_oil, water, none };

// The zone a cell's saturations show.
Zone zone_seen(int c) {
  const auto& cmp = cmp_variables;
  const double s_g = cmp.saturation_n(2, c);
  const double s_w = cmp.saturation_n(3, c);
  auto at = [](double s, double end) { return std::abs(s - end) < 1e-12; };
  if (at(s_g, 1.0 - swir - sor_go)) return Zone::gas_cap;
  if (at(s_w, 1.0 - sor_wo)) return Zone::water;
  if (s_g == 0.0 && at(s_w, swir)) return Zone::oil;
  if (s_g > 0.0 && at(s_w, swir)) return Zone::gas_oil;
  if (s_g == 0.0 && s_w > swir) return Zone::water_oil;
  return Zone::none;
}

// Every pair of neighbouring cells in which phase `phase` flows has that
// phase on its line: the difference of its pressures is the mean of its
// gradients at the two cells times the depth between them. The oil flows
// outside the gas cap and the water zone, the gas where there is gas, the
// water above connate water.
void expect_flowing_phases_on_their_lines(const Column& col, const std::vector<double>& oil) {
  const auto& cmp = cmp_variables;
  auto flows = [&](int c, int phase) {
    const Zone z = zone_seen(c);
    switch (phase) {
      case 1:
        return z != Zone::gas_cap && z != Zone::water && cmp.saturation_n(1, c) > 0.0;
      case 2:
        return cmp.saturation_n(2, c) > 0.0;
      default:
        return cmp.saturation_n(3, c) > swir;
    }
  };
  int pairs[3] = {0, 0, 0};
  for (int k = 2; k <= 20; ++k) {
    const int a = cell_at_layer(k);
    const int b = cell_at_layer(k + 1);
    for (int phase = 1; phase <= 3; ++phase) {
      if (!flows(a, phase) || !flows(b, phase)) continue;
      ++pairs[phase - 1];
      const std::vector<double> hc = phase == 1 ? oil : phase == 2 ? col.zg : std::vector<double>{};
      const double water = phase == 3 ? 1.0 : 0.0;
      const double mean =
          0.5 * (reference_gradient(hc, water, phase, phase_pressure(a, phase), cmp.temperature_n(a)) +
                 reference_gradient(hc, water, phase, phase_pressure(b, phase), cmp.temperature_n(b)));
      EXPECT_NEAR(phase_pressure(b, phase) - phase_pressure(a, phase),
                  mean * (depth_of(b) - depth_of(a)), 1e-7)
          << "phase " << phase << ", layers " << k << " and " << k + 1;
    }
  }
  for (int phase = 1; phase <= 3; ++phase) EXPECT_GT(pairs[phase - 1], 0) << "phase " << phase;
}

TEST(EquilibriumWog, FlowingPhasesStartOnTheirLinesInTheirFlashedDensities) {
  for (const double pcow_max : {0.2, 2.0}) {
    SCOPED_TRACE("pcow_max " + std::to_string(pcow_max));
    Column col;
    col.pcow_max = pcow_max;  // 2 bar raises the water-oil transition above dgoc
    make_column(col);
    cmp_initial_conditions_gravcapequ_wog();
    const auto& cmp = cmp_variables;
    expect_flowing_phases_on_their_lines(col, col.zo);
    for (int k = 2; k <= 21; ++k) {
      const int c = cell_at_layer(k);
      EXPECT_DOUBLE_EQ(cmp.temperature_n(c), col.reft + (depth_of(c) - col.refd) * col.tgrd);
      double sum = 0.0;
      for (int j = 1; j <= 3; ++j) sum += cmp.saturation_n(j, c);
      EXPECT_NEAR(sum, 1.0, 1e-14) << "layer " << k;
    }
    // The reference pressure at the reference depth (a cell centre in oil).
    EXPECT_DOUBLE_EQ(cmp.press_phase_n(1, cell_at_layer(11)), col.refp);
  }
}

TEST(EquilibriumWog, ZoneSaturationsAndTheFixedPhaseCompositions) {
  const Column col;
  make_column(col);
  cmp_initial_conditions_gravcapequ_wog();
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  std::vector<int> count(6, 0);
  for (int k = 2; k <= 21; ++k) {
    const int c = cell_at_layer(k);
    const double s_g = cmp.saturation_n(2, c);
    const double s_w = cmp.saturation_n(3, c);
    const Zone zone = zone_seen(c);
    ++count[static_cast<std::size_t>(zone)];
    // Layer k's centre lies at 1000 + (k - 1.5) m: the zones in depth order.
    if (k > 2) {
      EXPECT_GE(static_cast<int>(zone), static_cast<int>(zone_seen(cell_at_layer(k - 1))));
    }
    if (zone == Zone::gas_oil) {
      // The Corey curve inverted: Pcgo(Sg) is the gas's pressure less the oil's.
      EXPECT_GT(s_g, sgir);
      EXPECT_LE(s_g, 1.0 - slir);
      const double pcgo = col.pcgo_max * std::pow((s_g - sgir) / (1.0 - sgir - slir), 2.0);
      EXPECT_NEAR(phase_pressure(c, 2) - phase_pressure(c, 1), pcgo, 1e-12);
    }
    if (zone == Zone::water_oil) {
      const double pcow = col.pcow_max * std::pow((1.0 - s_w - soir_wo) / (1.0 - swir - soir_wo), 2.0);
      EXPECT_NEAR(phase_pressure(c, 1) - phase_pressure(c, 3), pcow, 1e-12);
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
  for (int z = 0; z < 5; ++z) EXPECT_GT(count[static_cast<std::size_t>(z)], 0) << "zone " << z;
  EXPECT_EQ(count[static_cast<std::size_t>(Zone::none)], 0);
}

// Which zone a cell exactly at a contact falls in.
struct BoundaryCase {
  const char* name;
  double pcgo_max, pcow_max;  // bar
  Zone at_dgoc;               // expected zone of the cell at dgoc
  Zone at_dwoc;               // expected zone of the cell at dwoc
};

class EquilibriumWogBoundaries : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(EquilibriumWogBoundaries, CellsOnAContact) {
  const BoundaryCase& tc = GetParam();
  Column col;
  col.pcgo_max = tc.pcgo_max;
  col.pcow_max = tc.pcow_max;
  make_column(col);
  cmp_initial_conditions_gravcapequ_wog();
  // Layer k has its centre at 1000 + (k - 1.5) m: dgoc 1004.5 is layer 6,
  // dwoc 1014.5 layer 16.
  EXPECT_EQ(zone_seen(cell_at_layer(6)), tc.at_dgoc);
  EXPECT_EQ(zone_seen(cell_at_layer(16)), tc.at_dwoc);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EquilibriumWogBoundaries,
    ::testing::Values(
        // With capillary pressure the cell at dgoc holds no free gas, and the
        // one at dwoc lies below the water-oil curve's end (Pcow(1 - sor_wo)
        // = 0.005 bar > 0): water zone.
        BoundaryCase{"with_pc", 0.1, 0.2, Zone::oil, Zone::water},
        // Without it a cell on a contact lies on the curves' flat stretch at
        // 0 and takes its end nearest the oil zone.
        BoundaryCase{"without_pc", 0.0, 0.0, Zone::oil, Zone::oil}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EquilibriumWog, TransitionsOverlappingAboveTheGasOilContactHoldNoOil) {
  // A water-oil transition taller than the oil column reaches into the gas
  // cap: there the cells hold gas and water, Pcgo(Sg) + Pcow(1 - Sg) equal
  // to the gas's pressure less the water's.
  Column col;
  col.pcow_max = 2.0;
  make_column(col);
  cmp_initial_conditions_gravcapequ_wog();
  const auto& cmp = cmp_variables;
  int oil_free = 0;
  for (int k = 2; k <= 5; ++k) {  // above dgoc
    const int c = cell_at_layer(k);
    if (cmp.saturation_n(1, c) != 0.0) continue;
    ++oil_free;
    EXPECT_DOUBLE_EQ(cmp.saturation_n(2, c) + cmp.saturation_n(3, c), 1.0);
  }
  EXPECT_GT(oil_free, 0);
  for (int k = 6; k <= 15; ++k) {  // dgoc <= F < dwoc: water-oil transition
    const int c = cell_at_layer(k);
    EXPECT_EQ(cmp.saturation_n(2, c), 0.0);
    EXPECT_GT(cmp.saturation_n(3, c), swir) << "layer " << k;
  }
}

TEST(EquilibriumWog, ZonesWithoutOil) {
  Column col;
  col.gzso = "NOT";
  col.wzso = "NOT";
  make_column(col);
  cmp_initial_conditions_gravcapequ_wog();
  const auto& cmp = cmp_variables;
  const int gas = cell_at_layer(2);     // 1000.5 m, gas cap
  const int water = cell_at_layer(21);  // 1019.5 m, water zone
  EXPECT_EQ(cmp.saturation_n(1, gas), 0.0);
  EXPECT_EQ(cmp.saturation_n(3, gas), swir);
  EXPECT_EQ(cmp.saturation_n(3, water), 1.0);
  EXPECT_EQ(cmp.saturation_n(1, water), 0.0);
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

TEST(EquilibriumCompdepth, OilColumnAndWaterZoneOnTheirLines) {
  Column col;
  col.initcond = "GRAVCAPEQU_COMPDEPTH";
  make_column(col);
  cmp_initial_conditions_compdepth();
  const auto& cmp = cmp_variables;
  // The oil of the unit's hydrocarbon: the oil phase of its flash.
  auto oil_gradient = [&](int c) {
    auto& cm = cmp_variables;
    Array<double, 1> z(3);
    z(1) = col.zo[0];
    z(2) = col.zo[1];
    z(3) = 0.0;
    Array<double, 2> x;
    Array<double, 1> beta(3), zf(3), h(3);
    double t = cm.temperature_n(c);
    double enthalpy = 0.0;
    const double p = cm.press_phase_n(1, c);
    cmp_eos(1, p, t, enthalpy, z, x, beta, zf, h, "IST");
    double mw = 0.0;
    for (int i = 1; i <= 2; ++i) mw += x(i, 1) * cm.mww(1, i);
    return p / (zf(1) * cm.r_un * t) * mw * sha_variables.g * 1e-5;
  };
  int oil_pairs = 0, water_pairs = 0;
  for (int k = 2; k <= 20; ++k) {
    const int a = cell_at_layer(k);
    const int b = cell_at_layer(k + 1);
    const double dz = depth_of(b) - depth_of(a);
    const bool water_a = std::abs(cmp.saturation_n(3, a) - (1.0 - sor_wo)) < 1e-12;
    const bool water_b = std::abs(cmp.saturation_n(3, b) - (1.0 - sor_wo)) < 1e-12;
    if (!water_a && !water_b) {
      ++oil_pairs;
      EXPECT_NEAR(cmp.press_phase_n(1, b) - cmp.press_phase_n(1, a),
                  0.5 * (oil_gradient(a) + oil_gradient(b)) * dz, 1e-7)
          << "layers " << k << " and " << k + 1;
    } else if (water_a && water_b) {
      ++water_pairs;
      const double mean =
          0.5 * (reference_gradient({}, 1.0, 3, cmp.press_phase_n(3, a), cmp.temperature_n(a)) +
                 reference_gradient({}, 1.0, 3, cmp.press_phase_n(3, b), cmp.temperature_n(b)));
      EXPECT_NEAR(cmp.press_phase_n(3, b) - cmp.press_phase_n(3, a), mean * dz, 1e-7)
          << "layers " << k << " and " << k + 1;
    }
  }
  EXPECT_GT(oil_pairs, 5);
  EXPECT_GT(water_pairs, 2);
  for (int k = 2; k <= 21; ++k) {
    const int c = cell_at_layer(k);
    double sum = 0.0;
    for (int j = 1; j <= 3; ++j) sum += cmp.saturation_n(j, c);
    EXPECT_NEAR(sum, 1.0, 1e-12) << "layer " << k;
    for (int i = 1; i <= 3; ++i) EXPECT_GE(cmp.mol_i_n(i, c), 0.0);
  }
  // High in the oil column the water taken in at the irreducible saturation
  // comes back close to it.
  EXPECT_NEAR(cmp.saturation_n(3, cell_at_layer(2)), swir, 0.02);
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
