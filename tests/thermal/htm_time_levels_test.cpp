// The thermal steps of the Newton loop: the step control (a temperature
// change above maxtem, or a molar-enthalpy change above maxenth, rejects the
// update and names the first such block; a change of exactly the limit
// passes; a negative updated temperature is rejected; a temperature step
// across an edge of the water's boiling band stops just past it), the
// convergence test of the energy unknowns (a measure that is not a number
// fails, the iteration limit names the group, a step held at the boiling
// band is not converged) and the roll-over of the accepted state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../reset_all_state.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/convergence_measures.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "thermal/htm_steam_table.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_unknowns.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

constexpr int nb = 3;
constexpr int neqcmp = 3;  // one hydrocarbon: volume balance, two components
constexpr int neq = neqcmp + 1;

// Three blocks at 350 K (or 2e8 J/m3 with 1e4 mol/m3 of components), no
// change yet; maxtem 50 K, maxenth 5000 J/mol.
void set_system(const char* form) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  sha.model_form = fixed_text(form, 20);
  sha.nb = nb;
  sha.nf = nb;
  sha.idv.allocate(nb);
  for (int b = 1; b <= nb; ++b) sha.idv(b) = b;
  sha.iter = 3;
  sha.itmin = 1;
  sha.itmax = 10;
  sha.htmerror = {fixed_text("DXTOL", 20), 0.01, measure_of_kind("DXTOL")};
  cmp.nnoc = 1;
  cmp.neqcmp = neqcmp;
  cmp.numfluidphases = 3;
  cmp.n_phases = 4;
  cmp.n_faces = 6;
  cmp.temperconv = 1.0;
  htm.active_thermal = 1;
  htm.enthconv = 1.0;
  htm.maxtem = 50.0;
  htm.maxenth = 5000.0;
  auto& jac = fdjr_type::state.mymain;
  jac.neq = neq;
  for (auto* v : {&jac.yk, &jac.dk, &jac.rk, &jac.rk0, &jac.rk1, &jac.rk2}) v->allocate(nb * neq);
  for (int b = 1; b <= nb; ++b) {
    const int first = (b - 1) * neq;
    jac.yk(first + 2) = 6000.0;  // mol/m3
    jac.yk(first + 3) = 4000.0;
    jac.yk(first + neq) = keyword_is(form, "ISH") ? 2.0e8 : 350.0;
  }
  bom_variables.repeat_dt = false;
}

void set_change(int b, double change) {
  fdjr_type::state.mymain.dk((b - 1) * neq + neq) = change;
}

std::string control() {
  testing::internal::CaptureStdout();
  htm_timestep_control();
  return testing::internal::GetCapturedStdout();
}

// An energy update beyond the limits of one update is scaled back block by
// block to maxtem ("ISTH", 50 K) or maxenth ("ISH", 5000 J/mol), and the
// iteration goes on: no repeat, no line printed; the blocks are counted.
TEST(HtmStepControl, ChangesAboveTheLimitsAreScaledBack) {
  struct Case {
    const char* form;
    double change2, change3;  // energy-unknown change of blocks 2 and 3
    double kept2, kept3;      // the changes after the step control
    int limited;              // blocks scaled back
  };
  const Case cases[] = {
      {"ISTH", 50.0, -50.0, 50.0, -50.0, 0},  // exactly maxtem passes
      {"ISTH", 50.5, -80.0, 50.0, -50.0, 2},
      {"ISTH", 10.0, -360.0, 10.0, -50.0, 1},
      // 5000 J/mol of 1e4 mol/m3 is 5e7 J/m3.
      {"ISH", 5.0e7, -5.0e7, 5.0e7, -5.0e7, 0},
      {"ISH", 1.0, -5.0001e7, 1.0, -5.0e7, 1},
      {"IST", 1e9, 1e9, 1e9, 1e9, 0},  // no thermal unknown to limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " " + std::to_string(c.change2) + " " +
                 std::to_string(c.change3));
    set_system(c.form);
    set_change(2, c.change2);
    set_change(3, c.change3);
    EXPECT_EQ(control(), "");
    EXPECT_FALSE(bom_variables.repeat_dt);
    const auto& dk = fdjr_type::state.mymain.dk;
    EXPECT_DOUBLE_EQ(dk(2 * neq), c.kept2);
    EXPECT_DOUBLE_EQ(dk(3 * neq), c.kept3);
    EXPECT_EQ(htm_limited_updates_k, c.limited);
  }
}

TEST(HtmStepControl, NegativeTemperatureIsRejected) {
  set_system("ISTH");
  // Block 3 at 30 K falls by 40 K, within maxtem, to -10 K.
  fdjr_type::state.mymain.yk(3 * neq) = 30.0;
  set_change(3, -40.0);
  const std::string out = control();
  EXPECT_TRUE(bom_variables.repeat_dt);
  EXPECT_EQ(out.rfind(" Temperature change will result in negative temperature:", 0), 0u) << out;
  EXPECT_NE(out.find("-10.0"), std::string::npos) << out;
}

TEST(HtmStepControl, AnEarlierRejectionIsKept) {
  set_system("ISTH");
  bom_variables.repeat_dt = true;
  set_change(1, 500.0);
  EXPECT_EQ(control(), "");
  EXPECT_TRUE(bom_variables.repeat_dt);
}

// With the steam table's water ("ISTH", eosversion "1") at 100 bar, where
// the table puts the boiling band at 583.15 to 584.15 K: a temperature step
// that crosses an edge of the band (at the updated pressure) ends 0.001 K
// past the first edge it crosses; a step within one region is left alone.
// The iterate is then not converged, however small the held step.
TEST(HtmStepControl, StepsStopJustPastTheBoilingBand) {
  struct Case {
    double t0, change;  // K, block 2
    double held;        // K, the updated temperature; 0: the step is left alone
  };
  const Case cases[] = {
      {400.0, 20.0, 0.0},         // liquid
      {560.0, 40.0, 583.151},     // liquid into the band
      {570.0, 40.0, 583.151},     // liquid across the whole band: to its start
      {583.5, 10.0, 584.151},     // the band into steam
      {600.0, -30.0, 584.149},    // steam into the band
      {583.5, -10.0, 583.149},    // the band into liquid
      {583.6, 0.3, 0.0},          // within the band
      {583.149, 0.002, 583.151},  // a small step into the band
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.t0) + " K by " + std::to_string(c.change) + " K");
    set_system("ISTH");
    auto& cmp = cmp_variables;
    cmp.eosversion = fixed_text("1", 20);
    cmp.mww.allocate(1, cmp.nnoc + 2);
    cmp.mww(1, cmp.nnoc + 1) = 0.018015;
    htm_steam_properties_initialization();
    htm_variables.maxtem = 500.0;
    auto& jac = fdjr_type::state.mymain;
    for (int b = 1; b <= nb; ++b) jac.yk((b - 1) * neq + 1) = 99.0;  // bar
    jac.dk(neq + 1) = 1.0;  // block 2 moves to 100 bar
    jac.yk(2 * neq) = c.t0;
    set_change(2, c.change);
    EXPECT_EQ(control(), "");
    EXPECT_FALSE(bom_variables.repeat_dt);
    const double updated = c.t0 + jac.dk(2 * neq);
    if (c.held == 0.0) {
      EXPECT_EQ(jac.dk(2 * neq), c.change);
      EXPECT_EQ(htm_variables.boiling_steps_held, 0);
    } else {
      EXPECT_NEAR(updated, c.held, 1e-4);
      EXPECT_EQ(htm_variables.boiling_steps_held, 1);
    }
    bool converged = true;
    std::string report;
    htm_errorbyvariable(converged, report);
    if (c.held != 0.0) EXPECT_FALSE(converged);
  }
  // At the iteration limit a held step that the measure passes says so.
  set_system("ISTH");
  sha_variables.iter = sha_variables.itmax;
  htm_variables.boiling_steps_held = 2;
  bool converged = true;
  std::string report = "The variables which convergence is failing are:";
  htm_errorbyvariable(converged, report);
  EXPECT_FALSE(converged);
  EXPECT_EQ(std::string(trim_right(report)),
            "The variables which convergence is failing are:, Temperature steps held at the "
            "boiling band in 2 blocks");
}

TEST(HtmConvergence, TestOfTheEnergyUnknowns) {
  struct Case {
    const char* form;
    int iter;
    double change;  // of block 2
    bool converged;
    const char* named;  // the failure text's entry at the iteration limit, "" for none
  };
  const Case cases[] = {
      {"ISTH", 3, 0.005, true, ""},
      {"ISTH", 3, 0.02, false, ""},
      {"ISTH", 10, 0.02, false, ", Temperature with error: 0.020"},
      {"ISH", 10, 0.02, false, ", Enthalpy with error: 0.020"},
      {"ISTH", 3, std::nan(""), false, ""},  // not a number never passes
      {"ISTH", 10, std::nan(""), false, ", Temperature with error: NaN"},
  };
  for (const auto& c : cases) {
    set_system(c.form);
    sha_variables.iter = c.iter;
    set_change(2, c.change);
    bool converged = true;
    std::string report = fixed_text("The variables which convergence is failing are: ", 2000);
    htm_errorbyvariable(converged, report);
    EXPECT_EQ(converged, c.converged) << c.form << " " << c.change;
    const std::string text(trim_right(report));
    EXPECT_EQ(text, "The variables which convergence is failing are:" + std::string(c.named))
        << c.form << " " << c.change;
    EXPECT_EQ(report.size(), 2000u);
  }
  // Before itmin iterations the group has not converged, whatever its change.
  set_system("ISTH");
  sha_variables.itmin = 4;
  bool converged = true;
  std::string report;
  htm_errorbyvariable(converged, report);
  EXPECT_FALSE(converged);
}

TEST(HtmTimeLevels, AcceptedStateBecomesTheOldLevel) {
  set_system("ISTH");
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  htm_dim_variables();
  cmp.temperature_k.allocate(nb);
  cmp.temperature_n.allocate(nb);
  for (int c = 1; c <= nb; ++c) {
    cmp.temperature_k(c) = 400.0 + c;
    htm.total_h_k(c) = 1e8 * c;
    htm.ob_lossing_k(c) = c % 2;
    htm.ob_p_k(c) = -1.0 * c;
    htm.ob_q_k(c) = 2.0 * c;
  }
  htm_update_solution();
  for (int c = 1; c <= nb; ++c) {
    EXPECT_EQ(cmp.temperature_n(c), 400.0 + c);
    EXPECT_EQ(htm.total_h_n(c), 1e8 * c);
    EXPECT_EQ(htm.ob_lossing_n(c), c % 2);
    EXPECT_EQ(htm.ob_p_n(c), -1.0 * c);
    EXPECT_EQ(htm.ob_q_n(c), 2.0 * c);
  }
}

}  // namespace
}  // namespace fimres
