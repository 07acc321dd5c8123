// Wells on the black-oil equations flow only their own way.
//
// A 3 x 1 x 4 box of 20 ft layers without vertical permeability (layers
// apart, as behind shale barriers), resumed from a hand-written state at one
// pressure (300 bar) in every layer, oil at connate water (Sw 0.12, where
// water cannot move), and run on two ranks at the reference case's
// tolerances:
// - a water injector perforated in every layer of column 1 at 5 bbl/d, with
//   a producer at 4300 psi in the bottom layer of column 3: the injector's
//   wellbore column of water sets its pressure above the blocks of the lower
//   layers and below those of the upper ones, which would lose their water
//   (at the oil's mobility) into the wellbore if an injector could drain;
// - an oil producer perforated in every layer of column 3 at 5 bbl/d: its
//   column of oil sets its pressure above the blocks of the lower layers,
//   which would take oil from it.
// A perforation whose drawdown points against its well carries nothing, so
// the checks are: no block's water saturation drops below connate (to
// 1e-4, the bound; compressed connate water shrinks a little); every
// perforation rate of the perforation table points the well's way, and the
// perforations that back-flow at the end (block pressure, bottom-hole
// pressure and head from the run's own files) carry exactly 0; the table's
// rows sum to the well's rate at every report; a layer whose perforation
// carried nothing keeps its starting state (what the table shows is what
// the blocks received); every step's balance closes; one rank ends in the
// two ranks' state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "blackoil_case.hpp"
#include "restart_records.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr double psi_per_bar = 14.50377368927002;  // FIELD presconv
constexpr double start_pressure = 300.0;           // bar, every block
constexpr double connate_water = 0.12;             // first row of the water-oil table
constexpr int ni = 3;
constexpr int nk = 4;
constexpr int nb = ni * nk;

Json perforation_list(int i) {
  Json list = Json::array();
  for (int k = 1; k <= nk; ++k) list.push_back({{"i", i}, {"j", 1}, {"k", k}});
  return list;
}

Json well(int number, const char* type, const char* fluid, const char* mode, double value,
          const Json& perforations) {
  return {{"well", number},      {"type", type},  {"injf", fluid},
          {"radw", 0.25},        {"skin", 0.0},   {"wsop", mode},
          {"sche", "CON"},       {"vlsp", value}, {"numperf", perforations.size()},
          {"perf", perforations}};
}

struct DirectionCase {
  const char* name;
  bool injector;  // the well over every layer: injector in column 1, else producer in column 3
};

Json direction_case(const DirectionCase& c) {
  Json doc = blackoil_waterflood();
  uniform_box(doc, ni, 1, nk, 20.0, 100.0);
  doc["reservoir"]["mesh"]["permk"] = {{"type", "CONS"}, {"value", {0.0}}};
  doc["initialset"]["restart"] = "YES";
  doc["initialset"]["outres"] = {"PRES", "SW"};
  doc["initialset"]["outwell"] = {"BHFP", "QOSC", "QGSC", "QWSC"};
  doc["wellcons"]["timeimp"] = {0.0, 1.0, 10.0, 30.0};
  doc["wellcons"]["timechange"] = {0.0};
  if (c.injector) {
    doc["wellcons"]["wellindex"] = {1, 2};
    doc["wellcons"]["schedule"] = {
        well(1, "INJECTOR", "WAT", "QWSC", 5.0, perforation_list(1)),
        well(2, "PRODUCER", "OIL", "BHFP", 4300.0, Json::array({{{"i", 3}, {"j", 1}, {"k", nk}}}))};
  } else {
    doc["wellcons"]["wellindex"] = {1};
    doc["wellcons"]["schedule"] = {well(1, "PRODUCER", "OIL", "QOSC", 5.0, perforation_list(3))};
  }
  return doc;
}

// A folder holding the case and the hand-written starting state (a blank
// layout line resumes in the black-oil equations).
std::string prepared_folder(const DirectionCase& c, const std::string& tag) {
  const std::string folder = make_work_folder(tag);
  fs::create_directories(folder + "/Data/Input");
  std::ofstream(folder + "/Data/Input/Solver.json") << direction_case(c).dump(1);
  std::ofstream(folder + "/Data/Input/Restart.rst")
      << "   0.0000000000000000\n \n"
      << uniform_restart_record(nb, start_pressure) << uniform_restart_record(nb, 0.0)
      << uniform_restart_record(nb, connate_water) << " \n";
  return folder;
}

class BlackOilWellDirectionTwoRanks : public testing::TestWithParam<DirectionCase> {};

TEST_P(BlackOilWellDirectionTwoRanks, PerforationsFlowOnlyTheirWellsWay) {
  const DirectionCase& c = GetParam();
  const int column = c.injector ? 1 : ni;
  const double sign = c.injector ? 1.0 : -1.0;  // the well's direction: into the blocks or out
  const std::size_t flowing_row = c.injector ? 2 : 0;  // water or oil line of a report
  const char* rate_head = c.injector ? "QWSC" : "QOSC";
  auto block = [&](int k) { return column + ni * (k - 1); };  // 1-based active block

  const std::string folder = prepared_folder(c, std::string("bo_direction_") + c.name);
  const RunResult run = run_in(folder, 2);
  ASSERT_FALSE(HasFailure());
  EXPECT_NE(run.output.find("EXECUTION COMPLETED SUCCESSFULLY"), std::string::npos);
  const std::string results = folder + "/Data/Results/";

  // No block drains water that cannot move: it stays at connate, less the
  // few 1e-6 by which immobile water shrinks as the pressure rises.
  const auto sw = field_records(results + "SW.txt", nb);
  const auto pres = field_records(results + "PRES.txt", nb);
  ASSERT_EQ(sw.size(), 4u);
  ASSERT_EQ(pres.size(), 4u);
  for (const auto& record : sw) {
    for (int b = 0; b < nb; ++b) EXPECT_GE(record[b], connate_water - 1e-4) << "block " << b + 1;
  }

  // The perforation table: three lines (oil, gas, water) per report, each
  // perforation's rate the well's way, the well's rate in all.
  const ResultTable table = read_result_table(results + "WellPer_1.txt");
  const ResultTable rates = read_result_table(results + "Well_1.txt");
  ASSERT_EQ(table.rows.size() % 3, 0u);
  const std::size_t reports = table.rows.size() / 3;
  ASSERT_EQ(reports, rates.rows.size());
  ASSERT_EQ(reports, 3u);
  std::vector<bool> carried(nk, false);
  bool some_back_flow = false;
  for (std::size_t r = 0; r < reports; ++r) {
    double sum = 0.0;
    for (std::size_t line = 0; line < 3; ++line) {
      const auto& row = table.rows[3 * r + line];
      ASSERT_EQ(row.size(), 1u + nk);
      EXPECT_EQ(row[0], rates.rows[r][0]);
      for (int k = 1; k <= nk; ++k) {
        EXPECT_GE(sign * row[k], 0.0)
            << "report " << r + 1 << ", line " << line + 1 << ", layer " << k;
        if (row[k] != 0.0) carried[k - 1] = true;
        if (line == flowing_row) sum += row[k];
        if (line == flowing_row && row[k] == 0.0) some_back_flow = true;
      }
    }
    const double target = rates.rows[r].at(rates.index_of(rate_head));
    EXPECT_NEAR(target, 5.0, 1e-9) << "report " << r + 1;
    EXPECT_NEAR(sign * sum, target, 1e-9 * target) << "report " << r + 1;
  }
  EXPECT_TRUE(some_back_flow) << "no perforation of the case flows against its well";

  // At the end: a perforation whose drawdown (block pressure - bottom-hole
  // pressure - head; no capillary pressure, no free gas at the back-flowing
  // perforations) points against the well carries nothing, one that points
  // its way carries fluid.
  const RestartFile restart = read_restart(results + "Restart.rst");
  ASSERT_GE(restart.records.size(), 7u);
  const auto& po = restart.records[0];   // bar
  const auto& hwk = restart.records[6];  // bar
  const double pwf = rates.rows.back().at(rates.index_of("BHFP")) / psi_per_bar;
  const auto& last = table.rows[3 * (reports - 1) + flowing_row];
  for (int k = 1; k <= nk; ++k) {
    const int b = block(k) - 1;
    const double drawdown = po.at(b) - pwf - hwk.at(b);
    if (sign * drawdown > 1e-6) {
      EXPECT_EQ(last[k], 0.0) << "layer " << k << ", drawdown " << drawdown << " bar";
    } else if (sign * drawdown < -1e-6) {
      EXPECT_GT(sign * last[k], 0.0) << "layer " << k << ", drawdown " << drawdown << " bar";
    }
  }

  // A layer whose perforation carried nothing and that no other well opens
  // kept its starting state: with the layers apart, nothing else reaches it.
  const int partner_layer = c.injector ? nk : 0;
  for (int k = 1; k <= nk; ++k) {
    if (carried[k - 1] || k == partner_layer) continue;
    for (int i = 1; i <= ni; ++i) {
      const std::size_t b = static_cast<std::size_t>(i - 1 + ni * (k - 1));
      for (std::size_t r = 0; r < pres.size(); ++r) {
        EXPECT_NEAR(pres[r][b], start_pressure * psi_per_bar, 1e-6) << "layer " << k << ", i " << i;
        EXPECT_NEAR(sw[r][b], connate_water, 1e-12) << "layer " << k << ", i " << i;
      }
    }
  }

  // The balance of every step closes to 1e-3 of what the wells move of each
  // phase (surface m3/s; the least of the reports, all wells summed), or to
  // 1e-12 m3/s (rounding of the amounts in place) where they move none.
  const double per_day = 1.0 / 86400.0;
  const double bbl = 0.158987294928, mmscf = 1e6 * 0.028316846592;  // m3
  const struct {
    const char* balance;
    const char* rate;
    double m3;
  } phases[] = {{"EBM OIL", "QOSC", bbl}, {"EBM GAS", "QGSC", mmscf}, {"EBM WAT", "QWSC", bbl}};
  const ResultTable log = read_solver_log(results + "Solver.log");
  ASSERT_FALSE(log.rows.empty());
  for (const auto& phase : phases) {
    double moved = 0.0;
    for (std::size_t r = 0; r < reports; ++r) {
      double sum = 0.0;
      for (int w = 1; w <= (c.injector ? 2 : 1); ++w) {
        const ResultTable t = read_result_table(results + "Well_" + std::to_string(w) + ".txt");
        sum += t.rows[r].at(t.index_of(phase.rate)) * phase.m3 * per_day;
      }
      moved = r == 0 ? sum : std::min(moved, sum);
    }
    for (const auto& row : log.rows) {
      EXPECT_LE(row.at(log.index_of(phase.balance)), 1e-3 * moved + 1e-12)
          << phase.balance << " at step " << row[0];
    }
  }

  // One rank ends in the two ranks' state: both share only the tight linear
  // solve, so they differ by rounding.
  const std::string single = prepared_folder(c, std::string("bo_direction_1_") + c.name);
  run_in(single, 1);
  for (const char* name : {"PRES.txt", "SW.txt"}) {
    const auto a = field_records(results + name, nb);
    const auto b = field_records(single + "/Data/Results/" + name, nb);
    ASSERT_EQ(a.size(), b.size()) << name;
    for (std::size_t i = 0; i < static_cast<std::size_t>(nb); ++i) {
      EXPECT_NEAR(a.back()[i], b.back()[i], 1e-8 * std::fabs(b.back()[i]))
          << name << " block " << i + 1;
    }
  }
  expect_tables_within(read_result_table(results + "WellPer_1.txt"),
                       read_result_table(single + "/Data/Results/WellPer_1.txt"), 1e-6,
                       "WellPer_1.txt");
  fs::remove_all(single);
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Wells, BlackOilWellDirectionTwoRanks,
                         testing::Values(DirectionCase{"injector", true},
                                         DirectionCase{"producer", false}),
                         [](const testing::TestParamInfo<DirectionCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace fimres::testing_runs
