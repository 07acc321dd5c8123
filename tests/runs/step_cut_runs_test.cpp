// Whole runs of the black-oil example that check how a time step is cut.
//
// A linear solve that fails: with "-ksp_max_it 1" no Krylov solve of the
// example converges, so no Newton step may be used. Every failed solve warns
// once, names PETSc's reason and the iteration count, and cuts the step;
// when the cuts reach the case's limit the run ends with the cut-limit report
// and status 2 on every process -- never a completed run built on steps the
// solver never found. Two processes, so that the failure must end both.
//
// Updates limited, not steps cut (DECISIONS 67): at the example's own
// settings a Newton update now and then moves a block's mole fractions by
// more than maxmol 0.05. It is scaled back and the iteration goes on: the
// console names the change, the limit and the block, and no step is cut for
// it. Any step that is repeated still names why after its interval line, and
// the step log's Cut column counts the cuts. The step log counts every
// linearization of a step, the attempts a cut threw away included: its
// "Newt It" column sums to the run's linear solves and its "Solv It" column
// to their Krylov iterations, as PETSc reports them.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int count_matching(const std::vector<std::string>& lines, const std::regex& pattern) {
  int n = 0;
  for (const auto& line : lines) n += std::regex_match(line, pattern) ? 1 : 0;
  return n;
}

TEST(StepCutRuns, FailedLinearSolvesCutTheStepAndEndTwoProcessesAtTheLimit) {
  auto doc = blackoil_waterflood();
  const int ncuts = 3;
  doc["numcont"]["ncuts"] = ncuts;
  const std::string folder = make_work_folder("failed_solves");
  std::filesystem::create_directories(folder + "/Data/Input");
  std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);

  const RunResult run = run_fimres(folder, 2, 300, tight_linear_solver + " -ksp_max_it 1");

  ASSERT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 2) << run.output;
  const auto lines = lines_of(run.output);
  // The first step starts at 0 days; every try of it fails in its first solve.
  const std::regex warning(
      R"( Linear solve failed \(DIVERGED_ITS, 1 Krylov iterations\) at 0\.0000 days: the time step is cut\.)");
  EXPECT_EQ(count_matching(lines, warning), ncuts) << run.output;
  const std::regex reason(
      R"(   Cut because: linear solve failed \(DIVERGED_ITS, 1 Krylov iterations\))");
  EXPECT_EQ(count_matching(lines, reason), ncuts) << run.output;
  EXPECT_EQ(count_matching(lines, std::regex("   Time step will be repeated!")), ncuts - 1);
  EXPECT_NE(run.output.find("The allowed number of cut has been exceeded!"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("EXECUTION COMPLETED SUCCESSFULLY"), std::string::npos) << run.output;
}

TEST(StepCutRuns, UpdatesAreScaledBackAndTheStepLogCountsEveryLinearization) {
  const std::string folder = make_work_folder("cut_reasons");
  std::filesystem::create_directories(folder + "/Data/Input");
  std::ofstream(folder + "/Data/Input/Solver.json") << blackoil_waterflood().dump(1);

  const RunResult run = run_fimres(folder, 1, 300, tight_linear_solver + " -ksp_converged_reason");

  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;
  const auto lines = lines_of(run.output);
  const std::regex limited(
      R"(mole-fraction change of ([0-9.]+) above maxmol = 0\.050000 in block ([0-9]+) \(i=([0-9]+), j=([0-9]+), k=([0-9]+)\))");
  const std::regex solve(R"(\s*Linear solve converged due to \w+ iterations ([0-9]+))");
  int limited_updates = 0, repeats = 0, cuts = 0, solves = 0;
  double krylov_iterations = 0.0;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    std::smatch m;
    if (std::regex_match(lines[l], m, solve)) {
      ++solves;
      krylov_iterations += std::stod(m[1]);
    }
    if (lines[l].rfind("   Update scaled back: ", 0) == 0 &&
        std::regex_search(lines[l], m, limited)) {
      ++limited_updates;
      EXPECT_GT(std::stod(m[1]), 0.05) << lines[l];
      // Block numbers count i fastest over the 10x10x3 grid.
      EXPECT_EQ(std::stoi(m[2]), block_of(std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])))
          << lines[l];
    }
    if (lines[l].rfind("   Cut because: ", 0) == 0) {
      EXPECT_EQ(lines[l].find("maxmol"), std::string::npos) << "a limit cut the step: " << lines[l];
    }
    if (lines[l] != "   Time step will be repeated!") continue;
    ++repeats;
    ASSERT_LT(l + 2, lines.size());
    const bool cut = lines[l + 1].rfind("New sim. interval [", 0) == 0;
    cuts += cut ? 1 : 0;
    EXPECT_TRUE(cut || lines[l + 1].rfind("Same sim. interval [", 0) == 0) << lines[l + 1];
    EXPECT_EQ(lines[l + 2].rfind(cut ? "   Cut because: " : "   Repeated because: ", 0), 0u)
        << lines[l + 2];
  }
  EXPECT_GT(limited_updates, 0) << "no update of the example is limited; this test needs another case";

  const ResultTable log = read_solver_log(folder + "/Data/Results/Solver.log");
  const auto cut_column = log.column("Cut [-]");
  const auto newton = log.column("Newt It");
  const auto krylov = log.column("Solv It");
  double logged_cuts = 0.0, logged_newton = 0.0, logged_krylov = 0.0;
  for (std::size_t s = 0; s < log.rows.size(); ++s) {
    logged_cuts += cut_column[s];
    logged_newton += newton[s];
    logged_krylov += krylov[s];
    EXPECT_GE(krylov[s], newton[s]) << "step " << s + 1;
  }
  EXPECT_EQ(logged_cuts, cuts);
  EXPECT_EQ(logged_newton, solves);
  EXPECT_EQ(logged_krylov, krylov_iterations);
}

}  // namespace
}  // namespace fimres::testing_runs
