// The pseudo-compositional route reads a black-oil table as the black-oil
// equations read it (DECISIONS 63), in whole runs.
//
// One block of 1000 x 1000 x 20 ft holding the fluid of the reference
// waterflood (cases/blackoil-waterflood), saturated at 4014.7 psia (a row
// of the whole table) above connate water, produced at 300 stb/d for a
// year: its pressure falls through five intervals of the table to about 1190
// psia, gas comes out of solution, and the gas rate grows eightfold once the
// free gas moves. A single block has no faces, so the two routes' face terms
// (which are their own) play no part: what the well takes is the block's
// fluid as the table describes it. The cases: `mwoil` 100 and 300 (a number
// no black-oil table holds) on the whole table (the start on a row), and 300
// on the table thinned to five rows (the start between two rows, where the
// start's saturated oil must hold the gas of the table's Rs read linear in
// pressure), each on the pseudo-compositional route from its own start and
// in the black-oil equations on the same table (resumed at day 0 from the
// start fimres_bom_equilibrium writes). At every report, at the case's own
// tolerances, the gas rate and cumulative agree within 1e-3 and the
// bottom-hole pressure within 0.5 psi (measured on the whole table: 1.3e-5
// and 0.03 psi at most), and both meet the oil target. With the saturated
// oil's composition and the phases' compressibility factors taken linear
// between rows, as the route read its tables before, the gas rate missed by
// 0.6 to 16 % on the whole table and by up to a factor 2 on a thinned one;
// with the start's oil composition alone taken so, the start between rows
// held 13 % less gas in solution than the table, and the thinned case fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct TableCase {
  const char* name;
  double mwoil;           // lb/lbmol
  std::vector<int> rows;  // the table's rows kept (from 0), all when empty
};

void PrintTo(const TableCase& c, std::ostream* os) {
  *os << c.name;
}

const TableCase table_cases[] = {
    {"mwoil_100", 100.0, {}},
    {"mwoil_300", 300.0, {}},
    // 14.7, 514.7, 2014.7, 5014.7 and 9014.7 psia: the start between rows.
    {"mwoil_300_thinned_rows", 300.0, {0, 2, 4, 8, 9}},
};

Json block_case(const TableCase& tc, bool black_oil_equations) {
  Json doc = blackoil_waterflood();
  auto& mesh = doc["reservoir"]["mesh"];
  mesh["i"] = 1;
  mesh["j"] = 1;
  mesh["k"] = 1;
  mesh["di"] = {{"type", "CONS"}, {"value", {1000.0}}};  // ft
  mesh["dj"] = {{"type", "CONS"}, {"value", {1000.0}}};
  mesh["dk"] = {{"type", "CONS"}, {"value", {20.0}}};
  mesh["dtop"] = {{"type", "CONS"}, {"value", {8390.0}}};  // centre at the reference depth
  for (const char* key : {"permi", "permj", "permk"}) {
    mesh[key] = {{"type", "CONS"}, {"value", {200.0}}};  // mD
  }
  auto& fluid = doc["pvtmodel"]["flowunits"]["1"];
  fluid["mwoil"] = tc.mwoil;
  if (!tc.rows.empty()) {
    for (auto& [key, column] : fluid["pvttable"].items()) {
      Json kept = Json::array();
      for (const int row : tc.rows) kept.push_back(column[row]);
      column = kept;
    }
  }
  // Between the contacts (8000 and 8600 ft): oil above connate water.
  auto& start = doc["initcond"]["flowunits"]["1"];
  start["refp"] = 4014.7;  // psia
  start["refd"] = 8400.0;  // ft
  auto& wells = doc["wellcons"];
  wells["timeimp"] = {0.0, 30.0, 91.0, 182.0, 365.0};
  wells["timechange"] = {0.0};
  wells["wellindex"] = {1};
  Json producer = wells["schedule"][1];
  producer["well"] = 1;
  producer["wsop"] = "QOSC";
  producer["vlsp"] = 300.0;  // stb/d
  producer["perf"] = {{{"i", 1}, {"j", 1}, {"k", 1}}};
  wells["schedule"] = {producer};
  if (black_oil_equations) {
    doc["initialset"]["restart"] = "YES";
    doc["initialset"]["outwell"] = {"BHFP", "QOSC", "QGSC", "QOAC", "QGAC"};
  }
  return doc;
}

std::string folder_with_case(const Json& doc, const std::string& tag) {
  const std::string folder = make_work_folder(tag);
  fs::create_directories(folder + "/Data/Input");
  std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
  return folder;
}

// The producer's bottom-hole pressure (psia), oil rate (stb/d), gas rate
// (scf/d) and cumulative gas (scf) at each report.
struct Reports {
  std::vector<double> days, bhp, oil, gas, gas_total;
};

Reports producer_reports(const std::string& folder, bool black_oil_equations) {
  const ResultTable t = read_result_table(folder + "/Data/Results/Well_1.txt");
  // The black-oil equations report gas in MMscf/d and MMscf.
  const double gas_unit = black_oil_equations ? 1e6 : 1.0;
  Reports r;
  r.days = t.column("TIME");
  r.bhp = t.column("BHFP");
  r.oil = t.column(black_oil_equations ? "QOSC" : "RATE_Sc_OIL");
  r.gas = t.column(black_oil_equations ? "QGSC" : "RATE_Sc_GAS");
  r.gas_total = t.column(black_oil_equations ? "QGAC" : "CUM_Sc_GAS");
  for (double& g : r.gas) g *= gas_unit;
  for (double& g : r.gas_total) g *= gas_unit;
  return r;
}

class BlackOilTableReading : public testing::TestWithParam<TableCase> {};

TEST_P(BlackOilTableReading, PseudoCompositionalRouteMeetsTheBlackOilEquations) {
  const TableCase& tc = GetParam();
  const std::string pseudo = folder_with_case(block_case(tc, false), "table_pseudo");
  const std::string black_oil = folder_with_case(block_case(tc, true), "table_black_oil");
  const std::string equilibrium =
      "cd '" + black_oil + "' && '" FIMRES_BOM_EQUILIBRIUM "' > equilibrium.log 2>&1";
  ASSERT_EQ(std::system(equilibrium.c_str()), 0)
      << std::ifstream(black_oil + "/equilibrium.log").rdbuf();
  for (const std::string& folder : {pseudo, black_oil}) {
    const RunResult run = run_fimres(folder, 1, 120);
    ASSERT_FALSE(run.timed_out) << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
  }

  const Reports p = producer_reports(pseudo, false);
  const Reports b = producer_reports(black_oil, true);
  ASSERT_EQ(p.days, b.days);
  ASSERT_EQ(p.days.size(), 4u);
  for (std::size_t r = 0; r < p.days.size(); ++r) {
    const std::string at = " at day " + std::to_string(p.days[r]);
    EXPECT_NEAR(p.oil[r], 300.0, 1e-6) << at;
    EXPECT_NEAR(b.oil[r], 300.0, 1e-6) << at;
    EXPECT_NEAR(p.bhp[r], b.bhp[r], 0.5) << at;
    EXPECT_NEAR(p.gas[r] / b.gas[r], 1.0, 1e-3) << "gas rate" << at;
    EXPECT_NEAR(p.gas_total[r] / b.gas_total[r], 1.0, 1e-3) << "cumulative gas" << at;
  }
  // The pressure fell through the table's rows to its lowest interval.
  EXPECT_LT(b.bhp.back(), 1500.0);
  EXPECT_GT(b.gas.back(), 5.0 * b.gas.front());
  fs::remove_all(pseudo);
  fs::remove_all(black_oil);
}

INSTANTIATE_TEST_SUITE_P(Tables, BlackOilTableReading, testing::ValuesIn(table_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fimres::testing_runs
