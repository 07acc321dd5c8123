// Black-oil unknowns: where each one stands in the unknown vector (block
// unknowns beside the add-on ones, well unknowns at the positions of the
// main Jacobian's well part, by well type), loading and write-back as exact
// mirrors, the working values each selection mode loads, and the accepted
// step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blackoil/bom_model.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "bom_case.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/model_steps.hpp"
#include "driver/residual_callbacks.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres {
namespace {

using bom_case::cell;

constexpr double untouched = -777.0;

// Distinct values at level k in every cell and well, so a misplaced copy
// shows.
void number_state() {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  for (int c = 1; c <= sha.nf; ++c) {
    bom.pok(c) = 100.0 + c;
    bom.sgk(c) = 0.01 * c;
    bom.swk(c) = 0.2 + 0.001 * c;
    bom.qok(c) = -1e-3 * c;
    bom.qgk(c) = -2e-3 * c;
    bom.qwk(c) = -3e-3 * c;
  }
  for (int w = 1; w <= sha.nw; ++w) cmp_variables.pwfk(w) = 150.0 + w;
}

TEST(BomUnknowns, BlockUnknownsLeaveTheAddOnPositionsAlone) {
  bom_case::make_grid({.nx = 2}, /*neq=*/7);
  bom_case::set_wells({});
  bom_case::init_jacobian();
  number_state();
  auto& yk = fdjr_type::state.mymain.yk;
  ASSERT_EQ(yk.size(), 14u);
  yk.fill(untouched);
  bom_define_variables();

  const int c2 = sha_variables.idv(2);
  const struct {
    int position;
    double expected;
  } cases[] = {
      {8, bom_variables.pok(c2)},
      {9, bom_variables.sgk(c2)},
      {10, bom_variables.swk(c2)},
      {1, bom_variables.pok(sha_variables.idv(1))},
      {4, untouched},
      {5, untouched},
      {6, untouched},
      {7, untouched},
      {11, untouched},
      {12, untouched},
      {13, untouched},
      {14, untouched},
  };
  for (const auto& c : cases) EXPECT_EQ(yk(c.position), c.expected) << "position " << c.position;

  // Write-back takes the same three positions and nothing else.
  yk(8) = 321.0;
  yk(11) = 99.0;
  bom_update_variables();
  EXPECT_EQ(bom_variables.pok(c2), 321.0);
  EXPECT_EQ(bom_variables.sgk(c2), yk(9));
}

// A "BHFP" producer carrying "OIL" in injf has three rates per perforation,
// as the Jacobian's well part lays it out; a "BHFP" injector the rate of its
// fluid; a rate producer and a shut producer one bottom-hole pressure each.
class BomWellLayout : public testing::Test {
 protected:
  void SetUp() override {
    bom_case::make_grid({.nx = 6});
    bom_case::init_jacobian();
    bom_case::set_wells({
        {"PRODUCER", "BHFP", "OIL", 120.0, {cell(2, 2, 2), cell(3, 2, 2)}},
        {"INJECTOR", "BHFP", "WAT", 300.0, {cell(4, 2, 2), cell(5, 2, 2)}},
        {"PRODUCER", "QOSC", "OIL", 1e-3, {cell(6, 2, 2)}},
        {"PRODUCER", "SHUT", "OIL", 0.0, {cell(7, 2, 2)}},
    });
    number_state();
  }
  void TearDown() override { test_support::reset_all_state(); }
};

TEST_F(BomWellLayout, WellUnknownsStandWhereTheJacobianPutsThem) {
  const auto& jac = fdjr_type::state.mymain;
  const auto& bom = bom_variables;
  const auto& pwfk = cmp_variables.pwfk;
  const int base = 6 * 3;
  ASSERT_EQ(jac.n, base + 6 + 2 + 1 + 1);
  const struct { int well, unknowns; } counts[] = {{1, 6}, {2, 2}, {3, 1}, {4, 1}};
  for (const auto& c : counts) EXPECT_EQ(jac.nuw(c.well), c.unknowns) << "well " << c.well;

  bom_define_variables();
  const int p1 = cell(2, 2, 2), p2 = cell(3, 2, 2);
  const struct {
    const char* what;
    int position;
    double expected;
  } cases[] = {
      {"producer, perforation 1, oil", jac.pfirst(1, 1), bom.qok(p1)},
      {"producer, perforation 1, gas", jac.pfirst(1, 1) + 1, bom.qgk(p1)},
      {"producer, perforation 1, water", jac.pfirst(1, 1) + 2, bom.qwk(p1)},
      {"producer, perforation 2, oil", jac.pfirst(1, 2), bom.qok(p2)},
      {"producer, perforation 2, water", jac.plast(1, 2), bom.qwk(p2)},
      {"injector, perforation 1", jac.pfirst(2, 1), bom.qwk(cell(4, 2, 2))},
      {"injector, perforation 2", jac.pfirst(2, 2), bom.qwk(cell(5, 2, 2))},
      {"rate producer", jac.wfirst(3), pwfk(3)},
      {"shut producer", jac.wfirst(4), pwfk(4)},
  };
  for (const auto& c : cases) EXPECT_EQ(jac.yk(c.position), c.expected) << c.what;
  EXPECT_EQ(jac.wfirst(1), base + 1);
  EXPECT_EQ(jac.wlast(4), jac.n);
}

TEST_F(BomWellLayout, LoadingThenWriteBackChangesNothing) {
  const auto before = bom_variables;
  const auto pwfk = cmp_variables.pwfk;
  bom_define_variables();
  bom_update_variables();
  for (int c = 1; c <= sha_variables.nf; ++c) {
    EXPECT_EQ(bom_variables.pok(c), before.pok(c));
    EXPECT_EQ(bom_variables.sgk(c), before.sgk(c));
    EXPECT_EQ(bom_variables.swk(c), before.swk(c));
    EXPECT_EQ(bom_variables.qok(c), before.qok(c));
    EXPECT_EQ(bom_variables.qgk(c), before.qgk(c));
    EXPECT_EQ(bom_variables.qwk(c), before.qwk(c));
  }
  for (int w = 1; w <= 4; ++w) EXPECT_EQ(cmp_variables.pwfk(w), pwfk(w));

  // A Newton update of each well unknown lands in its own place.
  auto& yk = fdjr_type::state.mymain.yk;
  const auto& jac = fdjr_type::state.mymain;
  yk(jac.pfirst(1, 2) + 1) = -0.5;
  yk(jac.pfirst(2, 1)) = 0.25;
  yk(jac.wfirst(3)) = 140.0;
  bom_update_variables();
  EXPECT_EQ(bom_variables.qgk(cell(3, 2, 2)), -0.5);
  EXPECT_EQ(bom_variables.qwk(cell(4, 2, 2)), 0.25);
  EXPECT_EQ(bom_variables.qok(cell(4, 2, 2)), before.qok(cell(4, 2, 2)));
  EXPECT_EQ(cmp_variables.pwfk(3), 140.0);
}

// Cross-check of the layout from the well equations' side: the driver's
// fcnw loads the producer's three rates from the well unknowns.
TEST_F(BomWellLayout, WellCallbackLoadsTheProducersThreeRates) {
  const auto saved = models();
  models().bom.fcnw = [](std::span<double>, std::span<double>) {};
  const std::vector<double> x = {-1.0, -2.0, -3.0};
  std::vector<double> q1(3), q2(3);
  fcnw('W', cell(3, 2, 2), 1, x, q1, q2);
  models() = saved;
  EXPECT_EQ(bom_variables.qwo, -1.0);
  EXPECT_EQ(bom_variables.qwg, -2.0);
  EXPECT_EQ(bom_variables.qww, -3.0);
  EXPECT_EQ(bom_variables.pwf, cmp_variables.pwfk(1));
}

TEST_F(BomWellLayout, SelectionLoadsWhatEachModeNames) {
  auto& bom = bom_variables;
  const auto& pwfk = cmp_variables.pwfk;
  const int c = cell(6, 2, 2);  // the rate producer's block
  const std::vector<double> x = {210.0, 0.15, 0.35};
  struct Expected {
    char mode;
    int iw;
    double po, sg, sw, pwf, qwo;
  };
  const Expected cases[] = {
      {'N', 3, bom.pok(c), bom.sgk(c), bom.swk(c), pwfk(3), bom.qok(c)},
      {'R', 3, 210.0, 0.15, 0.35, pwfk(3), bom.qok(c)},
      {'W', 3, bom.pok(c), bom.sgk(c), bom.swk(c), 210.0, bom.qok(c)},    // pwf from x(1)
      {'W', 1, bom.pok(c), bom.sgk(c), bom.swk(c), pwfk(1), bom.qok(c)},  // "BHFP": level k
      {'X', 3, -1.0, -1.0, -1.0, -1.0, -1.0},                             // nothing is loaded
  };
  for (const auto& e : cases) {
    bom.po = bom.sg = bom.sw = bom.pwf = bom.qwo = -1.0;
    bom_variable_selection(x, e.iw, c, e.mode);
    const std::string what = std::string("mode ") + e.mode + ", well " + std::to_string(e.iw);
    EXPECT_EQ(bom.po, e.po) << what;
    EXPECT_EQ(bom.sg, e.sg) << what;
    EXPECT_EQ(bom.sw, e.sw) << what;
    EXPECT_EQ(bom.pwf, e.pwf) << what;
    EXPECT_EQ(bom.qwo, e.qwo) << what;
  }
  // Without a well the well values stay as they were.
  bom.pwf = -1.0;
  bom_variable_selection(x, 0, c, 'R');
  EXPECT_EQ(bom.pwf, -1.0);
}

TEST(BomUnknowns, AcceptedStepBecomesTheOldLevel) {
  bom_case::make_grid({.nx = 3});
  number_state();
  bom_update_solution();
  for (int c = 1; c <= sha_variables.nf; ++c) {
    EXPECT_EQ(bom_variables.pon(c), bom_variables.pok(c));
    EXPECT_EQ(bom_variables.sgn(c), bom_variables.sgk(c));
    EXPECT_EQ(bom_variables.swn(c), bom_variables.swk(c));
  }
}

}  // namespace
}  // namespace fimres
