// Initial state of a black-oil case through the pseudo-compositional route:
// the gravity-capillary equilibrium from the black-oil tables, the block
// state of two pseudo-components and water, and the switch to "CMP" with
// "PCMP".
//
// Physics checked: every phase that flows starts on its own hydrostatic
// line in this route's densities: the pressure difference of two
// neighbouring blocks is the mean of the phase's mass densities in the two
// blocks (as the route's flash gives them) times g and the depth between
// them, to 1e-5 of the difference (the mean stands for the integral to
// some 3e-7 over 40 ft, the model's face mean no better, and the route takes
// every phase's density at the block's oil pressure, the water's a few
// 1e-6 from its own in a transition zone); the
// reference case cases/blackoil-waterflood (SPE1 after Odeh 1981: 4800
// psia at 8400 ft, oil zone throughout) gives about 4783.5, 4789.9 and
// 4800.0 psia at its layer centres; an oil-zone block holds the oil
// saturated at its own pressure and no gas; saturations sum to 1 in every
// block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "blackoil/bom_variables.hpp"
#include "cmp_grid_case.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/blackoil_tables.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "compositional/initial_conditions.hpp"
#include "core/conversion_factors.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "driver/model_setup.hpp"
#include "flash/flash_variables.hpp"
#include "grid/grid_setup.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_read.hpp"
#include "json_case/sections.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/json/json_variables.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "thermal/htm_input.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;
using cmp_grid_case::CmpGrid;

// y(x) of the first n rows of unit u's columns (x, y), no hint.
double table_at(double x, int u, int n, const Array<double, 2>& xt, const Array<double, 2>& yt) {
  int idx = 0;
  double y = 0.0;
  linear_interpolation(x, n, table_row(xt, u), table_row(yt, u), 0, idx, y);
  return y;
}

// Mass density (kg/m3) of phase p of block c as the route's state holds it.
double block_density(int c, int p) {
  const auto& cmp = cmp_variables;
  double mw = 0.0;
  for (int i = 1; i <= cmp.nnoc + 1; ++i) mw += cmp.mol_frac_n(i, p, c) * cmp.mww(1, i);
  return cmp.phase_mol_den_n(p, c) * mw;
}

// Phase p of blocks a and b (b below a) on one hydrostatic line, to
// `relative` of their pressure difference.
void expect_on_one_line(int a, int b, int p, const std::string& what, double relative = 1e-5) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const double mean = 0.5 * (block_density(a, p) + block_density(b, p));
  auto depth = [&](int c) { return sha.lcz(sha.id_i(c), sha.id_j(c), sha.id_k(c)); };
  const double dp = cmp.press_phase_n(p, b) - cmp.press_phase_n(p, a);
  EXPECT_NEAR(dp, mean * sha.gama * sha.g * (depth(b) - depth(a)), relative * std::abs(dp) + 1e-12)
      << what << ", phase " << p;
}

// ---- The reference case --------------------------------------------------

// Reads cases/blackoil-waterflood as a run does (section readers, then
// the input check, which leaves 1/B in the factor columns) and sets up its
// grid with the pseudo-compositional state.
void load_waterflood() {
  test_support::reset_all_state();
  JsonDocument json;
  json.load_file(test_cases::reference_case("blackoil-waterflood").string());
  ASSERT_FALSE(json.failed()) << json.error_message();
  int err = 0;
  ::testing::internal::CaptureStdout();
  json_initialset(json, err);
  json_reservoir(json, err);
  json_pvtmodel(json, err);
  json_rockfluid_section(json, err);
  json_initcond(json, err);
  json_wellcons(json, err);
  data_validation();
  const std::string lines = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0) << lines;
  dim_variables();
  num_mesh();
  mesh_properties();
  size_model_state();
}

TEST(PcmpInitialConditions, WaterfloodCaseStartsInTheOilZoneAsPseudoCompositional) {
  load_waterflood();
  auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  ASSERT_TRUE(keyword_is(sha.flowmodel, "BOM"));
  const Array<double, 2> bo = sha.vbo;  // 1/B, as the reader leaves it

  pcmp_initial_conditions();

  EXPECT_EQ(sha.flowmodel, fixed_text("CMP", 20));
  EXPECT_TRUE(keyword_is(cmp.eosmodel, "PCMP"));
  const double layer_psia[] = {4783.5, 4789.9, 4800.0};  // layer centres 8335, 8360, 8400 ft
  for (int k = 2; k <= 4; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        const int c = sha.idm(i, j, k);
        const double p = cmp.press_phase_n(1, c);
        EXPECT_NEAR(p * sha.presconv, layer_psia[k - 2], 0.5) << "layer " << k;
        if (k > 2) expect_on_one_line(sha.idm(i, j, k - 1), c, 1, "layer " + std::to_string(k));
        // Oil zone: connate water, no gas, the oil saturated at its own
        // pressure (its moles of GAS per mole of OIL are the table's Rs at
        // p, read linear in pressure).
        EXPECT_LE(cmp.saturation_n(2, c), 1e-12);
        EXPECT_NEAR(cmp.saturation_n(3, c), sha.vsw1(1, 1), 1e-12);
        EXPECT_NEAR(cmp.saturation_n(1, c) + cmp.saturation_n(2, c) + cmp.saturation_n(3, c), 1.0,
                    1e-14);
        const double rs = table_at(p, 1, sha.npvt(1), sha.vpr, sha.vrs) *
                          cmp.phase_mol_den_sc(1, 2) / cmp.phase_mol_den_sc(1, 1);
        const double x_o = 1.0 / (1.0 + rs);
        EXPECT_NEAR(cmp.mol_frac_n(1, 1, c), x_o, 1e-12);
        EXPECT_NEAR(cmp.mol_frac_n(2, 1, c), 1.0 - x_o, 1e-12);
        EXPECT_EQ(cmp.temperature_n(c), 350.0);
      }
    }
  }
  // The reference pressure at the reference depth, a layer centre.
  EXPECT_DOUBLE_EQ(cmp.press_phase_n(1, sha.idm(2, 2, 4)), sha.refp(1));
  // Level k is level n.
  EXPECT_EQ(cmp.press_phase_k.storage(), cmp.press_phase_n.storage());
  EXPECT_EQ(cmp.mol_i_k.storage(), cmp.mol_i_n.storage());
  EXPECT_EQ(cmp.saturation_k.storage(), cmp.saturation_n.storage());
  EXPECT_EQ(bom_variables.fik.storage(), bom_variables.fin.storage());
  // The factor columns hold B from now on.
  EXPECT_DOUBLE_EQ(sha.vbo(1, 1), 1.0 / bo(1, 1));
}

// ---- A column of the pseudo-compositional fluid ---------------------------

// Rock-fluid table rows of one flow unit.
struct RockTable {
  std::vector<double> sg, krg, krog, pcgo;  // gas-oil, Pc in bar
  std::vector<double> sw, krw, krow, pcow;  // water-oil, Pc in bar
};

// Swc 0.2 and Pcow,max 0.1 bar; residual oil to water 0.25 (krow 0 at Sw
// 0.75), to gas 0.4 - 0.2 (krog 0 at Sg 0.6); Pcgo,max 0.08 bar.
RockTable standard_table() {
  return {{0.0, 0.1, 0.3, 0.6, 0.8},     {0.0, 0.05, 0.2, 0.6, 0.9}, {1.0, 0.7, 0.3, 0.0, 0.0},
          {0.0, 0.01, 0.03, 0.06, 0.08}, {0.2, 0.4, 0.6, 0.75, 1.0}, {0.0, 0.1, 0.3, 0.5, 1.0},
          {1.0, 0.5, 0.1, 0.0, 0.0},     {0.1, 0.05, 0.02, 0.0, 0.0}};
}

struct PcmpColumn {
  double refp = 100.0;                   // bar
  double refd = 1009.5;                  // m
  double dgoc = 1004.5, dwoc = 1014.5;   // m, cell centres (layers 6 and 16)
  double top = 1000.0, bottom = 1020.0;  // m
  const char* gzso = "YES";
  const char* wzso = "YES";
  const char* initcond = "GRAVCAPEQU";
  std::vector<RockTable> tables = {standard_table()};
  std::vector<grid_test::LayerRange> units = {};  // one unit over the column
};

// A 1 x 1 x 20 column (layer centres 1000.5 .. 1019.5 m) of the black-oil
// table of cmp_grid_case.hpp, with 1/B in the factor columns as a black-oil
// case enters its initial state.
void make_pcmp_column(const PcmpColumn& col) {
  CmpGrid grid{{"CART", 1, 1, 20, {}, col.units}, 10.0, 10.0, 1.0};
  grid.flowmodel = "BOM";
  cmp_grid_case::make_cmp_grid(grid);
  auto& sha = sha_variables;
  const int nu = sha.nfunit;
  sha.workunits = fixed_text("SI", 20);
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  sha.initcond = fixed_text(col.initcond, 20);

  struct Row {
    double p, rs, rv, bo, bg, bw;
  };
  const Row rows[] = {{10.0, 0.0, 1e-5, 1.05, 0.1, 1.02},
                      {50.0, 20.0, 5e-5, 1.10, 0.02, 1.015},
                      {100.0, 45.0, 1e-4, 1.20, 0.01, 1.01},
                      {200.0, 100.0, 2e-4, 1.40, 0.005, 1.005}};
  sha.npvt.allocate(nu);
  for (auto* t :
       {&sha.vpr, &sha.vrs, &sha.vrv, &sha.vbo, &sha.vbg, &sha.vbw, &sha.vuo, &sha.vug, &sha.vuw}) {
    t->allocate(nu, 4);
  }
  for (auto* t : {&sha.dosc, &sha.dgsc, &sha.dwsc}) t->allocate(nu);
  for (int u = 1; u <= nu; ++u) {
    sha.npvt(u) = 4;
    for (int r = 1; r <= 4; ++r) {
      const Row& row = rows[r - 1];
      sha.vpr(u, r) = row.p;
      sha.vrs(u, r) = row.rs;
      sha.vrv(u, r) = row.rv;
      sha.vbo(u, r) = 1.0 / row.bo;
      sha.vbg(u, r) = 1.0 / row.bg;
      sha.vbw(u, r) = 1.0 / row.bw;
    }
    sha.dosc(u) = 800.0;  // kg/m3
    sha.dgsc(u) = 0.9;
    sha.dwsc(u) = 1000.0;
  }
  sha.denm = 2650.0;

  int rows_go = 0, rows_wo = 0;
  for (const RockTable& t : col.tables) {
    rows_go = std::max(rows_go, static_cast<int>(t.sg.size()));
    rows_wo = std::max(rows_wo, static_cast<int>(t.sw.size()));
  }
  sha.nkrgo1.allocate(nu);
  sha.nkrwo1.allocate(nu);
  for (auto* t : {&sha.vsg1, &sha.vkrg1, &sha.vkrog1, &sha.vpcgo1}) t->allocate(nu, rows_go);
  for (auto* t : {&sha.vsw1, &sha.vkrw1, &sha.vkrow1, &sha.vpcow1}) t->allocate(nu, rows_wo);
  for (int u = 1; u <= nu; ++u) {
    const RockTable& t = col.tables[static_cast<std::size_t>(u - 1)];
    sha.nkrgo1(u) = static_cast<int>(t.sg.size());
    sha.nkrwo1(u) = static_cast<int>(t.sw.size());
    for (int r = 1; r <= sha.nkrgo1(u); ++r) {
      const auto e = static_cast<std::size_t>(r - 1);
      sha.vsg1(u, r) = t.sg[e];
      sha.vkrg1(u, r) = t.krg[e];
      sha.vkrog1(u, r) = t.krog[e];
      sha.vpcgo1(u, r) = t.pcgo[e];
    }
    for (int r = 1; r <= sha.nkrwo1(u); ++r) {
      const auto e = static_cast<std::size_t>(r - 1);
      sha.vsw1(u, r) = t.sw[e];
      sha.vkrw1(u, r) = t.krw[e];
      sha.vkrow1(u, r) = t.krow[e];
      sha.vpcow1(u, r) = t.pcow[e];
    }
  }

  for (auto* a : {&sha.refp, &sha.refd, &sha.dgoc, &sha.dwoc, &sha.top, &sha.bottom}) {
    a->allocate(nu);
  }
  sha.gzso.allocate(nu);
  sha.wzso.allocate(nu);
  for (int u = 1; u <= nu; ++u) {
    sha.refp(u) = col.refp;
    sha.refd(u) = col.refd;
    sha.dgoc(u) = col.dgoc;
    sha.dwoc(u) = col.dwoc;
    sha.top(u) = col.top;
    sha.bottom(u) = col.bottom;
    sha.gzso(u) = fixed_text(col.gzso, 20);
    sha.wzso(u) = fixed_text(col.wzso, 20);
  }
  for (auto* a : {&sha.lpo, &sha.lsg, &sha.lsw}) a->allocate(sha.ni, sha.nj, sha.nk);
}

int layer_cell(int k) {
  return sha_variables.idm(2, 2, k);
}

// Which phases flow in the block of layer k, by the standard tables: the oil
// where both its curves leave it mobile, the gas above no gas, the water
// above connate water.
bool flows(int k, int p) {
  const auto& sha = sha_variables;
  const double s_g = sha.lsg(2, 2, k);
  const double s_w = sha.lsw(2, 2, k);
  switch (p) {
    case 1:
      return s_g < 0.6 && s_w < 0.75 && 1.0 - s_g - s_w > 0.0;
    case 2:
      // Gas beside oil: a block of gas alone takes the flash's one-phase
      // (dew-point) branch, whose density the route's tables give apart
      // from the gas that coexists with oil.
      return s_g > 0.0 && 1.0 - s_g - s_w > 0.0;
    default:
      return s_w > 0.2;
  }
}

// A column with a gas cap, both transition zones and a water zone (the
// standard tables, the gas-oil curve raised fivefold), or the same without
// capillary pressure (sharp contacts):
// every phase that flows in two neighbouring blocks lies on one line.
TEST(PcmpEquilibrium, FlowingPhasesStartOnTheirLinesInTheRoutesDensities) {
  for (const bool capillary : {true, false}) {
    SCOPED_TRACE(capillary ? "capillary pressure" : "none");
    PcmpColumn col;
    RockTable t = standard_table();
    for (double& pc : t.pcgo) pc *= capillary ? 5.0 : 0.0;  // a gas-oil transition of 7 m
    if (!capillary) t.pcow.assign(t.pcow.size(), 0.0);
    col.tables = {t};
    make_pcmp_column(col);
    pcmp_initial_conditions();
    const auto& sha = sha_variables;
    int pairs[3] = {0, 0, 0};
    for (int k = 3; k <= 21; ++k) {
      for (int p = 1; p <= 3; ++p) {
        if (!flows(k - 1, p) || !flows(k, p)) continue;
        ++pairs[p - 1];
        // The gas's line takes its density at its own pressure, the block
        // at its oil pressure, up to 0.4 bar apart here: 4e-3 of a gas
        // whose density follows its pressure at some 100 bar.
        expect_on_one_line(layer_cell(k - 1), layer_cell(k), p, "layer " + std::to_string(k),
                           p == 2 ? 5e-3 : 1e-5);
      }
    }
    for (int p = 1; p <= 3; ++p) {
      if (capillary || p != 2) {
        EXPECT_GT(pairs[p - 1], 0) << "phase " << p;
      }
    }
    // The water zone below holds the water-oil table's last row (Sw 1: no
    // oil); a block on the gas-oil contact no free gas.
    EXPECT_EQ(sha.lsw(2, 2, 21), 1.0);
    EXPECT_EQ(sha.lsg(2, 2, 6), 0.0);
    if (capillary) {
      // The gas-oil transition reaches the top: the gas saturation grows
      // with height below the table's end.
      EXPECT_GT(sha.lsg(2, 2, 5), 0.0);
      EXPECT_GT(sha.lsg(2, 2, 2), sha.lsg(2, 2, 5));
      EXPECT_LT(sha.lsg(2, 2, 2), 0.8);
    } else {
      // Sharp contacts: the gas-oil table's last row above dgoc, the
      // connate water down to dwoc, the water zone below it.
      EXPECT_DOUBLE_EQ(sha.lsg(2, 2, 5), 0.8);
      EXPECT_EQ(sha.lsw(2, 2, 5), 0.2);
      EXPECT_EQ(sha.lsw(2, 2, 16), 0.2);
      EXPECT_EQ(sha.lsw(2, 2, 17), 1.0);
    }
  }
}

TEST(PcmpEquilibrium, ZonesWithoutOil) {
  PcmpColumn col;
  col.gzso = "NOT";
  col.wzso = "NOT";
  RockTable t = standard_table();
  // Tables that stop at the residual oil: 0.75 of water, 0.6 of gas.
  t.sw = {0.2, 0.4, 0.6, 0.75};
  t.krw = {0.0, 0.1, 0.3, 0.5};
  t.krow = {1.0, 0.5, 0.1, 0.0};
  t.pcow = {0.1, 0.05, 0.02, 0.0};
  t.sg = {0.0, 0.1, 0.3, 0.6};
  t.krg = {0.0, 0.05, 0.2, 0.6};
  t.krog = {1.0, 0.7, 0.3, 0.0};
  t.pcgo = {0.0, 0.01, 0.03, 0.06};
  col.tables = {t};
  make_pcmp_column(col);
  pcmp_initial_conditions();
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.lsw(2, 2, 21), 1.0);
  EXPECT_DOUBLE_EQ(sha.lsg(2, 2, 2), 1.0 - 0.2);
  const auto& cmp = cmp_variables;
  EXPECT_EQ(cmp.mol_i_n(1, layer_cell(21)), 0.0);  // no OIL in the water zone
}

// The reference depth decides through which phase the contacts are reached.
struct DatumCase {
  const char* name;
  double refd, top, bottom, dgoc, dwoc;  // m
  bool valid;
  int layer = 0;          // a layer whose oil pressure is known, 0 for none
  double po_above = 0.0;  // bar, its oil pressure less the reference pressure
};

class PcmpEquilibriumDatum : public ::testing::TestWithParam<DatumCase> {};

TEST_P(PcmpEquilibriumDatum, ReferenceDepthOutsideEveryZoneIsACaseError) {
  const DatumCase& tc = GetParam();
  PcmpColumn col;
  col.refd = tc.refd;
  col.top = tc.top;
  col.bottom = tc.bottom;
  col.dgoc = tc.dgoc;
  col.dwoc = tc.dwoc;
  make_pcmp_column(col);
  ::testing::internal::CaptureStdout();
  if (tc.valid) {
    EXPECT_NO_THROW(pcmp_initial_conditions());
    const auto& sha = sha_variables;
    EXPECT_TRUE(keyword_is(sha.flowmodel, "CMP"));
    if (tc.layer > 0) {
      EXPECT_DOUBLE_EQ(sha.lpo(2, 2, tc.layer), col.refp + tc.po_above);
    }
  } else {
    try {
      pcmp_initial_conditions();
      ADD_FAILURE() << "no stop";
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.code(), exit_case_error);
      EXPECT_NE(std::string(stop.what()).find("reference depth"), std::string::npos);
    }
  }
  ::testing::internal::GetCapturedStdout();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PcmpEquilibriumDatum,
    ::testing::Values(
        DatumCase{"gas_zone", 1002.0, 1000.0, 1020.0, 1004.5, 1014.5, true},
        // A datum on a contact gives that contact the reference pressure: the
        // oil-zone cell at dgoc has it, the water-zone cell at dwoc has it as
        // water pressure (and as oil pressure: the capillary pressure at the
        // water zone's saturation 0.75 is 0).
        DatumCase{"at_gas_oil_contact", 1004.5, 1000.0, 1020.0, 1004.5, 1014.5, true, 6, 0.0},
        DatumCase{"at_water_oil_contact", 1014.5, 1000.0, 1020.0, 1004.5, 1014.5, true, 16, 0.0},
        DatumCase{"water_zone", 1018.0, 1000.0, 1020.0, 1004.5, 1014.5, true},
        // Outside the unit but between its contacts: an oil-zone datum.
        DatumCase{"between_contacts_outside", 995.0, 1000.0, 1020.0, 990.0, 1030.0, true},
        DatumCase{"above_the_unit", 990.0, 1000.0, 1020.0, 1004.5, 1014.5, false},
        DatumCase{"below_the_unit", 1030.0, 1000.0, 1020.0, 1004.5, 1014.5, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PcmpEquilibrium, EndPointsBelongToTheirOwnUnit) {
  // Unit 2's water-oil table stops at 0.9 of water: its water zone holds
  // that, unit 1's the whole of its table, 1.
  PcmpColumn col;
  col.units = {{2, 11}, {12, 21}};
  RockTable short_table = standard_table();
  short_table.sw.back() = 0.9;
  col.tables = {standard_table(), short_table};
  col.dgoc = 1000.0;  // every cell below the gas-oil contact ...
  col.dwoc = 1000.1;  // ... and the water-oil contact: water zone everywhere
  col.refd = 1010.0;
  make_pcmp_column(col);
  pcmp_initial_conditions();
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.lsw(2, 2, 5), 1.0);   // unit 1
  EXPECT_EQ(sha.lsw(2, 2, 15), 0.9);  // unit 2
}

// ---- The block state -----------------------------------------------------

TEST(PcmpInitialConditions, BlockStateFromTheEquilibrium) {
  const PcmpColumn col;
  make_pcmp_column(col);
  pcmp_initial_conditions();
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  for (int k = 2; k <= 21; ++k) {
    const int c = layer_cell(k);
    double sum = 0.0;
    for (int p = 1; p <= 3; ++p) sum += cmp.saturation_n(p, c);
    EXPECT_NEAR(sum, 1.0, 1e-14) << "layer " << k;
    // The water saturation is the equilibrium's.
    EXPECT_NEAR(cmp.saturation_n(3, c), sha.lsw(2, 2, k), 1e-14);
    // Phase pressures from the capillary tables at the final saturations.
    double pcow = 0.0, pcgo = 0.0;
    pcow_int(c, sha.lsw(2, 2, k), pcow, "LINEAR");
    pcgo_int(c, cmp.saturation_n(2, c), pcgo, "LINEAR");
    EXPECT_DOUBLE_EQ(cmp.press_phase_n(3, c), sha.lpo(2, 2, k) - pcow);
    EXPECT_DOUBLE_EQ(cmp.press_phase_n(2, c), sha.lpo(2, 2, k) + pcgo);
    // Moles: saturation x porosity x density x composition, summed.
    for (int i = 1; i <= 3; ++i) {
      double moles = 0.0;
      for (int p = 1; p <= 3; ++p) {
        moles += cmp.saturation_n(p, c) * bom.fin(c) * cmp.phase_mol_den_n(p, c) *
                 cmp.mol_frac_n(i, p, c);
      }
      EXPECT_NEAR(cmp.mol_i_n(i, c), moles, 1e-12 * moles + 1e-300);
    }
    EXPECT_DOUBLE_EQ(cmp.sat_pressure(c), cmp.press_phase_n(1, c));
    // An oil-zone block (no gas) holds only liquid.
    if (sha.lsg(2, 2, k) == 0.0) {
      EXPECT_LE(cmp.saturation_n(2, c), 1e-12) << "layer " << k;
    }
  }
}

TEST(PcmpInitialConditions, GivenArraysSkipTheEquilibrium) {
  PcmpColumn col;
  col.initcond = "PROPARRAY";
  make_pcmp_column(col);
  auto& sha = sha_variables;
  for (int k = 2; k <= 21; ++k) {
    sha.lpo(2, 2, k) = 60.0 + k;  // bar
    sha.lsg(2, 2, k) = k < 8 ? 0.3 : 0.0;
    sha.lsw(2, 2, k) = k < 21 ? 0.25 : 1.0;  // the last block holds water only
  }
  pcmp_initial_conditions();
  const auto& cmp = cmp_variables;
  EXPECT_TRUE(keyword_is(sha.flowmodel, "CMP"));
  for (int k = 2; k <= 21; ++k) {
    const int c = layer_cell(k);
    EXPECT_EQ(cmp.press_phase_n(1, c), 60.0 + k);
    double sum = 0.0;
    for (int p = 1; p <= 3; ++p) {
      EXPECT_TRUE(std::isfinite(cmp.saturation_n(p, c)));
      sum += cmp.saturation_n(p, c);
    }
    EXPECT_NEAR(sum, 1.0, 1e-14) << "layer " << k;
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(std::isfinite(cmp.mol_i_n(i, c)));
  }
  // The water-only block: no hydrocarbon moles, all of it water.
  const int wet = layer_cell(21);
  EXPECT_EQ(cmp.mol_i_n(1, wet), 0.0);
  EXPECT_EQ(cmp.mol_i_n(2, wet), 0.0);
  EXPECT_EQ(cmp.saturation_n(3, wet), 1.0);
}

TEST(PcmpInitialConditions, BlockCompositionOfOilAndGas) {
  PcmpColumn col;
  col.initcond = "PROPARRAY";
  make_pcmp_column(col);
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  // The tables are built by the initial state; build the state, then ask
  // for the composition of one block with oil and gas.
  for (int k = 2; k <= 21; ++k) {
    sha.lpo(2, 2, k) = 100.0;
    sha.lsw(2, 2, k) = 0.2;
    sha.lsg(2, 2, k) = 0.3;
  }
  pcmp_initial_conditions();
  const int c = layer_cell(5);
  sha.id = c;
  cmp.press_phase_n(1, c) = 100.0;  // a table row: x_o, y_g and densities exact
  cmp.saturation_n(1, c) = 0.5;
  cmp.saturation_n(2, c) = 0.3;
  cmp.saturation_n(3, c) = 0.2;
  pcmp_init_zo();
  const double x_o = cmp.v_x_oil(1, 3), y_g = cmp.v_y_gas(1, 3);
  const double rho_o = cmp.v_oil_mol_den(1, 3), rho_g = cmp.v_gas_mol_den(1, 3);
  const double n1 = x_o * rho_o * 0.5 + (1.0 - y_g) * rho_g * 0.3;
  const double n2 = (1.0 - x_o) * rho_o * 0.5 + y_g * rho_g * 0.3;
  EXPECT_NEAR(cmp.z_comp(1), n1 / (n1 + n2), 1e-14);
  EXPECT_NEAR(cmp.z_comp(2), n2 / (n1 + n2), 1e-14);
  EXPECT_EQ(cmp.z_comp(3), 0.0);
}

TEST(PcmpInitialConditions, AnUnknownMethodIsACaseError) {
  PcmpColumn col;
  col.initcond = "GRAVCAPEQU_WOG";
  make_pcmp_column(col);
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(pcmp_initial_conditions(), RunStopped);
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(keyword_is(sha_variables.flowmodel, "BOM"));
}

}  // namespace
}  // namespace fimres
