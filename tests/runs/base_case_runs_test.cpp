// Base-case and history-matching runs.
//
// Base case: a case with simulation "BASECASE" runs twice from the same
// initial state, first on its own schedule, then on its "wellconsbase"
// schedule, writing the second pass's files with the suffix "Base". The
// check is by equality with the single runs it stands for: every text and
// JSON file of the first pass equals, byte for byte, the same file of a
// single run of the case, and every "Base" file the file of a single run
// whose "wellcons" is the base schedule, as does the final Restart.rst. The
// step logs are compared by their step rows (their banner holds the start
// date), those of the second pass without the step counter, which runs on
// from the first pass. The runs are made on the same number of processes
// with the same solver options, so they are the same computation; any
// difference is a state the first pass left behind. The black-oil base
// schedule holds a well that the case's own schedule lacks, so its per-well
// files, totals and VTK well files must exist for the second pass alone;
// its cumulatives start at 0 after the first report (rate × time).
//
// History matching: with Data/Input/HM.dat the run announces the file once,
// takes no time step and ends with status 0; without it every process ends
// with a non-zero status after one error box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "blackoil_case.hpp"
#include "restart_records.hpp"
#include "results_reader.hpp"
#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A restart file's text with the step counter of its step record (" it=n")
// taken out.
std::string without_step_counter(std::string text) {
  const auto at = text.find(" it=", text.find("\n step dt="));
  if (at == std::string::npos) return text;
  return text.erase(at, text.find('\n', at) - at);
}

// The data rows of a step log (lines that start with the step counter),
// without the counter when `drop_counter`: the banner, with the run's start
// date, and the head lines, whose repetition follows the counter, are left
// out.
std::vector<std::string> log_rows(const fs::path& path, bool drop_counter) {
  std::vector<std::string> rows;
  std::istringstream in(text_of(path));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    if (first.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string rest;
    std::getline(words, rest);
    rows.push_back(drop_counter ? rest : first + rest);
  }
  return rows;
}

bool is_step_log(const std::string& name) {
  return name.ends_with(".log");
}

bool is_text_or_json(const std::string& name) {
  return name.ends_with(".txt") || name.ends_with(".dat") || name.ends_with(".json") ||
         name.ends_with(".log") || name.ends_with(".rst");
}

// Writes `doc` (and HM.dat and Restart.rst when given) into a new folder and
// runs it.
RunResult run_in_folder(const Json& doc, const std::string& tag, int processes, std::string& folder,
                        const std::string& hm = "", const std::string& restart = "") {
  folder = make_work_folder(tag);
  fs::create_directories(folder + "/Data/Input");
  std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
  if (!hm.empty()) std::ofstream(folder + "/Data/Input/HM.dat") << hm;
  if (!restart.empty()) std::ofstream(folder + "/Data/Input/Restart.rst") << restart;
  return run_fimres(folder, processes, 300, tight_linear_solver);
}

// Runs the base case and the two single runs it stands for on `processes`
// ranks and compares their files as the header says, all three resumed from
// `restart` when it is given. `both` is the base-case folder (the caller
// removes it).
void check_base_case(const Json& single, const Json& base_schedule, int processes,
                     const std::string& tag, std::string& both, const std::string& restart = "") {
  Json base_case = single;
  base_case["initialset"]["simulation"] = "BASECASE";
  base_case["wellconsbase"] = base_schedule;
  Json base_single = single;
  base_single["wellcons"] = base_schedule;

  std::string first, second;
  const RunResult run = run_in_folder(base_case, tag + "-basecase", processes, both, "", restart);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0) << run.output;
  const std::pair<const Json*, std::string*> singles[] = {{&single, &first},
                                                          {&base_single, &second}};
  for (const auto& [doc, folder] : singles) {
    const RunResult r = run_in_folder(*doc, tag + "-single", processes, *folder, "", restart);
    EXPECT_EQ(r.status, 0) << r.output;
  }

  const fs::path results = fs::path(both) / "Data/Results";
  int compared_first = 0;
  int compared_base = 0;
  for (const auto& entry : fs::directory_iterator(results)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    if (!is_text_or_json(name)) continue;
    const auto base_at = name.find("Base");
    if (base_at != std::string::npos) {
      const std::string plain = name.substr(0, base_at) + name.substr(base_at + 4);
      const fs::path other = fs::path(second) / "Data/Results" / plain;
      ASSERT_TRUE(fs::exists(other)) << plain;
      if (is_step_log(name)) {
        EXPECT_EQ(log_rows(entry.path(), true), log_rows(other, true)) << name;
      } else {
        EXPECT_EQ(text_of(entry.path()), text_of(other)) << name;
      }
      ++compared_base;
    } else if (name != "Restart.rst") {
      const fs::path other = fs::path(first) / "Data/Results" / name;
      ASSERT_TRUE(fs::exists(other)) << name;
      if (is_step_log(name)) {
        const auto rows = log_rows(entry.path(), false);
        EXPECT_FALSE(rows.empty()) << name;
        EXPECT_EQ(rows, log_rows(other, false)) << name;
      } else {
        EXPECT_EQ(text_of(entry.path()), text_of(other)) << name;
      }
      ++compared_first;
    }
  }
  EXPECT_GT(compared_first, 3);
  EXPECT_GT(compared_base, 3);
  // The restart file holds the end of the second pass, whose step counter
  // goes on from the first pass.
  EXPECT_EQ(without_step_counter(text_of(results / "Restart.rst")),
            without_step_counter(text_of(fs::path(second) / "Data/Results/Restart.rst")));

  // The "Base" configuration document parses strictly and lists each well
  // result name once.
  const fs::path config = results / "configBase.json";
  if (fs::exists(config)) {
    std::ifstream in(config);
    const Json doc = Json::parse(in);  // throws on anything but strict JSON
    const Json& outwell = single["initialset"]["outwell"];
    ASSERT_TRUE(doc.contains("OUTWELL"));
    const Json& listed = doc["OUTWELL"];
    ASSERT_EQ(listed.size(), outwell.size()) << listed.dump();
    for (std::size_t k = 0; k < outwell.size(); ++k) {
      EXPECT_EQ(results_detail::trimmed(listed[k].get<std::string>()),
                outwell[k].get<std::string>());
    }
  } else {
    ADD_FAILURE() << "no configBase.json";
  }
  fs::remove_all(first);
  fs::remove_all(second);
}

Json perf(int i, int j, int k) {
  return Json{{"i", i}, {"j", j}, {"k", k}};
}

Json well(int n, const std::string& type, const std::string& injf, const std::string& wsop,
          double vlsp, Json perfs) {
  return Json{{"well", n},
              {"type", type},
              {"injf", injf},
              {"radw", 0.25},
              {"skin", 0.0},
              {"wsop", wsop},
              {"sche", "CON"},
              {"vlsp", vlsp},
              {"numperf", static_cast<int>(perfs.size())},
              {"perf", std::move(perfs)}};
}

// The waterflood with reports to 91 days (the comparison needs no longer
// run): the base schedule injects 5000 bbl/d, holds the producer at 4400
// psia and adds a third producer at 4400 psia in (10,1,1).
TEST(BaseCaseRuns, BlackOilWaterfloodOnTwoRanksEqualsItsSingleRuns) {
  Json single = blackoil_waterflood();
  single["wellcons"]["timeimp"] = {0.0, 30.0, 91.0};
  Json base = single["wellcons"];
  base["wellindex"] = {1, 2, 3};
  base["schedule"][0]["vlsp"] = 5000.0;
  base["schedule"][1]["vlsp"] = 4400.0;
  base["schedule"].push_back(well(3, "PRODUCER", "OIL", "BHFP", 4400.0, {perf(10, 1, 1)}));

  std::string folder;
  check_base_case(single, base, 2, "bo", folder);
  if (::testing::Test::HasFatalFailure()) return;
  const std::string results = folder + "/Data/Results/";
  // The third well's table, from 0 at the start of the second pass.
  const ResultTable third = read_result_table(results + "Well_3Base.txt");
  EXPECT_EQ(third.column("TIME"), (std::vector<double>{30.0, 91.0}));
  EXPECT_GT(third.column("CUM_Sc_OIL").front(), 0.0);
  // The injector's cumulative is its own rate times the second pass's days.
  const ResultTable injector = read_result_table(results + "Well_1Base.txt");
  EXPECT_NEAR(injector.column("CUM_Sc_WAT").front(), 5000.0 * 30.0, 1e-3 * 5000.0 * 30.0);
  EXPECT_FALSE(fs::exists(results + "Well_3.txt"));
  // The third well's VTK files, written by the second pass.
  bool third_vtk = false;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    third_vtk = third_vtk || entry.path().filename().string().starts_with("Well3_");
  }
  EXPECT_TRUE(third_vtk);
  fs::remove_all(folder);
}

// A black-oil case resumed in the black-oil equations: a 5 x 1 x 1 slab with
// an injector in its first block and a producer in its last, resumed from a
// uniform state (300 bar, no gas, water 0.3) written with a blank layout
// line. The second pass must start from the restart file's state again, not
// from the first pass's end, so its "Base" files equal those of a single run
// of the base schedule resumed from the same file. The base schedule injects
// twice as much, produces at a lower pressure and adds a producer in the
// middle block, so the black-oil per-well arrays must hold a well the first
// pass did not have.
TEST(BaseCaseRuns, BlackOilResumedInItsEquationsOnTwoRanksStartsBothPassesFromTheRestartFile) {
  Json single = blackoil_waterflood();
  uniform_box(single, 5, 1, 1, 20.0, 100.0);
  single["initialset"]["restart"] = "YES";
  single["initialset"]["outres"] = {"PRES", "SO", "SG", "SW"};
  single["initialset"]["outwell"] = {"BHFP", "QOSC", "QGSC", "QWSC", "QOAC", "QGAC", "QWAC"};
  auto& schedule = single["wellcons"];
  schedule["timeimp"] = {0.0, 10.0, 30.0};
  schedule["schedule"][0] = well(1, "INJECTOR", "WAT", "QWSC", 500.0, {perf(1, 1, 1)});
  schedule["schedule"][1] = well(2, "PRODUCER", "OIL", "BHFP", 4200.0, {perf(5, 1, 1)});
  Json base = schedule;
  base["wellindex"] = {1, 2, 3};
  base["schedule"][0]["vlsp"] = 1000.0;
  base["schedule"][1]["vlsp"] = 4100.0;
  base["schedule"].push_back(well(3, "PRODUCER", "OIL", "BHFP", 4100.0, {perf(3, 1, 1)}));
  const std::string restart = "   0.0000000000000000\n \n" + uniform_restart_record(5, 300.0) +
                              uniform_restart_record(5, 0.0) + uniform_restart_record(5, 0.3) +
                              " \n";

  std::string folder;
  check_base_case(single, base, 2, "bo-resumed", folder, restart);
  if (::testing::Test::HasFatalFailure()) return;
  const std::string results = folder + "/Data/Results/";
  // Each pass's initial pressures are the file's 300 bar (in psi).
  for (const char* name : {"PRES.txt", "PRESBase.txt"}) {
    std::istringstream in(text_of(results + name));
    std::vector<double> first;
    for (std::string line; first.empty() && std::getline(in, line);) {
      std::istringstream words(line);
      for (double v; words >> v;) first.push_back(v);
    }
    ASSERT_EQ(first.size(), 5u) << name;
    for (const double p : first) EXPECT_NEAR(p, 300.0 * 14.50377368927002, 1e-6) << name;
  }
  // The first report of each pass: the injector's cumulative is its own
  // rate times 10 days, so pass 2 counted from 0 again.
  const ResultTable injector = read_result_table(results + "Well_1.txt");
  const ResultTable injector_base = read_result_table(results + "Well_1Base.txt");
  ASSERT_FALSE(injector.rows.empty());
  ASSERT_FALSE(injector_base.rows.empty());
  EXPECT_NEAR(injector.column("QWAC").front(), 500.0 * 10.0, 1e-6 * 500.0 * 10.0);
  EXPECT_NEAR(injector_base.column("QWAC").front(), 1000.0 * 10.0, 1e-6 * 1000.0 * 10.0);
  const ResultTable third = read_result_table(results + "Well_3Base.txt");
  EXPECT_EQ(third.column("TIME"), (std::vector<double>{10.0, 30.0}));
  EXPECT_GT(third.column("QOAC").front(), 0.0);
  EXPECT_FALSE(fs::exists(results + "Well_3.txt"));
  fs::remove_all(folder);
}

// The compositional case with a base schedule that injects nothing: the
// injector shut, the producer at 2500 psia.
TEST(BaseCaseRuns, CompositionalGasInjectionEqualsItsSingleRuns) {
  std::ifstream in(test_cases::reference_case("compositional-gas-injection"));
  Json single = Json::parse(in);
  single["wellcons"]["timeimp"] = {0.0, 30.0, 91.0};
  Json base = single["wellcons"];
  base["schedule"][0] = well(1, "PRODUCER", "OIL", "SHUT", 0.0, {perf(1, 1, 1)});
  base["schedule"][1]["vlsp"] = 2500.0;
  std::string both;
  check_base_case(single, base, 1, "cmp", both);
  fs::remove_all(both);

  // A base schedule with a gas injector is refused when the case is read.
  Json refused = single;
  refused["initialset"]["simulation"] = "BASECASE";
  refused["wellconsbase"] = single["wellcons"];
  std::string folder;
  const RunResult run = run_in_folder(refused, "cmp-refused", 1, folder);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Base-case well 1 is an injector"), std::string::npos) << run.output;
  fs::remove_all(folder);
}

TEST(HistoryMatchingRuns, FilePresentRunsNoStepAndEndsWellOnTwoRanks) {
  Json doc = blackoil_waterflood();
  doc["initialset"]["simulation"] = "HISTORYMATCHING";
  std::string folder;
  const RunResult run = run_in_folder(doc, "hm", 2, folder, "title\n");
  EXPECT_EQ(run.status, 0) << run.output;
  std::size_t count = 0;
  for (auto at = run.output.find("Reading HM data file: Data/Input/HM.dat");
       at != std::string::npos; at = run.output.find("Reading HM data file", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u) << run.output;
  EXPECT_EQ(run.output.find("Simulating interval"), std::string::npos);
  EXPECT_TRUE(log_rows(folder + "/Data/Results/Solver.log", false).empty());
  fs::remove_all(folder);
}

TEST(HistoryMatchingRuns, MissingFileEndsTwoRanksWithAnError) {
  Json doc = blackoil_waterflood();
  doc["initialset"]["simulation"] = "HISTORYMATCHING";
  std::string folder;
  const RunResult run = run_in_folder(doc, "hm-missing", 2, folder);
  EXPECT_FALSE(run.timed_out);
  EXPECT_NE(run.status, 0) << run.output;
  std::size_t count = 0;
  for (auto at = run.output.find("File not found"); at != std::string::npos;
       at = run.output.find("File not found", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u) << run.output;
  fs::remove_all(folder);
}

}  // namespace
}  // namespace fimres::testing_runs
