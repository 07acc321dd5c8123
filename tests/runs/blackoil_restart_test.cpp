// A black-oil waterflood stopped at a control-interval start and resumed from
// its Restart.rst continues on the pseudo-compositional route (the restart
// file of a fresh black-oil run is written by that route and carries
// flowmodel=CMP in its layout line) and ends where the uninterrupted run ends.
//
// The uninterrupted case has a change time at the stop time (day 91), so both
// runs cut their steps at the same times and solve the same equations from
// the same state; with tight Newton and linear tolerances they differ by
// rounding only. 1e-8 relative on block pressures, saturations and well
// pressures and rates is far above that and far below any physical change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;

nlohmann::ordered_json waterflood(const std::vector<double>& report_days,
                                  const std::vector<double>& change_days) {
  nlohmann::ordered_json doc = blackoil_waterflood();
  tighten_newton(doc);
  doc["wellcons"]["timeimp"] = report_days;
  doc["wellcons"]["timechange"] = change_days;
  return doc;
}

void expect_close(double resumed, double uninterrupted, const std::string& what) {
  const double scale = std::max(std::abs(resumed), std::abs(uninterrupted));
  EXPECT_LE(std::abs(resumed - uninterrupted), 1e-8 * std::max(scale, 1e-12))
      << what << ": resumed " << resumed << ", uninterrupted " << uninterrupted;
}

TEST(BlackOilRestart, ResumesOnThePseudoCompositionalRouteAndMatches) {
  const FinishedRun whole = run_case(waterflood({0, 30, 91, 182}, {0, 91}), "bo_whole");
  const FinishedRun first = run_case(waterflood({0, 30, 91}, {0}), "bo_first");
  ASSERT_FALSE(HasFailure());

  const RestartFile record = read_restart(first.results() + "Restart.rst");
  EXPECT_NE(record.layout.find("flowmodel=CMP"), std::string::npos) << record.layout;
  EXPECT_NE(record.layout.find("eosmodel=PCMP"), std::string::npos) << record.layout;

  nlohmann::ordered_json resumed_case = waterflood({0, 30, 91, 182}, {0, 91});
  resumed_case["initialset"]["restart"] = "YES";
  FinishedRun resumed{make_work_folder("bo_resumed")};
  fs::create_directories(resumed.folder + "/Data/Input");
  std::ofstream(resumed.folder + "/Data/Input/Solver.json") << resumed_case.dump(1);
  fs::copy_file(first.results() + "Restart.rst", resumed.folder + "/Data/Input/Restart.rst");
  const RunResult run = run_fimres(resumed.folder, 1, 120, tight_linear_solver);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;

  for (const char* name : {"PRES.txt", "SATOIL.txt", "SATGAS.txt", "SATWAT.txt"}) {
    const ResultTable a = read_result_table(resumed.results() + name);
    const ResultTable b = read_result_table(whole.results() + name);
    ASSERT_FALSE(a.rows.empty()) << name;
    ASSERT_FALSE(b.rows.empty()) << name;
    ASSERT_EQ(a.rows.back().size(), b.rows.back().size()) << name;
    EXPECT_DOUBLE_EQ(a.rows.back()[0], 182.0) << name;
    EXPECT_DOUBLE_EQ(b.rows.back()[0], 182.0) << name;
    for (std::size_t c = 1; c < a.rows.back().size(); ++c) {
      expect_close(a.rows.back()[c], b.rows.back()[c], std::string(name) + " value " + std::to_string(c));
    }
  }
  // Bottom-hole pressure and the three standard-condition rates; cumulatives
  // of a resumed run count from the restart time and are not compared.
  for (const char* name : {"Well_1.txt", "Well_2.txt"}) {
    const ResultTable a = read_result_table(resumed.results() + name);
    const ResultTable b = read_result_table(whole.results() + name);
    ASSERT_FALSE(a.rows.empty()) << name;
    ASSERT_FALSE(b.rows.empty()) << name;
    EXPECT_DOUBLE_EQ(a.rows.back()[0], 182.0) << name;
    for (std::size_t c = 1; c <= 4; ++c) {
      expect_close(a.rows.back()[c], b.rows.back()[c], std::string(name) + " column " + std::to_string(c));
    }
  }
  for (const auto& folder : {whole.folder, first.folder, resumed.folder}) fs::remove_all(folder);
}

}  // namespace
}  // namespace fimres::testing_runs
