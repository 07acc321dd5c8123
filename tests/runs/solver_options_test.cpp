// PETSc options on the command line, beside the program's default solver
// options. An option PETSc refuses is a usage error: every process ends with
// status 1 before the case is read, and one line names the option and
// PETSc's reason; a good option given before it is not blamed, and a value
// PETSc refuses only when it sets up the preconditioner counts as well. An
// option that nothing reads (a misspelt name) is named in one warning line
// at the end of a completed run; the defaults the run leaves unread (the
// BoomerAMG settings of the pressure stage when it takes GAMG) are not
// named. Each refused run ends at start-up, before the case is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../test_cases.hpp"
#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;

// A copy of the black-oil example in a fresh working folder.
std::string example_copy() {
  const std::string work = make_work_folder("solver_options");
  fs::create_directories(work + "/Data");
  fs::copy(test_cases::reference_case("blackoil-waterflood").parent_path(), work + "/Data/Input",
           fs::copy_options::recursive);
  return work;
}

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class SolverOptions : public ::testing::TestWithParam<int> {};

TEST_P(SolverOptions, RefusedOptionIsAUsageErrorNamingItBeforeTheCaseIsRead) {
  struct Refused {
    const char* options;
    const char* line;  // the start of the one line
  };
  const Refused rows[] = {
      {"-ksp_type foo",
       "PETSc refuses the option -ksp_type foo: Unable to find requested KSP type foo"},
      // Read only when the preconditioner is set up, after a good option.
      {"-ksp_rtol 1e-9 -sub_1_sub_pc_type foo",
       "PETSc refuses the option -sub_1_sub_pc_type foo: Unable to find requested PC type foo"},
      // An option of the program's own.
      {"-d_nz abc", "PETSc refuses the option -d_nz abc: Input string abc has no integer value"},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.options);
    const std::string work = example_copy();
    const RunResult run = run_fimres(work, GetParam(), 120, row.options);
    EXPECT_FALSE(run.timed_out) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(occurrences(run.output, row.line), 1) << run.output;
    // Nothing but the refusal: no case read, no PETSc error trace.
    EXPECT_EQ(run.output.find("Reservoir Description"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("PETSC ERROR"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(work + "/Data/Results")) << run.output;
    fs::remove_all(work);
  }
}

INSTANTIATE_TEST_SUITE_P(Processes, SolverOptions, ::testing::Values(1, 2), process_count_name);

TEST(SolverOptionsUnread, MisspeltOptionIsNamedOnceAtTheEndOfACompletedRun) {
  const std::string work = example_copy();
  const RunResult run = run_fimres(work, 1, 120, "-ksp_rtoll 1e-8 -cpr_pc_type gamg");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string warning = "Warning: PETSc option(s) given but not read by this run: ";
  const auto at = run.output.find(warning);
  ASSERT_NE(at, std::string::npos) << run.output;
  EXPECT_EQ(run.output.rfind(warning), at) << run.output;
  EXPECT_GT(at, run.output.find("EXECUTION COMPLETED SUCCESSFULLY")) << run.output;
  const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
  EXPECT_EQ(line.substr(warning.size(), 19), "-ksp_rtoll 1e-8 (a ") << line;
  fs::remove_all(work);
}

}  // namespace
}  // namespace fimres::testing_runs
