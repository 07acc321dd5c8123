// Keyword-file twins run to the end of their schedules. A keyword case file
// (Data/Input/Solver.dat) and the JSON case file it was written from read to
// the same shared state (checked field by field, with no field excepted, by
// KeywordTwin.WaterfloodSectionsGiveTheJsonState and
// KeywordCmpTwin.GasInjectionFluidGivesTheJsonState), so a run of each is
// the same computation: every result file the two runs write (step and
// tolerance logs, field and well tables, restart file, JSON documents, VTK
// files) is byte for byte the same, apart from the lines that carry the
// run's start date and time. Any difference is a value one reader sets and
// the other does not, or sets differently.
//
// The pairs, each over its whole schedule (reports at 0, 30, 91, 182 and 365
// days), at the case's own Newton tolerances with the linear solver run
// tight (the two runs take the same steps whatever the tolerances; the
// tight solve keeps the comparison off the solver's rounding):
// - cases/blackoil-waterflood-keyword beside cases/blackoil-waterflood (the
//   pseudo-compositional route of a black-oil case);
// - tests/cases/compositional-gas-injection-keyword beside
//   tests/cases/compositional-proparray, the gas-injection case with its
//   initial state block by block and tabular rock-fluid data (the form the
//   keyword file can give);
// - the waterflood pair with the producer set to 4000 psia from day 91: the
//   keyword file's interval from day 91 lists the producer alone, the JSON
//   case changes it by a change entry. The injector, left out of the
//   interval, keeps its controls as the entry keeps the keys it leaves out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "blackoil_case.hpp"
#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;

// Every file under `folder` by its path relative to it, as its bytes.
std::map<std::string, std::string> result_files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(entry.path(), folder).string()] = bytes.str();
  }
  return files;
}

// The bytes split at every newline, the newlines kept, so that joining the
// pieces gives the file back.
std::vector<std::string> pieces(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t begin = 0;
  while (begin < bytes.size()) {
    const std::size_t end = bytes.find('\n', begin);
    const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
    out.push_back(bytes.substr(begin, next - begin));
    begin = next;
  }
  return out;
}

// The line of the run's start date and time, the one a twin may differ in.
bool start_clock_line(const std::string& line) {
  return line.find("Date and Time of Start of Run") != std::string::npos;
}

// The differences of two result folders: files only one holds, and the
// first differing line of each file both hold.
std::vector<std::string> result_differences(const std::string& json_results,
                                            const std::string& keyword_results) {
  const auto left = result_files(json_results);
  const auto right = result_files(keyword_results);
  std::vector<std::string> found;
  for (const auto& [name, bytes] : left) {
    const auto other = right.find(name);
    if (other == right.end()) {
      found.push_back(name + ": only in the JSON run");
      continue;
    }
    if (bytes == other->second) continue;
    const std::vector<std::string> lines = pieces(bytes);
    const std::vector<std::string> twin = pieces(other->second);
    if (lines.size() != twin.size()) {
      found.push_back(name + ": " + std::to_string(lines.size()) + " lines against " +
                      std::to_string(twin.size()));
      continue;
    }
    for (std::size_t n = 0; n < lines.size(); ++n) {
      if (lines[n] == twin[n] || (start_clock_line(lines[n]) && start_clock_line(twin[n]))) {
        continue;
      }
      found.push_back(name + " line " + std::to_string(n + 1) + ":\n  " + lines[n] + "  " +
                      twin[n]);
      break;
    }
  }
  for (const auto& [name, bytes] : right) {
    if (left.count(name) == 0) found.push_back(name + ": only in the keyword run");
  }
  return found;
}

struct Twin {
  const char* name;
  const char* json_case;     // reference case name (cases/ or tests/cases/)
  const char* keyword_case;  // the keyword file, from the source root
  // A change of both: applied to the JSON document, and `keyword_lines`
  // put into the keyword file after the line `keyword_after`.
  void (*json_change)(nlohmann::ordered_json&) = nullptr;
  const char* keyword_after = nullptr;
  const char* keyword_lines = nullptr;
};

// The waterflood's producer at 4000 psia from day 91.
void producer_at_4000_from_day_91(nlohmann::ordered_json& doc) {
  doc["wellcons"]["timechange"] = {0.0, 91.0};
  doc["wellcons"]["schedule"].push_back({{"well", 2}, {"time", 91.0}, {"vlsp", 4000.0}});
}

const char* producer_block_at_4000 =
    "WELL      2\nTYPE      PRODUCER\nPHASE     OIL\nRADIUS    0.25        ft\nSKIN      0.0\n"
    "MODE      BHFP\nSCHEDULE  CON\nVALUE     4000.0      psia\nNPERF     1\n10 10 1\n";

// The keyword file with `lines` after the line `after`.
std::string keyword_file(const Twin& twin) {
  std::ifstream in(fs::path(FIMRES_SOURCE_DIR) / twin.keyword_case);
  std::ostringstream text;
  text << in.rdbuf();
  std::string file = text.str();
  if (twin.keyword_after != nullptr) {
    const std::size_t at = file.find(std::string(twin.keyword_after) + "\n");
    EXPECT_NE(at, std::string::npos) << twin.keyword_after;
    if (at != std::string::npos) {
      file.insert(at + std::string(twin.keyword_after).size() + 1, twin.keyword_lines);
    }
  }
  return file;
}

class KeywordTwinRuns : public ::testing::TestWithParam<Twin> {};

TEST_P(KeywordTwinRuns, WholeScheduleGivesTheJsonResultFiles) {
  const Twin& twin = GetParam();
  std::ifstream in(test_cases::reference_case(twin.json_case));
  auto doc = nlohmann::ordered_json::parse(in);
  if (twin.json_change != nullptr) twin.json_change(doc);
  const FinishedRun json = run_case(doc, std::string("twin-json-") + twin.name);

  const FinishedRun keyword{make_work_folder(std::string("twin-keyword-") + twin.name)};
  fs::create_directories(keyword.folder + "/Data/Input");
  std::ofstream(keyword.folder + "/Data/Input/Solver.dat") << keyword_file(twin);
  const RunResult run = run_fimres(keyword.folder, 1, 600, tight_linear_solver);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;

  // Both ran the whole schedule: the last report is at 365 days.
  const ResultTable pressures = read_result_table(keyword.results() + "PRES.txt");
  ASSERT_FALSE(pressures.rows.empty());
  EXPECT_EQ(pressures.column("TIME"), (std::vector<double>{0.0, 30.0, 91.0, 182.0, 365.0}));
  for (const char* file : {"Solver.log", "Well_2.txt", "Restart.rst", "wells.json",
                           "Reservoir_4.vtk"}) {
    EXPECT_TRUE(fs::exists(json.results() + file)) << file;
  }
  for (const std::string& d : result_differences(json.results(), keyword.results())) {
    ADD_FAILURE() << d;
  }
  if (!HasFailure()) {
    fs::remove_all(json.folder);
    fs::remove_all(keyword.folder);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, KeywordTwinRuns,
    ::testing::Values(Twin{"waterflood", "blackoil-waterflood",
                           "cases/blackoil-waterflood-keyword/Data/Input/Solver.dat"},
                      Twin{"gas_injection", "compositional-proparray",
                           "tests/cases/compositional-gas-injection-keyword/Data/Input/Solver.dat"},
                      Twin{"interval_of_one_well", "blackoil-waterflood",
                           "cases/blackoil-waterflood-keyword/Data/Input/Solver.dat",
                           producer_at_4000_from_day_91, "TIME      91.0", producer_block_at_4000}),
    [](const ::testing::TestParamInfo<Twin>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fimres::testing_runs
