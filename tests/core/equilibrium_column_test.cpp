// The column rule of every gravity-capillary equilibrium start.
//
// Physics checked, with densities and curves given here:
// - each phase's line solves dp/dz = rho(p) g through its anchor: a liquid
//   of constant compressibility, rho = rho0 exp(c (p - p0)), has the closed
//   form p = p0 - ln(1 - c rho0 g (z - z0)) / c, and a gas whose density is
//   proportional to its pressure the exponential p0 exp(k g (z - z0)); the
//   lines are checked at node depths and between them to 1e-9 bar;
// - a block's saturations are those at which the curves equal the
//   differences of the lines at its centre, the negative branch of the
//   water-oil curve below the water-oil contact included, clamped at the
//   curve's end (Sw = 1 where the water zone holds no oil), and the block's
//   oil pressure puts every flowing phase on its line;
// - where the transitions overlap the block holds no oil and Pcgo(Sg) +
//   Pcow(1 - Sg) equals p_g - p_w.
#include "core/equilibrium_column.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace fimres {
namespace {

constexpr double g = 9.80665e-5;  // bar per m per kg/m3

// A table curve as the model reads it: linear between rows, the end values
// held beyond the ends.
CapillaryCurve table_curve(std::vector<double> s, std::vector<double> pc) {
  CapillaryCurve curve;
  curve.s_low = s.front();
  curve.s_high = s.back();
  curve.pc = [s, pc](double x) {
    if (x <= s.front()) return pc.front();
    if (x >= s.back()) return pc.back();
    std::size_t j = 1;
    while (s[j] < x) ++j;
    return pc[j - 1] + (x - s[j - 1]) / (s[j] - s[j - 1]) * (pc[j] - pc[j - 1]);
  };
  return curve;
}

// Constant densities (kg/m3) and curves without capillary pressure.
ColumnDescription still_column() {
  ColumnDescription d;
  d.reference_phase = ColumnPhase::oil;
  d.refd = 1000.0;  // m
  d.refp = 200.0;   // bar
  d.dgoc = 990.0;
  d.dwoc = 1010.0;
  d.gravity = g;
  d.oil = [](double, double) { return 800.0; };
  d.gas = [](double, double) { return 200.0; };
  d.water = [](double, double) { return 1000.0; };
  d.water_oil = table_curve({0.2, 0.8}, {0.0, 0.0});
  d.gas_oil = table_curve({0.0, 0.8}, {0.0, 0.0});
  d.top = 980.0;
  d.bottom = 1030.0;
  return d;
}

TEST(EquilibriumColumn, EachLineFollowsItsOwnDensityThroughItsAnchor) {
  ColumnDescription d = still_column();
  const double rho0 = 800.0, c = 2e-4;  // kg/m3 at 200 bar; 1/bar
  const double k = 1.2;                  // gas: kg/m3 per bar
  d.oil = [=](double p, double) { return rho0 * std::exp(c * (p - 200.0)); };
  d.gas = [=](double p, double) { return k * p; };
  const EquilibriumColumn column(d);

  auto oil = [=](double z) { return 200.0 - std::log(1.0 - c * rho0 * g * (z - 1000.0)) / c; };
  const double p_goc = oil(990.0);
  auto gas = [=](double z) { return p_goc * std::exp(k * g * (z - 990.0)); };
  const double p_woc = oil(1010.0);
  auto water = [=](double z) { return p_woc + 1000.0 * g * (z - 1010.0); };
  for (const double z : {980.0, 983.37, 990.0, 999.9, 1000.0, 1004.21, 1010.0, 1021.6, 1030.0}) {
    EXPECT_NEAR(column.pressure(ColumnPhase::oil, z), oil(z), 1e-9) << z;
    EXPECT_NEAR(column.pressure(ColumnPhase::gas, z), gas(z), 1e-9) << z;
    EXPECT_NEAR(column.pressure(ColumnPhase::water, z), water(z), 1e-9) << z;
  }
  EXPECT_EQ(column.pressure(ColumnPhase::oil, 1000.0), 200.0);

  // The reference in the water zone: water through the reference, the oil
  // through the water at the water-oil contact.
  d.reference_phase = ColumnPhase::water;
  d.refd = 1020.0;
  const EquilibriumColumn wet(d);
  EXPECT_EQ(wet.pressure(ColumnPhase::water, 1020.0), 200.0);
  EXPECT_NEAR(wet.pressure(ColumnPhase::oil, 1010.0), 200.0 - 1000.0 * g * 10.0, 1e-12);
}

// A water-oil curve with an entry pressure that turns negative, and the
// water-oil contact inside the column: 0.0196 bar of Pcow per m of height.
TEST(EquilibriumColumn, WaterOilCurveInvertedOverItsWholeTableNegativeBranchIncluded) {
  for (const bool oil_free : {false, true}) {
    SCOPED_TRACE(oil_free ? "water zone without oil" : "water zone with residual oil");
    ColumnDescription d = still_column();
    d.dgoc = 970.0;  // above the column: no gas
    d.water_oil = table_curve({0.2, 0.3, 0.5, 0.7, 0.8}, {0.5, 0.2, 0.0, -0.1, -0.2});  // bar
    d.oil_free_water_zone = oil_free;
    const EquilibriumColumn column(d);
    const double dgamma = 200.0 * g;  // bar/m

    // 5 m below the contact: Pcow = -0.098 bar, on the negative branch.
    EXPECT_NEAR(column.block(1015.0).s_w, 0.5 + dgamma * 5.0 / 0.1 * 0.2, 1e-12);

    int transition = 0, water_zone = 0, oil_zone = 0;
    for (double z = 980.5; z < 1030.0; z += 1.0) {
      const ColumnBlock b = column.block(z);
      const double pcow = b.p_oil - b.p_water;
      EXPECT_EQ(b.s_g, 0.0) << z;
      if (pcow >= 0.5) {
        ++oil_zone;
        EXPECT_EQ(b.s_w, 0.2) << z;
        EXPECT_EQ(b.p_o, b.p_oil) << z;
      } else if (pcow >= -0.2) {
        ++transition;
        // Oil and water both flow: both on their lines.
        EXPECT_NEAR(d.water_oil.pc(b.s_w), pcow, 1e-12) << z;
        EXPECT_NEAR(b.p_o, b.p_oil, 1e-12) << z;
      } else {
        ++water_zone;
        EXPECT_TRUE(b.water_zone);
        EXPECT_EQ(b.s_w, oil_free ? 1.0 : 0.8) << z;
        // The water on its line: the block's water pressure is its oil
        // pressure less the curve at its saturation (held at the end row).
        EXPECT_NEAR(b.p_o - d.water_oil.pc(b.s_w), b.p_water, 1e-12) << z;
      }
    }
    EXPECT_GT(oil_zone, 0);
    EXPECT_GT(transition, 15);  // 0.7 bar of curve over 0.0196 bar/m
    EXPECT_GT(water_zone, 0);
  }
}

// A gas cap over a water-oil transition that an entry pressure of 5 bar
// raises far above the gas-oil contact: the transitions overlap there.
TEST(EquilibriumColumn, OverlappingTransitionsHoldNoOilAndMeetTheGasWaterPressure) {
  ColumnDescription d = still_column();
  d.dgoc = 1000.0;
  d.dwoc = 1005.0;
  d.water_oil = table_curve({0.2, 0.4, 0.8}, {5.0, 1.0, 0.0});
  d.gas_oil = table_curve({0.0, 0.3, 0.6, 0.8}, {0.0, 0.05, 0.1, 0.3});
  const EquilibriumColumn column(d);
  int overlap = 0, three_phase = 0;
  for (double z = 980.5; z < 1005.0; z += 1.0) {
    const ColumnBlock b = column.block(z);
    const double pcgo = d.gas_oil.pc(b.s_g);
    const double pcow = d.water_oil.pc(b.s_w);
    if (b.no_oil) {
      ++overlap;
      EXPECT_DOUBLE_EQ(b.s_g + b.s_w, 1.0) << z;
      EXPECT_NEAR(pcgo + pcow, b.p_gas - b.p_water, 1e-12) << z;
      // The block's gas and water pressures are the lines'.
      EXPECT_NEAR(b.p_o + pcgo, b.p_gas, 1e-12) << z;
      EXPECT_NEAR(b.p_o - pcow, b.p_water, 1e-12) << z;
    } else if (b.s_g > 0.0) {
      ++three_phase;
      EXPECT_LE(b.s_g + b.s_w, 1.0) << z;
      EXPECT_NEAR(pcgo, b.p_gas - b.p_oil, 1e-12) << z;
      EXPECT_NEAR(pcow, b.p_oil - b.p_water, 1e-12) << z;
      EXPECT_NEAR(b.p_o, b.p_oil, 1e-12) << z;
    }
  }
  EXPECT_GT(overlap, 0);
  EXPECT_GT(three_phase, 0);
}

}  // namespace
}  // namespace fimres
