// Reservoir section: input that would otherwise pass unnoticed and break the
// run later (zero unit factors, activity numbers other than 0 and 1, flow
// units that index tables out of range or break the block order, short
// number lists, empty grids) is reported as a case error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sha_variables.hpp"
#include "reservoir_case.hpp"

namespace fimres {
namespace {

using namespace reservoir_test;

// The unit factors stay 0: the case is refused. The initialset reader names
// the word in its own line, so the reservoir section adds none (one line per
// fault).
TEST(JsonReservoirFaults, UnknownWorkUnitsAreACaseError) {
  const Reading r = read_reservoir(small_case(), "MKS");
  EXPECT_EQ(r.err, 1);
  EXPECT_EQ(r.lines, Lines{});
}

TEST(JsonReservoirFaults, EveryKnownWorkUnitSystemIsAccepted) {
  for (const char* units : {"FIELD", "SI", "LAB", "LABUN", "SI   "}) {
    const Reading r = read_reservoir(small_case(), units);
    EXPECT_EQ(r.err, 0) << units;
    EXPECT_TRUE(r.lines.empty()) << units;
    EXPECT_GT(sha_variables.lengconv, 0.0) << units;
  }
}

TEST(JsonReservoirFaults, ActivityOtherThanZeroOrOneIsRejected) {
  Json doc = small_case();
  std::vector<double> activity(18, 1.0);
  activity[1] = 2.0;
  activity[5] = -1.0;
  activity[6] = -0.5;  // truncates to 0: inactive
  at(doc, "reservoir.mesh.actblocks") = block("VAR", activity);
  const Reading r = read_reservoir(doc);
  EXPECT_EQ(r.err, 1);
  EXPECT_EQ(r.lines, (Lines{line("reservoir.mesh.actblocks.value(2) is 2, not 0 (inactive) or 1 "
                                 "(active) (2 such values)")}));
  // The refused numbers leave their blocks active, so that nothing later is
  // blamed on blocks they made inactive; -0.5 is 0, inactive.
  EXPECT_EQ(sha_variables.nb, 17);
}

TEST(JsonReservoirFaults, OneBadActivityIsNamedAlone) {
  Json doc = small_case();
  std::vector<double> activity(18, 1.0);
  activity[17] = 3.5;
  at(doc, "reservoir.mesh.actblocks") = block("VAR", activity);
  const Reading r = read_reservoir(doc);
  EXPECT_EQ(r.lines, (Lines{line("reservoir.mesh.actblocks.value(18) is 3.5, not 0 (inactive) or "
                                 "1 (active)")}));
}

// Flow-unit lists over the three layers of the small case that are rejected.
struct FlowUnitFault {
  Json flowunits;
  std::string message;
};
void PrintTo(const FlowUnitFault& c, std::ostream* os) {
  *os << c.flowunits.dump();
}

class JsonReservoirFlowUnitFaults : public ::testing::TestWithParam<FlowUnitFault> {};

TEST_P(JsonReservoirFlowUnitFaults, Reported) {
  Json doc = small_case();
  at(doc, "reservoir.mesh.flowunits") = GetParam().flowunits;
  const Reading r = read_reservoir(doc);
  EXPECT_EQ(r.err, 1);
  EXPECT_EQ(r.lines, (Lines{line(GetParam().message)}));
  // Nothing is sized beyond the layers, whatever number was given.
  EXPECT_LE(sha_variables.nfunit, 4);
}

INSTANTIATE_TEST_SUITE_P(
    JsonReservoirUnitNumbers, JsonReservoirFlowUnitFaults,
    ::testing::Values(
        FlowUnitFault{block("KVAR", {0, 1, 1}),
                      "reservoir.mesh.flowunits.value(1) is 0: flow units are numbered from 1"},
        FlowUnitFault{block("KVAR", {1, -1.5, 1}),
                      "reservoir.mesh.flowunits.value(2) is -1.5: flow units are numbered from 1"},
        // A gap: unit 2 has no layer.
        FlowUnitFault{block("KVAR", {1, 3, 3}),
                      "reservoir.mesh.flowunits: flow unit 2 has no layer; units run from 1 to 3 "
                      "without a gap"},
        FlowUnitFault{block("KVAR", {1, 1, 1e9}),
                      "reservoir.mesh.flowunits: flow unit 2 has no layer; units run from 1 to "
                      "1000000000 without a gap"},
        // Units out of depth order.
        FlowUnitFault{block("KVAR", {2, 1, 1}),
                      "reservoir.mesh.flowunits.value(2) is 1 under a layer of flow unit 2: each "
                      "flow unit takes consecutive layers, numbered from 1 at the top"},
        // Unit 1's range would take in the layer of unit 2.
        FlowUnitFault{block("KVAR", {1, 2, 1}),
                      "reservoir.mesh.flowunits.value(3) is 1 under a layer of flow unit 2: each "
                      "flow unit takes consecutive layers, numbered from 1 at the top"},
        // An unknown form (every block is then taken as unit 1).
        FlowUnitFault{block("LAYERS", {1, 1, 1}),
                      "reservoir.mesh.flowunits.type \"LAYERS\" is not one of \"CONS\", \"KVAR\""},
        FlowUnitFault{block("KVAR", {1, 1}),
                      "reservoir.mesh.flowunits.value: 3 numbers expected, 2 found"}));

TEST(JsonReservoirFaults, FlowUnitWithoutActiveBlock) {
  Json doc = small_case();
  at(doc, "reservoir.mesh.flowunits") = block("KVAR", {1, 1, 2});
  std::vector<int> activity(18, 1);
  for (int m = 12; m < 18; ++m) activity[m] = 0;  // the whole bottom layer
  at(doc, "reservoir.mesh.actblocks") = block("VAR", activity);
  const Reading r = read_reservoir(doc);
  EXPECT_EQ(r.err, 1);
  EXPECT_EQ(r.lines, (Lines{line("reservoir.mesh.flowunits: flow unit 2 has no active block (a block is inactive where "
                                  "reservoir.mesh.actblocks or reservoir.mesh.por is 0)")}));
  EXPECT_EQ(sha_variables.funit_krange(2, 1), 4);
  EXPECT_EQ(sha_variables.top(2), 0.0);
  EXPECT_EQ(sha_variables.top(1), 1000.0);
}

// Number lists shorter than their type needs: reported with both counts,
// and nothing is read past their end (the test build checks every index).
struct ShortList {
  const char* object;
  Json value;
  std::string message;
};
void PrintTo(const ShortList& c, std::ostream* os) {
  *os << c.object << " " << c.value.dump();
}

class JsonReservoirShortLists : public ::testing::TestWithParam<ShortList> {};

TEST_P(JsonReservoirShortLists, Reported) {
  Json doc = small_case();
  at(doc, GetParam().object) = GetParam().value;
  const Reading r = read_reservoir(doc);
  EXPECT_EQ(r.err, 1);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.front(), line(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    JsonReservoirLists, JsonReservoirShortLists,
    ::testing::Values(ShortList{"reservoir.mesh.di", block("IVAR", {10.0, 20.0}),
                                "reservoir.mesh.di.value: 3 numbers expected, 2 found"},
                      ShortList{"reservoir.mesh.dj", block("JVAR", Json::array()),
                                "reservoir.mesh.dj.value: 2 numbers expected, 0 found"},
                      ShortList{"reservoir.mesh.dk", Json{{"type", "KVAR"}},
                                "reservoir.mesh.dk.value: 3 numbers expected, 0 found"},
                      ShortList{"reservoir.mesh.dtop", block("VAR", {1000, 1000, 1000, 1000, 1000}),
                                "reservoir.mesh.dtop.value: 6 numbers expected, 5 found"},
                      ShortList{"reservoir.mesh.actblocks", block("VAR", std::vector<int>(17, 1)),
                                "reservoir.mesh.actblocks.value: 18 numbers expected, 17 found"},
                      ShortList{"reservoir.mesh.permi", block("IVAR", {100.0}),
                                "reservoir.mesh.permi.value: 3 numbers expected, 1 found"},
                      ShortList{"reservoir.mesh.permj", block("JVAR", {100.0}),
                                "reservoir.mesh.permj.value: 2 numbers expected, 1 found"},
                      ShortList{"reservoir.mesh.permk", block("KVAR", {10.0, 20.0}),
                                "reservoir.mesh.permk.value: 3 numbers expected, 2 found"},
                      ShortList{"reservoir.mesh.por", block("ALL", std::vector<double>(12, 0.2)),
                                "reservoir.mesh.por.value: 18 numbers expected, 12 found"}));

TEST(JsonReservoirFaults, ShortListFillsWhatItHolds) {
  Json doc = small_case();
  at(doc, "reservoir.mesh.permk") = block("KVAR", {10.0, 20.0});
  read_reservoir(doc);
  EXPECT_DOUBLE_EQ(sha_variables.lkz(2, 2, 3), 20.0 * 9.869233e-16);
  EXPECT_EQ(sha_variables.lkz(2, 2, 4), 0.0);
}

TEST(JsonReservoirFaults, ValueOfAnotherKindIsReportedByTheDocument) {
  Json doc = small_case();
  at(doc, "reservoir.mesh.dk") = block("KVAR", {10.0, "thick", 30.0});
  const Reading r = read_reservoir(doc);
  EXPECT_EQ(r.err, 1);
  // The document's line, naming the element, in place of a short-list report.
  EXPECT_EQ(r.lines, (Lines{line("reservoir.mesh.dk.value(2) holds the text \"thick\" where a "
                                 "number is expected")}));
}

TEST(JsonReservoirFaults, GridSizeBelowOneIsACaseError) {
  Json doc = small_case();
  at(doc, "reservoir.mesh.j") = 0;
  at(doc, "reservoir.mesh.k") = -2;
  const Reading r = read_reservoir(doc);
  EXPECT_EQ(r.err, 1);
  ASSERT_GE(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0],
            line("reservoir.mesh.j is 0: a grid has at least one block in each direction"));
  EXPECT_EQ(r.lines[1],
            line("reservoir.mesh.k is -2: a grid has at least one block in each direction"));
  EXPECT_EQ(sha_variables.nk, 2);
  EXPECT_EQ(sha_variables.nf, 5 * 2 * 2);
}

// One bad value at a time in the small case: each is refused naming its key,
// its position and the value, and nothing further is done with it.
TEST(JsonReservoirFaults, OutOfRangeValuesAndUnknownNamesAreRefusedNamingTheKey) {
  using section_harness::BadValue;
  const std::vector<BadValue> table = {
      {"reservoir.mesh.type", "cart",
       "reservoir.mesh.type \"cart\" is not one of \"CART\", \"CORE\", \"RADIAL\", "
       "\"CORNERPOINT\""},
      {"reservoir.mesh.type", "BOGUS",
       "reservoir.mesh.type \"BOGUS\" is not one of \"CART\", \"CORE\", \"RADIAL\", "
       "\"CORNERPOINT\""},
      {"reservoir.mesh.dk.value#2", -20.0, "reservoir.mesh.dk.value(2) is -20: must be positive"},
      {"reservoir.mesh.di.value#1", 0.0, "reservoir.mesh.di.value(1) is 0: must be positive"},
      {"reservoir.mesh.dj.value#1", -5.0, "reservoir.mesh.dj.value(1) is -5: must be positive"},
      {"reservoir.mesh.dk.type", "IVAR",
       "reservoir.mesh.dk.type \"IVAR\" is not one of \"CONS\", \"KVAR\""},
      {"reservoir.mesh.por.value#1", 2.0,
       "reservoir.mesh.por at block (1, 1, 1) is 2: must lie in (0, 1] in an active block (18 "
       "such blocks)"},
      {"reservoir.mesh.permk", Json{{"type", "KVAR"}, {"value", {10.0, -1.0, 10.0}}},
       "reservoir.mesh.permk at block (1, 1, 2) is -1: must not be negative (6 such blocks)"},
      // Another form is one value per block (taken with a warning): the one
      // number of the case is then too few.
      {"reservoir.mesh.permi.type", "ALLL",
       "reservoir.mesh.permi.value: 18 numbers expected, 1 found: reservoir.mesh.permi.type "
       "\"ALLL\" is taken as \"ALL\" (one value per block)"},
      {"reservoir.mesh.permj", Json{{"type", "KVAR"}, {"value", {1.0, 2.0, 3.0, 4.0}}},
       "reservoir.mesh.permj.value: 3 numbers expected, 4 found"},
      {"reservoir.cpor", -3e-06, "reservoir.cpor is -3e-06: must not be negative"},
      {"reservoir.denmat", 0.0, "reservoir.denmat is 0: must be positive"},
      {"reservoir.mwrock", -60.08, "reservoir.mwrock is -60.08: must be positive"},
      {"reservoir.mesh.dtop", nullptr, "the block top was not found (reservoir.mesh.dtop)"},
  };
  section_harness::expect_faults(json_reservoir, small_case(), table, [] { prepare_reservoir(); });
}

}  // namespace
}  // namespace fimres
