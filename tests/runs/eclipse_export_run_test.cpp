// The ECLIPSE-format files of black-oil runs in the black-oil equations, read
// by an outside reader: opm-common's readers (python3-opm-common through
// /usr/bin/python3, tests/output/eclipse_reader_check.py).
//
// 1. The reference waterflood (cases/blackoil-waterflood, the grid of Odeh
//    1981) resumed from its equilibrium start (test tool
//    fimres_bom_equilibrium), Newton and the linear solver tight, on two
//    ranks; the schedule is cut to the reports at 0, 30 and 91 days, which
//    is all the file checks need. EGrid sees 10 x 10 x 3 cells, all 300
//    active, 1000 x 1000 ft columns of 20, 30 and 50 ft (cell volumes 2e7,
//    3e7 and 5e7 ft3) with tops at 8325, 8345 and 8375 ft; ERst one report
//    step per report (the start included) with PRESSURE, SOIL, SGAS and SWAT
//    of 300 values, the first step's pressures the restart file's oil
//    pressures in psia and the saturations of every cell summing to 1; ESmry
//    reads the summary pair, whose TIME is the report times and whose well
//    vectors at those times are the well tables' values. The files hold
//    single-precision numbers, so values compare to 1e-6 relative (a float
//    carries 6e-8; sums of three saturations a few of those).
// 2. A base case resumed in the black-oil equations (a 5 x 1 x 1 slab from
//    a uniform restart file) whose base schedule adds a third well: each
//    pass leaves a complete ECLIPSE case of its own, OUTPUT.* for the first
//    pass and OUTPUTBase.* for the second, beside the suffixed text files.
//    The first pass's case keeps its two wells and its TIME 0, 10, 30; the
//    second's holds the three wells of its schedule, its TIME runs from 0
//    again, and its third well's rates are those of Well_3Base.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../output/output_test_support.hpp"
#include "blackoil_case.hpp"
#include "restart_records.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using output_test::opm_available;
using output_test::read_with_opm;

constexpr double psi_per_bar = 14.50377368927002;  // FIELD presconv
constexpr double single_precision = 1e-6;           // relative



void expect_single_precision(double seen, double expected, const std::string& what) {
  EXPECT_NEAR(seen, expected, single_precision * std::max(std::fabs(expected), 1e-6)) << what;
}

// Every well vector "W<name>:WELL<n>" of the summary at the report times of
// the well table Well_<n><suffix>.txt equals the table's column <name>.
void expect_summary_wells_as_tables(const json& smry, const std::string& results,
                                    const std::string& suffix, int wells,
                                    const std::vector<std::string>& names) {
  const auto& vectors = smry["vectors"];
  const std::vector<double> time = vectors["TIME"].get<std::vector<double>>();
  for (int w = 1; w <= wells; ++w) {
    const std::string well = "WELL" + std::to_string(w);
    const ResultTable table =
        read_result_table(results + "Well_" + std::to_string(w) + suffix + ".txt");
    ASSERT_FALSE(table.rows.empty()) << well;
    for (const auto& name : names) {
      const std::string key = "W" + name + ":" + well;
      ASSERT_TRUE(vectors.contains(key)) << key;
      const std::size_t column = table.index_of(name);
      for (const auto& row : table.rows) {
        const auto at = std::find(time.begin(), time.end(), row[0]);
        ASSERT_NE(at, time.end()) << key << ": no summary report at day " << row[0];
        const double seen = vectors[key].at(static_cast<std::size_t>(at - time.begin()));
        expect_single_precision(seen, row[column], key + " at day " + std::to_string(row[0]));
      }
    }
  }
}

const std::vector<std::string> well_names = {"BHFP", "QOSC", "QGSC", "QWSC", "QOAC", "QGAC", "QWAC"};

TEST(EclipseExportRun, WaterfloodFromItsEquilibriumOnTwoRanksReadByOpm) {
  if (!opm_available()) GTEST_SKIP() << "python3-opm-common is not installed";
  nlohmann::ordered_json doc = blackoil_waterflood();
  tighten_newton(doc);
  doc["numcont"]["sattol"] = {{"type", "DXTOL"}, {"value", 1e-6}};
  doc["initialset"]["restart"] = "YES";
  doc["initialset"]["outres"] = {"PRES", "SO", "SG", "SW"};
  doc["initialset"]["outwell"] = well_names;
  doc["wellcons"]["timeimp"] = {0.0, 30.0, 91.0};
  const std::vector<double> report_days = {0.0, 30.0, 91.0};

  FinishedRun run{make_work_folder("ecl_waterflood")};
  fs::create_directories(run.folder + "/Data/Input");
  std::ofstream(run.folder + "/Data/Input/Solver.json") << doc.dump(1);
  const fs::path tool = fs::path(FIMRES_BINARY).parent_path() / "fimres_bom_equilibrium";
  const std::string command =
      "cd '" + run.folder + "' && '" + tool.string() + "' > equilibrium.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0)
      << std::ifstream(run.folder + "/equilibrium.log").rdbuf();
  const RestartFile start = read_restart(run.folder + "/Data/Input/Restart.rst");
  ASSERT_GE(start.records.size(), 1u);
  ASSERT_EQ(start.records[0].size(), 300u);

  const RunResult result = run_fimres(run.folder, 2, 600, tight_linear_solver);
  ASSERT_FALSE(result.timed_out) << result.output;
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string results = run.results();

  // The grid: Odeh's box, in feet.
  const json grid = read_with_opm("egrid", results + "OUTPUT.EGRID");
  ASSERT_FALSE(grid.contains("error")) << grid["error"];
  EXPECT_EQ(grid["dimension"], json({10, 10, 3}));
  EXPECT_EQ(grid["active_cells"], 300);
  ASSERT_EQ(grid["cellvolumes"].size(), 300u);
  ASSERT_EQ(grid["cell_tops"].size(), 300u);
  const double volume[3] = {2e7, 3e7, 5e7};      // ft3
  const double top[3] = {8325.0, 8345.0, 8375.0};  // ft
  for (std::size_t c = 0; c < 300; ++c) {
    const std::size_t layer = c / 100;  // active cells in k-j-i order
    expect_single_precision(grid["cellvolumes"][c].get<double>(), volume[layer],
                            "volume of cell " + std::to_string(c + 1));
    expect_single_precision(grid["cell_tops"][c].get<double>(), top[layer],
                            "top of cell " + std::to_string(c + 1));
  }

  // The restart steps: the start and every report time.
  const json rst = read_with_opm("erst", results + "OUTPUT.UNRST");
  ASSERT_FALSE(rst.contains("error")) << rst["error"];
  EXPECT_EQ(rst["report_steps"], json({1, 2, 3}));
  for (std::size_t s = 1; s <= report_days.size(); ++s) {
    const json& step = rst["steps"][std::to_string(s)];
    for (const char* name : {"PRESSURE", "SOIL", "SGAS", "SWAT"}) {
      ASSERT_TRUE(step.contains(name)) << "step " << s << " " << name;
      ASSERT_EQ(step[name].size(), 300u) << "step " << s << " " << name;
    }
    EXPECT_EQ(step["DOUBHEAD"][0].get<double>(), report_days[s - 1]) << "step " << s;
    for (std::size_t c = 0; c < 300; ++c) {
      const double sum = step["SOIL"][c].get<double>() + step["SGAS"][c].get<double>() +
                         step["SWAT"][c].get<double>();
      EXPECT_NEAR(sum, 1.0, 4 * single_precision) << "step " << s << " cell " << c + 1;
    }
  }
  const json& first = rst["steps"]["1"]["PRESSURE"];
  for (std::size_t c = 0; c < 300; ++c) {
    expect_single_precision(first[c].get<double>(), start.records[0][c] * psi_per_bar,
                            "initial pressure of cell " + std::to_string(c + 1));
  }

  // The summary: TIME at the reports, the well vectors as the well tables.
  const json smry = read_with_opm("esmry", results + "OUTPUT.SMSPEC");
  ASSERT_FALSE(smry.contains("error")) << smry["error"];
  EXPECT_EQ(smry["vectors"]["TIME"].get<std::vector<double>>(), report_days);
  expect_summary_wells_as_tables(smry, results, "", 2, well_names);
  fs::remove_all(run.folder);
}

using Json = nlohmann::ordered_json;

Json perf(int i, int j, int k) {
  return Json{{"i", i}, {"j", j}, {"k", k}};
}

// A one-perforation well in block (i, 1, 1).
Json well(int n, const std::string& type, const std::string& injf, const std::string& wsop,
          double vlsp, int i) {
  return Json{{"well", n},    {"type", type}, {"injf", injf}, {"radw", 0.25},
              {"skin", 0.0},  {"wsop", wsop}, {"sche", "CON"}, {"vlsp", vlsp},
              {"numperf", 1}, {"perf", Json::array({perf(i, 1, 1)})}};
}

TEST(EclipseExportRun, EachBaseCasePassOnTwoRanksLeavesItsOwnCase) {
  if (!opm_available()) GTEST_SKIP() << "python3-opm-common is not installed";
  nlohmann::ordered_json doc = blackoil_waterflood();
  uniform_box(doc, 5, 1, 1, 20.0, 100.0);
  doc["initialset"]["simulation"] = "BASECASE";
  doc["initialset"]["restart"] = "YES";
  doc["initialset"]["outres"] = {"PRES", "SO", "SG", "SW"};
  doc["initialset"]["outwell"] = well_names;
  auto& schedule = doc["wellcons"];
  schedule["timeimp"] = {0.0, 10.0, 30.0};
  schedule["schedule"][0] = well(1, "INJECTOR", "WAT", "QWSC", 500.0, 1);
  schedule["schedule"][1] = well(2, "PRODUCER", "OIL", "BHFP", 4200.0, 5);
  nlohmann::ordered_json base = schedule;
  base["wellindex"] = {1, 2, 3};
  base["schedule"][0]["vlsp"] = 1000.0;
  base["schedule"][1]["vlsp"] = 4100.0;
  base["schedule"].push_back(well(3, "PRODUCER", "OIL", "BHFP", 4100.0, 3));
  doc["wellconsbase"] = base;

  FinishedRun run{make_work_folder("ecl_basecase")};
  fs::create_directories(run.folder + "/Data/Input");
  std::ofstream(run.folder + "/Data/Input/Solver.json") << doc.dump(1);
  // 300 bar, no gas, water 0.3; a blank layout line resumes in the
  // black-oil equations.
  std::ofstream(run.folder + "/Data/Input/Restart.rst")
      << "   0.0000000000000000\n \n"
      << uniform_restart_record(5, 300.0) << uniform_restart_record(5, 0.0)
      << uniform_restart_record(5, 0.3) << " \n";
  const RunResult result = run_fimres(run.folder, 2, 300, tight_linear_solver);
  ASSERT_FALSE(result.timed_out) << result.output;
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string results = run.results();

  const struct {
    std::string suffix;
    int wells;
  } passes[] = {{"", 2}, {"Base", 3}};
  for (const auto& pass : passes) {
    SCOPED_TRACE("pass \"" + pass.suffix + "\"");
    const std::string name = results + "OUTPUT" + pass.suffix;
    const json grid = read_with_opm("egrid", name + ".EGRID");
    ASSERT_FALSE(grid.contains("error")) << grid["error"];
    EXPECT_EQ(grid["dimension"], json({5, 1, 1}));

    const json rst = read_with_opm("erst", name + ".UNRST");
    ASSERT_FALSE(rst.contains("error")) << rst["error"];
    EXPECT_EQ(rst["report_steps"], json({1, 2, 3}));
    for (const auto& [step, arrays] : rst["steps"].items()) {
      EXPECT_EQ(arrays["INTEHEAD"][16], pass.wells) << "wells of step " << step;
      EXPECT_EQ(arrays["PRESSURE"].size(), 5u) << "step " << step;
    }
    for (std::size_t c = 0; c < 5; ++c) {
      expect_single_precision(rst["steps"]["1"]["PRESSURE"][c].get<double>(), 300.0 * psi_per_bar,
                              "initial pressure of cell " + std::to_string(c + 1));
    }

    const json smry = read_with_opm("esmry", name + ".SMSPEC");
    ASSERT_FALSE(smry.contains("error")) << smry["error"];
    EXPECT_EQ(smry["vectors"]["TIME"].get<std::vector<double>>(),
              (std::vector<double>{0.0, 10.0, 30.0}));
    EXPECT_EQ(smry["vectors"].contains("WQOSC:WELL3"), pass.wells == 3);
    expect_summary_wells_as_tables(smry, results, pass.suffix, pass.wells, well_names);
  }
  // The third well produces in the second pass.
  const json smry = read_with_opm("esmry", results + "OUTPUTBase.SMSPEC");
  ASSERT_FALSE(smry.contains("error")) << smry["error"];
  EXPECT_GT(smry["vectors"]["WQOSC:WELL3"].back().get<double>(), 0.0);
  fs::remove_all(run.folder);
}

}  // namespace
}  // namespace fimres::testing_runs
