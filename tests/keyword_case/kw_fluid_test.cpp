// The fluid sections of the keyword case file: black-oil PVTMODEL tables,
// PVTINJECT and ROCKFLUID (tables, Corey and LET), their units, the end of
// their tables and their faults; a Corey keyword twin of a JSON "COREY"
// case runs its curves.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../json_case/section_harness.hpp"
#include "../test_cases.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/rock_fluid.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_variables.hpp"
#include "json_case/sections.hpp"
#include "keyword_case_support.hpp"

namespace fimres::keyword_test {
namespace {

constexpr double psi_per_bar = 14.50377368927002;

// small_reservoir() with `units` flow units over its three layers.
std::string reservoir_of_units(int units) {
  std::string text = small_reservoir();
  const std::string layers = units == 1 ? "1 1 1" : units == 2 ? "1 1 2" : "1 2 3";
  text.replace(text.find("UNITS CONS\n1"), 12, "UNITS KVAR\n" + layers);
  return text;
}

// n rows of a "BLACKOIL" table: pressure 100 k, Rs, Bo 1.25, Bg 1, viscosities.
std::string blackoil_rows(int n) {
  std::string rows;
  for (int k = 1; k <= n; ++k) {
    rows += std::to_string(100 * k) + " 0.1 1.25 1.0 0.8 0.02\n";
  }
  return rows;
}

const std::string water_records =
    "CB 0\nCV 0\nWATER\nRPW 200\nBWO 1.02\nVWO 0.5\nCBW 1e-5\nCVW 1e-4\n"
    "DGSC 0.9\nDOSC 800\nDWSC 1000\n";

std::string blackoil_unit(const std::string& rows) {
  return "UNIT\nBLACKOIL\nP RS BO BG UO UG\n" + rows + "END\n" + water_records;
}

// Sections ending in this mark are read without the closing "EOF" record.
const std::string no_eof = "<no EOF>";

KeywordRun read_fluid(std::string sections, int units = 2, const std::string& workunits = "FIELD") {
  const bool closed = sections.size() < no_eof.size() ||
                      sections.compare(sections.size() - no_eof.size(), no_eof.size(), no_eof) != 0;
  if (!closed) sections.resize(sections.size() - no_eof.size());
  return read_keyword_text(initialset("BOM", workunits) + reservoir_of_units(units) + sections +
                           (closed ? "EOF\n" : ""));
}

TEST(KeywordPvtmodel, BlackOilTables) {
  const KeywordRun run =
      read_fluid("PVTMODEL\n" + blackoil_unit(blackoil_rows(8)) + blackoil_unit(blackoil_rows(12)));
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.npvt(1), 8);
  EXPECT_EQ(sha.npvt(2), 12);
  EXPECT_EQ(sha.vpr.size(2), 12);
  EXPECT_EQ(sha.vpr(1, 9), 0.0);  // filler past the unit's rows
  EXPECT_DOUBLE_EQ(sha.vpr(2, 12), 1200 / psi_per_bar);
  EXPECT_EQ(sha.vrv(1, 3), 0.0);
  EXPECT_DOUBLE_EQ(sha.vbo(1, 1), 0.8);
  EXPECT_DOUBLE_EQ(sha.vbg(1, 1), 1.0 / sha.fvfgconv);
  // Row 2 lies at rpw: Bw = bwo there.
  EXPECT_DOUBLE_EQ(sha.vbw(1, 2), 1.0 / 1.02);
  EXPECT_DOUBLE_EQ(sha.vuw(1, 2), 0.5 * sha.viscconv);
  EXPECT_DOUBLE_EQ(sha.dgsc(2), 0.9 * sha.densconv);
  EXPECT_DOUBLE_EQ(sha.dwsc(2), 1000 * sha.densconv);
  EXPECT_DOUBLE_EQ(sha.mw_oil, 144 * cmp_variables.mwconv);
  EXPECT_EQ(sha.pvtmodel(1), fixed_text("BLACKOIL", 20));
}

TEST(KeywordPvtmodel, CondensateRowsWithComments) {
  const std::string unit =
      "UNIT\nCONDGAS\nP RS RV BO BG UO UG\n"
      "100 0.1 0.002 1.25 1.0 0.8 0.02\n"
      "200 0.2 0.004 1.3 0.9 0.7 0.03 comment\n"
      "END\n" +
      water_records;
  const KeywordRun run = read_fluid("PVTMODEL\n" + unit, 1, "SI");
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.npvt(1), 2);
  EXPECT_DOUBLE_EQ(sha.vrv(1, 1), 0.002 * sha.ogrconv);
  EXPECT_DOUBLE_EQ(sha.vrv(1, 2), 0.004 * sha.ogrconv);
  EXPECT_DOUBLE_EQ(sha.vbo(1, 1), 0.8);
  EXPECT_DOUBLE_EQ(sha.vug(1, 2), 0.03 * sha.viscconv);
}

// The record after the last row ends the rows and is lost with them.
TEST(KeywordPvtmodel, RecordRightAfterTheRowsIsLost) {
  const std::string unit = "UNIT\nBLACKOIL\nP RS BO BG UO UG\n" + blackoil_rows(3) + water_records;
  const KeywordRun run = read_fluid("PVTMODEL\n" + unit, 1);
  EXPECT_TRUE(run.stopped);
  // "CV 0" was read as cb, "WATER" and the next line as cv.
  EXPECT_TRUE(
      run.printed("\"RPW 200\": a real value for cv of flow unit 1 expected, \"RPW\" found"))
      << run.output;
}

TEST(KeywordPvtmodel, Faults) {
  struct Case {
    std::string name;
    std::string section;
    std::string message;
  };
  // PVTMODEL starts at line 37; the unit's rows at line 41.
  const std::vector<Case> cases = {
      {"unit without rows", "PVTMODEL\nUNIT\nBLACKOIL\nP RS BO BG UO UG\nEND\n" + water_records,
       "line 41: the PVT table of flow unit 1 has no rows before this record"},
      {"kind", "PVTMODEL\nUNIT\nBLACK\n",
       "line 39: the PVT kind \"BLACK\" of flow unit 1 is not "
       "one of BLACKOIL, CONDGAS"},
      {"end of file in the rows",
       "PVTMODEL\nUNIT\nBLACKOIL\nP RS BO BG UO UG\n100 0.1 1.2\n" + no_eof,
       "Data/Input/Solver.dat ends after line 41 where a real value for column 4 of the PVT table "
       "of flow unit 1 is expected"},
      // A row is one record: one short of its columns would take the next
      // row's first value, or be lost before the closing record, or keep 0
      // where a "/" ends it.
      {"row short of a value",
       "PVTMODEL\n" + blackoil_unit("100 0.1 1.25 1 0.8 0.02\n200 0.1 1.25 0.8 0.02\n"
                                    "300 0.1 1.25 1 0.8 0.02\n"),
       "line 42: a row of the PVT table of flow unit 1 holds 5 values where 6 are expected: "
       "\"200 0.1 1.25 0.8 0.02\""},
      {"last row short", "PVTMODEL\n" + blackoil_unit("100 0.1 1.25 1 0.8\n"),
       "line 41: a row of the PVT table of flow unit 1 holds 5 values where 6 are expected"},
      {"row ended by a slash", "PVTMODEL\n" + blackoil_unit("100 0.1 1.25 / 1 0.8 0.02\n"),
       "line 41: a row of the PVT table of flow unit 1 holds 3 values where 6 are expected"},
      {"negative Bo", "PVTMODEL\n" + blackoil_unit("100 0.1 -1.25 1 0.8 0.02\n"),
       "line 41: PVTMODEL unit 1 row 1 Bo is -1.25: must be positive"},
      {"pressures not rising",
       "PVTMODEL\n" + blackoil_unit("100 0.1 1.25 1 0.8 0.02\n100 0.1 1.25 1 0.8 0.02\n"),
       "line 42: PVTMODEL unit 1 row 2 pressure is 100: pressures must increase (row 1 is 100)"},
      {"water density",
       "PVTMODEL\n" + blackoil_unit(blackoil_rows(2))
                          .replace(blackoil_unit(blackoil_rows(2)).find("DWSC 1000"), 9, "DWSC 0"),
       "line 54: PVTMODEL unit 1 dwsc is 0: must be positive"},
      {"twice", "PVTMODEL\n" + blackoil_unit(blackoil_rows(2)) + "PVTMODEL\n",
       "line 55: the section PVTMODEL is given a second time; it was given at line 37"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeywordRun run = read_fluid(c.section, 1);
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.code, exit_case_error);
    EXPECT_TRUE(run.printed(c.message)) << run.output;
  }
}

TEST(KeywordPvtinject, TableAndDensity) {
  const std::string table = "PVTINJECT\nBLACKOIL\nP RS BO BG UO UG\n" + blackoil_rows(3) + "END\n";
  KeywordRun run = read_fluid(table + "OIL 800\n", 1, "SI");
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.npvtw, 3);
  EXPECT_DOUBLE_EQ(sha.vbow(1), 0.8);
  EXPECT_EQ(sha.vrvw(2), 0.0);
  EXPECT_EQ(sha.doscw, 800.0);
  EXPECT_EQ(sha.dgscw, 0.0);
  EXPECT_EQ(run.output.find("PVT Injection model"), std::string::npos);  // console off

  // Any word but "OIL" declares gas, oil in lower case too.
  run = read_fluid(table + "oil 800\n", 1, "SI");
  ASSERT_FALSE(run.stopped) << run.output;
  EXPECT_EQ(sha.doscw, 0.0);
  EXPECT_EQ(sha.dgscw, 800.0);

  run = read_fluid("PVTINJECT\nWATER\n", 1, "SI");
  EXPECT_TRUE(run.stopped);
  EXPECT_TRUE(
      run.printed("line 38: the PVT kind \"WATER\" of PVTINJECT is not one of BLACKOIL, "
                  "CONDGAS"))
      << run.output;
}

// ---- ROCKFLUID ----------------------------------------------------------------

std::string corey_block(const std::string& s1, const std::string& s2, const std::string& k_end,
                        const std::string& pc_end) {
  return "S1 " + s1 + "\nS2 " + s2 + "\nKOEND 0.9\nKEND " + k_end + "\nPCEND " + pc_end +
         "\nNO 2\nNK 2\nNPC 1\n";
}

TEST(KeywordRockfluid, CoreyTablesOf20Rows) {
  const std::string section = "ROCKFLUID\nRPER COREYS\n" +
                              corey_block("0.2", "0.2", "0.5", "14.50377368927002") +
                              corey_block("0.05", "0.3", "0.9", "0");
  const KeywordRun run = read_fluid(section, 1);
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.model, "COREY");
  EXPECT_EQ(sha.nkrwo1(1), 20);
  EXPECT_EQ(sha.nkrgo1(1), 20);
  EXPECT_EQ(sha.vsw1(1, 1), 0.2);
  EXPECT_EQ(sha.vsw1(1, 20), 0.8);
  EXPECT_NEAR(sha.vsw1(1, 11), 0.2 + 10 * 0.6 / 19, 1e-15);
  EXPECT_NEAR(sha.vkrw1(1, 11), 0.5 * std::pow(10.0 / 19.0, 2), 1e-15);
  EXPECT_NEAR(sha.vkrw1(1, 11), 0.1385042, 1e-7);
  EXPECT_EQ(sha.vkrw1(1, 1), 0.0);
  EXPECT_EQ(sha.vkrow1(1, 1), 0.9);
  EXPECT_EQ(sha.vkrw1(1, 20), 0.5);
  EXPECT_EQ(sha.vkrow1(1, 20), 0.0);
  // 14.50377368927002 psi is 1 bar.
  EXPECT_DOUBLE_EQ(sha.vpcow1(1, 1), 1.0);
  EXPECT_EQ(sha.vpcow1(1, 20), 0.0);
  // One tabular system made of the tables.
  EXPECT_EQ(cmp_variables.kr_type(1), "TAB  ");
  EXPECT_EQ(cmp_variables.rf_points_ow(1, 1), 20);
  EXPECT_DOUBLE_EQ(cmp_variables.corey_swr_wo(1, 1), 0.2);
}

TEST(KeywordRockfluid, LetTables) {
  const std::string block =
      "S1 0.1\nS2 0.1\nKOEND 0.8\nKEND 0.6\nPCEND 2\nLO 2\nEO 1.5\nTO 1.2\nLK 3\nEK 2\nTK 1.1\n"
      "NPC 1\n";
  std::string gas_block = block;
  gas_block.replace(gas_block.find("S2 0.1"), 6, "S2 0.3");
  const KeywordRun run = read_fluid("ROCKFLUID\nRPER LET\n" + block + gas_block, 1, "SI");
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.vkrw1(1, 1), 0.0);
  EXPECT_EQ(sha.vkrow1(1, 1), 0.8);
  EXPECT_EQ(sha.vkrw1(1, 20), 0.6);
  EXPECT_EQ(sha.vkrow1(1, 20), 0.0);
  const double s = (sha.vsw1(1, 7) - 0.1) / 0.8;
  EXPECT_NEAR(s, 6.0 / 19.0, 1e-14);
  EXPECT_DOUBLE_EQ(sha.vkrw1(1, 7),
                   0.6 * std::pow(s, 3) / (std::pow(s, 3) + 2 * std::pow(1 - s, 1.1)));
  EXPECT_DOUBLE_EQ(sha.vkrow1(1, 7),
                   0.8 * std::pow(1 - s, 2) / (std::pow(1 - s, 2) + 1.5 * std::pow(s, 1.2)));
  EXPECT_DOUBLE_EQ(sha.vpcow1(1, 7), 2.0 / sha.presconv * (1 - s));
}

std::string tab_unit(int gas_rows, int water_rows) {
  std::string text = "UNIT\nSG KRG KROG PCGO\n";
  for (int i = 0; i < gas_rows; ++i) {
    const double sg = 0.05 * i;
    text += std::to_string(sg) + " " + std::to_string(i == 0 ? 0.0 : sg) + " " +
            std::to_string(i + 1 == gas_rows ? 0.0 : 1 - sg) + " 0\n";
  }
  text += "END\nSW KRW KROW PCOW\n";
  for (int i = 0; i < water_rows; ++i) {
    const double sw = 0.1 + 0.05 * i;
    text += std::to_string(sw) + " " + std::to_string(i == 0 ? 0.0 : sw / 2) + " " +
            std::to_string(i + 1 == water_rows ? 0.0 : 1 - sw) + " 0\n";
  }
  return text + "END\n";
}

TEST(KeywordRockfluid, TablesOfUnitsAreZeroPadded) {
  const KeywordRun run =
      read_fluid("ROCKFLUID\nRPER TAB\n" + tab_unit(10, 12) + tab_unit(15, 9), 2, "SI");
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.nkrgo1(1), 10);
  EXPECT_EQ(sha.nkrgo1(2), 15);
  EXPECT_EQ(sha.vsg1.size(2), 15);
  EXPECT_EQ(sha.vsg1(1, 11), 0.0);
  EXPECT_EQ(sha.vkrg1(1, 15), 0.0);
  EXPECT_DOUBLE_EQ(sha.vsg1(2, 15), 0.7);
  EXPECT_EQ(sha.nkrwo1(1), 12);
  EXPECT_EQ(sha.nkrwo1(2), 9);
  EXPECT_EQ(cmp_variables.rf_points_og(2, 1), 15);
}

TEST(KeywordRockfluid, Faults) {
  struct Case {
    std::string name;
    std::string section;
    std::string message;
  };
  // ROCKFLUID starts at line 37.
  const std::vector<Case> cases = {
      {"no RPER", "ROCKFLUID\nTAB\nUNIT\n",
       "line 39: the first record of ROCKFLUID begins with \"TAB\": RPER and the model (TAB, "
       "COREY or LET) expected"},
      {"model", "ROCKFLUID\nRPER TABLE\n",
       "line 38: the rock-fluid model \"TABLE\" is not one of TAB, COREY, LET"},
      {"span",
       "ROCKFLUID\nRPER COREY\n" + corey_block("0.5", "0.5", "0.5", "0") +
           corey_block("0.1", "0.1", "0.5", "0"),
       "line 39: ROCKFLUID unit 1 water-oil: s1 + s2 is 1: the table needs s1 + s2 below 1"},
      {"kr above 1", "ROCKFLUID\nRPER TAB\nUNIT\nH H H H\n0 0 1 0\n0.5 1.5 0 0\nEND\n",
       "line 42: ROCKFLUID unit 1 gas-oil row 2 k is 1.5: must lie in [0, 1]"},
      {"saturations not rising", "ROCKFLUID\nRPER TAB\nUNIT\nH H H H\n0 0 1 0\n0 0.5 0 0\nEND\n",
       "line 42: ROCKFLUID unit 1 gas-oil row 2 saturation is 0: saturations must increase"},
      {"end of file in the rows", "ROCKFLUID\nRPER TAB\nUNIT\nH H H H\n0 0 1 0\n" + no_eof,
       "Data/Input/Solver.dat ends after line 41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeywordRun run = read_fluid(c.section, 1);
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.code, exit_case_error);
    EXPECT_TRUE(
        run.printed("Data/Input/Solver.dat" +
                    (c.message.rfind("line", 0) == 0 ? ", " + c.message : c.message.substr(21))))
        << run.output;
  }
}

// The keyword twin of a JSON "COREY" case, every end point different, runs
// its curves. The two formats name their end points differently: the JSON
// gas-oil ogtable.sor is residual oil, whose curve ends at the liquid
// saturation sor + owtable.swir, where the keyword's gas-oil S2 is that
// residual liquid itself; a keyword table starts both of its curves at S1
// and ends both at 1 - S2, so it twins a JSON curve pair whose residual and
// irreducible saturations agree (swr = swir, sor = soir, sgr = sgir). Read
// by the two readers, the curves of the model (relative permeabilities by
// Stone's second model, capillary pressures) are those of the JSON case at
// the 20 saturations of each keyword table, every pair of them a three-phase
// state, and within its table's linear interpolation between them (5e-3).
TEST(KeywordRockfluid, CoreyTwinOfAJsonCoreyCaseRunsItsCurves) {
  // Water-oil: connate water 0.18, residual oil 0.23; gas-oil: critical gas
  // 0.06, residual oil 0.11, so residual liquid 0.29.
  const std::string keyword =
      "ROCKFLUID\nRPER COREY\n"
      "S1 0.18\nS2 0.23\nKOEND 0.8\nKEND 0.45\nPCEND 5\nNO 2\nNK 2.5\nNPC 1.5\n"
      "S1 0.06\nS2 0.29\nKOEND 0.95\nKEND 0.85\nPCEND 0\nNO 3\nNK 1.5\nNPC 1\n";
  const auto json_rockfluid = nlohmann::ordered_json::parse(R"({
    "numberofsystems": 1, "type": "COREY",
    "flowunits": {"1": {
      "ogtable": {"sgr": 0.06, "sgir": 0.06, "sor": 0.11, "soir": 0.11, "kromax": 0.95,
                  "krgmax": 0.85, "expg": 1.5, "expo": 3.0, "pcgomax": 0.0, "exppc": 1.0},
      "owtable": {"swr": 0.18, "swir": 0.18, "sor": 0.23, "soir": 0.23, "kromax": 0.8,
                  "krwmax": 0.45, "expw": 2.5, "expo": 2.0, "pcowmax": 5.0, "exppc": 1.5}}}})");

  // The curves at (So, Sg, Sw): kro, krg, krw, Pcgo, Pcow.
  using Curves = std::array<double, 5>;
  auto curves = [](double sg, double sw) {
    const std::array<double, 3> s = {1.0 - sg - sw, sg, sw};
    const std::array<double, 2> rho = {0.0, 0.0};
    std::array<double, 3> kr{};
    std::array<double, 2> pc{};
    cmp_relative_permeability(1, 0.0, 350.0, Array<double, 2>(), s, rho, kr, pc);
    return Curves{kr[0], kr[1], kr[2], pc[0], pc[1]};
  };

  const KeywordRun run = read_fluid(keyword, 1, "FIELD");
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  std::vector<double> sw_rows, sg_rows;
  for (int i = 1; i <= 20; ++i) {
    sw_rows.push_back(sha.vsw1(1, i));
    sg_rows.push_back(sha.vsg1(1, i));
  }
  ASSERT_EQ(sw_rows.front(), 0.18);
  ASSERT_EQ(sg_rows.back(), 1.0 - 0.29);
  // The states: every pair of table rows, and every pair of midpoints
  // between rows, as far as they leave oil.
  struct State {
    double sg, sw;
    bool on_rows;
  };
  std::vector<State> states;
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 20; ++j) {
      if (sg_rows[j] + sw_rows[i] <= 1.0) states.push_back({sg_rows[j], sw_rows[i], true});
      if (i == 19 || j == 19) continue;
      const double sw = 0.5 * (sw_rows[i] + sw_rows[i + 1]);
      const double sg = 0.5 * (sg_rows[j] + sg_rows[j + 1]);
      if (sg + sw <= 1.0) states.push_back({sg, sw, false});
    }
  }
  std::vector<Curves> keyword_curves;
  for (const State& state : states) keyword_curves.push_back(curves(state.sg, state.sw));

  test_support::reset_all_state();
  std::ifstream in(test_cases::reference_case("blackoil-corey"));
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
  doc["rockfluid"] = json_rockfluid;
  const section_harness::Outcome read = section_harness::read_sections(
      {json_initialset, json_reservoir, json_rockfluid_section}, doc);
  ASSERT_EQ(read.err, 0) << testing::PrintToString(read.lines);
  ASSERT_EQ(cmp_variables.kr_type(1), "COREY");
  const char* const names[] = {"kro", "krg", "krw", "Pcgo", "Pcow"};
  for (std::size_t n = 0; n < states.size(); ++n) {
    const Curves json_curves = curves(states[n].sg, states[n].sw);
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_NEAR(keyword_curves[n][k], json_curves[k], states[n].on_rows ? 1e-12 : 5e-3)
          << names[k] << " at Sg " << states[n].sg << ", Sw " << states[n].sw;
    }
  }
}

}  // namespace
}  // namespace fimres::keyword_test

// ---- Compositional PVTMODEL ------------------------------------------------------

namespace fimres::keyword_test {
namespace {

// One unit's records: heading, heads, the given component rows and end
// record, the coefficients, the water data and the grid.
std::string cmp_unit(const std::string& rows, const std::string& coefficients,
                     const std::string& points = "5", const std::string& maxpress = "6000") {
  return "UNIT 1 COMPONENT DATA\nNAME WC PC TC MW VC\n" + rows + coefficients +
         "WATER DATA\nRPW 4000\nBWO 1.01\nVWO 0.7\nCBW 3.3e-6\nCVW 0\nDWSC 62.4\nWC 0.344\n"
         "PC 3200.1\nTC 1164.8\nMW 18.015\nVC 0.8966\nPOINTS " +
         points + "\nMAXPRESS " + maxpress + "\n";
}

std::string component(const std::string& name, double mw) {
  return name + " 0.1 600 600 " + std::to_string(mw) + " 3 0.07 400 1 0.01 0 0 0\n";
}

const std::string three_components =
    component("C1", 16) + component("METHANEPLUS12", 44) + component("C10", 142) + "END ROWS\n";

KeywordRun read_cmp(const std::string& pvtmodel, int units = 1) {
  return read_keyword_text(initialset("CMP", "FIELD") + reservoir_of_units(units) + pvtmodel +
                           "EOF\n");
}

TEST(KeywordCmpPvt, ComponentsOfTwoUnits) {
  const std::string coefficients = "0 0.01 0.02\n0.01 0 0.03 0.02\n0.03 0\n";
  const KeywordRun run = read_cmp("PVTMODEL\nPR\n" + cmp_unit(three_components, coefficients) +
                                      cmp_unit(three_components, coefficients),
                                  2);
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  EXPECT_EQ(cmp.eosmodel, "PENGROBINSON");
  EXPECT_EQ(cmp.nnoc, 3);
  ASSERT_EQ(cmp.cm_name.size(1), 4);
  EXPECT_EQ(cmp.cm_name(2), "METHANEPLU    ");
  EXPECT_EQ(cmp.cm_name(4), "Water         ");
  EXPECT_EQ(cmp.wc.size(2), 4);
  EXPECT_EQ(cmp.wc(2, 4), 0.344);
  EXPECT_DOUBLE_EQ(cmp.pc(2, 4), 3200.1 / sha.presconv);
  EXPECT_DOUBLE_EQ(cmp.vc_visc(1, 4), cmp.vc(1, 4));
  EXPECT_DOUBLE_EQ(cmp.mww(1, 2), 44 * cmp.mwconv);
  EXPECT_DOUBLE_EQ(cmp.mww(1, 5), sha.mw_rock);
  EXPECT_EQ(cmp.kin(1, 1, 2), 0.01);
  EXPECT_EQ(cmp.kin(1, 2, 3), 0.03);
  EXPECT_EQ(cmp.kin(2, 3, 2), 0.03);
  EXPECT_EQ(cmp.teb(1, 4), 0.0);
  EXPECT_EQ(cmp.cp1(1, 4), 0.0);
  // The water tables: 5 points from 14.7 (single precision) to maxpress, Bw itself.
  EXPECT_EQ(sha.npvt(1), 5);
  const double p0 = 14.699999809265137;
  EXPECT_DOUBLE_EQ(sha.vpr(1, 1), p0 / sha.presconv);
  EXPECT_DOUBLE_EQ(sha.vpr(1, 2), (p0 + (6000 - p0) / 4) / sha.presconv);
  EXPECT_DOUBLE_EQ(sha.vpr(1, 5), 6000 / sha.presconv);
  EXPECT_DOUBLE_EQ(sha.vbw(1, 5), 1.01 / (1 + 3.3e-6 * (6000 - 4000)));
  EXPECT_DOUBLE_EQ(sha.maxpress(1), 6000 / sha.presconv);
  // What the format cannot give.
  EXPECT_EQ(cmp.eosversion, fixed_text("1", 20));
  EXPECT_EQ(cmp.hc_viscositymodel, "LBC");
  EXPECT_EQ(cmp.water_viscositymodel, "P  ");
  EXPECT_EQ(flash_variables::state.numberofkvalues, 0);  // version "1": as the JSON reader
}

// A single word after the rows is taken as one more component's name.
TEST(KeywordCmpPvt, SingleWordEndingTheRowsIsAFourthComponent) {
  const std::string rows = component("C1", 16) + component("C3", 44) + component("C6", 86) +
                           "END\n0.2 500 900 142 10 0.07 800 1 0.1 0 0 0\nEND ROWS\n";
  const KeywordRun run = read_cmp("PVTMODEL\nPENGROBINSON\n" + cmp_unit(rows, "16*0\n"));
  ASSERT_FALSE(run.stopped) << run.output;
  EXPECT_EQ(cmp_variables.nnoc, 4);
  EXPECT_EQ(cmp_variables.cm_name(4), "END           ");
}

TEST(KeywordCmpPvt, Faults) {
  struct Case {
    std::string name;
    std::string section;
    int units;
    std::string message;
  };
  // PVTMODEL starts at line 37.
  const std::vector<Case> cases = {
      {"SRK", "PVTMODEL\nSRK\n", 1,
       "line 38: the equation of state \"SRK\" needs the second equation-of-state package"},
      {"unknown", "PVTMODEL\npengrobinson\n", 1,
       "line 38: the equation of state \"pengrobinson\" is not one of PENGROBINSON, PR"},
      {"one grid point", "PVTMODEL\nPR\n" + cmp_unit(three_components, "9*0\n", "1"), 1,
       "line 58: PVTMODEL unit 1 has 1 grid points: the water table needs at least 2 pressure "
       "points"},
      {"maxpress", "PVTMODEL\nPR\n" + cmp_unit(three_components, "9*0\n", "5", "14"), 1,
       "line 59: PVTMODEL unit 1 maxpress 14 is not above the first table pressure 14.7"},
      {"counts differ",
       "PVTMODEL\nPR\n" + cmp_unit(three_components, "9*0\n") +
           cmp_unit(component("C1", 16) + "END ROWS\n", "0\n"),
       2, "line 62: flow unit 2 lists 1 components where flow unit 1 lists 3"},
      {"critical pressure",
       "PVTMODEL\nPR\n" + cmp_unit("C1 0.1 -600 600 16 3 0.07 400 1 0.01 0 0 0\nEND ROWS\n", "0\n"),
       1, "line 41: PVTMODEL unit 1 component 1 critical pressure is -600: must be positive"},
      // Component names follow the rules of phase names; the line names the
      // component and its row.
      {"name twice",
       "PVTMODEL\nPR\n" +
           cmp_unit(component("C1", 16) + component("C1", 44) + "END ROWS\n", "4*0\n"),
       1,
       "Component name \"C1\" of PVTMODEL unit 1 component 2 (Data/Input/Solver.dat, line 42) "
       "names component 1 too (PVTMODEL unit 1 component 1 (Data/Input/Solver.dat, line 41)): "
       "component names must differ in their first 10 characters"},
      {"water's name",
       "PVTMODEL\nPR\n" + cmp_unit(component("Water", 16) + "END ROWS\n", "0\n"), 1,
       "Component name \"Water\" of PVTMODEL unit 1 component 1 (Data/Input/Solver.dat, line "
       "41) is the name of the water component, component 2"},
      {"blank name", "PVTMODEL\nPR\n" + cmp_unit(component("''", 16) + "END ROWS\n", "0\n"), 1,
       "Component name \"\" of PVTMODEL unit 1 component 1 (Data/Input/Solver.dat, line 41) is "
       "blank: a component needs a name"},
      {"separator in a name",
       "PVTMODEL\nPR\n" + cmp_unit(component("'C1/C2'", 16) + "END ROWS\n", "0\n"), 1,
       "Component name \"C1/C2\" of PVTMODEL unit 1 component 1 (Data/Input/Solver.dat, line 41) "
       "holds the path separator \"/\" at character 3"},
      {"control character in a name",
       "PVTMODEL\nPR\n" + cmp_unit(component("'C\x07" "1'", 16) + "END ROWS\n", "0\n"), 1,
       "Component name \"C\\x071\" of PVTMODEL unit 1 component 1 (Data/Input/Solver.dat, line "
       "41) holds a control character at character 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeywordRun run = read_cmp(c.section, c.units);
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.code, exit_case_error);
    const bool at_line = c.message.rfind("line", 0) == 0;
    EXPECT_TRUE(run.printed(at_line ? "Data/Input/Solver.dat, " + c.message : c.message))
        << run.output;
  }
}

}  // namespace
}  // namespace fimres::keyword_test
