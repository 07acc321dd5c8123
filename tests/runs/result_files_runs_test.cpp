// Whole runs and the result files they leave.
//
// - Every tab-separated table of a run (the Well and Wells_KVR tables, the
//   perforation tables, the per-keyword field tables) has a head cell for
//   each cell of each of its rows: a species case (the tracer line of
//   species_tracer_case.hpp) and a foam case (the co-injection line of
//   foam_case.hpp), each asking for every well and reservoir result the case
//   reference lists and for one name that gives no result. Every field
//   table of those names is in output.json and the VTK files as well
//   (field_documents.hpp).
// - A report whose VTK files cannot be written (the disk is full under the
//   temporary name of a well file) stops the run with status 2, naming the
//   file: the file of the same name that an earlier run left stays as it
//   was, the files of the earlier reports stay whole, and no temporary file
//   is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "field_documents.hpp"
#include "foam_case.hpp"
#include "run_helpers.hpp"
#include "species_tracer_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

std::vector<std::string> lines_of(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The cells of a table line: the fields between its tabs. A last field of
// blanks only (what follows the last tab, or the closing blank of a field
// table's line) is no cell.
std::size_t cells_of(const std::string& line) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == '\t') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (fields.back().find_first_not_of(' ') == std::string::npos) fields.pop_back();
  return fields.size();
}

// Every result and one name that gives none.
void ask_for_every_result(Json& doc) {
  doc["initialset"]["outwell"] =
      Json::array({"BHFP", "BHFT", "API", "CMAC", "CMPHRATE", "CMRATE", "GLOBALZ", "PHRCAC",
                   "PHRCRATE", "PHSCAC", "PHSCRATE", "VISC", "QOSC", "QGSC", "QWSC", "QOAC",
                   "QGAC", "QWAC", "NOSUCHNAME"});
  doc["initialset"]["outres"] =
      Json::array({"PRES", "SO", "SG", "SW", "SAT", "MOLARFRAC", "MOLES", "TEMP", "DENS", "MOLW",
                   "VISC", "PERMI", "POR", "TENTH", "PHENTH", "HEATLOSS", "NOSUCHNAME"});
}

struct TablesCase {
  const char* name;
  Json (*make)();
  std::vector<std::string> kvr_heads;  // species heads Wells_KVR must hold
};

Json tracer() {
  Json doc = tracer_case(false, {0.0, 50.0, 100.0});
  ask_for_every_result(doc);
  return doc;
}

Json foam() {
  Json doc = foam_case(false, true, {0.0, 10.0, 20.0});
  ask_for_every_result(doc);
  doc["com"]["foam"]["initialset"]["outwell"] = Json::array({"QFTEXT", "QFTEXTAC", "NOSUCHNAME"});
  return doc;
}

class ResultTables : public testing::TestWithParam<TablesCase> {};

TEST_P(ResultTables, EveryRowHasAHeadCellForEachOfItsCells) {
  const TablesCase& c = GetParam();
  const std::string work = case_folder(std::string("tables_") + c.name, c.make().dump(1));
  const RunResult run = run_fimres(work, 1, 600);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;

  int tables = 0;
  int rows = 0;
  for (const auto& entry : fs::directory_iterator(work + "/Data/Results")) {
    if (entry.path().extension() != ".txt") continue;
    const auto lines = lines_of(entry.path());
    // Tables head their columns with tab-ended cells; the other text files
    // (species and black-oil field records) have no tab in their first line.
    if (lines.empty() || lines[0].find('\t') == std::string::npos) continue;
    ++tables;
    const std::string name = entry.path().filename().string();
    const std::size_t heads = cells_of(lines[0]);
    for (std::size_t n = 1; n < lines.size(); ++n) {
      if (lines[n].find_first_not_of(' ') == std::string::npos) continue;
      ++rows;
      EXPECT_EQ(cells_of(lines[n]), heads) << name << " line " << n + 1 << ": " << lines[n]
                                           << "\nunder the head: " << lines[0];
    }
  }
  EXPECT_GE(tables, 10);
  EXPECT_GT(rows, 0);
  const auto kvr = lines_of(work + "/Data/Results/Wells_KVR.txt");
  ASSERT_FALSE(kvr.empty());
  EXPECT_GT(kvr.size(), 1u) << "Wells_KVR has no rows";
  for (const std::string& head : c.kvr_heads) {
    EXPECT_NE(kvr[0].find(head + "\t"), std::string::npos) << head << " in " << kvr[0];
  }
  EXPECT_EQ(kvr[0].find("NOSUCHNAME"), std::string::npos) << kvr[0];
  // PRES, TEMP, PERMI, POR and SAT, DENS, MOLW, VISC of three phases.
  EXPECT_EQ(expect_field_tables_in_json_and_vtk(work + "/Data/Results"), 16);
  fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultTables,
    testing::Values(TablesCase{"species", tracer, {"QTRACER_WAT", "QTRACER_WATAC"}},
                    TablesCase{"foam", foam, {"QFOAMER_WAT", "QFOAMER_WATAC"}}),
    [](const testing::TestParamInfo<TablesCase>& info) { return std::string(info.param.name); });

TEST(VtkFilesOfARun, AReportThatCannotBeWrittenStopsTheRunAndLeavesOldOrWholeFiles) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string work =
      case_folder("vtk_disk_full", tracer_case(false, {0.0, 50.0, 100.0}).dump(1));
  const std::string results = work + "/Data/Results/";
  fs::create_directories(results);
  // The day-50 reservoir file of an earlier run, and a disk that is full
  // under the temporary name of the day-50 well file of well 1 (a device, not
  // a file: the set-up's removal of stale temporary files leaves it).
  const std::string old_reservoir = "# the earlier run's reservoir file\n";
  std::ofstream(results + "Reservoir_1.vtk") << old_reservoir;
  fs::create_symlink("/dev/full", results + "Well1_1.vtk.part");
  const RunResult run = run_fimres(work, 1, 300);
  ASSERT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("Data/Results/Well1_1.vtk"), std::string::npos) << run.output;

  // The day-50 report left the earlier file as it was and nothing of its own.
  std::ifstream in(results + "Reservoir_1.vtk");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old_reservoir);
  EXPECT_FALSE(fs::exists(results + "Well1_1.vtk"));
  EXPECT_FALSE(fs::exists(results + "Well2_1.vtk"));
  for (const auto& entry : fs::directory_iterator(results)) {
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
  }
  // The day-0 report's files are whole: each ends with the line of its last
  // array, one value of 24 characters per cell.
  const auto reservoir = lines_of(results + "Reservoir_0.vtk");
  ASSERT_FALSE(reservoir.empty());
  EXPECT_EQ(reservoir.front(), "# vtk DataFile Version 4.0");
  EXPECT_EQ(reservoir.back().size(), 24u * tracer_cells) << reservoir.back();
  for (const char* well : {"Well1_0.vtk", "Well2_0.vtk"}) {
    const auto lines = lines_of(results + well);
    ASSERT_FALSE(lines.empty()) << well;
    EXPECT_EQ(lines.back().size(), 24u * 12) << well;
  }
  fs::remove_all(work);
}

}  // namespace
}  // namespace fimres::testing_runs
