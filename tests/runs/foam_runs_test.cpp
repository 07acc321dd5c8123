// The foam co-injection case (foam_case.hpp) run by the program to its end.
//
// - On 1 and 2 processes both end with status 0, and their textures (the
//   "TextFoam" field of the last VTK file), gas injector pressures and
//   producer foam rates agree to a relative 1e-6 (tight Newton and linear
//   tolerances, DECISIONS 17; the solves on two processes differ by
//   rounding only).
// - Its foam results as VTK's own reader sees them (python3-vtk9 through
//   /usr/bin/python3, tests/output/vtk_reader_check.py): the fields
//   "TextFoam", "FlowFoam", "TrappFoam" (flowing and trapped fractions add
//   to 1), and the producer's "QFTEXT" and "QFTEXTAC", the cumulative
//   growing from report to report.
// - Stopped at the start of a control interval (day 500) and resumed from
//   its restart file, it ends with the texture and the foamer field of the
//   uninterrupted run to a relative 1e-8: the restart file carries the
//   texture and the species amounts.
// - At the example's own settings (its Newton tolerances, the program's
//   default linear solver) its first 250 days on 2 processes solve every
//   linear system: at the gas front the foam system once held entries of
//   some 7e7 times its face terms, the preconditioner broke down and the
//   steps were cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "foam_case.hpp"
#include "results_reader.hpp"
#include "run_helpers.hpp"
#include "../output/output_test_support.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;

const std::string solver_options =
    "-ksp_type gmres -pc_type bjacobi -sub_pc_type ilu -ksp_rtol 1e-12 -ksp_max_it 1000";

std::string run_foam(const nlohmann::ordered_json& doc, const std::string& tag, int processes,
                     const std::string& restart_from = "") {
  const std::string work = case_folder(tag, doc.dump(1), restart_from);
  const RunResult run = run_fimres(work, processes, 600, solver_options);
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("EBMFOAM"), std::string::npos) << run.output;
  return work;
}


std::vector<double> vtk_array(const std::string& path, const std::string& name) {
  const nlohmann::json seen = output_test::read_with_vtk(path);
  if (!seen.is_object() || !seen["cell_arrays"].contains(name)) return {};
  return seen["cell_arrays"][name].get<std::vector<double>>();
}

// The values of the last report of a species field file.
std::vector<double> last_field_line(const std::string& path) {
  std::ifstream in(path);
  std::vector<double> last;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<double> v;
    for (double x; words >> x;) v.push_back(x);
    if (!v.empty()) last = v;
  }
  return last;
}

void expect_close(const std::vector<double>& a, const std::vector<double>& b, double relative,
                  const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  ASSERT_FALSE(a.empty()) << what;
  double largest = 0.0;
  for (double v : b) largest = std::max(largest, std::abs(v));
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_LE(std::abs(a[k] - b[k]), relative * std::max(std::abs(b[k]), 1e-9 * largest))
        << what << " value " << k;
  }
}

// One set of runs serves all checks: the uninterrupted run on 1 process
// (with a control interval starting at day 500, so that it steps as the
// resumed run does), the same on 2 processes, and the run stopped at day 500
// with its resumed continuation.
TEST(FoamRuns, OneAndTwoProcessesAgreeResumedRunMatchesAndResultsAreWritten) {
  const std::vector<double> changes = {0.0, 500.0};
  const std::string one = run_foam(foam_case(true, true, foam_reports(), changes), "foam-np1", 1);
  const std::string two = run_foam(foam_case(true, true, foam_reports(), changes), "foam-np2", 2);
  const std::string first = run_foam(foam_case(true, true, foam_reports(500.0)), "foam-first", 1);
  auto resumed_case = foam_case(true, true, foam_reports(), changes);
  resumed_case["initialset"]["restart"] = "YES";
  const std::string resumed = run_foam(resumed_case, "foam-resumed", 1, first);

  const std::string last = std::to_string(foam_reports().size() - 1);
  const std::string field = "/Data/Results/Reservoir_" + last + ".vtk";
  const std::string producer = "/Data/Results/Well3_" + last + ".vtk";

  // 1 and 2 processes.
  const std::vector<double> texture = vtk_array(one + field, "TextFoam");
  ASSERT_EQ(texture.size(), std::size_t(foam_cells)) << "python3-vtk9 could not read the file";
  expect_close(vtk_array(two + field, "TextFoam"), texture, 1e-6, "TextFoam, 2 against 1");
  const ResultTable a = read_result_table(one + "/Data/Results/Well_1.txt");
  const ResultTable b = read_result_table(two + "/Data/Results/Well_1.txt");
  ASSERT_EQ(a.rows.size(), b.rows.size());
  EXPECT_NEAR(b.column("BHFP").back() / a.column("BHFP").back(), 1.0, 1e-6);

  // The foam fields and well values.
  const std::vector<double> flowing = vtk_array(one + field, "FlowFoam");
  const std::vector<double> trapped = vtk_array(one + field, "TrappFoam");
  ASSERT_EQ(flowing.size(), texture.size());
  ASSERT_EQ(trapped.size(), texture.size());
  for (std::size_t c = 0; c < texture.size(); ++c) {
    EXPECT_NEAR(flowing[c] + trapped[c], 1.0, 1e-12) << c;
  }
  EXPECT_GT(*std::max_element(texture.begin(), texture.end()), 0.0);
  const std::vector<double> rate = vtk_array(one + producer, "QFTEXT");
  const std::vector<double> cumulative = vtk_array(one + producer, "QFTEXTAC");
  ASSERT_FALSE(rate.empty());
  ASSERT_FALSE(cumulative.empty());
  EXPECT_GT(rate[0], 0.0);
  EXPECT_NEAR(vtk_array(two + producer, "QFTEXT")[0] / rate[0], 1.0, 1e-6);
  const std::vector<double> earlier =
      vtk_array(one + "/Data/Results/Well3_" + std::to_string(foam_reports().size() - 2) + ".vtk",
                "QFTEXTAC");
  ASSERT_FALSE(earlier.empty());
  EXPECT_GT(cumulative[0], earlier[0]);
  // The injectors produce no foam.
  EXPECT_EQ(vtk_array(one + "/Data/Results/Well1_" + last + ".vtk", "QFTEXT"),
            std::vector<double>(rate.size(), 0.0));

  // Resumed from the restart file of day 500: it starts from that day's
  // foam, not from none, and ends where the uninterrupted run ends.
  const std::vector<double> start = vtk_array(resumed + "/Data/Results/Reservoir_2.vtk", "TextFoam");
  ASSERT_EQ(start.size(), texture.size());
  EXPECT_GT(*std::max_element(start.begin(), start.end()), 0.0);
  expect_close(vtk_array(resumed + field, "TextFoam"), texture, 1e-8, "TextFoam, resumed");
  expect_close(last_field_line(resumed + "/Data/Results/XFOAMER_WAT.txt"),
               last_field_line(one + "/Data/Results/XFOAMER_WAT.txt"), 1e-8,
               "XFOAMER_WAT.txt, resumed");
  for (const std::string& work : {one, two, first, resumed}) fs::remove_all(work);
}

TEST(FoamRuns, ShippedSettingsSolveEveryLinearSystemOnTwoProcesses) {
  const std::string work = case_folder("foam-shipped-np2", foam_case(false, true, foam_reports(250.0)).dump(1));
  const RunResult run = run_fimres(work, 2, 600);
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Linear solve failed"), std::string::npos) << run.output;
  if (!HasFailure()) fs::remove_all(work);
}

}  // namespace
}  // namespace fimres::testing_runs
