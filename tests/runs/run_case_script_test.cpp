// scripts/run-case refuses what it cannot run before it installs, builds or
// copies anything, with its own exit status 64 (the program's 0, 1 and 2
// keep their meanings) and a usage line: a missing case folder, a folder
// with neither Data/Input/Solver.json nor Solver.dat, and a process count
// that is not a whole number from 1 to 1000000 (mpirun would read 0 as
// "every slot", and a count past 2^63 would wrap in the shell's arithmetic).
// No work folder is made for a refused run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;

struct ScriptRun {
  int status = -1;
  std::string output;
};

ScriptRun run_case_script(const std::string& arguments) {
  const std::string command =
      "'" + std::string(FIMRES_SOURCE_DIR) + "/scripts/run-case' " + arguments + " 2>&1";
  ScriptRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int raw = ::pclose(pipe);
  if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  return run;
}

int run_folders() {
  const fs::path runs = fs::path(FIMRES_SOURCE_DIR) / "runs";
  if (!fs::exists(runs)) return 0;
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(runs)) ++n;
  return n;
}

TEST(RunCaseScript, RefusesWhatItCannotRunBeforeBuildingWithItsOwnStatus) {
  const std::string example = std::string(FIMRES_SOURCE_DIR) + "/cases/blackoil-waterflood";
  const std::string empty = make_work_folder("run_case_empty");
  struct Case {
    std::string arguments;
    std::string says;
  };
  const Case cases[] = {
      {"", "no case folder given"},
      {"'" + empty + "/none'", "no such case folder"},
      {"'" + empty + "'", "holds neither Data/Input/Solver.json nor Data/Input/Solver.dat"},
      {"'" + example + "' -np 0",
       "-np takes a whole number of processes from 1 to 1000000, not \"0\""},
      {"'" + example + "' -np -2", "not \"-2\""},
      // 2^64 + 1: the shell's 64-bit arithmetic would wrap it to 1.
      {"'" + example + "' -np 18446744073709551617", "not \"18446744073709551617\""},
      {"'" + example + "' -np 1000001", "not \"1000001\""},
      {"'" + example + "' -np two", "not \"two\""},
      {"'" + example + "' -np", "-np needs a process count"},
  };
  const int folders = run_folders();
  for (const Case& c : cases) {
    const ScriptRun run = run_case_script(c.arguments);
    EXPECT_EQ(run.status, 64) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find("usage: scripts/run-case DIR [-np N]"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("scripts/build"), std::string::npos) << run.output;
  }
  EXPECT_EQ(run_folders(), folders);
  fs::remove_all(empty);
}

}  // namespace
}  // namespace fimres::testing_runs
