// The species well schedule (species.wellcons) laid onto the well schedule:
// change times 0, 10, 20, 30 and two wells, so eight records, record
// (interval − 1) · 2 + well. Values are converted to amounts per standard
// volume of the injected phase; the case errors of malformed entries are
// reported with the reading going on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "../test_support.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_species.hpp"
#include "species/characterization.hpp"
#include "species/spc_variables.hpp"

namespace fimres {
namespace {

using nlohmann::ordered_json;

// The tests write record numbers and eight-value vectors out by hand, so neither of these sizes
// can change without them.
constexpr int ntime = 4;
constexpr int nwells = 2;

// One tracer species of molecular weight 2; every record an injector at
// rate 4 m3/s, kind "CON". Unit factors: times in seconds, volumes in m3.
void set_schedule() {
  // The tests work on global state, so it is cleared first; otherwise records altered by an
  // earlier case would carry over.
  test_support::reset_all_state();
  auto& sha = sha_variables;
  sha.timeconv = 1.0;
  sha.qlscconv = 1.0;
  sha.ppmconv = 0.001;
  sha.ntime = ntime;
  sha.nwells = nwells;
  sha.nwsop = ntime * nwells;
  sha.vtime.allocate(ntime);
  sha.andt.allocate(ntime);
  sha.bndt.allocate(ntime);
  for (int l = 1; l <= ntime; ++l) {
    sha.vtime(l) = 10.0 * (l - 1);
    // First and last record of interval l: for l = 3 they are 5 and 6, one per well.
    sha.andt(l) = (l - 1) * nwells + 1;
    sha.bndt(l) = l * nwells;
  }
  sha.vwell.allocate(sha.nwsop);
  sha.vwsop.allocate(sha.nwsop);
  sha.vvsop.allocate(sha.nwsop);
  sha.vsche.allocate(sha.nwsop);
  sha.vtypew.allocate(sha.nwsop);
  for (int r = 1; r <= sha.nwsop; ++r) {
    sha.vwell(r) = (r - 1) % nwells + 1;
    sha.vwsop(r) = "QWSC";
    // The divisor for a "RATE" entry: 2 m3/s of tracer over this 4 is a volume fraction of 0.5,
    // and times 1000 kg/m3 / mw 2 that gives 250.
    sha.vvsop(r) = 4.0;
    sha.vsche(r) = "CON";
    sha.vtypew(r) = "INJECTOR";
  }
  numerical_control.n_spc = 1;
  characterization::state.spc_props.allocate(1);
  characterization::state.spc_props(1).p = characterization::make_specie("TRACER");
  characterization::state.spc_props(1).p->molecular_weight = 2.0;
}

// With ppmconv 0.001 and molecular weight 2, a concentration ends up as ppm · 0.001 / 2, so 1000
// becomes 0.5.
ordered_json conc(double ppm) {
  return {{"1", {{"type", "CONC"}, {"vlxs", ppm}}}};
}
// Carries no time key, which places the entry in the time-0 group. Without data the well's records
// are expected to be 0.
ordered_json entry(int well, ordered_json data = ordered_json::object()) {
  data["well"] = well;
  return data;
}
// Takes effect from the first change time at or after `time`.
ordered_json later(int well, double time, ordered_json data) {
  data["well"] = well;
  data["time"] = time;
  return data;
}

struct Read {
  int err = 0;
  std::vector<std::string> lines;
};

// The schedule goes through text and the parser, as a case file would. The capture starts after
// loading, so the lines hold only what spc_json_wellcons prints.
Read read(const ordered_json& schedule) {
  JsonDocument json;
  json.load_text(ordered_json{{"species", {{"wellcons", {{"schedule", schedule}}}}}}.dump());
  Read r;
  test_support::CoutCapture out;
  spc_json_wellcons(json, r.err);
  r.lines = out.lines();
  return r;
}

// In record order the wells alternate: even indices of the vector are well 1, odd ones well 2.
std::vector<double> values() {
  std::vector<double> v;
  for (int r = 1; r <= sha_variables.nwsop; ++r) v.push_back(spc_variables.vvspc(1, r));
  return v;
}

struct ScheduleCase {
  const char* what;
  ordered_json schedule;
  std::vector<double> expected;  // per record, after conversion
};

TEST(SpcJsonWellcons, ExpandsOntoTheChangeTimesAndConvertsEveryRecordByItsKind) {
  set_schedule();
  const ScheduleCase cases[] = {
      {"only the time-0 group: every group repeats it; 500 ppm / mw 2 is 0.25",
       {entry(1, conc(500)), entry(2)},
       {0.25, 0, 0.25, 0, 0.25, 0, 0.25, 0}},
      {"a later entry at a change time of the schedule",
       {entry(1, conc(500)), entry(2), later(2, 20, conc(1000))},
       {0.25, 0, 0.25, 0, 0.25, 0.5, 0.25, 0.5}},
      {"an entry at 15 takes effect at 20",
       {entry(1, conc(500)), entry(2), later(2, 15, conc(1000))},
       {0.25, 0, 0.25, 0, 0.25, 0.5, 0.25, 0.5}},
      {"two entries at one time form one group",
       {entry(1, conc(500)), entry(2), later(1, 20, conc(100)), later(2, 20, conc(1000))},
       {0.25, 0, 0.25, 0, 0.05, 0.5, 0.05, 0.5}},
      {"a rate per volume of the well's rate: 2 m3/s of tracer in 4 m3/s, 1000 kg/m3",
       {entry(1, {{"1", {{"type", "RATE"}, {"vlxs", 2.0}}}}), entry(2)},
       {250, 0, 250, 0, 250, 0, 250, 0}},
  };
  for (const ScheduleCase& c : cases) {
    // Each case starts from a fresh schedule, so no values are left from the case before.
    set_schedule();
    const Read r = read(c.schedule);
    EXPECT_EQ(r.err, 0) << c.what;
    EXPECT_EQ(values(), c.expected) << c.what;
  }
}

TEST(SpcJsonWellcons, IntervalBoundsOfConstantAndInterpolatedRecords) {
  set_schedule();
  // Set after set_schedule, which makes every record "CON", and before the read, which derives the
  // bounds from the kind.
  for (int r : {4, 8}) sha_variables.vsche(r) = "INT";  // well 2 in intervals 2 and 4
  // Well 2 holds 0 in records 2 and 4 and 0.5 in records 6 and 8, so record 4 has a different next
  // value to run towards.
  const Read r = read({entry(1, conc(500)), entry(2), later(2, 20, conc(1000))});
  ASSERT_EQ(r.err, 0);
  const auto& spc = spc_variables;
  EXPECT_DOUBLE_EQ(spc.vvspc1(1, 4), 0.0);
  EXPECT_DOUBLE_EQ(spc.vvspc2(1, 4), 0.5);  // the value of record 6, the well's next
  EXPECT_DOUBLE_EQ(spc.vvspc1(1, 8), 0.5);  // no later record: held constant
  EXPECT_DOUBLE_EQ(spc.vvspc2(1, 8), 0.5);
  // A "CON" record has its own value at both bounds.
  EXPECT_DOUBLE_EQ(spc.vvspc1(1, 3), 0.25);
  EXPECT_DOUBLE_EQ(spc.vvspc2(1, 3), 0.25);
}

TEST(SpcJsonWellcons, RateOnAWellAtRateZeroOrShutOrAtPressure) {
  set_schedule();
  auto& sha = sha_variables;
  // Well 1 owns records 1, 3, 5 and 7. The first three each get a condition with no usable rate;
  // record 7 stays a normal injector for comparison.
  sha.vvsop(1) = 0.0;      // well 1 at rate 0 in interval 1
  sha.vwsop(3) = "SHUT";   // shut in interval 2
  sha.vtypew(5) = "PRODUCER";
  sha.vwsop(5) = "BHFP";   // a pressure-held producer in interval 3
  // One time-0 entry spreads over all four intervals, so the same rate of 2 meets every condition.
  const Read r = read({entry(1, {{"1", {{"type", "RATE"}, {"vlxs", 2.0}}}}), entry(2)});
  EXPECT_EQ(r.err, 0);
  // The vector counts from 0, so v[2] is record 3.
  const std::vector<double> v = values();
  EXPECT_EQ(v[0], 0.0);    // no division by zero
  EXPECT_EQ(v[2], 2.0);    // the rate stays, in internal units
  EXPECT_EQ(v[4], 2.0);
  EXPECT_EQ(v[6], 250.0);
}

struct FaultCase {
  const char* what;
  ordered_json schedule;
  const char* line;  // a line the report holds
};

TEST(SpcJsonWellcons, CaseErrorsAreReportedAndReadingGoesOn) {
  set_schedule();
  // Entries are numbered from 1 in the messages: schedule(3) is the one following the two time-0
  // entries.
  const FaultCase cases[] = {
      {"RATE on a pressure-held injector",
       {entry(1), entry(2), later(1, 10, {{"1", {{"type", "RATE"}, {"vlxs", 1.0}}}})},
       "well 1 is a \"RATE\" at time 10"},
      {"well number outside 1..nwells", {entry(1), entry(2), later(3, 10, conc(5))},
       "schedule(3).well is 3"},
      {"change time after the last of the well schedule",
       {entry(1), entry(2), later(1, 40, conc(5))}, "schedule(3).time is 40"},
      {"a later entry at time 0", {entry(1), entry(2), later(1, 0, conc(5))},
       "schedule(3).time is 0"},
      {"missing well number in the time-0 group", {ordered_json{{"1", conc(5)["1"]}}, entry(2)},
       "species Well index at time 0 was not found"},
      {"missing type in the time-0 group", {entry(1, {{"1", {{"vlxs", 5.0}}}}), entry(2)},
       "Injection Type at time 0 was not found"},
  };
  for (const FaultCase& c : cases) {
    set_schedule();
    // Holds both wells at pressure in the interval starting at time 10. Only the "RATE" case
    // depends on it, since the injector then has no rate to divide by.
    for (int r = 3; r <= 4; ++r) sha_variables.vwsop(r) = "BHFP";
    const Read r = read(c.schedule);
    EXPECT_EQ(r.err, 1) << c.what;
    bool found = false;
    // A match on part of any line is enough, so other messages may surround the expected one.
    for (const std::string& line : r.lines) found = found || line.find(c.line) != std::string::npos;
    EXPECT_TRUE(found) << c.what << "\n" << ::testing::PrintToString(r.lines);
  }
}

}  // namespace
}  // namespace fimres
