// Convergence measures: values on small vectors, the treatment of NaN, zero
// and empty groups, strided variable groups, and the kind-name lookup.
#include "core/convergence_measures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/text.hpp"

namespace fimres {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double lowest = -1.7976931348623157e308;  // result of a maximum over nothing

// A vector a measure must not read: a maximum over it gives 1e30, a norm NaN.
const std::vector<double> unread = {nan, 1e30};

StridedView view(const std::vector<double>& v) {
  return StridedView{v.data(), static_cast<int>(v.size()), 1};
}

struct MeasureCase {
  const char* name;
  Measure measure;
  std::vector<double> dx = unread, x = unread, r = unread, r1 = unread, rprev = unread,
                      rpp = unread;
  double expected = 0.0;  // NaN: the result must be NaN
};

double evaluate(const MeasureCase& c) {
  return c.measure(view(c.dx), view(c.x), view(c.r), view(c.r1), view(c.rprev), view(c.rpp),
                   /*n=*/-99);
}

// Designated initialisers keep each case's vectors named.
const MeasureCase measure_cases[] = {
    {.name = "dxtol_largest_magnitude", .measure = dxtol, .dx = {3, -4}, .expected = 4},
    {.name = "rxtol_zero_unknowns_is_infinite",
     .measure = rxtol,
     .dx = {3, -4},
     .x = {0, 0},
     .expected = inf},
    {.name = "rxtol_ratio_of_norms", .measure = rxtol, .dx = {3, -4}, .x = {6, 8}, .expected = 0.5},
    {.name = "abstol_norm", .measure = abstol, .r = {3, 4}, .expected = 5},
    {.name = "inftol_largest_magnitude", .measure = inftol, .r = {3, 4}, .expected = 4},
    {.name = "inftol_negative_entry", .measure = inftol, .r = {2, -7, 1}, .expected = 7},
    // sqrt(2) * 1e200: squaring an entry would overflow.
    {.name = "abstol_no_overflow",
     .measure = abstol,
     .r = {1e200, 1e200},
     .expected = 1.4142135623730951e200},
    // The scale starts at 1, so entries smaller than it are squared as they
    // stand: squares below the smallest double add nothing.
    {.name = "abstol_tiny_entries_vanish", .measure = abstol, .r = {1e-200, 1e-200}, .expected = 0},
    {.name = "abstol_tiny_beside_large",
     .measure = abstol,
     .r = {1e-200, 2, 1e-200},
     .expected = 2},
    // Entries rising and falling in size exercise both branches of the rescaling.
    {.name = "abstol_mixed_magnitudes",
     .measure = abstol,
     .r = {1, 2, 2, 4, 0, 0.5, 0.5},
     .expected = std::sqrt(25.5)},
    {.name = "abstol_zeros", .measure = abstol, .r = {0, 0, 0}, .expected = 0},
    {.name = "reltol_zero_over_zero",
     .measure = reltol,
     .r = {0, 0, 0},
     .r1 = {0, 0, 0},
     .expected = nan},
    {.name = "reltol_ratio_of_norms",
     .measure = reltol,
     .r = {3, 4},
     .r1 = {6, 8},
     .expected = 0.5},
    {.name = "reltol_zero_first_residual",
     .measure = reltol,
     .r = {3, 4},
     .r1 = {0, 0},
     .expected = inf},
    {.name = "inftol_skips_nan", .measure = inftol, .r = {1, nan, -2}, .expected = 2},
    {.name = "inftol_all_nan", .measure = inftol, .r = {nan, nan}, .expected = nan},
    {.name = "dxtol_skips_nan", .measure = dxtol, .dx = {nan, -0.5}, .expected = 0.5},
    {.name = "dxtol_infinite_entry", .measure = dxtol, .dx = {1, -inf}, .expected = inf},
    {.name = "abstol_nan_entry", .measure = abstol, .r = {1, nan, -2}, .expected = nan},
    {.name = "abstol_nan_first_entry", .measure = abstol, .r = {nan, 5}, .expected = nan},
    {.name = "abstol_empty", .measure = abstol, .r = {}, .expected = 0},
    {.name = "dxtol_empty", .measure = dxtol, .dx = {}, .expected = lowest},
    {.name = "inftol_empty", .measure = inftol, .r = {}, .expected = lowest},
    {.name = "iutol_empty", .measure = iutol, .r = {}, .rprev = {}, .expected = lowest},
    // A ratio over an empty group is 0 / 0.
    {.name = "rxtol_empty", .measure = rxtol, .dx = {}, .x = {}, .expected = nan},
    {.name = "iutol_difference", .measure = iutol, .r = {5, 1}, .rprev = {2, 4}, .expected = 3},
    // The second vector is read over the extent of the first only.
    {.name = "iutol_extent_of_first",
     .measure = iutol,
     .r = {5, 1},
     .rprev = {2, 4, 1e9},
     .expected = 3},
    {.name = "iutol_skips_nan_difference",
     .measure = iutol,
     .r = {nan, 1},
     .rprev = {0, 3},
     .expected = 2},
    // |R - Rprev| = |(3, 4)| = 5, |Rprev - Rpp| = |(6, 8)| = 10.
    {.name = "stol_ratio",
     .measure = stol,
     .r = {4, 6},
     .rprev = {1, 2},
     .rpp = {-5, -6},
     .expected = 0.5},
    {.name = "stol_extent_of_first",
     .measure = stol,
     .r = {4, 6},
     .rprev = {1, 2},
     .rpp = {-5, -6, 1e9},
     .expected = 0.5},
    {.name = "stol_stalled_previous_step",
     .measure = stol,
     .r = {4, 6},
     .rprev = {1, 2},
     .rpp = {1, 2},
     .expected = inf},
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const MeasureCase& c, std::ostream* os) {
  *os << c.name;
}

class MeasureTable : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureTable, GivesExpectedValue) {
  const MeasureCase& c = GetParam();
  const double result = evaluate(c);
  if (std::isnan(c.expected)) {
    EXPECT_TRUE(std::isnan(result)) << result;
  } else if (std::isinf(c.expected) || c.expected == 0.0 || c.expected == lowest) {
    EXPECT_EQ(result, c.expected);
  } else {
    EXPECT_NEAR(result, c.expected, 4e-16 * std::abs(c.expected));
  }
}

// Two processes sharing out each case's entries: process 1 runs the measure
// first and its parts are kept, call by call; process 0 then runs it and
// merges each of its parts with process 1's, in rank order, as the
// processes do. The result must be the one-process result: a largest entry
// exactly, a norm to its rounding.
struct TwoProcesses {
  bool second = true;  // the run of process 1, whose parts are kept
  std::vector<MaxPart> largest;
  std::vector<NormPart> norm;
  std::size_t next_largest = 0, next_norm = 0;
};
TwoProcesses two_processes;

template <typename Part>
Part merged_with_second(const Part& mine, std::vector<Part>& kept, std::size_t& next) {
  if (two_processes.second) {
    kept.push_back(mine);
    return mine;
  }
  Part merged = mine;
  merged.merge(kept.at(next++));
  return merged;
}

const ProcessParts two_process_parts{
    [](const MaxPart& mine) { return merged_with_second(mine, two_processes.largest, two_processes.next_largest); },
    [](const NormPart& mine) { return merged_with_second(mine, two_processes.norm, two_processes.next_norm); }};

TEST_P(MeasureTable, TwoProcessesSharingTheEntriesGiveTheSameValue) {
  const MeasureCase& c = GetParam();
  const double one_process = evaluate(c);
  struct Split {
    const char* name;
    bool (*first_takes)(int i);  // entry i (from 1) is process 0's
  };
  const Split splits[] = {
      {"alternate", [](int i) { return i % 2 == 1; }},
      {"second_takes_the_first_entries", [](int i) { return i > 1; }},
      {"first_takes_all", [](int) { return true; }},
      {"second_takes_all", [](int) { return false; }},
  };
  for (const Split& split : splits) {
    two_processes = TwoProcesses{};
    std::vector<std::vector<char>> masks;
    auto shared = [&](const std::vector<double>& v) {
      std::vector<char> taken(v.size() + 1);
      for (std::size_t i = 0; i < taken.size(); ++i) {
        taken[i] = split.first_takes(static_cast<int>(i) + 1) != two_processes.second ? 1 : 0;
      }
      masks.push_back(std::move(taken));
      return StridedView{v.data(), static_cast<int>(v.size()), 1, masks.back().data(), &two_process_parts};
    };
    auto run = [&] {
      masks.clear();
      masks.reserve(6);
      return c.measure(shared(c.dx), shared(c.x), shared(c.r), shared(c.r1), shared(c.rprev), shared(c.rpp), -99);
    };
    run();
    two_processes.second = false;
    const double merged = run();
    EXPECT_EQ(two_processes.next_largest, two_processes.largest.size()) << split.name;
    EXPECT_EQ(two_processes.next_norm, two_processes.norm.size()) << split.name;
    if (std::isnan(one_process)) {
      EXPECT_TRUE(std::isnan(merged)) << split.name << ": " << merged;
    } else if (c.measure == dxtol || c.measure == inftol || c.measure == iutol || std::isinf(one_process) ||
               one_process == 0.0) {
      EXPECT_EQ(merged, one_process) << split.name;
    } else {
      EXPECT_NEAR(merged, one_process, 4e-16 * std::abs(one_process)) << split.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ConvergenceMeasures, MeasureTable, ::testing::ValuesIn(measure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// One variable group taken out of an interleaved vector: entries 1, 4, 7 of
// a vector with three unknowns per block are the group (3, -4, 0); the other
// unknowns are large, so reading them instead changes every result.
TEST(ConvergenceMeasures, StridedGroups) {
  const std::vector<double> interleaved = {3, 1e6, -1e6, -4, 1e6, -1e6, 0, 1e6, -1e6};
  const StridedView group{interleaved.data(), 3, 3};
  const std::vector<double> previous = {0, 0, 1};  // contiguous, read over the group's extent
  const StridedView prev = view(previous);
  const StridedView none = view(unread);

  EXPECT_EQ(dxtol(group, none, none, none, none, none, 3), 4);
  EXPECT_EQ(inftol(none, none, group, none, none, none, 3), 4);
  EXPECT_EQ(abstol(none, none, group, none, none, none, 3), 5);
  EXPECT_EQ(iutol(none, none, group, none, prev, none, 3), 4);  // (3, -4, -1)
  EXPECT_EQ(rxtol(group, group, none, none, none, none, 3), 1);
  EXPECT_EQ(reltol(none, none, prev, group, none, none, 3), 0.2);

  // The second group of the same vector: every entry 1e6.
  const StridedView second{interleaved.data() + 1, 3, 3};
  EXPECT_EQ(dxtol(second, none, none, none, none, none, 3), 1e6);
  EXPECT_NEAR(abstol(none, none, second, none, none, none, 3), std::sqrt(3.0) * 1e6, 1e-9);
}

struct KindCase {
  const char* kind;
  Measure bound;     // measure_of_kind: nullptr for an unknown kind
  Measure reported;  // reported_measure: dxtol for an unknown kind
};

const KindCase kind_cases[] = {
    {"ABSTOL", abstol, abstol},
    {"DXTOL", dxtol, dxtol},
    {"INFTOL", inftol, inftol},
    {"IUTOL", iutol, iutol},
    {"RELTOL", reltol, reltol},
    {"RXTOL", rxtol, rxtol},
    {"STOL", stol, stol},
    {"RELTOL  ", reltol, reltol},  // trailing blanks are not part of the name
    {"L2TOL", nullptr, dxtol},
    {"STOLX", nullptr, dxtol},
    {" STOL", nullptr, dxtol},  // a leading blank is
    {"", nullptr, dxtol},
    {"     ", nullptr, dxtol},
};

TEST(ConvergenceMeasures, KindLookup) {
  for (const KindCase& c : kind_cases) {
    SCOPED_TRACE(std::string("kind \"") + c.kind + "\"");
    EXPECT_EQ(measure_of_kind(c.kind), c.bound);
    EXPECT_EQ(reported_measure(c.kind), c.reported);
  }
}

// A tolerance record keeps its kind in a 20-character blank-padded field.
TEST(ConvergenceMeasures, PaddedRecordKindBindsItsMeasure) {
  const Tolvariable record{fixed_text("INFTOL", 20), 1e-6,
                           measure_of_kind(fixed_text("INFTOL", 20))};
  ASSERT_EQ(record.kind.size(), 20u);
  EXPECT_EQ(record.measure, inftol);
  const Tolvariable copy = record;
  EXPECT_EQ(copy.kind, record.kind);
  EXPECT_EQ(copy.value, 1e-6);
  EXPECT_EQ(copy.measure, inftol);
}

// The balance a converged step must close: the miss |change - (in + out)|
// within 1e-3 of the throughput, and never less than 1e-9 of the
// reservoir's whole content (at least the quantity's own amount in place),
// a floor no trace sets; or below the model's rounding floor.
TEST(StepBalance, ClosesWithinItsShareOfWhatMoved) {
  struct Case {
    const char* name;
    StepBalance balance;  // in, out, change, in_place, floor, content
    bool closes;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      // 1000 in, 400 out: net 600, throughput 1400, allowed 1.4.
      {"exact", {1000.0, -400.0, 600.0, 1e6, 1e-10}, true},
      {"within_a_tenth_of_a_per_mille", {1000.0, -400.0, 601.3, 1e6, 1e-10}, true},
      {"one_percent_of_the_throughput", {1000.0, -400.0, 614.0, 1e6, 1e-10}, false},
      // Injection balanced by production: the net is 0, the throughput 2000.
      {"balanced_wells_judged_by_throughput", {1000.0, -1000.0, 1.9, 1e6, 1e-10}, true},
      {"balanced_wells_missing_too_much", {1000.0, -1000.0, 2.1, 1e6, 1e-10}, false},
      // Nothing moved: 1e-9 of 1e12 in place, 1000.
      {"closed_reservoir_rounding", {0.0, 0.0, 900.0, 1e12, 1e-10}, true},
      {"closed_reservoir_losing_fluid", {0.0, 0.0, -1100.0, 1e12, 1e-10}, false},
      // A trickle of 500 is judged by the amount in place (1000 allowed); a
      // flow of 2e6 by itself: 2000 allowed.
      {"trickle_judged_by_the_amount_in_place", {0.0, -500.0, 400.0, 1e12, 1e-10}, true},
      {"small_flow_within_the_floor", {0.0, -2000.0, -1990.0, 1e12, 1e-10}, true},
      {"flow_judged_by_itself", {0.0, -2e6, -1.99e6, 1e12, 1e-10}, false},
      // A trace: 1.3 in place, 1e-6 moved, a miss of 3.5e-8 (2.6e-8 of its
      // own amount), in a reservoir holding 1e9 in this quantity's measure:
      // 1 allowed. Judged by its own amount it would fail.
      {"trace_in_a_large_reservoir", {0.0, -1e-6, -1e-6 + 3.5e-8, 1.3, 1e-10, 1e9}, true},
      {"trace_judged_by_itself", {0.0, -1e-6, -1e-6 + 3.5e-8, 1.3, 1e-10}, false},
      {"nothing_anywhere", {0.0, 0.0, 0.0, 0.0, 1e-10}, true},
      {"rounding_below_the_floor", {0.0, 0.0, 5e-11, 0.0, 1e-10}, true},
      {"change_not_a_number", {1000.0, -400.0, nan, 1e6, 1e-10}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.balance.closes(), c.closes) << c.name;
  }
}

// The verdict keeps the quantity of the largest share and says it in words;
// a miss that is not a number is the worst.
TEST(StepBalance, VerdictNamesTheWorstQuantity) {
  BalanceVerdict verdict;
  judge_balance(verdict, "component C1", {1000.0, -400.0, 600.0, 1e6, 1e-10});
  EXPECT_TRUE(verdict.closes);
  EXPECT_EQ(balance_text(verdict), "");
  judge_balance(verdict, "component C1", {1000.0, -1000.0, 20.0, 1e6, 1e-10});
  judge_balance(verdict, "component C3", {1000.0, -1000.0, 40.0, 1e6, 1e-10});
  judge_balance(verdict, "water", {1000.0, -1000.0, 30.0, 1e6, 1e-10});
  ASSERT_FALSE(verdict.closes);
  EXPECT_EQ(verdict.quantity, "component C3");
  EXPECT_EQ(balance_text(verdict),
            "the balance of component C3 misses by 2.00E-02 of the step's throughput "
            "(4.00E+01 against 2.00E+00 allowed)");
  judge_balance(verdict, "energy", {1000.0, -1000.0, std::nan(""), 1e6, 1e-10});
  EXPECT_EQ(verdict.quantity, "energy");
  judge_balance(verdict, "gas", {1000.0, -1000.0, 900.0, 1e6, 1e-10});
  EXPECT_EQ(verdict.quantity, "energy");
  BalanceVerdict closed;
  judge_balance(closed, "oil", {0.0, 0.0, -1100.0, 1e12, 1e-10});
  EXPECT_EQ(balance_text(closed),
            "the balance of oil misses by 1.10E-09 of the amount in place "
            "(1.10E+03 against 1.00E+03 allowed)");
  BalanceVerdict trace;
  judge_balance(trace, "gas", {0.0, 0.0, 3.0, 1.3, 1e-10, 1e9});
  EXPECT_EQ(balance_text(trace),
            "the balance of gas misses by 3.00E-09 of the reservoir's whole content "
            "(3.00E+00 against 1.00E+00 allowed)");
}

// Saturations within 1e-6 of [0, 1] pass; of those outside, the verdict
// keeps the one furthest out with its block and phase, a value that is not a
// number being the furthest of all and, of equals, the first block. Where
// the processes share out the blocks each judges its own, in block order,
// and the verdicts merge in rank order: every split of the blocks between
// two processes (the second holding the lower blocks too) must keep what
// one process keeps.
TEST(SaturationVerdict, KeepsTheSaturationFurthestOutside) {
  constexpr int oil = 1, gas = 2, water = 3;
  struct Judged {
    int block;
    int phase;
    double value;
  };
  struct Case {
    const char* name;
    std::vector<Judged> judged;
    bool inside;
    Judged kept;
    const char* phase_name;
  };
  const Case cases[] = {
      {"bounds_and_rounding", {{1, oil, 0.0}, {2, gas, 1.0}, {3, water, -1e-6},
                               {4, water, 1.0 + 1e-6}}, true, {}, ""},
      {"just_past_the_margin", {{1, oil, 0.5}, {7, water, 1.0 + 2e-6}}, false,
       {7, water, 1.0 + 2e-6}, "water"},
      {"furthest_of_several", {{5, water, 1.05}, {9, oil, -0.234}, {11, water, 1.198}},
       false, {9, oil, -0.234}, "oil"},
      {"not_a_number_is_furthest", {{2, oil, -0.5}, {3, gas, std::nan("")}, {4, oil, -2.0}},
       false, {3, gas, std::nan("")}, "gas"},
      {"first_of_equals", {{2, gas, -0.25}, {6, oil, 1.25}, {8, water, -0.25}}, false,
       {2, gas, -0.25}, "gas"},
      {"first_of_two_not_numbers", {{4, water, std::nan("")}, {5, oil, std::nan("")}}, false,
       {4, water, std::nan("")}, "water"},
  };
  auto expect_kept = [](const SaturationVerdict& verdict, const Case& c, const std::string& how) {
    EXPECT_EQ(verdict.inside, c.inside) << c.name << how;
    if (c.inside) return;
    EXPECT_EQ(verdict.block, c.kept.block) << c.name << how;
    EXPECT_EQ(verdict.phase, c.kept.phase) << c.name << how;
    EXPECT_EQ(verdict.phase_name(), c.phase_name) << c.name << how;
    if (std::isnan(c.kept.value)) {
      EXPECT_TRUE(std::isnan(verdict.value)) << c.name << how;
    } else {
      EXPECT_EQ(verdict.value, c.kept.value) << c.name << how;
    }
  };
  for (const Case& c : cases) {
    SaturationVerdict verdict;
    for (const Judged& j : c.judged) verdict.judge(j.block, j.phase, j.value);
    expect_kept(verdict, c, "");
    const std::size_t n = c.judged.size();
    for (unsigned mask = 0; mask < (1u << n); ++mask) {
      SaturationVerdict first, second;
      for (std::size_t i = 0; i < n; ++i) {
        const Judged& j = c.judged[i];
        ((mask >> i) & 1u ? second : first).judge(j.block, j.phase, j.value);
      }
      first.merge(second);
      expect_kept(first, c, ", blocks split by mask " + std::to_string(mask));
    }
  }
}

}  // namespace
}  // namespace fimres
