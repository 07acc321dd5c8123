// Numbering of the sequential systems: species systems in species order
// from 2 on, the foam system last; the registry holds as many as a case
// needs.
#include <gtest/gtest.h>

#include <vector>

#include "../reset_all_state.hpp"
#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "species/spc_setup.hpp"
#include "species/spc_variables.hpp"

namespace fimres {
namespace {

// A line of three blocks, mymain with one unknown per block, `n_spc`
// species of which those listed are sequential (two unknowns each).
void set_up(int n_spc, const std::vector<int>& sequential) {
  test_support::reset_all_state();
  Array<int, 1> idv(3), le(3), lw(3), none(3);
  none = 0;
  le = 0;
  lw = 0;
  for (int b = 1; b <= 3; ++b) idv(b) = b;
  le(1) = 2;
  le(2) = 3;
  lw(2) = 1;
  lw(3) = 2;
  fdjr_type::fdjr_init(1, idv, le, lw, none, none, none, none, "CMP");
  auto& nc = numerical_control;
  nc.n_spc = n_spc;
  nc.sequentialspecie.allocate(n_spc);
  nc.sequentialspecie = 0;
  nc.neqperspc.allocate(n_spc);
  nc.neqperspc = 2;
  nc.seqjacobians.allocate(n_spc);
  for (int s : sequential) nc.sequentialspecie(s) = 1;
}

TEST(SpcSequentialSystems, SpeciesTakeNumbersInOrderAndFoamTheNext) {
  set_up(4, {2, 4});
  spc_fdjr_init_seq();
  auto& nc = numerical_control;
  EXPECT_EQ(nc.jac, 4);
  EXPECT_EQ(nc.jacmaptospc(1), 0);
  EXPECT_EQ(nc.jacmaptospc(2), 2);
  EXPECT_EQ(nc.jacmaptospc(3), 4);
  const auto& registry = fdjr_type::state;
  ASSERT_EQ(registry.definedjacobians, 3);
  EXPECT_EQ(registry.sequentialjacobians[1].pjac, nc.seqjacobians(2).pjac);
  EXPECT_EQ(registry.sequentialjacobians[2].pjac, nc.seqjacobians(4).pjac);
  EXPECT_EQ(nc.seqjacobians(1).pjac, nullptr);
  EXPECT_EQ(nc.seqjacobians(2).pjac->n, 6);  // 3 blocks × 2 unknowns
  EXPECT_EQ(nc.seqjacobians(2).pjac->ijac, 2);

  foam_variables.neqfoam_2 = 1;
  foam_fdjr_init_seq();
  EXPECT_EQ(nc.jacmaptospc(4), nc.n_spc + 1);
  EXPECT_EQ(nc.jac, 5);
  ASSERT_EQ(registry.definedjacobians, 4);
  EXPECT_EQ(registry.sequentialjacobians[3].pjac, foam_variables.foamjacobian.get());
  EXPECT_EQ(foam_variables.foamjacobian->n, 3);
  test_support::reset_all_state();
}

TEST(SpcSequentialSystems, WithoutSequentialSpeciesTheFoamSystemIsTwo) {
  set_up(3, {});
  spc_fdjr_init_seq();
  auto& nc = numerical_control;
  EXPECT_EQ(nc.jac, 2);
  for (int k = 1; k <= nc.n_spc + 2; ++k) EXPECT_EQ(nc.jacmaptospc(k), 0);
  EXPECT_EQ(fdjr_type::state.definedjacobians, 1);
  foam_variables.neqfoam_2 = 1;
  foam_fdjr_init_seq();
  EXPECT_EQ(nc.jacmaptospc(2), 4);
  EXPECT_EQ(fdjr_type::state.definedjacobians, 2);
  test_support::reset_all_state();
}

// More systems than a fixed list of fifteen: fourteen sequential species,
// the foam system and the main one.
TEST(SpcSequentialSystems, SixteenSystemsRegister) {
  std::vector<int> all;
  for (int s = 1; s <= 14; ++s) all.push_back(s);
  set_up(14, all);
  spc_fdjr_init_seq();
  foam_variables.neqfoam_2 = 1;
  foam_fdjr_init_seq();
  const auto& registry = fdjr_type::state;
  ASSERT_EQ(registry.definedjacobians, 16);
  for (int k = 2; k <= 15; ++k) EXPECT_EQ(numerical_control.jacmaptospc(k), k - 1);
  EXPECT_EQ(numerical_control.jacmaptospc(16), 15);
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(registry.sequentialjacobians[std::size_t(k - 1)].pjac->ijac, k);
  test_support::reset_all_state();
}

}  // namespace
}  // namespace fimres
