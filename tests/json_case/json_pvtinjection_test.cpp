// Section "pvtinjection": the injected fluid's table in internal units and
// reciprocal forms, its Rv column, the oil or gas density, every missing-key
// line, short columns and a table longer than the old fixed capacity.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/sections.hpp"
#include "section_harness.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using Lines = std::vector<std::string>;
using ordered_json = nlohmann::ordered_json;

// FIELD factors (conversion_factors), written out.
constexpr double psi_per_bar = 14.50377368927002;
// Mscf/stb to a plain volume ratio: 1000 ft3 over the 5.614583 ft3 in a barrel gives 178.1076.
constexpr double gorconv = 178.1076016369085;
// The inverse ratio, 5.614583 / 1000, for a column in stb/Mscf. The gas volume factor below has
// the same value because rb/Mscf is also barrels per thousand cubic feet.
constexpr double ogrconv = 0.005614583492279053;
constexpr double fvfgconv = 0.005614583492279053;
// 1 cP is 1e-3 Pa s, and 1 bar is 1e5 Pa, hence 1e-8 bar s.
constexpr double bar_s_per_cp = 1e-08;
// The digits are those of a single-precision value. EXPECT_DOUBLE_EQ allows 4 units in the last
// place, so a more exact textbook factor would fail the comparisons.
constexpr double kg_m3_per_lb_ft3 = 16.018463134765625;

// What one run of the reader leaves besides the global tables: its error flag and the console
// text, cut into lines.
struct Outcome {
  int err = 0;
  Lines lines;
};

// Dumps the document to text and loads that, so the reader sees parsed JSON as it would from a
// case file. Capture starts after the load, so `lines` holds the section's own output.
Outcome read_section(const ordered_json& document) {
  JsonDocument json;
  json.load_text(document.dump());
  Outcome outcome;
  testing::internal::CaptureStdout();
  json_pvtinjection(json, outcome.err);
  std::istringstream in(testing::internal::GetCapturedStdout());
  for (std::string line; std::getline(in, line);) outcome.lines.push_back(line);
  return outcome;
}

// `rows` rows of an injected gas table (psia, Mscf/stb, rb/stb, rb/Mscf, cP).
ordered_json section_of(int rows, std::string_view type = "BLACKOIL",
                        std::string_view fluid = "GAS") {
  // Starts as null: the first access by key makes it an object, and the first push_back makes each
  // column an array. With `rows` 0 it would stay null.
  ordered_json table;
  for (int k = 0; k < rows; ++k) {
    table["pr"].push_back(14.7 + 500.0 * k);
    table["rs"].push_back(0.01 * (k + 1));
    table["bo"].push_back(1.1 + 0.01 * k);
    // Falls as pressure rises: 50, 25, 16.67 for the first three rows.
    table["bg"].push_back(50.0 / (k + 1));
    table["uo"].push_back(0.9 - 0.001 * k);
    table["ug"].push_back(0.012 + 0.001 * k);
  }
  // No "rv" column is included; the tests that need one add it to the finished document.
  return ordered_json{
      {"pvtinjection",
       {{"type", type}, {"pvttable", table}, {"fluid", {{"type", fluid}, {"density", 0.9}}}}}};
}

// The reader writes to global state, so each test starts from freshly reset variables in FIELD
// units.
class JsonPvtInjection : public testing::Test {
 protected:
  void SetUp() override {
    sha_variables = {};
    cmp_variables = {};
    htm_variables = {};
    // The unit system has to be set before the three factor functions below run.
    sha_variables.workunits = fixed_text("FIELD", 20);
    // Keeps the heading out of the captured lines, which lets the fault tests compare the whole
    // output with one line.
    sha_variables.consoleprint = fixed_text("NOT", 20);
    conversion_factors();
    cmp_conversion_factors();
    htm_conversion_factors();
  }
};

TEST_F(JsonPvtInjection, GasTableInInternalUnitsAndReciprocalForms) {
  // With "YES" the reader prints its heading and then a line holding a single blank.
  sha_variables.consoleprint = fixed_text("YES", 20);
  const Outcome outcome = read_section(section_of(3));

  EXPECT_EQ(outcome.err, 0);
  EXPECT_EQ(outcome.lines, (Lines{"                     - PVT Injection model", " "}));
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.pvtmodelw, fixed_text("BLACKOIL", 20));
  ASSERT_EQ(sha.npvtw, 3);
  // The array is sized to the table, not to a fixed capacity. ASSERT stops the test here, before
  // the loop would index past a shorter array.
  ASSERT_EQ(sha.vprw.size(1), 3);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    // Arrays count from 1 while the table was built from 0, hence k - 1. Row 2 is 514.7 psia, or
    // about 35.49 bar.
    EXPECT_DOUBLE_EQ(sha.vprw(k), (14.7 + 500.0 * (k - 1)) / psi_per_bar);
    EXPECT_DOUBLE_EQ(sha.vrsw(k), 0.01 * k * gorconv);
    EXPECT_DOUBLE_EQ(sha.vrvw(k), 0.0);
    EXPECT_DOUBLE_EQ(sha.vbow(k), 1.0 / (1.1 + 0.01 * (k - 1)));
    // Converted first and inverted afterwards: row 1 is 50 * 0.0056146 = 0.28073, stored as about
    // 3.562.
    EXPECT_DOUBLE_EQ(sha.vbgw(k), 1.0 / (50.0 / k * fvfgconv));
    EXPECT_DOUBLE_EQ(sha.vuow(k), (0.9 - 0.001 * (k - 1)) * bar_s_per_cp);
    EXPECT_DOUBLE_EQ(sha.vugw(k), (0.012 + 0.001 * (k - 1)) * bar_s_per_cp);
  }
  // Anything but "OIL" injects gas; the fluid not injected has no density.
  EXPECT_DOUBLE_EQ(sha.dgscw, 0.9 * kg_m3_per_lb_ft3);
  EXPECT_EQ(sha.doscw, 0.0);
}

TEST_F(JsonPvtInjection, OilDensity) {
  // Mirror of the gas case: the same "density" value lands in the oil variable, and the gas one
  // keeps its reset value of zero.
  EXPECT_EQ(read_section(section_of(2, "BLACKOIL", "OIL")).err, 0);
  EXPECT_DOUBLE_EQ(sha_variables.doscw, 0.9 * kg_m3_per_lb_ft3);
  EXPECT_EQ(sha_variables.dgscw, 0.0);
}

TEST_F(JsonPvtInjection, CondensateGasTableKeepsRv) {
  auto doc = section_of(2, "CONDGAS");
  // Two values for the two rows; the second is nonzero so that a lost column shows, 0.004 becoming
  // about 2.246e-5.
  doc["pvtinjection"]["pvttable"]["rv"] = {0.0, 0.004};
  EXPECT_EQ(read_section(doc).err, 0);
  EXPECT_DOUBLE_EQ(sha_variables.vrvw(2), 0.004 * ogrconv);
}

TEST_F(JsonPvtInjection, BlackOilTableIgnoresAGivenRv) {
  auto doc = section_of(2, "BLACKOIL");
  doc["pvtinjection"]["pvttable"]["rv"] = {0.0, 0.004};
  EXPECT_EQ(read_section(doc).err, 0);
  // Compared exactly with zero: the column given in the document must leave no trace when the type
  // is "BLACKOIL".
  EXPECT_EQ(sha_variables.vrvw(2), 0.0);
}

TEST_F(JsonPvtInjection, TableLongerThanFiftyRowsIsReadWhole) {
  EXPECT_EQ(read_section(section_of(75)).err, 0);
  EXPECT_EQ(sha_variables.npvtw, 75);
  // The last row is checked as well as the count, since a truncated copy could still report 75.
  // Its pressure is 14.7 + 37000 = 37014.7 psia.
  EXPECT_DOUBLE_EQ(sha_variables.vprw(75), (14.7 + 500.0 * 74) / psi_per_bar);
}

struct MissingCase {
  const char* removed;  // member of "pvtinjection" (or of its "pvttable"/"fluid")
  const char* line;
  // Whether the pressure table is expected to be stored although the section ends in error.
  bool table_kept;
};

// Inherits the reset of the base fixture and adds the case as a parameter.
class JsonPvtInjectionMissing : public JsonPvtInjection,
                                public testing::WithParamInterface<MissingCase> {};

TEST_P(JsonPvtInjectionMissing, ReportsOneLine) {
  const MissingCase& c = GetParam();
  // A condensate table is used because it needs "rv"; with "BLACKOIL" the missing-Rv case would
  // pass without an error.
  auto doc = section_of(2, "CONDGAS");
  doc["pvtinjection"]["pvttable"]["rv"] = {0.0, 0.004};
  const std::string removed = c.removed;
  // Splits at the first dot: "pvttable.rs" erases "rs" inside "pvttable", while "type" has no dot
  // and goes from the section itself.
  const auto dot = removed.find('.');
  if (dot == std::string::npos) {
    doc["pvtinjection"].erase(removed);
  } else {
    doc["pvtinjection"][removed.substr(0, dot)].erase(removed.substr(dot + 1));
  }

  const Outcome outcome = read_section(doc);

  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(section_harness::without_key_paths(outcome.lines), Lines{std::string(" ") + c.line});
  EXPECT_EQ(sha_variables.vprw.allocated(), c.table_kept);
  // The row count follows the table: 2 when it is kept, 0 when it is not, so the count cannot
  // announce rows that were not stored.
  EXPECT_EQ(sha_variables.npvtw, c.table_kept ? 2 : 0);
}

// A missing type or fluid member is an error but leaves the table in place, whereas a missing
// column, Rv included, leaves no table at all.
INSTANTIATE_TEST_SUITE_P(
    JsonPvtInjectionKeys, JsonPvtInjectionMissing,
    testing::Values(MissingCase{"type", "PVT INJECTION TABLE type missing", true},
                    MissingCase{"pvttable.rs", "PVT TABLE element missing", false},
                    MissingCase{"pvttable.bo", "PVT TABLE element missing", false},
                    MissingCase{"pvttable.bg", "PVT TABLE element missing", false},
                    MissingCase{"pvttable.pr", "PVT TABLE element missing", false},
                    MissingCase{"pvttable.uo", "PVT TABLE element missing", false},
                    MissingCase{"pvttable.ug", "PVT TABLE element missing", false},
                    MissingCase{"pvttable.rv", "PVT INJECTION TABLE Rv missing", false},
                    MissingCase{"fluid.type", "PVT Fluid injection type is missing", true},
                    MissingCase{"fluid.density", "PVT Fluid injection density is missing", true}));

TEST_F(JsonPvtInjection, ShortColumnIsACaseError) {
  auto doc = section_of(3);
  // Index 2 is the third and last value, which leaves two viscosities for three pressures.
  doc["pvtinjection"]["pvttable"]["ug"].erase(2);

  const Outcome outcome = read_section(doc);

  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(outcome.lines, Lines{" pvtinjection.pvttable.ug has 2 values: it must have one per "
                                 "pressure of pvtinjection.pvttable.pr (3)"});
  // A short column must not leave a partly filled table behind.
  EXPECT_FALSE(sha_variables.vprw.allocated());
}

}  // namespace
}  // namespace fimres
