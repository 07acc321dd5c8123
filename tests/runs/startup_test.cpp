// Whole-program start-up: the program run in a working folder under mpirun,
// on 1 and 2 processes. A folder without a case file, or with a case the
// program cannot run yet, must end every process with a non-zero status,
// print its reason once, and never hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

const char* const missing_case_box =
    " \n"
    "     ================================ ERROR ===============================\n"
    " \n"
    "         ERROR reading file: Data/Input/Solver.json                        \n"
    "         ERROR reading file: Data/Input/Solver.dat                         \n"
    "         File not found\n"
    " \n"
    "     ======================================================================\n"
    " \n";

class StartupRun : public ::testing::TestWithParam<int> {};

TEST_P(StartupRun, EmptyFolderPrintsMissingCaseBoxAndFails) {
  const std::string work = make_work_folder("empty");
  const RunResult run = run_fimres(work, GetParam());
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(missing_case_box), std::string::npos) << run.output;
  // Printed by rank 0 alone.
  EXPECT_EQ(run.output.find("File not found"), run.output.rfind("File not found"));
  std::filesystem::remove_all(work);
}

TEST_P(StartupRun, CaseThatCannotRunYetFailsOnEveryProcess) {
  const std::string work = make_work_folder("json");
  std::filesystem::create_directories(work + "/Data/Input");
  std::ofstream(work + "/Data/Input/Solver.json") << "{}\n";
  const RunResult run = run_fimres(work, GetParam());
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("File not found"), std::string::npos) << run.output;
  std::filesystem::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Processes, StartupRun, ::testing::Values(1, 2), process_count_name);

// Every process of a completed run exits with status 0: the discarded
// console of the processes other than rank 0 outlives the libraries that
// flush std::cout while the program exits. A fault there (a buffer
// destroyed before that flush) crashes every process but rank 0 only under
// the sanitizers, the ordinary build passing over it, so this test belongs
// to the sanitizer set (scripts/test --sanitize) and is skipped elsewhere.
TEST(SanitizedRun, TwoProcessesOfACompletedRunExitWithZero) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "checked in the sanitizer build";
#endif
  const std::string work = make_work_folder("sanitized");
  std::filesystem::create_directories(work + "/Data/Input");
  std::ifstream in(std::string(FIMRES_SOURCE_DIR) + "/cases/blackoil-waterflood/Data/Input/Solver.json");
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
  doc["wellcons"]["timeimp"] = {0.0, 1.0};
  std::ofstream(work + "/Data/Input/Solver.json") << doc.dump(1);
  const RunResult run = run_fimres(work, 2, 300);
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
  std::filesystem::remove_all(work);
}

}  // namespace
}  // namespace fimres::testing_runs
