// Validation of the black-oil data after reading: the reference case passes
// with only the title lines; each fixture with a faulty table or initial
// condition gives its warnings with their exact texts, in order; tables that
// are empty or absent are passed over; the in-place conversion of vbo, vbg,
// vrs and vrv to the case's form and back returns them within 1e-15 relative;
// nothing ever stops the run.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "addons/com_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_read.hpp"
#include "json_case/sections.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/json/json_variables.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "reservoir_case.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using reservoir_test::CoutCapture;
using reservoir_test::Json;
using reservoir_test::Lines;

// Four blanks and 70 signs make 74 characters, the same width as the blank and title lines. Whole
// lines are compared, so trailing blanks count too.
const std::string rule = "    " + std::string(70, '=');
const std::string blank(74, ' ');
const std::string title = fixed_text("        Validating Input Data", 74);

// The lines of one validation run.
Lines validate() {
  // The capture must be alive before the call and until the lines are taken from it. EXPECT rather
  // than ASSERT lets a throwing run still return what it had printed so far.
  CoutCapture capture;
  EXPECT_NO_THROW(data_validation());
  return capture.lines();
}

// The warnings between the title lines and the closing rule.
Lines warnings_of(const Lines& lines) {
  // Five lines is the least a run with a closing rule can have: four title lines and the rule. A
  // function that returns a value cannot use ASSERT, so the early return keeps the iterator
  // arithmetic below in range. With exactly five lines the result is empty, meaning no warnings.
  EXPECT_GE(lines.size(), 5u);
  if (lines.size() < 5) return {};
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), (Lines{rule, blank, title, blank}));
  EXPECT_EQ(lines.back(), rule);
  return Lines(lines.begin() + 4, lines.end() - 1);
}

// A free-format warning line.
std::string warning(std::initializer_list<ff::Item> items) {
  // Expected lines are built by the formatter instead of being spelled out with their padding.
  // FreeFormatLayout writes one complete line as a literal, so the spacing itself is also held to
  // a fixed text.
  return ff::list_directed(items);
}

// ---- Fixtures built in the state, as the readers leave it --------------------

// One unit's PVT table as the case gives it (FIELD units).
struct PvtTable {
  // Decides whether the table has an Rv column for the checks, and with it the column numbers in
  // the warnings: Bo is column 3 for BLACKOIL and 4 for CONDGAS.
  std::string kind = "BLACKOIL";
  // The defaults form a table that gives no warning, so a case needs to change only the values it
  // is about. The length of p sets the row count for the whole table; the other columns need at
  // least as many entries, because store() indexes them without a check.
  std::vector<double> p = {1000.0, 2000.0, 3000.0};  // psia
  std::vector<double> rs = {0.2, 0.4, 0.6};          // Mscf/stb
  std::vector<double> rv = {0.0, 0.0, 0.0};          // stb/Mscf
  std::vector<double> bo = {1.1, 1.2, 1.3};          // rb/stb
  // Bo > Rs*Bg holds in each default row: Rs*Bg is 0.2*3.0, 0.4*1.5 and 0.6*1.0, which is 0.6 each
  // time, against a Bo of 1.1 or more.
  std::vector<double> bg = {3.0, 1.5, 1.0};          // rb/Mscf
  std::vector<double> uo = {1.0, 0.9, 0.8};          // cP
  std::vector<double> ug = {0.01, 0.015, 0.02};      // cP
};

// One unit's relative-permeability tables.
struct KrTables {
  // These defaults also pass every check. Krg and Krw are 0 in their first row and Krog and Krow
  // in their last, so the four end points are present, and Krog at Sg = 0 equals Krow in the first
  // water row, both 1.0.
  std::vector<double> sg = {0.0, 0.4, 0.8};
  std::vector<double> krg = {0.0, 0.3, 0.9};
  std::vector<double> krog = {1.0, 0.3, 0.0};
  std::vector<double> sw = {0.2, 0.6, 1.0};
  std::vector<double> krw = {0.0, 0.3, 1.0};
  std::vector<double> krow = {1.0, 0.2, 0.0};
};

// The test cases edit these plain FIELD values; store() then turns them into the program's arrays,
// so a case never deals with reciprocals or conversion factors.
struct UnitData {
  PvtTable pvt;
  KrTables kr;
};

// The case's switches and FIELD factors, no tables yet.
void black_oil_state(int nfunit, const std::string& consoleprint = "YES") {
  // The validation reads global state, so each fixture starts from a full reset; otherwise tables
  // or initial conditions of an earlier test would be checked again.
  sha_variables = {};
  cmp_variables = {};
  auto& sha = sha_variables;
  sha.flowmodel = fixed_text("BOM", 20);
  sha.consoleprint = fixed_text(consoleprint, 20);
  sha.workunits = fixed_text("FIELD", 20);
  sha.meshtype = fixed_text("CART", 20);
  // The three factor routines take no arguments and can learn the unit system only from the state,
  // so the switches above have to be set first.
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  sha.nfunit = nfunit;
}

// The arrays are rectangular, units by rows, so they are sized for the longest unit. Starting from
// 0 gives a size of 0 when no unit has rows.
int largest(const std::vector<UnitData>& units,
            const std::function<std::size_t(const UnitData&)>& rows) {
  std::size_t n = 0;
  for (const UnitData& unit : units) n = std::max(n, rows(unit));
  return static_cast<int>(n);
}

// Stores the units' tables in the forms the readers leave: 1/Bo, 1/(Bg
// fvfgconv), Rs gorconv, Rv ogrconv, pressures in bar, viscosities in bar s.
void store(const std::vector<UnitData>& units, const std::string& consoleprint = "YES") {
  // This has to come first: it clears the whole state and sets the factors used below. For the
  // same reason, tests that need further fields, such as contacts or saturations, set them after
  // store().
  black_oil_state(static_cast<int>(units.size()), consoleprint);
  auto& sha = sha_variables;
  const int nfunit = sha.nfunit;

  // Arrays are indexed from 1 and the fixture vectors from 0, hence the u - 1 and r - 1 throughout
  // the copy loops.
  sha.pvtmodel.allocate(nfunit);
  sha.npvt.allocate(nfunit);
  const int np = largest(units, [](const UnitData& u) { return u.pvt.p.size(); });
  for (auto* column : {&sha.vpr, &sha.vrs, &sha.vrv, &sha.vbo, &sha.vbg, &sha.vuo, &sha.vug}) {
    column->allocate(nfunit, np);
  }
  sha.nkrgo1.allocate(nfunit);
  sha.nkrwo1.allocate(nfunit);
  const int ng = largest(units, [](const UnitData& u) { return u.kr.sg.size(); });
  const int nw = largest(units, [](const UnitData& u) { return u.kr.sw.size(); });
  for (auto* column : {&sha.vsg1, &sha.vkrg1, &sha.vkrog1}) column->allocate(nfunit, ng);
  for (auto* column : {&sha.vsw1, &sha.vkrw1, &sha.vkrow1}) column->allocate(nfunit, nw);

  for (int u = 1; u <= nfunit; ++u) {
    const PvtTable& t = units[u - 1].pvt;
    sha.pvtmodel(u) = fixed_text(t.kind, 20);
    sha.npvt(u) = static_cast<int>(t.p.size());
    // Only the unit's own rows are written. With units of 5 and 2 rows, rows 3 to 5 of the second
    // stay as allocated and lie beyond its count in npvt.
    for (int r = 1; r <= sha.npvt(u); ++r) {
      sha.vpr(u, r) = t.p[r - 1] / sha.presconv;
      sha.vrs(u, r) = t.rs[r - 1] * sha.gorconv;
      sha.vrv(u, r) = t.rv[r - 1] * sha.ogrconv;
      // The reciprocal turns the trend around: Bo of 1.1, 1.2, 1.3 is stored as about 0.909,
      // 0.833, 0.769. The warnings speak of Bo itself, so the trend must be judged on the values
      // converted back. A fixture must not use a Bo or Bg of 0.
      sha.vbo(u, r) = 1.0 / t.bo[r - 1];
      sha.vbg(u, r) = 1.0 / (t.bg[r - 1] * sha.fvfgconv);
      sha.vuo(u, r) = t.uo[r - 1] * sha.viscconv;
      sha.vug(u, r) = t.ug[r - 1] * sha.viscconv;
    }
    const KrTables& kr = units[u - 1].kr;
    // The gas-liquid and water-oil tables have separate row counts, so one can be empty or shorter
    // than the other.
    sha.nkrgo1(u) = static_cast<int>(kr.sg.size());
    for (int r = 1; r <= sha.nkrgo1(u); ++r) {
      sha.vsg1(u, r) = kr.sg[r - 1];
      sha.vkrg1(u, r) = kr.krg[r - 1];
      sha.vkrog1(u, r) = kr.krog[r - 1];
    }
    sha.nkrwo1(u) = static_cast<int>(kr.sw.size());
    for (int r = 1; r <= sha.nkrwo1(u); ++r) {
      sha.vsw1(u, r) = kr.sw[r - 1];
      sha.vkrw1(u, r) = kr.krw[r - 1];
      sha.vkrow1(u, r) = kr.krow[r - 1];
    }
  }
}

// ---- The reference case -------------------------------------------------------

// Reads the reference case through the section readers that fill what the
// validation looks at; returns the reading's error flag.
int read_reference_case(const std::string& name) {
  // The readers fill these globals, so they are all cleared before the file is read; nothing from
  // an earlier fixture can then stand in for a value the case does not give.
  sha_variables = {};
  cmp_variables = {};
  htm_variables = {};
  com_variables = {};
  spc_variables = {};
  json_variables = {};
  vtk_writer_state = {};
  eclipse_translator_variables = {};
  std::ifstream in(test_cases::reference_case(name));
  const Json doc = Json::parse(in);
  JsonDocument json;
  json.load_text(doc.dump());
  int err = 0;
  CoutCapture capture;  // the readers' own banners
  // One flag is passed by reference through all the readers, and the value it has after the last
  // one is returned. The caller asserts that it is 0 before looking at any table.
  json_initialset(json, err);
  json_reservoir(json, err);
  json_pvtmodel(json, err);
  json_rockfluid_section(json, err);
  json_initcond(json, err);
  return err;
}

// Every element of `after` equals `before` within `tolerance` relative.
void expect_same_table(const Array<double, 2>& before, const Array<double, 2>& after,
                       double tolerance, const char* name) {
  // ASSERT leaves only this function, and keeps the loop from indexing past the shorter array. The
  // sizes compared are total element counts, padding rows included.
  ASSERT_EQ(before.size(), after.size()) << name;
  for (std::size_t e = 0; e < before.size(); ++e) {
    const double b = before.storage()[e];
    const double a = after.storage()[e];
    // The comparison is <= so that zeros can pass: for b = 0 the bound is 0 and a must be 0 as
    // well. A NaN in the later table fails, since a comparison with NaN is false. A tolerance of
    // 1e-15 is about 4.5 times the double epsilon, which leaves room for a few roundings only.
    EXPECT_LE(std::abs(a - b), tolerance * std::abs(b)) << name << " element " << e;
  }
}

// Holds the four columns that the validation converts in place, as arrays and not as references,
// so that the state before a run can be set against the state after it.
struct PvtColumns {
  Array<double, 2> vbo, vbg, vrs, vrv;
};

// Has to be called after store() or the readers and before validate(), so that it records the
// stored form.
PvtColumns pvt_columns() {
  const auto& sha = sha_variables;
  return {sha.vbo, sha.vbg, sha.vrs, sha.vrv};
}

// Reads the later state from sha_variables itself, so nothing may reset or refill the tables
// between validate() and this call.
void expect_round_trip(const PvtColumns& before, double tolerance) {
  const PvtColumns after = pvt_columns();
  expect_same_table(before.vbo, after.vbo, tolerance, "vbo");
  expect_same_table(before.vbg, after.vbg, tolerance, "vbg");
  expect_same_table(before.vrs, after.vrs, tolerance, "vrs");
  expect_same_table(before.vrv, after.vrv, tolerance, "vrv");
}

TEST(DataValidationReference, BlackOilWaterfloodPrintsOnlyTheTitleLines) {
  ASSERT_EQ(read_reference_case("blackoil-waterflood"), 0);
  // Empty tables also give just the title lines, as EmptyAndAbsentTablesArePassedOver shows. These
  // counts make sure that the checks had rows to work on, so that a silent run means something.
  ASSERT_EQ(sha_variables.npvt(1), 10);
  ASSERT_EQ(sha_variables.nkrgo1(1), 10);
  ASSERT_EQ(sha_variables.nkrwo1(1), 9);
  const PvtColumns before = pvt_columns();

  EXPECT_EQ(validate(), (Lines{rule, blank, title, blank, rule}));
  expect_round_trip(before, 1e-15);
}

TEST(DataValidationReference, CompositionalCasePrintsTheTitleAtMost) {
  for (const char* consoleprint : {"YES", "NOT"}) {
    sha_variables = {};
    sha_variables.flowmodel = fixed_text("CMP", 20);
    sha_variables.consoleprint = fixed_text(consoleprint, 20);
    sha_variables.nfunit = 1;
    // For this flow model the expected output stops after the four title lines, with no closing
    // rule. That is why the lines are compared directly: warnings_of() would fail on fewer than
    // five.
    const Lines expected =
        keyword_is(consoleprint, "YES") ? Lines{rule, blank, title, blank} : Lines{};
    EXPECT_EQ(validate(), expected) << consoleprint;
  }
}

// ---- Round trip of the in-place conversion ----------------------------------

TEST(DataValidationRoundTrip, TablesReturnWithin1e15) {
  // Values with long binary expansions, two units of different lengths (the
  // shorter unit's padding rows are 0 and must stay 0), a condensate-gas unit.
  std::vector<UnitData> units(2);
  units[0].pvt.kind = "CONDGAS";
  units[0].pvt.p = {14.7, 1014.7, 2014.7, 3014.7, 4014.7};
  units[0].pvt.rs = {0.001, 0.371, 0.636, 0.93, 1.27};
  units[0].pvt.rv = {0.0017, 0.0033, 0.0071, 0.0123, 0.0191};
  units[0].pvt.bo = {1.062, 1.295, 1.435, 1.565, 1.695};
  units[0].pvt.bg = {166.666, 3.197, 1.614, 1.08, 0.811};
  units[0].pvt.uo = {1.04, 0.83, 0.695, 0.594, 0.51};
  units[0].pvt.ug = {0.008, 0.014, 0.0189, 0.0228, 0.0268};
  // 1000/3 and 6000/7 have no finite binary form, so rounding in the conversion and its reverse
  // would show. This unit has two rows against five in the first, which leaves rows 3 to 5 as
  // padding.
  units[1].pvt.p = {1000.0 / 3.0, 2000.0 / 7.0 * 3.0};
  units[1].pvt.rs = {0.1 / 3.0, 0.7 / 3.0};
  units[1].pvt.rv = {0.0, 0.0};
  units[1].pvt.bo = {1.0 + 1.0 / 3.0, 1.0 + 3.0 / 7.0};
  units[1].pvt.bg = {10.0 / 3.0, 3.0 / 7.0};
  units[1].pvt.uo = {1.0, 0.9};
  units[1].pvt.ug = {0.01, 0.02};

  // The tables must come back whether or not anything is printed. store() runs anew in each pass,
  // so the second does not start from tables the first has already been through.
  for (const char* consoleprint : {"YES", "NOT"}) {
    store(units, consoleprint);
    const PvtColumns before = pvt_columns();
    // The lines are dropped on purpose: this test is about the stored values, and warnings on
    // these tables would not matter here.
    validate();
    expect_round_trip(before, 1e-15);
    // Padding rows of the shorter unit stay exactly 0.
    for (int r = 3; r <= 5; ++r) {
      // A plain reciprocal of a padding 0 would be infinite, and the way back need not restore it,
      // so the conversion must not disturb these rows.
      EXPECT_EQ(sha_variables.vbo(2, r), 0.0);
      EXPECT_EQ(sha_variables.vbg(2, r), 0.0);
      EXPECT_EQ(sha_variables.vrs(2, r), 0.0);
    }
  }
}

TEST(DataValidationRoundTrip, WithoutUnitFactorsTheTablesAreLeftAlone) {
  // A keyword case read without factors for these quantities: the tables
  // cannot be put in the case's form, so they are not touched (a division by
  // 0 would turn them into infinities and NaNs for good).
  std::vector<UnitData> units(1);
  units[0].pvt.bo = {1.1, 1.0, 1.3};  // would warn
  store(units);
  // Cleared only after store(), which needs the factor to fill vrs and would set it again. One
  // missing factor is enough for the tables to be passed over.
  sha_variables.gorconv = 0.0;
  const PvtColumns before = pvt_columns();
  EXPECT_TRUE(warnings_of(validate()).empty());
  // A tolerance of 0 asks for equal values, not merely close ones: the tables must not have been
  // converted at all. The check above also shows that the title and closing rule are still
  // printed.
  expect_round_trip(before, 0.0);
}

// ---- Warnings -------------------------------------------------------------

TEST(DataValidationWarnings, FreeFormatLayout) {
  // gfortran list-directed output: integers in 11 columns after a blank.
  std::vector<UnitData> units(1);
  // Bo drops from 1.1 to 1.0, so the later row of the pair, row 2, is named; the step from 1.0 to
  // 1.3 rises again and row 3 is not. In the literal below each integer takes 12 characters, so 11
  // blanks stand before a single digit.
  units[0].pvt.bo = {1.1, 1.0, 1.3};
  store(units);
  EXPECT_EQ(warnings_of(validate()),
            (Lines{" The values of Bo must be increasing with pressure below bubble pressure, see "
                   "row           2 column           3  of PVT table           1"}));
}

// One faulty fixture: change edits a list of nfunit sound units, and expected holds all the
// warnings in print order, so an additional warning fails the case too. The name becomes part of
// the test's name, so it must be unique in its suite and made of letters, digits and underscores.
struct WarningCase {
  const char* name;
  std::function<void(std::vector<UnitData>&)> change;
  Lines expected;
  // The default lets single-unit cases leave this out. A case that edits unit 2 must set it to 2,
  // as the list of units is sized from it.
  int nfunit = 1;
};

// GoogleTest finds this overload through the type's namespace. Without it, failure messages would
// show the parameter as raw bytes.
void PrintTo(const WarningCase& c, std::ostream* os) {
  *os << c.name;
}

// The instantiated suites get the prefixes PvtTables/ and KrTables/, so their names stay apart
// from the plain test with the same suite name above.
class DataValidationWarnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(DataValidationWarnings, AppearWithTheirTexts) {
  const WarningCase& c = GetParam();
  std::vector<UnitData> units(static_cast<std::size_t>(c.nfunit));
  c.change(units);
  store(units);
  // Taken after the faulty values have been stored: the way back has to hold for negative and
  // badly ordered entries as well, not just for sound tables.
  const PvtColumns before = pvt_columns();
  EXPECT_EQ(warnings_of(validate()), c.expected);
  expect_round_trip(before, 1e-15);
}

// Units are counted from 1 here, as in the warnings, but rows in the vectors from 0: pvt(u).bo[1]
// is row 2 of unit 1. The reference lets a case edit the fixture in place, and u must not exceed
// the case's nfunit.
PvtTable& pvt(std::vector<UnitData>& units, int u = 1) {
  return units[static_cast<std::size_t>(u - 1)].pvt;
}
KrTables& kr(std::vector<UnitData>& units, int u = 1) {
  return units[static_cast<std::size_t>(u - 1)].kr;
}

// The number printed after this text is the first row of the pair, while a trend warning names the
// second. In pressure_falls the fall from row 2 to row 3 therefore gives row 3 for the pressure
// and row 2 here. The text also carries a leading blank of its own.
const std::string compressibility =
    " The compressibility check: (Bg-Rv*Bo)*(dRs/dP) > (1-Rs*Rv)*(dBo/dP) is not satisfied, see "
    "row";

// Black-oil columns are numbered p 1, Rs 2, Bo 3, Bg 4, Uo 5, Ug 6; CONDGAS puts Rv at 3 and moves
// the later ones up by one. The trend texts end in " of PVT table" and most sign texts in "of PVT
// table", a blank that counts in the comparison.
INSTANTIATE_TEST_SUITE_P(
    PvtTables, DataValidationWarnings,
    ::testing::Values(
        WarningCase{"sound_table", [](auto&) {}, {}},
        // Falling pressure also turns the slopes of the pair around.
        WarningCase{"pressure_falls",
                    [](auto& u) { pvt(u).p[1] = 3500.0; },
                    {warning({"The values of pressure must be increasing, see row", 3,
                              "column 1 of PVT table", 1}),
                     warning({compressibility, 2, " of PVT table", 1})}},
        WarningCase{"rs_falls",
                    [](auto& u) { pvt(u).rs[2] = 0.3; },
                    {warning({"The values of Rs must be increasing with pressure, see row", 3,
                              "column 2 of PVT table", 1}),
                     warning({compressibility, 2, " of PVT table", 1})}},
        WarningCase{"bo_falls_black_oil",
                    [](auto& u) { pvt(u).bo[1] = 1.0; },
                    {warning({"The values of Bo must be increasing with pressure below bubble "
                              "pressure, see row",
                              2, "column", 3, " of PVT table", 1})}},
        // The Rv column comes before Bo in a condensate-gas table.
        WarningCase{"bo_falls_condensate_gas",
                    [](auto& u) {
                      // Rv keeps its default of 0 in all three rows. That draws no warning
                      // although Rv is checked in this kind of table: zero passes the sign check
                      // and equal neighbours pass the trend.
                      pvt(u).kind = "CONDGAS";
                      pvt(u).bo[1] = 1.0;
                    },
                    {warning({"The values of Bo must be increasing with pressure below bubble "
                              "pressure, see row",
                              2, "column", 4, " of PVT table", 1})}},
        WarningCase{"bg_rises",
                    [](auto& u) { pvt(u).bg[2] = 2.0; },
                    {warning({"The values of Bg must be decreasing with pressure, see row", 3,
                              "column", 4, " of PVT table", 1})}},
        WarningCase{"uo_rises",
                    [](auto& u) { pvt(u).uo[2] = 0.95; },
                    {warning({"The values of Uo must be decreasing with pressure, see row", 3,
                              "column", 5, " of PVT table", 1})}},
        WarningCase{"ug_falls_condensate_gas",
                    [](auto& u) {
                      pvt(u).kind = "CONDGAS";
                      // Below the 0.015 of row 2 but still positive, so the trend fails and the
                      // sign check does not. Ug is column 7 here and column 6 in the black-oil
                      // case ug_negative.
                      pvt(u).ug[2] = 0.012;
                    },
                    {warning({"The values of Ug must be increasing with pressure, see row", 3,
                              "column", 7, " of PVT table", 1})}},
        WarningCase{"rv_falls_and_rs_rv_above_one",
                    [](auto& u) {
                      pvt(u).kind = "CONDGAS";
                      // In row 1, Rs*Rv = 0.2*6.0 = 1.2, above the limit of 1; in row 2 it is
                      // 0.4*0.002 = 0.0008. The fall from 6.0 to 0.002 is reported at row 2, and
                      // that line comes before the one for the product in row 1.
                      pvt(u).rv = {6.0, 0.002, 0.003};
                    },
                    {warning({"The values of Rv must be increasing with pressure, see row", 2,
                              "column 3 of PVT table", 1}),
                     warning({" The properties Do not satisfy the restriction Rs*Rv<1, see row", 1,
                              "of PVT table", 1})}},
        // Rv is not checked in a black-oil table.
        WarningCase{"rv_ignored_black_oil",
                    [](auto& u) { pvt(u).rv = {0.003, 0.002, -0.001}; },
                    {}},
        WarningCase{"rv_negative_condensate_gas",
                    [](auto& u) {
                      pvt(u).kind = "CONDGAS";
                      // The values still rise from row to row, so the negative first entry fails
                      // the sign check alone.
                      pvt(u).rv = {-0.001, 0.002, 0.003};
                    },
                    {warning({"The values of Rv must be positive, see row", 1,
                              "column 3 of PVT table", 1})}},
        WarningCase{"ug_negative",
                    [](auto& u) { pvt(u).ug[0] = -0.01; },
                    {warning({"The values of Ug must be positive, see row", 1, "column", 6,
                              "of PVT table", 1})}},
        WarningCase{"bo_below_rs_bg",
                    [](auto& u) { pvt(u).bg[0] = 6.0; },
                    {warning({"The properties Do not satisfy the restriction Bo>Rs*Bg, see row",
                              1, "of PVT table", 1})}},
        // The last row gets the sign checks too.
        WarningCase{"last_row_uo_negative",
                    [](auto& u) { pvt(u).uo[2] = -0.1; },
                    {warning({"The values of Uo must be positive, see row", 3, "column", 5,
                              "of PVT table", 1})}},
        WarningCase{"pressure_and_bg_negative",
                    [](auto& u) {
                      // Pressure still rises from -10 and Bg still falls to -1.0, so no trend is
                      // broken. The two faults sit in the first and the last row, which shows the
                      // sign checks at both ends of the table.
                      pvt(u).p = {-10.0, 2000.0, 3000.0};
                      pvt(u).bg = {3.0, 1.5, -1.0};
                    },
                    {warning({"The values of pressure must be positive, see row", 1,
                              "column 1 of PVT table", 1}),
                     warning({"The values of Bg must be positive, see row", 3, "column", 4,
                              "of PVT table", 1})}},
        // Equal neighbours pass the trends; with Bo and Rs equal too, both
        // slopes are 0/0 and the compressibility check fails.
        WarningCase{"equal_rows",
                    [](auto& u) {
                      // Row 2 becomes a copy of row 1; Rv needs no edit, being 0 throughout. The
                      // pressure step is 0, so the slopes are NaN and the > is false, which counts
                      // as not satisfied. The warning names row 1, the first of the pair.
                      pvt(u).p[1] = 1000.0;
                      pvt(u).rs[1] = 0.2;
                      pvt(u).bo[1] = 1.1;
                      pvt(u).bg[1] = 3.0;
                      pvt(u).uo[1] = 1.0;
                      pvt(u).ug[1] = 0.01;
                    },
                    {warning({compressibility, 1, " of PVT table", 1})}},
        // A table of one row gets only the last-row checks.
        WarningCase{"one_row",
                    [](auto& u) {
                      // With one row there is no neighbour, so neither trends nor slopes can be
                      // formed. Bo > Rs*Bg holds, as 1.0 > -0.1*5.0 = -0.5, which leaves the sign
                      // of Rs as the only fault.
                      pvt(u).p = {500.0};
                      pvt(u).rs = {-0.1};
                      pvt(u).rv = {0.0};
                      pvt(u).bo = {1.0};
                      pvt(u).bg = {5.0};
                      pvt(u).uo = {1.0};
                      pvt(u).ug = {0.01};
                    },
                    {warning({"The values of RS must be positive, see row", 1,
                              "column 2 of PVT table", 1})}},
        WarningCase{"second_unit",
                    [](auto& u) { pvt(u, 2).uo[1] = 1.5; },
                    {warning({"The values of Uo must be decreasing with pressure, see row", 2,
                              "column", 5, " of PVT table", 2})},
                    2}),
    [](const auto& info) { return std::string(info.param.name); });

// In both tables column 1 is the saturation and columns 2 and 3 the two curves. A value can break
// two rules at once: Krog of 1.0, 1.2, 0.0 rises at row 2 and is above 1 there, giving the trend
// line first and the value line second. End-point warnings name only the unit, since no single row
// is at fault.
INSTANTIATE_TEST_SUITE_P(
    KrTables, DataValidationWarnings,
    ::testing::Values(
        WarningCase{"sg_falls",
                    [](auto& u) { kr(u).sg[1] = 0.9; },
                    {warning({"The values of Sg must be increasing, see row", 3,
                              ", column 1 of gas-liquid kr table", 1})}},
        WarningCase{"krg_falls",
                    [](auto& u) { kr(u).krg[1] = 0.95; },
                    {warning({"The values of Krg must be increasing with Sg, see row", 3,
                              ", column 2 of gas-liquid kr table", 1})}},
        WarningCase{"krog_rises_above_one",
                    [](auto& u) { kr(u).krog[1] = 1.2; },
                    {warning({"The values of Krog must be decreasing with Sg, see row", 2,
                              ", column 3 of gas-liquid kr table", 1}),
                     warning({"Incorrect value of krog, see row", 2,
                              ", column 3 of gas-liquid kr table", 1})}},
        WarningCase{"sg_last_row_above_one",
                    [](auto& u) { kr(u).sg[2] = 1.2; },
                    {warning({"Incorrect value of Sg, see row", 3,
                              ", column 1 of gas-liquid kr table", 1})}},
        WarningCase{"krg_end_point_missing",
                    [](auto& u) { kr(u).krg[0] = 0.01; },
                    {warning({"The value of Sg when krg is equal to zero must be included in the "
                              "gas-liquid table",
                              1})}},
        WarningCase{"krog_end_point_missing",
                    [](auto& u) { kr(u).krog[2] = 0.05; },
                    {warning({"The value of Sg when krog is equal to zero must be included in the "
                              "gas-liquid table",
                              1})}},
        WarningCase{"sw_falls",
                    [](auto& u) { kr(u).sw[1] = 0.1; },
                    {warning({"The values of Sw must be increasing see row", 2,
                              ", column 1 of water-oil kr table", 1})}},
        WarningCase{
            "krw_negative",
            [](auto& u) { kr(u).krw[1] = -0.1; },
            {warning({"The values of Krw must be increasing with Sw, see row", 2,
                      ", column 2 of water-oil kr table", 1}),
             warning({"Incorrect value of krw, see row", 2, ", column 2 of water-oil table", 1})}},
        WarningCase{
            "krow_rises_above_one",
            [](auto& u) { kr(u).krow[1] = 1.5; },
            {warning({"The values of Krow must be decreasing with Sw, see row", 2,
                      ", column 3 of water-oil kr table", 1}),
             warning({"Incorrect value of krow, see row", 2, ", column 3 of water-oil table", 1})}},
        WarningCase{
            "sw_last_row_above_one",
            [](auto& u) { kr(u).sw[2] = 1.1; },
            {warning({"Incorrect value of Sw, see row", 3, ", column 1 of water-oil table", 1})}},
        WarningCase{"krw_end_point_missing",
                    [](auto& u) { kr(u).krw[0] = 0.02; },
                    {warning({"The value of Sw when krw is equal to zero must be included in the "
                              "water-oil table",
                              1})}},
        WarningCase{"krow_end_point_missing",
                    [](auto& u) { kr(u).krow[2] = 0.1; },
                    {warning({"The value of Sw when krow is equal to zero must be included in the "
                              "water-oil table",
                              1})}},
        WarningCase{"oil_curves_disagree",
                    [](auto& u) { kr(u).krow[0] = 0.9; },
                    {warning({"Krog at zero gas saturation must be equal to Krow at residual "
                              "water saturation",
                              1})}},
        // With gas present from the first row the oil curves are not compared.
        WarningCase{"oil_curves_not_compared",
                    [](auto& u) {
                      // Krg is still 0 in this row, so its end point remains present. Krow of 0.9
                      // against Krog of 1.0 is the mismatch that oil_curves_disagree reports; here
                      // it must stay silent.
                      kr(u).sg[0] = 0.05;
                      kr(u).krow[0] = 0.9;
                    },
                    {}},
        // Units are checked in order, each table in full before the next.
        WarningCase{
            "order_of_units_and_tables",
            [](auto& u) {
              // The edits are made in a different order from the expected lines, unit 2 before
              // unit 1. Within unit 2 the PVT line comes first, then the water-oil row, and the
              // missing gas-liquid end point last, so end points are reported after the rows of
              // both kr tables.
              kr(u, 2).krg[0] = 0.01;
              kr(u, 2).sw[1] = 0.1;
              pvt(u, 2).uo[2] = 0.95;
              kr(u, 1).sw[2] = 1.1;
            },
            {warning({"Incorrect value of Sw, see row", 3, ", column 1 of water-oil table", 1}),
             warning({"The values of Uo must be decreasing with pressure, see row", 3, "column", 5,
                      " of PVT table", 2}),
             warning({"The values of Sw must be increasing see row", 2,
                      ", column 1 of water-oil kr table", 2}),
             warning({"The value of Sg when krg is equal to zero must be included in the "
                      "gas-liquid table",
                      2})},
            2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataValidationTables, EmptyAndAbsentTablesArePassedOver) {
  // A unit whose tables have no rows: no checks, no end points.
  std::vector<UnitData> units(2);
  // The first unit keeps its default tables, so the arrays are allocated with three rows and this
  // unit has only padding with counts of 0. Were those rows looked at, their zeros would fail
  // checks such as Bo > Rs*Bg.
  units[1].pvt = PvtTable{"BLACKOIL", {}, {}, {}, {}, {}, {}, {}};
  units[1].kr = KrTables{{}, {}, {}, {}, {}, {}};
  store(units);
  EXPECT_TRUE(warnings_of(validate()).empty());

  // Rock-fluid data given as Corey parameters (no tables) and no PVT table.
  black_oil_state(1);
  EXPECT_TRUE(warnings_of(validate()).empty());
}

TEST(DataValidationTables, WarningsNeedTheConsole) {
  std::vector<UnitData> units(1);
  units[0].pvt.bo = {1.1, 1.0, 1.3};
  units[0].kr.krg[0] = 0.01;
  // One fault in the PVT table and one in the gas-liquid table, both of which give warnings in the
  // cases above. validate() is used directly because the title lines are absent as well.
  store(units, "NOT");
  EXPECT_TRUE(validate().empty());
}

// ---- Initial conditions -------------------------------------------------------

TEST(DataValidationInitialConditions, ContactsInTheWrongOrder) {
  std::vector<UnitData> units(2);
  store(units);
  auto& sha = sha_variables;
  sha.initcond = fixed_text("GRAVCAPEQU", 20);
  sha.dgoc.allocate(2);
  sha.dwoc.allocate(2);
  sha.dgoc(1) = 2500.0;  // m
  sha.dwoc(1) = 2500.0;  // equal contacts pass
  // In unit 2 the water-oil contact, at 2550, lies 50 m above the gas-oil contact at 2600. Depth
  // grows downwards, so this is the wrong order, and only this unit is named.
  sha.dgoc(2) = 2600.0;
  sha.dwoc(2) = 2550.0;
  EXPECT_EQ(warnings_of(validate()),
            (Lines{warning({"The depth of the water-oil contact must be greater than the depth of "
                            "the gas-oil contact in flow unit",
                            2})}));
}

TEST(DataValidationInitialConditions, SaturationsAboveOneInABlock) {
  std::vector<UnitData> units(1);
  store(units);
  auto& sha = sha_variables;
  sha.initcond = fixed_text("PROPARRAY", 20);
  sha.nx = 2;
  sha.ny = 2;
  sha.nz = 2;
  // Two blocks in each direction plus one ghost position on either side make 4, so the blocks lie
  // at array indices 2 and 3. The warnings print the block number, which is the array index less
  // 1.
  sha.ni = 4;
  sha.nj = 4;
  sha.nk = 4;
  sha.lsw.allocate(4, 4, 4);
  sha.lsg.allocate(4, 4, 4);
  sha.lsw.fill(0.2);
  // Both values are exact in binary, so the sum carries no rounding error and tests the limit
  // itself.
  sha.lsw(2, 2, 2) = 0.75;  // 0.75 + 0.25 is exactly 1: no warning
  sha.lsg(2, 2, 2) = 0.25;
  // Array position (3,2,3) is block (2,1,2). An excess of only 0.0001 must still be reported.
  sha.lsw(3, 2, 3) = 0.75;  // 1.0001
  sha.lsg(3, 2, 3) = 0.2501;
  // The sum is 1.1 at array position (2,3,2), which is block (1,2,1). It is set second but
  // expected first, because the lines follow the loop over the blocks.
  sha.lsw(2, 3, 2) = 0.9;
  sha.lsg(2, 3, 2) = 0.2;
  // The sum here is 2.0, so a loop that started at index 1 would add a line for block (0,0,0) and
  // the comparison would fail.
  sha.lsw(1, 1, 1) = 1.0;  // ghost positions are not blocks
  sha.lsg(1, 1, 1) = 1.0;
  // i outermost, k innermost.
  EXPECT_EQ(warnings_of(validate()),
            (Lines{warning({"There is an inconsistency on the initial saturations of the block "
                            "(i,j,k)=",
                            1, 2, 1}),
                   warning({"There is an inconsistency on the initial saturations of the block "
                            "(i,j,k)=",
                            2, 1, 2})}));
}

// ---- Foam without a foamer -------------------------------------------------

// The foam model acts through the species named FOAMER, compared
// case-sensitively: without one it has nothing to act on, which is said in
// one line whatever the console switch (a name differing in case only is
// pointed out).
TEST(DataValidationFoam, FoamWithoutAFoamerIsWarnedOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> species;  // empty: the species model is off
    std::string warning;               // part of the line; empty: no line
  };
  // The first case puts FOAMER second, so the search has to go past the first species. The second
  // differs in case only and must still be warned about, with the species number and the name as
  // given.
  const std::vector<Case> cases = {
      {"foamer named in upper case", {"POLYMER", "FOAMER"}, ""},
      {"foamer named in lower case", {"foamer"}, "(species 1 is named \"foamer\")"},
      {"no species", {}, "no species is named FOAMER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sha_variables = {};
    sha_variables.flowmodel = fixed_text("CMP", 20);
    // With this flow model and the console off no title lines are printed, as the compositional
    // test above shows, so any captured line has to come from the foam check.
    sha_variables.consoleprint = fixed_text("NOT", 20);
    com_variables = {};
    com_variables.active_com = 1;
    com_variables.active_foam = 1;
    spc_variables = {};
    numerical_control = {};
    // For an empty list the species switch, the count and the name array stay as the reset left
    // them, so the check must not rely on the names being allocated.
    if (!c.species.empty()) {
      spc_variables.active_spc = 1;
      numerical_control.n_spc = static_cast<int>(c.species.size());
      spc_variables.x_spc_name.allocate(numerical_control.n_spc);
      for (int s = 1; s <= numerical_control.n_spc; ++s) {
        spc_variables.x_spc_name(s) = fixed_text(c.species[s - 1], 14);
      }
    }
    const Lines lines = validate();
    if (c.warning.empty()) {
      EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
    } else {
      // ASSERT is needed here because lines[0] is read next. Only parts of the line are compared,
      // so its remaining wording may change without breaking this test.
      ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
      EXPECT_NE(lines[0].find("the foam model is on"), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find(c.warning), std::string::npos) << lines[0];
    }
  }
  // black_oil_state() resets only sha_variables and cmp_variables. Foam left switched on here
  // could therefore add its warning line to a black-oil test that runs later in the same process.
  com_variables = {};
  spc_variables = {};
  numerical_control = {};
}

}  // namespace
}  // namespace fimres
