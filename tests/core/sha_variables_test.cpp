// Shared state at program start: numbers
// 0, texts empty, allocatable arrays absent, simulation_output four blanks;
// a reset (`sha_variables = {}`) returns to that state.
#include "core/sha_variables.hpp"

#include <gtest/gtest.h>

namespace fimres {
namespace {

void expect_start_state(const sha_variables_t& s) {
  EXPECT_EQ(s.simulation_output, "    ");
  EXPECT_TRUE(s.flowmodel.empty());
  EXPECT_TRUE(s.workunits.empty());
  EXPECT_TRUE(s.typetol.empty());
  EXPECT_EQ(s.nb, 0);
  EXPECT_EQ(s.t, 0);
  EXPECT_EQ(s.meshint, 0);
  EXPECT_EQ(s.time, 0.0);
  EXPECT_EQ(s.presconv, 0.0);
  EXPECT_FALSE(s.lstatfile);
  EXPECT_EQ(s.id_allocated, 0);
  EXPECT_EQ(s.poerror.measure, nullptr);
  EXPECT_EQ(s.saterror.value, 0.0);
  EXPECT_FALSE(s.lib.allocated());
  EXPECT_FALSE(s.area.allocated());
  EXPECT_FALSE(s.idbw.allocated());
  EXPECT_FALSE(s.timpbase.allocated());
  // Fixed-size arrays exist from the start, zeroed.
  ASSERT_EQ(s.vfecha.size(), 8u);
  ASSERT_EQ(s.idface.size(), 6u);
  ASSERT_EQ(s.g_face.size(), 6u);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(s.vfecha(n), 0);
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(s.g_face(n), 0.0);
}

TEST(ShaVariables, StartState) {
  expect_start_state(sha_variables_t{});
}

TEST(ShaVariables, ResetReturnsToStartState) {
  sha_variables.simulation_output = "Base";
  sha_variables.flowmodel = "CMP";
  sha_variables.t = 7;
  sha_variables.vfecha(3) = 14;
  sha_variables.area.allocate(6, 10);
  sha_variables.poerror.value = 1e-3;
  sha_variables = {};
  expect_start_state(sha_variables);
}

TEST(ShaVariables, GridArraysAreColumnMajorFromOne) {
  sha_variables = {};
  auto& s = sha_variables;
  s.lib.allocate(4, 3, 3);
  s.lib(2, 1, 1) = 5;
  EXPECT_EQ(s.lib.data()[1], 5);  // i varies fastest
  s.lib(1, 2, 1) = 6;
  EXPECT_EQ(s.lib.data()[4], 6);
  EXPECT_EQ(s.lib.lbound(3), 1);
  sha_variables = {};
}

}  // namespace
}  // namespace fimres
