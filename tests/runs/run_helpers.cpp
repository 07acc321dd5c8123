/*
 * Prepares case folders on disk and runs the simulator in them as a child process under mpirun. A
 * test first gets a folder, with its input written and perhaps an earlier run's restart file
 * copied in, and then passes that path to the run, which returns exit status and output. The
 * folders are not removed here, so the caller deletes them when done.
 */
#include "run_helpers.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fimres::testing_runs {

std::string make_work_folder(const std::string& tag) {
  // The process id separates test programs running at once, the counter separates calls within one
  // program, even from several threads.
  static std::atomic<int> counter{0};
  const auto dir = std::filesystem::temp_directory_path() /
                   ("fimres_" + tag + "_" + std::to_string(::getpid()) + "_" +
                    std::to_string(counter++));
  // Process ids are reused, so a folder left by an earlier program may carry this name.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::string case_folder(const std::string& tag, const std::string& solver_json,
                        const std::string& restart_from) {
  const std::string work = make_work_folder(tag);
  std::filesystem::create_directories(work + "/Data/Input");
  // The temporary stream closes at the end of this statement, so the file is complete before a run
  // reads it.
  std::ofstream(work + "/Data/Input/Solver.json") << solver_json;
  if (!restart_from.empty()) {
    // Throws if the earlier run left no restart file.
    std::filesystem::copy_file(restart_from + "/Data/Results/Restart.rst",
                               work + "/Data/Input/Restart.rst");
  }
  return work;
}

RunResult run_fimres(const std::string& work_folder, int processes, int time_limit_seconds,
                     const std::string& options) {
  // Under ctest a test runs on the cores its name reserves (CMakeLists.txt:
  // "TwoRanks"/"TwoProcesses", "FourRanks"/"FourProcesses"); starting more
  // processes would crowd cores that other tests are using.
  if (const char* reserved = std::getenv("FIMRES_TEST_PROCESSORS"); reserved != nullptr) {
    const int cores = std::atoi(reserved);
    // The failure is not fatal: the run still goes ahead. Text that is not a number reads as 0
    // cores, so one process already fails.
    if (processes > cores) {
      ADD_FAILURE() << "this test starts " << processes << " MPI processes, but ctest reserves "
                    << cores << " core(s) for it: put \"" << (processes <= 2 ? "Two" : "Four")
                    << "Ranks\" or \"" << (processes <= 2 ? "Two" : "Four")
                    << "Processes\" in its name (see the tests of fimres_tests in CMakeLists.txt)";
    }
  }
  // The single quotes let the folder path hold blanks, but not a single quote; options are split
  // by the shell.
  const std::string command = "cd '" + work_folder + "' && timeout " +
                              std::to_string(time_limit_seconds) + " " FIMRES_MPIEXEC
                              " --allow-run-as-root --oversubscribe -np " +
                              std::to_string(processes) + " " FIMRES_BINARY " " + options + " 2>&1";
  RunResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) result.output += buffer.data();
  // Reading to end of file first keeps the child from blocking on a full pipe.
  const int raw = ::pclose(pipe);
  if (WIFEXITED(raw)) {
    result.status = WEXITSTATUS(raw);
    result.timed_out = result.status == 124;  // the status timeout gives a command it killed
  }
  return result;
}

std::string process_count_name(const ::testing::TestParamInfo<int>& info) {
  switch (info.param) {
    case 1:
      return "OneProcess";
    case 2:
      return "TwoProcesses";
    case 4:
      return "FourProcesses";
    default:
      return std::to_string(info.param) + "Processes";
  }
}

}  // namespace fimres::testing_runs
