// The time loop on every process with a fake diffusion model
// (fake_diffusion.hpp) and the real distributed solve: the steps of a
// 365-day run end exactly on the report times 0/30/91/182/365 days, grow by
// fdt or by the pressure-change target up to dtmax, leave the progress file
// at 100, print the progress line only when the whole percentage changes,
// and give the same step list on 1 and 2 processes (DECISIONS 17: the
// reference list below, to a relative 1e-8). Rejected steps are cut to a
// third, a non-finite residual cuts the step too, and at the cut limit every
// process stops with the same failure status.
//
// PETSc options of these tests, also the documented set for whole runs:
//   -ksp_type gmres -pc_type bjacobi -sub_pc_type ilu -ksp_rtol 1e-12 -ksp_max_it 1000
#include <gtest/gtest.h>
#include <petscsys.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_steps.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/convergence_measures.hpp"
#include "driver/run_modes.hpp"
#include "core/sha_variables.hpp"
#include "fake_diffusion.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "linear/comm.hpp"
#include "linear/fdjr_type.hpp"
#include "recording_models.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

using testing_models::day;
using testing_models::FakeDiffusion;
using testing_models::ModelsGuard;
using testing_models::StepRecord;

const std::vector<std::pair<std::string, std::string>> solver_options = {{"-ksp_type", "gmres"},
                                                                         {"-pc_type", "bjacobi"},
                                                                         {"-sub_pc_type", "ilu"},
                                                                         {"-ksp_rtol", "1e-12"},
                                                                         {"-ksp_max_it", "1000"}};

[[noreturn]] void throwing_hook(int code) {
  throw RunStopped(code, "stopped in the run phase");
}

// A run of init_simulation on every process in a fresh working folder (rank 0
// writes there), with the solver options set and the standard output of the
// run kept.
class TimeLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, value] : solver_options) {
      PetscOptionsSetValue(nullptr, name.c_str(), value.c_str());
    }
    previous_ = std::filesystem::current_path();
    if (comm::rank() == 0) {
      folder_ = std::filesystem::temp_directory_path() /
                ("fimres_time_loop_" + std::to_string(::getpid()));
      std::filesystem::create_directories(folder_ / "Data" / "Results");
      std::filesystem::current_path(folder_);
    }
  }
  void TearDown() override {
    for (const auto& option : solver_options) PetscOptionsClearValue(nullptr, option.first.c_str());
    set_stop_hook(nullptr);
    std::filesystem::current_path(previous_);
    if (comm::rank() == 0) std::filesystem::remove_all(folder_);
  }

  // Runs the loop from fresh state; returns the exit status of a stop (0 when
  // it completed).
  int run(FakeDiffusion& model) {
    test_support::reset_all_state();
    models() = ModelSteps{};
    model.install();
    testing::internal::CaptureStdout();
    int status = 0;
    try {
      init_simulation(&dxtol);
    } catch (const RunStopped& stop) {
      status = stop.code();
    }
    output_ = testing::internal::GetCapturedStdout();
    return status;
  }

  // Lines of the run's output that start with `prefix`.
  std::vector<std::string> lines_starting(const std::string& prefix) const {
    std::vector<std::string> found;
    std::istringstream in(output_);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
  }

  ModelsGuard guard_;
  std::string output_;

 private:
  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

// dt of every step of the 365-day run, days: the reference step list for
// every process count (computed on one process; 2 and 3 processes give the
// same list). The step after one shortened to end on a report time (days
// 30, 91, 182) takes the length asked for the shortened one.
const std::vector<double> reference_steps = {1.0,
                                             1.2271982060071662,
                                             1.8290973331097191,
                                             2.5352380343008845,
                                             3.3108492963220635,
                                             4.1702771100361158,
                                             5.1906670958922243,
                                             6.5317031325957133,
                                             4.2049697917361133,
                                             8.495175654662722,
                                             6.504824345337278,
                                             1.0,
                                             2.0,
                                             4.0,
                                             8.0,
                                             16.0,
                                             15.0,
                                             20.0,
                                             20.0,
                                             20.0,
                                             20.0,
                                             11.0,
                                             20.0,
                                             20.0,
                                             20.0,
                                             20.0,
                                             20.0,
                                             20.0,
                                             20.0,
                                             20.0,
                                             20.0,
                                             3.0};

bool passes(const StepRecord& s, double t) {
  return s.start < t && t < s.end;
}

TEST_F(TimeLoop, StepsEndOnTheReportTimesAndGrowToTheCap) {
  FakeDiffusion model;
  ASSERT_EQ(run(model), 0);
  if (comm::rank() != 0) {
    EXPECT_TRUE(output_.empty()) << output_;
    return;
  }
  const auto& steps = model.steps;
  ASSERT_EQ(steps.size(), reference_steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_NEAR(steps[i].dt / day, reference_steps[i], 1e-8 * reference_steps[i]) << "step " << i;
  }

  // Every report time is the exact end of a step, and no step passes one.
  for (double report : model.report_days) {
    if (report == 0.0) continue;
    const double t = report * day;
    EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [&](const auto& s) { return s.end == t; }))
        << report << " days";
    for (const auto& s : steps) EXPECT_FALSE(passes(s, t)) << report << " days";
  }
  EXPECT_EQ(model.reports, (std::vector<int>{2, 3, 4, 5}));
  // The restart file is written after every accepted step: a run stopped
  // anywhere resumes from its last step.
  std::vector<double> step_ends;
  for (const auto& s : steps) step_ends.push_back(s.end);
  EXPECT_EQ(model.restarts, step_ends);
  EXPECT_EQ(model.json_prints, 1);
  EXPECT_EQ(steps.back().end, 365.0 * day);
  EXPECT_EQ(sha_variables.it, static_cast<int>(steps.size()));

  // The change time at 45 days is no report time: no step passes it, a step
  // ends on it (with no report there), and the second interval starts there
  // with dtstart.
  for (const auto& s : steps) EXPECT_FALSE(passes(s, 45.0 * day));
  const auto ending =
      std::find_if(steps.begin(), steps.end(), [](const auto& s) { return s.end == 45.0 * day; });
  ASSERT_NE(ending, steps.end());
  EXPECT_EQ((ending + 1)->planned_dt, model.dtstart);

  // Growth: at most fdt a step (an interval's first step starts from
  // dtstart; one after a step shortened to end on a report time takes the
  // length asked for that one), never above dtmax, and the cap is reached.
  double largest = 0.0;
  for (std::size_t i = 1; i < steps.size(); ++i) {
    const bool first_of_interval = steps[i].planned_dt == model.dtstart;
    const bool after_report = std::any_of(model.report_days.begin(), model.report_days.end(),
                                          [&](double r) { return steps[i - 1].end == r * day; });
    if (!first_of_interval && !after_report) {
      EXPECT_LE(steps[i].planned_dt, model.fdt * steps[i - 1].dt * (1.0 + 1e-12)) << "step " << i;
    }
    EXPECT_LE(steps[i].dt, model.dtmax) << "step " << i;
    largest = std::max(largest, steps[i].dt);
  }
  EXPECT_EQ(largest, model.dtmax);
  // The pressure rose towards its steady profile.
  EXPECT_GT(model.pressure(1), model.pressure(model.nx));

  // The progress file holds 100; the progress line appears once for each
  // new whole percentage.
  std::ifstream progress("Data/Results/Percentage.dat");
  std::string content((std::istreambuf_iterator<char>(progress)), std::istreambuf_iterator<char>());
  EXPECT_EQ(trim(trim_right(content.substr(0, content.find('\n')))), "100") << content;
  std::vector<int> expected_percent;
  for (const auto& s : steps) {
    const int p = static_cast<int>(s.end * 100.0 / (365.0 * day));
    if (p != (expected_percent.empty() ? 0 : expected_percent.back()))
      expected_percent.push_back(p);
  }
  std::vector<int> printed;
  for (const auto& line : lines_starting(" Simulation advance: ")) {
    EXPECT_EQ(line.back(), '%') << line;
    printed.push_back(std::stoi(line.substr(21, 3)));
  }
  EXPECT_EQ(printed, expected_percent);
  EXPECT_EQ(lines_starting("Simulating interval [").size(), steps.size());
  EXPECT_TRUE(lines_starting("Time step will be repeated!").empty());
}

// A step shortened from far before the report time (less than half of it):
// time + dt would fall a rounding short of the report time, leaving that
// report unwritten and a next step of a few nanoseconds. The times are
// chosen so that this happens in binary floating point.
TEST_F(TimeLoop, StepShortenedFarFromTheReportTimeEndsExactlyOnIt) {
  const double start = 13663130.07464377;   // s
  const double report = 32368878.21308985;  // s
  ASSERT_NE(start + (report - start), report);
  FakeDiffusion model;
  model.start_time = start;
  model.report_days = {0.0, report / day, report / day + 10.0};
  model.change_days = {0.0};
  model.dtstart = model.dtmax = 400.0 * day;
  ASSERT_EQ(run(model), 0);
  if (comm::rank() != 0) return;
  ASSERT_EQ(model.steps.size(), 2u);
  EXPECT_EQ(model.steps[0].end, report);
  EXPECT_EQ(model.steps[1].end, report + 10.0 * day);
  EXPECT_EQ(model.reports, (std::vector<int>{2, 3}));
}

// Steps of a constant 0.1 day add up to 760320 s, while the report time
// 8.8 days converts to one rounding more: the step that ends there is not
// shortened, yet it ends on the report time, and no step of a few
// nanoseconds follows it.
TEST_F(TimeLoop, UnshortenedStepEndingARoundingShortOfTheReportTimeEndsOnIt) {
  ASSERT_GT(8.8 * day, 88 * (0.1 * day));
  FakeDiffusion model;
  model.report_days = {0.0, 8.8, 9.0};
  model.change_days = {0.0};
  model.dtstart = model.dtmax = 0.1 * day;
  ASSERT_EQ(run(model), 0);
  if (comm::rank() != 0) return;
  ASSERT_EQ(model.steps.size(), 90u);
  EXPECT_EQ(model.steps[87].end, 8.8 * day);
  for (const auto& step : model.steps) EXPECT_GT(step.dt, 0.099 * day) << step.end;
}

// A pass that starts at its last report time, or has no control interval,
// takes no step (there is no next report time to size a step against) and
// still writes the JSON results.
TEST_F(TimeLoop, NothingLeftToRunTakesNoStep) {
  struct Case {
    double start_days;
    std::vector<double> change_days;
  };
  const Case cases[] = {{10.0, {0.0}}, {12.0, {0.0, 5.0}}, {0.0, {}}};
  for (const auto& c : cases) {
    FakeDiffusion model;
    model.start_time = c.start_days * day;
    model.report_days = {0.0, 10.0};
    model.change_days = c.change_days;
    ASSERT_EQ(run(model), 0);
    if (comm::rank() != 0) continue;
    EXPECT_TRUE(model.steps.empty()) << c.start_days;
    EXPECT_EQ(model.json_prints, 1) << c.start_days;
  }
}

// A 10-day run whose third step is rejected twice.
TEST_F(TimeLoop, TwoRejectionsCutTheStepToANinthOrTheFloor) {
  for (double dtmin_days : {0.001, 0.5}) {
    FakeDiffusion model;
    model.report_days = {0.0, 10.0};
    model.change_days = {0.0};
    model.dtmin = dtmin_days * day;
    model.reject_step = 3;
    model.rejections = 2;
    ASSERT_EQ(run(model), 0);
    if (comm::rank() != 0) continue;
    const auto& step = model.steps.at(2);
    EXPECT_EQ(step.cuts, 2);
    if (dtmin_days < 0.01) {
      EXPECT_DOUBLE_EQ(step.dt, step.planned_dt / 9.0);
    } else {
      ASSERT_LT(step.planned_dt / 9.0, model.dtmin);
      EXPECT_EQ(step.dt, model.dtmin);
    }
    EXPECT_EQ(lines_starting("   Time step will be repeated!").size(), 2u) << output_;
    EXPECT_EQ(lines_starting("New sim. interval [").size(), 2u) << output_;
    EXPECT_EQ(model.steps.back().end, 10.0 * day);
  }
}

// A converged iterate whose balance does not close is not accepted: the
// Newton iteration goes on until it closes, and a step that never closes
// within itmax iterations is cut with the quantity and its miss named.
TEST_F(TimeLoop, StepIsAcceptedOnlyOnceItsBalanceCloses) {
  FakeDiffusion model;
  model.report_days = {0.0, 10.0};
  model.change_days = {0.0};
  model.miss_step = 2;
  model.miss_until_iter = 5;
  ASSERT_EQ(run(model), 0);
  if (comm::rank() == 0) {
    // The linear model converges at its second iteration; step 2 needs 5.
    EXPECT_EQ(model.accepted_iterations.at(0), 2);
    EXPECT_EQ(model.accepted_iterations.at(1), 5);
    EXPECT_EQ(model.steps.at(1).cuts, 0);
    EXPECT_TRUE(lines_starting("   Time step will be repeated!").empty()) << output_;
  }

  FakeDiffusion never;
  never.report_days = {0.0, 10.0};
  never.change_days = {0.0};
  never.miss_step = 2;
  never.miss_until_iter = 1000;
  ASSERT_EQ(run(never), 0);
  if (comm::rank() != 0) return;
  const auto& step = never.steps.at(1);
  EXPECT_EQ(step.cuts, 1);
  EXPECT_DOUBLE_EQ(step.dt, step.planned_dt / 3.0);
  const auto cut = lines_starting("   Cut because: Newton iteration limit");
  ASSERT_EQ(cut.size(), 1u) << output_;
  EXPECT_NE(cut[0].find("the balance of component P misses by 1.00E-02 of the step's throughput"),
            std::string::npos)
      << cut[0];
}

// A Newton iteration that goes round between two iterates (a source of
// x³ − 2x + 2 from x = 0, nothing stored: 0, 1, 0, 1, ...) would run to itmax
// at every length of the step; the update that reverses the last one is
// halved instead, and the step converges to the root without a cut.
TEST_F(TimeLoop, UpdateThatReversesTheLastIsHalvedAndTheStepConverges) {
  FakeDiffusion model;
  model.report_days = {0.0, 10.0};
  model.change_days = {0.0};
  model.storage = 0.0;
  model.injection = 0.0;
  model.productivity = 0.0;
  model.cycling = 1.0e-3;
  model.p_cycle = model.p_initial;
  model.itmax = 20;
  ASSERT_EQ(run(model), 0) << output_;
  if (comm::rank() != 0) return;
  EXPECT_TRUE(lines_starting("   Time step will be repeated!").empty()) << output_;
  EXPECT_EQ(lines_starting("   Update halved: it reversed the last Newton step").size(), 1u)
      << output_;
  for (const auto& step : model.steps) EXPECT_EQ(step.cuts, 0);
  EXPECT_EQ(model.steps.back().end, 10.0 * day);
  const double root = -1.7692923542386314;  // of x³ − 2x + 2
  for (int b = 1; b <= model.nx; ++b) {
    EXPECT_NEAR(model.pressure(b), model.p_initial + root, 1e-6) << b;
  }
}

TEST_F(TimeLoop, NonFiniteResidualCutsTheStep) {
  FakeDiffusion model;
  model.report_days = {0.0, 10.0};
  model.change_days = {0.0};
  model.nan_step = 2;
  ASSERT_EQ(run(model), 0);
  if (comm::rank() != 0) return;
  const auto& step = model.steps.at(1);
  EXPECT_EQ(step.cuts, 1);
  EXPECT_DOUBLE_EQ(step.dt, step.planned_dt / 3.0);
  EXPECT_EQ(lines_starting("   Time step will be repeated!").size(), 1u) << output_;
  EXPECT_EQ(model.steps.back().end, 10.0 * day);
}

// At the cut limit rank 0 prints the "ERROR_NCUTS" report and every process
// ends with the failure status instead of waiting for rank 0.
TEST_F(TimeLoop, CutLimitStopsEveryProcess) {
  set_stop_hook(&throwing_hook);
  FakeDiffusion model;
  model.report_days = {0.0, 10.0};
  model.change_days = {0.0};
  model.reject_always = true;
  model.ncuts = 3;
  EXPECT_EQ(run(model), exit_run_failed);
  if (comm::rank() != 0) {
    EXPECT_TRUE(output_.empty()) << output_;
    return;
  }
  EXPECT_EQ(lines_starting("   Time step will be repeated!").size(), 2u) << output_;
  EXPECT_EQ(lines_starting("         The allowed number of cut has been exceeded!").size(), 1u)
      << output_;
  EXPECT_EQ(lines_starting("         Dt [days] =").size(), 1u) << output_;
  EXPECT_TRUE(model.reports.empty());
  EXPECT_FALSE(std::filesystem::exists("Data/Results/Percentage.dat"));
}

// Report times a little after the step ends of a run without them cost at
// most the one short step that reaches each (DECISIONS 44): the step after
// it takes the length the step control had asked, never a regrowth from the
// short step. A report time closer than dtmin after a step end costs no step
// at all: the step that would leave that sliver ends on the report time.
TEST_F(TimeLoop, ReportTimesJustAfterStepEndsCostAtMostOneStepEach) {
  FakeDiffusion plain;
  plain.report_days = {0.0, 120.0};
  plain.change_days = {0.0};
  ASSERT_EQ(run(plain), 0);
  ASSERT_GE(plain.steps.size(), 14u);

  FakeDiffusion extra;
  extra.report_days = {0.0};
  const double after = 0.05;  // days, above dtmin (0.01 days)
  for (std::size_t k : {3u, 6u, 9u}) extra.report_days.push_back(plain.steps[k].end / day + after);
  extra.report_days.push_back(plain.steps[12].end / day + 0.001);  // below dtmin
  extra.report_days.push_back(120.0);
  extra.change_days = {0.0};
  ASSERT_EQ(run(extra), 0);
  if (comm::rank() != 0) return;
  EXPECT_LE(extra.steps.size(), plain.steps.size() + 3);
  EXPECT_EQ(extra.reports, (std::vector<int>{2, 3, 4, 5, 6}));
  for (std::size_t i = 2; i < extra.steps.size(); ++i) {
    const auto& previous = extra.steps[i - 1];
    if (previous.dt < 0.5 * day) {
      // The step after a short one asks at least what that one had asked.
      EXPECT_GE(extra.steps[i].planned_dt, extra.steps[i - 2].dt) << "step " << i;
    }
  }
  EXPECT_EQ(extra.steps.back().end, 120.0 * day);
}

// A run always advances or ends (DECISIONS 42): no step shorter than dtmin
// is taken or repeated. A step control that shrinks the step (fdt below 1)
// ends the run, as the cut limit does, once it asks for less than dtmin; a
// step that keeps failing at dtmin ends it at the first cut that cannot
// shorten it, long before ncuts. Every process ends with the failure status,
// and the report names the step length and the last cut's reason.
TEST_F(TimeLoop, NoStepShorterThanDtminIsTakenOrRepeated) {
  set_stop_hook(&throwing_hook);
  FakeDiffusion shrinking;
  shrinking.report_days = {0.0, 10.0};
  shrinking.change_days = {0.0};
  shrinking.fdt = 0.5;
  EXPECT_EQ(run(shrinking), exit_run_failed);
  if (comm::rank() == 0) {
    ASSERT_FALSE(shrinking.steps.empty());
    for (const auto& step : shrinking.steps) EXPECT_GE(step.dt, shrinking.dtmin) << step.end;
    // 1, 0.5, ... 0.015625 days: the next would be below 0.01 days.
    EXPECT_EQ(shrinking.steps.size(), 7u);
    const auto asked = lines_starting("         The step control asks for a time step of 0.007812 days, "
                                      "below dtmin = 0.010000 days");
    EXPECT_EQ(asked.size(), 1u) << output_;
    EXPECT_EQ(lines_starting("         No time step of the run was cut.").size(), 1u) << output_;
  } else {
    EXPECT_TRUE(output_.empty()) << output_;
  }

  FakeDiffusion failing;
  failing.report_days = {0.0, 10.0};
  failing.change_days = {0.0};
  failing.reject_always = true;
  failing.ncuts = 50;
  failing.dtmin = 0.1 * day;
  EXPECT_EQ(run(failing), exit_run_failed);
  if (comm::rank() != 0) return;
  EXPECT_TRUE(failing.reports.empty());
  // 1 day, then 1/3, 1/9, then 0.1 days (the floor): its cut cannot shorten it.
  EXPECT_EQ(lines_starting("   Time step will be repeated!").size(), 3u) << output_;
  EXPECT_EQ(lines_starting("         The time step of 0.100000 days failed and cannot be cut any "
                           "shorter (dtmin = 0.100000 days).")
                .size(),
            1u)
      << output_;
  EXPECT_EQ(lines_starting("         Last cut because: pressure driven below zero").size(), 1u) << output_;
  EXPECT_EQ(output_.find("The allowed number of cut has been exceeded!"), std::string::npos);
}

}  // namespace
}  // namespace fimres
