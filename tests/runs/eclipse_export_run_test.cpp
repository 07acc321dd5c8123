// A black-oil waterflood resumed in the black-oil equations leaves its
// ECLIPSE-format files, and opm-common's readers (python3-opm-common through
// /usr/bin/python3, tests/output/eclipse_reader_check.py) open all four:
// the grid of the 10 x 10 x 3 case (Odeh 1981), restart steps at the start
// and at the report time with PRESSURE equal to the restart file's oil
// pressures in psi, and a summary whose TIME is the report times in days.
//
// The restart file is written by hand with a blank layout line, which
// resumes in the black-oil equations: oil pressure 300 bar, no gas, water at
// its connate 0.12 in every block. While the build stops such a run with
// "not built yet" (the black-oil restart reader or time loop), the test is
// skipped with the program's line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double psi_per_bar = 14.50377368927002;  // FIELD presconv

json read_with_opm(const std::string& kind, const std::string& file) {
  const fs::path script = fs::path(FIMRES_SOURCE_DIR) / "tests/output/eclipse_reader_check.py";
  const std::string command =
      "/usr/bin/python3 '" + script.string() + "' " + kind + " '" + file + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return json{{"error", "popen failed"}};
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  if (pclose(pipe) != 0) return json{{"error", output}};
  return json::parse(output);
}

// One block-array record of 300 equal values, each two blanks and 23 columns.
std::string record(double value) {
  std::string line;
  char field[32];
  for (int b = 0; b < 300; ++b) {
    std::snprintf(field, sizeof field, "  %23.15E", value);
    line += field;
  }
  return line + "\n";
}

TEST(EclipseExportRun, ResumedBlackOilRunLeavesFilesOpmReads) {
  if (std::system("/usr/bin/python3 -c 'import opm.io.ecl' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-opm-common is not installed";
  }
  nlohmann::ordered_json doc = blackoil_waterflood();
  doc["initialset"]["restart"] = "YES";
  doc["initialset"]["outres"] = {"PRES", "SO", "SG", "SW"};
  doc["initialset"]["outwell"] = {"BHFP", "QOSC", "QWSC", "QOAC"};
  doc["wellcons"]["timeimp"] = {0, 30};
  FinishedRun run{make_work_folder("ecl_run")};
  fs::create_directories(run.folder + "/Data/Input");
  std::ofstream(run.folder + "/Data/Input/Solver.json") << doc.dump(1);
  std::ofstream(run.folder + "/Data/Input/Restart.rst")
      << "   0.0000000000000000\n \n" << record(300.0) << record(0.0) << record(0.12) << " \n";

  const RunResult result = run_fimres(run.folder, 1, 120, tight_linear_solver);
  ASSERT_FALSE(result.timed_out) << result.output;
  const auto not_built = result.output.find("is not built yet");
  if (not_built != std::string::npos) {
    const auto begin = result.output.rfind('\n', not_built) + 1;
    const std::string line = result.output.substr(begin, result.output.find('\n', not_built) - begin);
    fs::remove_all(run.folder);
    GTEST_SKIP() << "this build cannot resume in the black-oil equations:" << line;
  }
  ASSERT_EQ(result.status, 0) << result.output;

  const std::string results = run.results();
  const json grid = read_with_opm("egrid", results + "OUTPUT.EGRID");
  ASSERT_FALSE(grid.contains("error")) << grid["error"];
  EXPECT_EQ(grid["dimension"], json({10, 10, 3}));
  EXPECT_EQ(grid["active_cells"], 300);

  const json rst = read_with_opm("erst", results + "OUTPUT.UNRST");
  ASSERT_FALSE(rst.contains("error")) << rst["error"];
  EXPECT_EQ(rst["report_steps"], json({1, 2}));
  const json& start = rst["steps"]["1"];
  ASSERT_EQ(start["PRESSURE"].size(), 300u);
  for (const auto& p : start["PRESSURE"]) {
    EXPECT_FLOAT_EQ(p.get<float>(), static_cast<float>(300.0 * psi_per_bar));
  }
  for (const auto& s : start["SWAT"]) EXPECT_FLOAT_EQ(s.get<float>(), 0.12F);
  EXPECT_EQ(rst["steps"]["2"]["DOUBHEAD"][0], 30.0);

  const json smry = read_with_opm("esmry", results + "OUTPUT.SMSPEC");
  ASSERT_FALSE(smry.contains("error")) << smry["error"];
  EXPECT_EQ(smry["vectors"]["TIME"], json({0.0, 30.0}));
  for (const char* key : {"WBHFP:WELL1", "WQOSC:WELL2", "WQOAC:WELL2", "BPO:10,10,3"}) {
    EXPECT_TRUE(smry["vectors"].contains(key)) << key;
  }
  EXPECT_FLOAT_EQ(smry["vectors"]["BPO:10,10,3"][0].get<float>(),
                  static_cast<float>(300.0 * psi_per_bar));
  fs::remove_all(run.folder);
}

}  // namespace
}  // namespace fimres::testing_runs
