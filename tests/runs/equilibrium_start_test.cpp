// The gravity-capillary equilibrium start ("GRAVCAPEQU") of a black-oil case
// is at rest: with every well shut nothing moves, on the pseudo-compositional
// route (the case started fresh) and in the black-oil equations (the same
// start written by the test tool fimres_bom_equilibrium and resumed).
//
// A block's water pressure is its oil pressure less the water-oil capillary
// pressure at its water saturation, and its gas pressure its oil pressure
// plus the gas-oil one at its gas saturation. In the water zone (water
// saturation 1 - residual oil) the start sets the oil pressure to the
// hydrostatic water pressure plus the capillary pressure at that saturation,
// and in the gas cap to the hydrostatic gas pressure less the capillary
// pressure at the cap's gas saturation, so both phases start hydrostatic.
// Taking instead the water-oil table's first row (the entry pressure of a
// drainage curve) and the gas-oil table's last row put the water and the gas
// above hydrostatic by the difference: 400 psi of entry pressure moved the
// closed waterflood box by 230 psi in 30 days on both routes.
//
// Cases (the waterflood example's tables and fluid, wells shut, 30 days):
// - the small form: the example box with 400 psi of entry pressure
//   (water-oil capillary pressure 400, 40, 20, 10, 5, 2, 0, -1, -2.75 psi
//   over its water saturations) and the water-oil contact at 8380 ft, between
//   the second and third layers' centres: the third layer (100 blocks) is
//   water zone, at -2.75 psi, and the two above lie in the transition zone
//   that the entry pressure raises far above the top;
// - a column of twenty 10 ft layers holding a gas cap, both transition zones
//   and a water zone, with capillary pressure in both tables: gas-oil 1 psi
//   at the cap's gas saturation (0.78, where the oil stops flowing) and 5 psi
//   on the last row; water-oil 4 psi of entry pressure and -2.75 psi at the
//   water zone's saturation.
// The pressures move by 0.01 psi (box) and 0.15 psi (column): the flow
// terms' face densities and the block-centred saturations of the transition
// zones settle the start a little. The old start moved them by 230 and 5 psi.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// psi: what the pressures may move in 30 days, far below the faults' 5 psi.
constexpr double at_rest = 0.5;

void shut_for_30_days(Json& doc) {
  doc["wellcons"]["timeimp"] = {0.0, 30.0};
  for (auto& record : doc["wellcons"]["schedule"]) record["wsop"] = "SHUT";
}

Json entry_pressure_box() {
  Json doc = blackoil_waterflood();
  doc["rockfluid"]["flowunits"]["1"]["owtable"]["pcow"] = {400.0, 40.0, 20.0, 10.0, 5.0,
                                                            2.0,   0.0,  -1.0, -2.75};  // psi
  doc["initcond"]["flowunits"]["1"]["dwoc"] = 8380.0;  // ft
  shut_for_30_days(doc);
  return doc;
}

Json capillary_column() {
  Json doc = blackoil_waterflood();
  uniform_box(doc, 1, 1, 20, 10.0, 100.0);  // layers from 8325 ft
  auto& unit = doc["initcond"]["flowunits"]["1"];
  unit["gzso"] = "YES";
  unit["wzso"] = "YES";
  unit["dgoc"] = 8365.0;  // ft
  unit["dwoc"] = 8465.0;
  auto& tables = doc["rockfluid"]["flowunits"]["1"];
  tables["ogtable"]["pcgo"] = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.8, 1.0, 5.0};  // psi
  tables["owtable"]["pcow"] = {4.0, 2.0, 1.0, 0.5, 0.25, 0.1, 0.0, -1.0, -2.75};  // psi
  doc["wellcons"]["wellindex"] = Json::array();
  doc["wellcons"]["schedule"] = Json::array();
  doc["initialset"]["outwell"] = Json::array();
  shut_for_30_days(doc);
  return doc;
}

// The block pressures of each report, without the time column.
std::vector<std::vector<double>> pressure_records(const std::string& results, bool black_oil,
                                                  std::size_t nb) {
  if (black_oil) return field_records(results + "PRES.txt", nb);
  std::vector<std::vector<double>> records;
  for (const auto& row : read_result_table(results + "PRES.txt").rows) {
    records.emplace_back(row.begin() + 1, row.end());
  }
  return records;
}

TEST(EquilibriumStart, CapillaryPressuresLeaveTheClosedReservoirAtRestOnBothRoutes) {
  const struct {
    const char* name;
    Json doc;
    std::size_t nb;
  } cases[] = {{"entry pressure box", entry_pressure_box(), 300},
               {"capillary column", capillary_column(), 20}};
  for (const auto& c : cases) {
    for (const bool black_oil : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (black_oil ? ", black-oil equations" : ", pseudo route"));
      Json doc = c.doc;
      if (black_oil) {
        doc["initialset"]["restart"] = "YES";
        doc["initialset"]["outres"] = {"PRES", "SG", "SW"};
      }
      const std::string folder = make_work_folder("equilibrium_at_rest");
      fs::create_directories(folder + "/Data/Input");
      std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
      if (black_oil) write_equilibrium_start(folder);
      const RunResult run = run_fimres(folder, 1, 120, tight_linear_solver);
      ASSERT_FALSE(run.timed_out) << run.output;
      ASSERT_EQ(run.status, 0) << run.output;

      const auto records = pressure_records(folder + "/Data/Results/", black_oil, c.nb);
      ASSERT_EQ(records.size(), 2u);
      ASSERT_EQ(records.front().size(), c.nb);
      double moved = 0.0;
      for (std::size_t b = 0; b < c.nb; ++b) {
        moved = std::max(moved, std::abs(records.back()[b] - records.front()[b]));
      }
      EXPECT_LT(moved, at_rest);
      fs::remove_all(folder);
    }
  }
}

// ---- A start above the PVT table's last row ---------------------------------
//
// The example's PVT table cut after its 4014.7 psia row, with the gas-oil
// contact at 8350 ft (a gas cap in the top layer): every block starts some
// 770 psi above the table's end, where the tables hold their last row.
// - A fresh black-oil case (the pseudo-compositional route) is refused
//   before its first step, naming the highest block (one of the bottom
//   layer's, at the reference pressure 4800 psia) and the table's last
//   pressure. There its saturated oil sits on its bubble point at every
//   pressure and takes up no gas as the pressure rises; with the phases'
//   densities held a trace of gas moving in or out flips a block's phase
//   split and swings its pressure, and the steps did not converge (cut to
//   dtmin with the wells of the example, or a tight linear solve).
// - The black-oil equations take the same state (the equilibrium tool's
//   start resumed): the start is warned of, and the example's wells run
//   their first 91 days.
// - There, a run that then cannot go on (a pressure-change target of 0.001
//   psi, two cuts allowed) names the block above the table as the likely
//   cause of its stop.
Json above_the_table() {
  Json doc = blackoil_waterflood();
  auto& table = doc["pvtmodel"]["flowunits"]["1"]["pvttable"];
  for (auto& [column, values] : table.items()) {
    values.erase(values.begin() + 8, values.end());  // last row 4014.7 psia
  }
  doc["initcond"]["flowunits"]["1"]["dgoc"] = 8350.0;  // ft
  doc["initcond"]["flowunits"]["1"]["gzso"] = "YES";
  return doc;
}

RunResult run_in_folder(Json doc, const std::string& folder, bool black_oil) {
  if (black_oil) {
    doc["initialset"]["restart"] = "YES";
    doc["initialset"]["outres"] = {"PRES"};
    doc["initialset"]["outwell"] = {"BHFP", "QOSC", "QGSC", "QWSC"};
  }
  fs::create_directories(folder + "/Data/Input");
  std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
  if (black_oil) write_equilibrium_start(folder);
  return run_fimres(folder, 1, 120, tight_linear_solver);
}

TEST(EquilibriumStart, AboveThePvtTablesLastRowIsRefusedFreshAndNamedAsTheCauseOfAStop) {
  const std::string range =
      "fluid description covers (4014.7 psia, the last row of pvtmodel.flowunits.1.pvttable.pr)";
  {
    SCOPED_TRACE("fresh start");
    const std::string folder = make_work_folder("above_table_fresh");
    const RunResult run = run_in_folder(above_the_table(), folder, false);
    EXPECT_EQ(run.status, 1) << run.output;
    const auto at = run.output.find(
        " Initial state: block (1, 1, 3), oil pressure 4800 psia: the highest of 300 blocks above "
        "the highest pressure the " + range);
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the table must reach 4800 psia", at), std::string::npos);
    EXPECT_EQ(run.output.find("Simulating"), std::string::npos) << run.output;
    fs::remove_all(folder);
  }
  {
    SCOPED_TRACE("black-oil equations");
    Json doc = above_the_table();
    doc["wellcons"]["timeimp"] = {0.0, 30.0, 91.0};
    const std::string folder = make_work_folder("above_table_black_oil");
    const RunResult run = run_in_folder(doc, folder, true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Warning: the initial oil pressure of block"), std::string::npos);
    const ResultTable producer = read_result_table(folder + "/Data/Results/Well_2.txt");
    ASSERT_FALSE(producer.rows.empty());
    EXPECT_EQ(producer.rows.back().at(0), 91.0);
    fs::remove_all(folder);
  }
  {
    SCOPED_TRACE("a stop that follows");
    Json doc = above_the_table();
    doc["numcont"]["itmax"] = 1;
    doc["numcont"]["potol"]["value"] = 1e-300;  // psi: no update meets it
    doc["numcont"]["ncuts"] = 2;
    const std::string folder = make_work_folder("above_table_stop");
    const RunResult run = run_in_folder(doc, folder, true);
    EXPECT_EQ(run.status, 2) << run.output;
    const auto at = run.output.find("Likely cause: at 0 days the oil pressure of block (");
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("lies above the highest pressure the unit's " + range, at),
              std::string::npos)
        << run.output;
    fs::remove_all(folder);
  }
}

}  // namespace
}  // namespace fimres::testing_runs
