// Section "pvtmodel" of a black-oil case, and the dispatch by flow model: the
// reference case in internal units and reciprocal forms, every missing-group
// line, tables sized from the case (more than 50 rows, units of different
// lengths), short and empty columns, the Rv column of condensate-gas units,
// the water columns on the table pressures, and pending document errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../test_cases.hpp"
#include "../test_support.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_read.hpp"
#include "json_case/sections.hpp"
#include "section_harness.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using section_harness::Outcome;

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using ordered_json = nlohmann::ordered_json;

// FIELD factors (values of conversion_factors, written out so that a wrong
// factor there is not hidden by using it here).
constexpr double psi_per_bar = 14.50377368927002;
// One Mscf is 1000 cubic feet and one barrel is about 5.6146 cubic feet, so the factor is 1000 /
// 5.6146 = 178.1 and the ratio becomes volume per volume.
constexpr double gorconv = 178.1076016369085;            // gas-oil ratio, Mscf/stb
// The inverse of gorconv: barrels per Mscf become 5.6146 / 1000 volume per volume.
constexpr double ogrconv = 0.005614583492279053;         // oil-gas ratio
// Equal to ogrconv because rb/Mscf is also a barrel over a thousand cubic feet.
constexpr double fvfgconv = 0.005614583492279053;        // gas formation volume factor
// 1 cP is 1e-3 Pa s and 1 bar is 1e5 Pa, which gives 1e-8 bar s.
constexpr double bar_s_per_cp = 1e-08;                   // viscosity
constexpr double kg_m3_per_lb_ft3 = 16.018463134765625;  // density
constexpr double kg_per_g = 0.001;                       // molecular weight (mwconv)

using test_support::split_lines;

// Takes a document that is already loaded, as the reference case needs; the overload below takes
// JSON built in memory. Both run json_pvtmodel through the harness, which hands back the error
// flag and the printed lines.
Outcome read_section(JsonDocument& json) {
  return section_harness::read_section(json_pvtmodel, json);
}

Outcome read_section(const ordered_json& document) {
  return section_harness::read_section(json_pvtmodel, document);
}

// The state the earlier sections leave: switches, flow units, unit factors.
void set_up_case(std::string_view flowmodel, int nfunit, std::string_view consoleprint = "NOT") {
  // These structures are global and outlive a test. Emptying them first keeps tables, counts and
  // switches of an earlier test out of the next one; the checks that an array is still unallocated
  // depend on it.
  sha_variables = {};
  cmp_variables = {};
  htm_variables = {};
  flash_variables::state = {};
  sha_variables.flowmodel = fixed_text(flowmodel, 20);
  // The unit system has to be in place before the three conversion calls below, which prepare the
  // factors for the units named here.
  sha_variables.workunits = fixed_text("FIELD", 20);
  sha_variables.consoleprint = fixed_text(consoleprint, 20);
  sha_variables.nfunit = nfunit;
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
}

using fimres::test_cases::reference_case;

// The member at a dotted path, created (null) when absent.
using section_harness::at;

using section_harness::erase;

// One black-oil flow unit: `rows` rows of a smooth saturated table.
ordered_json unit_of(int rows, std::string_view type = "BLACKOIL") {
  // The columns are filled together, so they have equal lengths, which the reader demands. There
  // is no rv column: a CONDGAS unit built here is incomplete until the test adds one.
  ordered_json pr = ordered_json::array(), rs = ordered_json::array(), bo = ordered_json::array(),
               bg = ordered_json::array(), uo = ordered_json::array(), ug = ordered_json::array();
  // Row numbers in the tests start at 1 and k starts at 0, so row 3 lies at 14.7 + 200 = 214.7
  // psia. Pressures rise strictly, and Bo, Bg and the viscosities stay above zero for the lengths
  // used (at 137 rows uo is still 0.864), so a complete unit passes the range checks.
  for (int k = 0; k < rows; ++k) {
    pr.push_back(14.7 + 100.0 * k);   // psia
    rs.push_back(0.001 + 0.01 * k);   // Mscf/stb
    bo.push_back(1.05 + 0.001 * k);   // rb/stb
    bg.push_back(100.0 / (1.0 + k));  // rb/Mscf
    uo.push_back(1.0 - 0.001 * k);    // cP
    ug.push_back(0.01 + 0.0001 * k);  // cP
  }
  return ordered_json{
      {"type", type},
      {"pvttable", {{"pr", pr}, {"rs", rs}, {"bo", bo}, {"bg", bg}, {"uo", uo}, {"ug", ug}}},
      {"watprop", {{"rpw", 14.7}, {"bwo", 1.02}, {"vwo", 0.5}, {"cbw", 3e-6}, {"cvw", 1e-5}}},
      {"dengas", 0.06},
      {"denoil", 49.0},
      {"denwat", 64.0},
      {"mwgas", 16.0},
      {"mwoil", 140.0},
      {"mwwat", 18.0}};
}

// Units are keyed by their one-based position as text, "1", "2" and so on. The vector is taken by
// value, so its elements can be moved into the document without touching the caller's units.
ordered_json document_of(std::vector<ordered_json> units) {
  ordered_json doc;
  for (std::size_t i = 0; i < units.size(); ++i) {
    doc["pvtmodel"]["flowunits"][std::to_string(i + 1)] = std::move(units[i]);
  }
  return doc;
}

// Base of the tests that read this section alone. It starts from a black-oil case with one flow
// unit and console printing off; a test that needs another model, more units or the banner changes
// the state before it reads.
class JsonPvtModel : public testing::Test {
 protected:
  void SetUp() override { set_up_case("BOM", 1); }
};

// ---- The reference case ---------------------------------------------------------

TEST_F(JsonPvtModel, ReferenceCaseInInternalUnitsAndReciprocalForms) {
  const fs::path file = reference_case("blackoil-waterflood");
  if (!fs::exists(file)) GTEST_SKIP() << "reference case not found: " << file;
  JsonDocument json;
  json.load_file(file.string());
  ASSERT_FALSE(json.failed()) << json.error_message();
  // The set-up leaves printing off, so it is turned on here to get the two banner lines checked
  // below. Elsewhere the expected output holds the error lines alone.
  sha_variables.consoleprint = fixed_text("YES", 20);

  const Outcome outcome = read_section(json);

  EXPECT_EQ(outcome.err, 0);
  EXPECT_EQ(outcome.lines, (Lines{"                     - PVT Model", " "}));
  const auto& sha = sha_variables;
  ASSERT_EQ(sha.npvt.size(1), 1);
  EXPECT_EQ(sha.npvt(1), 10);
  EXPECT_EQ(sha.pvtmodel(1), fixed_text("BLACKOIL", 20));
  ASSERT_EQ(sha.vpr.size(1), 1);
  ASSERT_EQ(sha.vpr.size(2), 10);

  // The case's table (psia, Mscf/stb, rb/stb, rb/Mscf, cP).
  const double pr[] = {14.7, 264.7, 514.7, 1014.7, 2014.7, 2514.7, 3014.7, 4014.7, 5014.7, 9014.7};
  const double rs[] = {0.001, 0.0905, 0.18, 0.371, 0.636, 0.775, 0.93, 1.27, 1.618, 2.984};
  const double bo[] = {1.062, 1.15, 1.207, 1.295, 1.435, 1.5, 1.565, 1.695, 1.827, 2.357};
  const double bg[] = {166.666, 12.093, 6.274, 3.197, 1.614, 1.294, 1.08, 0.811, 0.649, 0.386};
  const double uo[] = {1.04, 0.975, 0.91, 0.83, 0.695, 0.641, 0.594, 0.51, 0.449, 0.203};
  const double ug[] = {0.008, 0.0096, 0.0112, 0.014, 0.0189, 0.0208, 0.0228, 0.0268, 0.0309, 0.047};
  // Water: rpw 4014.7 psia, bwo 1.029, vwo 0.31 cP, cbw 3.13e-6 1/psi, cvw 0.
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    const double p = pr[k - 1];
    // First row: 14.7 psia / 14.50377 = 1.0135 bar.
    EXPECT_DOUBLE_EQ(sha.vpr(1, k), p / psi_per_bar);
    EXPECT_DOUBLE_EQ(sha.vrs(1, k), rs[k - 1] * gorconv);
    // The unit is BLACKOIL, so the vaporised oil column exists but holds zeros.
    EXPECT_DOUBLE_EQ(sha.vrv(1, k), 0.0);
    // Formation volume factors are stored inverted. Oil needs no unit factor because rb/stb is
    // already a ratio of volumes: 1.062 is stored as 0.9416.
    EXPECT_DOUBLE_EQ(sha.vbo(1, k), 1.0 / bo[k - 1]);
    // Bg is converted first and inverted afterwards; the factor would act the wrong way round on
    // the reciprocal. First row: 166.666 * 0.0056146 = 0.93576, stored as 1.0687.
    EXPECT_DOUBLE_EQ(sha.vbg(1, k), 1.0 / (bg[k - 1] * fvfgconv));
    EXPECT_DOUBLE_EQ(sha.vuo(1, k), uo[k - 1] * bar_s_per_cp);
    EXPECT_DOUBLE_EQ(sha.vug(1, k), ug[k - 1] * bar_s_per_cp);
    // The case gives water at one reference pressure, and the reader extends it to each table
    // pressure through the compressibility. At 14.7 psia the difference is -4000 psi, so Bw =
    // 1.029 / (1 - 0.01252) = 1.0420. The formula works in psi because cbw is per psi, hence p and
    // not the converted pressure.
    const double bw = 1.029 / (1.0 + 3.13e-6 * (p - 4014.7));
    EXPECT_DOUBLE_EQ(sha.vbw(1, k), 1.0 / bw);
    // With cvw at 0 the water viscosity does not depend on pressure. The slope itself is exercised
    // in WaterAtItsReferencePressureHasBwo.
    EXPECT_DOUBLE_EQ(sha.vuw(1, k), 0.31 * bar_s_per_cp);
  }
  EXPECT_DOUBLE_EQ(sha.vpr(1, 1), 14.7 / 14.50377368927002);
  EXPECT_DOUBLE_EQ(sha.vbw(1, 8), 1.0 / 1.029);  // at the reference pressure

  // Water inputs are kept in the case's units.
  EXPECT_DOUBLE_EQ(sha.rpw(1), 4014.7);
  EXPECT_DOUBLE_EQ(sha.bwo(1), 1.029);
  EXPECT_DOUBLE_EQ(sha.vwo(1), 0.31);
  EXPECT_DOUBLE_EQ(sha.cbw(1), 3.13e-6);
  EXPECT_DOUBLE_EQ(sha.cvw(1), 0.0);

  // Densities are held per flow unit, whereas the molecular weights below are single values for
  // the whole case. Gas: 0.06054 lb/ft3 * 16.01846 = 0.9698 kg/m3.
  EXPECT_DOUBLE_EQ(sha.dgsc(1), 0.06054 * kg_m3_per_lb_ft3);
  EXPECT_DOUBLE_EQ(sha.dosc(1), 49.1 * kg_m3_per_lb_ft3);
  EXPECT_DOUBLE_EQ(sha.dwsc(1), 64.79 * kg_m3_per_lb_ft3);
  EXPECT_DOUBLE_EQ(sha.mw_gas, 23.0 * kg_per_g);
  EXPECT_DOUBLE_EQ(sha.mw_oil, 144.0 * kg_per_g);
  EXPECT_DOUBLE_EQ(sha.mw_wat, 18.015 * kg_per_g);
}

// ---- Missing values ---------------------------------------------------------------

struct MissingCase {
  const char* removed;  // dotted path removed from a complete one-unit section
  const char* line;     // the one line printed
  int npvt;             // rows the unit keeps
};

// Runs once per removed key, with the fixture's one-unit black-oil state set up anew each time.
class JsonPvtModelMissing : public JsonPvtModel, public testing::WithParamInterface<MissingCase> {};

TEST_P(JsonPvtModelMissing, ReportsOneLineAndReadsTheRest) {
  const MissingCase& c = GetParam();
  // Four rows, so that a kept table (4) can be told from a dropped one (0).
  auto doc = document_of({unit_of(4)});
  erase(doc, c.removed);

  const Outcome outcome = read_section(doc);

  EXPECT_EQ(outcome.err, 1);
  // The printed line ends with the path of the missing key in parentheses. Stripping it lets one
  // text serve every key of a group; comparing the whole list also proves that nothing else was
  // reported.
  EXPECT_EQ(section_harness::without_key_paths(outcome.lines), Lines{std::string(" ") + c.line});
  EXPECT_EQ(sha_variables.npvt(1), c.npvt);
  // The tables take their second dimension from the longest unit. With a single unit that is its
  // own row count, so a dropped table leaves a dimension of 0.
  EXPECT_EQ(sha_variables.vpr.size(2), c.npvt);
  // The groups after the missing one are still read.
  if (std::string_view(c.removed).find("mw") == std::string_view::npos) {
    // Skipped when the removed key is itself a molecular weight, since the group is then
    // incomplete. The search for "mw" matches no other path in the list.
    EXPECT_DOUBLE_EQ(sha_variables.mw_oil, 140.0 * kg_per_g);
  }
  // The same exclusion for the three densities, which are reported as one group.
  if (std::string_view(c.removed).find("den") == std::string_view::npos) {
    EXPECT_DOUBLE_EQ(sha_variables.dosc(1), 49.0 * kg_m3_per_lb_ft3);
  }
}

// Only a gap in the table columns costs the unit its rows. A missing type, water property, density
// or molecular weight is an error too, but the 4 rows stay.
INSTANTIATE_TEST_SUITE_P(
    JsonPvtEveryKey, JsonPvtModelMissing,
    testing::Values(
        MissingCase{"pvtmodel.flowunits.1.type", "PVT TABLE type missing", 4},
        MissingCase{"pvtmodel.flowunits.1.pvttable.rs", "PVT TABLE element missing", 0},
        MissingCase{"pvtmodel.flowunits.1.pvttable.bo", "PVT TABLE element missing", 0},
        MissingCase{"pvtmodel.flowunits.1.pvttable.bg", "PVT TABLE element missing", 0},
        MissingCase{"pvtmodel.flowunits.1.pvttable.pr", "PVT TABLE element missing", 0},
        MissingCase{"pvtmodel.flowunits.1.pvttable.uo", "PVT TABLE element missing", 0},
        MissingCase{"pvtmodel.flowunits.1.pvttable.ug", "PVT TABLE element missing", 0},
        MissingCase{"pvtmodel.flowunits.1.pvttable", "PVT TABLE element missing", 0},
        MissingCase{"pvtmodel.flowunits.1.watprop.rpw", "a water property object not Found", 4},
        MissingCase{"pvtmodel.flowunits.1.watprop.bwo", "a water property object not Found", 4},
        MissingCase{"pvtmodel.flowunits.1.watprop.vwo", "a water property object not Found", 4},
        MissingCase{"pvtmodel.flowunits.1.watprop.cbw", "a water property object not Found", 4},
        MissingCase{"pvtmodel.flowunits.1.watprop.cvw", "a water property object not Found", 4},
        MissingCase{"pvtmodel.flowunits.1.watprop", "a water property object not Found", 4},
        MissingCase{"pvtmodel.flowunits.1.dengas", "dengas or denoil or denwat object not Found",
                    4},
        MissingCase{"pvtmodel.flowunits.1.denoil", "dengas or denoil or denwat object not Found",
                    4},
        MissingCase{"pvtmodel.flowunits.1.denwat", "dengas or denoil or denwat object not Found",
                    4},
        MissingCase{"pvtmodel.flowunits.1.mwgas", "mwgas or mwoil or mwwat object not Found", 4},
        MissingCase{"pvtmodel.flowunits.1.mwoil", "mwgas or mwoil or mwwat object not Found", 4},
        MissingCase{"pvtmodel.flowunits.1.mwwat", "mwgas or mwoil or mwwat object not Found", 4}));

// The state announces two units and the document holds one. The absent unit gives one line per
// group, not one per key: its six columns produce a single line. Unit 1 keeps its 3 rows.
TEST_F(JsonPvtModel, MissingUnitReportsEveryGroup) {
  set_up_case("BOM", 2);
  const Outcome outcome = read_section(document_of({unit_of(3)}));

  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(
      section_harness::without_key_paths(outcome.lines),
      (Lines{" PVT TABLE type missing", " PVT TABLE element missing",
             " a water property object not Found", " dengas or denoil or denwat object not Found",
             " mwgas or mwoil or mwwat object not Found"}));
  EXPECT_EQ(sha_variables.npvt(1), 3);
  EXPECT_EQ(sha_variables.npvt(2), 0);
}

// unit_of writes no rv, which is no error for BLACKOIL but is one for CONDGAS, with a line of its
// own instead of the general table line.
TEST_F(JsonPvtModel, CondensateGasUnitWithoutRvIsReported) {
  const Outcome outcome = read_section(document_of({unit_of(4, "CONDGAS")}));
  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(section_harness::without_key_paths(outcome.lines), Lines{" PVT TABLE Rv missing"});
}

// A value of another type is one line naming it, and the key is not reported
// missing as well; the unit keeps no rows and the rest is read.
TEST_F(JsonPvtModel, ValueOfAnotherTypeIsOneLineAndNotAMissingKey) {
  auto doc = document_of({unit_of(4)});
  // The key is present but holds text, so the document access reports it. The section must then
  // drop the rows without adding its own "element missing" line.
  at(doc, "pvtmodel.flowunits.1.pvttable.ug") = "x";

  const Outcome outcome = read_section(doc);

  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(outcome.lines, Lines{" pvtmodel.flowunits.1.pvttable.ug holds the text \"x\" where a "
                                 "list of numbers is expected"});
  EXPECT_EQ(sha_variables.npvt(1), 0);
  EXPECT_TRUE(keyword_is(sha_variables.pvtmodel(1), "BLACKOIL"));
}

// ---- Tables sized from the case -------------------------------------------------

TEST_F(JsonPvtModel, TwoUnitsOfFiveAndEightRowsShareOneShape) {
  set_up_case("BOM", 2);
  auto doc = document_of({unit_of(5), unit_of(8)});
  // Differs from the 16.0 of unit 1, so the scalar mw_gas shows which unit was read last.
  at(doc, "pvtmodel.flowunits.2.mwgas") = 18.0;

  const Outcome outcome = read_section(doc);

  EXPECT_EQ(outcome.err, 0);
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.npvt(1), 5);
  EXPECT_EQ(sha.npvt(2), 8);
  // All nine tables must share the shape units by longest unit, here 2 by 8, including vrv, which
  // has no input in this case.
  for (const auto* table :
       {&sha.vpr, &sha.vrs, &sha.vrv, &sha.vbo, &sha.vbg, &sha.vbw, &sha.vuo, &sha.vug, &sha.vuw}) {
    EXPECT_EQ(table->size(1), 2);
    EXPECT_EQ(table->size(2), 8);
    // Spare rows of the shorter unit hold 0, never an infinite reciprocal.
    for (int k = 6; k <= 8; ++k) EXPECT_EQ((*table)(1, k), 0.0);
  }
  // Row 8 is k = 7 in unit_of: 714.7 psia / 14.50377 = 49.28 bar.
  EXPECT_DOUBLE_EQ(sha.vpr(2, 8), (14.7 + 700.0) / psi_per_bar);
  EXPECT_DOUBLE_EQ(sha.mw_gas, 18.0 * kg_per_g);  // the last unit's value stands
}

TEST_F(JsonPvtModel, TableLongerThanFiftyRowsIsReadWhole) {
  const Outcome outcome = read_section(document_of({unit_of(137)}));

  EXPECT_EQ(outcome.err, 0);
  EXPECT_EQ(sha_variables.npvt(1), 137);
  // Row 137 is k = 136, at 13614.7 psia. Checking the last row shows that the values, and not only
  // the count, go past row 50.
  EXPECT_DOUBLE_EQ(sha_variables.vpr(1, 137), (14.7 + 100.0 * 136) / psi_per_bar);
  EXPECT_DOUBLE_EQ(sha_variables.vbg(1, 137), 1.0 / (100.0 / 137.0 * fvfgconv));
}

// The unit type belongs to the case because rv is read for CONDGAS only; a short rv in a BLACKOIL
// unit would not be noticed.
struct ShortColumnCase {
  const char* type;
  const char* column;
};

class JsonPvtModelShortColumn : public JsonPvtModel,
                                public testing::WithParamInterface<ShortColumnCase> {};

TEST_P(JsonPvtModelShortColumn, IsACaseErrorAndTheUnitKeepsNoRows) {
  const ShortColumnCase& c = GetParam();
  auto unit = unit_of(4, c.type);
  // Given to every unit so that the CONDGAS case is complete before its column is shortened;
  // BLACKOIL units ignore it.
  unit["pvttable"]["rv"] = {0.0, 0.0001, 0.0002, 0.0003};
  // The index counts from 0, so this removes the fourth and last value.
  unit["pvttable"][c.column].erase(3);  // 3 values against 4 pressures

  const Outcome outcome = read_section(document_of({unit}));

  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(outcome.lines, Lines{std::string(" pvtmodel.flowunits.1.pvttable.") + c.column +
                                 " has 3 values: it must have one per pressure of "
                                 "pvtmodel.flowunits.1.pvttable.pr (4)"});
  // The whole table is dropped rather than cut to the 3 rows that all columns share.
  EXPECT_EQ(sha_variables.npvt(1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    JsonPvtEveryColumn, JsonPvtModelShortColumn,
    testing::Values(ShortColumnCase{"BLACKOIL", "rs"}, ShortColumnCase{"BLACKOIL", "bo"},
                    ShortColumnCase{"BLACKOIL", "bg"}, ShortColumnCase{"BLACKOIL", "uo"},
                    ShortColumnCase{"BLACKOIL", "ug"}, ShortColumnCase{"CONDGAS", "rv"}));

// A column longer than the pressures would lose its last values without a
// word: a case error naming both keys.
TEST_F(JsonPvtModel, LongerColumnIsACaseErrorNamingBothKeys) {
  auto unit = unit_of(4);
  unit["pvttable"]["bo"].push_back(9.9);

  const Outcome outcome = read_section(document_of({unit}));

  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(outcome.lines, Lines{" pvtmodel.flowunits.1.pvttable.bo has 5 values: it must have one "
                                 "per pressure of pvtmodel.flowunits.1.pvttable.pr (4)"});
  EXPECT_EQ(sha_variables.npvt(1), 0);
}

TEST_F(JsonPvtModel, EmptyPressureColumnIsACaseError) {
  auto unit = unit_of(4);
  // The other columns still hold 4 values each. Only the empty pressure column is reported, not
  // five length mismatches against 0.
  unit["pvttable"]["pr"] = ordered_json::array();

  const Outcome outcome = read_section(document_of({unit}));

  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(outcome.lines,
            Lines{" pvtmodel.flowunits.1.pvttable.pr holds no pressure: the table has no rows"});
  EXPECT_EQ(sha_variables.npvt(1), 0);
}

// ---- Vaporised oil and water -----------------------------------------------------

struct RvCase {
  // The unit type, whether the document carries an rv column, and whether its values should reach
  // vrv.
  const char* type;
  bool rv_given;
  bool rv_stored;
};

class JsonPvtModelRv : public JsonPvtModel, public testing::WithParamInterface<RvCase> {};

TEST_P(JsonPvtModelRv, OnlyCondensateGasUnitsKeepRv) {
  const RvCase& c = GetParam();
  auto unit = unit_of(3, c.type);
  if (c.rv_given) unit["pvttable"]["rv"] = {0.0, 0.01, 0.02};

  const Outcome outcome = read_section(document_of({unit}));

  EXPECT_EQ(outcome.err, 0);
  EXPECT_TRUE(outcome.lines.empty());
  EXPECT_EQ(sha_variables.npvt(1), 3);
  // Row 3 for CONDGAS is 0.02 * 0.0056146 = 1.123e-4. For BLACKOIL it is 0 whether or not the
  // column was given, and a given one is ignored without an error line.
  EXPECT_DOUBLE_EQ(sha_variables.vrv(1, 3), c.rv_stored ? 0.02 * ogrconv : 0.0);
  EXPECT_EQ(sha_variables.pvtmodel(1), fixed_text(c.type, 20));
}

// The remaining combination, CONDGAS without rv, is an error and has its own test above.
INSTANTIATE_TEST_SUITE_P(JsonPvtKinds, JsonPvtModelRv,
                         testing::Values(RvCase{"CONDGAS", true, true},
                                         RvCase{"BLACKOIL", true, false},
                                         // (a kind in lower case is refused: see the
                                         // table of out-of-range values)
                                         RvCase{"BLACKOIL", false, false}));

TEST_F(JsonPvtModel, WaterAtItsReferencePressureHasBwo) {
  auto unit = unit_of(3);
  // The reference pressure is placed on row 3 (14.7 + 200), so one row shows the unchanged inputs
  // and the rows below it show the correction. Both slopes are non-zero, so viscosity is tested as
  // well.
  unit["watprop"] = {{"rpw", 214.7}, {"bwo", 1.02}, {"vwo", 0.5}, {"cbw", 5e-5}, {"cvw", 2e-4}};

  EXPECT_EQ(read_section(document_of({unit})).err, 0);

  // Row 3 lies at 214.7 psia.
  EXPECT_DOUBLE_EQ(sha_variables.vbw(1, 3), 1.0 / 1.02);
  // At the reference pressure the difference is 0 and both corrections vanish.
  EXPECT_DOUBLE_EQ(sha_variables.vuw(1, 3), 0.5 * bar_s_per_cp);
  // Row 1, 200 psi below: Bw = bwo / (1 - 200 cbw), uw = vwo - 200 cvw.
  EXPECT_DOUBLE_EQ(sha_variables.vbw(1, 1), (1.0 - 200.0 * 5e-5) / 1.02);
  // Viscosity is linear in pressure: 0.5 - 200 * 2e-4 = 0.46 cP, which is 4.6e-9 bar s.
  EXPECT_DOUBLE_EQ(sha_variables.vuw(1, 1), (0.5 - 200.0 * 2e-4) * bar_s_per_cp);
}

// ---- Dispatch by flow model --------------------------------------------------------

TEST_F(JsonPvtModel, OtherFlowModelsPrintOnlyTheBanner) {
  // An unknown name and an empty one behave alike: the section is announced, nothing is read or
  // allocated, and no error is raised. The state is rebuilt in each pass so that the second starts
  // without tables.
  for (const char* flowmodel : {"XYZ", ""}) {
    SCOPED_TRACE(flowmodel);
    set_up_case(flowmodel, 1, "YES");
    const Outcome outcome = read_section(document_of({unit_of(3)}));
    EXPECT_EQ(outcome.err, 0);
    EXPECT_EQ(outcome.lines, (Lines{"                     - PVT Model", " "}));
    EXPECT_FALSE(sha_variables.npvt.allocated());
    EXPECT_FALSE(sha_variables.vpr.allocated());
  }
}

TEST_F(JsonPvtModel, CompositionalCaseIsReadByTheCompositionalReader) {
  set_up_case("CMP", 1);
  ordered_json doc;
  // The document lacks eosversion as well, and that line is printed first while version "1" is
  // stored. Only the first line is compared.
  at(doc, "pvtmodel.eosmodel") = "XYZ";  // an unknown model: no component data
  const Outcome outcome = read_section(doc);
  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(outcome.lines.front(), " eosversion Object not found. EoS 1.0 selected by default");
  EXPECT_EQ(cmp_variables.eosversion, fixed_text("1", 20));
  // The black-oil array is still unallocated, so the black-oil branch did not run.
  EXPECT_FALSE(sha_variables.pvtmodel.allocated());
}

// ---- Within the whole reading -------------------------------------------------

struct ReadingCase {
  const char* reference;  // reference case the group is removed from
  const char* removed;    // dotted path
  const char* line;
};

// Runs the complete reading in a scratch directory, because json_read takes its input from
// Data/Input under the current directory. No switches are preset: flow model and units come from
// the case document.
class JsonPvtReading : public testing::TestWithParam<ReadingCase> {
 protected:
  void SetUp() override {
    sha_variables = {};
    cmp_variables = {};
    htm_variables = {};
    flash_variables::state = {};
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterised test ends in a slash and an index, such as "/0", which would
    // otherwise become a subdirectory. The index also gives each case its own directory.
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::temp_directory_path() / ("fimres_pvt_reading_" + name);
    // Clears what an interrupted run may have left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data" / "Input");
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The working directory is restored before the scratch directory is deleted, since some
    // platforms refuse to remove the current directory and later tests need the old one.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

 private:
  fs::path dir_;
  fs::path old_;
};

// A missing group is reported once where the section is read, the later
// sections are still read, and the run ends with the case-error status.
TEST_P(JsonPvtReading, MissingGroupEndsTheRunAfterAllSections) {
  const ReadingCase& c = GetParam();
  const fs::path file = reference_case(c.reference);
  if (!fs::exists(file)) GTEST_SKIP() << "reference case not found: " << file;
  std::ifstream in(file);
  auto doc = ordered_json::parse(in);
  erase(doc, c.removed);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before json_read opens it.
  std::ofstream("Data/Input/Solver.json") << doc.dump(1);

  // Stays at -1 if json_read returns normally, so a run that does not stop fails the status check
  // below.
  int code = -1;
  testing::internal::CaptureStdout();
  try {
    json_read();
  } catch (const RunStopped& stop) {
    code = stop.code();
  }
  const Lines lines =
      section_harness::without_key_paths(split_lines(testing::internal::GetCapturedStdout()));

  EXPECT_EQ(code, exit_case_error);
  const std::string line = std::string(" ") + c.line;
  // Exactly one: the error is neither lost nor repeated when the run finally stops.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);
  // Lines are printed as the sections are read, so the position in the output stands for the
  // reading order: the report of the missing group must come before the Numerical Control banner.
  const auto at_line = std::find(lines.begin(), lines.end(), line);
  const auto numcont =
      std::find(lines.begin(), lines.end(), "                     - Numerical Control");
  EXPECT_LT(at_line, numcont) << "the sections after pvtmodel were not read";
}

// Covers both readers behind the dispatch. The black-oil cases remove a water property, a table
// column and a density; the compositional ones remove a component property, the interaction
// coefficients and the model name.
INSTANTIATE_TEST_SUITE_P(
    JsonPvtCases, JsonPvtReading,
    testing::Values(ReadingCase{"blackoil-waterflood", "pvtmodel.flowunits.1.watprop.cvw",
                                "a water property object not Found"},
                    ReadingCase{"blackoil-waterflood", "pvtmodel.flowunits.1.pvttable.bg",
                                "PVT TABLE element missing"},
                    ReadingCase{"blackoil-corey", "pvtmodel.flowunits.1.denoil",
                                "dengas or denoil or denwat object not Found"},
                    ReadingCase{"compositional-gas-injection",
                                "pvtmodel.flowunits.1.gasoilcomp.CP3",
                                "A basic gasoilcomp element missing"},
                    ReadingCase{"compositional-gas-injection",
                                "pvtmodel.flowunits.1.interaction_coef",
                                "interaction_coef of unit 1 object not Found"},
                    ReadingCase{"compositional-gas-injection", "pvtmodel.eosmodel",
                                "eosmodel object not Found"}));

// One bad value at a time in a five-row unit: each is refused naming its key,
// its position and the value.
TEST_F(JsonPvtModel, OutOfRangeValuesAreRefusedNamingTheKey) {
  using section_harness::BadValue;
  const std::string unit = "pvtmodel.flowunits.1.";
  // Each entry is a path, the value put there and the expected line. "#n" picks the n-th element,
  // counted from 1 as in the message: pr#3 = 10 is refused because pr(2) is 14.7 + 100 = 114.7.
  // Zero is refused for uo and bwo, while the rs limit is on negative values. A null counts as a
  // missing key, not as a bad value.
  const std::vector<BadValue> table = {
      {unit + "pvttable.bo#2", -1.0, unit + "pvttable.bo(2) is -1: must be positive"},
      {unit + "pvttable.uo#1", 0.0, unit + "pvttable.uo(1) is 0: must be positive"},
      {unit + "pvttable.rs#1", -0.001, unit + "pvttable.rs(1) is -0.001: must not be negative"},
      {unit + "pvttable.pr#3", 10.0,
       unit + "pvttable.pr(3) is 10: pressures must increase (" + unit +
           "pvttable.pr(2) is 114.7)"},
      {unit + "denoil", -49.0, unit + "denoil is -49: must be positive"},
      {unit + "watprop.bwo", 0.0, unit + "watprop.bwo is 0: must be positive"},
      {unit + "mwgas", -16.0, unit + "mwgas is -16: must be positive"},
      {unit + "pvttable.ug", nullptr, "PVT TABLE element missing (" + unit + "pvttable.ug)"},
  };
  // The set-up is passed as a callable so that the harness can restore the one-unit black-oil
  // state itself.
  section_harness::expect_faults(json_pvtmodel, document_of({unit_of(5)}), table,
                                 [] { set_up_case("BOM", 1); });
}

}  // namespace
}  // namespace fimres
