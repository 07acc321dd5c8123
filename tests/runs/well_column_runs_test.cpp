// Wells through contacts, whole runs: the wellbore column a perforation's
// head comes from holds what flows through it, one bottom-hole-pressure
// datum (the centre of the first listed perforation's block) on both routes,
// the wells' pressures held to pwftol, balances against what the
// perforations deliver, and rate wells at a target of 0 shut.
//
// The box: the black-oil example's fluid and rock on 5 x 5 x 6 blocks of
// 500 x 500 x 20 ft (tops from 8325 ft), 200 mD horizontal and 20 mD
// vertical, in equilibrium at 4800 psia at 8375 ft with the gas-oil contact
// at 8345 ft and the water-oil contact at 8405 ft: layer 1 is gas cap,
// layers 2-4 oil, layers 5-6 water. A water injector in (1,1,6) and a
// producer in (5,5,k) for every k, the usual completion of a thick column.
// On the black-oil equations the run starts from fimres_bom_equilibrium's
// start, on the pseudo-compositional route from the case's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../output/output_test_support.hpp"
#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using output_test::opm_available;
using output_test::read_with_opm;

constexpr double psi_per_bar = 14.50377368927002;  // FIELD presconv
constexpr int box_nb = 5 * 5 * 6;

enum class Route { black_oil_equations, pseudo_compositional };

struct Well {
  const char* mode;
  double value;  // psia or stb/d
};

Json perforations_of_producer() {
  Json list = Json::array();
  for (int k = 1; k <= 6; ++k) list.push_back({{"i", 5}, {"j", 5}, {"k", k}});
  return list;
}

// The box with its injector and producer in the given modes; reports at the
// given days.
Json box_case(const Well& injector, const Well& producer, const std::vector<double>& reports) {
  Json doc = blackoil_waterflood();
  auto& mesh = doc["reservoir"]["mesh"];
  mesh["i"] = 5;
  mesh["j"] = 5;
  mesh["k"] = 6;
  mesh["di"] = {{"type", "CONS"}, {"value", {500.0}}};
  mesh["dj"] = {{"type", "CONS"}, {"value", {500.0}}};
  mesh["dk"] = {{"type", "CONS"}, {"value", {20.0}}};
  mesh["dtop"] = {{"type", "CONS"}, {"value", {8325.0}}};
  mesh["permi"] = {{"type", "CONS"}, {"value", {200.0}}};
  mesh["permj"] = {{"type", "CONS"}, {"value", {200.0}}};
  mesh["permk"] = {{"type", "CONS"}, {"value", {20.0}}};
  auto& unit = doc["initcond"]["flowunits"]["1"];
  unit["refp"] = 4800.0;
  unit["refd"] = 8375.0;
  unit["dgoc"] = 8345.0;
  unit["dwoc"] = 8405.0;
  auto& wells = doc["wellcons"];
  wells["timeimp"] = reports;
  auto& schedule = wells["schedule"];
  schedule[0]["perf"] = Json::array({{{"i", 1}, {"j", 1}, {"k", 6}}});
  schedule[0]["wsop"] = injector.mode;
  schedule[0]["vlsp"] = injector.value;
  schedule[1]["numperf"] = 6;
  schedule[1]["perf"] = perforations_of_producer();
  schedule[1]["wsop"] = producer.mode;
  schedule[1]["vlsp"] = producer.value;
  doc["initialset"]["outres"] = {"PRES", "SO", "SG", "SW"};
  doc["initialset"]["outwell"] = {"BHFP", "QOSC", "QGSC", "QWSC", "QOAC", "QGAC", "QWAC"};
  return doc;
}

// A working folder holding `doc`, on the black-oil equations from the
// equilibrium start or on the pseudo-compositional route from its own.
std::string prepared_folder(Json doc, Route route, const std::string& tag) {
  const bool equations = route == Route::black_oil_equations;
  doc["initialset"]["restart"] = equations ? "YES" : "NOT";
  if (!equations) {
    doc["initialset"]["outres"] = {"PRES", "SAT"};
    doc["initialset"]["outwell"] = {"BHFP", "PHSCRATE", "PHSCAC"};
  }
  const std::string folder = make_work_folder(tag);
  fs::create_directories(folder + "/Data/Input");
  std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
  if (equations) {
    const fs::path tool = fs::path(FIMRES_BINARY).parent_path() / "fimres_bom_equilibrium";
    const std::string command =
        "cd '" + folder + "' && '" + tool.string() + "' > equilibrium.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << std::ifstream(folder + "/equilibrium.log").rdbuf();
  }
  return folder;
}

// A well's water rate (stb/d) at its last report: QWSC on the black-oil
// equations, RATE_Sc_WAT on the pseudo-compositional route.
double last_water_rate(const std::string& folder, Route route, int well) {
  const ResultTable table =
      read_result_table(folder + "/Data/Results/Well_" + std::to_string(well) + ".txt");
  const char* head = route == Route::black_oil_equations ? "QWSC" : "RATE_Sc_WAT";
  return table.column(head).back();
}

// The steps of a run and the cuts they took, from Solver.log.
struct StepCount {
  std::size_t steps = 0;
  double cuts = 0.0;
};
StepCount steps_of(const std::string& folder) {
  const ResultTable log = read_solver_log(folder + "/Data/Results/Solver.log");
  StepCount count{log.rows.size(), 0.0};
  for (double c : log.column("Cut [-]")) count.cuts += c;
  return count;
}

// The bottom-hole pressure (bar) of the restart file's step record line of
// well `well`.
double restart_pwf(const std::string& path, int well) {
  std::ifstream in(path);
  const std::string key = " well=" + std::to_string(well) + " ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) != 0) continue;
    const auto at = line.find(" pwf=");
    if (at != std::string::npos) return std::strtod(line.c_str() + at + 5, nullptr);
  }
  ADD_FAILURE() << "no step record line of well " << well << " in " << path;
  return 0.0;
}

// ---- 1. A producer across contacts at a bottom-hole pressure ---------------
//
// The producer at 4500 psia through the gas cap, the oil and the water leg,
// the injector at 500 stb/d of water, a year. A column mixed from the
// perforations above put the gas cap's light fluid at the water
// perforations and, rebuilt at every Newton iteration, flipped the lower
// perforations open and shut between iterations: thousands of cuts from
// about day 150, and an accepted state whose water perforations produced
// against their own drawdowns. Held over each step, the column converges:
// the year takes few cuts (the bound is 200), and in the last state
// every perforation that flows has its drawdown, from the heads the restart
// file holds (those the state was solved with), pointing out of its block.
// On 2 processes the run takes the same steps.
TEST(WellColumnTwoRanks, ProducerAcrossContactsAtPressureConvergesAndFlowsItsWay) {
  const Json doc = box_case({"QWSC", 500.0}, {"BHFP", 4500.0}, {0.0, 10.0, 30.0, 91.0, 182.0, 365.0});
  const std::string one = prepared_folder(doc, Route::black_oil_equations, "column_bhfp_one");
  run_in(one, 1);
  const std::string two = prepared_folder(doc, Route::black_oil_equations, "column_bhfp_two");
  run_in(two, 2);
  ASSERT_FALSE(HasFailure());

  const StepCount steps = steps_of(one);
  EXPECT_LE(steps.cuts, 200.0);
  const StepCount steps_two = steps_of(two);
  EXPECT_EQ(steps_two.steps, steps.steps);
  EXPECT_EQ(steps_two.cuts, steps.cuts);

  // The last state: block pressures (record 1) and heads (record 7) of the
  // restart file, the producer's pwf, and the last report's perforation
  // rates (three rows: oil, gas, water).
  const std::string results = one + "/Data/Results/";
  const RestartFile restart = read_restart(results + "Restart.rst");
  ASSERT_GE(restart.records.size(), 7u);
  const std::vector<double>& pressure = restart.records[0];
  const std::vector<double>& head = restart.records[6];
  ASSERT_EQ(pressure.size(), static_cast<std::size_t>(box_nb));
  const double pwf = restart_pwf(results + "Restart.rst", 2);
  EXPECT_NEAR(pwf * psi_per_bar, 4500.0, 1e-6);
  const ResultTable rates = read_result_table(results + "WellPer_2.txt");
  ASSERT_GE(rates.rows.size(), 3u);
  int flowing = 0;
  for (int k = 1; k <= 6; ++k) {
    const std::size_t b = static_cast<std::size_t>(5 + 5 * 4 + 25 * (k - 1) - 1);
    double moved = 0.0;
    for (std::size_t row = rates.rows.size() - 3; row < rates.rows.size(); ++row) {
      moved += std::abs(rates.rows[row].at(static_cast<std::size_t>(k)));
    }
    if (moved == 0.0) continue;
    ++flowing;
    EXPECT_GT(pressure[b] - pwf - head[b], 0.0) << "layer " << k << " produces " << moved;
  }
  EXPECT_GE(flowing, 1);
}

// ---- 2. The two routes agree on one case -------------------------------------
//
// One case on the black-oil equations and on the pseudo-compositional route,
// 10 days. The routes differ in their three-phase relative permeability and
// in what they balance (surface volumes, moles), so their rates agree to a
// few percent, not exactly; before the column and the datum were one rule
// they were far apart: the producer at 800 stb/d oil through the contacts
// made 1600 stb/d of water on the pseudo-compositional route against 1317
// on the black-oil equations (OPM Flow: 1313, the run), and the
// injector at 5000 psia in layer 6 injected more on the black-oil equations
// by the weight of the column above it (its pressure held at the top of its
// block's column there, at the centre of the block on the other route).
struct RoutesCase {
  const char* name;
  Well injector;
  Well producer;
  int well;          // whose water rate is compared
  double tolerance;  // relative
};

class WellColumnRoutes : public testing::TestWithParam<RoutesCase> {};

TEST_P(WellColumnRoutes, WaterRatesAgree) {
  const RoutesCase& c = GetParam();
  const Json doc = box_case(c.injector, c.producer, {0.0, 10.0});
  const std::string equations =
      prepared_folder(doc, Route::black_oil_equations, std::string("routes_eq_") + c.name);
  run_in(equations, 1);
  const std::string pseudo =
      prepared_folder(doc, Route::pseudo_compositional, std::string("routes_pc_") + c.name);
  run_in(pseudo, 1);
  ASSERT_FALSE(HasFailure());
  const double on_equations = last_water_rate(equations, Route::black_oil_equations, c.well);
  const double on_pseudo = last_water_rate(pseudo, Route::pseudo_compositional, c.well);
  EXPECT_GT(on_equations, 0.0);
  EXPECT_NEAR(on_pseudo, on_equations, c.tolerance * on_equations);
}

INSTANTIATE_TEST_SUITE_P(
    Box, WellColumnRoutes,
    testing::Values(
        // The producer's water at day 10 (the bound: both within 5 %
        // of the peer's 1313 stb/d).
        RoutesCase{"producer_at_oil_rate", {"QWSC", 500.0}, {"QOSC", 800.0}, 2, 0.05},
        // The injector's water at day 10 (the bound: 3 %).
        RoutesCase{"injector_at_pressure", {"BHFP", 5000.0}, {"BHFP", 4500.0}, 1, 0.03}),
    [](const testing::TestParamInfo<RoutesCase>& info) { return std::string(info.param.name); });

// ---- 3. A column that swings with the gas in the wellbore ------------------
//
// tests/cases/blackoil-well-cycle: a producer at 100 stb/d oil whose column
// is heavy at 160 bar (closing its upper perforations) and light at 29 bar
// (gas set free in the wellbore, opening them): rebuilt from every iterate's
// rates, the bottom-hole pressure went 159.9 and 29.4 bar on alternate
// iterations and the day ended at dtmin with exit 2. Held over the step, the
// day runs through. The same column at 20000 stb/d, which its wells cannot
// deliver above 1 atm: the converged step holds the producer at 1 atm, it
// switches to that limit before any balance is judged, and no step is cut
// for a balance that the switch would close.
struct CycleCase {
  const char* name;
  double oil_rate;  // stb/d
  bool switches;    // to its bottom-hole pressure limit
};

class WellColumnCycle : public testing::TestWithParam<CycleCase> {};

TEST_P(WellColumnCycle, RunsItsDay) {
  const CycleCase& c = GetParam();
  const fs::path fixture = fs::path(FIMRES_SOURCE_DIR) / "tests/cases/blackoil-well-cycle";
  const std::string folder = make_work_folder(std::string("well_cycle_") + c.name);
  fs::copy(fixture / "Data", fs::path(folder) / "Data", fs::copy_options::recursive);
  const std::string case_file = folder + "/Data/Input/Solver.json";
  Json doc = Json::parse(std::ifstream(case_file));
  doc["wellcons"]["schedule"][0]["vlsp"] = c.oil_rate;
  std::ofstream(case_file) << doc.dump(1);

  const RunResult run = run_in(folder, 1);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(run.output.find("balance of"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("has reached") != std::string::npos, c.switches) << run.output;
  const ResultTable well = read_result_table(folder + "/Data/Results/Well_1.txt");
  if (c.switches) {
    EXPECT_NEAR(well.column("BHFP").back(), 14.7, 0.01);
  } else {
    EXPECT_NEAR(well.column("QOSC").back(), c.oil_rate, 1e-3 * c.oil_rate);
  }
}

INSTANTIATE_TEST_SUITE_P(Column, WellColumnCycle,
                         testing::Values(CycleCase{"at_its_rate", 100.0, false},
                                         CycleCase{"beyond_its_wells", 20000.0, true}),
                         [](const testing::TestParamInfo<CycleCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- 4. Shut wells ---------------------------------------------------------
//
// {"SHUT", a rate of 0} x {injector, producer}: the injector and the producer
// of the box, both shut one way or the other, beside a third well that
// produces so that the pressures move. A shut well's bottom-hole pressure is
// the oil pressure of its first perforation's block (the pressure at its
// datum), whichever way it is shut, and the ECLIPSE-format restart shows it
// shut (status 0, mode "SHUT").
TEST(WellColumnRuns, ShutAndZeroRateWellsAreShutEverywhere) {
  if (!opm_available()) GTEST_SKIP() << "python3-opm-common is not installed";
  struct Shut {
    const char* name;
    Well injector;
    Well producer;
  };
  const Shut ways[] = {{"shut", {"SHUT", 0.0}, {"SHUT", 0.0}},
                       {"rate_0", {"QWSC", 0.0}, {"QOSC", 0.0}}};
  std::vector<std::vector<double>> pressures;  // per way: injector, producer, at day 10
  for (const Shut& way : ways) {
    Json doc = box_case(way.injector, way.producer, {0.0, 10.0});
    auto& schedule = doc["wellcons"]["schedule"];
    Json third = schedule[1];
    third["well"] = 3;
    third["wsop"] = "BHFP";
    third["vlsp"] = 4500.0;
    third["numperf"] = 1;
    third["perf"] = Json::array({{{"i", 3}, {"j", 3}, {"k", 3}}});
    schedule.push_back(third);
    doc["wellcons"]["wellindex"] = {1, 2, 3};
    const std::string folder =
        prepared_folder(doc, Route::black_oil_equations, std::string("shut_") + way.name);
    run_in(folder, 1);
    ASSERT_FALSE(HasFailure());
    const std::string results = folder + "/Data/Results/";
    const auto pres = field_records(results + "PRES.txt", box_nb);
    ASSERT_FALSE(pres.empty());
    // First perforated blocks: (1,1,6) and (5,5,1), 1-based active blocks.
    const double first_block[2] = {pres.back()[1 + 125 - 1], pres.back()[25 - 1]};
    std::vector<double> bhp;
    for (int w = 1; w <= 2; ++w) {
      const ResultTable well = read_result_table(results + "Well_" + std::to_string(w) + ".txt");
      EXPECT_EQ(well.column("QWSC").back() + well.column("QOSC").back(), 0.0) << way.name;
      bhp.push_back(well.column("BHFP").back());
      EXPECT_NEAR(bhp.back(), first_block[w - 1], 1e-6 * first_block[w - 1])
          << way.name << " well " << w;
    }
    pressures.push_back(bhp);

    const Json restart = read_with_opm<Json>("erst", results + "OUTPUT.UNRST");
    ASSERT_FALSE(restart.contains("error")) << restart["error"];
    for (const auto& [step, arrays] : restart["steps"].items()) {
      const auto& iwel = arrays["IWEL"];
      const auto& zwel = arrays["ZWEL"];
      const std::size_t niwelz = iwel.size() / 3;
      const std::size_t nzwelz = zwel.size() / 3;
      for (std::size_t w = 0; w < 2; ++w) {
        EXPECT_EQ(iwel[w * niwelz + 10].get<int>(), 0) << way.name << " step " << step;
        std::string mode = zwel[w * nzwelz + 2].get<std::string>();
        mode.erase(mode.find_last_not_of(' ') + 1);
        EXPECT_EQ(mode, "SHUT") << way.name << " step " << step;
      }
    }
  }
  ASSERT_EQ(pressures.size(), 2u);
  for (std::size_t w = 0; w < 2; ++w) {
    EXPECT_NEAR(pressures[1][w], pressures[0][w], 1e-9 * pressures[0][w]) << "well " << w + 1;
  }
}

}  // namespace
}  // namespace fimres::testing_runs
