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
  // A fresh empty working folder of each process's own: a process must not
  // depend on a folder that another one removes when it is done (a slow
  // process would then fail to enter it and miss the status broadcast).
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("fimres_mpi_empty_" + std::to_string(::getpid()) + "_" + std::to_string(comm::rank()));
  std::filesystem::create_directories(dir);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);

  testing::internal::CaptureStdout();
  const int status = main_program(&throwing_hook);
  const std::string out = testing::internal::GetCapturedStdout();

  std::filesystem::current_path(previous);
  EXPECT_EQ(status, exit_case_error);
  std::filesystem::remove_all(dir);
  if (comm::rank() == 0) {
    EXPECT_NE(out.find("ERROR reading file: Data/Input/Solver.dat"), std::string::npos) << out;
  } else {
    EXPECT_TRUE(out.empty()) << out;
  }
  set_stop_hook(nullptr);
}

}  // namespace
}  // namespace fimres
