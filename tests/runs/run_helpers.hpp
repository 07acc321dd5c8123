// Running the fimres program in a working folder from a test.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace fimres::testing_runs {

struct RunResult {
  int status = -1;     // exit status of the launcher (mpirun), -1 if it did not exit
  bool timed_out = false;
  std::string output;  // standard output and standard error together
};

// A new empty folder under the system's temporary directory.
std::string make_work_folder(const std::string& tag);

// A new working folder holding `solver_json` as Data/Input/Solver.json and,
// when `restart_from` names an earlier working folder, that run's
// Data/Results/Restart.rst as Data/Input/Restart.rst.
std::string case_folder(const std::string& tag, const std::string& solver_json,
                        const std::string& restart_from = "");

// Runs fimres on `processes` MPI processes in `work_folder`, with a time
// limit so that a hanging rank fails the test instead of stalling it.
// `options` (PETSc options such as "-ksp_rtol 1e-12") follow the program name.
RunResult run_fimres(const std::string& work_folder, int processes, int time_limit_seconds = 120,
                     const std::string& options = "");

// Every Krylov solve of a run to 1e-12 of its residual, with the program's
// own preconditioner (DECISIONS 17): for runs compared with each other to
// rounding (the same steps, 1e-8), which the program's own tolerance (1e-3 of
// each Newton iteration's residual) would let differ within the case's
// convergence tolerances (DECISIONS 69).
inline const std::string tight_krylov = "-ksp_rtol 1e-12";

// The name of a process-count parameter: "OneProcess", "TwoProcesses" or
// "FourProcesses". A test run on 2 or 4 processes must carry it, so that
// ctest reserves its cores (see the tests of fimres_tests in CMakeLists.txt).
std::string process_count_name(const ::testing::TestParamInfo<int>& info);

}  // namespace fimres::testing_runs
