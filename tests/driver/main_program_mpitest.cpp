// Start-up across processes: every process must learn the run mode and the
// reported measure from rank 0, and a case that cannot be set up must end
// every process with the same non-zero status instead of leaving the others
// waiting in a broadcast.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/convergence_measures.hpp"
#include "driver/main_program.hpp"
#include "core/sha_variables.hpp"
#include "linear/comm.hpp"

namespace fimres {
namespace {

[[noreturn]] void throwing_hook(int code) { throw RunStopped(code, "stopped in the run phase"); }

TEST(MainProgramMpi, RunChoiceReachesEveryProcess) {
  sha_variables = {};
  if (comm::rank() == 0) {
    sha_variables.typetol = "STOL";
    sha_variables.simulation = "BASECASE";
  }
  broadcast_run_choice();
  EXPECT_TRUE(keyword_is(sha_variables.typetol, "STOL"));
  EXPECT_EQ(sha_variables.typetol.size(), 20u);
  EXPECT_EQ(run_mode_of(sha_variables.simulation), RunMode::base_case);
  EXPECT_EQ(reported_measure(sha_variables.typetol), &stol);
}

TEST(MainProgramMpi, UnsetTypetolReportsDxtolEverywhere) {
  sha_variables = {};
  broadcast_run_choice();
  EXPECT_EQ(reported_measure(sha_variables.typetol), &dxtol);
  EXPECT_EQ(run_mode_of(sha_variables.simulation), RunMode::single);
}

TEST(MainProgramMpi, MissingCaseEndsEveryProcessWithStatusOne) {
  sha_variables = {};
  // A fresh empty working folder, the same on every process.
  std::string dir;
  if (comm::rank() == 0) {
    dir = (std::filesystem::temp_directory_path() /
           ("fimres_mpi_empty_" + std::to_string(::getpid())))
              .string();
    std::filesystem::create_directories(dir);
  }
  int length = static_cast<int>(dir.size());
  comm::broadcast(length);
  comm::broadcast(dir, length);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);

  testing::internal::CaptureStdout();
  const int status = main_program(&throwing_hook);
  const std::string out = testing::internal::GetCapturedStdout();

  std::filesystem::current_path(previous);
  EXPECT_EQ(status, exit_case_error);
  if (comm::rank() == 0) {
    EXPECT_NE(out.find("ERROR reading file: Data/Input/Solver.dat"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
  } else {
    EXPECT_TRUE(out.empty()) << out;
  }
  set_stop_hook(nullptr);
}

}  // namespace
}  // namespace fimres
