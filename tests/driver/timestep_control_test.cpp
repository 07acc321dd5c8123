// Step control and step growth: a rejected step is cut to a third (with the
// dtmin floor), the current level is restored and re-evaluated, and the cut
// limit ends the run with the "ERROR_NCUTS" report and a failure status;
// after a converged step dt grows by the smallest of fdt and the change
// targets over the step's largest changes, capped by dtmax.
#include "driver/timestep_control.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "addons/com_variables.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_steps.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/driver_variables.hpp"
#include "driver/time_loop.hpp"
#include "recording_models.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

using testing_models::RecordingModels;

constexpr double day = 86400.0;  // s

void reset_state() {
  test_support::reset_all_state();
}

// Two blocks (cells 1 and 2) of a compositional case with 1 hydrocarbon and
// water; level n and level k differ so that a restore is visible.
void set_compositional_levels() {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  sha.flowmodel = "CMP";
  sha.nb = 2;
  sha.nf = 2;
  sha.idv.allocate(2);
  sha.idv(1) = 1;
  sha.idv(2) = 2;
  sha.timeconv = day;
  cmp.nnoc = 1;
  cmp.press_phase_n.allocate(1, 2);
  cmp.press_phase_n = 100.0;
  cmp.press_phase_k.allocate(1, 2);
  cmp.press_phase_k = 100.0;
  cmp.mol_i_n.allocate(2, 2);
  cmp.mol_i_n = 50.0;
  cmp.mol_i_k.allocate(2, 2);
  cmp.mol_i_k = 50.0;
  cmp.temperature_n.allocate(2);
  cmp.temperature_n = 350.0;
  cmp.temperature_k.allocate(2);
  cmp.temperature_k = 350.0;
  htm_variables.total_h_n.allocate(2);
  htm_variables.total_h_n = 1.0;
  htm_variables.total_h_k.allocate(2);
  htm_variables.total_h_k = 2.0;
}

struct CutCase {
  double dt, dtmin;  // days
  int cuts, ncuts;   // cuts made before this rejection, limit
  double expected;   // dt after the cut, days (ignored when the run stops)
  bool stops;
};

TEST(TimestepControl, RejectionCutsToAThirdWithTheFloorAndTheLimit) {
  const CutCase cases[] = {
      {9.0, 1.0, 0, 5, 3.0, false}, {10.0, 5.0, 0, 5, 5.0, false},  // the floor wins over a third
      {9.0, 1.0, 1, 3, 3.0, false},  // the second cut of three allowed
      {9.0, 1.0, 2, 3, 0.0, true},   // the third rejection ends the run
      {9.0, 1.0, 0, 1, 0.0, true},   // ncuts = 1: the first rejection ends it
  };
  for (const auto& c : cases) {
    RecordingModels fakes;
    reset_state();
    set_compositional_levels();
    auto& sha = sha_variables;
    sha.dt = c.dt * day;
    sha.dtmin = c.dtmin * day;
    sha.cuts = c.cuts;
    sha.ncuts = c.ncuts;
    cmp_variables.press_phase_k(1, 2) = 90.0;
    models().cmp.timestep_control = [](std::string&) {
      bom_variables.repeat_dt = true;
      return CmpStepCheck{};
    };
    std::string report = "The variables which convergence is failing are: Pressure";
    testing::internal::CaptureStdout();
    bool stopped = false;
    try {
      timestep_control(report);
    } catch (const RunStopped& stop) {
      stopped = true;
      EXPECT_EQ(stop.code(), exit_run_failed);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string what = "dt " + std::to_string(c.dt) + " cuts " + std::to_string(c.cuts);
    ASSERT_EQ(stopped, c.stops) << what;
    EXPECT_EQ(sha.cuts, c.cuts + 1) << what;
    if (c.stops) {
      EXPECT_NE(out.find("The allowed number of cut has been exceeded!"), std::string::npos);
      EXPECT_NE(out.find("Pressure"), std::string::npos) << out;
      continue;
    }
    EXPECT_TRUE(out.empty()) << out;
    EXPECT_DOUBLE_EQ(sha.dt, c.expected * day) << what;
    EXPECT_TRUE(bom_variables.repeat_dt);
    EXPECT_EQ(cmp_variables.press_phase_k(1, 2), 100.0) << "level k restored from level n";
    EXPECT_EQ(fakes.take(), "cmp_time_k cmp_well_initialization") << what;
  }
}

TEST(TimestepControl, RestoreCoversTheThermalLevelOnlyWithTheThermalModel) {
  for (int thermal : {0, 1}) {
    RecordingModels fakes;
    reset_state();
    set_compositional_levels();
    htm_variables.active_thermal = thermal;
    spc_variables.active_spc = 1;
    sha_variables.dt = day;
    sha_variables.ncuts = 5;
    cmp_variables.temperature_k(1) = 360.0;
    cmp_variables.mol_i_k(2, 1) = 51.0;
    models().cmp.timestep_control = [&](std::string&) {
      fakes.calls.emplace_back("cmp_timestep_control");
      bom_variables.repeat_dt = true;
      return CmpStepCheck{};
    };
    std::string report;
    timestep_control(report);
    EXPECT_EQ(cmp_variables.temperature_k(1), 350.0);
    EXPECT_EQ(cmp_variables.mol_i_k(2, 1), 50.0);
    EXPECT_EQ(htm_variables.total_h_k(1), thermal != 0 ? 1.0 : 2.0);
    EXPECT_EQ(fakes.take(), thermal != 0
                                ? "cmp_timestep_control htm_timestep_control cmp_time_k htm_time_k "
                                  "spc_time_k(0) cmp_well_initialization spc_timestep_control"
                                : "cmp_timestep_control cmp_time_k spc_time_k(0) "
                                  "cmp_well_initialization spc_timestep_control");
  }
}

// The verdict of a rejection names the failed check, where, and the value,
// pressures in the case's work units (here psi: 14.5 psi per bar).
TEST(TimestepControl, RejectionVerdictNamesTheFailedCheck) {
  struct Case {
    CmpStepCheck check;
    CutReason reason;
    const char* why;
  };
  const Case cases[] = {
      {CmpStepCheck{CmpStepFault::iteration_limit, 0, 0, 21, 20, {}}, CutReason::iteration_limit,
       "Newton iteration limit: iteration 21 is above itmax = 20"},
      {CmpStepCheck{CmpStepFault::negative_pressure, 1, 0, -2.0, 0.0, {}}, CutReason::negative_pressure,
       "pressure driven below zero (-29.000 psi) in block 1 (i=1, j=1, k=1)"},
      {CmpStepCheck{CmpStepFault::not_finite, 2, 0, std::nan(""), 0.0, {}}, CutReason::not_finite,
       "a Newton step or unknown that is not a number (NaN) in block 2 (i=2, j=1, k=1)"},
  };
  for (const auto& c : cases) {
    RecordingModels fakes;
    reset_state();
    set_compositional_levels();
    auto& sha = sha_variables;
    // Two interior blocks of a 2x1x1 grid with its ghost layer (ni = 4, nj = nk = 3).
    sha.ni = 4;
    sha.nj = 3;
    sha.idv(1) = 1 + 1 + 4 * (1 + 3 * 1);
    sha.idv(2) = sha.idv(1) + 1;
    sha.nf = 36;
    sha.workunits = "FIELD";
    sha.presconv = 14.5;
    sha.dt = day;
    sha.ncuts = 5;
    models().cmp.timestep_control = [&](std::string&) {
      bom_variables.repeat_dt = true;
      return c.check;
    };
    std::string report;
    const StepVerdict verdict = timestep_control(report);
    EXPECT_TRUE(verdict.repeat);
    EXPECT_EQ(verdict.reason, c.reason);
    EXPECT_EQ(verdict.why, c.why);
  }
}

// A rejection by the black-oil step check names its test, the value, the
// limit and the block (or well), pressures in the case's work units; at the
// iteration limit it adds the miss of the last iterate that passed the
// tolerances. The notice the check gets for a cut at the limit prints the
// same reason.
TEST(TimestepControl, BlackOilVerdictNamesTheFailedTest) {
  const struct {
    BomStepCheck check;
    CutReason reason;
    const char* why;
  } cases[] = {
      {BomStepCheck{BomStepFault::iteration_limit, 0, 0, 9, 8, {}}, CutReason::iteration_limit,
       "Newton iteration limit: iteration 9 is above itmax = 8; at the last iterate that passed "
       "the tolerances the water saturation of block 1 is -0.000010, outside [0, 1]"},
      {BomStepCheck{BomStepFault::negative_pressure, 2, 0, -2.0, 0.0, {}}, CutReason::negative_pressure,
       "pressure driven below zero (-29.000 psi) in block 2 (i=2, j=1, k=1)"},
      {BomStepCheck{BomStepFault::not_finite, 2, 0, std::nan(""), 0.0, {}}, CutReason::not_finite,
       "a Newton step or unknown that is not a number (NaN) in block 2 (i=2, j=1, k=1)"},
      {BomStepCheck{BomStepFault::not_finite, 0, 7, std::nan(""), 0.0, {}}, CutReason::not_finite,
       "a Newton step or unknown that is not a number (NaN) in well 7"},
  };
  for (const auto& c : cases) {
    RecordingModels fakes;
    reset_state();
    auto& sha = sha_variables;
    sha.flowmodel = "BOM";
    // Two interior blocks of a 2x1x1 grid with its ghost layer (ni = 4, nj = nk = 3).
    sha.nb = 2;
    sha.ni = 4;
    sha.nj = 3;
    sha.idv.allocate(2);
    sha.idv(1) = 1 + 1 + 4 * (1 + 3 * 1);
    sha.idv(2) = sha.idv(1) + 1;
    sha.workunits = "FIELD";
    sha.presconv = 14.5;
    sha.timeconv = day;
    sha.dt = day;
    sha.dtmin = 0.01 * day;
    driver_variables.saturation_miss =
        "the water saturation of block 1 is -0.000010, outside [0, 1]";
    std::string notice;
    models().bom.timestep_control = [&](const BomCutLimitNotice& at_cut_limit) {
      bom_variables.repeat_dt = true;
      sha_variables.dt /= 3.0;
      testing::internal::CaptureStdout();
      at_cut_limit(c.check);
      notice = testing::internal::GetCapturedStdout();
      return c.check;
    };
    std::string report;
    const StepVerdict verdict = timestep_control(report);
    EXPECT_TRUE(verdict.repeat);
    EXPECT_EQ(verdict.reason, c.reason);
    EXPECT_EQ(verdict.why, c.why);
    EXPECT_EQ(driver_variables.last_cut, c.why);
    EXPECT_EQ(notice, "   Cut because: " + std::string(c.why) + "\n");
  }
}

TEST(TimestepControl, AcceptedStepKeepsDtAndTheLevel) {
  RecordingModels fakes;
  reset_state();
  set_compositional_levels();
  spc_variables.active_spc = 1;
  sha_variables.dt = 4.0 * day;
  cmp_variables.press_phase_k(1, 1) = 80.0;
  bom_variables.repeat_dt = true;  // left from an earlier step
  std::string report;
  timestep_control(report);
  EXPECT_FALSE(bom_variables.repeat_dt);
  EXPECT_EQ(sha_variables.dt, 4.0 * day);
  EXPECT_EQ(sha_variables.cuts, 0);
  EXPECT_EQ(cmp_variables.press_phase_k(1, 1), 80.0);
  EXPECT_EQ(fakes.take(), "cmp_timestep_control spc_timestep_control");
}

// An update that the model's limits of one update scaled back is kept: no
// cut, dt stays, the driver counts the blocks (an iterate reached by it is
// not taken as converged) and, with consoleprint "YES", one line names the
// largest change of each kind, pressures in the case's work units.
TEST(TimestepControl, LimitedUpdateIsKeptAndNamed) {
  RecordingModels fakes;
  reset_state();
  set_compositional_levels();
  auto& sha = sha_variables;
  // Two interior blocks of a 2x1x1 grid with its ghost layer (ni = 4, nj = nk = 3).
  sha.ni = 4;
  sha.nj = 3;
  sha.idv(1) = 1 + 1 + 4 * (1 + 3 * 1);
  sha.idv(2) = sha.idv(1) + 1;
  sha.workunits = "FIELD";
  sha.presconv = 14.5;
  sha.consoleprint = "YES";
  sha.dt = 4.0 * day;
  cmp_variables.maxmol = 0.05;
  models().cmp.timestep_control = [](std::string&) {
    CmpStepCheck check;
    check.limited.add_pressure(1, -30.0, 20.0);  // bar
    check.limited.add_pressure(2, 40.0, 20.0);
    check.limited.add_fraction(1, 0.25);
    return check;
  };
  std::string report;
  testing::internal::CaptureStdout();
  const StepVerdict verdict = timestep_control(report);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(verdict.repeat);
  EXPECT_FALSE(bom_variables.repeat_dt);
  EXPECT_EQ(sha.dt, 4.0 * day);
  EXPECT_EQ(sha.cuts, 0);
  EXPECT_EQ(driver_variables.limited_blocks, 3);
  EXPECT_EQ(out,
            "   Update scaled back: pressure change of 580.000 psi above 290.000 psi in block 2 "
            "(i=2, j=1, k=1) and 1 more block; mole-fraction change of 0.250000 above maxmol = "
            "0.050000 in block 1 (i=1, j=1, k=1)\n");
}

TEST(TimestepControl, BlackOilCutsByItself) {
  RecordingModels fakes;
  reset_state();
  sha_variables.flowmodel = "BOM";
  com_variables.active_com = 1;
  sha_variables.dt = 9.0;
  std::string report;
  timestep_control(report);
  EXPECT_EQ(fakes.take(), "bom_timestep_control com_timestep_control");
  EXPECT_EQ(sha_variables.dt, 9.0);
  sha_variables.flowmodel = "";
  timestep_control(report);
  EXPECT_EQ(fakes.take(), "");
  EXPECT_FALSE(bom_variables.repeat_dt);
}

TEST(RejectStep, CutsAndRestoresWithoutAskingTheModels) {
  {
    RecordingModels fakes;
    reset_state();
    set_compositional_levels();
    sha_variables.dt = 3.0;
    sha_variables.ncuts = 4;
    cmp_variables.press_phase_k(1, 1) = std::nan("");
    std::string report;
    reject_step(report, StepVerdict{true, CutReason::not_finite, "a test"});
    EXPECT_TRUE(bom_variables.repeat_dt);
    EXPECT_EQ(sha_variables.dt, 1.0);
    EXPECT_EQ(sha_variables.cuts, 1);
    EXPECT_EQ(cmp_variables.press_phase_k(1, 1), 100.0);
    EXPECT_EQ(fakes.take(), "cmp_time_k cmp_well_initialization");
  }
  {
    RecordingModels fakes;
    reset_state();
    auto& bo = bom_variables;
    sha_variables.flowmodel = "BOM";
    com_variables.active_com = 1;
    sha_variables.dt = 3.0;
    sha_variables.ncuts = 4;
    for (auto* a : {&bo.pok, &bo.pon, &bo.sgk, &bo.sgn, &bo.swk, &bo.swn}) a->allocate(2);
    bo.pon = 200.0;
    bo.sgn = 0.1;
    bo.swn = 0.2;
    bo.pok = std::nan("");
    std::string report;
    reject_step(report, StepVerdict{true, CutReason::not_finite, "a test"});
    EXPECT_TRUE(bo.repeat_dt);
    EXPECT_EQ(sha_variables.dt, 1.0);
    EXPECT_EQ(bo.pok(2), 200.0);
    EXPECT_EQ(bo.sgk(1), 0.1);
    EXPECT_EQ(bo.swk(1), 0.2);
    EXPECT_EQ(fakes.take(), "com_timestep_control bom_time_k com_time_k bom_well_initialization");
  }
}

// Growth of dt after a converged compositional step. Block 2's oil pressure
// changes by `dp`; its water moles change by `dmol` out of 100 (so its water
// fraction changes by about dmol/100).
struct GrowthCase {
  double dp, dmol;
  double dt, expected;  // days
};

TEST(TimeStep, CompositionalGrowthAndCap) {
  const GrowthCase cases[] = {
      {0.0, 0.0, 1.0, 3.0},           // no change: fdt = 3
      {5.0, 0.0, 1.0, 2.0},           // maxpre/maxpo = 10/5 limits
      {2.0, 0.0, 4.0, 12.0},          // 3·4 = 12 below dtmax
      {2.0, 0.0, 6.0, 15.0},          // 18 capped at dtmax = 15
      {10.0, 0.0, 4.0, 4.0},          // maxpo reaches maxpre: no growth
      {10.0, 0.0, 20.0, 15.0},        // no growth, but the cap still holds
      {std::nan(""), 0.0, 1.0, 3.0},  // a change that is not a number is passed over
  };
  for (const auto& c : cases) {
    RecordingModels fakes;
    reset_state();
    set_compositional_levels();
    auto& sha = sha_variables;
    sha.maxpre = 10.0;
    sha.fdt = 3.0;
    sha.dtmax = 15.0 * day;
    sha.dt = c.dt * day;
    cmp_variables.maxmol = 0.2;
    cmp_variables.press_phase_k(1, 2) += c.dp;
    cmp_variables.mol_i_k(2, 2) += c.dmol;
    time_step();
    EXPECT_DOUBLE_EQ(sha.dt, c.expected * day) << "dp " << c.dp << " dt " << c.dt;
    EXPECT_EQ(fakes.take(), "cmp_print_summary print_tolsummary");
  }
}

TEST(TimeStep, MoleFractionChangeLimitsGrowth) {
  RecordingModels fakes;
  reset_state();
  set_compositional_levels();
  auto& sha = sha_variables;
  sha.maxpre = 10.0;
  sha.fdt = 10.0;
  sha.dtmax = 100.0 * day;
  sha.dt = day;
  cmp_variables.maxmol = 0.2;
  // Block 1: 60 and 40 moles instead of 50 and 50: fractions change by 0.1.
  cmp_variables.mol_i_k(1, 1) = 60.0;
  cmp_variables.mol_i_k(2, 1) = 40.0;
  time_step();
  EXPECT_DOUBLE_EQ(cmp_variables.maxmoles, 0.1);
  EXPECT_DOUBLE_EQ(sha.dt, 2.0 * day);  // maxmol/maxmoles = 2
  EXPECT_EQ(bom_variables.maxpo, 0.0);
  EXPECT_EQ(htm_variables.maxtemperature_k, 0.0);
}

TEST(TimeStep, BlackOilGrowsOnlyBelowEveryTarget) {
  struct Case {
    double dp, dsg, dsw;
    double dt, expected;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.0, 1.0, 2.0},                // fdt = 2
      {4.0, 0.0, 0.0, 1.0, 2.0},                // 10/4 = 2.5, fdt smaller
      {0.0, 0.05, 0.0, 1.0, 1.0 * 0.1 / 0.05},  // maxsat/maxsg = 2
      {0.0, 0.0, 0.08, 1.0, 1.25},              // maxsat/maxsw = 1.25
      {0.0, 0.0, 0.0, 9.0, 10.0},               // capped at dtmax
      {0.0, 0.1, 0.0, 30.0, 30.0},  // a change at its target: unchanged, not even capped
  };
  for (const auto& c : cases) {
    RecordingModels fakes;
    reset_state();
    auto& sha = sha_variables;
    auto& bo = bom_variables;
    sha.flowmodel = "BOM";
    sha.maxpre = 10.0;
    sha.maxsat = 0.1;
    sha.fdt = 2.0;
    sha.dtmax = 10.0;
    sha.dt = c.dt;
    for (auto* a : {&bo.pok, &bo.pon, &bo.sgk, &bo.sgn, &bo.swk, &bo.swn}) a->allocate(3);
    bo.pon = 100.0;
    bo.pok = 100.0;
    bo.pok(2) += c.dp;
    bo.sgk(3) = c.dsg;
    bo.swk(1) = -c.dsw;
    time_step();
    EXPECT_DOUBLE_EQ(sha.dt, c.expected) << c.dp << " " << c.dsg << " " << c.dsw;
    EXPECT_EQ(bo.maxpo, c.dp);
    EXPECT_EQ(fakes.take(), "print_summary print_tolsummary");
  }
}

TEST(TimeStep, ThermalLargestTemperatureChange) {
  RecordingModels fakes;
  reset_state();
  set_compositional_levels();
  htm_variables.active_thermal = 1;
  sha_variables.maxpre = 10.0;
  sha_variables.fdt = 1.0;
  sha_variables.dtmax = day;
  sha_variables.dt = day;
  cmp_variables.maxmol = 0.1;
  cmp_variables.temperature_k(2) = 347.5;
  time_step();
  EXPECT_EQ(htm_variables.maxtemperature_k, 2.5);
}

}  // namespace
}  // namespace fimres
