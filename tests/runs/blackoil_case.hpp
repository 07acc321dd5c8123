// Building black-oil whole-run cases from the reference waterflood case
// (cases/blackoil-waterflood): edit its case document, write it into a
// fresh working folder, run fimres there and read the results back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "results_reader.hpp"
#include "run_helpers.hpp"

namespace fimres::testing_runs {

// The linear solver the examples use, run tight so that runs compared with
// each other differ only by the Newton tolerance.
inline const std::string tight_linear_solver =
    "-ksp_type gmres -pc_type bjacobi -sub_pc_type ilu -ksp_rtol 1e-12";

inline nlohmann::ordered_json blackoil_waterflood() {
  std::ifstream in(test_cases::reference_case("blackoil-waterflood"));
  return nlohmann::ordered_json::parse(in);
}

// The reference case on an ni x nj x nk box of uniform layers `dk` ft thick
// and a uniform permeability `perm` mD in every direction.
inline void uniform_box(nlohmann::ordered_json& doc, int ni, int nj, int nk, double dk, double perm) {
  auto& mesh = doc["reservoir"]["mesh"];
  mesh["i"] = ni;
  mesh["j"] = nj;
  mesh["k"] = nk;
  mesh["dk"] = {{"type", "CONS"}, {"value", {dk}}};
  for (const char* key : {"permi", "permj", "permk"}) {
    mesh[key] = {{"type", "CONS"}, {"value", {perm}}};
  }
}

// Every value of two result tables to `relative` of the larger of the two
// (values at rounding level, below 1e-14, count as 0).
inline void expect_tables_within(const ResultTable& a, const ResultTable& b, double relative,
                                 const std::string& what) {
  ASSERT_EQ(a.heads, b.heads) << what;
  ASSERT_EQ(a.rows.size(), b.rows.size()) << what;
  ASSERT_FALSE(a.rows.empty()) << what;
  for (std::size_t r = 0; r < a.rows.size(); ++r) {
    ASSERT_EQ(a.rows[r].size(), b.rows[r].size()) << what;
    for (std::size_t c = 0; c < a.rows[r].size(); ++c) {
      const double scale = std::max({std::abs(a.rows[r][c]), std::abs(b.rows[r][c]), 1e-14});
      EXPECT_NEAR(a.rows[r][c], b.rows[r][c], relative * scale)
          << what << " row " << r << " column " << c;
    }
  }
}

// Newton tolerances far below the reference case's (0.1 psi), so that two
// runs of one case end each step within about 1e-4 psi of the exact solution
// of its equations.
inline void tighten_newton(nlohmann::ordered_json& doc) {
  doc["numcont"]["potol"]["value"] = 1e-4;   // psi
  doc["numcont"]["pwftol"]["value"] = 1e-4;  // psi
  doc["numcont"]["moltol"]["value"] = 1e-6;
}

// The layer number (1 = top) and the block number (1-based, i fastest) of a
// cell of the 10x10x3 reference grid.
constexpr int grid_ni = 10;
constexpr int grid_nj = 10;
constexpr int grid_nk = 3;
constexpr int block_of(int i, int j, int k) { return i + grid_ni * (j - 1) + grid_ni * grid_nj * (k - 1); }

// The block records of a black-oil field table (PRES.txt, SG.txt, ...): one
// line of nb values per recorded time; other lines (heads, blank records)
// are passed over.
inline std::vector<std::vector<double>> field_records(const std::string& path, std::size_t nb) {
  std::vector<std::vector<double>> records;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<double> values;
    for (double v; words >> v;) values.push_back(v);
    if (values.size() == nb) records.push_back(values);
  }
  return records;
}

// A finished run: its folder and where its results are.
struct FinishedRun {
  std::string folder;
  std::string results() const { return folder + "/Data/Results/"; }
};

// Writes `doc` as the case of a new working folder and runs it on
// `processes` ranks with the PETSc `options` (the program's defaults apply
// to every option not given); a failing run fails the calling test. The
// program's output is kept in `output`.
inline FinishedRun run_case(const nlohmann::ordered_json& doc, const std::string& tag, int processes = 1,
                            const std::string& options = tight_linear_solver,
                            std::string* output = nullptr) {
  FinishedRun run{make_work_folder(tag)};
  std::filesystem::create_directories(run.folder + "/Data/Input");
  std::ofstream(run.folder + "/Data/Input/Solver.json") << doc.dump(1);
  // A hang guard, not a time limit: four ranks on a loaded two-core machine
  // take several minutes.
  const RunResult result = run_fimres(run.folder, processes, 600, options);
  EXPECT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
  if (output != nullptr) *output = result.output;
  return run;
}

// The equilibrium start of the folder's case written as its restart file
// (flowmodel=BOM) by the test tool fimres_bom_equilibrium, built beside the
// program: the folder's case then runs in the black-oil equations.
inline void write_equilibrium_start(const std::string& folder) {
  const std::filesystem::path tool =
      std::filesystem::path(FIMRES_BINARY).parent_path() / "fimres_bom_equilibrium";
  const std::string command =
      "cd '" + folder + "' && '" + tool.string() + "' > equilibrium.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(folder + "/equilibrium.log").rdbuf();
}

// Runs the case of `folder` on `processes` ranks with the tight linear
// solver; a run that does not end with exit 0 fails the calling test.
inline RunResult run_in(const std::string& folder, int processes) {
  const RunResult run = run_fimres(folder, processes, 600, tight_linear_solver);
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  return run;
}

}  // namespace fimres::testing_runs
