// The gravity-capillary equilibrium start ("GRAVCAPEQU") of a black-oil case
// is at rest: with every well shut nothing moves beyond the solver's
// tolerances, on the pseudo-compositional route (the case started fresh) and
// in the black-oil equations (the same start written by the equilibrium tool
// fimres_bom_equilibrium and resumed). One column rule makes both starts:
// each phase on its own hydrostatic line in the route's own densities, and
// each block's saturations those at which the capillary curves equal the
// differences of the lines at its centre, over the whole of each table.
//
// Cases (the waterflood example's fluid and tables, wells shut, 30 days):
// - a column of 24 layers of 5 ft whose water-oil curve has 4 psi of entry
//   pressure and turns negative (0 at Sw 0.7, -1 psi at 0.8, -2.75 psi at
//   1.0), the water-oil contact inside it: below the contact the water
//   saturation rises on the negative branch over some 25 ft to the table's
//   end (the former start put every block below the contact at 1 - residual
//   oil, and moved 0.5 psi a month where its oil met the transition's);
// - a column of twenty 10 ft layers with a gas cap over a water-oil
//   transition zone that 40 psi of entry pressure raises far above the
//   gas-oil contact: where the two transitions overlap the blocks hold no
//   oil, their gas saturation the one at which Pcgo(Sg) + Pcow(1 - Sg)
//   equals the gas-water pressure difference (the former start held
//   connate water in the gas cap there, and the water rose into it).
// At rest means within the change a step may leave below the case's Newton
// tolerance (0.1 psi): 0.05 psi in every block pressure and 1e-4 in every
// saturation.
//
// A reservoir wholly in its water zone ("dwoc" above the top, "wzso" "NOT")
// holds water alone (Sw = 1, not a trace of oil whose dissolved gas once set
// the balance's bound): the black-oil equations run its year from the tool's
// start, wells shut and open, the open case within 1 % of the
// pseudo-compositional route's injector pressure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr double moved_psi = 0.05;       // psi a block's pressure may move in 30 days
constexpr double moved_saturation = 1e-4;

void shut_for_30_days(Json& doc) {
  doc["wellcons"]["timeimp"] = {0.0, 30.0};
  for (auto& record : doc["wellcons"]["schedule"]) record["wsop"] = "SHUT";
}

// A 1 x 1 x nk column of `dk` ft layers from 8325 ft with no wells.
Json column(int nk, double dk) {
  Json doc = blackoil_waterflood();
  uniform_box(doc, 1, 1, nk, dk, 100.0);
  doc["wellcons"]["wellindex"] = Json::array();
  doc["wellcons"]["schedule"] = Json::array();
  doc["initialset"]["outwell"] = Json::array();
  shut_for_30_days(doc);
  return doc;
}

// psi; over the water-oil table's water saturations 0.12 .. 1.0.
const std::vector<double> negative_branch_pcow = {4.0, 2.0, 1.0, 0.5, 0.25,
                                                  0.1, 0.0, -1.0, -2.75};

Json negative_branch_column() {
  Json doc = column(24, 5.0);  // centres 8327.5 .. 8442.5 ft
  auto& unit = doc["initcond"]["flowunits"]["1"];
  unit["wzso"] = "YES";
  unit["dwoc"] = 8400.0;  // ft
  unit["refd"] = 8380.0;
  doc["rockfluid"]["flowunits"]["1"]["owtable"]["pcow"] = negative_branch_pcow;
  return doc;
}

Json gas_cap_over_raised_transition() {
  Json doc = column(20, 10.0);  // centres 8330 .. 8520 ft
  auto& unit = doc["initcond"]["flowunits"]["1"];
  unit["gzso"] = "YES";
  unit["wzso"] = "YES";
  unit["dgoc"] = 8365.0;  // ft
  unit["dwoc"] = 8465.0;
  auto& tables = doc["rockfluid"]["flowunits"]["1"];
  tables["ogtable"]["pcgo"] = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.8, 1.0, 5.0};  // psi
  tables["owtable"]["pcow"] = {40.0, 20.0, 10.0, 5.0, 2.5, 1.0, 0.0, -1.0, -2.75};  // psi
  return doc;
}

// The block values of each report of a field (pressure, water and oil
// saturation), without the time column.
std::vector<std::vector<double>> records(const std::string& results, bool black_oil,
                                         const std::string& field, std::size_t nb) {
  if (black_oil) {
    const std::string file = field == "PRES" ? "PRES" : field == "SW" ? "SW" : "SO";
    return field_records(results + file + ".txt", nb);
  }
  const std::string file = field == "PRES" ? "PRES" : field == "SW" ? "SATWAT" : "SATOIL";
  std::vector<std::vector<double>> out;
  for (const auto& row : read_result_table(results + file + ".txt").rows) {
    out.emplace_back(row.begin() + 1, row.end());
  }
  return out;
}

double largest_change(const std::vector<std::vector<double>>& r) {
  double moved = 0.0;
  for (std::size_t b = 0; b < r.front().size(); ++b) {
    moved = std::max(moved, std::abs(r.back()[b] - r.front()[b]));
  }
  return moved;
}

// The water saturation at which the water-oil table's capillary pressure is
// pc (psi), the table's end values held beyond it.
double inverted_curve(double pc) {
  const std::vector<double> sw = {0.12, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 1.0};
  const std::vector<double>& pcow = negative_branch_pcow;
  if (pc >= pcow.front()) return sw.front();
  for (std::size_t r = 1; r < sw.size(); ++r) {
    if (pc >= pcow[r]) return sw[r - 1] + (pcow[r - 1] - pc) / (pcow[r - 1] - pcow[r]) * (sw[r] - sw[r - 1]);
  }
  return sw.back();
}

// Below the contact of the negative-branch column the water saturation is
// the inverted curve at the oil-water pressure difference of the two
// phases' lines, whose gradients the start's own pressures give: the oil's
// from the two blocks above the contact (oil flows there), the water's from
// the two deepest (the water zone, where the block's oil pressure lies a
// constant capillary pressure above the water's line).
void expect_inverted_curve_below_the_contact(const std::vector<double>& p,
                                             const std::vector<double>& sw) {
  auto depth = [](std::size_t b) { return 8327.5 + 5.0 * static_cast<double>(b); };
  const double dwoc = 8400.0;
  const std::size_t above = 14;  // centre 8397.5 ft
  const double oil_gradient = (p[above] - p[above - 1]) / 5.0;
  const double water_gradient = (p[23] - p[22]) / 5.0;
  const double p_contact = p[above] + oil_gradient * (dwoc - depth(above));
  int on_branch = 0;
  for (std::size_t b = above + 1; b < p.size(); ++b) {
    const double pcow = (p_contact + oil_gradient * (depth(b) - dwoc)) -
                        (p_contact + water_gradient * (depth(b) - dwoc));
    EXPECT_NEAR(sw[b], inverted_curve(pcow), 2e-3) << "block " << b + 1;
    if (sw[b] > 0.7 + 1e-3 && sw[b] < 1.0 - 1e-3) ++on_branch;
  }
  EXPECT_GE(on_branch, 3);  // the negative branch spans some 25 ft
}

TEST(EquilibriumStart, ClosedColumnsStayAtRestOnBothRoutes) {
  const struct {
    const char* name;
    Json doc;
    std::size_t nb;
  } cases[] = {{"negative water-oil branch", negative_branch_column(), 24},
               {"gas cap over a raised transition", gas_cap_over_raised_transition(), 20}};
  for (const auto& c : cases) {
    for (const bool black_oil : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (black_oil ? ", black-oil equations" : ", pseudo route"));
      Json doc = c.doc;
      doc["initialset"]["outres"] = {"PRES", "SAT"};
      if (black_oil) {
        doc["initialset"]["restart"] = "YES";
        doc["initialset"]["outres"] = {"PRES", "SO", "SW"};
      }
      const std::string folder = make_work_folder("equilibrium_at_rest");
      fs::create_directories(folder + "/Data/Input");
      std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
      if (black_oil) write_equilibrium_start(folder);
      const RunResult run = run_fimres(folder, 1, 120, tight_linear_solver);
      ASSERT_FALSE(run.timed_out) << run.output;
      ASSERT_EQ(run.status, 0) << run.output;

      const std::string results = folder + "/Data/Results/";
      const auto p = records(results, black_oil, "PRES", c.nb);
      const auto sw = records(results, black_oil, "SW", c.nb);
      const auto so = records(results, black_oil, "SO", c.nb);
      ASSERT_EQ(p.size(), 2u);
      ASSERT_EQ(sw.size(), 2u);
      ASSERT_EQ(so.size(), 2u);
      EXPECT_LT(largest_change(p), moved_psi);
      EXPECT_LT(largest_change(sw), moved_saturation);
      EXPECT_LT(largest_change(so), moved_saturation);
      if (c.nb == 24) {
        expect_inverted_curve_below_the_contact(p.front(), sw.front());
      } else {
        // The overlap: blocks of gas and water alone above the oil.
        const auto oil_free = std::count_if(so.front().begin(), so.front().end(),
                                            [](double s) { return s < 1e-12; });
        EXPECT_GE(oil_free, 2);
      }
      fs::remove_all(folder);
    }
  }
}

// ---- A reservoir wholly in its water zone -----------------------------------

Json water_zone_only() {
  Json doc = blackoil_waterflood();
  doc["initcond"]["flowunits"]["1"]["dwoc"] = 8000.0;  // ft, above the top (8325)
  doc["initcond"]["flowunits"]["1"]["refd"] = 8400.0;
  doc["initialset"]["outwell"] = {"BHFP"};
  doc["initialset"]["outres"] = {"PRES"};
  return doc;
}

TEST(EquilibriumStart, AReservoirAllInItsWaterZoneRunsInTheBlackOilEquations) {
  // Shut: the start holds water alone and stays at rest.
  {
    SCOPED_TRACE("wells shut");
    Json doc = water_zone_only();
    shut_for_30_days(doc);
    doc["initialset"]["restart"] = "YES";
    doc["initialset"]["outres"] = {"PRES", "SW"};
    const std::string folder = make_work_folder("water_zone_shut");
    fs::create_directories(folder + "/Data/Input");
    std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
    write_equilibrium_start(folder);
    const RunResult run = run_in(folder, 1);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto sw = field_records(folder + "/Data/Results/SW.txt", 300);
    ASSERT_EQ(sw.size(), 2u);
    for (const double s : sw.front()) ASSERT_EQ(s, 1.0);
    EXPECT_LT(largest_change(field_records(folder + "/Data/Results/PRES.txt", 300)), moved_psi);
    fs::remove_all(folder);
  }
  // Open: the example's injector and producer for a year on both routes.
  const FinishedRun pseudo = run_case(water_zone_only(), "water_zone_pseudo");
  Json doc = water_zone_only();
  doc["initialset"]["restart"] = "YES";
  const std::string folder = make_work_folder("water_zone_black_oil");
  fs::create_directories(folder + "/Data/Input");
  std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
  write_equilibrium_start(folder);
  run_in(folder, 1);
  const auto a = read_result_table(pseudo.results() + "Well_1.txt");
  const auto b = read_result_table(folder + "/Data/Results/Well_1.txt");
  const auto ta = a.column(a.heads.front());
  const auto tb = b.column(b.heads.front());
  const auto pa = a.column("BHFP");
  const auto pb = b.column("BHFP");
  ASSERT_FALSE(tb.empty());
  EXPECT_DOUBLE_EQ(tb.back(), 365.0);
  for (std::size_t r = 0; r < tb.size(); ++r) {
    const auto at = std::find(ta.begin(), ta.end(), tb[r]);
    ASSERT_NE(at, ta.end()) << tb[r];
    const double pseudo_bhp = pa[static_cast<std::size_t>(at - ta.begin())];
    EXPECT_NEAR(pb[r], pseudo_bhp, 0.01 * pseudo_bhp) << "day " << tb[r];
  }
  fs::remove_all(pseudo.folder);
  fs::remove_all(folder);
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
//   start resumed): the tool and the run warn of the start, the tool names
//   the file it wrote, and the example's wells run their first 91 days.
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
    // The tool said what it wrote, and warned of the same start.
    std::ifstream log(folder + "/equilibrium.log");
    const std::string tool((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(tool.find("Warning: at 0 days the oil pressure of block (1, 1, 3) of flow unit 1, "
                        "4800 psia, lies above the highest pressure the unit's " + range),
              std::string::npos)
        << tool;
    EXPECT_NE(tool.find("Wrote the gravity-capillary equilibrium start of 300 blocks to "
                        "Data/Input/Restart.rst"),
              std::string::npos)
        << tool;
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
