// Surfactant residual and kinetics: the upstream concentration of each face,
// the adsorption rule at and beyond the kinetics table, the blending
// fraction, the well source, the water term handed to the black-oil
// balance, and conservation: on a line of blocks with consistent face flows
// the residuals of all blocks and rows add up to minus the change of the
// surfactant held in fluids and rock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "compositional/cmp_variables.hpp"
#include "sur_fixture.hpp"

namespace fimres {
namespace {

using sur_test::block_cell;
using sur_test::bulk_volume;
using sur_test::evaluate_block;
using sur_test::rock_density;
using sur_test::set_up_line;

using SurValue = double sur_variables_t::*;
using CellArray = Array<double, 1> bom_variables_t::*;

// The row sums of one block: sum of the face fluxes + source - accumulation.
struct Rows {
  double residual[4] = {};
  double faces = 0.0;  // sum of |face terms|, to see that the faces carried something
};

Rows residual_of_block(int b, int iw = 0) {
  evaluate_block(b, iw);
  const auto& sur = sur_variables;
  const int c = block_cell(b);
  const double y[4] = {sur.xsok(c), sur.xsgk(c), sur.xswk(c), sur.xsmk(c)};
  sur_variable_selection(y, iw, c, 'R');
  Array<double, 2> flux(4, 6);
  double src[4] = {};
  double acc[4] = {};
  sur_fcnr(flux, src, acc);
  Rows rows;
  for (int e = 1; e <= 4; ++e) {
    double sum = 0.0;
    for (int f = 1; f <= 6; ++f) {
      sum += flux(e, f);
      rows.faces += std::abs(flux(e, f));
    }
    rows.residual[e - 1] = sum + src[e - 1] - acc[e - 1];
  }
  return rows;
}

// ---- Upstream face values ----------------------------------------------

// Each of the 18 face values takes the neighbour's level-k concentration
// when the phase flows into the block through that face, else (a flow of
// exactly 0 included) the block's own working value.
TEST(SurfactantResidual, FaceTakesUpstreamConcentration) {
  for (double flow : {0.5, 0.0, -0.5}) {
    SCOPED_TRACE("flow " + std::to_string(flow));
    set_up_line(3);
    auto& sur = sur_variables;
    auto& bom = bom_variables;
    evaluate_block(2);
    const auto& sha = sha_variables;
    const int c = sha.id;
    const int neighbour[6] = {sha.ide, sha.idw, sha.idn, sha.ids, sha.idt, sha.idb};
    const CellArray flows[3][6] = {
        {&bom_variables_t::qo_e, &bom_variables_t::qo_w, &bom_variables_t::qo_n,
         &bom_variables_t::qo_s, &bom_variables_t::qo_t, &bom_variables_t::qo_b},
        {&bom_variables_t::qg_e, &bom_variables_t::qg_w, &bom_variables_t::qg_n,
         &bom_variables_t::qg_s, &bom_variables_t::qg_t, &bom_variables_t::qg_b},
        {&bom_variables_t::qw_e, &bom_variables_t::qw_w, &bom_variables_t::qw_n,
         &bom_variables_t::qw_s, &bom_variables_t::qw_t, &bom_variables_t::qw_b}};
    const SurValue faces[3][6] = {
        {&sur_variables_t::xso_e, &sur_variables_t::xso_w, &sur_variables_t::xso_n,
         &sur_variables_t::xso_s, &sur_variables_t::xso_t, &sur_variables_t::xso_b},
        {&sur_variables_t::xsg_e, &sur_variables_t::xsg_w, &sur_variables_t::xsg_n,
         &sur_variables_t::xsg_s, &sur_variables_t::xsg_t, &sur_variables_t::xsg_b},
        {&sur_variables_t::xsw_e, &sur_variables_t::xsw_w, &sur_variables_t::xsw_n,
         &sur_variables_t::xsw_s, &sur_variables_t::xsw_t, &sur_variables_t::xsw_b}};
    Array<double, 1>* level_k[3] = {&sur.xsok, &sur.xsgk, &sur.xswk};
    for (int p = 0; p < 3; ++p) {
      for (int f = 0; f < 6; ++f) {
        (bom.*flows[p][f])(c) = flow;
        (*level_k[p])(neighbour[f]) = 10.0 * (p + 1) + f + 1;  // distinct per face
      }
      (*level_k[p])(c) = 99.0;  // level k of the block itself is not read
    }
    const double own[4] = {1.0, 2.0, 3.0, 0.0};
    sur_variable_selection(own, 0, c, 'R');
    Array<double, 2> flux(4, 6);
    double src[4] = {};
    double acc[4] = {};
    sur_fcnr(flux, src, acc);
    for (int p = 0; p < 3; ++p) {
      for (int f = 0; f < 6; ++f) {
        const double expected = flow > 0.0 ? 10.0 * (p + 1) + f + 1 : own[p];
        EXPECT_EQ(sur.*faces[p][f], expected) << "phase " << p + 1 << ", face " << f + 1;
        EXPECT_EQ(flux(p + 1, f + 1), flow * expected) << "phase " << p + 1 << ", face " << f + 1;
      }
    }
    for (int f = 1; f <= 6; ++f) EXPECT_EQ(flux(4, f), 0.0);
  }
}

// ---- Kinetics ----------------------------------------------------------

// Adsorption from a liquid at x onto rock holding m, per kg of rock, with
// the table X (0.5, 2, 3) and K (0.1, 0.5, 1) at x = 1, 2, 3.
struct AdsorptionCase {
  const char* name;
  double x;
  double m;
  double rate;  // per kg of rock
};

class SurfactantAdsorption : public testing::TestWithParam<AdsorptionCase> {};

TEST_P(SurfactantAdsorption, OilAndWaterFollowTheRule) {
  const AdsorptionCase& c = GetParam();
  set_up_line(1);
  sur_test::set_kinetics({1.0, 2.0, 3.0}, {0.5, 2.0, 3.0}, {0.1, 0.5, 1.0});
  auto& sur = sur_variables;
  auto& bom = bom_variables;
  bom.fik(block_cell(1)) = 0.2;
  evaluate_block(1);
  sur.xso = c.x;
  sur.xsw = c.x;
  sur.xsm = c.m;
  sur_kinetics();
  const double rock = bulk_volume * rock_density * 0.8;  // kg
  EXPECT_NEAR(sur.dso_m, c.rate * rock, 1e-12 * rock);
  EXPECT_NEAR(sur.dsw_m, c.rate * rock, 1e-12 * rock);
  if (c.rate == 0.0) {
    EXPECT_EQ(sur.dso_m, 0.0);
    EXPECT_EQ(sur.dsw_m, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SurfactantAdsorption,
    testing::Values(
        // X(1.5) = 1.25, K(1.5) = 0.3.
        AdsorptionCase{"RockAtEquilibrium", 1.5, 1.25, 0.0},
        AdsorptionCase{"RockBelowEquilibrium", 1.5, 0.25, (1.25 - 0.25) * 0.3},
        // Just above: X(m) = 0.875, K(m) = 0.2 of the rock's own concentration.
        AdsorptionCase{"RockJustAboveEquilibrium", 1.5, std::nextafter(1.25, 2.0),
                       (1.5 - 0.875) * 0.2},
        AdsorptionCase{"LiquidBelowTable", 0.5, 0.0, 0.5 * 0.1},
        AdsorptionCase{"LiquidAboveTable", 10.0, 0.0, 3.0 * 1.0},
        AdsorptionCase{"RockAboveTable", 10.0, 5.0, (10.0 - 3.0) * 1.0}),
    [](const testing::TestParamInfo<AdsorptionCase>& info) {
      return std::string(info.param.name);
    });

// The gas phase gives 0.028 of its surfactant per second to the water and
// none to the oil; the black-oil water balance receives that transfer
// divided by the single-precision 0.043.
TEST(SurfactantResidual, GasTransferAndWaterTerm) {
  set_up_line(1);
  auto& sur = sur_variables;
  auto& bom = bom_variables;
  const int c = block_cell(1);
  bom.fik(c) = 0.25;
  bom.bgk(c) = 80.0;
  bom.sgk(c) = 0.3;
  evaluate_block(1);
  sur.xsg = 0.002;
  double vw = -1.0;
  double vo = -1.0;
  sur_volume_to_bom(vw, vo);
  const double gas = bulk_volume * 0.25 * 80.0 * 0.3;
  EXPECT_EQ(sur.dsg_o, 0.0);
  EXPECT_NEAR(sur.dsg_w, 0.028 * 0.002 * gas, 1e-15 * sur.dsg_w);
  EXPECT_NEAR(vw, sur.dsg_w / 0.0430000014603138, 1e-15 * vw);
  EXPECT_GT(std::abs(vw - sur.dsg_w / 0.043), 1e-9 * vw);  // not the double 0.043
  EXPECT_EQ(vo, 0.0);
}

// ---- Blending fraction -------------------------------------------------

// Total surfactant per pore volume relative to 0.1, clipped to [0, 1]. The
// block: 10 m3, porosity 0.2 (pore volume 2 m3), all oil with b = 1, rock
// 2500 kg/m3; per pore volume the oil gives xsok and the rock
// xsmk * 10 * 0.8 * 2500 / 2 = 10000 xsmk.
struct BlendCase {
  const char* name;
  double xsok;
  double xsmk;
  double f;
};

class SurfactantBlend : public testing::TestWithParam<BlendCase> {};

TEST_P(SurfactantBlend, FractionOfContent) {
  const BlendCase& c = GetParam();
  set_up_line(1);
  auto& sur = sur_variables;
  auto& bom = bom_variables;
  const int cell = block_cell(1);
  bom.fik(cell) = 0.2;
  bom.sok(cell) = 1.0;
  bom.bok(cell) = 1.0;
  bom.sgk(cell) = 0.0;
  bom.swk(cell) = 0.0;
  sur.xsok(cell) = c.xsok;
  sur.xsmk(cell) = c.xsmk;
  sur.xsgk(cell) = 7.0;  // a phase with no saturation holds nothing
  sur.fxn(cell) = -1.0;
  sur_properties(cell);
  EXPECT_NEAR(sur.fxn(cell), c.f, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Table, SurfactantBlend,
                         testing::Values(BlendCase{"None", 0.0, 0.0, 0.0},
                                         BlendCase{"HalfFromOil", 0.05, 0.0, 0.5},
                                         BlendCase{"HalfFromRock", 0.0, 5e-6, 0.5},
                                         BlendCase{"HalfFromBoth", 0.025, 2.5e-6, 0.5},
                                         BlendCase{"FullAtTenth", 0.1, 0.0, 1.0},
                                         BlendCase{"ClippedAboveTenth", 0.3, 1e-5, 1.0}),
                         [](const testing::TestParamInfo<BlendCase>& info) {
                           return std::string(info.param.name);
                         });

// A compositional block counts saturation times molar density per phase;
// another flow model leaves the fraction as it is.
TEST(SurfactantResidual, BlendingFollowsTheFlowModel) {
  set_up_line(1);
  auto& sur = sur_variables;
  auto& cmp = cmp_variables;
  const int cell = block_cell(1);
  bom_variables.fik(cell) = 0.2;
  cmp.saturation_k.allocate(4, sha_variables.nf);
  cmp.phase_mol_den_k.allocate(4, sha_variables.nf);
  cmp.saturation_k(3, cell) = 0.5;
  cmp.phase_mol_den_k(3, cell) = 4.0;
  sur.xswk(cell) = 0.025;  // 0.025 * 0.5 * 4 = 0.05 per pore volume
  sha_variables.flowmodel = fixed_text("CMP", 20);
  sur_properties(cell);
  EXPECT_NEAR(sur.fxn(cell), 0.5, 1e-12);

  sha_variables.flowmodel = fixed_text("NONE", 20);
  sur.fxn(cell) = 0.75;
  sur_properties(cell);
  EXPECT_EQ(sur.fxn(cell), 0.75);
}

// ---- Well source -------------------------------------------------------

struct SourceCase {
  const char* name;
  const char* type;
  const char* wsop;
  const char* injf;
  int iw;
  double src[4];
};

class SurfactantSource : public testing::TestWithParam<SourceCase> {};

// A producer takes the block's own working concentrations; an open injector
// brings its injected value (5) in its injected phase only.
TEST_P(SurfactantSource, RowsOfTheWell) {
  const SourceCase& c = GetParam();
  set_up_line(1, /*nwells=*/1);
  auto& sha = sha_variables;
  auto& bom = bom_variables;
  auto& sur = sur_variables;
  sha.nw = 1;
  sha.typew = Array<std::string, 1>(1);
  sha.wsop = Array<std::string, 1>(1);
  sha.injf = Array<std::string, 1>(1);
  sha.typew(1) = fixed_text(c.type, 8);
  sha.wsop(1) = fixed_text(c.wsop, 4);
  sha.injf(1) = fixed_text(c.injf, 3);
  sur.vlxs = Array<double, 1>(1);
  sur.vlxs(1) = 5.0;
  const int cell = block_cell(1);
  const bool producer = std::string(c.type) == "PRODUCER";
  bom.qpo(cell) = producer ? -3.0 : 2.0;
  bom.qpg(cell) = producer ? -4.0 : 3.0;
  bom.qpw(cell) = producer ? -2.0 : 4.0;
  evaluate_block(1, c.iw);
  const double y[4] = {2.0, 1.0, 0.5, 0.25};
  sur_variable_selection(y, c.iw, cell, 'R');
  Array<double, 2> flux(4, 6);
  double src[4] = {9, 9, 9, 9};
  double acc[4] = {};
  sur_fcnr(flux, src, acc);
  for (int e = 0; e < 4; ++e) EXPECT_EQ(src[e], c.src[e]) << "row " << e + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SurfactantSource,
    testing::Values(SourceCase{"Producer", "PRODUCER", "BHFP", "OIL", 1, {-6.0, -4.0, -1.0, 0.0}},
                    SourceCase{"OilInjector", "INJECTOR", "QOSC", "OIL", 1, {10.0, 0.0, 0.0, 0.0}},
                    SourceCase{"GasInjector", "INJECTOR", "QGSC", "GAS", 1, {0.0, 15.0, 0.0, 0.0}},
                    SourceCase{
                        "WaterInjector", "INJECTOR", "BHFP", "WAT", 1, {0.0, 0.0, 20.0, 0.0}},
                    SourceCase{"ShutInjector", "INJECTOR", "SHUT", "WAT", 1, {0.0, 0.0, 0.0, 0.0}},
                    SourceCase{"NoWell", "PRODUCER", "BHFP", "OIL", 0, {0.0, 0.0, 0.0, 0.0}}),
    [](const testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

// ---- Conservation ------------------------------------------------------

// Five blocks in a line, no wells, each interior face with one flow seen
// from both sides (out of one block, into the next) and of either sign per
// phase; adsorption and gas transfer at work. The face terms cancel between
// neighbours and the exchange terms within each block, so the residuals of
// all blocks and rows add up to minus the rate of change of the surfactant
// held in fluids and rock over the step.
TEST(SurfactantResidual, LineConservesSurfactant) {
  constexpr int n = 5;
  set_up_line(n);
  auto& sur = sur_variables;
  auto& bom = bom_variables;
  const double u = bulk_volume / sur_test::step;
  double change = 0.0;  // amount/s held more at level k than at level n
  for (int b = 1; b <= n; ++b) {
    const int c = block_cell(b);
    const double phi_k = 0.2 + 0.01 * b;
    const double phi_n = 0.2 + 0.009 * b;
    const double so = 0.5 - 0.02 * b, sg = 0.2, sw = 0.3 + 0.02 * b;
    const double son = 0.55 - 0.02 * b, sgn = 0.15, swn = 0.3 + 0.02 * b;
    const double bo = 0.9, bg = 60.0 + b, bw = 1.02;
    const double bon = 0.91, bgn = 58.0 + b, bwn = 1.01;
    bom.fik(c) = phi_k;
    bom.sok(c) = so;
    bom.sgk(c) = sg;
    bom.swk(c) = sw;
    bom.bok(c) = bo;
    bom.bgk(c) = bg;
    bom.bwk(c) = bw;
    bom.aok(c) = u * phi_k * bo * so;
    bom.agk(c) = u * phi_k * bg * sg;
    bom.awk(c) = u * phi_k * bw * sw;
    bom.amk(c) = u * (1.0 - phi_k) * rock_density;
    bom.aon(c) = u * phi_n * bon * son;
    bom.agn(c) = u * phi_n * bgn * sgn;
    bom.awn(c) = u * phi_n * bwn * swn;
    bom.amn(c) = u * (1.0 - phi_n) * rock_density;
    sur.xsok(c) = 0.4 * b;
    sur.xsgk(c) = 0.002 * (6 - b);
    sur.xswk(c) = 0.3 + 0.5 * b;
    sur.xsmk(c) = 0.2 * b;
    sur.xson(c) = 0.35 * b;
    sur.xsgn(c) = 0.0025 * (6 - b);
    sur.xswn(c) = 0.25 + 0.5 * b;
    sur.xsmn(c) = 0.18 * b;
    change +=
        u * (phi_k * (bo * so * sur.xsok(c) + bg * sg * sur.xsgk(c) + bw * sw * sur.xswk(c)) +
             (1.0 - phi_k) * rock_density * sur.xsmk(c)) -
        u * (phi_n * (bon * son * sur.xson(c) + bgn * sgn * sur.xsgn(c) + bwn * swn * sur.xswn(c)) +
             (1.0 - phi_n) * rock_density * sur.xsmn(c));
  }
  // Flows through the face between blocks b and b + 1, positive from b to
  // b + 1: into b + 1 through its west face, out of b through its east face.
  for (int b = 1; b < n; ++b) {
    const int c = block_cell(b);
    const double qo = 1e-4 * (b - 2.5);
    const double qg = b == 2 ? 0.0 : -2e-3 * b;
    const double qw = 3e-4 * (3 - b);
    bom.qo_e(c) = -qo;
    bom.qo_w(c + 1) = qo;
    bom.qg_e(c) = -qg;
    bom.qg_w(c + 1) = qg;
    bom.qw_e(c) = -qw;
    bom.qw_w(c + 1) = qw;
  }

  double total = 0.0;
  double faces = 0.0;
  double exchange = 0.0;
  for (int b = 1; b <= n; ++b) {
    const Rows rows = residual_of_block(b);
    for (double r : rows.residual) total += r;
    faces += rows.faces;
    exchange += std::abs(sur.dsg_w) + std::abs(sur.dso_m) + std::abs(sur.dsw_m);
  }
  ASSERT_GT(faces, 0.0);
  ASSERT_GT(exchange, 0.0);
  EXPECT_NEAR(total, -change, 1e-12 * (std::abs(change) + faces + exchange));
}

}  // namespace
}  // namespace fimres
