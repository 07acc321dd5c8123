// The program on a keyword case file, on 1 and 2 processes: a faulty case
// stops every process with exit status 1 and prints its message once.
//
// The keyword twin of the waterflood example runs to the JSON example's
// results: the same steps, the same values at every report time, and every
// result file byte for byte the same apart from the line that carries the
// run's start date and time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../runs/blackoil_case.hpp"
#include "../runs/run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

struct KeywordStop {
  std::string name;
  std::string text;
  std::string message;
  int status;
};

class KeywordCaseRun : public ::testing::TestWithParam<int> {};

TEST_P(KeywordCaseRun, StopsEndEveryProcess) {
  const std::string initialset =
      "INITIALSET\nFLOWMODEL BOM\nSIMULATION SINGLE\nWORKUNITS SI\nMATPRINT NOT\n"
      "CONSOLE NOT\nRESTART NOT\nOUTRES    PRES\nOUTWELL   BHFP\n";
  const KeywordStop cases[] = {
      {"noeof", initialset, "Data/Input/Solver.dat ends without the record EOF", 1},
      {"twice", initialset + initialset + "EOF\n",
       "Data/Input/Solver.dat, line 10: the section INITIALSET is given a second time", 1},
      {"units",
       "INITIALSET\nFLOWMODEL BOM\nSIMULATION SINGLE\nWORKUNITS METRIC\nMATPRINT NOT\n"
       "CONSOLE NOT\nRESTART NOT\nOUTRES    PRES\nOUTWELL   BHFP\nEOF\n",
       "Data/Input/Solver.dat, line 4: workunits \"METRIC\" is not one of", 1},
      {"late well block",
       initialset + "RESERVOIR\nGRID CART 1 1 1\nVTKDIR 'out/'\nVTKNAME Res\n"
                    "DX CONS\n1\nDY CONS\n1\nDZ CONS\n1\nTOPS CONS\n100\n"
                    "PERMI CONS\n1\nPERMJ CONS\n1\nPERMK CONS\n1\nPOR CONS\n0.2\n"
                    "ACTIVE CONS\n1\nUNITS CONS\n1\nCP 0\nPRP 1\nDENM 2000\n"
                    "WELLCONS\nWELL 1\nT PRODUCER\nP OIL\nR 0.1\nS 0\nM BHFP\nK CON\nV 10\n"
                    "N 1\n1 1 1\nTIME 0\nTIME 1\nEND WELLCONS\nEOF\n",
       "Data/Input/Solver.dat, line 38: the block of well 1 comes before the first TIME record", 1},
      {"initial property",
       initialset + "RESERVOIR\nGRID CART 1 1 1\nVTKDIR 'out/'\nVTKNAME Res\n"
                    "DX CONS\n1\nDY CONS\n1\nDZ CONS\n1\nTOPS CONS\n100\n"
                    "PERMI CONS\n1\nPERMJ CONS\n1\nPERMK CONS\n1\nPOR CONS\n0.2\n"
                    "ACTIVE CONS\n1\nUNITS CONS\n1\nCP 0\nPRP 1\nDENM 2000\n"
                    "INITCOND\nPROPARRAY\nPO CONS\n100\nSO CONS\n0.8\nSW CONS\n0.2\nEOF\n",
       "Data/Input/Solver.dat, line 41: the initial-condition property \"SO\" is not one of PO, "
       "SG, SW",
       1},
  };
  for (const KeywordStop& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string work = make_work_folder("keyword-" + c.name);
    std::filesystem::create_directories(work + "/Data/Input");
    std::ofstream(work + "/Data/Input/Solver.dat") << c.text;
    const RunResult run = run_fimres(work, GetParam());
    EXPECT_FALSE(run.timed_out) << run.output;
    EXPECT_EQ(run.status, c.status) << run.output;
    const auto first = run.output.find(c.message);
    EXPECT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(first, run.output.rfind(c.message)) << run.output;  // printed by rank 0 alone
    std::filesystem::remove_all(work);
  }
}

INSTANTIATE_TEST_SUITE_P(Processes, KeywordCaseRun, ::testing::Values(1, 2));

// Every file under `folder`, by its path relative to it, as lines.
std::map<std::string, std::vector<std::string>> result_files(const std::filesystem::path& folder) {
  std::map<std::string, std::vector<std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    files[std::filesystem::relative(entry.path(), folder).string()] = std::move(lines);
  }
  return files;
}

// The line of the run's start date and time, the one a twin may differ in.
bool start_clock_line(const std::string& line) {
  return line.find("Date and Time of Start of Run") != std::string::npos;
}

// The differences of two result folders: files only one holds, and the
// first differing line of each file both hold.
std::vector<std::string> result_differences(const std::string& a, const std::string& b) {
  const auto left = result_files(a);
  const auto right = result_files(b);
  std::vector<std::string> found;
  for (const auto& [name, lines] : left) {
    const auto other = right.find(name);
    if (other == right.end()) {
      found.push_back(name + ": only in the JSON run");
      continue;
    }
    const std::vector<std::string>& twin = other->second;
    if (lines.size() != twin.size()) {
      found.push_back(name + ": " + std::to_string(lines.size()) + " lines against " +
                      std::to_string(twin.size()));
      continue;
    }
    for (std::size_t n = 0; n < lines.size(); ++n) {
      if (lines[n] == twin[n] || (start_clock_line(lines[n]) && start_clock_line(twin[n]))) {
        continue;
      }
      found.push_back(name + " line " + std::to_string(n + 1) + ":\n  " + lines[n] + "\n  " +
                      twin[n]);
      break;
    }
  }
  for (const auto& [name, lines] : right) {
    if (left.count(name) == 0) found.push_back(name + ": only in the keyword run");
  }
  return found;
}

TEST(KeywordTwinRuns, WaterfloodGivesTheJsonResults) {
  const FinishedRun json = run_case(blackoil_waterflood(), "twin-json");

  const FinishedRun keyword{make_work_folder("twin-keyword")};
  std::filesystem::create_directories(keyword.folder + "/Data/Input");
  std::filesystem::copy_file(std::filesystem::path(FIMRES_SOURCE_DIR) /
                                 "cases/blackoil-waterflood-keyword/Data/Input/Solver.dat",
                             keyword.folder + "/Data/Input/Solver.dat");
  const RunResult run = run_fimres(keyword.folder, 1, 120, tight_linear_solver);
  ASSERT_EQ(run.status, 0) << run.output;

  // The two runs write the same files, the step and report tables among them.
  EXPECT_TRUE(std::filesystem::exists(json.results() + "Solver.log"));
  for (const std::string& d : result_differences(json.results(), keyword.results())) {
    ADD_FAILURE() << d;
  }
  std::filesystem::remove_all(json.folder);
  std::filesystem::remove_all(keyword.folder);
}

// The compositional pair, run to its first report time (30 days).
TEST(KeywordTwinRuns, CompositionalPairToTheFirstReport) {
  std::ifstream in(test_cases::reference_case("compositional-proparray"));
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
  doc["wellcons"]["timeimp"] = {0.0, 30.0};
  const FinishedRun json = run_case(doc, "twin-cmp-json");

  std::ifstream dat(std::filesystem::path(FIMRES_SOURCE_DIR) /
                    "tests/cases/compositional-gas-injection-keyword/Data/Input/Solver.dat");
  std::ostringstream text;
  for (std::string line; std::getline(dat, line);) {
    // The report times after the first one past 0 go.
    if (line.rfind("TIME", 0) == 0 && line.find("30.0") == std::string::npos &&
        line.find(" 0.0") == std::string::npos) {
      continue;
    }
    text << line << "\n";
  }
  const FinishedRun keyword{make_work_folder("twin-cmp-keyword")};
  std::filesystem::create_directories(keyword.folder + "/Data/Input");
  std::ofstream(keyword.folder + "/Data/Input/Solver.dat") << text.str();
  const RunResult run = run_fimres(keyword.folder, 1, 300, tight_linear_solver);
  ASSERT_EQ(run.status, 0) << run.output;

  EXPECT_TRUE(std::filesystem::exists(json.results() + "Solver.log"));
  for (const std::string& d : result_differences(json.results(), keyword.results())) {
    ADD_FAILURE() << d;
  }
  std::filesystem::remove_all(json.folder);
  std::filesystem::remove_all(keyword.folder);
}

}  // namespace
}  // namespace fimres::testing_runs
