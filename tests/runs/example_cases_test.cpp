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
// (the solves differ in their rounding, nothing else does). Every example,
// cut the same way, also runs on 1, 2 and 4 processes at its own tolerances
// (the program's own linear-solver options, as a user runs it), and the
// runs agree as process_agreement.hpp says (DECISIONS 69), as does the
// black-oil example with its producer asked for more oil than it can give,
// which switches to its bottom-hole pressure bound within ten days.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "blackoil_case.hpp"
#include "process_agreement.hpp"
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

// A change of a JSON case (a variant of an example).
using CaseEdit = std::function<void(nlohmann::ordered_json& doc)>;

// The JSON case with its report times cut to `reports` (and, with
// `restart`, resumed from Data/Input/Restart.rst), `edit` applied; false if
// it has more than one control interval.
bool cut_json_case(const fs::path& file, const Reports& reports = {0.0, 1.0}, bool restart = false,
                   const CaseEdit& edit = {}) {
  std::ifstream in(file);
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
  in.close();
  if (edit) edit(doc);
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
// `reports` (and a JSON case changed by `edit`).
std::string cut_example(const fs::path& example, const std::string& tag, const Reports& reports,
                        const CaseEdit& edit = {}) {
  const std::string work = make_work_folder(tag);
  fs::copy(example, work, fs::copy_options::recursive);
  fs::create_directories(work + "/Data/Results");
  const fs::path json_case = work + "/Data/Input/Solver.json";
  if (fs::exists(json_case)) {
    EXPECT_TRUE(cut_json_case(json_case, reports, false, edit))
        << "more than one control interval: extend the cut";
  } else {
    EXPECT_FALSE(edit) << "a variant of a keyword case";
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

// What a result file holds, byte for byte.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- A resumed run is the uninterrupted run (DECISIONS 47) ---------------------
//
// Every example, on a CI-sized schedule (report times in days), is run three
// ways: uninterrupted; stopped at a report time in the middle of the
// schedule; and resumed from that run's restart file in its folder, as the
// user guide's "Resuming a run" says (Restart.rst to Data/Input/, restart "YES",
// the full report times). The resumed run must take the uninterrupted run's
// steps: the same step rows after the stop (step counter, time, length,
// cuts, Newton iterations), and every column of every result table (the
// well tables and the field tables, from the restart time's row on) the same
// to 1e-12 relative. The restart file carries every value a step reads from
// the one before it, each read back to the same double, so the two runs do
// the same arithmetic: anything lost shows as another step, a cut or a
// difference far above rounding (16 digits in the record already moved a
// near-critical example's gas rate by 1 %).
//
// Each example stops after a phase change (gas appearing in or leaving a
// block) where it has one, and two variants stop after a well switched to
// its bottom-hole pressure limit earlier in the same control interval, on
// the compositional route and in the black-oil equations. Default solver
// options, as a user runs; one and two processes. The resumed run also
// leaves the day-0 VTK files as the first run wrote them (DECISIONS 28).
//
// Cost: 14 resumes x 3 runs on each process count, about 35 s on one
// process and 45 s on two in the bounds-checked test build.
struct Resume {
  std::string name;     // test name
  std::string example;  // folder of cases/
  Reports reports;      // report times of the CI-sized schedule, the first 0
  double stop = 0.0;    // the report time where the first run stops
  enum class Before { nothing, phase_change, well_switch } before = Before::nothing;
  CaseEdit edit;  // a variant's change of the example (JSON cases)
};

using Before = Resume::Before;

// The producer (well 2) held to an oil rate it cannot keep: it reaches the
// lowest bottom-hole pressure and switches to it.
CaseEdit producer_out_of_reach(double target) {
  return [target](nlohmann::ordered_json& doc) {
    auto& producer = doc["wellcons"]["schedule"][1];
    producer["wsop"] = "QOSC";
    producer["vlsp"] = target;  // stb/d
  };
}

const std::vector<Resume>& resumes() {
  static const std::vector<Resume> table = {
      {"BlackOilRoute", "blackoil-route-waterflood", {0, 30, 91}, 30, Before::phase_change, {}},
      {"BlackOilRouteSwitchedProducer",
       "blackoil-route-waterflood",
       {0, 30, 91},
       30,
       Before::well_switch,
       producer_out_of_reach(40000.0)},
      {"BlackOil", "blackoil-waterflood", {0, 30, 91}, 30, Before::phase_change, {}},
      {"BlackOilKeyword", "blackoil-waterflood-keyword", {0, 30, 91}, 30, Before::phase_change, {}},
      // Gas first appears in a block between day 30 and day 91.
      {"CompositionalEosV2",
       "compositional-eos-v2",
       {0, 30, 91, 182},
       91,
       Before::phase_change,
       {}},
      {"CompositionalGasInjection",
       "compositional-gas-injection",
       {0, 30, 91, 182},
       91,
       Before::phase_change,
       {}},
      // Gas appears in the injector's block within the first day.
      {"CompositionalGasLine", "compositional-gas-line", {0, 1, 2}, 1, Before::phase_change, {}},
      {"CompositionalSwitchedProducer",
       "compositional-gas-injection",
       {0, 30, 45, 90},
       45,
       Before::well_switch,
       producer_out_of_reach(50000.0)},
      {"CornerPointSheared", "cornerpoint-sheared", {0, 30, 91}, 30, Before::phase_change, {}},
      {"CornerPoint", "cornerpoint-waterflood", {0, 30, 91}, 30, Before::phase_change, {}},
      {"Foam", "foam-coinjection", {0, 50, 100}, 50, Before::phase_change, {}},
      {"Polymer", "polymer-flood", {0, 50, 100}, 50, Before::nothing, {}},
      {"Thermal", "thermal-hot-water-flood", {0, 50, 100}, 50, Before::nothing, {}},
      {"Tracer", "tracer-line", {0, 50, 100}, 50, Before::nothing, {}},
  };
  return table;
}

TEST(ExampleCases, EveryExampleHasAResume) {
  for (const fs::path& example : example_folders()) {
    const std::string name = example.filename().string();
    const bool listed = std::any_of(resumes().begin(), resumes().end(),
                                    [&](const Resume& r) { return r.example == name; });
    EXPECT_TRUE(listed) << name << ": add it to the table of resumes";
  }
}

// Gas present (saturation above 1e-9) in some block at report `row` and not
// at day 0, or the reverse: the gas saturation table of the compositional
// route (SATGAS.txt, a time column first) or of the black-oil equations
// (SG.txt, no time column), one row per report time.
bool gas_appeared_or_left(const std::string& results, std::size_t row) {
  const bool black_oil = fs::exists(results + "SG.txt");
  const ResultTable gas = read_result_table(results + (black_oil ? "SG.txt" : "SATGAS.txt"));
  if (gas.rows.size() <= row) return false;
  const std::size_t first = black_oil ? 0 : 1;
  for (std::size_t b = first; b < gas.rows[0].size(); ++b) {
    if ((gas.rows[0][b] > 1e-9) != (gas.rows[row].at(b) > 1e-9)) return true;
  }
  return false;
}

// The result tables of a folder: every .txt file of Data/Results.
std::vector<std::string> result_tables(const std::string& results) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(results)) {
    if (entry.path().extension() == ".txt") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ExampleResumes : public testing::TestWithParam<std::tuple<Resume, int>> {};

TEST_P(ExampleResumes, TakeTheUninterruptedRunsSteps) {
  const auto& [resume, processes] = GetParam();
  const fs::path example = fs::path(FIMRES_SOURCE_DIR) / "cases" / resume.example;
  ASSERT_TRUE(fs::is_directory(example)) << example;
  const auto stop_at = std::find(resume.reports.begin(), resume.reports.end(), resume.stop);
  ASSERT_TRUE(stop_at != resume.reports.end() && stop_at + 1 != resume.reports.end() &&
              stop_at != resume.reports.begin())
      << "the stop must be a report time in the middle of the schedule";
  const std::size_t stop_row = static_cast<std::size_t>(stop_at - resume.reports.begin());
  const Reports first_part(resume.reports.begin(), stop_at + 1);
  const std::string tag = resume.name + "-np" + std::to_string(processes);

  const std::string whole = cut_example(example, "whole-" + tag, resume.reports, resume.edit);
  const std::string work = cut_example(example, "resumed-" + tag, first_part, resume.edit);
  ASSERT_FALSE(HasFailure());
  const RunResult uninterrupted = run_fimres(whole, processes, 300);
  ASSERT_EQ(uninterrupted.status, 0) << uninterrupted.output;
  const RunResult first = run_fimres(work, processes, 300);
  ASSERT_EQ(first.status, 0) << first.output;
  const std::string results = work + "/Data/Results/";
  switch (resume.before) {
    case Before::phase_change:
      EXPECT_TRUE(gas_appeared_or_left(whole + "/Data/Results/", stop_row))
          << "no phase change before the stop: stop later";
      break;
    case Before::well_switch:
      EXPECT_NE(first.output.find("has reached"), std::string::npos)
          << "no well switch before the stop: " << first.output;
      break;
    case Before::nothing:
      break;
  }

  // The user guide's recipe: the restart file to the input folder, restart on,
  // the whole schedule.
  fs::copy_file(results + "Restart.rst", work + "/Data/Input/Restart.rst",
                fs::copy_options::overwrite_existing);
  const fs::path json_case = work + "/Data/Input/Solver.json";
  if (fs::exists(json_case)) {
    ASSERT_TRUE(cut_json_case(json_case, resume.reports, /*restart=*/true));
  } else {
    ASSERT_TRUE(
        cut_keyword_case(work + "/Data/Input/Solver.dat", resume.reports, /*restart=*/true));
  }
  std::vector<std::pair<fs::path, std::string>> day_0;
  for (const auto& entry : fs::directory_iterator(results)) {
    const std::string file = entry.path().filename().string();
    if (file.size() > 6 && file.ends_with("_0.vtk"))
      day_0.emplace_back(entry.path(), contents(entry.path()));
  }
  EXPECT_GE(day_0.size(), 2u) << "the reservoir and at least one well";
  const RunResult resumed = run_fimres(work, processes, 300);
  ASSERT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_EQ(resumed.output.find("start at zero"), std::string::npos) << resumed.output;
  for (const auto& [file, text] : day_0) {
    EXPECT_TRUE(contents(file) == text) << file << " was written again by the resumed run";
  }

  // The steps after the stop.
  const ResultTable whole_log = read_solver_log(whole + "/Data/Results/Solver.log");
  const ResultTable resumed_log = read_solver_log(results + "Solver.log");
  const std::vector<std::string> step_columns = {"TIME STEP", "TIME [Days]", "Dt [Days]", "Cut [-]",
                                                 "Newt It"};
  std::vector<std::vector<double>> after_stop;
  for (const auto& row : whole_log.rows) {
    if (row.at(whole_log.index_of("TIME [Days]")) <= resume.stop) continue;
    after_stop.emplace_back();
    for (const auto& head : step_columns)
      after_stop.back().push_back(row.at(whole_log.index_of(head)));
  }
  ASSERT_GE(after_stop.size(), 2u) << "too few steps after the stop to compare";
  ASSERT_EQ(resumed_log.rows.size(), after_stop.size());
  for (std::size_t r = 0; r < after_stop.size(); ++r) {
    for (std::size_t k = 0; k < step_columns.size(); ++k) {
      EXPECT_EQ(resumed_log.rows[r].at(resumed_log.index_of(step_columns[k])), after_stop[r][k])
          << "step " << r + 1 << " after the stop, " << step_columns[k];
    }
  }

  // Every result table: the resumed run writes the rows from its restart
  // time on (the field tables that row too), the last rows of the
  // uninterrupted run's table.
  const std::vector<std::string> tables = result_tables(whole + "/Data/Results");
  EXPECT_EQ(result_tables(results), tables);
  int wells = 0;
  for (const std::string& file : tables) {
    SCOPED_TRACE(file);
    wells += file.starts_with("Well_") ? 1 : 0;
    const ResultTable a = read_result_table(results + file);
    const ResultTable b = read_result_table(whole + "/Data/Results/" + file);
    ASSERT_EQ(a.heads, b.heads);
    ASSERT_LE(a.rows.size(), b.rows.size());
    const std::size_t offset = b.rows.size() - a.rows.size();
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
      const auto& x = a.rows[r];
      const auto& y = b.rows[offset + r];
      ASSERT_EQ(x.size(), y.size()) << "row " << r;
      for (std::size_t k = 0; k < x.size(); ++k) {
        EXPECT_LE(std::abs(x[k] - y[k]), 1e-12 * std::max(std::abs(x[k]), std::abs(y[k])))
            << "row " << r << ", "
            << (k < a.heads.size() ? a.heads[k] : "column " + std::to_string(k + 1)) << ": resumed "
            << x[k] << ", uninterrupted " << y[k];
      }
    }
  }
  EXPECT_GE(wells, 1);
  if (!HasFailure()) {
    fs::remove_all(whole);
    fs::remove_all(work);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleResumes,
                         testing::Combine(testing::ValuesIn(resumes()), testing::Values(1, 2)),
                         [](const testing::TestParamInfo<ExampleResumes::ParamType>& info) {
                           const int processes = std::get<1>(info.param);
                           return std::get<0>(info.param).name +
                                  process_count_name(
                                      testing::TestParamInfo<int>(processes, info.index));
                         });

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

// The report's block fields of output.json, by report and key: the values
// rank 0 gathered from every process before it wrote them.
std::vector<std::pair<std::string, std::vector<double>>> reported_fields(const std::string& work) {
  std::ifstream in(work + "/Data/Results/output.json");
  const nlohmann::json levels = nlohmann::json::parse(in);
  std::vector<std::pair<std::string, std::vector<double>>> fields;
  for (std::size_t t = 0; t < levels.size(); ++t) {
    for (const auto& [key, value] : levels[t].items()) {
      fields.emplace_back("report " + std::to_string(t) + " " + key, std::vector<double>{});
      agreement_detail::numbers_of(value, fields.back().second);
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

TEST(ExampleCasesFourProcesses, EveryExampleAgreesOnOneTwoAndFourProcessesAtItsOwnTolerances) {
  struct Run {
    std::string name;
    fs::path example;
    Reports reports;
    CaseEdit edit;
  };
  std::vector<Run> runs;
  for (const fs::path& example : example_folders()) {
    runs.push_back({example.filename().string(), example, {0.0, 1.0}, {}});
  }
  runs.push_back({"blackoil-waterflood, producer out of reach",
                  fs::path(FIMRES_SOURCE_DIR) / "cases/blackoil-waterflood",
                  {0.0, 10.0, 30.0},
                  producer_out_of_reach(40000.0)});
  for (const Run& r : runs) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> works;
    std::vector<std::string> outputs;
    for (const int processes : {1, 2, 4}) {
      SCOPED_TRACE(std::to_string(processes) + " process(es)");
      works.push_back(cut_example(r.example, "own-np" + std::to_string(processes) + "-" + r.example.filename().string(),
                                  r.reports, r.edit));
      if (HasFailure()) return;
      const RunResult run = run_fimres(works.back(), processes, 300);
      ASSERT_FALSE(run.timed_out) << run.output;
      ASSERT_EQ(run.status, 0) << run.output;
      outputs.push_back(run.output);
    }
    if (r.edit) {
      EXPECT_NE(outputs[0].find("has reached"), std::string::npos) << "no well switched";
    }
    for (std::size_t k = 1; k < works.size(); ++k) {
      SCOPED_TRACE(k == 1 ? "2 processes" : "4 processes");
      expect_agreement_within_case_tolerances(works[0], outputs[0], works[k], outputs[k]);
    }
    if (!HasFailure()) {
      for (const auto& work : works) fs::remove_all(work);
    }
  }
}

}  // namespace
}  // namespace fimres::testing_runs
