// The rock-fluid table reader json_rockfluid and the "rockfluid" section:
// tables and Corey parameters of the reference cases, the Corey description
// tabulated on its curves with rows at the end points, the end points derived
// from tables, one and two systems with their blending data, and every fault
// report (missing description or table, unequal columns, missing zero-kr
// points, negative gas-liquid residual oil), each one line that sets the
// error flag while the reading goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "addons/com_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_read.hpp"
#include "json_case/json_rockfluid_table.hpp"
#include "json_case/sections.hpp"
#include "reservoir_case.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_input.hpp"

#include "../test_cases.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;
using reservoir_test::CoutCapture;
using reservoir_test::Json;
using reservoir_test::line;
using reservoir_test::Lines;

constexpr double psi_per_bar = 14.50377368927002;  // FIELD presconv: 14.503774f widened

// One table of a "TAB" description: saturation, kr, kro and pc columns.
struct Table {
  // Row n of a table is entry n of all four columns, so they must be equally long. The oil column
  // is called kro in gas-oil and water-oil tables alike.
  std::vector<double> sat, kr, kro, pc;
};

// A gas-oil table with every end point: sgr 0.05 (last krg = 0), slr 0.22
// (first kro = 0 at sg 0.78), sgir 0, soir 0.12.
const Table gas_oil_table{{0.0, 0.05, 0.5, 0.78, 0.88},
                          {0.0, 0.0, 0.3, 0.9, 1.0},
                          {1.0, 0.8, 0.1, 0.0, 0.0},
                          {0.0, 0.0, 0.0, 0.0, 0.0}};
// A water-oil table: swr = swir 0.12, sor 0.2 (first kro = 0 at sw 0.8),
// capillary pressure 2 psi at connate water.
const Table water_oil_table{
    {0.12, 0.5, 0.8, 1.0}, {0.0, 0.1, 0.4, 1.0}, {1.0, 0.3, 0.0, 0.0}, {2.0, 1.0, 0.0, 0.0}};

// The same Table members go out under different keys: kr becomes krg in the gas-oil table and krw
// in the water-oil one, pc becomes pcgo or pcow. Passing the two tables in the wrong order would
// still build a valid document.
Json tab_unit(const Table& og, const Table& ow) {
  return Json{{"ogtable", {{"sg", og.sat}, {"krg", og.kr}, {"kro", og.kro}, {"pcgo", og.pc}}},
              {"owtable", {{"sw", ow.sat}, {"krw", ow.kr}, {"kro", ow.kro}, {"pcow", ow.pc}}}};
}

// Units are keyed by their number as text, counted from "1", so the vector's element 0 becomes
// flow unit 1.
Json tab_description(const std::vector<Json>& units) {
  Json flowunits = Json::object();
  for (std::size_t u = 0; u < units.size(); ++u) flowunits[std::to_string(u + 1)] = units[u];
  return Json{{"type", "TAB"}, {"flowunits", flowunits}};
}

// Corey parameters of one unit as the case gives them (pressures in psi).
struct CoreyInput {
  // The cases below fill this struct by position: first the ten gas-oil numbers, then the ten
  // water-oil ones. Reordering members would silently change the meaning of those lists.
  double sgr, sgir, sor_go, soir_go, kromax_go, krgmax, expg, expo_go, pcgomax, exppc_go;
  double swr, swir, sor_wo, soir_wo, kromax_wo, krwmax, expw, expo_wo, pcowmax, exppc_wo;
};

// Both tables use the keys "sor", "soir", "kromax", "expo" and "exppc", each for its own value.
// The _go and _wo suffixes keep the two apart on this side.
Json corey_unit(const CoreyInput& c) {
  return Json{{"ogtable",
               {{"sgr", c.sgr},
                {"sgir", c.sgir},
                {"sor", c.sor_go},
                {"soir", c.soir_go},
                {"kromax", c.kromax_go},
                {"krgmax", c.krgmax},
                {"expg", c.expg},
                {"expo", c.expo_go},
                {"pcgomax", c.pcgomax},
                {"exppc", c.exppc_go}}},
              {"owtable",
               {{"swr", c.swr},
                {"swir", c.swir},
                {"sor", c.sor_wo},
                {"soir", c.soir_wo},
                {"kromax", c.kromax_wo},
                {"krwmax", c.krwmax},
                {"expw", c.expw},
                {"expo", c.expo_wo},
                {"pcowmax", c.pcowmax},
                {"exppc", c.exppc_wo}}}};
}

// The Corey curves as the compositional model evaluates them: powers of the
// normalised saturation, zero at and beyond the residual saturations, capped
// at the end-point values; the gas-liquid liquid holds the irreducible water.
// Pressures in bar.
struct CoreyCurves {
  CoreyInput c;
  // The liquid left behind by gas is residual oil plus irreducible water: 0.1 + 0.12 = 0.22 in the
  // black-oil Corey case. The irreducible water comes from the water-oil half of the input.
  double slr() const { return c.sor_go + c.swir; }
  double slir() const { return c.soir_go + c.swir; }
  double pcgomax() const { return c.pcgomax / psi_per_bar; }
  double pcowmax() const { return c.pcowmax / psi_per_bar; }

  // The range runs from swr, where kr is 0, to 1 - soir, where krwmax is reached. With the
  // black-oil data, sw = 0.5 gives 0.4 x (0.38 / 0.68)^2, about 0.125. The early return keeps a
  // negative base out of pow, which yields no number for a fractional exponent.
  double krw(double sw) const {
    if (sw <= c.swr) return 0.0;
    return std::min(c.krwmax, c.krwmax * std::pow((sw - c.swr) / (1 - c.swr - c.soir_wo), c.expw));
  }
  // Normalised with swir and sor, not with swr and soir as krw is, so that kromax is reached at
  // connate water: (1 - 0.12 - 0.2) / 0.68 = 1. The value is exactly 0 from sw = 1 - sor on.
  double krow(double sw) const {
    if (1 - sw <= c.sor_wo) return 0.0;
    return std::min(
        c.kromax_wo,
        c.kromax_wo * std::pow((1 - sw - c.sor_wo) / (1 - c.swir - c.sor_wo), c.expo_wo));
  }
  // Falls from pcowmax at swir to 0 at 1 - soir and is constant outside that range. The first two
  // tests also keep the base of pow within 0 to 1.
  double pcow(double sw) const {
    if (c.soir_wo > 1 - sw) return 0.0;
    if (sw < c.swir) return pcowmax();
    return pcowmax() * std::pow((1 - sw - c.soir_wo) / (1 - c.swir - c.soir_wo), c.exppc_wo);
  }
  // Reaches krgmax at sg = 1 - slir: with the black-oil data, (0.78 - 0.05) / (1 - 0.05 - 0.22) =
  // 1 at sg 0.78. Beyond that the minimum holds it at krgmax.
  double krg(double sg) const {
    if (sg <= c.sgr) return 0.0;
    return std::min(c.krgmax, c.krgmax * std::pow((sg - c.sgr) / (1 - c.sgr - slir()), c.expg));
  }
  // The liquid saturation 1 - sg is measured against the residual liquid, so kro becomes 0 at sg =
  // 1 - slr, which is 0.78 for the black-oil data, and is capped at kromax up to sgir.
  double krog(double sg) const {
    if (1 - sg <= slr()) return 0.0;
    return std::min(c.kromax_go,
                    c.kromax_go * std::pow((1 - sg - slr()) / (1 - c.sgir - slr()), c.expo_go));
  }
  // Rises with gas, opposite to pcow with water: 0 up to sgir, pcgomax from 1 - slir on.
  double pcgo(double sg) const {
    if (slir() > 1 - sg) return pcgomax();
    if (sg < c.sgir) return 0.0;
    return pcgomax() * std::pow((sg - c.sgir) / (1 - c.sgir - slir()), c.exppc_go);
  }
};

// The Corey data of the blackoil-corey reference case.
constexpr CoreyInput blackoil_corey{0.05, 0.0,  0.1, 0.1, 1.0, 0.9, 2.0, 2.0, 0.0, 1.0,
                                    0.12, 0.12, 0.2, 0.2, 1.0, 0.4, 2.0, 2.0, 0.0, 1.0};

using fimres::test_cases::reference_case;

struct Outcome {
  int err = 0;
  Lines lines;
};

// Fresh state modules with what the earlier sections set: a black-oil case
// in FIELD units with `nfunit` flow units and its unit factors.
class JsonRockFluid : public ::testing::Test {
 protected:
  // GoogleTest runs this before each test, so a test starts with one flow unit. Those that need
  // two units or console output call set_up again, which begins from empty state.
  void SetUp() override { set_up(1); }

  // Assigning empty values first removes what an earlier reading left in the shared state. The
  // unit system must be stored before the conversion routines run, since they get no argument and
  // the pressures below are expected in bar.
  void set_up(int nfunit, const std::string& consoleprint = "NOT") {
    sha_variables = {};
    cmp_variables = {};
    sha_variables.flowmodel = fixed_text("BOM", 20);
    sha_variables.workunits = fixed_text("FIELD", 20);
    sha_variables.consoleprint = fixed_text(consoleprint, 20);
    sha_variables.nfunit = nfunit;
    conversion_factors();
    cmp_conversion_factors();
    htm_conversion_factors();
  }

  // Runs the section on a document whose "rockfluid" section is `section`.
  Outcome read_section(const Json& section) {
    JsonDocument json;
    // The document is turned into text and parsed again, so the section sees it through the same
    // class that loads a case file.
    json.load_text(Json{{"rockfluid", section}}.dump());
    return read_section(json);
  }
  Outcome read_section(JsonDocument& json) {
    Outcome out;
    // The capture starts before the section runs and is read before it goes out of scope, so the
    // outcome holds the lines this one call printed.
    CoutCapture capture;
    json_rockfluid_section(json, out.err);
    out.lines = capture.lines();
    return out;
  }
};

// The outputs of one reader call.
struct Description {
  // A mark that matches neither a blank nor a type word, so a comparison of the model also shows
  // that the reader wrote it.
  std::string model = "?";
  // The counts are indexed by flow unit, the tables by unit and row. The parameters are indexed by
  // unit, parameter number and table, where 1 is gas-oil and 2 is water-oil.
  Array<int, 1> nkrgo, nkrwo;
  Array<double, 2> vsg, vkrg, vkrog, vpcgo, vsw, vkrw, vkrow, vpcow;
  Array<double, 3> parameters;
  Outcome outcome;
};

// Calls the table reader directly, without the section around it. Checks that belong to the
// section, such as the end points derived from tables, are therefore absent from this outcome.
Description read_description(const Json& doc, const std::string& prefix) {
  JsonDocument json;
  json.load_text(doc.dump());
  Description d;
  CoutCapture capture;
  json_rockfluid(json, prefix, d.model, d.nkrgo, d.vsg, d.vkrg, d.vkrog, d.vpcgo, d.nkrwo, d.vsw,
                 d.vkrw, d.vkrow, d.vpcow, d.parameters, d.outcome.err);
  d.outcome.lines = capture.lines();
  return d;
}

// ---- Reference cases -----------------------------------------------------

TEST_F(JsonRockFluid, WaterfloodTablesAndTheirEndPoints) {
  JsonDocument json;
  json.load_file(reference_case("blackoil-waterflood").string());
  ASSERT_FALSE(json.failed()) << json.error_message();
  // Replaces the state that SetUp prepared, because the title is printed with console output on.
  // The loaded document is a separate object and is not touched.
  set_up(1, "YES");
  const Outcome out = read_section(json);
  EXPECT_EQ(out.err, 0);
  EXPECT_EQ(out.lines, (Lines{"                     - Rock Fluid Data", " "}));

  const auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  EXPECT_EQ(cmp.numkrsystems, 1);
  ASSERT_EQ(cmp.kr_type.size(), 1u);
  // Kinds are kept as text of five characters, so "TAB" carries two blanks while "COREY" fills the
  // width.
  EXPECT_EQ(cmp.kr_type(1), "TAB  ");
  EXPECT_EQ(sha.model, "TAB  ");
  // Blending data belongs to a case of two systems; with one, these arrays stay unallocated and
  // must not be indexed.
  EXPECT_FALSE(cmp.krog_interpolation_param.allocated());
  EXPECT_FALSE(cmp.krow_interpolation_param.allocated());
  EXPECT_FALSE(cmp.interp_exponent.allocated());

  EXPECT_EQ(cmp.rf_points_og(1, 1), 10);
  EXPECT_EQ(cmp.rf_points_ow(1, 1), 9);
  EXPECT_EQ(sha.nkrgo1(1), 10);
  EXPECT_EQ(sha.nkrwo1(1), 9);
  // The per-system tables are indexed by unit, system and row; row 10 is the last of the gas-oil
  // table.
  EXPECT_DOUBLE_EQ(cmp.rf_satg_go(1, 1, 10), 0.88);
  EXPECT_DOUBLE_EQ(cmp.rf_krg_og(1, 1, 9), 0.9);
  EXPECT_DOUBLE_EQ(cmp.rf_satw_ow(1, 1, 8), 0.8);
  EXPECT_DOUBLE_EQ(cmp.rf_krw_ow(1, 1, 8), 0.4);

  // The Corey shapes the tables follow.
  EXPECT_NEAR(cmp.corey_slr_go(1, 1), 0.22, 1e-12);
  EXPECT_NEAR(cmp.corey_sgr_go(1, 1), 0.05, 1e-12);
  EXPECT_NEAR(cmp.corey_sor_wo(1, 1), 0.20, 1e-12);
  EXPECT_NEAR(cmp.corey_swr_wo(1, 1), 0.12, 1e-12);
  EXPECT_NEAR(cmp.corey_swir_wo(1, 1), 0.12, 1e-12);
  // One minus the last water saturation: this table runs to sw = 1, so no irreducible oil remains.
  EXPECT_NEAR(cmp.corey_soir_wo(1, 1), 0.0, 1e-12);
  EXPECT_NEAR(cmp.corey_sgir_go(1, 1), 0.0, 1e-12);
  EXPECT_NEAR(cmp.corey_soir_go(1, 1), 0.12, 1e-12);
  // The residual oil against gas is what the residual liquid leaves after the connate water: 0.22
  // - 0.12 = 0.10.
  EXPECT_NEAR(cmp.corey_sor_go(1, 1), 0.10, 1e-12);
  // The last gas saturation 0.88 gives an irreducible oil of 0.12, to which the connate water 0.12
  // is added. Here the sum exceeds the residual liquid 0.22, which comes from the first zero of
  // kro instead.
  EXPECT_NEAR(cmp.corey_slir_go(1, 1), 0.24, 1e-12);
  EXPECT_DOUBLE_EQ(cmp.corey_krwmax_wo(1, 1), 1.0);
  EXPECT_DOUBLE_EQ(cmp.corey_krgmax_go(1, 1), 1.0);
  EXPECT_DOUBLE_EQ(cmp.corey_kromax_go(1, 1), 1.0);
  EXPECT_DOUBLE_EQ(cmp.corey_kromax_wo(1, 1), 1.0);
}

TEST_F(JsonRockFluid, CompositionalGasInjectionCoreyData) {
  JsonDocument json;
  json.load_file(reference_case("compositional-gas-injection").string());
  ASSERT_FALSE(json.failed()) << json.error_message();
  const Outcome out = read_section(json);
  EXPECT_EQ(out.err, 0);
  EXPECT_TRUE(out.lines.empty());

  const auto& cmp = cmp_variables;
  EXPECT_EQ(cmp.kr_type(1), "COREY");
  // Holds a reference to the array in the shared state, not a copy. The list is thus valid as long
  // as cmp_variables is not assigned anew.
  struct Expected {
    const Array<double, 2>& array;
    double value;
  };
  const Expected expected[] = {
      {cmp.corey_sgr_go, 0.05},    {cmp.corey_sgir_go, 0.0},   {cmp.corey_sor_go, 0.1},
      {cmp.corey_soir_go, 0.1},    {cmp.corey_kromax_go, 0.9}, {cmp.corey_krgmax_go, 0.9},
      {cmp.corey_expg_go, 2.0},    {cmp.corey_expo_go, 2.0},   {cmp.corey_pcgomax_go, 0.0},
      {cmp.corey_exppc_go, 1.0},   {cmp.corey_swr_wo, 0.2},    {cmp.corey_swir_wo, 0.2},
      {cmp.corey_sor_wo, 0.2},     {cmp.corey_soir_wo, 0.2},   {cmp.corey_kromax_wo, 0.9},
      {cmp.corey_krwmax_wo, 0.4},  {cmp.corey_expw_wo, 2.0},   {cmp.corey_expo_wo, 2.0},
      {cmp.corey_pcowmax_wo, 0.0}, {cmp.corey_exppc_wo, 1.0},  {cmp.corey_slr_go, 0.3},
      {cmp.corey_slir_go, 0.3}};
  // The trace adds the position in the list to a failure, since the arrays carry no name there.
  // The last two entries are sums: 0.1 oil plus 0.2 water gives 0.3 for both liquid end points.
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(expected[k].array(1, 1), expected[k].value, 1e-12);
  }
  // Parameter 6 is the largest kr of the displacing phase and table 2 is water-oil. The raw
  // parameter array must agree with the named one checked above.
  EXPECT_DOUBLE_EQ(cmp.coreyparameters(1, 6, 2), 0.4);  // krwmax as read
  EXPECT_FALSE(cmp.rf_points_og.allocated());           // no tabular system
}

// The black-oil Corey case gets tables, so the input check and the black-oil
// initial state, which read them, work; the compositional model keeps the
// Corey form.
TEST_F(JsonRockFluid, BlackoilCoreyTablesLieOnTheCoreyCurves) {
  JsonDocument json;
  json.load_file(reference_case("blackoil-corey").string());
  ASSERT_FALSE(json.failed()) << json.error_message();
  const Outcome out = read_section(json);
  EXPECT_EQ(out.err, 0);
  EXPECT_TRUE(out.lines.empty());

  const auto& sha = sha_variables;
  EXPECT_EQ(cmp_variables.kr_type(1), "COREY");
  EXPECT_EQ(sha.model, "COREY");
  const CoreyCurves curves{blackoil_corey};
  const int n = sha.nkrgo1(1);
  const int m = sha.nkrwo1(1);
  // Without two rows the comparisons of neighbours below would pass without testing anything, so
  // the test stops here.
  ASSERT_GE(n, 2);
  ASSERT_GE(m, 2);
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE("gas-oil row " + std::to_string(i));
    const double sg = sha.vsg1(1, i);
    EXPECT_NEAR(sha.vkrg1(1, i), curves.krg(sg), 1e-12);
    EXPECT_NEAR(sha.vkrog1(1, i), curves.krog(sg), 1e-12);
    EXPECT_NEAR(sha.vpcgo1(1, i), curves.pcgo(sg), 1e-12);
    // Saturations must rise strictly. Two rows at one saturation would leave an interpolation
    // between them dividing by zero.
    if (i > 1) {
      EXPECT_GT(sg, sha.vsg1(1, i - 1));
    }
  }
  for (int i = 1; i <= m; ++i) {
    SCOPED_TRACE("water-oil row " + std::to_string(i));
    const double sw = sha.vsw1(1, i);
    EXPECT_NEAR(sha.vkrw1(1, i), curves.krw(sw), 1e-12);
    EXPECT_NEAR(sha.vkrow1(1, i), curves.krow(sw), 1e-12);
    EXPECT_NEAR(sha.vpcow1(1, i), curves.pcow(sw), 1e-12);
    if (i > 1) {
      EXPECT_GT(sw, sha.vsw1(1, i - 1));
    }
  }

  // Connate water first; the tables end at one minus the irreducible oil or liquid.
  EXPECT_DOUBLE_EQ(sha.vsw1(1, 1), 0.12);
  EXPECT_NEAR(sha.vsw1(1, m), 0.8, 1e-12);
  EXPECT_DOUBLE_EQ(sha.vsg1(1, 1), 0.0);
  // One minus the irreducible liquid: 1 - (0.1 + 0.12) = 0.78. In this case residual and
  // irreducible oil are equal, so the same row also carries the first zero of kro.
  EXPECT_NEAR(sha.vsg1(1, n), 0.78, 1e-12);

  // The end-point searches of the black-oil initial state: the first row of
  // exactly zero oil kr gives the residual oil and the residual liquid.
  auto first_zero = [](const Array<double, 2>& kro, int rows) {
    for (int i = 1; i <= rows; ++i) {
      // An exact comparison on purpose: a tiny rounding remainder such as 1e-17 would not count,
      // and the search would move on to a later row with a smaller residual saturation.
      if (kro(1, i) == 0.0) return i;
    }
    // Rows count from 1, so 0 can stand for "no such row".
    return 0;
  };
  const int rw = first_zero(sha.vkrow1, m);
  const int rg = first_zero(sha.vkrog1, n);
  // Both results are used as row numbers below, and row 0 does not exist.
  ASSERT_GT(rw, 0);
  ASSERT_GT(rg, 0);
  EXPECT_NEAR(1.0 - sha.vsw1(1, rw), 0.2, 1e-12);   // S_orw
  EXPECT_NEAR(1.0 - sha.vsg1(1, rg), 0.22, 1e-12);  // S_lr = S_org + S_wc
  // The rows the input check wants: zero krg and krw at the first row, zero
  // kro at the last, and equal oil kr at zero gas and at connate water.
  EXPECT_EQ(sha.vkrg1(1, 1), 0.0);
  EXPECT_EQ(sha.vkrw1(1, 1), 0.0);
  EXPECT_EQ(sha.vkrog1(1, n), 0.0);
  EXPECT_EQ(sha.vkrow1(1, m), 0.0);
  // Compared exactly, not within a tolerance: both curves have to give the same kromax at their
  // first row, where the normalised saturation is 1.
  EXPECT_EQ(sha.vkrog1(1, 1), sha.vkrow1(1, 1));
  // The residual gas is a row, with zero krg there and positive krg after it.
  bool sgr_row = false;
  // Ends one row early because the row after the match is read as well.
  for (int i = 1; i < n; ++i) {
    if (std::abs(sha.vsg1(1, i) - 0.05) < 1e-12) {
      sgr_row = true;
      EXPECT_EQ(sha.vkrg1(1, i), 0.0);
      EXPECT_GT(sha.vkrg1(1, i + 1), 0.0);
    }
  }
  // Without this the loop above would also pass if no row lay at the residual gas.
  EXPECT_TRUE(sgr_row);
  EXPECT_FALSE(cmp_variables.rf_points_og.allocated());  // the Corey form stays analytic
}

// ---- Corey tabulation ----------------------------------------------------

struct CoreyCase {
  const char* what;
  CoreyInput input;
};

// The second base is WithParamInterface and not TestWithParam, because JsonRockFluid already
// derives from the GoogleTest base class and a second copy of it would be ambiguous.
class JsonRockFluidCorey : public JsonRockFluid, public ::testing::WithParamInterface<CoreyCase> {};

// Tables on the curves, strictly increasing, with a row at every end point
// and the end points read back from the tables as the Corey parameters.
TEST_P(JsonRockFluidCorey, TablesLieOnTheCurvesWithRowsAtTheEndPoints) {
  const CoreyInput& c = GetParam().input;
  const CoreyCurves curves{c};
  const Json doc{{"rockfluid", {{"type", "COREY"}, {"flowunits", {{"1", corey_unit(c)}}}}}};
  const Description d = read_description(doc, "");
  ASSERT_EQ(d.outcome.err, 0) << ::testing::PrintToString(d.outcome.lines);
  EXPECT_EQ(d.model, "COREY");

  const int n = d.nkrgo(1);
  const int m = d.nkrwo(1);
  // A grid of that many intervals has one row more than intervals, so the bound leaves three
  // further rows for end points that fall between grid rows.
  EXPECT_LE(n, corey_table_intervals + 4);
  EXPECT_LE(m, corey_table_intervals + 4);
  // End points such as 1 - slr are computed here and in the reader, possibly in another order of
  // operations, so a row counts as present within 1e-12.
  auto has_row = [](const Array<double, 2>& sat, int rows, double s) {
    for (int i = 1; i <= rows; ++i) {
      if (std::abs(sat(1, i) - s) < 1e-12) return true;
    }
    return false;
  };
  // In the second case these are 0.08, 0.02, 1 - 0.30 = 0.70 and 1 - 0.20 = 0.80. Residual and
  // irreducible values all differ there, so taking one for the other would show.
  for (const double s : {c.sgr, c.sgir, 1 - curves.slr(), 1 - curves.slir()}) {
    EXPECT_TRUE(has_row(d.vsg, n, s)) << "no gas-oil row at " << s;
  }
  for (const double s : {c.swr, c.swir, 1 - c.sor_wo, 1 - c.soir_wo}) {
    EXPECT_TRUE(has_row(d.vsw, m, s)) << "no water-oil row at " << s;
  }
  for (int i = 1; i <= n; ++i) {
    const double sg = d.vsg(1, i);
    EXPECT_NEAR(d.vkrg(1, i), curves.krg(sg), 1e-12) << "sg " << sg;
    EXPECT_NEAR(d.vkrog(1, i), curves.krog(sg), 1e-12) << "sg " << sg;
    // The reader returns bar and pcgo() divides the psi of the input by the same factor, so both
    // sides are in bar.
    EXPECT_NEAR(d.vpcgo(1, i), curves.pcgo(sg), 1e-12) << "sg " << sg;
    if (i > 1) {
      EXPECT_GT(sg, d.vsg(1, i - 1));
    }
  }
  for (int i = 1; i <= m; ++i) {
    const double sw = d.vsw(1, i);
    EXPECT_NEAR(d.vkrw(1, i), curves.krw(sw), 1e-12) << "sw " << sw;
    EXPECT_NEAR(d.vkrow(1, i), curves.krow(sw), 1e-12) << "sw " << sw;
    EXPECT_NEAR(d.vpcow(1, i), curves.pcow(sw), 1e-12) << "sw " << sw;
    if (i > 1) {
      EXPECT_GT(sw, d.vsw(1, i - 1));
    }
  }
  // Exactly zero oil kr from the residual oil on, where the end-point
  // searches of the black-oil initial state and the input check look.
  for (int i = 1; i <= n; ++i) {
    // The small allowance includes the end-point row itself even when rounding puts it just below
    // 1 - slr. The kr is still compared with exactly 0.
    if (d.vsg(1, i) >= 1 - curves.slr() - 1e-12) {
      EXPECT_EQ(d.vkrog(1, i), 0.0) << d.vsg(1, i);
    }
  }
  for (int i = 1; i <= m; ++i) {
    if (d.vsw(1, i) >= 1 - c.sor_wo - 1e-12) {
      EXPECT_EQ(d.vkrow(1, i), 0.0) << d.vsw(1, i);
    }
  }

  // The tables read back as a tabular system give the Corey end points (the
  // irreducible liquid aside: the tabular form takes one minus the last gas
  // saturation as the irreducible oil and adds the connate water to it).
  Table og, ow;
  for (int i = 1; i <= n; ++i) {
    og.sat.push_back(d.vsg(1, i));
    og.kr.push_back(d.vkrg(1, i));
    og.kro.push_back(d.vkrog(1, i));
    // The section expects psi in FIELD units, so the bar values are turned back before they are
    // read a second time.
    og.pc.push_back(d.vpcgo(1, i) * psi_per_bar);
  }
  for (int i = 1; i <= m; ++i) {
    ow.sat.push_back(d.vsw(1, i));
    ow.kr.push_back(d.vkrw(1, i));
    ow.kro.push_back(d.vkrow(1, i));
    ow.pc.push_back(d.vpcow(1, i) * psi_per_bar);
  }
  // The second pass goes through the whole section as a "TAB" case, whose end points are searched
  // for in the rows and not taken from parameters.
  const Outcome out = read_section(tab_description({tab_unit(og, ow)}));
  ASSERT_EQ(out.err, 0) << ::testing::PrintToString(out.lines);
  const auto& cmp = cmp_variables;
  EXPECT_NEAR(cmp.corey_sgr_go(1, 1), c.sgr, 1e-12);
  EXPECT_NEAR(cmp.corey_sgir_go(1, 1), c.sgir, 1e-12);
  // Read from the first row with zero kro, which the tabulation placed at 1 - slr.
  EXPECT_NEAR(cmp.corey_slr_go(1, 1), curves.slr(), 1e-12);
  // Recovered as residual liquid less irreducible water, in the second case 0.30 - 0.15 = 0.15.
  // Subtracting the residual water 0.25 would give 0.05.
  EXPECT_NEAR(cmp.corey_sor_go(1, 1), c.sor_go, 1e-12);
  EXPECT_NEAR(cmp.corey_kromax_go(1, 1), c.kromax_go, 1e-12);
  EXPECT_NEAR(cmp.corey_krgmax_go(1, 1), c.krgmax, 1e-12);
  EXPECT_NEAR(cmp.corey_pcgomax_go(1, 1), curves.pcgomax(), 1e-12);
  EXPECT_NEAR(cmp.corey_swr_wo(1, 1), c.swr, 1e-12);
  EXPECT_NEAR(cmp.corey_swir_wo(1, 1), c.swir, 1e-12);
  EXPECT_NEAR(cmp.corey_sor_wo(1, 1), c.sor_wo, 1e-12);
  // One minus the last water saturation: the second case ends at 0.9 and gives 0.1.
  EXPECT_NEAR(cmp.corey_soir_wo(1, 1), c.soir_wo, 1e-12);
  EXPECT_NEAR(cmp.corey_kromax_wo(1, 1), c.kromax_wo, 1e-12);
  EXPECT_NEAR(cmp.corey_krwmax_wo(1, 1), c.krwmax, 1e-12);
  EXPECT_NEAR(cmp.corey_pcowmax_wo(1, 1), curves.pcowmax(), 1e-12);
}

// Names are built from the index because the descriptions hold blanks and punctuation, which
// GoogleTest does not accept in a test name. In the third case the curves are straight lines over
// 0 to 1, so krg equals sg.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonRockFluidCorey,
    ::testing::Values(CoreyCase{"blackoil-corey reference case", blackoil_corey},
                      // Residual above irreducible on every side, capillary pressure on both.
                      CoreyCase{"separate end points, capillary pressure",
                                {0.08, 0.02, 0.15, 0.05, 0.85, 0.7,  1.5, 2.5, 14.5, 2.0,  //
                                 0.25, 0.15, 0.3,  0.1,  0.8,  0.35, 3.0, 1.8, 29.0, 0.5}},
                      // Linear curves without residual saturations.
                      CoreyCase{"no residual saturations",
                                {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.0, 1.0,  //
                                 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.0, 1.0}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(JsonRockFluid, CoreyParametersConvertThePressuresOnly) {
  CoreyInput c = blackoil_corey;
  c.pcgomax = 14.5;  // psi
  c.pcowmax = 29.0;  // psi
  const Json doc{{"rockfluid", {{"type", "COREY"}, {"flowunits", {{"1", corey_unit(c)}}}}}};
  const Description d = read_description(doc, "");
  EXPECT_EQ(d.outcome.err, 0);
  EXPECT_TRUE(d.outcome.lines.empty());
  // Parameter 9 is the largest capillary pressure: 14.5 psi is about 0.9997 bar.
  EXPECT_DOUBLE_EQ(d.parameters(1, 9, 1), 14.5 / psi_per_bar);
  EXPECT_DOUBLE_EQ(d.parameters(1, 9, 2), 29.0 / psi_per_bar);
  // Exponents and saturations have no unit and must come through unchanged: parameter 8 is the oil
  // exponent, 7 that of the gas, and 1 in table 2 the residual water.
  EXPECT_DOUBLE_EQ(d.parameters(1, 8, 1), 2.0);
  EXPECT_DOUBLE_EQ(d.parameters(1, 7, 1), 2.0);
  EXPECT_DOUBLE_EQ(d.parameters(1, 1, 2), 0.12);
}

TEST_F(JsonRockFluid, CoreyEndPointsWithoutASaturationRangeAreReported) {
  CoreyInput c = blackoil_corey;
  c.swir = 0.5;
  // The other two ranges stay positive, 1 - 0.12 - 0.2 = 0.68 and 1 - 0.5 - 0.2 = 0.3, so a single
  // empty range is enough to refuse the table. Tabulating it would divide by zero.
  c.sor_wo = 0.5;  // 1 - swir - sor = 0: no range for krow
  const Json doc{{"rockfluid", {{"type", "COREY"}, {"flowunits", {{"1", corey_unit(c)}}}}}};
  const Description d = read_description(doc, "");
  EXPECT_EQ(d.outcome.err, 1);
  EXPECT_EQ(d.outcome.lines,
            (Lines{line("rockfluid.flowunits.1.owtable: the Corey end points leave no saturation "
                        "range (1 - swr - soir, 1 - swir - sor and 1 - swir - soir must be "
                        "positive)")}));
  EXPECT_EQ(d.nkrwo(1), 0);
  // The gas-oil table has its own range check: the raised swir gives a residual liquid of 0.6,
  // which still leaves room, so that table is built.
  EXPECT_GT(d.nkrgo(1), 0);
}

// ---- Table reader --------------------------------------------------------

TEST_F(JsonRockFluid, TablesOfUnequalLengthArePaddedWithZeros) {
  set_up(2);
  // Three rows against five in unit 1. The arrays take the longer table, and the shorter unit has
  // two rows left to fill.
  const Table og3{{0.0, 0.5, 0.9}, {0.0, 0.4, 1.0}, {1.0, 0.2, 0.0}, {0.0, 1.0, 2.0}};
  const Json doc{{"rockfluid", tab_description({tab_unit(gas_oil_table, water_oil_table),
                                                tab_unit(og3, water_oil_table)})}};
  const Description d = read_description(doc, "");
  EXPECT_EQ(d.outcome.err, 0);
  EXPECT_EQ(d.model, "TAB  ");
  EXPECT_EQ(d.vsg.size(1), 2);
  EXPECT_EQ(d.vsg.size(2), 5);
  EXPECT_EQ(d.nkrgo(1), 5);
  EXPECT_EQ(d.nkrgo(2), 3);
  EXPECT_DOUBLE_EQ(d.vsg(2, 3), 0.9);
  // A padded row has saturation 0, which looks like a real point. Code that walks a table
  // therefore has to stop at the unit's count, not at the array's size.
  for (int r = 4; r <= 5; ++r) {
    EXPECT_EQ(d.vsg(2, r), 0.0);
    EXPECT_EQ(d.vkrg(2, r), 0.0);
    EXPECT_EQ(d.vkrog(2, r), 0.0);
    EXPECT_EQ(d.vpcgo(2, r), 0.0);
  }
  EXPECT_DOUBLE_EQ(d.vpcgo(2, 3), 2.0 / psi_per_bar);
  EXPECT_DOUBLE_EQ(d.vpcow(1, 1), 2.0 / psi_per_bar);
}

// The row count comes from the case itself. The 151 rows run from sg 0 to 0.8 in equal steps, and
// checking the last one shows that nothing was cut off.
TEST_F(JsonRockFluid, LongTablesAreReadWhole) {
  Table og;
  for (int i = 0; i <= 150; ++i) {
    const double sg = 0.8 * i / 150.0;
    og.sat.push_back(sg);
    og.kr.push_back(sg);
    og.kro.push_back(1.0 - sg / 0.8);
    og.pc.push_back(0.0);
  }
  const Json doc{{"rockfluid", tab_description({tab_unit(og, water_oil_table)})}};
  const Description d = read_description(doc, "");
  EXPECT_EQ(d.outcome.err, 0);
  EXPECT_EQ(d.nkrgo(1), 151);
  EXPECT_DOUBLE_EQ(d.vsg(1, 151), 0.8);
}

// Each fault of a table or description, its one line and the counts left.
struct FaultCase {
  const char* what;
  // A path with dots names a member inside the description, and a bare word a top-level key. The
  // test tells them apart by the dot.
  const char* erase;    // member removed from the two-unit description ("" none)
  const char* prefix;   // reader prefix
  Lines lines;          // the reports, exactly
  // Element 0 belongs to unit 1. A table that could not be read leaves the count 0.
  int gas_oil_rows[2];  // counts of units 1 and 2 after the reading
  int water_oil_rows[2];
};

class JsonRockFluidFaults : public JsonRockFluid,
                            public ::testing::WithParamInterface<FaultCase> {};

// Starts from a complete description of two units and removes one member. The counts of both units
// show that the fault stays with its own table and that the reading went on to the others.
TEST_P(JsonRockFluidFaults, ReportedOnceAndReadingGoesOn) {
  const FaultCase& c = GetParam();
  set_up(2);
  Json doc{{"rockfluid", tab_description({tab_unit(gas_oil_table, water_oil_table),
                                          tab_unit(gas_oil_table, water_oil_table)})}};
  const std::string erase = c.erase;
  if (erase.find('.') != std::string::npos) {
    reservoir_test::erase(doc, erase);
  } else if (!erase.empty()) {
    doc.erase(erase);
  }
  const Description d = read_description(doc, c.prefix);
  EXPECT_EQ(section_harness::without_key_paths(d.outcome.lines), c.lines);
  EXPECT_EQ(d.outcome.err, c.lines.empty() ? 0 : 1);
  // The count arrays must exist even when nothing was read, since callers look at the counts
  // before the tables. The loop below would otherwise index an unallocated array.
  ASSERT_TRUE(d.nkrgo.allocated());
  ASSERT_TRUE(d.nkrwo.allocated());
  for (int u = 1; u <= 2; ++u) {
    EXPECT_EQ(d.nkrgo(u), c.gas_oil_rows[u - 1]) << "unit " << u;
    EXPECT_EQ(d.nkrwo(u), c.water_oil_rows[u - 1]) << "unit " << u;
  }
}

// A missing column loses its whole table: without krg, unit 2 has 0 gas-oil rows but keeps its 4
// water-oil rows. A missing unit gives one line per table. A missing type gives no line here,
// because the section reports it, not the table reader.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonRockFluidFaults,
    ::testing::Values(
        FaultCase{"complete", "", "", {}, {5, 5}, {4, 4}},
        FaultCase{"no description", "rockfluid", "", {line("ROCKFLUID not found (rockfluid)")}, {0, 0}, {0, 0}},
        FaultCase{"no description under a prefix",
                  "",
                  "spc.modifier.",
                  {line("spc.modifier.ROCKFLUID not found (spc.modifier.rockfluid)")},
                  {0, 0},
                  {0, 0}},
        FaultCase{"gas-oil column missing",
                  "rockfluid.flowunits.2.ogtable.krg",
                  "",
                  {line("G - O Contact table element missing")},
                  {5, 0},
                  {4, 4}},
        FaultCase{"gas-oil table missing",
                  "rockfluid.flowunits.1.ogtable",
                  "",
                  {line("G - O Contact table element missing")},
                  {0, 5},
                  {4, 4}},
        FaultCase{"water-oil column missing",
                  "rockfluid.flowunits.1.owtable.pcow",
                  "",
                  {line("W - O Contact table element missing")},
                  {5, 5},
                  {0, 4}},
        FaultCase{"whole unit missing",
                  "rockfluid.flowunits.2",
                  "",
                  {line("G - O Contact table element missing"),
                   line("W - O Contact table element missing")},
                  {5, 0},
                  {4, 0}},
        FaultCase{"type missing reads nothing", "rockfluid.type", "", {}, {0, 0}, {0, 0}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(JsonRockFluid, ShortColumnIsReportedAndTheTableCutToIt) {
  Json unit = tab_unit(gas_oil_table, water_oil_table);
  // Three values against four in the other columns. Rows past the shortest column would have no
  // krw, so 3 rows are kept and the error flag is set all the same.
  unit["owtable"]["krw"] = Json::array({0.0, 0.1, 0.4});
  const Json doc{{"rockfluid", tab_description({unit})}};
  const Description d = read_description(doc, "");
  EXPECT_EQ(d.outcome.err, 1);
  EXPECT_EQ(d.outcome.lines,
            (Lines{line("rockfluid.flowunits.1.owtable: columns sw, krw, kro, pcow hold 4, 3, 4, "
                        "4 values; they must be equally long")}));
  EXPECT_EQ(d.nkrwo(1), 3);
  EXPECT_EQ(d.nkrgo(1), 5);
}

TEST_F(JsonRockFluid, UnknownTypeKeepsItsFiveLettersAndReadsNothing) {
  Json description = tab_description({tab_unit(gas_oil_table, water_oil_table)});
  description["type"] = "TABLES";
  const Description d = read_description(Json{{"rockfluid", description}}, "");
  EXPECT_EQ(d.outcome.err, 0);
  EXPECT_TRUE(d.outcome.lines.empty());
  // The reader itself raises no error for an unknown word; it keeps the first five letters and
  // reads no table. The refusal comes from the section, as the next test shows.
  EXPECT_EQ(d.model, "TABLE");
  EXPECT_EQ(d.nkrgo(1), 0);
  // The counts are allocated and 0, but the tables are not allocated at all, so the count has to
  // be checked before a table is indexed.
  EXPECT_FALSE(d.vsg.allocated());
}

TEST_F(JsonRockFluid, SectionRefusesAKindThatIsNeitherTableNorCorey) {
  struct KindCase {
    Json type;  // null: key absent
    std::string report;
  };
  const KindCase cases[] = {
      {"TABLES", R"(rockfluid.type "TABLES" is not one of "TAB", "COREY")"},
      {"corey", R"(rockfluid.type "corey" is not one of "TAB", "COREY")"},
      {nullptr, "Rock-fluid kind missing"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.report);
    // The previous pass left its kind and its tables in the shared state, so it is rebuilt for
    // each case.
    set_up(1);
    Json section = tab_description({tab_unit(gas_oil_table, water_oil_table)});
    if (c.type.is_null()) {
      section.erase("type");
    } else {
      section["type"] = c.type;
    }
    const Outcome out = read_section(section);
    EXPECT_EQ(out.err, 1);
    EXPECT_EQ(section_harness::without_key_paths(out.lines), (Lines{line(c.report)}));
    // The refused word is still stored, cut or padded to five characters: "TABLE" for "TABLES",
    // blanks when the key is absent. Lower-case "corey" is refused because the comparison is
    // exact.
    EXPECT_EQ(cmp_variables.kr_type(1),
              fixed_text(c.type.is_null() ? "" : c.type.get<std::string>(), 5));
  }
}

TEST_F(JsonRockFluid, PrefixAddressesANestedDescription) {
  const Json doc{
      {"rockfluid", {{"rockfluid", tab_description({tab_unit(gas_oil_table, water_oil_table)})}}}};
  // The prefix goes in front of the key, so the reader looks at rockfluid.rockfluid, the place
  // where a second system is given.
  const Description d = read_description(doc, "rockfluid.   ");  // trailing blanks dropped
  EXPECT_EQ(d.outcome.err, 0);
  EXPECT_EQ(d.nkrgo(1), 5);
  EXPECT_DOUBLE_EQ(d.vsg(1, 2), 0.05);
}

// A table without points has no end points to give: reported once, by the
// table reader (the section derives nothing more from it).
TEST_F(JsonRockFluid, EmptySaturationColumnIsReportedOnce) {
  Json unit = tab_unit(gas_oil_table, water_oil_table);
  // All four columns are emptied together. Emptying one would give unequal lengths, which is a
  // different report.
  for (const char* column : {"sg", "krg", "kro", "pcgo"}) unit["ogtable"][column] = Json::array();
  const Description d = read_description(Json{{"rockfluid", tab_description({unit})}}, "");
  EXPECT_EQ(d.outcome.err, 1);
  EXPECT_EQ(d.outcome.lines, (Lines{line("rockfluid.flowunits.1.ogtable.sg holds no saturation: the "
                                         "table has no points")}));
  EXPECT_EQ(d.nkrgo(1), 0);
}

// ---- Section: systems, blending, end points ------------------------------

TEST_F(JsonRockFluid, MissingZeroPointsAreReported) {
  struct ZeroCase {
    const char* table;
    const char* column;
    std::vector<double> values;
    std::string report;
  };
  // Each replaced column keeps the length of the original and stays within 0 to 1, so the missing
  // zero is the one fault left to report.
  const ZeroCase cases[] = {
      {"ogtable",
       "kro",
       {1.0, 0.8, 0.1, 0.02, 0.01},
       "Gas-oil table of flow unit 1 in rock-fluid system 1 has no point with zero oil "
       "relative permeability"},
      {"ogtable",
       "krg",
       {0.01, 0.02, 0.3, 0.9, 1.0},
       "Gas-oil table of flow unit 1 in rock-fluid system 1 has no point with zero gas "
       "relative permeability"},
      {"owtable",
       "kro",
       {1.0, 0.3, 0.1, 0.05},
       "Water-oil table of flow unit 1 in rock-fluid system 1 has no point with zero oil "
       "relative permeability"},
      {"owtable",
       "krw",
       {0.01, 0.1, 0.4, 1.0},
       "Water-oil table of flow unit 1 in rock-fluid system 1 has no point with zero water "
       "relative permeability"},
  };
  for (const ZeroCase& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.column);
    set_up(1);
    Json unit = tab_unit(gas_oil_table, water_oil_table);
    unit[c.table][c.column] = c.values;
    const Outcome out = read_section(tab_description({unit}));
    EXPECT_EQ(out.err, 1);
    EXPECT_EQ(out.lines, (Lines{line(c.report)}));
  }
}

TEST_F(JsonRockFluid, ZeroBelowTheThresholdCountsAsZero) {
  Json unit = tab_unit(gas_oil_table, water_oil_table);
  // The value 5e-11 sits at sw 0.8 and has to count as the first zero, giving a residual oil of
  // 0.2. If it did not, the first zero would be at sw 1.0 and the result 0.
  unit["owtable"]["kro"] = Json::array({1.0, 0.3, 5e-11, 0.0});
  const Outcome out = read_section(tab_description({unit}));
  EXPECT_EQ(out.err, 0);
  EXPECT_NEAR(cmp_variables.corey_sor_wo(1, 1), 0.2, 1e-12);
}

// A residual water above the residual liquid of the gas-oil table leaves a
// negative residual oil: a case error, reported, and every later unit is
// still examined.
TEST_F(JsonRockFluid, NegativeGasLiquidResidualOilIsACaseError) {
  set_up(2);
  // The first zero of kro at sg 0.8 gives a residual liquid of 0.2, while the water table starts
  // at 0.25: 0.2 - 0.25 = -0.05.
  const Table og{{0.0, 0.1, 0.5, 0.8}, {0.0, 0.0, 0.3, 0.7}, {1.0, 0.6, 0.05, 0.0}, {0, 0, 0, 0}};
  const Table ow{{0.25, 0.5, 0.8, 1.0}, {0.0, 0.1, 0.4, 1.0}, {1.0, 0.3, 0.0, 0.0}, {0, 0, 0, 0}};
  const Outcome out =
      read_section(tab_description({tab_unit(og, ow), tab_unit(gas_oil_table, water_oil_table)}));
  EXPECT_EQ(out.err, 1);
  EXPECT_EQ(out.lines, (Lines{line("Residual water saturation causes a negative residual oil "
                                   "saturation in a gas-liquid system. Change saturation "
                                   "end-points")}));
  const auto& cmp = cmp_variables;
  EXPECT_NEAR(cmp.corey_sgr_go(1, 1), 0.1, 1e-12);
  EXPECT_NEAR(cmp.corey_slr_go(1, 1), 0.2, 1e-12);
  // The negative value is stored as derived. The error flag alone marks it, so a caller has to
  // look at the flag before using the end points.
  EXPECT_NEAR(cmp.corey_sor_go(1, 1), -0.05, 1e-12);
  EXPECT_NEAR(cmp.corey_krgmax_go(1, 1), 0.7, 1e-12);
  // Unit 2 after the faulty one is derived too.
  EXPECT_NEAR(cmp.corey_sor_go(2, 1), 0.10, 1e-12);
  EXPECT_NEAR(cmp.corey_sor_wo(2, 1), 0.20, 1e-12);
}

TEST_F(JsonRockFluid, CoreySystemSumsTheLiquidEndPoints) {
  CoreyInput c = blackoil_corey;
  c.sor_go = 0.2;
  // Now differs from the residual water, which stays 0.12, so the sums show which of the two is
  // added: 0.2 + 0.15 = 0.35, where the residual water would give 0.32.
  c.swir = 0.15;
  c.soir_go = 0.05;
  const Outcome out = read_section(Json{{"type", "COREY"}, {"flowunits", {{"1", corey_unit(c)}}}});
  EXPECT_EQ(out.err, 0);
  EXPECT_NEAR(cmp_variables.corey_sor_go(1, 1), 0.2, 1e-15);
  EXPECT_NEAR(cmp_variables.corey_swir_wo(1, 1), 0.15, 1e-15);
  EXPECT_NEAR(cmp_variables.corey_slr_go(1, 1), 0.35, 1e-15);
  // The irreducible counterpart of the line above: 0.05 + 0.15.
  EXPECT_NEAR(cmp_variables.corey_slir_go(1, 1), 0.20, 1e-15);
}

// The keys of a two-system section and the blending ranges they give.
TEST_F(JsonRockFluid, NumberOfSystemsAndBlendingData) {
  struct Case {
    const char* what;
    Json numberofsystems;  // null: key absent
    const char* og_interpolator;
    int systems;
    const char* factor;  // "IFT", "TEMP" or "1": what multiplies the gas-oil range
    Lines lines;
  };
  const Case cases[] = {
      {"absent", nullptr, "IFT", 1, "1", {}},
      {"one", 1, "IFT", 1, "1", {}},
      {"two, IFT", 2, "IFT", 2, "IFT", {}},
      {"two, TEMP", 2, "TEMP", 2, "TEMP", {}},
      {"two, NONE", 2, "NONE", 2, "1", {}},
      // Another count is refused; the section is then read as one system.
      {"three", 3, "IFT", 1, "1",
       {line("rockfluid.numberofsystems is 3: a case has 1 or 2 rock-fluid systems")}},
      {"zero", 0, "IFT", 1, "1",
       {line("rockfluid.numberofsystems is 0: a case has 1 or 2 rock-fluid systems")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_up(1);
    // Must come after set_up, which clears these factors and computes them anew. The two differ
    // from each other and from 1, so the factor applied can be told from the result.
    cmp_variables.iftconv = 2.5;  // stand-ins, to see which factor acts
    cmp_variables.temperconv = 7.0;
    Json section = tab_description({tab_unit(gas_oil_table, water_oil_table)});
    // An absent key and the number 1 have to give the same outcome, so null leaves the key out
    // altogether.
    if (!c.numberofsystems.is_null()) section["numberofsystems"] = c.numberofsystems;
    section["og_interpolator"] = c.og_interpolator;
    section["ow_interpolator"] = "TEMP";
    section["og_basevalue"] = 10.0;
    section["og_newvalue"] = 20.0;
    section["og_int_exp"] = 1.5;
    section["ow_basevalue"] = 300.0;
    section["ow_newvalue"] = 350.0;
    section["ow_int_exp"] = 0.5;
    // The second system, given exactly when the case counts two.
    if (c.systems == 2) {
      // A second system in a case that counts one is refused as an error of its own, which would
      // add a line to the cases for "absent", "three" and "zero".
      section["rockfluid"] = tab_description({tab_unit(gas_oil_table, water_oil_table)});
    }
    const Outcome out = read_section(section);
    EXPECT_EQ(out.lines, c.lines);
    EXPECT_EQ(out.err, c.lines.empty() ? 0 : 1);

    const auto& cmp = cmp_variables;
    EXPECT_EQ(cmp.numkrsystems, c.systems);
    EXPECT_EQ(cmp.kr_type.size(), static_cast<std::size_t>(c.systems));
    EXPECT_EQ(cmp.corey_sgr_go.size(2), c.systems);
    if (c.systems == 1) {
      // The blending keys are present in the section here too. With one system they have no effect
      // and leave the arrays unallocated, so the checks below must be skipped.
      EXPECT_FALSE(cmp.krog_interpolation_param.allocated());
      EXPECT_FALSE(cmp.krow_interpolation_param.allocated());
      EXPECT_FALSE(cmp.interp_exponent.allocated());
      continue;
    }
    const double factor = std::string(c.factor) == "IFT"    ? 2.5
                          : std::string(c.factor) == "TEMP" ? 7.0
                                                            : 1.0;
    EXPECT_EQ(cmp.interpolator_kog, fixed_text(c.og_interpolator, 5));
    EXPECT_EQ(cmp.interpolator_kow, "TEMP ");
    // Base value first, new value second, both in the unit of the interpolating quantity: 10 and
    // 20 become 25 and 50 with "IFT", 70 and 140 with "TEMP", and stay as given with "NONE".
    EXPECT_DOUBLE_EQ(cmp.krog_interpolation_param(1), 10.0 * factor);
    EXPECT_DOUBLE_EQ(cmp.krog_interpolation_param(2), 20.0 * factor);
    EXPECT_DOUBLE_EQ(cmp.krow_interpolation_param(1), 300.0 * 7.0);
    EXPECT_DOUBLE_EQ(cmp.krow_interpolation_param(2), 350.0 * 7.0);  // the water-oil new value
    // Exponent 1 belongs to the gas-oil pair and 2 to the water-oil pair. They have no unit, so no
    // factor applies.
    EXPECT_DOUBLE_EQ(cmp.interp_exponent(1), 1.5);
    EXPECT_DOUBLE_EQ(cmp.interp_exponent(2), 0.5);
  }
}

TEST_F(JsonRockFluid, TabularSecondSystemAfterACoreyFirst) {
  set_up(2);
  // Seven rows at sg 0 to 0.6. The first kr and the last kro are set to exactly 0 because the
  // section refuses a table without such points.
  Table og7;
  for (int i = 0; i < 7; ++i) {
    const double sg = 0.1 * i;
    og7.sat.push_back(sg);
    og7.kr.push_back(i == 0 ? 0.0 : sg);
    og7.kro.push_back(i == 6 ? 0.0 : 1.0 - sg);
    og7.pc.push_back(0.0);
  }
  Json section{
      {"numberofsystems", 2},
      {"type", "COREY"},
      {"flowunits", {{"1", corey_unit(blackoil_corey)}, {"2", corey_unit(blackoil_corey)}}},
      {"rockfluid", tab_description({tab_unit(gas_oil_table, water_oil_table),
                                     tab_unit(og7, water_oil_table)})}};
  const Outcome out = read_section(section);
  EXPECT_EQ(out.err, 0);
  EXPECT_TRUE(out.lines.empty());

  const auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  EXPECT_EQ(cmp.kr_type(1), "COREY");
  EXPECT_EQ(cmp.kr_type(2), "TAB  ");
  // The shared tables and the kind hold the system read last.
  EXPECT_EQ(sha.model, "TAB  ");
  // Seven rows are the tables of system 2. Whoever needs system 1 after the reading has to go to
  // the arrays that are indexed by system.
  EXPECT_EQ(sha.nkrgo1(2), 7);
  // Sized over both systems; the Corey system has no points.
  ASSERT_TRUE(cmp.rf_points_og.allocated());
  EXPECT_EQ(cmp.rf_satg_go.size(2), 2);
  // The row dimension is the longest table over both units and both systems, 7 here against 5 in
  // unit 1.
  EXPECT_EQ(cmp.rf_satg_go.size(3), 7);
  // A count of 0 marks a Corey system, whose curves come from its parameters. Its rows in these
  // arrays hold no data.
  EXPECT_EQ(cmp.rf_points_og(1, 1), 0);
  EXPECT_EQ(cmp.rf_points_og(2, 1), 0);
  EXPECT_EQ(cmp.rf_points_og(1, 2), 5);
  EXPECT_EQ(cmp.rf_points_og(2, 2), 7);
  EXPECT_EQ(cmp.rf_points_ow(2, 2), 4);
  // The double nearest to 0.1 x 6 as computed above, which is not the one written 0.6.
  EXPECT_DOUBLE_EQ(cmp.rf_satg_go(2, 2, 7), 0.6000000000000001);
  // System 1 from its Corey parameters, system 2 from its tables.
  EXPECT_NEAR(cmp.corey_slr_go(1, 1), 0.22, 1e-12);
  // The first zero of kro in the seven-row table is its last row, so the residual liquid is 1 -
  // 0.6 = 0.4.
  EXPECT_NEAR(cmp.corey_slr_go(2, 2), 0.4, 1e-12);
  EXPECT_NEAR(cmp.corey_sgr_go(2, 2), 0.0, 1e-12);
  EXPECT_NEAR(cmp.corey_sor_wo(1, 2), 0.2, 1e-12);
  EXPECT_DOUBLE_EQ(cmp.corey_expg_go(1, 1), 2.0);
}

TEST_F(JsonRockFluid, LongerTabularSecondSystemFitsTheTables) {
  // Shorter than the table of the second system. Sizing the arrays from the first system alone
  // would leave no room for rows 4 and 5.
  const Table og3{{0.0, 0.5, 0.78}, {0.0, 0.4, 1.0}, {1.0, 0.2, 0.0}, {0.0, 0.0, 0.0}};
  Json section = tab_description({tab_unit(og3, water_oil_table)});
  section["numberofsystems"] = 2;
  section["rockfluid"] = tab_description({tab_unit(gas_oil_table, water_oil_table)});
  const Outcome out = read_section(section);
  EXPECT_EQ(out.err, 0);
  const auto& cmp = cmp_variables;
  EXPECT_EQ(cmp.rf_satg_go.size(3), 5);
  EXPECT_EQ(cmp.rf_points_og(1, 1), 3);
  EXPECT_EQ(cmp.rf_points_og(1, 2), 5);
  EXPECT_DOUBLE_EQ(cmp.rf_satg_go(1, 1, 3), 0.78);
  // Row 4 lies beyond the three points of system 1 and is padding.
  EXPECT_EQ(cmp.rf_satg_go(1, 1, 4), 0.0);
  EXPECT_DOUBLE_EQ(cmp.rf_satg_go(1, 2, 5), 0.88);
  EXPECT_NEAR(cmp.corey_krgmax_go(1, 1), 1.0, 1e-12);
  EXPECT_NEAR(cmp.corey_slr_go(1, 2), 0.22, 1e-12);
}

// A second system given to a case of one would not be read: refused.
TEST_F(JsonRockFluid, SecondSystemOfACaseOfOneIsRefused) {
  Json section = tab_description({tab_unit(gas_oil_table, water_oil_table)});
  section["rockfluid"] = tab_description({tab_unit(gas_oil_table, water_oil_table)});
  // The section has no numberofsystems key and so counts one system. Reporting the extra
  // description keeps a user from believing that it takes part in the run.
  const Outcome out = read_section(section);
  EXPECT_EQ(out.err, 1);
  EXPECT_EQ(out.lines, (Lines{line("rockfluid.rockfluid (a second rock-fluid system) is given, but "
                                   "rockfluid.numberofsystems is 1: it would not be read")}));
}

TEST_F(JsonRockFluid, MissingSecondSystemIsReported) {
  Json section = tab_description({tab_unit(gas_oil_table, water_oil_table)});
  section["numberofsystems"] = 2;
  const Outcome out = read_section(section);
  EXPECT_EQ(out.err, 1);
  // The prefix is put before the name in the message, and the key in brackets shows where the
  // second description was looked for.
  EXPECT_EQ(out.lines, (Lines{line("rockfluid.ROCKFLUID not found (rockfluid.rockfluid)")}));
  // The arrays are sized for two systems all the same: the kind of the missing one is blank and
  // its point counts are 0.
  EXPECT_EQ(cmp_variables.kr_type(2), "     ");
  EXPECT_EQ(cmp_variables.rf_points_og(1, 2), 0);
}

// Through the loader: the negative residual oil ends the reading with exit
// status 1 after all sections, without waiting at the console.
TEST(JsonRockFluidRun, NegativeResidualOilEndsTheRunWithStatusOne) {
  const fs::path source = reference_case("blackoil-waterflood");
  // The test needs the reference file on disk and is skipped, not failed, where it is absent.
  if (!fs::exists(source)) GTEST_SKIP() << "reference case not found: " << source;
  Json doc;
  {
    std::ifstream in(source);
    doc = Json::parse(in);
  }
  // The connate water rises to 0.25, above the residual liquid 0.22 of the gas-oil table, so the
  // residual oil becomes -0.03. Nine values match the nine rows of the other columns, which avoids
  // a report about unequal columns.
  doc["rockfluid"]["flowunits"]["1"]["owtable"]["sw"] =
      Json::array({0.25, 0.3, 0.4, 0.5, 0.6, 0.7, 0.75, 0.8, 1.0});

  const fs::path dir = fs::temp_directory_path() / "fimres_json_rockfluid_run";
  // Clears what an interrupted earlier run may have left, so the loader sees nothing but the file
  // written below.
  fs::remove_all(dir);
  fs::create_directories(dir / "Data" / "Input");
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is read.
  std::ofstream(dir / "Data" / "Input" / "Solver.json") << doc.dump();
  // The loader gets no path and finds the case relative to the working directory. That directory
  // belongs to the whole process, so the old one is kept and restored for later tests.
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  // The loader reads all sections, so the state of every module it may fill is cleared by hand.
  // This test does not use the fixture, which prepares two of them.
  sha_variables = {};
  cmp_variables = {};
  htm_variables = {};
  com_variables = {};
  spc_variables = {};
  vtk_writer_state = {};
  eclipse_translator_variables = {};
  // Keeps this value if the loader returns without stopping, so the comparison with the exit
  // status fails in that case too.
  int code = -1;
  Lines lines;
  {
    CoutCapture capture;
    try {
      json_read();
    } catch (const RunStopped& stop) {
      // The stop arrives as an exception carrying the exit status, which lets the test go on after
      // a run that would otherwise end the program.
      code = stop.code();
    }
    lines = capture.lines();
  }
  // Leaves the temporary directory before deleting it, since some platforms refuse to remove the
  // current directory.
  fs::current_path(old);
  fs::remove_all(dir);

  EXPECT_EQ(code, exit_case_error);
  // Searched for among all lines, because the other sections may print their own.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      line("Residual water saturation causes a negative residual oil saturation "
                           "in a gas-liquid system. Change saturation end-points")),
            lines.end());
}

// One bad value at a time in a Corey description: a missing parameter is no
// longer read as 0, and end points, exponents and the type are checked.
TEST_F(JsonRockFluid, MissingOrOutOfRangeCoreyParametersAreRefusedNamingTheKey) {
  using section_harness::BadValue;
  const std::string og = "rockfluid.flowunits.1.ogtable.";
  const std::string ow = "rockfluid.flowunits.1.owtable.";
  // A null value takes the key out of the document; the others replace it. The values sit on or
  // just past a limit: 0 is refused for an exponent, while a saturation or a largest kr may lie
  // anywhere from 0 to 1 inclusive.
  const std::vector<BadValue> table = {
      {ow + "expo", nullptr, "Corey parameter missing (" + ow + "expo)"},
      {og + "sgr", -0.1, og + "sgr is -0.1: must lie in [0, 1]"},
      {ow + "krwmax", 1.5, ow + "krwmax is 1.5: must lie in [0, 1]"},
      {og + "expg", 0.0, og + "expg is 0: must be positive"},
      {"rockfluid.type", "corey",
       R"(rockfluid.type "corey" is not one of "TAB", "COREY")"},
  };
  const Json doc{
      {"rockfluid", {{"type", "COREY"}, {"flowunits", {{"1", corey_unit(blackoil_corey)}}}}}};
  // The callable rebuilds the unit factors and clears the shared state, so that one bad value
  // cannot influence the result of another.
  section_harness::expect_faults(json_rockfluid_section, doc, table, [this] { set_up(1); });
}

TEST_F(JsonRockFluid, TableValuesOutsideTheirRangeAreRefusedNamingTheKey) {
  using section_harness::BadValue;
  const std::string og = "rockfluid.flowunits.1.ogtable.";
  // The suffix #2 picks the second element of a column, counted from 1, and the report names it
  // the same way in brackets.
  const std::vector<BadValue> table = {
      {og + "krg#2", 1.4, og + "krg(2) is 1.4: must lie in [0, 1]"},
      {og + "sg#2", -0.5, og + "sg(2) is -0.5: must lie in [0, 1]"},
  };
  // The valid two-table case serves as the base, and a single number of it is replaced at a time.
  // The expected line thus has one possible cause.
  const Json doc{{"rockfluid", tab_description({tab_unit(gas_oil_table, water_oil_table)})}};
  section_harness::expect_faults(json_rockfluid_section, doc, table, [this] { set_up(1); });
}

}  // namespace
}  // namespace fimres
