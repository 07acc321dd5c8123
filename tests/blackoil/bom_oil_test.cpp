// Undersaturated oil in the black-oil equations: a block whose gas
// saturation unknown is negative holds oil that fills 1 - Sw and lacks the
// gas -bg * Sg per pore volume to be saturated at its pressure. The tests
// build such a block from the oil it should hold (a dissolved gas ratio, so
// a bubble point of the tables of bom_case.hpp) and check that the block's
// evaluation gives back that oil, and that the undersaturated and saturated
// branches meet at Sg = 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "blackoil/bom_model.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "bom_case.hpp"
#include "core/sha_variables.hpp"

namespace fimres {
namespace {

using bom_case::cell;
using bom_case::evaluate;

class BomOilTest : public testing::Test {
 protected:
  void SetUp() override {
    bom_case::make_grid({.nx = 1});
    bom_case::set_tables();
    c = cell(2, 2, 2);
  }
  void TearDown() override { test_support::reset_all_state(); }

  // Oil and gas in place of the evaluated block, surface volume per pore
  // volume, from the accumulation terms the residual uses.
  struct InPlace {
    double oil, gas;
  };
  InPlace in_place() const {
    const auto& bom = bom_variables;
    const double pore = sha_variables.vb(c) / sha_variables.dt * bom.fi;
    return {(bom.aok(c) + bom.rv * bom.agk(c)) / pore, (bom.agk(c) + bom.rs * bom.aok(c)) / pore};
  }

  int c = 0;
};

// y(x) by linear interpolation in the rows (xs, ys), end values held.
double interpolate(const bom_case::Column& xs, const bom_case::Column& ys, double x) {
  if (x <= xs.front()) return ys.front();
  for (std::size_t r = 1; r < xs.size(); ++r) {
    if (x <= xs[r]) return ys[r - 1] + (x - xs[r - 1]) / (xs[r] - xs[r - 1]) * (ys[r] - ys[r - 1]);
  }
  return ys.back();
}

// The table's Rs is 40, 80, 110, 130 at 100 .. 400 bar, its b factors those
// of Bo 1.10, 1.15, 1.20, 1.22, its viscosities 2.0, 1.8, 1.6, 1.5e-8 bar s.
struct Undersaturated {
  const char* name;
  double po;      // bar, block pressure
  double sw;      // water saturation
  double rs;      // dissolved gas ratio of the block's oil
  double bo, uo;  // the oil's b factor and viscosity (its bubble point's)
};

const Undersaturated undersaturated[] = {
    {"bubble_point_at_a_row", 300.0, 0.4, 80.0, 1 / 1.15, 1.8e-8},
    {"bubble_point_between_rows", 350.0, 0.25, 60.0, (1 / 1.10 + 1 / 1.15) / 2, 1.9e-8},
    {"pressure_beyond_the_table", 450.0, 0.3, 95.0, (1 / 1.15 + 1 / 1.20) / 2, 1.7e-8},
    // Less gas than the table's first row holds: the oil of that row, the
    // ratio still the one the totals imply.
    {"below_the_first_row", 300.0, 0.2, 20.0, 1 / 1.10, 2.0e-8},
};

TEST_F(BomOilTest, NegativeGasSaturationIsTheUndersaturatedOilItsTotalsDescribe) {
  const bom_case::Pvt pvt;
  const bom_case::RockFluid rf;
  for (const auto& u : undersaturated) {
    SCOPED_TRACE(u.name);
    // The gas-oil capillary pressure is 0 without free gas: pg = po.
    const double rs_sat = interpolate(pvt.p, pvt.rs, u.po);
    const double bg = interpolate(pvt.p, pvt.bg, u.po);
    const double so = 1.0 - u.sw;
    // Gas in place rs * bo * so, written as saturated oil's gas plus the
    // negative unknown's: rs_sat * bo * so + bg * sg.
    const double sg = (u.rs - rs_sat) * u.bo * so / bg;
    ASSERT_LT(sg, 0.0);
    bom_case::set_state(u.po, sg, u.sw);
    bom_time_n();
    bom_time_k();
    evaluate(c);

    const auto& bom = bom_variables;
    EXPECT_DOUBLE_EQ(bom.so, so);
    EXPECT_NEAR(bom.rs, u.rs, 1e-9 * u.rs);
    EXPECT_NEAR(bom.bo, u.bo, 1e-12);
    EXPECT_NEAR(bom.uo, u.uo, 1e-12 * u.uo);
    // The oil flows with, and weighs by, the ratio of oil the tables
    // describe: below the first row's, that row's.
    const double carried = std::max(u.rs, pvt.rs.front());
    EXPECT_NEAR(bom.rsf, carried, 1e-9 * carried);
    EXPECT_NEAR(bom.dno, (850.0 + carried * 0.9) * u.bo, 1e-9);
    // No free gas: the oil's relative permeability is krow at Sw (Stone's
    // rule with krg 0 and krog at connate gas), the gas one 0.
    const double krow = interpolate(rf.sw, rf.krow, u.sw);
    EXPECT_NEAR(bom.mo, krow / u.uo, 1e-9 * krow / u.uo);
    EXPECT_EQ(bom.mg, 0.0);
    const InPlace amounts = in_place();
    EXPECT_NEAR(amounts.oil, u.bo * so, 1e-12);
    EXPECT_NEAR(amounts.gas, u.rs * u.bo * so, 1e-9 * u.rs);
    EXPECT_EQ(bom.agk(c), 0.0);

    // The level arrays hold the same oil, so faces, wells and the balance
    // read what the block's own evaluation reads.
    EXPECT_DOUBLE_EQ(bom.sok(c), bom.so);
    EXPECT_DOUBLE_EQ(bom.bok(c), bom.bo);
    EXPECT_DOUBLE_EQ(bom.rsk(c), bom.rs);
    EXPECT_DOUBLE_EQ(bom.uok(c), bom.uo);
    EXPECT_DOUBLE_EQ(bom.son(c), bom.so);
    EXPECT_DOUBLE_EQ(bom.bon(c), bom.bo);
    EXPECT_DOUBLE_EQ(bom.rsn(c), bom.rs);
    // Oil moved in time: the same state at both levels accumulates nothing.
    const auto terms = evaluate(c);
    for (int e = 0; e < 3; ++e) EXPECT_NEAR(terms.acc[e], 0.0, 1e-15) << "equation " << e + 1;
  }
}

// A block in a water zone holds almost no oil, and Newton iterates give its
// tiny oil and negative gas saturations either sign: its oil is that of the
// gas lacking per 0.001 of oil, so that the properties faces, wells and
// densities read run on across So = 0 and to saturated oil as Sg goes to 0
// (the gas lacking per unit of 1e-7 of oil would be that of dead oil on one
// side, more than saturated on the other), while the gas in place stays
// what the unknowns hold.
TEST_F(BomOilTest, OilOfAWaterZoneBlockRunsOnAcrossNoOil) {
  const bom_case::Pvt pvt;
  const auto& bom = bom_variables;
  const double po = 260.0;
  const double rs_sat = interpolate(pvt.p, pvt.rs, po);
  const double bg = interpolate(pvt.p, pvt.bg, po);
  auto at = [&](double so, double sg) {
    bom_case::set_state(po, sg, 1.0 - so);
    bom_time_n();
    bom_time_k();
    evaluate(c);
    return std::array<double, 4>{bom.bo, bom.uo, bom.rsf, bom.dno};
  };
  const auto saturated = at(1e-7, 0.0);
  EXPECT_DOUBLE_EQ(saturated[2], rs_sat);
  for (const double sg : {-1e-9, -1e-7}) {
    SCOPED_TRACE("sg " + std::to_string(sg));
    const auto above = at(1e-7, sg);
    const InPlace amounts = in_place();
    EXPECT_NEAR(amounts.gas, rs_sat * bom.bo * 1e-7 + bg * sg, 1e-12 * rs_sat);
    const auto below = at(-1e-7, sg);
    for (std::size_t q = 0; q < saturated.size(); ++q) {
      EXPECT_NEAR(above[q], below[q], 1e-3 * std::fabs(saturated[q])) << "quantity " << q;
      EXPECT_NEAR(above[q], saturated[q], 1e-3 * std::fabs(saturated[q])) << "quantity " << q;
    }
  }
}

// The saturation pressure the reports carry (psatk: BPSAT of the ECLIPSE
// summary, the WellPSat tables) is the bubble point of the block's oil.
// Above it (undersaturated oil) that is the inverse of the table's Rs at the
// block's Rs, end values held as the lookups hold them (oil with less gas
// than the first row: the first row's pressure); at or below it (saturated
// oil, free gas or none) the block's oil pressure.
TEST_F(BomOilTest, SaturationPressureIsTheBubblePointOfTheBlocksOil) {
  const bom_case::Pvt pvt;
  const auto& bom = bom_variables;
  for (const auto& u : undersaturated) {
    SCOPED_TRACE(u.name);
    const double rs_sat = interpolate(pvt.p, pvt.rs, u.po);
    const double bg = interpolate(pvt.p, pvt.bg, u.po);
    bom_case::set_state(u.po, (u.rs - rs_sat) * u.bo * (1.0 - u.sw) / bg, u.sw);
    bom_time_k();
    EXPECT_NEAR(bom.psatk(c), interpolate(pvt.rs, pvt.p, bom.rsk(c)), 1e-9 * u.po);
    EXPECT_LT(bom.psatk(c), u.po);
  }
  for (const double po : {150.0, 260.0, 450.0}) {
    for (const double sg : {0.0, 0.2}) {
      SCOPED_TRACE("po " + std::to_string(po) + ", sg " + std::to_string(sg));
      bom_case::set_state(po, sg, 0.3);
      bom_time_k();
      EXPECT_EQ(bom.psatk(c), po);
    }
  }
}

// Newton crosses Sg = 0 whenever a block's oil becomes undersaturated or
// frees gas: the two branches give the same block there, and the in-place
// amounts change with Sg at rates of the same sign and of one order of
// magnitude on both sides (a kink, as at a table row, not a jump), and with
// po at the same rate. Pressures between table rows, so that the table's
// own kinks stay out of the differences.
TEST_F(BomOilTest, BranchesMeetAtZeroGasSaturation) {
  const double eps = 1e-7;
  for (const double po : {150.0, 260.0, 380.0}) {
    SCOPED_TRACE("po " + std::to_string(po));
    auto at = [&](double p, double sg) {
      bom_case::set_state(p, sg, 0.3);
      bom_time_k();
      evaluate(c);
      const InPlace amounts = in_place();
      const auto& bom = bom_variables;
      return std::array<double, 5>{amounts.oil, amounts.gas, bom.rs, bom.bo, bom.mo};
    };
    const auto zero = at(po, 0.0);
    const auto below = at(po, -eps);
    const auto above = at(po, eps);
    for (std::size_t q = 0; q < zero.size(); ++q) {
      const double scale = std::fabs(zero[q]);
      EXPECT_NEAR(below[q], zero[q], 1e3 * eps * scale) << "quantity " << q;
      EXPECT_NEAR(above[q], zero[q], 1e3 * eps * scale) << "quantity " << q;
    }
    // d(in place)/dSg on each side: same sign, within a factor 10. (The
    // undersaturated oil's stock-tank content changes with Sg only through
    // its b factor, the saturated block's through its oil saturation: the
    // oil slopes differ by about 7 with these tables.)
    for (std::size_t q = 0; q < 2; ++q) {
      const double left = (zero[q] - below[q]) / eps;
      const double right = (above[q] - zero[q]) / eps;
      EXPECT_GT(left * right, 0.0) << "quantity " << q;
      EXPECT_LT(std::fabs(left / right), 10.0) << "quantity " << q;
      EXPECT_GT(std::fabs(left / right), 0.1) << "quantity " << q;
    }
    // d(in place)/dpo just below and just above Sg = 0: the undersaturated
    // oil next to saturation compresses as the saturated oil does.
    const double sg_side = 1e-5;
    for (const double side : {-sg_side, sg_side}) {
      const auto low = at(po - 0.01, side);
      const auto high = at(po + 0.01, side);
      const auto low0 = at(po - 0.01, 0.0);
      const auto high0 = at(po + 0.01, 0.0);
      for (std::size_t q = 0; q < 2; ++q) {
        const double slope = (high[q] - low[q]) / 0.02;
        const double slope0 = (high0[q] - low0[q]) / 0.02;
        EXPECT_NEAR(slope, slope0, 0.05 * std::fabs(slope0) + 1e-9)
            << "quantity " << q << " at sg " << side;
      }
    }
  }
}

}  // namespace
}  // namespace fimres
