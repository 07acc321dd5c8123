// The Solver and Tolerances logs: one line per accepted step with fixed
// columns, and the column heads again after every 30th step.
#include "output/step_logs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "compositional/cmp_steps.hpp"
#include "driver/output_dispatch.hpp"
#include "output/output_files.hpp"
#include "output_fixture.hpp"

namespace fimres {
namespace {

using namespace output_fixture;

// Values of one step in working units (days).
void set_step(int it, double time_days, double dt_days) {
  auto& sha = sha_variables;
  sha.it = it;
  sha.time = time_days * timeconv;
  sha.dt = dt_days * timeconv;
  sha.cuts = 1;
  sha.iterstep = 4;  // Newton iterations of the step, every attempt
  sha.error = 1.5e-4;
  sha.errordx = 2.0e-3;
  sha.errorabs = 3.0e-5;
  sha.errorinf = 4.0e-6;
  sha.errorrel = 5.0e-7;
  sha.errors = 6.0e-8;
  sha.erroriu = 7.0e-9;
  sha.errorrx = 8.0e-10;
  bom_variables.maxpo = 10.0 / presconv;  // bar: 10 psi
  cmp_variables.maxmoles = 0.0125;
  cmp_variables.imb.deallocate();
  cmp_variables.imb.allocate(3);
  cmp_variables.imb(1) = 1e-6;
  cmp_variables.imb(2) = std::nan("");
  cmp_variables.imb(3) = 3e-6;
}

struct Column {
  std::size_t start, width;
  const char* text;
};

void expect_columns(const std::string& line, const std::vector<Column>& columns) {
  for (const Column& c : columns) {
    EXPECT_EQ(line.substr(c.start, c.width), c.text)
        << "column at " << c.start << " of [" << line << "]";
  }
}

// 31 steps of a compositional run after the result files of the pass exist.
class ThirtyOneSteps : public testing::Test {
 protected:
  void SetUp() override {
    set_up();
    output_files(model_result_files());
    for (int it = 1; it <= 31; ++it) {
      set_step(it, 0.5 * it, 0.5);
      cmp_print_summary();
      print_tolsummary();
    }
    solver = read_lines("Data/Results/Solver.log");
    tolerances = read_lines("Data/Results/Tolerances.log");
  }
  WorkDir dir;
  QuietWriters writers;
  std::vector<std::string> solver, tolerances;
};

constexpr std::size_t opening_lines = 25;  // banner (17), a blank line, seven head lines

TEST_F(ThirtyOneSteps, SolverLogHoldsOneLinePerStepAndOneHeadBlockAfterStep30) {
  ASSERT_EQ(solver.size(), opening_lines + 31 + 7);
  for (std::size_t n = 0; n < 30; ++n) EXPECT_EQ(solver[opening_lines + n].size(), 129u);
  // The seven heads repeated after step 30, as they open the log.
  for (std::size_t n = 0; n < 7; ++n) {
    EXPECT_EQ(solver[opening_lines + 30 + n], solver[opening_lines - 7 + n]);
  }
  EXPECT_EQ(solver.back().substr(7, 5), "   31");
  EXPECT_EQ(solver[opening_lines + 30], "    " + std::string(137, '='));
}

TEST_F(ThirtyOneSteps, SolverLineColumns) {
  // Step 3: time 1.5 days, dt 0.5 days.
  expect_columns(solver[opening_lines + 2],
                 {{0, 7, "       "},
                  {7, 5, "    3"},
                  {12, 12, "        1.50"},
                  {24, 12, "      0.5000"},
                  {36, 7, "      1"},
                  {43, 7, "      4"},
                  {50, 7, "      0"},
                  {57, 13, "     0.15E-03"},
                  {70, 13, "     0.30E-03"},  // 100 x the largest imb, NaN passed over
                  {83, 13, "     0.00E+00"},  // no energy balance without the thermal model
                  {96, 11, "      10.00"},
                  {107, 11, "     0.0125"},
                  {118, 11, "     0.0000"}});
}

TEST_F(ThirtyOneSteps, TolerancesLogHoldsOneLinePerStepAndOneHeadBlockAfterStep30) {
  ASSERT_EQ(tolerances.size(), opening_lines + 31 + 9);
  EXPECT_EQ(tolerances[opening_lines + 30], std::string(139, ' '));
  EXPECT_EQ(tolerances[opening_lines + 31], std::string(139, ' '));
  for (std::size_t n = 0; n < 7; ++n) {
    EXPECT_EQ(tolerances[opening_lines + 32 + n], tolerances[opening_lines - 7 + n]);
  }
  // Step 1 in days: time 0.5, dt 0.5.
  const std::string& step1 = tolerances[opening_lines];
  expect_columns(step1, {{0, 12, "           1"},
                         {12, 12, "        0.50"},
                         {24, 12, "      0.5000"},
                         {36, 13, "     0.20E-02"},
                         {49, 13, "     0.30E-04"},
                         {62, 13, "     0.40E-05"},
                         {75, 13, "     0.50E-06"},
                         {88, 13, "     0.60E-07"},
                         {101, 13, "     0.70E-08"},
                         {114, 13, "     0.80E-09"}});
  // Every line ends in the four blanks of the format's unused field.
  EXPECT_EQ(step1.size(), 131u);
  EXPECT_EQ(step1.substr(127), "    ");
}

// Black-oil step lines.
class BlackOilLogs : public testing::Test {
 protected:
  void SetUp() override {
    set_up();
    sha_variables.flowmodel = "BOM";
    sha_variables.unlog = 1001;
    create_log();
  }
  void create_log() {
    std::ofstream log("Data/Results/Solver.log");
    write_solver_opening(log);
    write_black_oil_heads(log);
  }
  std::string last_line() { return read_lines("Data/Results/Solver.log").back(); }
  WorkDir dir;
};

TEST_F(BlackOilLogs, LargerSaturationChangeOrWaterWhenGasIsNotANumber) {
  set_step(2, 1.0, 0.5);
  bom_variables.maxsg = 0.02;
  bom_variables.maxsw = 0.05;
  print_summary();
  EXPECT_EQ(last_line().substr(124), " 0.0500");
  bom_variables.maxsg = std::nan("");
  bom_variables.maxsw = 0.04;
  print_summary();
  EXPECT_EQ(last_line().substr(124), " 0.0400");
}

// A step number too wide for I5 takes the blanks in front of it; a time or
// step length too wide for F8.2 or F8.4 takes the same eight characters in
// exponent form, so a long run's log still shows its steps and times.
TEST_F(BlackOilLogs, LineColumnsAndOverflows) {
  set_step(123456, 123456.0, 1234.5);
  bom_variables.ebmo = -1.0e-3;
  bom_variables.maxsg = 0.0;
  bom_variables.maxsw = 0.0;
  print_summary();
  const std::string line = last_line();
  EXPECT_EQ(line.size(), 131u);  // the line ends with the saturation field
  expect_columns(line, {{0, 12, "      123456"},
                        {16, 8, "1.23E+05"},
                        {28, 8, "1.23E+03"},
                        {61, 9, " 0.15E-03"},
                        {74, 9, "-0.10E-02"},
                        {113, 7, "  10.00"}});
}

// The count columns (Cut, Newt It, Solv It) never lose a count: one too wide
// for its three characters takes the blanks in front of it, keeping one, so
// the line keeps its layout; one too wide for that is written whole after
// one blank and moves the rest of the line right. Every line reads back,
// blank-separated, to the counts written.
TEST_F(BlackOilLogs, CountsTooWideForTheirFieldKeepTheirValue) {
  const struct {
    int cuts, iter, itersol;
    const char* columns;  // from position 36: the three count columns
    std::size_t size;
  } cases[] = {
      {1, 4, 999, "      1      4    999", 131},
      {1, 4, 1000, "      1      4   1000", 131},
      {1000, 25, 123456, "   1000     25 123456", 131},
      {1, 4, 12345678, "      1      4 12345678", 133},
  };
  for (const auto& c : cases) {
    set_step(7, 3.5, 0.5);
    auto& sha = sha_variables;
    sha.cuts = c.cuts;
    sha.iterstep = c.iter;
    sha.itersol = c.itersol;
    bom_variables.maxsg = 0.0;
    bom_variables.maxsw = 0.0;
    print_summary();
    const std::string line = last_line();
    const std::string what = "Solv It " + std::to_string(c.itersol) + ": [" + line + "]";
    EXPECT_EQ(line.substr(36, std::string(c.columns).size()), c.columns) << what;
    EXPECT_EQ(line.size(), c.size) << what;
    std::istringstream words(line);
    int step = 0, cuts = 0, iter = 0, itersol = 0;
    double time = 0.0, dt = 0.0, error = 0.0;
    words >> step >> time >> dt >> cuts >> iter >> itersol >> error;
    EXPECT_FALSE(words.fail()) << what;
    EXPECT_EQ(step, 7) << what;
    EXPECT_EQ(cuts, c.cuts) << what;
    EXPECT_EQ(iter, c.iter) << what;
    EXPECT_EQ(itersol, c.itersol) << what;
    EXPECT_EQ(error, 1.5e-4) << what;
  }
}

TEST_F(BlackOilLogs, HeadBlockOfNineLinesAfterEvery30thStep) {
  const std::size_t opening = read_lines("Data/Results/Solver.log").size();
  for (int it : {29, 30, 31, 60}) {
    set_step(it, it, 1.0);
    print_summary();
  }
  const auto lines = read_lines("Data/Results/Solver.log");
  ASSERT_EQ(lines.size(), opening + 4 + 9 + 9);
  EXPECT_EQ(lines[opening + 2], std::string(139, ' '));
  EXPECT_EQ(lines[opening + 3], std::string(139, ' '));
  EXPECT_EQ(lines[opening + 4], lines[opening - 7]);  // the summary rule
  EXPECT_EQ(lines[opening + 10], std::string(139, ' '));
  EXPECT_EQ(lines[opening + 11].substr(7, 5), "   31");
}

TEST_F(BlackOilLogs, MissingLogStopsTheRun) {
  std::filesystem::remove("Data/Results/Solver.log");
  set_step(1, 1.0, 1.0);
  EXPECT_THROW(print_summary(), RunStopped);
}

}  // namespace
}  // namespace fimres
