// Whole runs of corner-point cases that switch the non-orthogonal flux
// correction on, where the start-up decides that it cannot run:
// - a black-oil case started from initial conditions runs on the
//   pseudo-compositional route, which has no face mobilities or head
//   stencil: the switch is refused with a message naming it and the flow
//   model, and a 2-rank run ends with the case-error status on every rank
//   (no rank left waiting);
// - a mesh of two layers has no 3 x 3 x 3 windows: the correction is turned
//   off with a warning naming the axis, and the run goes on to its end
//   (bounds checks on in the test build: nothing is read outside the mesh).
// And where it runs: the waterflood box (tests/cases/cornerpoint-box, the
// orthogonal 10 x 10 x 3 box of cases/blackoil-waterflood) resumed in the
// black-oil equations from its equilibrium start, its whole year, with
// "FIRST_ORDER" and with "NONE". An orthogonal box has no tangential face
// part (its faces' normals lie along the lines between the centroids), so
// the correction adds nothing and the two runs solve the same equations:
// with the linear solver (-ksp_rtol 1e-12) and Newton run tight (pressure
// changes below 1e-6 psi, saturation changes below 1e-8) the block
// pressures and saturations and the well tables agree to 1e-8 relative at
// every report time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../grid/grdecl_fixture.hpp"
#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;

// The waterflood case on the mesh file Data/Input/mesh.grdecl with the
// correction switch `correction`.
nlohmann::ordered_json corrected_waterflood(const std::string& correction) {
  auto doc = blackoil_waterflood();
  auto& mesh = doc["reservoir"]["mesh"];
  for (const char* key : {"i", "j", "k", "di", "dj", "dk", "dtop", "actblocks"}) mesh.erase(key);
  mesh["type"] = "CORNERPOINT";
  mesh["file"] = "Data/Input/mesh.grdecl";
  mesh["correction"] = correction;
  return doc;
}

RunResult run_with_mesh(const nlohmann::ordered_json& doc, const std::string& mesh_text,
                        const std::string& folder, int processes) {
  fs::create_directories(folder + "/Data/Input");
  std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
  std::ofstream(folder + "/Data/Input/mesh.grdecl") << mesh_text;
  return run_fimres(folder, processes, 120, tight_linear_solver);
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CornerPointCorrectionRuns, PseudoCompositionalRouteRefusesTheSwitchOnTwoRanks) {
  const std::string folder = make_work_folder("cp_correction_refused");
  const std::string box =
      file_text(fs::path(FIMRES_SOURCE_DIR) / "tests/cases/cornerpoint-box/waterflood-box.grdecl");
  const RunResult result = run_with_mesh(corrected_waterflood("FIRST_ORDER"), box, folder, 2);
  EXPECT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("The flux correction \"FIRST_ORDER\" works on the black-oil "
                               "equations only, and this run's flow model is \"CMP\""),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("EXECUTION COMPLETED SUCCESSFULLY"), std::string::npos);
  fs::remove_all(folder);
}

TEST(CornerPointCorrectionRuns, TwoLayerMeshRunsWithTheCorrectionOff) {
  // 5 x 5 x 2 cells of 2000 ft, the reference case's top two layers; the
  // injector in the corner (1, 1) of the lower layer, the producer in the
  // opposite corner of the upper one; one month.
  grid_test::PillarMesh mesh;
  mesh.x_lines = {0.0, 2000.0, 4000.0, 6000.0, 8000.0, 10000.0};
  mesh.y_lines = mesh.x_lines;
  mesh.nz = 2;
  mesh.depth = grid_test::flat_layers(8325.0, {20.0, 30.0});
  auto doc = corrected_waterflood("FIRST_ORDER");
  for (const char* key : {"permi", "permj", "permk"}) {
    doc["reservoir"]["mesh"][key]["value"] = {500.0, 50.0};
  }
  auto& wells = doc["wellcons"];
  wells["timeimp"] = {0.0, 30.0};
  wells["schedule"][0]["perf"][0] = {{"i", 1}, {"j", 1}, {"k", 2}};
  wells["schedule"][1]["perf"][0] = {{"i", 5}, {"j", 5}, {"k", 1}};

  const std::string folder = make_work_folder("cp_correction_two_layers");
  const RunResult result = run_with_mesh(doc, grid_test::grdecl_text(mesh), folder, 1);
  EXPECT_FALSE(result.timed_out) << result.output;
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Warning: the flux correction \"FIRST_ORDER\" needs at least three "
                               "cells along every axis of the corner-point mesh, which has 2 "
                               "along z (nz); the correction is switched off."),
            std::string::npos)
      << result.output;
  const ResultTable pres = read_result_table(folder + "/Data/Results/PRES.txt");
  ASSERT_FALSE(pres.rows.empty());
  EXPECT_EQ(pres.rows.back().at(0), 30.0);
  fs::remove_all(folder);
}

TEST(CornerPointCorrectionRuns, BoxOnTheBlackOilRouteRunsAsWithoutTheCorrection) {
  const std::string box =
      file_text(fs::path(FIMRES_SOURCE_DIR) / "tests/cases/cornerpoint-box/waterflood-box.grdecl");
  std::vector<std::string> folders;
  for (const char* correction : {"NONE", "FIRST_ORDER"}) {
    auto doc = corrected_waterflood(correction);
    doc["initialset"]["restart"] = "YES";
    doc["initialset"]["outres"] = {"PRES", "SO", "SG", "SW"};
    doc["initialset"]["outwell"] = {"BHFP", "QOSC", "QGSC", "QWSC", "QOAC", "QGAC", "QWAC"};
    doc["numcont"]["potol"]["value"] = 1e-6;   // psi
    doc["numcont"]["pwftol"]["value"] = 1e-6;  // psi
    doc["numcont"]["sattol"] = {{"type", "DXTOL"}, {"value", 1e-8}};
    const std::string folder = make_work_folder(std::string("cp_bo_route_") + correction);
    folders.push_back(folder);
    fs::create_directories(folder + "/Data/Input");
    std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
    std::ofstream(folder + "/Data/Input/mesh.grdecl") << box;
    write_equilibrium_start(folder);
    ASSERT_FALSE(HasFailure());
    const RunResult result = run_fimres(folder, 1, 600, tight_linear_solver);
    ASSERT_FALSE(result.timed_out) << result.output;
    ASSERT_EQ(result.status, 0) << correction << "\n" << result.output;
  }
  for (const char* name : {"PRES.txt", "SO.txt", "SG.txt", "SW.txt", "Well_1.txt", "Well_2.txt"}) {
    expect_tables_within(read_result_table(folders[1] + "/Data/Results/" + name),
                         read_result_table(folders[0] + "/Data/Results/" + name), 1e-8, name);
  }
  // The start and the four report times of the schedule (the black-oil
  // field tables hold one line of block values per report).
  EXPECT_EQ(read_result_table(folders[1] + "/Data/Results/PRES.txt").rows.size(), 5u);
  EXPECT_EQ(read_result_table(folders[1] + "/Data/Results/Well_2.txt").column("TIME"),
            (std::vector<double>{30.0, 91.0, 182.0, 365.0}));
  for (const auto& folder : folders) fs::remove_all(folder);
}

}  // namespace
}  // namespace fimres::testing_runs
