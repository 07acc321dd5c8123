// The Config listing: its value-line rule (20 values a line; a short last
// line of 1 to 3 values ended by a blank, a longer one by the next record, a
// full or empty array followed by a line holding one blank), the order of
// the interior cells, and the units of radial grids.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "output/output_files.hpp"
#include "output_fixture.hpp"

namespace fimres {
namespace {

using namespace output_fixture;

// The listing is written to memory and split at line ends, so each element keeps its leading and
// trailing blanks. The tests below depend on that, since a blank at the end of a line is part of
// the rule they check.
std::vector<std::string> listing() {
  std::ostringstream out;
  write_run_configuration(out);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Index of the line holding `label`.
std::size_t line_of(const std::vector<std::string>& lines, const std::string& label) {
  // The comparison takes the whole line with one blank put in front of the label, so " DI " finds
  // the line "  DI ". The first match wins. A miss records a failure without ending the test and
  // hands back 0.
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (lines[n] == " " + label) return n;
  }
  ADD_FAILURE() << "no line " << label;
  return 0;
}

// Sets nx interior columns of 10 ft.
void columns(int nx) {
  // The row has one padding cell at each end: nx = 22 gives ni = 24, with the interior at i = 2 to
  // 23. Arrays that run over i are released and allocated again at the new ni, while nj and nk
  // stay as set_up left them.
  auto& sha = sha_variables;
  sha.ni = nx + 2;
  sha.ldx.deallocate();
  sha.ldx.allocate(nx + 2);
  sha.lcx.deallocate();
  sha.lcx.allocate(nx + 2);
  for (int i = 2; i <= nx + 1; ++i) sha.ldx(i) = 10.0 * lengconv;
  sha.lib.deallocate();
  sha.lib.allocate(nx + 2, sha.nj, sha.nk);
  sha.lcz.deallocate();
  sha.lcz.allocate(nx + 2, sha.nj, sha.nk);
}

// One value as the listing prints it, 25 characters wide, so a full line of 20 values has 500
// characters.
const std::string ten = "   1.000000000000000E+001";

struct LineRuleCase {
  const char* name;
  int nx;
  std::vector<std::string> after_di;  // lines between " DI " and " DJ "
};

class ConfigValueLines : public testing::TestWithParam<LineRuleCase> {};

TEST_P(ConfigValueLines, FollowTheLineRule) {
  set_up();
  columns(GetParam().nx);
  const auto lines = listing();
  const std::size_t di = line_of(lines, " DI ");
  const std::size_t dj = line_of(lines, " DJ ");
  // The range starts one past the DI label and stops before the DJ label, so it holds the value
  // lines and the blank lines that close them.
  const std::vector<std::string> between(lines.begin() + static_cast<long>(di) + 1,
                                         lines.begin() + static_cast<long>(dj));
  EXPECT_EQ(between, GetParam().after_di);
}

std::string tens(int n) {
  std::string s;
  for (int v = 0; v < n; ++v) s += ten;
  return s;
}

// With r values left over after the full lines, the last line is those r values and a blank. For
// 22 columns r = 2, and a line of one blank follows; for 24 columns r = 4, and none does. Twenty
// columns fit the same pattern with r = 0: the remainder line is just its blank, and the closing
// blank line makes two.
INSTANTIATE_TEST_SUITE_P(
    Columns, ConfigValueLines,
    testing::Values(LineRuleCase{"one", 1, {tens(1) + " ", " "}},
                    LineRuleCase{"three", 3, {tens(3) + " ", " "}},
                    LineRuleCase{"four_left_open", 4, {tens(4) + " "}},
                    LineRuleCase{"ten_left_open", 10, {tens(10) + " "}},
                    LineRuleCase{"twenty_full", 20, {tens(20), " ", " "}},
                    LineRuleCase{"twenty_two", 22, {tens(20), tens(2) + " ", " "}},
                    LineRuleCase{"twenty_four", 24, {tens(20), tens(4) + " "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigListing, InteriorDepthsLayerByLayerRowByRow) {
  set_up();
  auto& sha = sha_variables;
  // 30 x 1 x 2 interior cells.
  sha.ni = 32;
  sha.nj = 3;
  sha.nk = 4;
  sha.lcz.deallocate();
  sha.lcz.allocate(32, 3, 4);
  sha.lib.deallocate();
  sha.lib.allocate(32, 3, 4);
  // Each depth spells out its own position as 100 k + i, so a printed 231 can only be column 31 of
  // layer 2, and a wrong loop order shows at once.
  for (int k = 2; k <= 3; ++k) {
    for (int i = 2; i <= 31; ++i) sha.lcz(i, 2, k) = (100.0 * k + i) * lengconv;
  }
  sha.ldx.deallocate();
  sha.ldx.allocate(32);
  sha.lcx.deallocate();
  sha.lcx.allocate(32);
  sha.ldy.deallocate();
  sha.ldy.allocate(3);
  sha.lcy.deallocate();
  sha.lcy.allocate(3);
  sha.ldz.deallocate();
  sha.ldz.allocate(4);
  const auto lines = listing();
  const std::size_t z = line_of(lines, " Z - Coordinate ");
  // The 60 depths fill three lines of 20. Layer 2 takes the first line and ten places of the
  // second, so i = 31 sits at place 9 there and layer 3 starts at place 10.
  ASSERT_EQ(lines[z + 1].size(), 20u * 25u);
  EXPECT_EQ(lines[z + 1].substr(0, 25), "   2.020000000000000E+002");        // i = 2, k = 2
  EXPECT_EQ(lines[z + 2].substr(9 * 25, 25), "   2.310000000000000E+002");   // i = 31, k = 2
  EXPECT_EQ(lines[z + 2].substr(10 * 25, 25), "   3.020000000000000E+002");  // i = 2, k = 3
  EXPECT_EQ(lines[z + 3].size(), 20u * 25u);
  // Sixty is a multiple of 20, so the array closes with two blank lines, as the twenty_full case
  // does.
  EXPECT_EQ(lines[z + 4], " ");
  EXPECT_EQ(lines[z + 5], " ");
  EXPECT_EQ(lines[z + 6], "  ACTBLOCKS ");
}

TEST(ConfigListing, RadialGridListsAnglesInDegreesAndCentresInLengthUnits) {
  set_up();
  auto& sha = sha_variables;
  sha.meshtype = "RADIAL";
  // Sector widths and centres get different factors here: 90 degrees is stored as about 1.5708
  // through lengconvy, and 40 through lengconv. Using one factor for both would spoil one of the
  // two expected lines.
  sha.lengconvy = 0.017453292519943295;  // rad per degree
  for (int j = 2; j <= 3; ++j) {
    sha.ldy(j) = 90.0 * sha.lengconvy;  // rad
    sha.lcy(j) = 40.0 * lengconv;       // m
  }
  const auto lines = listing();
  EXPECT_EQ(lines[line_of(lines, " DJ ") + 1],
            "   9.000000000000000E+001   9.000000000000000E+001 ");
  EXPECT_EQ(lines[line_of(lines, " Y - Coordinate ") + 1],
            "   4.000000000000000E+001   4.000000000000000E+001 ");
}

TEST(ConfigListing, NoReservoirResultsGiveTwoBlankLines) {
  set_up();
  // An empty array behaves as a remainder of zero values: a line with its blank alone, then the
  // closing blank line.
  sha_variables.noutr = 0;
  const auto lines = listing();
  const std::size_t outres = line_of(lines, " PRINT OUTRES ");
  EXPECT_EQ(lines[outres + 1], " ");
  EXPECT_EQ(lines[outres + 2], " ");
  EXPECT_EQ(lines[outres + 3], "  PRINT OUTWELL ");
}

}  // namespace
}  // namespace fimres
