// Whole-program reading of a case on 1 and 2 processes: a complete reference
// case reads without a single fault line, and a case missing sections lists
// every missing section, in reading order, before every process ends with
// status 1. Neither may hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "run_helpers.hpp"
#include "../test_cases.hpp"

namespace fimres::testing_runs {
namespace {

const std::string reference_case = test_cases::reference_case("blackoil-waterflood").string();

// Writes the reference case, without the named top-level sections, into a
// fresh working folder.
std::string case_without(const std::vector<std::string>& removed) {
  std::ifstream in(reference_case);
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
  for (const auto& key : removed) doc.erase(key);
  const std::string work = make_work_folder("reading");
  std::filesystem::create_directories(work + "/Data/Input");
  std::ofstream(work + "/Data/Input/Solver.json") << doc.dump(1);
  return work;
}

class CaseReading : public ::testing::TestWithParam<int> {};

TEST_P(CaseReading, ReferenceCaseReadsWithoutFaultLines) {
  const std::string work = case_without({});
  const RunResult run = run_fimres(work, GetParam());
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_NE(run.status, 1) << run.output;  // 1 would mean a faulty case
  EXPECT_EQ(run.output.find("not found"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("- Reservoir Description"), std::string::npos) << run.output;
  std::filesystem::remove_all(work);
}

TEST_P(CaseReading, MissingSectionsAreAllReportedInOrder) {
  const std::string work = case_without({"initcond", "numcont"});
  const RunResult run = run_fimres(work, GetParam());
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 1) << run.output;
  const auto initcond = run.output.find(" initcond keyword not found");
  const auto numcont = run.output.find(" numcont keyword not found");
  ASSERT_NE(initcond, std::string::npos) << run.output;
  ASSERT_NE(numcont, std::string::npos) << run.output;
  EXPECT_LT(initcond, numcont);
  // Reported once, by rank 0.
  EXPECT_EQ(run.output.rfind(" numcont keyword not found"), numcont);
  std::filesystem::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Processes, CaseReading, ::testing::Values(1, 2));

}  // namespace
}  // namespace fimres::testing_runs
