// Rate wells at their bottom-hole pressure limits, and the injected fluid
// counted as the well reports it, on every route.
//
// - A target beyond reach, in every rate mode and on each route (the
//   pseudo-compositional route of cases/blackoil-waterflood, the black-oil
//   equations from its equilibrium start in
//   cases/blackoil-route-waterflood, the equation of state of
//   cases/compositional-gas-injection): a producer asked for 10^10 bbl or
//   10^5 MMscf a day ends its first day at 1 atm, an injector of the
//   mode's phase asked for as much at 690 bar, each with its warning, and
//   the run ends with status 0. The table holds modes whose controlled
//   phase cannot flow at all (water at its connate saturation, no free gas
//   at reservoir conditions), which switch the same way.
// - An oil injector at 3000 rb/d ("QORC") beside a producer at 4000 psia:
//   injected stock-tank oil carries no dissolved gas, so both routes inject
//   the same stock-tank rate, within 3 % of the peer's 2841 stb/d at day 30
//   (OPM Flow 2022.10 on the deck bench/eclipse_deck.py writes of the same
//   case).
// - An injected composition that sums to 0.73 injects the moles of its
//   normalised composition: the run equals the run given the normalised
//   fractions, and says so once.
// - A rate producer perforated in an oil layer and a water layer (the
//   waterflood with its water-oil contact at 8390 ft, the producer in
//   layers 1 and 3): on the black-oil equations its year runs in the
//   reservoir liquid and water modes and at a total surface rate, which it
//   holds at every report, and at the liquid rate two processes take the
//   same steps as one; at 2000 stb/d of oil both routes produce the
//   peer's water at day 30 (5020 bbl/d, OPM Flow as above) within 3 %.
// - A rate producer that its blocks cannot feed at first and can later
//   goes back to its rate: the waterflood on 300 ft blocks started at 2000
//   psia, its injector at 9000 psia, its producer asked for 20,000 stb/d
//   (pseudo-compositional route and black-oil equations: the producer
//   reaches 1 atm within a day and, as the injector brings the pressure
//   back, delivers its rate again within about 11 days); the gas-injection
//   case likewise with a water injector, its producer on an "INT" ramp from
//   50,000 to 10,000 stb/d over 30 days, which starts beyond the 29,000 the
//   well gives at 1 atm (equation of state). Each switch prints its warning,
//   the producer never reports more than its target, it runs on its rate
//   again within the interval, and two processes switch it at the steps
//   one does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr double psi_per_bar = 14.50377368927002;  // FIELD presconv
constexpr double min_pwf_psia = 1.0132499933242798 * psi_per_bar;
constexpr double max_pwf_psia = 690.0 * psi_per_bar;

enum class Route { pseudo_compositional, black_oil_equations, equation_of_state };

const char* route_name(Route r) {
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

// The injected phase a rate mode counts, as the injector of the table takes
// it: the mode's own phase, water for the liquid modes, gas for the total.
const char* injected_phase(const std::string& mode) {
  switch (mode[1]) {
    case 'O':
      return "OIL";
    case 'G':
    case 'T':
      return "GAS";
    default:
      return "WAT";
  }
}

// The composition of an injector of `phase` on the equation-of-state route
// (C1, C3, C6, C10, water): the case's gas, C10 as oil, water.
void set_composition(Json& entry, const std::string& phase) {
  if (phase == "GAS") {
    entry["indexcomp"] = {1, 2, 3};
    entry["vifc"] = {0.77, 0.2, 0.03};
  } else if (phase == "OIL") {
    entry["indexcomp"] = {4};
    entry["vifc"] = {1.0};
  } else {
    entry["indexcomp"] = {5};
    entry["vifc"] = {1.0};
  }
}

// The case of route r over `days`, its wells left as the reference has them
// (injector 1, producer 2). The black-oil equations resume from the
// reference equilibrium start (a black-oil restart file).
Json route_case(Route r, double days) {
  Json doc = reference(r);
  doc["wellcons"]["timeimp"] = {0.0, days};
  doc["wellcons"]["timechange"] = {0.0};
  if (r == Route::black_oil_equations) {
    doc["initialset"]["restart"] = "YES";
    doc["initialset"]["outwell"] = {"BHFP", "QOSC", "QGSC", "QWSC"};
  }
  return doc;
}

FinishedRun run_route(Route r, const Json& doc, const std::string& tag, std::string* output) {
  FinishedRun run{make_work_folder(tag)};
  fs::create_directories(run.folder + "/Data/Input");
  std::ofstream(run.folder + "/Data/Input/Solver.json") << doc.dump(1);
  if (r == Route::black_oil_equations) {
    fs::copy_file(
        fs::path(FIMRES_SOURCE_DIR) / "cases/blackoil-route-waterflood/Data/Input/Restart.rst",
        run.folder + "/Data/Input/Restart.rst");
  }
  const RunResult result = run_fimres(run.folder, 1, 600, tight_linear_solver);
  EXPECT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
  if (output != nullptr) *output = result.output;
  return run;
}

// The well's last reported value in column `head` of Well_<n>.txt.
double last_value(const FinishedRun& run, int well, const std::string& head) {
  const ResultTable table =
      read_result_table(run.results() + "Well_" + std::to_string(well) + ".txt");
  if (table.rows.empty()) return std::nan("");
  return table.rows.back().at(table.index_of(head));
}

struct BeyondReach {
  Route route;
  const char* mode;
};

std::string beyond_reach_name(const testing::TestParamInfo<BeyondReach>& info) {
  return std::string(route_name(info.param.route)) + "_" + info.param.mode;
}

class RateTargetsBeyondReach : public testing::TestWithParam<BeyondReach> {};

TEST_P(RateTargetsBeyondReach, SwitchToTheirPressureLimit) {
  const BeyondReach& c = GetParam();
  const std::string mode = c.mode;
  // Far beyond what the wells deliver between the limits: 10^5 MMscf/d of
  // gas, 10^10 bbl/d in the liquid unit (a total counts 5.6146 scf of gas as
  // one barrel).
  const double target = mode[1] == 'G' ? 1e5 : 1e10;
  Json doc = route_case(c.route, 1.0);
  auto& injector = doc["wellcons"]["schedule"][0];
  auto& producer = doc["wellcons"]["schedule"][1];
  const std::string phase = injected_phase(mode);
  injector["injf"] = phase;
  injector["wsop"] = mode;
  injector["vlsp"] = target;
  if (c.route == Route::equation_of_state) set_composition(injector, phase);
  producer["wsop"] = mode;
  producer["vlsp"] = target;

  std::string output;
  const FinishedRun run =
      run_route(c.route, doc, std::string("limits_") + route_name(c.route) + "_" + mode, &output);
  ASSERT_FALSE(HasFailure());
  EXPECT_NEAR(last_value(run, 2, "BHFP"), min_pwf_psia, 1e-6) << output;
  EXPECT_NEAR(last_value(run, 1, "BHFP"), max_pwf_psia, 1e-6) << output;
  EXPECT_NE(output.find("a value lower than"), std::string::npos) << output;
  EXPECT_NE(output.find("a value higher than"), std::string::npos) << output;
  // The run goes on: no box says "ERROR".
  EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
  if (!HasFailure()) fs::remove_all(run.folder);
}

// On the black-oil equations a producer changed at day 1 (a control change)
// to a rate its blocks cannot give starts the interval at 1 atm with a
// warning that says so, and switches to 1 atm with the ordinary warning:
// the run goes on, so no box says "ERROR" (before, a box headed "ERROR"
// said the well "can not operate with the indicated rate").
TEST(RateTargetBeyondReach, AtAControlChangeOnTheBlackOilEquationsWarns) {
  Json doc = route_case(Route::black_oil_equations, 2.0);
  doc["wellcons"]["timechange"] = {0.0, 1.0};
  doc["wellcons"]["schedule"].push_back(
      {{"well", 2}, {"time", 1.0}, {"wsop", "QOSC"}, {"vlsp", 1e10}});  // stb/d
  std::string output;
  const FinishedRun run =
      run_route(Route::black_oil_equations, doc, "limits_bo_eq_change", &output);
  ASSERT_FALSE(HasFailure());
  EXPECT_NEAR(last_value(run, 2, "BHFP"), min_pwf_psia, 1e-6) << output;
  EXPECT_NE(output.find("The initial condition for Pwf of the well 2"), std::string::npos)
      << output;
  EXPECT_NE(output.find("It starts at a Pwf of"), std::string::npos) << output;
  EXPECT_NE(output.find("a value lower than"), std::string::npos) << output;
  EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
  if (!HasFailure()) fs::remove_all(run.folder);
}

std::vector<BeyondReach> beyond_reach_cases() {
  std::vector<BeyondReach> cases;
  for (Route r :
       {Route::pseudo_compositional, Route::black_oil_equations, Route::equation_of_state}) {
    for (const char* mode :
         {"QOSC", "QORC", "QGSC", "QGRC", "QWSC", "QWRC", "QLSC", "QLRC", "QTSC", "QTRC"}) {
      cases.push_back({r, mode});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ModesAndRoutes, RateTargetsBeyondReach,
                         testing::ValuesIn(beyond_reach_cases()), beyond_reach_name);

// Stock-tank oil injected at 3000 rb/d into (1, 1, 2), the producer at 4000
// psia, 30 days: the same stock-tank rate on both routes.
TEST(InjectedOil, StockTankRateOnBothRoutes) {
  double injected[2] = {0.0, 0.0};
  const Route routes[2] = {Route::pseudo_compositional, Route::black_oil_equations};
  for (int n = 0; n < 2; ++n) {
    Json doc = route_case(routes[n], 30.0);
    auto& injector = doc["wellcons"]["schedule"][0];
    injector["injf"] = "OIL";
    injector["wsop"] = "QORC";
    injector["vlsp"] = 3000.0;  // rb/d
    injector["perf"] = Json::array({{{"i", 1}, {"j", 1}, {"k", 2}}});
    doc["wellcons"]["schedule"][1]["vlsp"] = 4000.0;  // psia
    const FinishedRun run =
        run_route(routes[n], doc, std::string("oil_injector_") + route_name(routes[n]), nullptr);
    ASSERT_FALSE(HasFailure());
    injected[n] = last_value(run, 1, n == 0 ? "RATE_Sc_OIL" : "QOSC");  // stb/d
    fs::remove_all(run.folder);
  }
  constexpr double peer = 2841.0;  // stb/d at day 30
  EXPECT_NEAR(injected[0], peer, 0.03 * peer);
  EXPECT_NEAR(injected[1], peer, 0.03 * peer);
  EXPECT_NEAR(injected[1], injected[0], 0.01 * injected[0]);
}

// The gas injector of cases/compositional-gas-injection with its fractions
// given as 0.5, 0.2, 0.03 (sum 0.73) injects what the same run given them
// divided by 0.73 injects.
TEST(InjectedComposition, NotSummingToOneIsNormalisedOnce) {
  std::vector<ResultTable> wells;
  std::vector<std::string> outputs;
  for (const bool normalised : {false, true}) {
    Json doc = route_case(Route::equation_of_state, 10.0);
    auto& injector = doc["wellcons"]["schedule"][0];
    const double sum = 0.73;
    injector["vifc"] = normalised ? Json{0.5 / sum, 0.2 / sum, 0.03 / sum} : Json{0.5, 0.2, 0.03};
    std::string output;
    const FinishedRun run = run_route(Route::equation_of_state, doc,
                                      normalised ? "vifc_normalised" : "vifc_given", &output);
    ASSERT_FALSE(HasFailure());
    wells.push_back(read_result_table(run.results() + "Well_1.txt"));
    outputs.push_back(output);
    fs::remove_all(run.folder);
  }
  expect_tables_within(wells[0], wells[1], 1e-12, "Well_1.txt");
  const std::string warning =
      "Warning: Well 1 at time 0: the injected composition sums to 0.73, not 1";
  const auto first = outputs[0].find(warning);
  ASSERT_NE(first, std::string::npos) << outputs[0];
  EXPECT_EQ(outputs[0].find(warning, first + 1), std::string::npos) << "warned twice";
  EXPECT_EQ(outputs[1].find("the injected composition sums to"), std::string::npos);
}

// The two-layer producer's case on route r, its equilibrium start written
// for the black-oil equations, run on `processes` ranks with the PETSc
// `options` (the program's defaults where empty).
FinishedRun two_layer_run(Route r, const char* mode, double value, const Json& report_times,
                          const std::string& tag, int processes = 1,
                          const std::string& options = "") {
  Json doc = route_case(r, 365.0);
  doc["wellcons"]["timeimp"] = report_times;
  doc["initcond"]["flowunits"]["1"]["dwoc"] = 8390.0;  // ft
  auto& producer = doc["wellcons"]["schedule"][1];
  producer["wsop"] = mode;
  producer["vlsp"] = value;
  producer["numperf"] = 2;
  producer["perf"] =
      Json::array({{{"i", 10}, {"j", 10}, {"k", 1}}, {{"i", 10}, {"j", 10}, {"k", 3}}});
  FinishedRun run{make_work_folder(tag)};
  fs::create_directories(run.folder + "/Data/Input");
  if (r == Route::black_oil_equations) {
    Json start = doc;
    start["initialset"]["restart"] = "NOT";
    std::ofstream(run.folder + "/Data/Input/Solver.json") << start.dump(1);
    const std::string command =
        "cd '" + run.folder + "' && '" FIMRES_BOM_EQUILIBRIUM "' > equilibrium.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  std::ofstream(run.folder + "/Data/Input/Solver.json") << doc.dump(1);
  const RunResult result = run_fimres(run.folder, processes, 600, options);
  EXPECT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
  return run;
}

TEST(TwoLayerProducer, RunsItsYearInTheRateModes) {
  constexpr double scf_per_bbl = 5.614583333;  // ft3 per bbl
  const struct {
    const char* mode;
    double value;  // bbl/d
  } cases[] = {{"QLRC", 6000.0}, {"QWRC", 3000.0}, {"QTSC", 6000.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const FinishedRun run =
        two_layer_run(Route::black_oil_equations, c.mode, c.value, {0.0, 30.0, 91.0, 182.0, 365.0},
                      std::string("two_layer_") + c.mode);
    if (HasFailure()) return;
    const ResultTable well = read_result_table(run.results() + "Well_2.txt");
    ASSERT_EQ(well.rows.size(), 4u);
    for (std::size_t r = 0; r < well.rows.size(); ++r) {
      EXPECT_GT(well.rows[r].at(well.index_of("BHFP")), min_pwf_psia) << "report " << r + 1;
      if (std::string(c.mode) == "QTSC") {
        const double total = well.rows[r].at(well.index_of("QOSC")) +
                             well.rows[r].at(well.index_of("QWSC")) +
                             well.rows[r].at(well.index_of("QGSC")) * 1e6 / scf_per_bbl;
        EXPECT_NEAR(total, c.value, 1e-6 * c.value) << "report " << r + 1;
      }
    }
    if (std::string(c.mode) == "QLRC") {
      // With the linear solves tight, so that the ranks' partitions differ
      // in rounding alone, two processes take the steps of one, with the
      // same cuts and Newton iterations, and report the same rates.
      std::vector<FinishedRun> runs;
      for (const int processes : {1, 2}) {
        runs.push_back(two_layer_run(
            Route::black_oil_equations, c.mode, c.value, {0.0, 30.0, 91.0, 182.0, 365.0},
            "two_layer_QLRC_" + std::to_string(processes), processes, tight_linear_solver));
      }
      if (HasFailure()) return;
      const ResultTable log = read_solver_log(runs[0].results() + "Solver.log");
      const ResultTable log_two = read_solver_log(runs[1].results() + "Solver.log");
      for (const char* head : {"TIME [Days]", "Cut [-]", "Newt It"}) {
        EXPECT_EQ(log_two.column(head), log.column(head)) << head;
      }
      expect_tables_within(read_result_table(runs[1].results() + "Well_2.txt"),
                           read_result_table(runs[0].results() + "Well_2.txt"), 1e-6, "Well_2.txt");
      if (!HasFailure()) {
        for (const FinishedRun& r : runs) fs::remove_all(r.folder);
      }
    }
    fs::remove_all(run.folder);
  }
}

TEST(TwoLayerProducer, WaterOfBothRoutesAtTheOilRate) {
  constexpr double peer_water = 5020.0;  // bbl/d at day 30
  for (Route r : {Route::pseudo_compositional, Route::black_oil_equations}) {
    SCOPED_TRACE(route_name(r));
    const FinishedRun run = two_layer_run(r, "QOSC", 2000.0, {0.0, 30.0},
                                          std::string("two_layer_water_") + route_name(r));
    if (HasFailure()) return;
    const ResultTable well = read_result_table(run.results() + "Well_2.txt");
    ASSERT_FALSE(well.rows.empty());
    const char* water = r == Route::pseudo_compositional ? "RATE_Sc_WAT" : "QWSC";
    EXPECT_NEAR(well.rows[0].at(well.index_of(water)), peer_water, 0.03 * peer_water);
    fs::remove_all(run.folder);
  }
}

// The console's well switches in order, each with the number of the step
// ("Simulating interval" line) it came in: "bound 2 @ 5", "rate 2 @ 31".
std::vector<std::string> well_switches(const std::string& output) {
  std::vector<std::string> switches;
  std::istringstream lines(output);
  std::string line;
  int step = 0;
  auto number_after = [&line](const std::string& text) {
    return std::to_string(std::atoi(line.c_str() + line.find(text) + text.size()));
  };
  while (std::getline(lines, line)) {
    if (line.find("Simulating interval [") != std::string::npos) ++step;
    if (line.find("has reached") != std::string::npos) {
      switches.push_back("bound " + number_after("The pwf of the well ") + " @ " +
                         std::to_string(step));
    }
    if (line.find("can deliver its rate again") != std::string::npos) {
      switches.push_back("rate " + number_after("The well ") + " @ " + std::to_string(step));
    }
  }
  return switches;
}

// The producer of route r beyond its blocks' reach at first (see the head
// of this file), run for 30 days (31 with the ramp, whose next interval
// starts at day 30) on `processes` ranks with the tight linear solver.
FinishedRun back_to_rate_run(Route r, int processes, std::string& output) {
  const bool eos = r == Route::equation_of_state;
  Json doc = route_case(r, 30.0);
  auto& mesh = doc["reservoir"]["mesh"];
  mesh["di"]["value"] = {300.0};  // ft
  mesh["dj"]["value"] = {300.0};
  doc["initcond"]["flowunits"]["1"]["refp"] = 2000.0;  // psia
  auto& wells = doc["wellcons"];
  auto& injector = wells["schedule"][0];
  injector["injf"] = "WAT";
  injector["wsop"] = "BHFP";
  injector["vlsp"] = 9000.0;  // psia
  if (eos) set_composition(injector, "WAT");
  auto& producer = wells["schedule"][1];
  producer["wsop"] = "QOSC";
  producer["vlsp"] = eos ? 50000.0 : 20000.0;  // stb/d
  if (eos) {
    producer["sche"] = "INT";
    wells["timeimp"] = {0.0, 10.0, 25.0, 31.0};
    wells["timechange"] = {0.0, 30.0};
    wells["schedule"].push_back({{"well", 2}, {"time", 30.0}, {"vlsp", 10000.0}});
  } else {
    wells["timeimp"] = {0.0, 15.0, 30.0};
  }
  FinishedRun run{make_work_folder("back_to_rate_" + std::string(route_name(r)) + "_" +
                                   std::to_string(processes))};
  fs::create_directories(run.folder + "/Data/Input");
  if (r == Route::black_oil_equations) {
    Json start = doc;
    start["initialset"]["restart"] = "NOT";
    std::ofstream(run.folder + "/Data/Input/Solver.json") << start.dump(1);
    write_equilibrium_start(run.folder);
  }
  std::ofstream(run.folder + "/Data/Input/Solver.json") << doc.dump(1);
  const RunResult result = run_fimres(run.folder, processes, 600, tight_linear_solver);
  EXPECT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
  output = result.output;
  return run;
}

class RateWellsAtTheirBound : public testing::TestWithParam<Route> {};

TEST_P(RateWellsAtTheirBound, GoBackToTheirRateOnTwoProcessesAsOnOne) {
  const Route r = GetParam();
  const bool eos = r == Route::equation_of_state;
  std::vector<FinishedRun> runs;
  std::vector<std::string> outputs(2);
  for (const int processes : {1, 2}) {
    runs.push_back(back_to_rate_run(r, processes, outputs[processes - 1]));
  }
  if (HasFailure()) return;
  const std::vector<std::string> switches = well_switches(outputs[0]);
  ASSERT_EQ(switches.size(), 2u) << outputs[0];
  EXPECT_EQ(switches[0].substr(0, 8), "bound 2 ");
  EXPECT_EQ(switches[1].substr(0, 7), "rate 2 ");
  EXPECT_EQ(well_switches(outputs[1]), switches);
  const ResultTable log = read_solver_log(runs[0].results() + "Solver.log");
  const ResultTable log_two = read_solver_log(runs[1].results() + "Solver.log");
  for (const char* head : {"TIME [Days]", "Cut [-]", "Newt It"}) {
    EXPECT_EQ(log_two.column(head), log.column(head)) << head;
  }

  const ResultTable well = read_result_table(runs[0].results() + "Well_2.txt");
  const std::vector<double> oil =
      well.column(r == Route::black_oil_equations ? "QOSC" : "RATE_Sc_OIL");
  const std::vector<double> bhfp = well.column("BHFP");
  ASSERT_EQ(oil.size(), eos ? 3u : 2u);
  // On its rate again within the interval: above 1 atm, at the target (the
  // ramp's mean over the step that ends on the report, between its values
  // at days 10 and 25).
  EXPECT_GT(bhfp[1], min_pwf_psia + 1.0);
  if (eos) {
    auto ramp = [](double day) { return 50000.0 - 40000.0 * day / 30.0; };
    EXPECT_GT(oil[1], ramp(25.0));
    EXPECT_LT(oil[1], ramp(10.0));
  } else {
    for (std::size_t k = 0; k < oil.size(); ++k) EXPECT_NEAR(oil[k], 20000.0, 1e-6 * 20000.0);
  }
  if (!HasFailure()) {
    for (const FinishedRun& run : runs) fs::remove_all(run.folder);
  }
}

std::string route_param_name(const testing::TestParamInfo<Route>& info) {
  return route_name(info.param);
}

INSTANTIATE_TEST_SUITE_P(Routes, RateWellsAtTheirBound,
                         testing::Values(Route::pseudo_compositional, Route::black_oil_equations,
                                         Route::equation_of_state),
                         route_param_name);

}  // namespace
}  // namespace fimres::testing_runs
