// The tracer case (species_tracer_case.hpp) run by the program to its end on
// 1 and 2 processes: both end with status 0 and their producer tables agree
// to a relative 1e-6 (tight Newton and linear tolerances, DECISIONS 17; the
// solves on two processes differ by rounding only).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "results_reader.hpp"
#include "run_helpers.hpp"
#include "species_tracer_case.hpp"

namespace fimres::testing_runs {
namespace {

const std::string solver_options =
    "-ksp_type gmres -pc_type bjacobi -sub_pc_type ilu -ksp_rtol 1e-12 -ksp_max_it 1000";

std::string run_tracer(int processes) {
  const std::string work = make_work_folder("species-tracer-np" + std::to_string(processes));
  std::filesystem::create_directories(work + "/Data/Input");
  std::ofstream(work + "/Data/Input/Solver.json") << tracer_case(/*tight=*/true).dump(1);
  const RunResult run = run_fimres(work, processes, 300, solver_options);
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  return work;
}

TEST(SpeciesTracerRuns, OneAndTwoProcessesAgree) {
  const std::string one = run_tracer(1);
  const std::string two = run_tracer(2);
  const ResultTable a = read_result_table(one + "/Data/Results/Well_2.txt");
  const ResultTable b = read_result_table(two + "/Data/Results/Well_2.txt");
  ASSERT_EQ(a.heads, b.heads);
  ASSERT_EQ(a.rows.size(), b.rows.size());
  ASSERT_GT(a.rows.size(), 10u);
  for (std::size_t r = 0; r < a.rows.size(); ++r) {
    ASSERT_EQ(a.rows[r].size(), b.rows[r].size()) << "row " << r;
    for (std::size_t c = 0; c < a.rows[r].size(); ++c) {
      const double scale = std::max({std::abs(a.rows[r][c]), std::abs(b.rows[r][c]), 1e-12});
      EXPECT_LE(std::abs(a.rows[r][c] - b.rows[r][c]) / scale, 1e-6)
          << a.heads.at(std::min(c, a.heads.size() - 1)) << " row " << r;
    }
  }
  std::filesystem::remove_all(one);
  std::filesystem::remove_all(two);
}

}  // namespace
}  // namespace fimres::testing_runs
