// The compositional Newton step checks and convergence test: which steps are
// repeated shorter, which updates are scaled back to the limits of one
// update and kept, how rate wells are held at their bottom-hole pressure
// limits during the iteration and switched only from a converged state
// (each well judged on its own values, the Jacobian's well set rebuilt once),
// which variable groups fail their tolerances, and the exact failure text
// written at the last allowed iteration.
#include "compositional/cmp_step_control.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "cmp_grid_case.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_time_levels.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/convergence_measures.hpp"
#include "core/pwf_limit.hpp"
#include "core/sha_variables.hpp"
#include "driver/well_schedule.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres {
namespace {

using cmp_grid_case::CurrentWell;

constexpr int nnoc = 2;                         // components 1, 2 and water 3
constexpr int neq = nnoc + 2;                   // unknowns per block: pressure and three amounts
constexpr double min_pwf = 1.0132499933242798;  // bar
constexpr double max_pwf = 690.0;               // bar
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const std::string header = "The variables which convergence is failing are: ";

struct WellSpec {
  const char* type;
  const char* mode;
  int number;  // well number in the schedule
};

// A 3 x 2 x 1 grid (6 blocks) with the given current wells, well i
// perforating block i, installed in the main Jacobian. Every block holds
// 100 bar and amounts 100, 50, 200 mol/m3; every rate well 50 bar; the step
// is zero. Limits: maxpre 10 bar, maxmol 0.01, itmax 8, itmin 1.
void set_up(const std::vector<WellSpec>& wells) {
  cmp_grid_case::make_cmp_grid({{"CART", 3, 2, 1, {}, {}}, 10.0, 10.0, 5.0, nnoc});
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  bom_variables.repeat_dt = false;
  std::vector<CurrentWell> current;
  for (std::size_t i = 0; i < wells.size(); ++i) {
    current.push_back({wells[i].type, wells[i].mode, sha.idv(static_cast<int>(i) + 1)});
  }
  cmp_grid_case::set_current_wells(current);
  sha.nwells = 0;
  for (auto* a : {&sha.vsop, &sha.vsop1, &sha.vsop2}) a->allocate(sha.nw);
  for (int i = 1; i <= sha.nw; ++i) {
    sha.well(i) = wells[static_cast<std::size_t>(i - 1)].number;
    sha.nwells = std::max(sha.nwells, sha.well(i));
    sha.vsop(i) = sha.vsop1(i) = 1e-3;  // m3/s
    sha.vsop2(i) = 2e-3;
  }
  fdjr_type::fdjr_init(neq, sha.idv, sha.le, sha.lw, sha.ln, sha.ls, sha.lt, sha.lb, "CMP");
  fdjr_type::fdjr_well(sha.nw, sha.typew, sha.wsop, sha.nbpw, sha.idbw);

  sha.iter = 3;
  sha.itmin = 1;
  sha.itmax = 8;
  sha.maxpre = 10.0;  // bar
  sha.min_pwf = min_pwf;
  sha.max_pwf = max_pwf;
  sha.presconv = 1.0;
  sha.workunits = fixed_text("SI", 20);
  sha.consoleprint = fixed_text("NOT", 20);
  cmp.maxmol = 0.01;
  cmp.errorthreshold = 1e-4;
  cmp.cm_name.allocate(nnoc + 1);
  cmp.cm_name(1) = fixed_text("C1", 14);
  cmp.cm_name(2) = fixed_text("NC4", 14);
  cmp.cm_name(3) = fixed_text("Water", 14);

  auto& jac = fdjr_type::state.mymain;
  for (int b = 1; b <= sha.nb; ++b) {
    const int first = (b - 1) * neq + 1;
    jac.yk(first) = 100.0;      // bar
    jac.yk(first + 1) = 100.0;  // mol/m3
    jac.yk(first + 2) = 50.0;
    jac.yk(first + 3) = 200.0;
  }
  for (int k = sha.nb * neq + 1; k <= jac.n; ++k) jac.yk(k) = 50.0;  // bar
  jac.dk.fill(0.0);
}

// Row of the unknown `entry` (0 pressure, 1..3 amounts) of block b.
int row(int b, int entry) {
  return (b - 1) * neq + 1 + entry;
}

// Row of the j-th rate well's bottom-hole pressure.
int well_row(int j) {
  return sha_variables.nb * neq + j;
}

// ---------------------------------------------------------------------------
// Step control: checks on the blocks

struct BlockStepCase {
  const char* name;
  int iter;
  int block, entry;    // the changed unknown
  double value, step;  // its value in yk and its step in dk (value < 0: keep yk)
  bool repeat;
  double kept = nan;  // its step after the check when the step goes on (nan: the step itself)
};

void PrintTo(const BlockStepCase& c, std::ostream* os) {
  *os << c.name;
}

// Every block holds 100 bar: one update may change its pressure by maxpre
// (10 bar) or 0.3 of its pressure (30 bar), whichever is larger.
const BlockStepCase block_step_cases[] = {
    {"zero_step_accepted", 3, 1, 0, -1.0, 0.0, false},
    {"last_allowed_iteration_accepted", 8, 1, 0, -1.0, 0.0, false},
    {"iteration_past_itmax_repeats", 9, 1, 0, -1.0, 0.0, true},
    {"pressure_change_at_maxpre_accepted", 3, 4, 0, -1.0, -10.0, false},
    {"pressure_change_within_the_share_of_the_pressure_kept", 3, 4, 0, -1.0, 25.0, false},
    {"pressure_change_above_the_share_scaled_back", 3, 4, 0, -1.0, 45.0, false, 30.0},
    {"pressure_drop_above_the_share_scaled_back", 3, 1, 0, -1.0, -60.0, false, -30.0},
    // At 20 bar the share (6 bar) is below maxpre: maxpre limits.
    {"low_pressure_step_scaled_to_maxpre", 3, 2, 0, 20.0, -15.0, false, -10.0},
    {"pressure_step_not_a_number_repeats", 3, 6, 0, -1.0, nan, true},
    // 100 -> 103 of 350 mol/m3: the fraction moves by about 0.0061.
    {"composition_change_within_maxmol", 3, 5, 1, -1.0, 3.0, false},
    {"amount_step_not_a_number_repeats", 3, 2, 3, -1.0, nan, true},
    // 1e-3 driven to -100 counts as 1e-20: a fraction change of about 4e-6
    // (as -100 it would be about 0.67).
    {"amount_driven_negative_counts_as_tiny", 3, 3, 1, 1e-3, -100.001, false},
    {"pressure_driven_below_zero_repeats", 3, 2, 0, 0.5, -1.0, true},
    {"pressure_driven_to_zero_accepted", 3, 2, 0, 0.5, -0.5, false},
    // Scaled back to maxpre, the step still drives the pressure below zero.
    {"scaled_step_still_below_zero_repeats", 3, 2, 0, 5.0, -16.0, true},
};

class CmpStepControlBlocks : public testing::TestWithParam<BlockStepCase> {};

TEST_P(CmpStepControlBlocks, RepeatsOnlyFailingStepsAndLimitsTheOthers) {
  const BlockStepCase& c = GetParam();
  set_up({{"PRODUCER", "QOSC", 1}});
  auto& jac = fdjr_type::state.mymain;
  sha_variables.iter = c.iter;
  if (c.value >= 0.0) jac.yk(row(c.block, c.entry)) = c.value;
  jac.dk(row(c.block, c.entry)) = c.step;
  std::string report = header;

  const CmpStepCheck check = cmp_timestep_control(report);

  EXPECT_EQ(bom_variables.repeat_dt, c.repeat);
  EXPECT_EQ(check.rejected(), c.repeat);
  EXPECT_EQ(report, header);
  EXPECT_EQ(sha_variables.wsop(1), "QOSC");
  if (c.repeat) return;
  const double kept = std::isnan(c.kept) ? c.step : c.kept;
  EXPECT_DOUBLE_EQ(jac.dk(row(c.block, c.entry)), kept);
  EXPECT_EQ(check.limited.pressure_blocks, std::isnan(c.kept) ? 0 : 1);
  if (!std::isnan(c.kept)) {
    EXPECT_EQ(check.limited.pressure.at, c.block);
    EXPECT_EQ(check.limited.pressure.value, std::abs(c.step));
    EXPECT_DOUBLE_EQ(check.limited.pressure_limit, std::abs(c.kept));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CmpStepControlBlocks, testing::ValuesIn(block_step_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The largest change of block b's overall mole fractions from yk to yk + dk.
double fraction_change(int b) {
  const auto& jac = fdjr_type::state.mymain;
  double total = 0.0, updated = 0.0;
  for (int k = 1; k <= nnoc + 1; ++k) {
    total += jac.yk(row(b, k));
    updated += jac.yk(row(b, k)) + jac.dk(row(b, k));
  }
  double largest = 0.0;
  for (int k = 1; k <= nnoc + 1; ++k) {
    largest = std::max(largest, std::abs((jac.yk(row(b, k)) + jac.dk(row(b, k))) / updated -
                                         jac.yk(row(b, k)) / total));
  }
  return largest;
}

// An update that moves a block's mole fractions by more than maxmol is not
// thrown away: the block's amount steps are scaled back together, keeping
// their direction, until the fractions move by maxmol; its pressure step and
// the other blocks' steps stay as they are, and the iteration goes on.
TEST(CmpStepControl, CompositionChangeAboveMaxmolIsScaledBackBlockByBlock) {
  set_up({{"PRODUCER", "QOSC", 1}});
  auto& jac = fdjr_type::state.mymain;
  const std::vector<double> steps = {10.0, -20.0, 15.0};  // mol/m3 of block 5's components
  for (int k = 1; k <= nnoc + 1; ++k) jac.dk(row(5, k)) = steps[static_cast<std::size_t>(k - 1)];
  jac.dk(row(5, 0)) = 4.0;  // bar, within the limit
  jac.dk(row(2, 1)) = 3.0;  // block 2 moves by about 0.0061, within maxmol
  const double asked = fraction_change(5);
  ASSERT_GT(asked, 0.01);
  std::string report;

  const CmpStepCheck check = cmp_timestep_control(report);

  EXPECT_FALSE(check.rejected());
  EXPECT_FALSE(bom_variables.repeat_dt);
  EXPECT_NEAR(fraction_change(5), 0.01, 1e-12);
  const double share = jac.dk(row(5, 1)) / steps[0];
  EXPECT_GT(share, 0.0);
  EXPECT_LT(share, 1.0);
  for (int k = 2; k <= nnoc + 1; ++k) {
    EXPECT_DOUBLE_EQ(jac.dk(row(5, k)), share * steps[static_cast<std::size_t>(k - 1)]);
  }
  EXPECT_EQ(jac.dk(row(5, 0)), 4.0);
  EXPECT_EQ(jac.dk(row(2, 1)), 3.0);
  EXPECT_EQ(check.limited.fraction_blocks, 1);
  EXPECT_EQ(check.limited.fraction.at, 5);
  EXPECT_EQ(check.limited.fraction.value, asked);
  EXPECT_EQ(check.limited.pressure_blocks, 0);
}

// A repeat already asked for stays, and nothing else is judged: a well that
// would switch keeps its mode.
TEST(CmpStepControl, RepeatSetOnEntryIsKept) {
  set_up({{"PRODUCER", "QOSC", 1}});
  auto& jac = fdjr_type::state.mymain;
  jac.dk(well_row(1)) = -60.0;
  bom_variables.repeat_dt = true;
  std::string report;

  cmp_timestep_control(report);

  EXPECT_TRUE(bom_variables.repeat_dt);
  EXPECT_EQ(sha_variables.wsop(1), "QOSC");
}

// ---------------------------------------------------------------------------
// Step control: rate wells at the lowest bottom-hole pressure

// The update of a rate well's bottom-hole pressure never goes below min_pwf:
// it is cut back to hold the well there, the well is marked held, and no well
// changes mode during the iteration.
struct WellLimitCase {
  const char* name;
  std::vector<WellSpec> wells;
  std::vector<double> steps;  // dk of the rate wells' unknowns, in order
  std::vector<int> held;      // expected held flag of each current well
  bool repeat;
  double first_pwf = 50.0;  // bar, yk of the first rate well (the others 50)
};

void PrintTo(const WellLimitCase& c, std::ostream* os) {
  *os << c.name;
}

const WellLimitCase well_limit_cases[] = {
    {"producer_above_min_pwf_free", {{"PRODUCER", "QOSC", 1}}, {-48.9}, {0}, false},
    {"producer_at_min_pwf_exactly_held", {{"PRODUCER", "QOSC", 1}}, {0.0}, {1}, false, min_pwf},
    {"producer_just_above_min_pwf_free",
     {{"PRODUCER", "QOSC", 1}},
     {0.0},
     {0},
     false,
     min_pwf*(1.0 + 1e-9)},
    // The pinned update lands on the limit give or take its rounding.
    {"producer_at_min_pwf_within_rounding_held",
     {{"PRODUCER", "QOSC", 1}},
     {0.0},
     {1},
     false,
     std::nextafter(min_pwf, 2.0)},
    // An injector's pressure is limited above too, a producer's is not.
    {"injector_above_max_pwf_held", {{"INJECTOR", "QGSC", 1}}, {700.0}, {1}, false},
    {"injector_at_max_pwf_exactly_held", {{"INJECTOR", "QWSC", 1}}, {0.0}, {1}, false, max_pwf},
    {"injector_just_below_max_pwf_free",
     {{"INJECTOR", "QWSC", 1}},
     {0.0},
     {0},
     false,
     max_pwf*(1.0 - 1e-9)},
    {"producer_above_max_pwf_free", {{"PRODUCER", "QOSC", 1}}, {700.0}, {0}, false},
    {"producer_below_min_pwf_held", {{"PRODUCER", "QGSC", 1}}, {-60.0}, {1}, false},
    {"injector_below_min_pwf_held", {{"INJECTOR", "QGSC", 1}}, {-49.5}, {1}, false},
    {"each_well_judged_on_its_own_values",
     {{"PRODUCER", "QOSC", 1}, {"INJECTOR", "QWSC", 2}, {"PRODUCER", "QLSC", 3}},
     {-10.0, -60.0, -70.0},
     {0, 1, 1},
     false},
    {"pressure_and_shut_wells_are_not_judged",
     {{"PRODUCER", "BHFP", 1}, {"INJECTOR", "SHUT", 2}, {"PRODUCER", "QOSC", 3}},
     {-60.0},
     {0, 0, 1},
     false},
    {"well_step_not_a_number_repeats", {{"PRODUCER", "QOSC", 1}}, {nan}, {0}, true},
};

class CmpStepControlWells : public testing::TestWithParam<WellLimitCase> {};

TEST_P(CmpStepControlWells, HoldsWellsAtTheirLimitsWithoutSwitching) {
  const WellLimitCase& c = GetParam();
  set_up(c.wells);
  const auto& sha = sha_variables;
  auto& jac = fdjr_type::state.mymain;
  const int unknowns = jac.n;
  if (!c.steps.empty()) jac.yk(well_row(1)) = c.first_pwf;
  for (std::size_t j = 0; j < c.steps.size(); ++j) {
    jac.dk(well_row(static_cast<int>(j) + 1)) = c.steps[j];
  }
  std::string report;

  cmp_timestep_control(report);

  EXPECT_EQ(bom_variables.repeat_dt, c.repeat);
  EXPECT_EQ(jac.n, unknowns) << "the well set was rebuilt";
  int j = 0;
  for (int i = 1; i <= sha.nw; ++i) {
    const auto& expected = c.wells[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(trim_right(sha.wsop(i)), expected.mode) << "well " << i;
    EXPECT_EQ(pwf_is_held(i), c.held[static_cast<std::size_t>(i - 1)] != 0) << "well " << i;
    if (keyword_is(expected.mode, "BHFP") || keyword_is(expected.mode, "SHUT")) continue;
    ++j;
    const double updated = jac.yk(well_row(j)) + jac.dk(well_row(j));
    if (pwf_is_held(i)) {
      EXPECT_NEAR(updated, pwf_held_value(i), 1e-12) << "well " << i;
    } else if (!c.repeat) {
      EXPECT_EQ(jac.dk(well_row(j)), c.steps[static_cast<std::size_t>(j - 1)]) << "well " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CmpStepControlWells, testing::ValuesIn(well_limit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A converged state that still holds wells at min_pwf switches them, each on
// its own flag: a producer to "BHFP" at min_pwf for the rest of the interval,
// an injector shut; the Jacobian's well set follows, and no well stays held.
TEST(CmpStepControl, ConvergedStateSwitchesTheHeldWellsOnly) {
  set_up({{"PRODUCER", "QOSC", 1}, {"INJECTOR", "QWSC", 2}, {"PRODUCER", "QLSC", 3},
          {"INJECTOR", "QGSC", 4}});
  auto& sha = sha_variables;
  auto& jac = fdjr_type::state.mymain;
  for (int j = 1; j <= 4; ++j) jac.dk(well_row(j)) = j == 1 || j == 4 ? -60.0 : -10.0;
  std::string report;
  cmp_timestep_control(report);
  ASSERT_FALSE(bom_variables.repeat_dt);

  EXPECT_EQ(switch_wells_held_at_pwf_limits(), 2);

  const char* modes[] = {"BHFP", "QWSC", "QLSC", "SHUT"};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(trim_right(sha.wsop(i)), modes[i - 1]) << "well " << i;
    EXPECT_EQ(trim_right(fdjr_type::state.wsop(i)), modes[i - 1]) << "well " << i;
    EXPECT_FALSE(pwf_is_held(i)) << "well " << i;
  }
  EXPECT_EQ(sha.vsop(1), min_pwf);
  EXPECT_EQ(sha.vsop1(1), min_pwf);
  EXPECT_EQ(sha.vsop2(1), min_pwf);
  EXPECT_EQ(sha.vsop(3), 1e-3);
  EXPECT_EQ(jac.n, sha.nb * neq + 2);
  // Nothing held: nothing switches.
  EXPECT_EQ(switch_wells_held_at_pwf_limits(), 0);
}

// An injector held at max_pwf by a converged state goes to "BHFP" there for
// the rest of the interval, with its warning.
TEST(CmpStepControl, InjectorHeldAtTheUpperLimitSwitchesToIt) {
  set_up({{"INJECTOR", "QGSC", 3}});
  auto& sha = sha_variables;
  sha.consoleprint = fixed_text("YES", 20);
  fdjr_type::state.mymain.dk(well_row(1)) = 900.0;
  std::string report;
  cmp_timestep_control(report);
  ASSERT_TRUE(pwf_is_held_at_upper_limit(1));
  testing::internal::CaptureStdout();
  EXPECT_EQ(switch_wells_held_at_pwf_limits(), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(trim_right(sha.wsop(1)), "BHFP");
  EXPECT_EQ(sha.vsop(1), max_pwf);
  EXPECT_EQ(sha.vsop1(1), max_pwf);
  EXPECT_EQ(sha.vsop2(1), max_pwf);
  EXPECT_NE(out.find("The pwf of the well 3 has reached"), std::string::npos) << out;
  EXPECT_NE(out.find("a value higher than   6.900000E+002"), std::string::npos) << out;
}

// An iterate that holds a well at min_pwf and lets it go again in the next
// iteration leaves the well free: only the last update counts.
TEST(CmpStepControl, WellReleasedByALaterUpdateIsNotSwitched) {
  set_up({{"PRODUCER", "QOSC", 1}});
  auto& jac = fdjr_type::state.mymain;
  std::string report;
  jac.dk(well_row(1)) = -60.0;
  cmp_timestep_control(report);
  ASSERT_TRUE(pwf_is_held(1));
  jac.yk(well_row(1)) += jac.dk(well_row(1));
  jac.dk(well_row(1)) = 5.0;
  cmp_timestep_control(report);
  EXPECT_FALSE(pwf_is_held(1));
  EXPECT_EQ(switch_wells_held_at_pwf_limits(), 0);
  EXPECT_EQ(trim_right(sha_variables.wsop(1)), "QOSC");
}

// The warnings of a switch name the well by its number in the schedule, not
// by its position among the current wells, and show only with console output
// on.
struct WellMessageCase {
  const char* name;
  const char* type;
  const char* console;
  std::vector<std::string> lines;  // expected in the output, in order
};

void PrintTo(const WellMessageCase& c, std::ostream* os) {
  *os << c.name;
}

const WellMessageCase well_message_cases[] = {
    {"producer",
     "PRODUCER",
     "YES",
     {"WARNING", "The pwf of the well 7 has reached",
      "the operative condition of the well will be changed to constant"}},
    {"injector",
     "INJECTOR",
     "YES",
     {"WARNING", "The pwf of the well 7 is not enough",
      "to inject fluids. The well is going to set shutted"}},
    {"producer_console_off", "PRODUCER", "NOT", {}},
    {"injector_console_off", "INJECTOR", "NOT", {}},
};

class CmpStepControlMessages : public testing::TestWithParam<WellMessageCase> {};

TEST_P(CmpStepControlMessages, NameTheWellByItsNumber) {
  const WellMessageCase& c = GetParam();
  // Well number 7 is the second current well.
  set_up({{"PRODUCER", "BHFP", 4}, {c.type, "QOSC", 7}});
  sha_variables.consoleprint = fixed_text(c.console, 20);
  fdjr_type::state.mymain.dk(well_row(1)) = -55.0;
  std::string report;

  testing::internal::CaptureStdout();
  cmp_timestep_control(report);
  const std::string quiet = testing::internal::GetCapturedStdout();
  EXPECT_EQ(quiet, "") << "a held well is not reported while the iteration goes on";
  testing::internal::CaptureStdout();
  EXPECT_EQ(switch_wells_held_at_pwf_limits(), 1);
  const std::string out = testing::internal::GetCapturedStdout();

  if (c.lines.empty()) {
    EXPECT_EQ(out, "");
    return;
  }
  std::size_t from = 0;
  for (const std::string& line : c.lines) {
    const std::size_t at = out.find(line, from);
    ASSERT_NE(at, std::string::npos) << "missing \"" << line << "\" in:\n" << out;
    from = at + line.size();
  }
  EXPECT_EQ(out.find("well 2 "), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Cases, CmpStepControlMessages, testing::ValuesIn(well_message_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Convergence test

// Tolerances of the three groups: pressures and amounts by the largest
// Newton step ("DXTOL"), bottom-hole pressures by the largest residual
// ("INFTOL").
void set_tolerances(double po, double cm, double pwf) {
  auto& sha = sha_variables;
  sha.poerror = {fixed_text("DXTOL", 20), po, dxtol};
  sha.cmerror = {fixed_text("DXTOL", 20), cm, dxtol};
  sha.pwferror = {fixed_text("INFTOL", 20), pwf, inftol};
}

// The well rows follow the blocks, whose count is known only once the grid
// is set up: a table names the j-th rate well's row as rate_well(j).
constexpr int rate_well(int j) {
  return -j;
}

struct Change {
  int row;  // row of yk, dk or rk, or rate_well(j)
  double value;
  enum { step, unknown, residual } vector = step;
};

struct ConvergenceCase {
  const char* name;
  int iter;
  std::vector<Change> changes;
  bool converged;
  std::string appended;  // failure text after the header (at iter >= itmax)
  int unconverged_flashes = 0;  // of the iteration's sweep
  int out_of_range_fractions = 0;  // blocks of the sweep with a phase fraction outside [0, 1]
};

void PrintTo(const ConvergenceCase& c, std::ostream* os) {
  *os << c.name;
}

// Rows: block b's pressure is row(b, 0), component k row(b, k); the rate
// well (number 7, second current well) is rate_well(1).
const ConvergenceCase convergence_cases[] = {
    {"all_groups_within_tolerance",
     8,
     {{row(1, 0), 1e-3}, {row(2, 1), -1e-4}, {rate_well(1), 0.5, Change::residual}},
     true,
     ""},
    {"pressure_fails_before_itmax_without_text", 5, {{row(3, 0), 0.25}}, false, ""},
    {"pressure_fails_at_itmax",
     8,
     {{row(3, 0), -2.5}},
     false,
     ", Block Pressure with error: 2.500"},
    {"pressure_fails_past_itmax",
     9,
     {{row(3, 0), 2.5}},
     false,
     ", Block Pressure with error: 2.500"},
    {"measure_of_a_million_overflows_the_field",
     8,
     {{row(3, 0), 1e6}},
     false,
     ", Block Pressure with error: **********"},
    {"largest_measure_that_fits",
     8,
     {{row(3, 0), 999999.999}},
     false,
     ", Block Pressure with error: 999999.999"},
    {"pressure_step_not_a_number_fails",
     8,
     {{row(1, 0), nan}},
     false,
     ", Block Pressure with error: NaN"},
    {"component_fails_by_trimmed_name",
     8,
     {{row(2, 2), 0.02}},
     false,
     ", NC4 Moles with error: 0.020"},
    {"components_fail_in_order",
     8,
     {{row(2, 3), 0.5}, {row(6, 1), -0.125}},
     false,
     ", C1 Moles with error: 0.125, Water Moles with error: 0.500"},
    {"component_step_not_a_number_fails",
     8,
     {{row(4, 1), nan}},
     false,
     ", C1 Moles with error: NaN"},
    {"well_fails_by_its_number",
     8,
     {{rate_well(1), -3.0, Change::residual}},
     false,
     ", Well 7 Borehole pressure with error: 3.000"},
    {"well_step_not_a_number_fails",
     8,
     {{rate_well(1), nan}},
     false,
     ", Well 7 Borehole pressure with error: NaN"},
    {"groups_appended_in_order",
     8,
     {{rate_well(1), 2.0, Change::residual}, {row(5, 1), 0.01}, {row(1, 0), 0.5}},
     false,
     ", Block Pressure with error: 0.500, C1 Moles with error: 0.010, Well 7 Borehole pressure "
     "with error: 2.000"},
    // An update assembled from a flash that stopped unconverged is never
    // accepted, even when every group is within its tolerance.
    {"unconverged_flash_refuses_convergence", 5, {{row(1, 0), 1e-3}}, false, "", 1},
    {"unconverged_flashes_named_at_itmax",
     8,
     {{row(1, 0), 1e-3}},
     false,
     ", Flash not converged in 2 block(s)",
     2},
    {"unconverged_flash_after_the_failing_groups",
     8,
     {{row(3, 0), 2.5}},
     false,
     ", Block Pressure with error: 2.500, Flash not converged in 1 block(s)",
     1},
    // Nor is one assembled from a split with a phase fraction outside [0, 1].
    {"fraction_outside_refuses_convergence", 5, {{row(1, 0), 1e-3}}, false, "", 0, 1},
    {"fractions_outside_named_at_itmax",
     8,
     {{row(1, 0), 1e-3}},
     false,
     ", Flash not converged in 1 block(s), Phase fraction outside [0, 1] in 3 block(s)",
     1,
     3},
};

class CmpErrorByVariable : public testing::TestWithParam<ConvergenceCase> {};

TEST_P(CmpErrorByVariable, FailingGroupsAndTheirText) {
  const ConvergenceCase& c = GetParam();
  // A pressure well (tested never) before the rate well number 7.
  set_up({{"PRODUCER", "BHFP", 3}, {"PRODUCER", "QOSC", 7}});
  set_tolerances(1e-2, 1e-3, 1.0);
  auto& jac = fdjr_type::state.mymain;
  for (const Change& ch : c.changes) {
    const int r = ch.row > 0 ? ch.row : well_row(-ch.row);
    switch (ch.vector) {
      case Change::step:
        jac.dk(r) = ch.value;
        break;
      case Change::unknown:
        jac.yk(r) = ch.value;
        break;
      case Change::residual:
        jac.rk(r) = ch.value;
        break;
    }
  }
  sha_variables.iter = c.iter;
  cmp_unconverged_flashes_k = c.unconverged_flashes;
  cmp_out_of_range_fractions_k = c.out_of_range_fractions;
  bool converged = true;
  // The Newton loop writes the header at the last allowed iteration.
  std::string report = c.iter >= sha_variables.itmax ? header : "";

  cmp_errorbyvariable(converged, report);

  EXPECT_EQ(converged, c.converged);
  if (c.iter < sha_variables.itmax) {
    EXPECT_EQ(report, "");
  } else if (c.appended.empty()) {
    EXPECT_EQ(report, header);
  } else {
    // The text keeps 2000 positions, blanks after the last piece; the first
    // comma follows the header's colon directly.
    ASSERT_EQ(report.size(), 2000u);
    EXPECT_EQ(trim_right(report), "The variables which convergence is failing are:" + c.appended);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CmpErrorByVariable, testing::ValuesIn(convergence_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A well held at min_pwf is not tested: its pressure is set, not solved for,
// so its own row need not balance while it is held.
TEST(CmpErrorByVariableLimits, WellHeldAtMinPwfIsNotTested) {
  set_up({{"PRODUCER", "QOSC", 7}});
  set_tolerances(1.0, 1.0, 1.0);
  auto& jac = fdjr_type::state.mymain;
  jac.rk(well_row(1)) = 3.0;
  bool converged = true;
  std::string report;
  cmp_errorbyvariable(converged, report);
  ASSERT_FALSE(converged);

  jac.dk(well_row(1)) = -60.0;
  cmp_timestep_control(report);
  ASSERT_TRUE(pwf_is_held(1));
  jac.yk(well_row(1)) += jac.dk(well_row(1));
  jac.dk(well_row(1)) = 0.0;
  cmp_errorbyvariable(converged = true, report);
  EXPECT_TRUE(converged);
}

// Before itmin iterations nothing is measured: the flag is cleared even for a
// zero step, and the reservoir-wide composition is not computed.
TEST(CmpErrorByVariableLimits, BeforeItminOnlyClearsTheFlag) {
  set_up({{"PRODUCER", "QOSC", 1}});
  set_tolerances(1.0, 1.0, 1.0);
  sha_variables.itmin = 4;
  sha_variables.iter = 3;
  cmp_variables.z_comp.fill(-1.0);
  bool converged = true;
  std::string report = header;

  cmp_errorbyvariable(converged, report);

  EXPECT_FALSE(converged);
  EXPECT_EQ(report, header);
  for (int k = 1; k <= nnoc + 1; ++k) EXPECT_EQ(cmp_variables.z_comp(k), -1.0);

  sha_variables.iter = 4;
  cmp_errorbyvariable(converged = true, report);
  EXPECT_TRUE(converged);
}

// A component whose reservoir-wide mole fraction is not above errorthreshold
// is never held to its tolerance; just above it, it is. The
// composition is left in z_comp.
TEST(CmpErrorByVariableLimits, TraceComponentsAreNotTested) {
  struct Case {
    double threshold;
    bool converged;
  };
  // Component 2 is 1e-3 mol/m3 in every block against 300 of the others.
  const double z2 = 1e-3 / (300.0 + 1e-3);
  for (const Case& c : {Case{z2 * 1.000001, true}, Case{z2 * 0.999999, false}}) {
    SCOPED_TRACE(c.threshold);
    set_up({});
    set_tolerances(1.0, 1e-6, 1.0);
    cmp_variables.errorthreshold = c.threshold;
    auto& jac = fdjr_type::state.mymain;
    for (int b = 1; b <= sha_variables.nb; ++b) {
      jac.yk(row(b, 1)) = 50.0;
      jac.yk(row(b, 2)) = 1e-3;
      jac.yk(row(b, 3)) = 250.0;
    }
    jac.dk(row(4, 2)) = 5e-4;  // half the amount, far above the tolerance
    sha_variables.iter = 8;
    bool converged = true;
    std::string report = header;

    cmp_errorbyvariable(converged, report);

    EXPECT_EQ(converged, c.converged);
    EXPECT_NEAR(cmp_variables.z_comp(1), 50.0 / (300.0 + 1e-3), 1e-15);
    EXPECT_NEAR(cmp_variables.z_comp(2), z2, 1e-18);
    EXPECT_NEAR(cmp_variables.z_comp(3), 250.0 / (300.0 + 1e-3), 1e-15);
  }
}

// A tolerance record that the case reader left without a measure stops the
// run with a message instead of calling nothing.
TEST(CmpErrorByVariableLimits, MissingMeasureStopsTheRun) {
  set_up({});
  set_tolerances(1.0, 1.0, 1.0);
  sha_variables.cmerror.measure = nullptr;
  bool converged = true;
  std::string report;
  testing::internal::CaptureStdout();
  EXPECT_THROW(cmp_errorbyvariable(converged, report), RunStopped);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("cmerror"), std::string::npos);
}

}  // namespace
}  // namespace fimres
