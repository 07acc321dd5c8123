// Every example of cases/ (the folders the README tells a user to run with
// scripts/run-case) is read, set up and advanced by the program: each is
// copied as it is, with its report times cut to one day, and run on one
// process. It must end with status 0, log at least one accepted time step and leave output.json with the start
// and the one-day report. The full runs are the family tests' business
// (and the README lists how long each example takes); this test catches an
// example that no longer reads or starts after a change to a reader, a
// default or a check.
//
// The cut examples whose block properties the processes share out (no
// thermal, species or add-on model, whose properties every process
// evaluates for every block) run on 1, 2 and 4 processes (tight linear
// solver): every process count must take the same steps with the same cuts
// and Newton iterations, and end in the same state and report the same
// block fields (which rank 0 gathers from their owners) to a relative 1e-6
// (the solves differ in their rounding, nothing else does).
//
// The folders are listed from the disk, so a new example is covered without
// a change here. A JSON case gets "wellcons.timeimp" [0, 1]; a keyword case
// keeps its first TIME record and gets "TIME 1.0" in place of the later
// ones. Every example has one control interval starting at day 0, which is
// what makes this cut valid; an example with later control intervals fails
// here with a message asking to extend the cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "blackoil_case.hpp"
#include "results_reader.hpp"
#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> example_folders() {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(fs::path(FIMRES_SOURCE_DIR) / "cases")) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

// The JSON case with its report times cut to [0, 1 day]; false if it has
// more than one control interval.
bool cut_json_case(const fs::path& file) {
  std::ifstream in(file);
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
  in.close();
  auto& wells = doc["wellcons"];
  if (wells["timechange"].size() != 1) return false;
  wells["timeimp"] = {0.0, 1.0};
  std::ofstream(file) << doc.dump(1);
  return true;
}

// The keyword case with its report times cut to [0, 1 day]: the first TIME
// record (the start of the schedule) stays, the first later one becomes
// "TIME 1.0", the rest go. False if a WELL block follows a later TIME record
// (a second control interval).
bool cut_keyword_case(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> kept;
  int times = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "TIME") {
      ++times;
      if (times == 2) kept.push_back("TIME      1.0");
      if (times >= 2) continue;
    } else if (key == "WELL" && times >= 2) {
      return false;
    }
    kept.push_back(line);
  }
  in.close();
  std::ofstream out(file);
  for (const std::string& line : kept) out << line << "\n";
  return times >= 2;
}

int accepted_steps(const fs::path& log) {
  std::ifstream in(log);
  int steps = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    int step = 0;
    double time = 0.0;
    if (words >> step >> time) ++steps;
  }
  return steps;
}

// A working folder holding `example` with its report times cut to one day.
std::string cut_example(const fs::path& example, const std::string& tag) {
  const std::string work = make_work_folder(tag);
  fs::copy(example, work, fs::copy_options::recursive);
  fs::create_directories(work + "/Data/Results");
  const fs::path json_case = work + "/Data/Input/Solver.json";
  const fs::path keyword_case = work + "/Data/Input/Solver.dat";
  if (fs::exists(json_case)) {
    EXPECT_TRUE(cut_json_case(json_case)) << "more than one control interval: extend the cut";
  } else {
    EXPECT_TRUE(fs::exists(keyword_case)) << "no Data/Input/Solver.json or Solver.dat";
    EXPECT_TRUE(cut_keyword_case(keyword_case)) << "more than one control interval: extend the cut";
  }
  return work;
}

TEST(ExampleCases, EveryExampleReadsSetsUpAndRunsItsFirstDay) {
  const std::vector<fs::path> folders = example_folders();
  ASSERT_GE(folders.size(), 10u) << "the examples of cases/ are missing";
  for (const fs::path& example : folders) {
    const std::string name = example.filename().string();
    SCOPED_TRACE(name);
    const std::string work = cut_example(example, "example-" + name);
    if (HasFailure()) return;

    const RunResult run = run_fimres(work, 1, 300);
    EXPECT_FALSE(run.timed_out) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_GE(accepted_steps(work + "/Data/Results/Solver.log"), 1);
    std::ifstream output_json(work + "/Data/Results/output.json");
    ASSERT_TRUE(output_json.good());
    const nlohmann::json levels = nlohmann::json::parse(output_json);  // strict: throws on a fault
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_DOUBLE_EQ(levels[1].at("TIME").get<double>(), 1.0);
    if (!HasFailure()) fs::remove_all(work);
  }
}

// The largest difference of two records relative to the larger magnitude
// of the reference record.
double relative_difference(const std::vector<double>& reference, const std::vector<double>& other) {
  double scale = 0.0, difference = 0.0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    scale = std::max(scale, std::abs(reference[i]));
    difference = std::max(difference, std::abs(reference[i] - other.at(i)));
  }
  return scale > 0.0 ? difference / scale : difference;
}

// Every number of a JSON value, in document order.
void numbers_of(const nlohmann::json& value, std::vector<double>& numbers) {
  if (value.is_number()) {
    numbers.push_back(value.get<double>());
  } else if (value.is_array() || value.is_object()) {
    for (const auto& item : value) numbers_of(item, numbers);
  }
}

// The report's block fields of output.json, by report and key: the values
// rank 0 gathered from every process before it wrote them.
std::vector<std::pair<std::string, std::vector<double>>> reported_fields(const std::string& work) {
  std::ifstream in(work + "/Data/Results/output.json");
  const nlohmann::json levels = nlohmann::json::parse(in);
  std::vector<std::pair<std::string, std::vector<double>>> fields;
  for (std::size_t t = 0; t < levels.size(); ++t) {
    for (const auto& [key, value] : levels[t].items()) {
      fields.emplace_back("report " + std::to_string(t) + " " + key, std::vector<double>{});
      numbers_of(value, fields.back().second);
    }
  }
  return fields;
}

// True when the example's case turns on a model whose properties read
// every block (a JSON case with a "thermal", "species" or "com" section);
// each process then evaluates every block, as before the properties were
// shared out, and the model's own tests run it on several processes.
bool reads_every_block(const fs::path& example) {
  const fs::path json_case = example / "Data/Input/Solver.json";
  if (!fs::exists(json_case)) return false;
  std::ifstream in(json_case);
  const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
  return doc.contains("thermal") || doc.contains("species") || doc.contains("com");
}

TEST(ExampleCasesFourProcesses, EveryExampleTakesTheSameStepsOnOneTwoAndFourProcesses) {
  int compared = 0;
  for (const fs::path& example : example_folders()) {
    if (reads_every_block(example)) continue;
    ++compared;
    const std::string name = example.filename().string();
    SCOPED_TRACE(name);
    std::vector<std::string> works;
    std::vector<ResultTable> logs;
    std::vector<RestartFile> states;
    std::vector<std::vector<std::pair<std::string, std::vector<double>>>> reports;
    for (const int processes : {1, 2, 4}) {
      SCOPED_TRACE(std::to_string(processes) + " process(es)");
      works.push_back(cut_example(example, "example-np" + std::to_string(processes) + "-" + name));
      if (HasFailure()) return;
      const RunResult run = run_fimres(works.back(), processes, 300, tight_linear_solver);
      ASSERT_FALSE(run.timed_out) << run.output;
      ASSERT_EQ(run.status, 0) << run.output;
      logs.push_back(read_solver_log(works.back() + "/Data/Results/Solver.log"));
      states.push_back(read_restart(works.back() + "/Data/Results/Restart.rst"));
      reports.push_back(reported_fields(works.back()));
    }
    for (std::size_t r = 1; r < logs.size(); ++r) {
      SCOPED_TRACE(r == 1 ? "2 processes" : "4 processes");
      for (const std::string column : {"TIME STEP", "TIME [Days]", "Cut [-]", "Newt It"}) {
        EXPECT_EQ(logs[r].column(column), logs[0].column(column)) << column;
      }
      EXPECT_EQ(states[r].time, states[0].time);
      ASSERT_EQ(states[r].records.size(), states[0].records.size());
      for (std::size_t k = 0; k < states[0].records.size(); ++k) {
        ASSERT_EQ(states[r].records[k].size(), states[0].records[k].size()) << "restart record " << k;
        EXPECT_LE(relative_difference(states[0].records[k], states[r].records[k]), 1e-6) << "restart record " << k;
      }
      ASSERT_EQ(reports[r].size(), reports[0].size());
      for (std::size_t k = 0; k < reports[0].size(); ++k) {
        const auto& [key, values] = reports[0][k];
        EXPECT_EQ(reports[r][k].first, key);
        ASSERT_EQ(reports[r][k].second.size(), values.size()) << key;
        EXPECT_LE(relative_difference(values, reports[r][k].second), 1e-6) << key;
      }
    }
    if (!HasFailure()) {
      for (const auto& work : works) fs::remove_all(work);
    }
  }
  EXPECT_GE(compared, 5) << "the black-oil and compositional examples are missing";
}

}  // namespace
}  // namespace fimres::testing_runs
