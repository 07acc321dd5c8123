// Block geometry: the per-cell copies of the reader arrays, box volumes and
// face areas, the logarithmic radial rings, the grid lines the main program
// hands to the VTK writer in work units, and the blackoil-waterflood reference
// case read and measured end to end.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/model_setup.hpp"
#include "grid/grid_setup.hpp"
#include "grid_case.hpp"
#include "json_case/json_document.hpp"
#include "json_case/sections.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/json/json_variables.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "thermal/htm_variables.hpp"

#include "../test_cases.hpp"

namespace fimres {
namespace {

using namespace grid_test;
namespace fs = std::filesystem;

constexpr double ft = 0.30480000376701355;  // m per ft, the FIELD lengconv

void measure(const GridSpec& grid, double dx, double dy, double dz, double lengconv = 1.0) {
  make_grid(grid);
  fill_reader_arrays(dx, dy, dz);
  sha_variables.lengconv = lengconv;
  sha_variables.rock_mol_den = 2650.0 / 0.06;  // mol/m3 of rock
  dim_variables();
  num_mesh();
  mesh_properties();
}

struct BoxCase {
  const char* meshtype;
  double dx, dy, dz;  // m
  double vb;          // m3
  double area[6];     // m2: east, west, north, south, top, bottom
};

class GridBoxGeometry : public testing::TestWithParam<BoxCase> {};

TEST_P(GridBoxGeometry, VolumeAndFaceAreas) {
  const BoxCase& c = GetParam();
  measure({c.meshtype, 1, 1, 1, {}, {}}, c.dx, c.dy, c.dz);
  const auto& sha = sha_variables;
  const int cell = sha.idv(1);
  EXPECT_DOUBLE_EQ(sha.vb(cell), c.vb);
  for (int f = 1; f <= 6; ++f) EXPECT_DOUBLE_EQ(sha.area(f, cell), c.area[f - 1]) << "face " << f;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridBoxGeometry,
    testing::Values(BoxCase{"CART", 10, 20, 5, 1000, {100, 100, 50, 50, 200, 200}},
                    BoxCase{"CORE", 10, 20, 5, 1000, {100, 100, 50, 50, 200, 200}},
                    BoxCase{"CART", 1, 1, 1, 1, {1, 1, 1, 1, 1, 1}}),
    [](const testing::TestParamInfo<BoxCase>& info) {
      return std::string(info.param.meshtype) + std::to_string(info.index);
    });

// Every position gets its sizes, depth and rock values; only active blocks
// get a volume and face areas.
TEST(GridCellCopies, EveryPositionCopiedInactiveBlocksUnmeasured) {
  measure({"CART", 3, 1, 1, {{3, 2, 2}}, {}}, 10, 20, 5);
  const auto& sha = sha_variables;
  for (int k = 1; k <= sha.nk; ++k) {
    for (int j = 1; j <= sha.nj; ++j) {
      for (int i = 1; i <= sha.ni; ++i) {
        const int c = sha.idm(i, j, k);
        EXPECT_EQ(sha.dx(c), 10.0);
        EXPECT_EQ(sha.dy(c), 20.0);
        EXPECT_EQ(sha.dz(c), 5.0);
        EXPECT_EQ(sha.z(c), sha.lcz(i, j, k));
        EXPECT_EQ(sha.zr(c), 1000.0);
        EXPECT_EQ(sha.kxb(c), sha.lkx(i, j, k));
        EXPECT_EQ(sha.kyb(c), sha.lky(i, j, k));
        EXPECT_EQ(sha.kzb(c), sha.lkz(i, j, k));
        EXPECT_EQ(sha.fib(c), 0.25);
        EXPECT_EQ(sha.funit(c), 1);
        EXPECT_DOUBLE_EQ(sha.mol_rock(c), 2650.0 / 0.06 * 0.75);
        const double expected_vb = sha.lib(i, j, k) == 1 ? 1000.0 : 0.0;
        EXPECT_EQ(sha.vb(c), expected_vb) << i << "," << j << "," << k;
        if (sha.lib(i, j, k) != 1) {
          EXPECT_EQ(sha.area(5, c), 0.0);
        }
      }
    }
  }
}

// The VTK writer takes the interior grid lines in work units; the readers'
// arrays keep their metres exactly.
TEST(GridVtkHandOver, CartesianLinesInWorkUnits) {
  measure({"CART", 2, 3, 1, {}, {}}, 10 * ft, 20 * ft, 5 * ft, ft);
  configure_vtk_grid();
  const auto& vtk = vtk_writer_state;
  EXPECT_EQ(vtk.real_indexes, &sha_variables.idm) << "the cell numbers for the writer's loops";
  ASSERT_EQ(vtk.grid.size(2), 3);
  ASSERT_EQ(vtk.grid.size(3), 4);
  ASSERT_EQ(vtk.grid.size(4), 2);
  EXPECT_DOUBLE_EQ(vtk.grid(1, 3, 1, 1), 20.0);  // x of the last node line
  EXPECT_DOUBLE_EQ(vtk.grid(2, 1, 4, 1), 60.0);  // y of the last node line
  EXPECT_DOUBLE_EQ(vtk.grid(3, 1, 1, 2), 5.0);   // depth below the (zero) tops
  EXPECT_EQ(sha_variables.ldx(2), 10 * ft);
  EXPECT_EQ(sha_variables.ldy(4), 20 * ft);
}

// Rings with ri = 0.1 m and re = 100 m in three steps: ratio 10, first centre
// radius 0.1 * 10 * ln 10 / 9, the last ring ending exactly at re.
class GridRadialRings : public testing::Test {
 protected:
  static constexpr double ri = 0.1;      // m
  static constexpr double re = 100;      // m
  static constexpr double dtheta = 1.5;  // rad
  static constexpr double dz = 4;        // m

  void SetUp() override {
    make_grid({"RADIAL", 3, 1, 1, {}, {}});
    fill_reader_arrays(1.0, dtheta, dz);
    auto& sha = sha_variables;
    sha.radialmodel = fixed_text("LOG", 20);
    sha.ri = ri;
    sha.re = re;
    sha.lengconv = ft;
    dim_variables();
    num_mesh();
    mesh_properties();
  }
  int cell(int i) const { return sha_variables.idm(i, 2, 2); }
};

TEST_F(GridRadialRings, CentreRadiiGrowByTheRatio) {
  const auto& sha = sha_variables;
  const double r2 = 0.1 * 10 * std::log(10.0) / 9;
  EXPECT_NEAR(sha.lcx(2), 0.2558, 1e-4);
  EXPECT_NEAR(sha.lcx(2), r2, 1e-15);
  EXPECT_NEAR(sha.lcx(3), 2.558, 1e-3);
  EXPECT_NEAR(sha.lcx(4), 25.58, 1e-2);
  for (int i = 2; i <= 4; ++i) EXPECT_DOUBLE_EQ(sha.r(cell(i)), sha.lcx(i));
  EXPECT_NEAR(sha.r(cell(1)), r2 / 10, 1e-15);  // ghost ring inside the well
}

TEST_F(GridRadialRings, FacesAndVolumes) {
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.rm(cell(4)), 1e4) << "the last ring ends exactly at re";
  // The face inside the first ring lies at the well radius.
  EXPECT_NEAR(sha.rl(cell(1)), ri, 1e-15);

  double total = 0.0;
  for (int i = 2; i <= 4; ++i) {
    const int c = cell(i);
    const int w = cell(i - 1);
    EXPECT_GT(sha.vb(c), 0.0);
    EXPECT_DOUBLE_EQ(sha.vb(c), 0.5 * (sha.rm(c) - sha.rm(w)) * dtheta * dz);
    EXPECT_DOUBLE_EQ(sha.area(1, c), dtheta * sha.rl(c) * dz);
    EXPECT_DOUBLE_EQ(sha.area(2, c), dtheta * sha.rl(w) * dz);
    EXPECT_DOUBLE_EQ(sha.area(3, c), (sha.rl(c) - sha.rl(w)) * dz);
    EXPECT_EQ(sha.area(4, c), sha.area(3, c));
    EXPECT_DOUBLE_EQ(sha.area(5, c),
                     0.5 * (sha.rl(c) * sha.rl(c) - sha.rl(w) * sha.rl(w)) * dtheta);
    EXPECT_EQ(sha.area(6, c), sha.area(5, c));
    // Ring thickness between the face radii.
    EXPECT_DOUBLE_EQ(sha_variables.ldx(i), sha.rl(c) - sha.rl(w));
    total += sha.vb(c);
  }
  // Neighbouring rings share their face.
  EXPECT_DOUBLE_EQ(sha.area(1, cell(2)), sha.area(2, cell(3)));
  EXPECT_DOUBLE_EQ(total, 0.5 * (re * re - sha.rm(cell(1))) * dtheta * dz);
}

TEST_F(GridRadialRings, VtkTakesRadiiInWorkUnits) {
  configure_vtk_grid();
  const auto& vtk = vtk_writer_state;
  const auto& sha = sha_variables;
  // One sector: the node lines are drawn at y = +1 and -1.
  ASSERT_EQ(vtk.grid.size(2), 4);
  EXPECT_DOUBLE_EQ(vtk.grid(1, 1, 1, 1), ri / ft);
  EXPECT_DOUBLE_EQ(vtk.grid(1, 2, 1, 1), ri / ft + sha.ldx(2) / ft);
  EXPECT_EQ(vtk.grid(2, 1, 2, 1), -1.0);
  EXPECT_DOUBLE_EQ(vtk.grid(3, 1, 1, 2), dz / ft);
  EXPECT_EQ(sha.ri, ri);
  EXPECT_EQ(sha.ldz(2), dz);
}

using fimres::test_cases::reference_case;

// The 10 x 10 x 3 grid of the waterflood case (Odeh 1981): 1000 ft x 1000 ft
// columns, layers 20, 30 and 50 ft thick, every block active.
TEST(GridReferenceCase, WaterfloodGridThroughTheReader) {
  const fs::path file = reference_case("blackoil-waterflood");
  if (!fs::exists(file)) GTEST_SKIP() << "reference case not found: " << file;
  reset_state();
  json_variables = {};
  eclipse_translator_variables = {};
  JsonDocument json;
  json.load_file(file.string());
  ASSERT_FALSE(json.failed()) << json.error_message();
  int err = 0;
  testing::internal::CaptureStdout();
  json_initialset(json, err);
  json_reservoir(json, err);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0);

  dim_variables();
  num_mesh();
  mesh_properties();
  size_model_state();
  const auto& sha = sha_variables;
  ASSERT_EQ(sha.nb, 300);
  EXPECT_EQ(sha.dmesh, 3);
  EXPECT_EQ(cmp_variables.nnoc, 2) << "a fresh black-oil case is sized as pseudo-compositional";

  const double side = 1000 * ft;
  const double thickness[3] = {20 * ft, 30 * ft, 50 * ft};
  double total = 0.0;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const double dz = thickness[sha.id_k(c) - 2];
    EXPECT_DOUBLE_EQ(sha.vb(c), side * side * dz) << "block " << b;
    EXPECT_DOUBLE_EQ(sha.area(5, c), side * side);
    EXPECT_DOUBLE_EQ(sha.area(1, c), side * dz);
    total += sha.vb(c);
  }
  // 10 x 10 columns of 1e6 ft2 over 100 ft: 1e10 ft3.
  EXPECT_NEAR(total, 1e10 * ft * ft * ft, 1e-6 * total);
  // Corner block of the producer (10, 10, 1): east and north are ghosts.
  const int b = sha.idr(11, 11, 2);
  EXPECT_EQ(sha.nfaces(b), 4);
  EXPECT_EQ(sha.ifaces(b, 2), sha.idr(10, 11, 2));
  EXPECT_EQ(sha.ifaces(b, 3), sha.idr(11, 10, 2));
  EXPECT_EQ(sha.ifaces(b, 4), sha.idr(11, 11, 3));
}

}  // namespace
}  // namespace fimres
