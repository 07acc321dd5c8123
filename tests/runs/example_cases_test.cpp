// Every example of cases/ (the folders the README tells a user to run with
// scripts/run-case) is read, set up and advanced by the program: each is
// copied as it is, with its report times cut to one day, and run on one
// process. It must end with status 0 (its initial state passes the check
// before the first step, without the warning of a block above the fluid
// description's pressure range), log at least one accepted time step, print
// no stray console line and leave output.json with the start and the
// one-day report. The full runs are the family tests' business
// (and the README lists how long each example takes); this test catches an
// example that no longer reads or starts after a change to a reader, a
// default or a check.
//
// The folders are listed from the disk, so a new example is covered without
// a change here. A JSON case gets "wellcons.timeimp" [0, 1]; a keyword case
// keeps its first TIME record and gets "TIME 1.0" in place of the later
// ones. Every example has one control interval starting at day 0, which is
// what makes this cut valid; an example with later control intervals fails
// here with a message asking to extend the cut. The same cuts serve the
// resume of every example below.
//
// The cut examples whose block properties the processes share out (no
// thermal, species or add-on model, whose properties every process
// evaluates for every block) run on 1, 2 and 4 processes (tight linear
// solver): every process count must take the same steps with the same cuts
// and Newton iterations, and end in the same state and report the same
// block fields (which rank 0 gathers from their owners) to a relative 1e-6
// (the solves differ in their rounding, nothing else does).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// Report times in days, the first 0.
using Reports = std::vector<double>;

// The JSON case with its report times cut to `reports` (and, with
// `restart`, resumed from Data/Input/Restart.rst); false if it has more
// than one control interval.
bool cut_json_case(const fs::path& file, const Reports& reports = {0.0, 1.0},
                   bool restart = false) {
  std::ifstream in(file);
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
  in.close();
  auto& wells = doc["wellcons"];
  if (wells["timechange"].size() != 1) return false;
  wells["timeimp"] = reports;
  if (restart) doc["initialset"]["restart"] = "YES";
  std::ofstream(file) << doc.dump(1);
  return true;
}

// The keyword case with its report times cut to `reports`: the first TIME
// record (the start of the schedule) stays, the first later one becomes one
// TIME record per later report time, the rest go; with `restart`, the
// RESTART record says "YES". False if a WELL block follows a later TIME
// record (a second control interval).
bool cut_keyword_case(const fs::path& file, const Reports& reports = {0.0, 1.0},
                      bool restart = false) {
  std::ifstream in(file);
  std::vector<std::string> kept;
  int times = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "TIME") {
      ++times;
      if (times == 2) {
        for (std::size_t r = 1; r < reports.size(); ++r) {
          kept.push_back("TIME      " + std::to_string(reports[r]));
        }
      }
      if (times >= 2) continue;
    } else if (key == "WELL" && times >= 2) {
      return false;
    } else if (key == "RESTART" && restart) {
      line = "RESTART     YES";
    }
    kept.push_back(line);
  }
  in.close();
  std::ofstream out(file);
  for (const std::string& line : kept) out << line << "\n";
  return times >= 2;
}

// The example copied into a fresh folder with its report times cut to
// `reports`.
std::string cut_example(const fs::path& example, const std::string& tag, const Reports& reports) {
  const std::string work = make_work_folder(tag);
  fs::copy(example, work, fs::copy_options::recursive);
  fs::create_directories(work + "/Data/Results");
  const fs::path json_case = work + "/Data/Input/Solver.json";
  if (fs::exists(json_case)) {
    EXPECT_TRUE(cut_json_case(json_case, reports)) << "more than one control interval: extend the cut";
  } else {
    EXPECT_TRUE(cut_keyword_case(work + "/Data/Input/Solver.dat", reports))
        << "more than one control interval: extend the cut";
  }
  return work;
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

TEST(ExampleCases, EveryExampleReadsSetsUpAndRunsItsFirstDay) {
  const std::vector<fs::path> folders = example_folders();
  ASSERT_GE(folders.size(), 10u) << "the examples of cases/ are missing";
  for (const fs::path& example : folders) {
    const std::string name = example.filename().string();
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(example / "Data/Input/Solver.json") ||
                fs::exists(example / "Data/Input/Solver.dat"))
        << "no Data/Input/Solver.json or Solver.dat";
    const std::string work = cut_example(example, "example-" + name, {0.0, 1.0});
    ASSERT_FALSE(HasFailure());

    const RunResult run = run_fimres(work, 1, 300);
    EXPECT_FALSE(run.timed_out) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    // Its initial state lies within what its fluid description covers.
    EXPECT_EQ(run.output.find("the initial oil pressure"), std::string::npos) << run.output;
    // No stray console line: no stop code, no bell.
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_NE(results_detail::trimmed(line), "0") << run.output;
      EXPECT_EQ(line.find('\a'), std::string::npos) << run.output;
    }
    EXPECT_GE(accepted_steps(work + "/Data/Results/Solver.log"), 1);
    std::ifstream output_json(work + "/Data/Results/output.json");
    ASSERT_TRUE(output_json.good());
    const nlohmann::json levels = nlohmann::json::parse(output_json);  // strict: throws on a fault
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_DOUBLE_EQ(levels[1].at("TIME").get<double>(), 1.0);
    if (!HasFailure()) fs::remove_all(work);
  }
}

// The example's first report time after 0, days.
double first_report(const fs::path& example) {
  const fs::path json_case = example / "Data/Input/Solver.json";
  if (fs::exists(json_case)) {
    std::ifstream in(json_case);
    return nlohmann::json::parse(in)["wellcons"]["timeimp"].at(1).get<double>();
  }
  std::ifstream in(example / "Data/Input/Solver.dat");
  int times = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    double days = 0.0;
    if (words >> key && key == "TIME" && ++times == 2 && words >> days) return days;
  }
  return 0.0;
}

// What a result file holds, byte for byte.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every example stopped at an accepted step in the middle of its run and
// resumed from its restart file, in the same folder, as the README's
// "Resuming a run" says, goes on step for step as the uninterrupted run:
// the step log's rows after the stop (time, length, cuts, Newton
// iterations) are the same, and every column of every well table at the
// end is the same to 1e-9 relative. The restart file carries every state a
// step depends on besides the block state: the cumulatives and last well
// values, the step length the run takes next, the wells' Newton unknowns,
// the foam velocity the foam's gas mobility starts from. A lost one shows
// as a cut, another Newton count or a step length that starts again from
// dtstart; what the restart file's 16 digits lose is about 1e-12 at the end.
//
// CI-sized: each example runs to its first report time or day 100, the
// earlier (the uninterrupted run reports a third of the way, where the first
// run stops; the foam example then has foam throughout the steps compared,
// and without the foam velocity in the restart file its first resumed steps
// take other Newton counts); the resumed
// case lists only the end, so the restart time lies before its first report
// time, and the VTK files of day 0 (Reservoir_0.vtk, Well<n>_0.vtk) must be
// left as the first run wrote them.
TEST(ExampleCases, EveryExampleStoppedMidwayResumesStepForStep) {
  const std::vector<fs::path> folders = example_folders();
  ASSERT_GE(folders.size(), 10u) << "the examples of cases/ are missing";
  for (const fs::path& example : folders) {
    const std::string name = example.filename().string();
    SCOPED_TRACE(name);
    const double end = std::min(first_report(example), 100.0);
    const double stop = std::round(end / 3.0);
    ASSERT_GT(stop, 0.0);
    const std::string whole = cut_example(example, "whole-" + name, {0.0, stop, end});
    const std::string work = cut_example(example, "resumed-" + name, {0.0, stop});
    ASSERT_FALSE(HasFailure());
    const RunResult uninterrupted = run_fimres(whole, 1, 300);
    ASSERT_EQ(uninterrupted.status, 0) << uninterrupted.output;
    const RunResult first = run_fimres(work, 1, 300);
    ASSERT_EQ(first.status, 0) << first.output;

    // The README's recipe: the restart file to the input folder, restart on.
    const std::string results = work + "/Data/Results/";
    fs::copy_file(results + "Restart.rst", work + "/Data/Input/Restart.rst",
                  fs::copy_options::overwrite_existing);
    const fs::path json_case = work + "/Data/Input/Solver.json";
    if (fs::exists(json_case)) {
      ASSERT_TRUE(cut_json_case(json_case, {0.0, end}, /*restart=*/true));
    } else {
      ASSERT_TRUE(cut_keyword_case(work + "/Data/Input/Solver.dat", {0.0, end}, /*restart=*/true));
    }
    std::vector<std::pair<fs::path, std::string>> day_0;
    for (const auto& entry : fs::directory_iterator(results)) {
      const std::string file = entry.path().filename().string();
      if (file.size() > 6 && file.ends_with("_0.vtk")) day_0.emplace_back(entry.path(), contents(entry.path()));
    }
    EXPECT_GE(day_0.size(), 2u) << "the reservoir and at least one well";
    const RunResult resumed = run_fimres(work, 1, 300);
    ASSERT_EQ(resumed.status, 0) << resumed.output;
    EXPECT_EQ(resumed.output.find("start at zero"), std::string::npos) << resumed.output;
    for (const auto& [file, text] : day_0) {
      EXPECT_TRUE(contents(file) == text) << file << " was written again by the resumed run";
    }

    // The steps after the stop.
    const ResultTable whole_log = read_solver_log(whole + "/Data/Results/Solver.log");
    const ResultTable resumed_log = read_solver_log(results + "Solver.log");
    std::vector<std::vector<double>> after_stop;
    const std::vector<std::string> step_columns = {"TIME [Days]", "Dt [Days]", "Cut [-]", "Newt It"};
    for (std::size_t r = 0; r < whole_log.rows.size(); ++r) {
      std::vector<double> row;
      for (const auto& head : step_columns) row.push_back(whole_log.rows[r].at(whole_log.index_of(head)));
      if (row[0] > stop) after_stop.push_back(row);
    }
    ASSERT_GE(after_stop.size(), 2u) << "too few steps after the stop to compare";
    ASSERT_EQ(resumed_log.rows.size(), after_stop.size());
    for (std::size_t r = 0; r < after_stop.size(); ++r) {
      for (std::size_t k = 0; k < step_columns.size(); ++k) {
        EXPECT_EQ(resumed_log.rows[r].at(resumed_log.index_of(step_columns[k])), after_stop[r][k])
            << "step " << r + 1 << " after the stop, " << step_columns[k];
      }
    }

    // Every column of every well table at the end.
    int tables = 0;
    for (const auto& entry : fs::directory_iterator(whole + "/Data/Results")) {
      const std::string file = entry.path().filename().string();
      if (!file.starts_with("Well_") || !file.ends_with(".txt")) continue;
      ++tables;
      const ResultTable a = read_result_table(results + file);
      const ResultTable b = read_result_table(entry.path().string());
      ASSERT_EQ(a.heads, b.heads) << file;
      ASSERT_FALSE(a.rows.empty()) << file;
      ASSERT_EQ(a.rows.back().size(), b.rows.back().size()) << file;
      EXPECT_DOUBLE_EQ(a.rows.back()[0], end) << file;
      for (std::size_t k = 0; k < a.rows.back().size(); ++k) {
        const double x = a.rows.back()[k], y = b.rows.back()[k];
        EXPECT_LE(std::abs(x - y), 1e-9 * std::max(std::abs(x), std::abs(y)))
            << file << " " << (k < a.heads.size() ? a.heads[k] : "") << ": resumed " << x
            << ", uninterrupted " << y;
      }
    }
    EXPECT_GE(tables, 1);
    if (!HasFailure()) {
      fs::remove_all(whole);
      fs::remove_all(work);
    }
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
      works.push_back(cut_example(example, "example-np" + std::to_string(processes) + "-" + name, {0.0, 1.0}));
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
