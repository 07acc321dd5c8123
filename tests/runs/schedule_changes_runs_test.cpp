// Control changes between report times take effect at their own time, on
// every route.
//
// Three producers at one oil rate, reports at 0, 30, 91 and 120 days, a
// change time at day 100 that is no report time: producer 2 turns into a
// water injector, producer 3 is shut, producer 4 runs "INT" from the rate to
// "SHUT" (0). No step crosses day 100 and an "INT" target over a step is the
// ramp's mean over the step, so at day 120 producers 2 and 3 have produced
// the rate times 100 days and producer 4 half of it (the ramp's integral),
// to rounding, whatever the step lengths: at the case's dtmax of 30 days
// with steps cut (the first step as long as dtmax, and itmax 3, so that
// Newton's limit cuts steps, each repeated step taking the ramp's mean over
// its new length) and at 7. Before, a step ran past day 100 by up to dtmax
// and the ramp was sampled at each step's start (12 % too much oil at dtmax
// 30; a repeated step kept the mean of the step it repeated, 0.7 % too
// little). Day 100 adds no report row. The routes: the pseudo-compositional route of
// cases/blackoil-waterflood, the black-oil equations from its equilibrium
// start, the equation of state of cases/compositional-gas-injection, and
// the thermal model of cases/thermal-hot-water-flood, whose injector runs
// "INT" to "SHUT" at day 52.5 between reports at 0, 30 and 60 days.
//
// A change entry between two change times applies from the next one: the
// waterflood's injector (10,000 bbl/d of water) changed at day 4.5 to 5000
// bbl/d, its producer at day 4 to 3000 psia, change times 0, 5 and 8 and
// reports at 0, 3, 6, 7 and 10 days: both changes apply at day 5, and the
// injector has injected 5 x 10,000 + 5 x 5000 = 75,000 bbl by day 10 (the
// second entry applied at day 8 before: 90,000).
#include <gtest/gtest.h>

#include <algorithm>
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

enum class Route { pseudo_compositional, black_oil_equations, equation_of_state, thermal };

struct ScheduleCase {
  Route route;
  double dtmax;      // days
  bool cut = false;  // steps cut: dtstart = dtmax, itmax 3
};

std::string route_name(Route r) {
  switch (r) {
    case Route::pseudo_compositional:
      return "pseudo";
    case Route::black_oil_equations:
      return "bo_eq";
    case Route::equation_of_state:
      return "eos";
    case Route::thermal:
      return "thermal";
  }
  return "";
}

std::string case_name(const testing::TestParamInfo<ScheduleCase>& info) {
  return route_name(info.param.route) + "_dtmax" +
         std::to_string(static_cast<int>(info.param.dtmax)) + (info.param.cut ? "_cut" : "");
}

Json example(const std::string& name) {
  std::ifstream in(test_cases::reference_case(name));
  return Json::parse(in);
}

// The producers' case of route r: the example's injector, and its producer
// copied to three corners of the top (waterflood) or bottom (gas injection)
// layer, each at `rate` stb/d of oil, with the changes at day 100.
Json three_producers(Route r, double rate) {
  const bool eos = r == Route::equation_of_state;
  Json doc = example(eos ? "compositional-gas-injection" : "blackoil-waterflood");
  auto& wells = doc["wellcons"];
  wells["timeimp"] = {0.0, 30.0, 91.0, 120.0};
  wells["timechange"] = {0.0, 100.0};
  wells["wellindex"] = {1, 2, 3, 4};
  const int n = eos ? 7 : 10;
  const int k = eos ? 3 : 1;
  const int corners[3][2] = {{n, n}, {n, 1}, {1, n}};
  Json schedule = Json::array({wells["schedule"][0]});
  for (int p = 0; p < 3; ++p) {
    Json producer = wells["schedule"][1];
    producer["well"] = p + 2;
    producer["wsop"] = "QOSC";
    producer["vlsp"] = rate;
    producer["perf"] = Json::array({{{"i", corners[p][0]}, {"j", corners[p][1]}, {"k", k}}});
    schedule.push_back(producer);
  }
  schedule[3]["sche"] = "INT";
  Json injector = {{"well", 2},     {"time", 100.0},  {"type", "INJECTOR"},
                   {"injf", "WAT"}, {"wsop", "QWSC"}, {"vlsp", rate}};
  if (eos) {
    injector["indexcomp"] = {5};
    injector["vifc"] = {1.0};
  }
  schedule.push_back(injector);
  schedule.push_back({{"well", 3}, {"time", 100.0}, {"wsop", "SHUT"}});
  schedule.push_back({{"well", 4}, {"time", 100.0}, {"wsop", "SHUT"}});
  wells["schedule"] = schedule;
  if (r == Route::black_oil_equations) {
    doc["initialset"]["outwell"] = {"BHFP", "QOSC", "QOAC"};
  } else {
    doc["initialset"]["outwell"] = {"BHFP", "PHSCRATE", "PHSCAC"};
  }
  return doc;
}

// A column of well n's table.
std::vector<double> well_column(const FinishedRun& run, int n, const std::string& head) {
  return read_result_table(run.results() + "Well_" + std::to_string(n) + ".txt").column(head);
}

class ScheduleChanges : public testing::TestWithParam<ScheduleCase> {};

TEST_P(ScheduleChanges, TakeEffectAtTheirTime) {
  const ScheduleCase& c = GetParam();
  const std::string tag = "schedule_" + route_name(c.route);
  if (c.route == Route::thermal) {
    // 10 m3/day of water, "INT" to "SHUT" over 52.5 days: 262.5 m3.
    Json doc = example("thermal-hot-water-flood");
    doc["numcont"]["dtmax"] = c.dtmax;
    auto& wells = doc["wellcons"];
    wells["timeimp"] = {0.0, 30.0, 60.0};
    wells["timechange"] = {0.0, 52.5};
    wells["schedule"][0]["sche"] = "INT";
    wells["schedule"].push_back({{"well", 1}, {"time", 52.5}, {"wsop", "SHUT"}});
    const FinishedRun run = run_case(doc, tag, 1, "");
    if (HasFailure()) return;
    const std::vector<double> water = well_column(run, 1, "CUM_Sc_WAT");  // m3
    ASSERT_EQ(water.size(), 2u);
    EXPECT_NEAR(water[1], 262.5, 1e-9 * 262.5);
    fs::remove_all(run.folder);
    return;
  }

  const double rate = c.route == Route::equation_of_state ? 200.0 : 1000.0;  // stb/d
  Json doc = three_producers(c.route, rate);
  doc["numcont"]["dtmax"] = c.dtmax;
  if (c.cut) {
    doc["numcont"]["dtstart"] = c.dtmax;
    doc["numcont"]["itmax"] = 3;
  }
  FinishedRun run{make_work_folder(tag)};
  fs::create_directories(run.folder + "/Data/Input");
  if (c.route == Route::black_oil_equations) {
    std::ofstream(run.folder + "/Data/Input/Solver.json") << doc.dump(1);
    write_equilibrium_start(run.folder);
    doc["initialset"]["restart"] = "YES";
  }
  std::ofstream(run.folder + "/Data/Input/Solver.json") << doc.dump(1);
  run_in(run.folder, 1);
  if (HasFailure()) return;
  if (c.cut) {
    const std::vector<double> cuts =
        read_solver_log(run.results() + "Solver.log").column("Cut [-]");
    EXPECT_GT(*std::max_element(cuts.begin(), cuts.end()), 0.0) << "no step was cut";
  }
  const std::string oil = c.route == Route::black_oil_equations ? "QOAC" : "CUM_Sc_OIL";  // stb
  const double asked[3] = {100.0 * rate, 100.0 * rate, 50.0 * rate};  // at day 120
  for (int n = 2; n <= 4; ++n) {
    SCOPED_TRACE("well " + std::to_string(n));
    const std::vector<double> cumulative = well_column(run, n, oil);
    ASSERT_EQ(cumulative.size(), 3u) << "a report row for each report time, none for day 100";
    EXPECT_NEAR(cumulative[2], asked[n - 2], 1e-6 * asked[n - 2]);
  }
  if (!HasFailure()) fs::remove_all(run.folder);
}

INSTANTIATE_TEST_SUITE_P(Routes, ScheduleChanges,
                         testing::Values(ScheduleCase{Route::pseudo_compositional, 30.0, true},
                                         ScheduleCase{Route::pseudo_compositional, 7.0},
                                         ScheduleCase{Route::black_oil_equations, 30.0, true},
                                         ScheduleCase{Route::black_oil_equations, 7.0},
                                         ScheduleCase{Route::equation_of_state, 30.0, true},
                                         ScheduleCase{Route::equation_of_state, 7.0},
                                         ScheduleCase{Route::thermal, 30.0},
                                         ScheduleCase{Route::thermal, 5.0}),
                         case_name);

TEST(ScheduleChanges, EntryBetweenChangeTimesAppliesFromTheNext) {
  Json doc = example("blackoil-waterflood");
  auto& wells = doc["wellcons"];
  wells["timeimp"] = {0.0, 3.0, 6.0, 7.0, 10.0};
  wells["timechange"] = {0.0, 5.0, 8.0};
  wells["schedule"].push_back({{"well", 2}, {"time", 4.0}, {"vlsp", 3000.0}});  // psia
  wells["schedule"].push_back({{"well", 1}, {"time", 4.5}, {"vlsp", 5000.0}});  // bbl/d
  doc["initialset"]["outwell"] = {"BHFP", "PHSCRATE", "PHSCAC"};
  const FinishedRun run = run_case(doc, "schedule_between_change_times", 1, "");
  if (HasFailure()) return;
  const std::vector<double> water = well_column(run, 1, "CUM_Sc_WAT");  // bbl
  ASSERT_EQ(water.size(), 4u);
  EXPECT_NEAR(water[3], 75000.0, 1e-9 * 75000.0);
  fs::remove_all(run.folder);
}

}  // namespace
}  // namespace fimres::testing_runs
