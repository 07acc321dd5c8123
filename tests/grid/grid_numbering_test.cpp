// Grid sizing and block numbering: active numbers, row stencils, flow-unit
// order with the first block of each unit, cell neighbour lists (radial rings
// included), the layer-range check and the one-time sizing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/stop.hpp"
#include "core/sha_variables.hpp"
#include "grid/grid_setup.hpp"
#include "grid_case.hpp"

namespace fimres {
namespace {

using namespace grid_test;
using Stencils = std::vector<std::vector<int>>;

struct NumberingCase {
  const char* name;
  GridSpec grid;
  int nb;
  Stencils stencils;  // row stencil of every block in active-number order; empty: not checked
  int dmesh;
  std::vector<int> funit_fbi;
};

void PrintTo(const NumberingCase& c, std::ostream* os) {
  *os << c.name;
}

class GridNumbering : public testing::TestWithParam<NumberingCase> {};

TEST_P(GridNumbering, StencilsFlowUnitOrderAndDimensions) {
  const NumberingCase& c = GetParam();
  make_grid(c.grid);
  dim_variables();
  num_mesh();
  const auto& sha = sha_variables;

  ASSERT_EQ(sha.nb, c.nb);
  EXPECT_EQ(sha.dmesh, c.dmesh);

  for (std::size_t b = 1; b <= c.stencils.size(); ++b) {
    SCOPED_TRACE("block " + std::to_string(b));
    const std::vector<int>& expected = c.stencils[b - 1];
    ASSERT_EQ(sha.nfaces(b), static_cast<int>(expected.size()));
    for (int m = 1; m <= 7; ++m) {
      const int want = m <= static_cast<int>(expected.size()) ? expected[m - 1] : 0;
      EXPECT_EQ(sha.ifaces(b, m), want) << "column " << m;
    }
  }

  ASSERT_EQ(sha.funit_fbi.size(), c.funit_fbi.size());
  for (std::size_t u = 1; u <= c.funit_fbi.size(); ++u) {
    EXPECT_EQ(sha.funit_fbi(u), c.funit_fbi[u - 1]) << "unit " << u;
  }

  // Units over ascending consecutive layers: the flow-unit order is the grid
  // order, so row b of the Jacobian (idv) and stencil entry b (idr) agree.
  for (int k = 1; k <= sha.nk; ++k) {
    for (int j = 1; j <= sha.nj; ++j) {
      for (int i = 1; i <= sha.ni; ++i) {
        const int b = sha.idr(i, j, k);
        EXPECT_EQ(b != 0, sha.lib(i, j, k) == 1) << i << "," << j << "," << k;
        if (b != 0) {
          EXPECT_EQ(sha.idv(b), sha.idm(i, j, k));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridNumbering,
    testing::Values(
        NumberingCase{"SingleBlock", {"CART", 1, 1, 1, {}, {}}, 1, {{1}}, 0, {1}},
        // Active numbers 1 2 3 / 4 . 5 / 6 7 8 by rows j = 2, 3, 4: the centre
        // has none and no stencil names it.
        NumberingCase{"InactiveCentre",
                      {"CART", 3, 3, 1, {{3, 3, 2}}, {}},
                      8,
                      {{1, 2, 4},
                       {2, 3, 1},
                       {3, 2, 5},
                       {4, 6, 1},
                       {5, 8, 3},
                       {6, 7, 4},
                       {7, 8, 6},
                       {8, 7, 5}},
                      2,
                      {1}},
        NumberingCase{"ColumnOfFive",
                      {"CART", 1, 1, 5, {}, {}},
                      5,
                      {{1, 2}, {2, 3, 1}, {3, 4, 2}, {4, 5, 3}, {5, 4}},
                      1,
                      {1}},
        NumberingCase{"CoreLikeCartesian", {"CORE", 2, 1, 1, {}, {}}, 2, {{1, 2}, {2, 1}}, 1, {1}},
        // One sector: north and south are ghosts, no wrap-around.
        NumberingCase{
            "RadialOneSector", {"RADIAL", 3, 1, 1, {}, {}}, 3, {{1, 2}, {2, 3, 1}, {3, 2}}, 1, {1}},
        // Two sectors: each is north and south of the other and is listed
        // once (a second entry would emit the same derivative twice).
        NumberingCase{"RadialTwoSectors", {"RADIAL", 1, 2, 1, {}, {}}, 2, {{1, 2}, {2, 1}}, 1, {1}},
        // Four sectors close into a ring: the first sector's south is the
        // last one, the last sector's north the first.
        NumberingCase{"RadialRingOfFour",
                      {"RADIAL", 1, 4, 1, {}, {}},
                      4,
                      {{1, 2, 4}, {2, 3, 1}, {3, 4, 2}, {4, 1, 3}},
                      1,
                      {1}},
        // An inactive ring is left out of its neighbours' stencils, as on
        // Cartesian grids, instead of entering as block 0.
        NumberingCase{
            "RadialInactiveRing", {"RADIAL", 3, 1, 1, {{3, 2, 2}}, {}}, 2, {{1}, {2}}, 1, {1}},
        NumberingCase{
            "TwoFlowUnits", {"CART", 2, 2, 5, {}, {{2, 3}, {4, 6}}}, 20, {}, 3, {1, 1 + 8}},
        // Each unit's first layer wholly inactive: the unit starts at its first
        // active block in a later layer.
        NumberingCase{"FirstLayerOfEachUnitInactive",
                      {"CART",
                       2,
                       2,
                       5,
                       {{2, 2, 2},
                        {3, 2, 2},
                        {2, 3, 2},
                        {3, 3, 2},
                        {2, 2, 4},
                        {3, 2, 4},
                        {2, 3, 4},
                        {3, 3, 4}},
                       {{2, 3}, {4, 6}}},
                      12,
                      {},
                      3,
                      {1, 5}}),
    [](const testing::TestParamInfo<NumberingCase>& info) { return info.param.name; });

// Cell lists: every interior cell names its six neighbours' cell numbers
// (inactive ones and ghosts included); ghost cells name none.
TEST(GridCellLists, InteriorCellsPointAtNeighboursGhostsAtNothing) {
  make_grid({"CART", 3, 3, 1, {{3, 3, 2}}, {}});
  dim_variables();
  num_mesh();
  const auto& sha = sha_variables;
  const int ni = sha.ni;
  const int nij = sha.ni * sha.nj;

  for (int k = 1; k <= sha.nk; ++k) {
    for (int j = 1; j <= sha.nj; ++j) {
      for (int i = 1; i <= sha.ni; ++i) {
        const int c = sha.idm(i, j, k);
        ASSERT_EQ(c, i + ni * (j - 1) + nij * (k - 1));
        EXPECT_EQ(sha.id_i(c), i);
        EXPECT_EQ(sha.id_j(c), j);
        EXPECT_EQ(sha.id_k(c), k);
        const bool ghost = i == 1 || i == sha.ni || j == 1 || j == sha.nj || k == 1 || k == sha.nk;
        if (ghost) {
          EXPECT_EQ(sha.idr(i, j, k), 0);
          for (const auto* list : {&sha.le, &sha.lw, &sha.ln, &sha.ls, &sha.lt, &sha.lb}) {
            EXPECT_EQ((*list)(c), 0) << "ghost cell " << c;
          }
        } else {
          EXPECT_EQ(sha.le(c), c + 1);
          EXPECT_EQ(sha.lw(c), c - 1);
          EXPECT_EQ(sha.ln(c), c + ni);
          EXPECT_EQ(sha.ls(c), c - ni);
          EXPECT_EQ(sha.lt(c), c + nij);
          EXPECT_EQ(sha.lb(c), c - nij);
        }
      }
    }
  }
  // The inactive centre is still the east neighbour of the block west of it.
  EXPECT_EQ(sha.le(sha.idm(2, 3, 2)), sha.idm(3, 3, 2));
}

TEST(GridCellLists, SingleBlockNamesItsGhostNeighbours) {
  make_grid({"CART", 1, 1, 1, {}, {}});
  dim_variables();
  num_mesh();
  const auto& sha = sha_variables;
  const int c = sha.idm(2, 2, 2);
  EXPECT_EQ(c, 14);
  EXPECT_EQ(sha.le(c), 15);
  EXPECT_EQ(sha.lb(c), 14 - 9);
  EXPECT_EQ(sha.idv(1), c);
}

struct RingCase {
  const char* name;
  int ny;
  bool closes;
};

class GridRadialRing : public testing::TestWithParam<RingCase> {};

TEST_P(GridRadialRing, FirstAndLastSectorsMeetWhenThereAreSeveral) {
  const RingCase& r = GetParam();
  make_grid({"RADIAL", 2, r.ny, 1, {}, {}});
  dim_variables();
  num_mesh();
  const auto& sha = sha_variables;
  const int last = sha.nj - 1;
  for (int i = 2; i <= 3; ++i) {
    const int first_cell = sha.idm(i, 2, 2);
    const int last_cell = sha.idm(i, last, 2);
    EXPECT_EQ(sha.ls(first_cell), r.closes ? sha.idm(i, last, 2) : sha.idm(i, 1, 2));
    EXPECT_EQ(sha.ln(last_cell), r.closes ? sha.idm(i, 2, 2) : sha.idm(i, sha.nj, 2));
    EXPECT_EQ(sha.le(first_cell), first_cell + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GridRadialRing,
                         testing::Values(RingCase{"OneSector", 1, false},
                                         RingCase{"TwoSectors", 2, true},
                                         RingCase{"FiveSectors", 5, true}),
                         [](const testing::TestParamInfo<RingCase>& info) {
                           return info.param.name;
                         });

// Flow units whose layers are not ascending and consecutive would make the
// Jacobian rows and the stencils disagree (or list more than nb blocks).
struct BadUnitsCase {
  const char* name;
  std::vector<LayerRange> units;
  std::string message;
};

class GridFlowUnitLayers : public testing::TestWithParam<BadUnitsCase> {};

TEST_P(GridFlowUnitLayers, AreRejectedBeforeNumbering) {
  const BadUnitsCase& c = GetParam();
  make_grid({"CART", 2, 2, 5, {}, c.units});
  dim_variables();
  testing::internal::CaptureStdout();
  try {
    num_mesh();
    testing::internal::GetCapturedStdout();
    FAIL() << "num_mesh accepted the flow-unit layers";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.code(), exit_case_error);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridFlowUnitLayers,
    testing::Values(
        BadUnitsCase{"Overlapping",
                     {{2, 4}, {3, 6}},
                     "Flow unit 2 takes layers 3 to 6: flow units must take consecutive layers "
                     "from layer 5, ascending and without overlap"},
        BadUnitsCase{"Descending",
                     {{4, 6}, {2, 3}},
                     "Flow unit 1 takes layers 4 to 6: flow units must take consecutive layers "
                     "from layer 2, ascending and without overlap"},
        BadUnitsCase{
            "LayerLeftOut", {{2, 3}, {4, 5}}, "Flow units leave layers 6 to 6 without a unit"}),
    [](const testing::TestParamInfo<BadUnitsCase>& info) { return info.param.name; });

TEST(GridSizing, ZeroedArrays) {
  make_grid({"CART", 2, 3, 4, {}, {{2, 3}, {4, 5}}});
  dim_variables();
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.idv.size(), 24u);
  EXPECT_EQ(sha.ifaces.size(1), 24);
  EXPECT_EQ(sha.ifaces.size(2), 7);
  EXPECT_EQ(sha.area.size(1), 6);
  EXPECT_EQ(sha.area.size(2), sha.nf);
  for (const auto* a : {&sha.dx, &sha.vb, &sha.z, &sha.rm, &sha.mol_rock}) {
    ASSERT_EQ(a->size(), static_cast<std::size_t>(sha.nf));
    for (const double v : *a) EXPECT_EQ(v, 0.0);
  }
}

TEST(GridSizing, SecondSizingStopsNamingTheFirstArray) {
  make_grid({"CART", 1, 1, 1, {}, {}});
  dim_variables();
  testing::internal::CaptureStdout();
  try {
    dim_variables();
    testing::internal::GetCapturedStdout();
    FAIL() << "a second sizing went through";
  } catch (const RunStopped& stop) {
    EXPECT_NE(stop.code(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Attempting to allocate already allocated variable 'idr'\n");
  }
}

}  // namespace
}  // namespace fimres
