// Every example of cases/ (the folders the README tells a user to run with
// scripts/run-case) is read, set up and advanced by the program: each is
// copied as it is, with its report times cut to one day, and run on one
// process. It must end with status 0 (its initial state passes the check
// before the first step, without the warning of a block above the fluid
// description's pressure range), log at least one accepted time step and leave output.json with the start
// and the one-day report. The full runs are the family tests' business
// (and the README lists how long each example takes); this test catches an
// example that no longer reads or starts after a change to a reader, a
// default or a check.
//
// The folders are listed from the disk, so a new example is covered without
// a change here. A JSON case gets "wellcons.timeimp" [0, 1]; a keyword case
// keeps its first TIME record and gets "TIME 1.0" in place of the later
// ones. Every example has one control interval starting at day 0, which is
// what makes this cut valid; an example with later control intervals fails
// here with a message asking to extend the cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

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

TEST(ExampleCases, EveryExampleReadsSetsUpAndRunsItsFirstDay) {
  const std::vector<fs::path> folders = example_folders();
  ASSERT_GE(folders.size(), 10u) << "the examples of cases/ are missing";
  for (const fs::path& example : folders) {
    const std::string name = example.filename().string();
    SCOPED_TRACE(name);
    const std::string work = make_work_folder("example-" + name);
    fs::copy(example, work, fs::copy_options::recursive);
    fs::create_directories(work + "/Data/Results");
    const fs::path json_case = work + "/Data/Input/Solver.json";
    const fs::path keyword_case = work + "/Data/Input/Solver.dat";
    if (fs::exists(json_case)) {
      ASSERT_TRUE(cut_json_case(json_case)) << "more than one control interval: extend the cut";
    } else {
      ASSERT_TRUE(fs::exists(keyword_case)) << "no Data/Input/Solver.json or Solver.dat";
      ASSERT_TRUE(cut_keyword_case(keyword_case)) << "more than one control interval: extend the cut";
    }

    const RunResult run = run_fimres(work, 1, 300);
    EXPECT_FALSE(run.timed_out) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    // Its initial state lies within what its fluid description covers.
    EXPECT_EQ(run.output.find("the initial oil pressure"), std::string::npos) << run.output;
    EXPECT_GE(accepted_steps(work + "/Data/Results/Solver.log"), 1);
    std::ifstream output_json(work + "/Data/Results/output.json");
    ASSERT_TRUE(output_json.good());
    const nlohmann::json levels = nlohmann::json::parse(output_json);  // strict: throws on a fault
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_DOUBLE_EQ(levels[1].at("TIME").get<double>(), 1.0);
    if (!HasFailure()) fs::remove_all(work);
  }
}

}  // namespace
}  // namespace fimres::testing_runs
