// Wells and fluids at the edges of what a case asks, run whole on small
// lines of blocks.
//
// - An injector at "BHFP" whose target falls below the pressure of its
//   block (an interval from day 10 at 3000 psia beside blocks at about
//   4500 psia) injects nothing from then on, on every route (the
//   pseudo-compositional route and the black-oil equations of
//   cases/blackoil-waterflood, the equation of state of
//   cases/compositional-gas-injection), and the run says so once with the
//   "INSUFFICIENT_PWF_INJ" box, not at every step after.
// - An oil injector at "BHFP" 6000 psia fills its block with dead oil mixed
//   into the saturated oil there. The block's oil is undersaturated oil of
//   the mixture's dissolved gas, whose viscosity (that of oil of that gas,
//   DECISIONS 37) sets the injector's mobility: its rate per psi of drawdown,
//   the well index times kro / mu_o of the block (what a hand calculation
//   from the block's state gives). Both routes must leave the block the gas
//   its oil balance leaves it, so that this mobility agrees within 3 % at
//   every report; the black-oil equations once carried the neighbours'
//   dissolved gas out with the block's own oil (a face ratio weighted by the
//   two blocks' pore volumes), drained the block to dead oil within 20 days
//   and injected up to 14 % less per psi.
// - A compositional waterflood whose Corey oil end points differ
//   (`ogtable.kromax` 1.0, `owtable.kromax` 0.8): Stone's second model
//   reads the gas-oil curve against its own end point, so that with no gas
//   the oil flows as the water-oil curve says and stops at its residual
//   saturation (0.2). The flood runs its days, and no block's oil falls
//   below that residual; read as Stone's form alone, oil kept flowing below
//   it behind the front and the run stopped within its first days.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

enum class Route { pseudo_compositional, black_oil_equations, equation_of_state };

std::string route_name(Route r) {
  switch (r) {
    case Route::pseudo_compositional:
      return "pseudo";
    case Route::black_oil_equations:
      return "bo_eq";
    case Route::equation_of_state:
      return "eos";
  }
  return "";
}

Json reference(Route r) {
  std::ifstream in(test_cases::reference_case(
      r == Route::equation_of_state ? "compositional-gas-injection" : "blackoil-waterflood"));
  return Json::parse(in);
}

// The reference case of route r on a line of `n` blocks of `size` ft square
// and 50 ft thick (200 mD), the injector in the first block and the producer
// in the last, reports at `times`.
Json line_case(Route r, int n, double size, const std::vector<double>& times) {
  Json doc = reference(r);
  uniform_box(doc, n, 1, 1, 50.0, 200.0);
  auto& mesh = doc["reservoir"]["mesh"];
  mesh["di"] = {{"type", "CONS"}, {"value", {size}}};
  mesh["dj"] = {{"type", "CONS"}, {"value", {size}}};
  doc["initialset"]["consoleprint"] = "YES";
  doc["initialset"]["outres"] = {"PRES", "SAT"};
  doc["initialset"]["outwell"] = {"BHFP", "PHSCRATE"};
  auto& wells = doc["wellcons"];
  wells["timeimp"] = times;
  wells["timechange"] = {0.0};
  wells["schedule"][0]["perf"] = {{{"i", 1}, {"j", 1}, {"k", 1}}};
  wells["schedule"][1]["perf"] = {{{"i", n}, {"j", 1}, {"k", 1}}};
  if (r == Route::black_oil_equations) {
    doc["initialset"]["restart"] = "YES";
    doc["initialset"]["outres"] = {"PRES", "SO", "SG", "SW"};
    doc["initialset"]["outwell"] = {"BHFP", "QOSC", "QGSC", "QWSC"};
  }
  return doc;
}

// Runs `doc` in a new folder on one process; the black-oil equations start
// from the case's equilibrium written as a restart file.
FinishedRun run_route(Route r, const Json& doc, const std::string& tag, std::string* output) {
  FinishedRun run{make_work_folder(tag)};
  fs::create_directories(run.folder + "/Data/Input");
  std::ofstream(run.folder + "/Data/Input/Solver.json") << doc.dump(1);
  if (r == Route::black_oil_equations) write_equilibrium_start(run.folder);
  const RunResult result = run_fimres(run.folder, 1, 600, tight_linear_solver);
  EXPECT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
  if (output != nullptr) *output = result.output;
  return run;
}

// The surface rate column of well `w`'s injected phase in Well_<w>.txt.
std::vector<double> injected_rates(Route r, const FinishedRun& run, int w,
                                   const std::string& phase) {
  const ResultTable table = read_result_table(run.results() + "Well_" + std::to_string(w) + ".txt");
  if (r == Route::black_oil_equations) return table.column("Q" + phase.substr(0, 1) + "SC");
  return table.column("RATE_Sc_" + phase);
}

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// ---- An injector below its blocks ---------------------------------------------

class InjectorBelowItsBlocks : public ::testing::TestWithParam<Route> {};

TEST_P(InjectorBelowItsBlocks, StopsAndSaysSoOnce) {
  const Route r = GetParam();
  const bool eos = r == Route::equation_of_state;
  // Blocks at about 4800 psia (4000 on the equation-of-state route), the
  // producer at 4200 (3000): at 5000 (4500) psia the injector injects, at
  // 3000 (2500) it lies below every block it perforates.
  Json doc = line_case(r, 3, 500.0, {0.0, 5.0, 20.0, 30.0});
  auto& wells = doc["wellcons"];
  wells["timechange"] = {0.0, 10.0};
  auto& injector = wells["schedule"][0];
  injector["wsop"] = "BHFP";
  injector["vlsp"] = eos ? 4500.0 : 5000.0;
  if (!eos) injector["injf"] = "WAT";
  wells["schedule"].push_back({{"well", 1}, {"time", 10.0}, {"vlsp", eos ? 2500.0 : 3000.0}});
  std::string output;
  const FinishedRun run = run_route(r, doc, "injector_below_" + route_name(r), &output);

  const std::vector<double> rates = injected_rates(r, run, 1, eos ? "GAS" : "WAT");
  ASSERT_EQ(rates.size(), 3u);
  EXPECT_GT(rates[0], 0.0) << "injecting at day 5";
  EXPECT_EQ(rates[1], 0.0) << "day 20";
  EXPECT_EQ(rates[2], 0.0) << "day 30";
  EXPECT_EQ(occurrences(output, "The pwf of the well 1 is not enough"), 1) << output;
  EXPECT_EQ(occurrences(output, "to inject fluids. The well is going to set shutted"), 1);
}

INSTANTIATE_TEST_SUITE_P(Routes, InjectorBelowItsBlocks,
                         ::testing::Values(Route::pseudo_compositional,
                                           Route::black_oil_equations, Route::equation_of_state),
                         [](const ::testing::TestParamInfo<Route>& info) {
                           return route_name(info.param);
                         });

// ---- An oil injector's two routes -------------------------------------------------

// The injector's rate per psi of drawdown at its block, q / (pwf - p): the
// well index times the mobility of the block's oil, by route and report.
// The block's pressure moves with the route's phase description of the
// oil around it; the mobility is the mixed oil's.
TEST(OilInjectorRoutes, GiveTheMixedOilOneMobility) {
  const std::vector<double> times = {0.0, 5.0, 10.0, 15.0, 20.0, 30.0, 45.0, 60.0};
  constexpr int blocks = 5;
  constexpr double pwf = 6000.0;  // psia
  std::vector<std::vector<double>> mobility;
  for (const Route r : {Route::pseudo_compositional, Route::black_oil_equations}) {
    Json doc = line_case(r, blocks, 200.0, times);
    auto& injector = doc["wellcons"]["schedule"][0];
    injector["injf"] = "OIL";
    injector["wsop"] = "BHFP";
    injector["vlsp"] = pwf;
    const FinishedRun run = run_route(r, doc, "oil_injector_" + route_name(r), nullptr);
    const std::vector<double> rates = injected_rates(r, run, 1, "OIL");
    // The injector's block, at every report after the start.
    std::vector<double> pressures;
    if (r == Route::black_oil_equations) {
      for (const auto& record : field_records(run.results() + "PRES.txt", blocks)) {
        pressures.push_back(record.at(0));
      }
    } else {
      for (const auto& row : read_result_table(run.results() + "PRES.txt").rows) {
        pressures.push_back(row.at(1));
      }
    }
    ASSERT_EQ(rates.size(), times.size() - 1);
    ASSERT_EQ(pressures.size(), times.size());
    std::vector<double> per_psi;
    for (std::size_t k = 0; k < rates.size(); ++k) {
      per_psi.push_back(rates[k] / (pwf - pressures[k + 1]));
    }
    mobility.push_back(per_psi);
  }
  for (std::size_t k = 0; k < mobility[0].size(); ++k) {
    EXPECT_NEAR(mobility[1][k], mobility[0][k], 0.03 * mobility[0][k]) << "day " << times[k + 1];
  }
}

// ---- Corey end points that differ -------------------------------------------------

TEST(CoreyEndPoints, WaterfloodRunsWhenTheOilEndPointsDiffer) {
  const Route r = Route::equation_of_state;
  Json doc = line_case(r, 20, 100.0, {0.0, 10.0, 20.0});
  doc["reservoir"]["mesh"]["dk"] = {{"type", "CONS"}, {"value", {20.0}}};
  auto& curves = doc["rockfluid"]["flowunits"]["1"];
  curves["ogtable"]["kromax"] = 1.0;
  curves["owtable"]["kromax"] = 0.8;
  auto& injector = doc["wellcons"]["schedule"][0];
  injector["injf"] = "WAT";
  injector["wsop"] = "QWSC";
  injector["vlsp"] = 1000.0;
  injector["indexcomp"] = {5};
  injector["vifc"] = {1.0};
  const FinishedRun run = run_route(r, doc, "corey_end_points", nullptr);

  const double residual_oil = curves["owtable"]["sor"].get<double>();
  const ResultTable oil = read_result_table(run.results() + "SATOIL.txt");
  ASSERT_EQ(oil.rows.size(), 3u);
  EXPECT_EQ(oil.rows.back().at(0), 20.0);
  double least = 1.0;
  for (const auto& row : oil.rows) {
    for (std::size_t c = 1; c < row.size(); ++c) least = std::min(least, row[c]);
  }
  EXPECT_GE(least, residual_oil - 1e-3);
  // The front has passed the first block: it holds oil near its residual.
  EXPECT_LT(oil.rows.back().at(1), residual_oil + 0.1);
}

}  // namespace
}  // namespace fimres::testing_runs
