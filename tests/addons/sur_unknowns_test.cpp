// Surfactant state and unknowns: the sizing, the four unknowns of every
// block in the main Newton vector after the black-oil ones, the loading of
// an evaluation, the clip of negative concentrations after a Newton step and
// the roll-over; a block without surfactant stays exactly zero throughout.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "common/stop.hpp"
#include "linear/fdjr_type.hpp"
#include "sur_fixture.hpp"

namespace fimres {
namespace {

using sur_test::block_cell;
using sur_test::set_up_line;

constexpr int nb = 3;

Array<double, 1>& newton_vector() {
  auto& yk = fdjr_type::state.mymain.yk;
  if (!yk.allocated()) yk.allocate(sha_variables.nb * sha_variables.neq);
  return yk;
}
// Position of unknown u (1..4) of block b in the main Newton vector.
int slot(int b, int u) {
  return (b - 1) * sha_variables.neq + 3 + u;
}

TEST(SurfactantUnknowns, SizingMakesEveryArrayOnceAndZero) {
  set_up_line(nb, /*nwells=*/0);
  const auto& sur = sur_variables;
  EXPECT_EQ(sur.neqsur, 4);
  EXPECT_EQ(sur.xsok.size(), static_cast<std::size_t>(sha_variables.nf));
  EXPECT_EQ(sur.radef.size(1), sha_variables.nj);
  EXPECT_EQ(sur.radem.size(2), sha_variables.nk);
  // A case without wells: the well arrays exist with no entries, and the
  // well totals run over none.
  EXPECT_TRUE(sur.qso.allocated());
  EXPECT_EQ(sur.qsoac.size(), 0u);
  sur_total_well_rate();
  for (double v : sur.xsmn) EXPECT_EQ(v, 0.0);

  testing::internal::CaptureStdout();
  try {
    sur_dim_variables();
    testing::internal::GetCapturedStdout();
    FAIL() << "the surfactant was sized twice";
  } catch (const RunStopped& stop) {
    EXPECT_NE(stop.code(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Attempting to allocate already allocated variable 'xsok'\n");
  }
}

// Define, select, update and roll-over keep each value in its slot and
// leave the black-oil slots of the vector alone.
TEST(SurfactantUnknowns, UnknownsGoToTheirSlotsAndBack) {
  set_up_line(nb);
  auto& sur = sur_variables;
  auto& yk = newton_vector();
  yk.fill(-7.0);  // black-oil slots hold what the flow model put there
  for (int b = 1; b <= nb; ++b) {
    const int c = block_cell(b);
    sur.xsok(c) = 10.0 * b + 1;
    sur.xsgk(c) = 10.0 * b + 2;
    sur.xswk(c) = 10.0 * b + 3;
    sur.xsmk(c) = 10.0 * b + 4;
  }
  sur_define_variables();
  for (int b = 1; b <= nb; ++b) {
    for (int u = 1; u <= 3; ++u) EXPECT_EQ(yk((b - 1) * sha_variables.neq + u), -7.0);
    for (int u = 1; u <= 4; ++u) EXPECT_EQ(yk(slot(b, u)), 10.0 * b + u);
  }

  // 'R' loads the handed vector, 'W' level k of the cell, others nothing.
  const double perturbed[4] = {1.5, 2.5, 3.5, 4.5};
  sur_variable_selection(perturbed, 0, block_cell(2), 'R');
  EXPECT_EQ(sur.xso, 1.5);
  EXPECT_EQ(sur.xsm, 4.5);
  sur_variable_selection(perturbed, 1, block_cell(3), 'W');
  EXPECT_EQ(sur.xso, 31.0);
  EXPECT_EQ(sur.xsg, 32.0);
  EXPECT_EQ(sur.xsw, 33.0);
  EXPECT_EQ(sur.xsm, 34.0);
  sur_variable_selection(perturbed, 0, block_cell(1), 'X');
  EXPECT_EQ(sur.xso, 31.0);

  // A Newton step: new values come back into level k of their own cells.
  for (int b = 1; b <= nb; ++b) {
    for (int u = 1; u <= 4; ++u) yk(slot(b, u)) += 0.5;
  }
  sur_update_variables();
  EXPECT_EQ(sur.xsok(block_cell(1)), 11.5);
  EXPECT_EQ(sur.xsgk(block_cell(2)), 22.5);
  EXPECT_EQ(sur.xswk(block_cell(3)), 33.5);
  EXPECT_EQ(sur.xsmk(block_cell(3)), 34.5);
  EXPECT_EQ(yk(1), -7.0);  // a negative black-oil slot is not the surfactant's to clip

  sur_update_solution();
  EXPECT_EQ(sur.xson(block_cell(2)), 21.5);
  EXPECT_EQ(sur.xsmn(block_cell(3)), 34.5);
}

// Each of the four unknowns driven below zero by a step is stored as 0, in
// the state and in the vector; a tiny positive value is kept.
struct ClipCase {
  const char* name;
  int unknown;   // 1 oil, 2 gas, 3 water, 4 adsorbed
  double value;  // after the Newton step
  double kept;   // in the state and the vector afterwards
};

class SurfactantClip : public testing::TestWithParam<ClipCase> {};

TEST_P(SurfactantClip, NegativeBecomesZeroInStateAndVector) {
  const ClipCase& c = GetParam();
  set_up_line(nb);
  auto& sur = sur_variables;
  auto& yk = newton_vector();
  yk.fill(0.25);
  yk(slot(2, c.unknown)) = c.value;
  sur_update_variables();
  EXPECT_EQ(yk(slot(2, c.unknown)), c.kept);
  const Array<double, 1>* level_k[] = {&sur.xsok, &sur.xsgk, &sur.xswk, &sur.xsmk};
  EXPECT_EQ((*level_k[c.unknown - 1])(block_cell(2)), c.kept);
  for (int u = 1; u <= 4; ++u) {
    if (u != c.unknown) {
      EXPECT_EQ((*level_k[u - 1])(block_cell(2)), 0.25);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SurfactantClip,
                         testing::Values(ClipCase{"OilBelowZero", 1, -3.0, 0.0},
                                         ClipCase{"GasJustBelowZero", 2, -1e-9, 0.0},
                                         ClipCase{"WaterJustBelowZero", 3, -1e-300, 0.0},
                                         ClipCase{"AdsorbedBelowZero", 4, -1e-9, 0.0},
                                         ClipCase{"GasJustAboveZero", 2, 1e-300, 1e-300}),
                         [](const testing::TestParamInfo<ClipCase>& info) {
                           return std::string(info.param.name);
                         });

// A model without surfactant: zero initial state, and every pass of a
// Newton iteration and of an accepted step leaves exactly zero, with a
// residual of exact zeros and no blending.
TEST(SurfactantUnknowns, NoSurfactantStaysExactlyZero) {
  set_up_line(nb);
  auto& sur = sur_variables;
  auto& bom = bom_variables;
  sur.xsok.fill(5.0);  // whatever the arrays held: the initial state overwrites it
  sur.xsmn.fill(5.0);
  sur_initial_conditions();
  for (int b = 1; b <= nb; ++b) {
    const int c = block_cell(b);
    bom.fik(c) = 0.2;
    bom.sok(c) = bom.sgk(c) = bom.swk(c) = 1.0 / 3.0;
    bom.bok(c) = bom.bgk(c) = bom.bwk(c) = 1.0;
    bom.aok(c) = bom.aon(c) = bom.amk(c) = bom.amn(c) = 1.0;
    bom.qo_e(c) = 1.0;  // flows into every block: the neighbours' zero comes in
    bom.qg_w(c) = -1.0;
  }
  auto& yk = newton_vector();
  sur_define_variables();
  sur_update_variables();
  for (int b = 1; b <= nb; ++b) {
    const int c = block_cell(b);
    sur_test::evaluate_block(b);
    sur_variable_selection(std::span<const double>(&yk(slot(b, 1)), 4), 0, c, 'R');
    Array<double, 2> flux(4, 6);
    double src[4] = {1, 1, 1, 1};
    double acc[4] = {1, 1, 1, 1};
    sur_fcnr(flux, src, acc);
    for (double v : flux) EXPECT_EQ(v, 0.0);
    for (int e = 0; e < 4; ++e) {
      EXPECT_EQ(src[e], 0.0);
      EXPECT_EQ(acc[e], 0.0);
    }
    sur_properties(c);
    EXPECT_EQ(sur.fxn(c), 0.0);
  }
  sur_time_k();
  sur_update_solution();
  for (const auto* level : {&sur.xsok, &sur.xsgk, &sur.xswk, &sur.xsmk, &sur.xson, &sur.xsgn,
                            &sur.xswn, &sur.xsmn, &sur.dsg_wk, &sur.dso_mk, &sur.dsw_mk}) {
    for (double v : *level) EXPECT_EQ(v, 0.0);
  }
  for (double v : yk) {
    if (v != 0.0) ADD_FAILURE() << "a surfactant slot holds " << v;
  }
}

}  // namespace
}  // namespace fimres
