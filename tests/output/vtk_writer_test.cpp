// The VTK writer: grid geometry of Cartesian and radial grids, the layout of
// the reservoir and well files, the print dispatch and its file counter, and
// the well writers addressed by well number. The files are read back with
// VTK's own legacy reader (python3-vtk9 through /usr/bin/python3); those
// tests are skipped where the reader is not installed.
#include "output/vtk/vtk_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "addons/com_variables.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/output_dispatch.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "output_test_support.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

using namespace output_test;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double pi = std::numbers::pi;

// The grid, writer and model state are global and outlive a test, so each configuration starts
// from this reset.
void reset_modules() {
  test_support::reset_all_state();
}

// Array counts from 1 and the vector from 0, hence the shift by one in the loop.
Array<double, 1> values_of(const std::vector<double>& v) {
  Array<double, 1> a(static_cast<int>(v.size()));
  for (std::size_t n = 0; n < v.size(); ++n) a(static_cast<int>(n) + 1) = v[n];
  return a;
}

Array<int, 1> ints_of(const std::vector<int>& v) {
  Array<int, 1> a(static_cast<int>(v.size()));
  for (std::size_t n = 0; n < v.size(); ++n) a(static_cast<int>(n) + 1) = v[n];
  return a;
}

// Column tops (nx, ny) given column by column, i fastest.
Array<double, 2> tops_of(int nx, int ny, const std::vector<double>& tops) {
  // Position i - 1 + nx (j - 1) in the list belongs to column (i, j). For a 2 x 2 grid with tops
  // 100, 110, 120, 130, column (1, 2) gets element 2, which is 120.
  Array<double, 2> t(nx, ny);
  for (int j = 1; j <= ny; ++j) {
    for (int i = 1; i <= nx; ++i) t(i, j) = tops[static_cast<std::size_t>(i - 1 + nx * (j - 1))];
  }
  return t;
}

// The writer configured as the readers and the grid code do it, files going
// to "vtk/case_<n>.vtk"; the shared state has report times 0, 1 and 2 days.
void configure(std::string_view meshtype, int nx, int ny, int nz, const std::vector<double>& tops,
               const std::vector<Position>& inactive = {}) {
  // The reset comes first because it would wipe what follows, and the padded grid comes before
  // set_inactive and set_real_index, which are handed its lib and idm. Inactive positions use
  // padded indices, so {3, 2, 2} is the second interior cell in i. The node geometry is still open
  // on return: set_cart or set_radial must follow.
  reset_modules();
  make_padded_grid(nx, ny, nz, inactive);
  auto& sha = sha_variables;
  sha.meshtype = fixed_text(meshtype, 20);
  sha.flowmodel = fixed_text("CMP", 20);
  sha.timeconv = 86400.0;  // s per day
  // Report times are held in seconds, and cimp counts them from 1, so cimp = 1 points at time 0.
  sha.nimp = 3;
  sha.timp = values_of({0.0, 86400.0, 172800.0});
  sha.cimp = 1;
  set_mesh_conf(sha.meshtype, nx, ny, nz);
  set_file_loc_name("vtk/", "case");
  set_tops(tops_of(nx, ny, tops));
  set_inactive(sha.lib);
  set_real_index(sha.idm);
}

void cartesian(int nx, int ny, int nz, const std::vector<double>& dx, const std::vector<double>& dy,
               const std::vector<double>& dz, const std::vector<double>& tops,
               const std::vector<Position>& inactive = {}) {
  configure("CART", nx, ny, nz, tops, inactive);
  set_cart(values_of(dx), values_of(dy), values_of(dz));
}

// x, y, depth of node (i, j, k).
std::vector<double> node(int i, int j, int k) {
  // The first index of the grid array picks the component; node indices start at 1 and run one
  // past the cell count in each direction.
  const auto& g = vtk_writer_state.grid;
  return {g(1, i, j, k), g(2, i, j, k), g(3, i, j, k)};
}

// A row holds nine numbers: the corner count 8, then eight point numbers that count from 0,
// although the array itself is indexed from 1.
std::vector<int> cell_row(int c) {
  std::vector<int> row;
  for (int m = 1; m <= 9; ++m) row.push_back(vtk_writer_state.cellorder(m, c));
  return row;
}

// The size check guards the indexing below; when it fails, it leaves this helper but not the
// calling test. The tolerance is absolute, which allows for the tiny remainder that a cosine of
// pi/2 leaves where 0 is expected.
void expect_near(const std::vector<double>& actual, const std::vector<double>& expected,
                 const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t n = 0; n < actual.size(); ++n) {
    EXPECT_NEAR(actual[n], expected[n], 1e-12) << what << " component " << n;
  }
}

// ---- Geometry ------------------------------------------------------------------

TEST(VtkGeometry, SingleCartesianCell) {
  // One cell 10 by 20 by 5 with its top at 100, so the lower nodes lie at 105: depth grows with k.
  cartesian(1, 1, 1, {10}, {20}, {5}, {100});
  const std::vector<std::vector<double>> expected = {{0, 0, 100},   {10, 0, 100}, {0, 20, 100},
                                                     {10, 20, 100}, {0, 0, 105},  {10, 0, 105},
                                                     {0, 20, 105},  {10, 20, 105}};
  // Point order: i fastest, then j, then k.
  int n = 0;
  for (int k = 1; k <= 2; ++k) {
    for (int j = 1; j <= 2; ++j) {
      for (int i = 1; i <= 2; ++i) expect_near(node(i, j, k), expected[n++], "node");
    }
  }
  // VTK's hexahedron goes round each face in turn, while points are numbered row by row. Corner
  // (2, 2) is point 3 and must come before corner (1, 2), point 2, hence 0 1 3 2 and then 4 5 7 6.
  // Taking the points in plain order would twist the cell.
  EXPECT_EQ(cell_row(1), (std::vector<int>{8, 0, 1, 3, 2, 4, 5, 7, 6}));
  EXPECT_EQ(vtk_writer_state.celltype.size(), 1u);
  // 12 is VTK's type number for a hexahedron.
  EXPECT_EQ(vtk_writer_state.celltype(1), 12);
}

TEST(VtkGeometry, VerticalColumnOfCells) {
  cartesian(1, 1, 3, {1}, {1}, {1, 2, 3}, {0});
  for (int k = 1; k <= 3; ++k) {
    // Each level of a single column has four nodes, so cell k starts at point 4 (k - 1): cell 2
    // reads 4 5 7 6 8 9 11 10, sharing its upper face with the lower face of cell 1.
    const int b = 4 * (k - 1);
    EXPECT_EQ(cell_row(k),
              (std::vector<int>{8, b, b + 1, b + 3, b + 2, b + 4, b + 5, b + 7, b + 6}))
        << "cell " << k;
  }
  // The lowest node lies under all three layers, 1 + 2 + 3 = 6 below a top of 0.
  EXPECT_DOUBLE_EQ(node(1, 1, 4)[2], 6.0);
}

TEST(VtkGeometry, NodeColumnsTakeTheMeanOfTheTopsAroundThem) {
  // The outer node columns touch one cell column and keep its top, 100 or 110. The middle one
  // touches both and takes (100 + 110) / 2 = 105, and its lower node adds the layer thickness of 4
  // to give 109.
  cartesian(2, 1, 1, {10, 20}, {5}, {4}, {100, 110});
  EXPECT_DOUBLE_EQ(node(1, 1, 1)[2], 100.0);
  EXPECT_DOUBLE_EQ(node(2, 1, 1)[2], 105.0);
  EXPECT_DOUBLE_EQ(node(3, 2, 1)[2], 110.0);
  EXPECT_DOUBLE_EQ(node(2, 2, 2)[2], 109.0);
  EXPECT_DOUBLE_EQ(node(3, 1, 1)[0], 30.0);

  // A 2 x 2 grid: the centre node column touches all four columns.
  cartesian(2, 2, 1, {1, 1}, {1, 1}, {1}, {100, 110, 120, 130});
  // (100 + 110 + 120 + 130) / 4 = 115 in the centre. Nodes on an edge average the two columns
  // beside them: 105 between 100 and 110, and 110 between 100 and 120.
  EXPECT_DOUBLE_EQ(node(2, 2, 1)[2], 115.0);
  EXPECT_DOUBLE_EQ(node(2, 1, 1)[2], 105.0);
  EXPECT_DOUBLE_EQ(node(1, 2, 1)[2], 110.0);
}

TEST(VtkGeometry, RadialSectorsCloseTheRing) {
  // Tops are listed ring by ring within a sector, so the first pair belongs to sector 1. With an
  // inner radius of 1 and widths of 2 and 3, the node radii are 1, 3 and 6.
  configure("RADIAL", 2, 4, 1, {10, 10, 20, 20, 30, 30, 40, 40});
  set_radial(1.0, values_of({2, 3}), values_of({pi / 2, pi / 2, pi / 2, pi / 2}), values_of({4}));
  // Node lines at 0, pi/2, pi, 3pi/2 and a fifth on the first.
  expect_near(node(2, 2, 1), {0, 3, (10 + 10 + 20 + 20) / 4.0}, "quarter turn");
  expect_near(node(3, 3, 1), {-6, 0, (20 + 30) / 2.0}, "half turn");
  for (int i = 1; i <= 3; ++i) {
    const auto first = node(i, 1, 2);
    const auto fifth = node(i, 5, 2);
    expect_near(fifth, first, "fifth node line");
  }
  // The lines j = 1 and j = 5 touch sectors 1 and 4.
  EXPECT_DOUBLE_EQ(node(1, 1, 1)[2], (10 + 40) / 2.0);
  EXPECT_DOUBLE_EQ(node(3, 5, 1)[2], (10 + 40) / 2.0);
  EXPECT_DOUBLE_EQ(node(2, 1, 1)[2], (10 + 10 + 40 + 40) / 4.0);
  // The fifth line keeps its own point numbers: cell (1, 4, 1) uses them.
  const int p15 = 0 + 3 * 4;  // p(1, 5, 1)
  // With two rings, cell (1, 4, 1) is number 1 + 2 * 3 = 7. Entry 4 of its row is corner (i, j +
  // 1), here node (1, 5, 1), which is point 12 with three nodes on each line.
  EXPECT_EQ(cell_row(1 + 2 * 3)[4], p15);
}

TEST(VtkGeometry, RadialWithoutInnerRadiusPutsInnerNodesOnTheAxis) {
  configure("RADIAL", 1, 4, 1, {10, 20, 30, 40});
  set_radial(0.0, values_of({5}), values_of({pi / 2, pi / 2, pi / 2, pi / 2}), values_of({2}));
  // At radius 0 the five inner nodes fall on one point, so they must also share one depth. That
  // depth is the mean over all sectors, (10 + 20 + 30 + 40) / 4 = 25, and not the mean of the two
  // sectors next to each line.
  for (int j = 1; j <= 5; ++j) {
    expect_near(node(1, j, 1), {0, 0, 25}, "inner node");
    expect_near(node(1, j, 2), {0, 0, 27}, "inner node below");
  }
}

TEST(VtkGeometry, SingleSectorIsAFlatSlab) {
  configure("RADIAL", 2, 1, 1, {10, 10});
  // A sector of 2 pi would put both of its node lines on the same ray and leave the cells without
  // volume. The expected nodes use the radius as x (0.5, 1.5, 3.5) and place the two lines at y =
  // 1 and y = -1 instead.
  set_radial(0.5, values_of({1, 2}), values_of({2 * pi}), values_of({3}));
  expect_near(node(1, 1, 1), {0.5, 1, 10}, "front");
  expect_near(node(3, 2, 2), {3.5, -1, 13}, "back");
}

// ---- Reservoir file ------------------------------------------------------------------

TEST(VtkReservoirFile, LayoutOfATwoCellGrid) {
  TempFolder folder("vtk");
  // The writer does not make its folder; a print without it ends in RunStopped, as
  // MissingFolderStopsTheRun checks.
  fs::create_directory("vtk");
  cartesian(2, 1, 1, {10, 20}, {5}, {4}, {100, 110});
  // The time is set by hand because this test calls write_base_vtk directly and does not go
  // through print_vtk. The value appears unchanged in the TIME field.
  vtk_writer_state.current_time = 1.5;
  write_base_vtk();
  finish_vtk_print();
  const auto lines = read_lines("vtk/case_0.vtk");
  ASSERT_EQ(lines.size(), 22u);
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "# vtk DataFile Version 4.0"},
      {1, "        CART"},
      {2, "ASCII"},
      {3, "DATASET UNSTRUCTURED_GRID"},
      {4, "POINTS"},
      {5, "          12 float"},
      {7, "CELLS"},
      {8, "           2            18"},
      {9, "       8       0       1       4       3       6       7      10       9"},
      {10, "       8       1       2       5       4       7       8      11      10"},
      {11, " "},
      {12, "CELL_TYPES "},
      {13, "           2"},
      {14, "          12          12"},
      {15, " "},
      {16, " FIELD FieldData 1"},
      {17, " TIME 1 1 double"},
      {18, "     1.50000"},
      {19, " "},
      {20, " "},
      {21, "CELL_DATA          2"},
  };
  for (const auto& [n, text] : expected) {
    EXPECT_EQ(lines[static_cast<std::size_t>(n)], text) << "line " << n + 1;
  }
  // 36 coordinates of 25 characters, each after one blank.
  EXPECT_EQ(lines[6].size(), 36u * 26u);
  // The stored name is fixed-length text padded to 2000 characters, so it has to be trimmed before
  // comparing. It leaves out the folder.
  EXPECT_EQ(vtk_writer_state.output_file.size(), 2000u);
  EXPECT_EQ(trim_right(vtk_writer_state.output_file), "case_0.vtk");
}

struct ValueCase {
  const char* label;
  double value;
  double factor;
  const char* written;  // 23 characters and the blank after them
};

class VtkFieldValues : public testing::TestWithParam<ValueCase> {};

TEST_P(VtkFieldValues, WrittenInScientificNotation) {
  const ValueCase& c = GetParam();
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  cartesian(1, 1, 1, {1}, {1}, {1}, {0});
  write_base_vtk();
  // Values are indexed by the cell number from idm and cover padding cells as well. In a 1 x 1 x 1
  // grid, padded (2, 2, 2) is the one interior cell, so a -99 in the file would mean that a
  // padding cell had been written.
  Array<double, 1> values(sha_variables.nf);
  values.fill(-99.0);  // ghost cells: never written
  values(sha_variables.idm(2, 2, 2)) = c.value;
  write_scalar("Field   ", values, c.factor);
  finish_vtk_print();
  const auto lines = read_lines("vtk/case_0.vtk");
  // The checks below count back from the end, and n - 4 on an unsigned size would wrap round for a
  // shorter file.
  ASSERT_GE(lines.size(), 4u);
  const std::size_t n = lines.size();
  EXPECT_EQ(lines[n - 4], "SCALARS Field double 1");
  EXPECT_EQ(lines[n - 3], " ");
  EXPECT_EQ(lines[n - 2], "LOOKUP_TABLE default");
  EXPECT_EQ(lines[n - 1], c.written);
}

// The test for a finite number has to follow the scaling: 1e308 is finite, but times 10 it
// overflows to infinity and is written as zero. The tiny case checks that a three-digit exponent
// keeps its letter E.
INSTANTIATE_TEST_SUITE_P(
    Table, VtkFieldValues,
    testing::Values(ValueCase{"scaled", 2.5, 2.0, " 5.000000000000000E+000 "},
                    ValueCase{"negative", -0.5, 1.0, "-5.000000000000000E-001 "},
                    ValueCase{"nan", nan, 1.0, " 0.000000000000000E+000 "},
                    ValueCase{"infinite", -inf, 1.0, " 0.000000000000000E+000 "},
                    ValueCase{"overflow", 1e308, 10.0, " 0.000000000000000E+000 "},
                    ValueCase{"tiny", 1.25e-120, 1.0, " 1.250000000000000E-120 "}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.label); });

TEST(VtkReservoirFile, ReaderSeesGridTimeAndFields) {
  if (!vtk_reader_available()) GTEST_SKIP() << "python3-vtk9 is not installed";
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  cartesian(2, 1, 1, {10, 20}, {5}, {4}, {100, 110});
  vtk_writer_state.current_time = 1.5;
  write_base_vtk();
  const auto& sha = sha_variables;
  // Only the two interior cells are set, as padding cells do not reach the file. The factor 2
  // turns 1.25 into 2.5, and the NaN in the second cell must come back as 0.
  Array<double, 1> pressure(sha.nf);
  pressure(sha.idm(2, 2, 2)) = 1.25;
  pressure(sha.idm(3, 2, 2)) = nan;
  write_scalar("Pressure", pressure, 2.0);
  Array<double, 1> saturation(sha.nf);
  saturation(sha.idm(2, 2, 2)) = 0.2;
  saturation(sha.idm(3, 2, 2)) = 0.7;
  write_scalar("OILSAT", saturation, 1.0);
  finish_vtk_print();

  const auto seen = read_with_vtk("vtk/case_0.vtk");
  EXPECT_TRUE(seen["errors"].empty()) << seen["errors"].dump();
  ASSERT_EQ(seen["points"].size(), 12u);
  ASSERT_EQ(seen["cells"].size(), 2u);
  for (const auto& cell : seen["cells"]) EXPECT_EQ(cell["type"], 12);
  // The second cell's first point is node (2, 1, 1), on the mean of the tops.
  const auto& first = seen["points"][seen["cells"][1]["points"][0].get<int>()];
  // Node (2, 1, 1) is at x = 10, after the first cell's width, and at depth (100 + 110) / 2 = 105.
  EXPECT_EQ(first, nlohmann::json({10.0, 0.0, 105.0}));
  EXPECT_EQ(seen["field"]["TIME"], nlohmann::json({1.5}));
  EXPECT_EQ(seen["cell_arrays"]["Pressure"], nlohmann::json({2.5, 0.0}));
  EXPECT_EQ(seen["cell_arrays"]["OILSAT"], nlohmann::json({0.2, 0.7}));
}

TEST(VtkReservoirFile, InactiveCellIsLeftOut) {
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  cartesian(3, 1, 1, {1, 1, 1}, {1}, {1}, {0, 0, 0}, {{3, 2, 2}});
  // nccor is the number of cells that reach the file: three in the row less the inactive one.
  EXPECT_EQ(vtk_writer_state.nccor, 2);
  write_base_vtk();
  const auto& sha = sha_variables;
  Array<double, 1> values(sha.nf);
  // Each cell carries its own padded index, so the expected 2 and 4 show that cell 3 was skipped
  // and that its value did not slide into a neighbour.
  for (int i = 2; i <= 4; ++i) values(sha.idm(i, 2, 2)) = i;
  write_scalar("X", values, 1.0);
  finish_vtk_print();

  const auto lines = read_lines("vtk/case_0.vtk");
  // The points stay at 4 x 2 x 2 = 16, so point numbers do not depend on which cells are active;
  // just the cell list gets shorter.
  EXPECT_EQ(lines[5], "          16 float") << "inactive nodes stay";
  EXPECT_EQ(lines[8], "           2            18");
  EXPECT_EQ(lines.back(), " 2.000000000000000E+000  4.000000000000000E+000 ");

  // The skip comes after the checks on the text, so these still run where the reader is missing.
  if (!vtk_reader_available()) GTEST_SKIP() << "python3-vtk9 is not installed";
  const auto seen = read_with_vtk("vtk/case_0.vtk");
  EXPECT_TRUE(seen["errors"].empty()) << seen["errors"].dump();
  EXPECT_EQ(seen["points"].size(), 16u);
  EXPECT_EQ(seen["cells"].size(), 2u);
  EXPECT_EQ(seen["cell_arrays"]["X"], nlohmann::json({2.0, 4.0}));
}

TEST(VtkReservoirFile, ReaderSeesAClosedRadialRing) {
  if (!vtk_reader_available()) GTEST_SKIP() << "python3-vtk9 is not installed";
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  configure("RADIAL", 1, 4, 1, {50, 50, 50, 50});
  set_radial(1.0, values_of({2}), values_of({pi / 2, pi / 2, pi / 2, pi / 2}), values_of({4}));
  write_base_vtk();
  finish_vtk_print();
  const auto seen = read_with_vtk("vtk/case_0.vtk");
  EXPECT_TRUE(seen["errors"].empty()) << seen["errors"].dump();
  // Two radii, five node lines and two levels give 20 points. The fifth line repeats the
  // coordinates of the first under its own numbers.
  ASSERT_EQ(seen["points"].size(), 20u);
  ASSERT_EQ(seen["cells"].size(), 4u);
  // The last sector ends where the first begins: its far face lies on the
  // points of the first sector's near face.
  auto at = [&](int cell, int corner) {
    return seen["points"][seen["cells"][cell]["points"][corner].get<int>()];
  };
  // In VTK's corner order 0, 1, 4 and 5 form the face at line j, and 3, 2, 7 and 6 are the
  // matching corners at line j + 1. Corner 0 of the first sector therefore meets corner 3 of the
  // last.
  for (const int corner : {0, 1, 4, 5}) {
    const auto a = at(0, corner);
    const auto b = at(3, corner == 0 ? 3 : corner == 1 ? 2 : corner == 4 ? 7 : 6);
    for (int m = 0; m < 3; ++m) EXPECT_NEAR(a[m].get<double>(), b[m].get<double>(), 1e-12);
  }
}

// ---- Print dispatch ------------------------------------------------------------

TEST(VtkPrint, WritesOnlyAtReportTimesNumberedByTheirReportTime) {
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  cartesian(1, 1, 1, {1}, {1}, {1}, {0});
  auto& sha = sha_variables;

  // This test moves cimp on by hand before each print. Half a day matches no report time, and
  // neither does NaN, so the folder stays empty after both calls.
  sha.cimp = 2;  // next report time: 1 day, the second of the case
  print_vtk(43200.0);
  print_vtk(nan);
  EXPECT_TRUE(fs::is_empty("vtk"));

  print_vtk(86400.0);
  ASSERT_TRUE(fs::exists("vtk/case_1.vtk"));
  // File numbers count report times from 0, so the second one, day 1, is case_1. Its TIME is in
  // days: 86400 s / 86400 = 1.
  EXPECT_EQ(read_lines("vtk/case_1.vtk")[17], "     1.00000");

  sha.cimp = 3;
  print_vtk(172800.0);
  ASSERT_TRUE(fs::exists("vtk/case_2.vtk"));
  EXPECT_EQ(read_lines("vtk/case_2.vtk")[17], "     2.00000");

  // Past the last report time nothing is left to write.
  sha.cimp = 4;
  print_vtk(1e9);
  EXPECT_FALSE(fs::exists("vtk/case_3.vtk"));
  EXPECT_FALSE(fs::exists("vtk/case_0.vtk"));
}

// The first print of a run resumed at day 1 (cimp still 1) carries the number
// of day 1's report, as the uninterrupted run's file of day 1 does; resumed
// between report times, its first state has no file.
TEST(VtkPrint, ResumedRunWritesTheNumberOfItsReportTime) {
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  cartesian(1, 1, 1, {1}, {1}, {1}, {0});
  // The file number has to come from the report time that matches the given time, not from cimp:
  // with cimp = 1, a print at 86400 s matches the second entry and becomes case_1, where cimp
  // alone would give case_0.
  sha_variables.cimp = 1;
  print_vtk(129600.0);  // day 1.5
  EXPECT_TRUE(fs::is_empty("vtk"));
  print_vtk(86400.0);
  EXPECT_TRUE(fs::exists("vtk/case_1.vtk"));
  EXPECT_FALSE(fs::exists("vtk/case_0.vtk"));
}

TEST(VtkPrint, FolderIsAPlainPrefix) {
  TempFolder folder("vtk");
  cartesian(1, 1, 1, {1}, {1}, {1}, {0});
  // Folder and case name are joined as they stand, so "out" and "case" give outcase_0.vtk in the
  // working folder. A caller who means a folder must end it with a slash.
  set_file_loc_name("out", "case");
  print_vtk(0.0);
  EXPECT_TRUE(fs::exists("outcase_0.vtk"));
}

TEST(VtkPrint, MissingFolderStopsTheRun) {
  TempFolder folder("vtk");
  cartesian(1, 1, 1, {1}, {1}, {1}, {0});
  try {
    print_vtk(0.0);
    FAIL() << "the run went on without its VTK file";
  } catch (const RunStopped& stop) {
    // The stop must carry a code other than 0, so that the run does not end as a success, and its
    // message must name the file with its folder.
    EXPECT_NE(stop.code(), 0);
    EXPECT_NE(std::string(stop.what()).find("vtk/case_0.vtk"), std::string::npos) << stop.what();
  }
}

TEST(VtkPrint, CompositionalFieldsReachTheFile) {
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  cartesian(1, 1, 1, {1}, {1}, {1}, {0});
  auto& sha = sha_variables;
  sha.presconv = 14.50377368927002;  // psi per bar
  // Pressure is held in bar and written in psi: 100 * 14.50377368927002 = 1450.377368927002.
  sha.noutr = 1;
  sha.voutres = Array<std::string, 1>(1);
  // The print list asks for one result, stored as text padded to ten characters; print_vtk has to
  // recognise it and write the array under the label Pressure.
  sha.voutres(1) = fixed_text("PRES", 10);
  cmp_variables.numfluidphases = 1;
  cmp_variables.press_phase_k.allocate(1, sha.nf);
  cmp_variables.press_phase_k(1, sha.idm(2, 2, 2)) = 100.0;  // bar
  print_vtk(0.0);
  const auto text = read_text("vtk/case_0.vtk");
  EXPECT_NE(
      text.find("SCALARS Pressure double 1\n \nLOOKUP_TABLE default\n 1.450377368927002E+003 \n"),
      std::string::npos)
      << text;
}

// ---- Well files ------------------------------------------------------------------

// Block-centre geometry of a 1 x 1 x 2 grid (padded 3 x 3 x 4): column
// centre (100, 200), layers of 10 centred at depths 40 and 50; the summed
// thickness of the padded layers is 40.
struct WellGrid {
  Array<double, 1> xs{3}, ys{3}, dzs{4};
  Array<double, 3> zs{3, 3, 4};
  WellGrid() {
    xs.fill(100.0);
    ys.fill(200.0);
    dzs.fill(10.0);
    for (int k = 1; k <= 4; ++k) {
      for (int j = 1; j <= 3; ++j) {
        // Layers 2 and 3, the interior ones, get centres 40 and 50; the padding layers 1 and 4 get
        // 30 and 60.
        for (int i = 1; i <= 3; ++i) zs(i, j, k) = 30.0 + 10.0 * (k - 2) + 10.0;
      }
    }
  }
};

// One perforation per record, in padded layer k of the single column.
void hand_wells(const std::vector<int>& wells, const std::vector<int>& nperf,
                const std::vector<int>& layers, double radius = 5.0) {
  // The layers form one flat list that the records use up in order, so nperf must add up to its
  // length: nperf {1, 0} goes with a single layer. Each perforation lies in padded column (2, 2),
  // and each record gets the same radius.
  const WellGrid g;
  const std::vector<int> ones(layers.size(), 2);
  setwells(ints_of(wells), ints_of(nperf), ints_of(ones), ints_of(ones), ints_of(layers), g.xs,
           g.ys, g.zs, g.dzs, values_of(std::vector<double>(wells.size(), radius)));
}

void well_grid() {
  cartesian(1, 1, 2, {1}, {1}, {1, 1}, {0});
}

// Takes the point number as the cell lists count it, from 0, and shifts it to the array's index
// from 1.
std::vector<double> prism_point(const Wellwriter& w, int n) {
  return {w.points(1, n + 1), w.points(2, n + 1), w.points(3, n + 1)};
}

TEST(VtkWells, PrismStandsOnTheDeepestPerforation) {
  well_grid();
  allocwellsvtk(ints_of({3}));
  // Perforations in layers 2 and 3 (depths 40 and 50): the deeper one counts.
  hand_wells({3}, {2}, {2, 3});
  // Writers are stored in the order of the well list, so index 1 holds well 3.
  const Wellwriter& w = vtk_writer_state.vtkwellsarr(1);
  EXPECT_EQ(w.id, 3);
  EXPECT_EQ(w.unit, 343);
  EXPECT_EQ(w.name, "Well3  ");
  // Ten points go round the centre (100, 200) in steps of 36 degrees: point 0 is at x = 100 + 5,
  // point 5 opposite at 100 - 5. Their depth is the deeper centre less half its layer, 50 - 5 =
  // 45.
  expect_near(prism_point(w, 0), {105, 200, 45}, "point 0");
  expect_near(prism_point(w, 5), {95, 200, 45}, "point 5");
  expect_near(prism_point(w, 2),
              {100 + 5 * std::cos(2 * pi / 5), 200 + 5 * std::sin(2 * pi / 5), 45}, "point 2");
  // The second ring starts from the bottom of the same layer, 50 + 5 = 55, and rises by 1.3 times
  // the summed thickness of 40, ending at depth 3. Point n + 10 stands straight over point n.
  for (int n = 10; n < 20; ++n) EXPECT_DOUBLE_EQ(prism_point(w, n)[2], 55 - 1.3 * 40) << n;
  EXPECT_DOUBLE_EQ(prism_point(w, 13)[0], prism_point(w, 3)[0]);
  // Sides and caps.
  auto column = [](const Array<int, 2>& a, int c) {
    // Copies one column of a table into a vector: the corner count, then the corners.
    std::vector<int> v;
    for (int m = 1; m <= a.size(1); ++m) v.push_back(a(m, c));
    return v;
  };
  EXPECT_EQ(column(w.sides, 1), (std::vector<int>{4, 0, 1, 11, 10}));
  // The tenth side closes the prism, so its next points wrap round to 0 and 10; without the wrap
  // it would run from 9 to 10 and into the other ring.
  EXPECT_EQ(column(w.sides, 10), (std::vector<int>{4, 9, 0, 10, 19}));
  EXPECT_EQ(column(w.caps, 1), (std::vector<int>{10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(column(w.caps, 2), (std::vector<int>{10, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

TEST(VtkWells, EqualDepthsTakeTheFirstPerforation) {
  well_grid();
  allocwellsvtk(ints_of({1}));
  WellGrid g;
  g.xs(2) = 100.0;
  // The two columns differ in x so that the result tells which perforation was taken: the first,
  // in column 3, gives 300 + 5 = 305, while the second would give 105.
  g.xs(3) = 300.0;
  // Two perforations at depth 50, in columns i = 3 and i = 2, in that order.
  setwells(ints_of({1}), ints_of({2}), ints_of({3, 2}), ints_of({2, 2}), ints_of({3, 3}), g.xs,
           g.ys, g.zs, g.dzs, values_of({5}));
  EXPECT_DOUBLE_EQ(vtk_writer_state.vtkwellsarr(1).points(1, 1), 305.0);
}

TEST(VtkWells, RadialCentreAnglesAreDegrees) {
  configure("RADIAL", 1, 1, 2, {0});
  allocwellsvtk(ints_of({1}));
  WellGrid g;
  // In a radial grid the block centres are a radius and an angle. Radius 10 at 90 degrees puts the
  // well at (0, 10), and point 0 lies one well radius further in x. Reading 90 as radians would
  // miss this by far.
  g.xs.fill(10.0);  // ring radius
  g.ys.fill(90.0);  // sector centre, degrees
  setwells(ints_of({1}), ints_of({1}), ints_of({2}), ints_of({2}), ints_of({3}), g.xs, g.ys, g.zs,
           g.dzs, values_of({1}));
  const Wellwriter& w = vtk_writer_state.vtkwellsarr(1);
  expect_near(prism_point(w, 0), {1, 10, 45}, "point 0 of a well at 90 degrees");
}

TEST(VtkWells, WellFileReadByVtk) {
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  well_grid();
  allocwellsvtk(ints_of({3}));
  hand_wells({3}, {1}, {3});
  vtk_writer_state.current_time = 2.0;
  // write_base_vtk also lays down the mesh of the well files, so it must come before write_well,
  // which adds a field to one of them.
  write_base_vtk();
  write_well(3, "BHFP  ", 7.5, 2.0);
  finish_vtk_print();
  const auto lines = read_lines("vtk/Well3_0.vtk");
  ASSERT_EQ(lines.size(), 38u);
  EXPECT_EQ(lines[1], "       Well3");
  EXPECT_EQ(lines[5], "          20 float");
  // Ten sides of 5 numbers and two caps of 11 make 50 + 22 = 72.
  EXPECT_EQ(lines[8], "          12            72");
  EXPECT_EQ(lines[9], "       4       0       1      11      10");
  // A line holds at most nine numbers here, so a cap with its eleven breaks after point 7 and goes
  // on in the next line.
  EXPECT_EQ(lines[19], "      10       0       1       2       3       4       5       6       7");
  EXPECT_EQ(lines[20], "       8       9");
  EXPECT_EQ(lines[24], " CELL_TYPES");
  EXPECT_EQ(lines[25], "          12");
  // Type 9 is VTK's quadrilateral, for the ten sides, and 7 its polygon, for the two caps.
  EXPECT_EQ(lines[26],
            "           9           9           9           9           9           9"
            "           9           9           9           9           7           7");
  EXPECT_EQ(lines[33], "CELL_DATA         12");
  EXPECT_EQ(lines[34], "SCALARS BHFP double 1");
  std::string twelve;
  // A well has one value, 7.5 * 2 = 15, but VTK cell data needs one for each cell, so it is
  // repeated for all twelve.
  for (int c = 0; c < 12; ++c) twelve += " 1.500000000000000E+001 ";
  EXPECT_EQ(lines[37], twelve);

  if (!vtk_reader_available()) GTEST_SKIP() << "python3-vtk9 is not installed";
  const auto seen = read_with_vtk("vtk/Well3_0.vtk");
  EXPECT_TRUE(seen["errors"].empty()) << seen["errors"].dump();
  EXPECT_EQ(seen["points"].size(), 20u);
  ASSERT_EQ(seen["cells"].size(), 12u);
  for (int c = 0; c < 12; ++c) EXPECT_EQ(seen["cells"][c]["type"], c < 10 ? 9 : 7) << c;
  EXPECT_EQ(seen["cells"][10]["points"], nlohmann::json({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(seen["field"]["TIME"], nlohmann::json({2.0}));
  EXPECT_EQ(seen["cell_arrays"]["BHFP"], nlohmann::json(std::vector<double>(12, 15.0)));
}

TEST(VtkWells, WritersAreFoundByWellNumber) {
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  well_grid();
  // Listed out of order; well 3 appears only in the second interval.
  allocwellsvtk(ints_of({2, 1}));
  // Records 1 and 2 are the first interval, the other three the second. Well 3 was not in the list
  // given to allocwellsvtk, so setwells has to add a third writer. Writer 1 belongs to well 2,
  // which makes an index used in place of a well number show up below.
  hand_wells({2, 1, 2, 1, 3}, {1, 1, 1, 1, 1}, {2, 2, 2, 2, 3});
  ASSERT_EQ(vtk_writer_state.sizeindex, 3);
  EXPECT_EQ(vtk_writer_state.vtkwellsarr(3).id, 3);
  write_base_vtk();
  write_well(1, "QOSC", 1.0, 1.0);
  write_well(3, "QWSC", 2.0, 1.0);
  write_well(7, "QGSC", 3.0, 1.0);  // no such well: nothing
  finish_vtk_print();
  EXPECT_NE(read_text("vtk/Well1_0.vtk").find("SCALARS QOSC"), std::string::npos);
  // Well 2 was given no value; its file still exists, with the mesh but no field.
  EXPECT_EQ(read_text("vtk/Well2_0.vtk").find("SCALARS"), std::string::npos);
  EXPECT_NE(read_text("vtk/Well3_0.vtk").find("SCALARS QWSC"), std::string::npos);
  EXPECT_FALSE(fs::exists("vtk/Well7_0.vtk"));
}

TEST(VtkWells, WellWithoutPerforationsHasNoFile) {
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  well_grid();
  allocwellsvtk(ints_of({1, 2}));
  // Well 2 has zero perforations, so the single layer in the list belongs to well 1. With no depth
  // to stand on, well 2 gets no prism, and both the mesh and the value written for it are passed
  // over.
  hand_wells({1, 2}, {1, 0}, {2});
  EXPECT_FALSE(vtk_writer_state.vtkwellsarr(2).has_prism());
  write_base_vtk();
  write_well(2, "BHFP", 1.0, 1.0);
  finish_vtk_print();
  EXPECT_TRUE(fs::exists("vtk/Well1_0.vtk"));
  EXPECT_FALSE(fs::exists("vtk/Well2_0.vtk"));
}

TEST(VtkWells, NamesKeepEveryDigit) {
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  well_grid();
  allocwellsvtk(ints_of({12, 123}));
  hand_wells({12, 123}, {1, 1}, {2, 2});
  // Names are padded to seven characters, which a three-digit number fills exactly. The title line
  // in the file sets the name to the right in twelve characters.
  EXPECT_EQ(vtk_writer_state.vtkwellsarr(1).name, "Well12 ");
  EXPECT_EQ(vtk_writer_state.vtkwellsarr(2).name, "Well123");
  write_base_vtk();
  finish_vtk_print();
  EXPECT_TRUE(fs::exists("vtk/Well12_0.vtk"));
  EXPECT_TRUE(fs::exists("vtk/Well123_0.vtk"));
  EXPECT_EQ(read_lines("vtk/Well123_0.vtk")[1], "     Well123");
}

TEST(VtkWells, EmptyListSetsTheWritersWithoutFiles) {
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  well_grid();
  allocwellsvtk(Array<int, 1>(0));
  // Having no wells still counts as set up: wellsset is true with zero writers, and the print then
  // makes the reservoir file alone.
  EXPECT_TRUE(vtk_writer_state.wellsset);
  EXPECT_EQ(vtk_writer_state.sizeindex, 0);
  write_base_vtk();
  finish_vtk_print();
  int files = 0;
  for (const auto& entry : fs::directory_iterator("vtk")) files += entry.is_regular_file();
  EXPECT_EQ(files, 1) << "the reservoir file only";
}

TEST(VtkWells, NonFiniteWellValueIsWrittenAsZero) {
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  well_grid();
  allocwellsvtk(ints_of({1}));
  hand_wells({1}, {1}, {2});
  write_base_vtk();
  write_well(1, "API", nan, 1.0);
  finish_vtk_print();
  // The last line repeats the value for each cell of the prism; its first 24 characters are one
  // value with its blanks.
  EXPECT_EQ(read_lines("vtk/Well1_0.vtk").back().substr(0, 24), " 0.000000000000000E+000 ");
}

// ---- Failing prints ------------------------------------------------------------

// A print that cannot be written whole: a temporary name or a file name taken
// by a folder, or a disk that fills up (the temporary file is /dev/full).
// The run stops naming the file; each file of the print is the old one or
// the whole new one, never a cut one, and no temporary file is left.
struct FailingPrint {
  const char* label;
  const char* blocked;      // path under vtk/ that the failure takes
  bool full_disk;           // `blocked` is /dev/full, else a folder
  const char* named;        // the file the stop names
  bool reservoir_replaced;  // the reservoir file is the new one
};

class VtkFailingPrint : public testing::TestWithParam<FailingPrint> {};

TEST_P(VtkFailingPrint, LeavesEveryFileOldOrWholeAndStopsTheRun) {
  const FailingPrint& c = GetParam();
  if (c.full_disk && !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  well_grid();
  allocwellsvtk(ints_of({1}));
  hand_wells({1}, {1}, {2});
  // The files of day 1 that an earlier run left.
  const std::string old_reservoir = "# the earlier run's reservoir file\n";
  const std::string old_well = "# the earlier run's well file\n";
  std::ofstream("vtk/case_1.vtk") << old_reservoir;
  std::ofstream("vtk/Well1_1.vtk") << old_well;
  const std::string blocked = std::string("vtk/") + c.blocked;
  // The old well file has to go before a folder can take its name. For the .part names there is
  // nothing to remove yet.
  fs::remove(blocked);
  if (c.full_disk) {
    fs::create_symlink("/dev/full", blocked);
  } else {
    fs::create_directory(blocked);
  }

  // Day 1 is the second report time, so this print aims at the _1 files that were just laid down.
  sha_variables.cimp = 2;
  try {
    print_vtk(86400.0);
    FAIL() << "the print went on";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.code(), exit_run_failed);
    EXPECT_NE(std::string(stop.what()).find(std::string("vtk/") + c.named), std::string::npos)
        << stop.what();
  }
  const std::string reservoir = read_text("vtk/case_1.vtk");
  if (c.reservoir_replaced) {
    EXPECT_EQ(reservoir.rfind("# vtk DataFile Version 4.0\n", 0), 0u) << reservoir;
    // This line follows the mesh and the time, so finding it shows that the new file holds more
    // than its opening lines. The 2 is the cell count of the well grid.
    EXPECT_NE(reservoir.find("CELL_DATA          2\n"), std::string::npos) << reservoir;
  } else {
    EXPECT_EQ(reservoir, old_reservoir);
  }
  // In the case where the well file's own name is taken, a folder stands there and there is no old
  // text to compare.
  if (fs::is_regular_file("vtk/Well1_1.vtk")) {
    EXPECT_EQ(read_text("vtk/Well1_1.vtk"), old_well);
  }
  for (const auto& entry : fs::directory_iterator("vtk")) {
    const std::string name = entry.path().filename().string();
    // Passes over the folder or link that the test itself put in place; what counts is a regular
    // file with a temporary name.
    if (fs::is_symlink(entry.path()) || !entry.is_regular_file()) continue;
    EXPECT_FALSE(name.ends_with(".part")) << name << " was left behind";
  }
  EXPECT_TRUE(vtk_writer_state.unfinished.empty());
}

// The cases stop the print at different stages. A full disk on the well file leaves the old
// reservoir file too, so no file is replaced until all are written. When the well file's final
// name is taken, the reservoir file is already the new one, so it is replaced first.
INSTANTIATE_TEST_SUITE_P(
    Table, VtkFailingPrint,
    testing::Values(
        FailingPrint{"reservoir_temporary_name_taken", "case_1.vtk.part", false, "case_1.vtk",
                     false},
        FailingPrint{"disk_full_on_the_well_file", "Well1_1.vtk.part", true, "Well1_1.vtk", false},
        FailingPrint{"well_file_name_taken", "Well1_1.vtk", false, "Well1_1.vtk", true}),
    [](const testing::TestParamInfo<FailingPrint>& info) {
      return std::string(info.param.label);
    });

// What a run killed during a print leaves, the next run's set-up removes:
// the temporary files of its reservoir and well files, nothing else.
TEST(VtkPrint, StaleTemporaryFilesAreRemoved) {
  TempFolder folder("vtk");
  fs::create_directory("vtk");
  cartesian(1, 1, 1, {1}, {1}, {1}, {0});
  // A name is removed when it is the case name or Well with a number, then an underscore, a file
  // number and .vtk.part. The kept names each miss one piece: case_3.vtk is a finished file,
  // other_3 belongs to another case, case_x has no number and Well2 lacks the file number.
  const std::vector<std::string> stale = {"case_3.vtk.part", "Well2_3.vtk.part",
                                          "Well12_0.vtk.part"};
  const std::vector<std::string> kept = {"case_3.vtk", "notes.vtk.part", "other_3.vtk.part",
                                         "case_x.vtk.part", "Well2.vtk.part"};
  for (const auto& name : stale) std::ofstream("vtk/" + name) << "cut";
  for (const auto& name : kept) std::ofstream("vtk/" + name) << "kept";
  remove_stale_vtk_parts();
  for (const auto& name : stale) EXPECT_FALSE(fs::exists("vtk/" + name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists("vtk/" + name)) << name;
}

}  // namespace
}  // namespace fimres
