// Reservoir section: arrays derived after reading (depths, coordinates,
// activity, reference depths, unit conversion), flow units and radial data.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "reservoir_case.hpp"

namespace fimres {
namespace {

using namespace reservoir_test;

// The value is 0.3048 rounded to single precision and widened to double, so it is slightly larger
// than the exact factor. Expected values must be formed with this constant: 0.3048 written as a
// double would differ by about one part in 10^8, too much for EXPECT_DOUBLE_EQ.
constexpr double ft = 0.30480000376701355;  // m per ft, FIELD lengconv
constexpr double mD = 9.869233e-16;         // m2 per mD

// Copies the whole array, ghost entries included, so that one comparison covers it. Array indices
// start at 1 and vector indices at 0: element (2), the first interior one, is the second entry of
// the result.
template <typename T>
std::vector<T> values(const Array<T, 1>& a) {
  return std::vector<T>(a.begin(), a.end());
}

// Activity list of the small case (3 x 2 x 3) with the given blocks inactive.
Json activity_without(const std::vector<std::array<int, 3>>& inactive) {
  // One entry per interior block, 3 * 2 * 3 = 18, with i running fastest, then j, then k. Interior
  // indices start at 2 because index 1 is the ghost layer, hence the subtractions. Block (2,2,3)
  // lands at entry 6 and block (4,3,4) at 12 + 3 + 2 = 17, the last one. An index outside the
  // interior would write to a wrong block or past the end.
  std::vector<int> activity(18, 1);
  for (const auto& [i, j, k] : inactive) activity[(k - 2) * 6 + (j - 2) * 3 + (i - 2)] = 0;
  return block("VAR", activity);
}

// Each top is the top above plus the thickness above, 1000 + 10 = 1010 and 1010 + 20 = 1030. Each
// bottom is the block's own top plus its thickness, and the centre lies halfway, 1010 + 20 / 2 =
// 1020 for the middle layer.
TEST(JsonReservoirDerived, LayerTopsBottomsAndCentres) {
  read_reservoir(small_case());
  const auto& sha = sha_variables;
  // Top 1000, thicknesses 10, 20, 30 (SI: no conversion).
  for (int j = 2; j <= 3; ++j) {
    for (int i = 2; i <= 4; ++i) {
      EXPECT_EQ(sha.ltop(i, j, 2), 1000.0);
      EXPECT_EQ(sha.ltop(i, j, 3), 1010.0);
      EXPECT_EQ(sha.ltop(i, j, 4), 1030.0);
      EXPECT_EQ(sha.lbot(i, j, 2), 1010.0);
      EXPECT_EQ(sha.lbot(i, j, 3), 1030.0);
      EXPECT_EQ(sha.lbot(i, j, 4), 1060.0);
      EXPECT_EQ(sha.lcz(i, j, 2), 1005.0);
      EXPECT_EQ(sha.lcz(i, j, 3), 1020.0);
      EXPECT_EQ(sha.lcz(i, j, 4), 1045.0);
    }
  }
  // The bottom ghost layer held 1060 until the masking cleared it.
  EXPECT_EQ(sha.ltop(2, 2, 5), 0.0);
  EXPECT_EQ(sha.lcz(2, 2, 5), 0.0);
}

// Interior faces add up the widths before them: 0, 10, 30. Centres add half the block's own width:
// 0 + 5, 10 + 10, 30 + 15. The ghost entries have face 0 and the width of their interior
// neighbour, which gives 10 / 2 = 5 at the low end and 30 / 2 = 15 at the high end.
TEST(JsonReservoirDerived, FaceAndCentreCoordinates) {
  read_reservoir(small_case());
  const auto& sha = sha_variables;
  // nx = 3 with widths 10, 20, 30.
  EXPECT_EQ(values(sha.llx), (std::vector<double>{0, 0, 10, 30, 0}));
  EXPECT_EQ(values(sha.lcx), (std::vector<double>{5, 5, 20, 45, 15}));
  EXPECT_EQ(values(sha.lly), (std::vector<double>{0, 0, 5, 0}));
  EXPECT_EQ(values(sha.lcy), (std::vector<double>{2.5, 2.5, 7.5, 2.5}));
}

TEST(JsonReservoirDerived, ZeroPorosityBlockBecomesInactive) {
  Json doc = small_case();
  std::vector<double> porosity(18, 0.2);
  // The offset is 6 + 3 + 1 = 10, by the same i-fastest order as in activity_without.
  porosity[(3 - 2) * 6 + (3 - 2) * 3 + (3 - 2)] = 0.0;  // block (3,3,3)
  at(doc, "reservoir.mesh.por") = block("ALL", porosity);
  read_reservoir(doc);
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.lib(3, 3, 3), 0);
  EXPECT_EQ(sha.nb, 17);
  EXPECT_EQ(sha.lkx(3, 3, 3), 0.0);
  EXPECT_EQ(sha.lky(3, 3, 3), 0.0);
  EXPECT_EQ(sha.lkz(3, 3, 3), 0.0);
  EXPECT_EQ(sha.ltop(3, 3, 3), 0.0);
  EXPECT_EQ(sha.lbot(3, 3, 3), 0.0);
  // The centre depth keeps its value, 1010 + 10, although top, bottom and permeabilities of the
  // same block are cleared. Code that looks for inactive blocks must therefore test lib and not
  // lcz.
  EXPECT_EQ(sha.lcz(3, 3, 3), 1020.0);
  EXPECT_DOUBLE_EQ(sha.lkx(2, 3, 3), 100.0 * mD);
}

// All active blocks of a column share one reference depth. In column (2,2) only layer 4 is left,
// so its own top 1030 counts; in the full column (3,2) layer 4 still refers to 1000, the top of
// layer 2. Inactive blocks hold 0, and 18 - 2 = 16 blocks remain.
TEST(JsonReservoirDerived, ReferenceDepthIsTheTopOfTheFirstActiveBlock) {
  Json doc = small_case();
  at(doc, "reservoir.mesh.actblocks") = activity_without({{2, 2, 2}, {2, 2, 3}});
  read_reservoir(doc);
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.lzr(2, 2, 2), 0.0);
  EXPECT_EQ(sha.lzr(2, 2, 3), 0.0);
  EXPECT_EQ(sha.lzr(2, 2, 4), 1030.0);
  EXPECT_EQ(sha.lzr(3, 2, 2), 1000.0);
  EXPECT_EQ(sha.lzr(3, 2, 4), 1000.0);
  EXPECT_EQ(sha.nb, 16);
}

TEST(JsonReservoirDerived, ColumnWithoutActiveBlockHasNoReferenceDepth) {
  Json doc = small_case();
  at(doc, "reservoir.mesh.actblocks") = activity_without({{4, 3, 2}, {4, 3, 3}, {4, 3, 4}});
  read_reservoir(doc);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(sha_variables.lzr(4, 3, k), 0.0);
}

TEST(JsonReservoirDerived, FieldLengthsAndPermeabilitiesConverted) {
  read_reservoir(small_case(), "FIELD");
  const auto& sha = sha_variables;
  EXPECT_DOUBLE_EQ(sha.ltop(2, 2, 2), 1000.0 * ft);  // about 304.8 m
  // An independent check against the familiar figure: the single-precision factor gives about
  // 304.8000038, so the tolerance has to be wider than 4e-6.
  EXPECT_NEAR(sha.ltop(2, 2, 2), 304.8, 1e-4);
  EXPECT_DOUBLE_EQ(sha.lbot(2, 2, 4), 1060.0 * ft);
  EXPECT_DOUBLE_EQ(sha.lcz(2, 2, 3), 1020.0 * ft);
  EXPECT_DOUBLE_EQ(sha.lzr(2, 2, 4), 1000.0 * ft);
  EXPECT_DOUBLE_EQ(sha.ldx(4), 30.0 * ft);
  EXPECT_DOUBLE_EQ(sha.ldy(1), 5.0 * ft);
  EXPECT_DOUBLE_EQ(sha.ldz(3), 20.0 * ft);
  EXPECT_DOUBLE_EQ(sha.lcx(3), 20.0 * ft);
  EXPECT_DOUBLE_EQ(sha.lcy(3), 7.5 * ft);
  EXPECT_DOUBLE_EQ(sha.lkz(2, 2, 2), 10.0 * mD);
  EXPECT_DOUBLE_EQ(sha.top(1), 1000.0 * ft);
  EXPECT_DOUBLE_EQ(sha.bottom(1), 1060.0 * ft);
  // Face coordinates and porosity stay as read.
  EXPECT_EQ(sha.llx(4), 30.0);
  EXPECT_EQ(sha.lfi(2, 2, 2), 0.2);
}

// The run uses FIELD units to show that this array is left unconverted: 100 stays 100 and does not
// become 30.48. The 3 x 2 columns with 2 x 2 entries each give the 6 x 4 shape. Column (4,3) fills
// (5..6, 3..4), so the last value read, 112, ends up in (6,4).
TEST(JsonReservoirDerived, DepthFirstLayerHoldsTheTopsAsReadFourPerColumn) {
  Json doc = small_case();
  at(doc, "reservoir.mesh.dtop") = block("VAR", {100, 101, 102, 110, 111, 112});
  read_reservoir(doc, "FIELD");
  const auto& depth = eclipse_translator_variables.depth_first_layer;
  ASSERT_EQ(depth.size(1), 6);
  ASSERT_EQ(depth.size(2), 4);
  // Column (i, j) fills (2i-3..2i-2, 2j-3..2j-2), in feet.
  EXPECT_EQ(depth(1, 1), 100.0);
  EXPECT_EQ(depth(2, 2), 100.0);
  EXPECT_EQ(depth(3, 1), 101.0);
  EXPECT_EQ(depth(6, 2), 102.0);
  EXPECT_EQ(depth(1, 3), 110.0);
  EXPECT_EQ(depth(6, 4), 112.0);
}

// ---- Flow units ----

struct FlowUnitCase {
  Json flowunits;
  int nfunit;
  std::vector<std::array<int, 2>> ranges;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the parameter as JSON in
// its messages instead of a dump of raw bytes.
void PrintTo(const FlowUnitCase& c, std::ostream* os) {
  *os << c.flowunits.dump();
}

class JsonReservoirFlowUnits : public ::testing::TestWithParam<FlowUnitCase> {};

TEST_P(JsonReservoirFlowUnits, UnitCountAndLayerRanges) {
  Json doc = small_case();
  at(doc, "reservoir.mesh.flowunits") = GetParam().flowunits;
  const Reading r = read_reservoir(doc);
  const auto& sha = sha_variables;
  EXPECT_EQ(r.err, 0);
  EXPECT_TRUE(r.lines.empty());
  // Must be an ASSERT: the loop below indexes the expected ranges by nfunit, and a count that is
  // too high would read past their end.
  ASSERT_EQ(sha.nfunit, GetParam().nfunit);
  for (int u = 1; u <= sha.nfunit; ++u) {
    EXPECT_EQ(sha.funit_krange(u, 1), GetParam().ranges[u - 1][0]) << "unit " << u;
    EXPECT_EQ(sha.funit_krange(u, 2), GetParam().ranges[u - 1][1]) << "unit " << u;
  }
}

INSTANTIATE_TEST_SUITE_P(JsonReservoirUnits, JsonReservoirFlowUnits,
                         ::testing::Values(
                             // One unit whatever number is given.
                             FlowUnitCase{block("CONS", {7}), 1, {{2, 4}}},
                             FlowUnitCase{block("KVAR", {1, 1, 2}), 2, {{2, 3}, {4, 4}}},
                             FlowUnitCase{block("KVAR", {1, 2, 3}), 3, {{2, 2}, {3, 3}, {4, 4}}},
                             // Numbers are truncated towards zero.
                             FlowUnitCase{block("KVAR", {1.9, 2.2, 2.0}), 2, {{2, 2}, {3, 4}}}));

// A unit reaches from the top of its first layer to the bottom of its last: unit 1 has thicknesses
// 10 + 20 and spans 1000 to 1030, unit 2 adds 30 and ends at 1060. Ghost blocks belong to unit 0.
TEST(JsonReservoirFlowUnitDepths, TopAndBottomOfEachUnit) {
  Json doc = small_case();
  at(doc, "reservoir.mesh.flowunits") = block("KVAR", {1, 1, 2});
  read_reservoir(doc);
  const auto& sha = sha_variables;
  EXPECT_EQ(values(sha.top), (std::vector<double>{1000, 1030}));
  EXPECT_EQ(values(sha.bottom), (std::vector<double>{1030, 1060}));
  for (int k = 2; k <= 4; ++k) EXPECT_EQ(sha.lunit(3, 3, k), k == 4 ? 2 : 1);
  EXPECT_EQ(sha.lunit(1, 1, 1), 0);
}

TEST(JsonReservoirFlowUnitDepths, InactiveBlocksDoNotCountForTopAndBottom) {
  Json doc = small_case();
  // The shallowest and the deepest block of one column are inactive.
  at(doc, "reservoir.mesh.actblocks") = activity_without({{2, 2, 2}, {4, 3, 4}});
  at(doc, "reservoir.mesh.dtop") = block("VAR", {1000, 990, 1000, 1000, 1000, 1000});
  const Reading r = read_reservoir(doc);
  EXPECT_EQ(r.err, 0);
  // Block (3,2,2) tops at 990; (2,2,2) would have given 1000 but the masked 0
  // must not be taken for the shallowest top.
  EXPECT_EQ(sha_variables.top(1), 990.0);
  // The deepest bottom comes from the columns that start at 1000 and keep their last layer. Column
  // (3,2) starts at 990 and ends at 1050 only.
  EXPECT_EQ(sha_variables.bottom(1), 1060.0);
}

// ---- Radial data ----

Json radial_case(const Json& radial) {
  Json doc = small_case();
  at(doc, "reservoir.mesh.type") = "RADIAL";
  at(doc, "reservoir.mesh.dj") = block("CONS", {90.0});
  // Only the keys a test lists are written, so a test checks for a missing value by leaving its
  // key out.
  for (const auto& [key, value] : radial.items()) at(doc, "reservoir.mesh." + key) = value;
  return doc;
}

TEST(JsonReservoirRadial, LogModelReadsRadiiAndIgnoresDi) {
  const Reading r =
      read_reservoir(radial_case({{"radialmodel", "LOG"}, {"ri", 0.25}, {"re", 500}}), "FIELD");
  const auto& sha = sha_variables;
  EXPECT_EQ(r.err, 0);
  EXPECT_TRUE(r.lines.empty());
  // The stored name has a fixed width of 20 characters, so a plain comparison with "LOG" would
  // fail.
  EXPECT_TRUE(keyword_is(sha.radialmodel, "LOG"));
  EXPECT_EQ(sha.radialmodel.size(), 20u);
  EXPECT_DOUBLE_EQ(sha.ri, 0.25 * ft);
  EXPECT_DOUBLE_EQ(sha.re, 500.0 * ft);
  // Ring sizes are left to the grid code; sector angles become radians.
  for (double dr : sha.ldx) EXPECT_EQ(dr, 0.0);
  EXPECT_DOUBLE_EQ(sha.ldy(2), 90.0 * 0.017453292519943295);
  EXPECT_DOUBLE_EQ(sha.lengconvy, 0.017453292519943295);
  // Centres are formed from the angles as read and scaled by lengconv like
  // every centre coordinate.
  EXPECT_DOUBLE_EQ(sha.lcy(2), 45.0 * ft);
}

struct RadialFault {
  Json radial;
  Lines lines;
};
void PrintTo(const RadialFault& c, std::ostream* os) {
  *os << c.radial.dump();
}

class JsonReservoirRadialFaults : public ::testing::TestWithParam<RadialFault> {};

TEST_P(JsonReservoirRadialFaults, Reported) {
  const Reading r = read_reservoir(radial_case(GetParam().radial));
  EXPECT_EQ(r.err, 1);
  EXPECT_EQ(section_harness::without_key_paths(r.lines), GetParam().lines);
}

const std::string modified_unsupported =
    "reservoir.mesh.radialmodel \"MODIFIED\" is not supported: radial grids are built with the "
    "model \"LOG\"";

// Missing radii are reported once for the whole set: leaving out re alone gives the same single
// line as leaving out both. A missing model name gives its own line even though the radii are
// present.
INSTANTIATE_TEST_SUITE_P(
    JsonReservoirRadialData, JsonReservoirRadialFaults,
    ::testing::Values(
        RadialFault{{{"radialmodel", "LOG"}, {"ri", 0.25}}, {line("Radius are missing")}},
        RadialFault{{{"radialmodel", "LOG"}}, {line("Radius are missing")}},
        RadialFault{{{"ri", 0.25}, {"re", 500}}, {line("Mesh radial model value not found")}},
        // The MODIFIED model's values are checked, but no grid is built from them.
        RadialFault{
            {{"radialmodel", "MODIFIED"}, {"ri", 0.25}, {"rint", 10}, {"re", 500}, {"nx1", 1}},
            {line("Radius are missing"), line(modified_unsupported)}},
        RadialFault{{{"radialmodel", "MODIFIED"},
                     {"ri", 0.25},
                     {"rint", 10},
                     {"re", 500},
                     {"nx1", 1},
                     {"nx2", 2}},
                    {line(modified_unsupported)}},
        // Any other model reads no radii.
        RadialFault{{{"radialmodel", "LIN"}},
                    {line("reservoir.mesh.radialmodel \"LIN\" is not supported: radial grids are "
                          "built with the model \"LOG\"")}}));

// The unsupported model is a case error, yet its values still reach the state. The case is read in
// SI units, so rint stays 10.
TEST(JsonReservoirRadial, ModifiedModelValuesAreStored) {
  read_reservoir(radial_case({{"radialmodel", "MODIFIED"},
                              {"ri", 0.25},
                              {"rint", 10},
                              {"re", 500},
                              {"nx1", 1},
                              {"nx2", 2}}));
  EXPECT_EQ(sha_variables.rint, 10.0);
  EXPECT_EQ(sha_variables.nx1, 1);
  EXPECT_EQ(sha_variables.nx2, 2);
}

}  // namespace
}  // namespace fimres
