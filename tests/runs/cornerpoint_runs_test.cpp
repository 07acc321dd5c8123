// Whole runs on corner-point meshes read from GRDECL files.
//
// - The waterflood box as a corner-point mesh (tests/cases/cornerpoint-box)
//   runs beside the Cartesian reference case (cases/blackoil-waterflood,
//   its whole year): the mesh gives the Cartesian volumes and face factors
//   to rounding, so with the linear solver (-ksp_rtol 1e-12) and Newton run
//   tight (pressure and bottom-hole pressure changes below 1e-6 psi, mole
//   changes below 1e-8: far below what 1e-8 of 4000 psi asks) both solve
//   the same equations on the same steps, and at every report time the
//   block pressures and saturations and every column of the well tables
//   (bottom-hole pressures, rates, cumulatives) agree to 1e-8 relative; they
//   differ by rounding, about 1e-12. Its reservoir VTK file,
//   read by VTK's own reader, draws the mesh's hexahedra: the GRDECL
//   corners as points, the Cartesian file's points and cell rows, cell
//   volumes (vtkCellSizeFilter) equal to the block volumes in ft3, one value
//   per cell in every field, and each well's prism over its perforation.
// - The same box with its layers dipping 0.5 degrees along x, still above
//   the water-oil contact, with both wells shut: the initial state is at
//   rest on the tilted mesh. The equilibration integrates the oil gradient
//   with depth a little differently from the flow's two-point gravity term,
//   so the first step settles the pressures by a few hundredths of a psi
//   (0.04 psi on the Cartesian box, 0.06 psi over the 87 ft more of depth
//   the dip adds); after that they stay put to 0.005 psi over the year, and
//   the material balance stays near 0.
// - A mesh file that cannot be read stops a 2-rank run with the file, the
//   line and what was expected, and a non-zero status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../output/output_test_support.hpp"
#include "../grid/grdecl_fixture.hpp"
#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;

const fs::path box_mesh =
    fs::path(FIMRES_SOURCE_DIR) / "tests/cases/cornerpoint-box/waterflood-box.grdecl";

// The waterflood case on the mesh file Data/Input/mesh.grdecl.
nlohmann::ordered_json corner_point_waterflood() {
  auto doc = blackoil_waterflood();
  auto& mesh = doc["reservoir"]["mesh"];
  for (const char* key : {"i", "j", "k", "di", "dj", "dk", "dtop", "actblocks"}) mesh.erase(key);
  mesh["type"] = "CORNERPOINT";
  mesh["file"] = "Data/Input/mesh.grdecl";
  return doc;
}

// Like run_case, with `mesh_text` as the case's mesh file.
FinishedRun run_with_mesh(const nlohmann::ordered_json& doc, const std::string& mesh_text,
                          const std::string& tag, int processes, RunResult& result) {
  FinishedRun run{make_work_folder(tag)};
  fs::create_directories(run.folder + "/Data/Input");
  std::ofstream(run.folder + "/Data/Input/Solver.json") << doc.dump(1);
  std::ofstream(run.folder + "/Data/Input/mesh.grdecl") << mesh_text;
  result = run_fimres(run.folder, processes, 120, tight_linear_solver);
  return run;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Newton far tighter than tighten_newton, so that two runs of the same
// equations end every step within rounding of each other.
void tighten_newton_further(nlohmann::ordered_json& doc) {
  doc["numcont"]["potol"]["value"] = 1e-6;   // psi
  doc["numcont"]["pwftol"]["value"] = 1e-6;  // psi
  doc["numcont"]["moltol"]["value"] = 1e-8;
}

std::vector<double> cell_volumes(const std::string& vtk_file) {
  const std::string command = "/usr/bin/python3 '" + std::string(FIMRES_SOURCE_DIR) +
                              "/tests/grid/vtk_cell_volumes.py' '" + vtk_file + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  if (pclose(pipe) != 0) return {};
  return nlohmann::json::parse(output).get<std::vector<double>>();
}

TEST(CornerPointRuns, BoxRunsAsTheCartesianCase) {
  auto cartesian = blackoil_waterflood();
  tighten_newton_further(cartesian);
  auto corner = corner_point_waterflood();
  tighten_newton_further(corner);
  const FinishedRun cart = run_case(cartesian, "cp_cartesian");
  RunResult result;
  const FinishedRun cp = run_with_mesh(corner, file_text(box_mesh), "cp_box", 1, result);
  ASSERT_EQ(result.status, 0) << result.output;

  for (const char* file : {"PRES.txt", "SATOIL.txt", "SATGAS.txt", "SATWAT.txt", "Well_1.txt",
                           "Well_2.txt"}) {
    expect_tables_within(read_result_table(cp.results() + file),
                        read_result_table(cart.results() + file), 1e-8, file);
  }
  // Every report time is there: the start and the four of the schedule.
  EXPECT_EQ(read_result_table(cp.results() + "PRES.txt").column("TIME"),
            (std::vector<double>{0.0, 30.0, 91.0, 182.0, 365.0}));

  if (!output_test::vtk_reader_available()) GTEST_SKIP() << "VTK's Python reader is not installed";
  const auto mesh = output_test::read_with_vtk(cp.results() + "Reservoir_4.vtk");
  const auto boxes = output_test::read_with_vtk(cart.results() + "Reservoir_4.vtk");
  EXPECT_TRUE(mesh["errors"].empty()) << mesh["errors"].dump();
  ASSERT_EQ(mesh["cells"].size(), 300u);
  ASSERT_EQ(mesh["points"].size(), 11u * 11u * 4u);
  const double layer_depth[4] = {8325.0, 8345.0, 8375.0, 8425.0};  // ft, the GRDECL corners
  for (int K = 1; K <= 4; ++K) {
    for (int J = 1; J <= 11; ++J) {
      for (int I = 1; I <= 11; ++I) {
        const auto& p = mesh["points"][(I - 1) + 11 * (J - 1) + 121 * (K - 1)];
        EXPECT_EQ(p[0].get<double>(), 1000.0 * (I - 1));
        EXPECT_EQ(p[1].get<double>(), 1000.0 * (J - 1));
        EXPECT_EQ(p[2].get<double>(), layer_depth[K - 1]);
      }
    }
  }
  ASSERT_EQ(boxes["points"].size(), mesh["points"].size());
  for (std::size_t n = 0; n < mesh["points"].size(); ++n) {
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(mesh["points"][n][a].get<double>(), boxes["points"][n][a].get<double>(), 1e-3)
          << "point " << n;
    }
  }
  EXPECT_EQ(mesh["cells"], boxes["cells"]);
  for (const auto& cell : mesh["cells"]) EXPECT_EQ(cell["type"], 12);
  for (const auto& [name, values] : mesh["cell_arrays"].items()) {
    EXPECT_EQ(values.size(), 300u) << name;
  }
  EXPECT_TRUE(mesh["cell_arrays"].contains("Pressure"));

  const std::vector<double> volumes = cell_volumes(cp.results() + "Reservoir_4.vtk");
  ASSERT_EQ(volumes.size(), 300u);
  const double thickness[3] = {20.0, 30.0, 50.0};  // ft
  for (int c = 0; c < 300; ++c) {
    const double expected = 1000.0 * 1000.0 * thickness[c / 100];  // vb / lengconv^3, ft3
    EXPECT_NEAR(volumes[c], expected, 1e-10 * expected) << "cell " << c + 1;
  }

  // Prisms stand over the perforated columns: (1,1) and (10,10), whose
  // centres lie at 500 and 9500 ft.
  const double column_centre[2] = {500.0, 9500.0};
  for (int w = 1; w <= 2; ++w) {
    const auto prism =
        output_test::read_with_vtk(cp.results() + "Well" + std::to_string(w) + "_4.vtk");
    ASSERT_EQ(prism["points"].size(), 20u) << w;
    double x = 0.0, y = 0.0, radius = 0.0;
    for (const auto& p : prism["points"]) {
      x += p[0].get<double>() / 20.0;
      y += p[1].get<double>() / 20.0;
    }
    for (const auto& p : prism["points"]) {
      radius = std::max(radius, std::hypot(p[0].get<double>() - x, p[1].get<double>() - y));
    }
    EXPECT_NEAR(x, column_centre[w - 1], 1e-3) << "well " << w;
    EXPECT_NEAR(y, column_centre[w - 1], 1e-3) << "well " << w;
    EXPECT_GT(radius, 0.0) << "well " << w;
    EXPECT_LE(radius, 500.0) << "well " << w;
  }
  fs::remove_all(cart.folder);
  fs::remove_all(cp.folder);
}

TEST(CornerPointRuns, DippingBoxWithShutWellsStaysAtRest) {
  auto doc = corner_point_waterflood();
  for (auto& record : doc["wellcons"]["schedule"]) record["wsop"] = "SHUT";
  RunResult result;
  const FinishedRun run = run_with_mesh(doc, grid_test::dipping_box(), "cp_dipping", 1, result);
  ASSERT_EQ(result.status, 0) << result.output;
  const ResultTable pres = read_result_table(run.results() + "PRES.txt");
  ASSERT_GE(pres.rows.size(), 2u);
  EXPECT_EQ(pres.rows.back().at(0), 365.0);
  for (std::size_t b = 1; b < pres.rows.front().size(); ++b) {
    for (std::size_t r = 1; r < pres.rows.size(); ++r) {
      const auto& row = pres.rows[r];
      EXPECT_NEAR(row.at(b), pres.rows.front().at(b), 0.1) << "block " << b << " day " << row[0];
      EXPECT_NEAR(row.at(b), pres.rows.at(1).at(b), 0.005) << "block " << b << " day " << row[0];
    }
  }
  // Deeper blocks to the east hold more pressure: the dip is in the state.
  EXPECT_GT(pres.rows.front().at(block_of(10, 1, 1)),
            pres.rows.front().at(block_of(1, 1, 1)) + 1.0);
  const ResultTable log = read_solver_log(run.results() + "Solver.log");
  ASSERT_FALSE(log.rows.empty());
  for (double imbalance : log.column("IMB [%]")) EXPECT_LT(std::abs(imbalance), 1e-3);
  fs::remove_all(run.folder);
}

TEST(CornerPointRuns, UnreadableMeshStopsTwoRanks) {
  std::string text = file_text(box_mesh);
  text.replace(text.find("400*8345 400*8375"), 17, "400*8345 399*8375");
  RunResult result;
  const FinishedRun run = run_with_mesh(corner_point_waterflood(), text, "cp_bad_mesh", 2, result);
  EXPECT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("Data/Input/mesh.grdecl, line 140: ZCORN holds 2399 values where "
                               "2400 were expected"),
            std::string::npos)
      << result.output;
  fs::remove_all(run.folder);
}

}  // namespace
}  // namespace fimres::testing_runs
