// Whole runs and the names that name their results.
//
// - Phase names name result files (SAT<name>.txt) and columns
//   (RATE_Sc_<name>). Names of non-ASCII characters run, each phase with a
//   file of its own, the names kept by characters (a cut by bytes split a
//   character and ended the set-up with an internal error, leaving an empty
//   config.json); a name holding a zero character, a line end or a slash,
//   or two names equal in their first 14 characters, are refused before
//   anything is written.
// - A result name of the other route: the black-oil equations write BHFP
//   and the Q..SC / Q..AC rates, the compositional equations the PH..,
//   CM.. names. Such a name gets one warning line naming it, and no file,
//   column or series: wells.json carried PHSCRATE and PHSCAC series of 0.0
//   for a producer that made about 5000 stb/d.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "blackoil_case.hpp"
#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace std::string_literals;

// The reference waterflood for its first 30 days: a fresh black-oil case
// runs on the compositional equations.
Json month_of_waterflood() {
  Json doc = blackoil_waterflood();
  doc["wellcons"]["timeimp"] = {0.0, 30.0};
  return doc;
}

// The same resumed from the black-oil restart file of
// cases/blackoil-route-waterflood: it runs on the black-oil equations.
Json month_on_black_oil_equations() {
  std::ifstream in(test_cases::reference_case("blackoil-route-waterflood"));
  Json doc = Json::parse(in);
  doc["wellcons"]["timeimp"] = {0.0, 30.0};
  return doc;
}

std::string folder_with(const Json& doc, const std::string& tag, bool black_oil_restart) {
  const std::string folder = make_work_folder(tag);
  fs::create_directories(folder + "/Data/Input");
  std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
  if (black_oil_restart) {
    fs::copy_file(
        test_cases::reference_case("blackoil-route-waterflood").parent_path() / "Restart.rst",
        folder + "/Data/Input/Restart.rst");
  }
  return folder;
}

std::string first_line(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

Json json_file(const fs::path& path) {
  std::ifstream in(path);
  return Json::parse(in);  // throws on a file that is not JSON (or not UTF-8)
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// ---- Phase names ---------------------------------------------------------------

TEST(ResultNames, PhaseNamesNameOneFileEachOrAreRefused) {
  const std::string a_umlaut = "\xC3\x84";  // Ä: one character, two bytes
  std::string seven, fourteen;
  for (int n = 0; n < 7; ++n) seven += a_umlaut;
  fourteen = seven + seven;
  struct Row {
    const char* what;
    std::vector<std::string> fluid;
    std::string refusal;  // part of the fault line; empty: the case runs
  };
  const std::vector<Row> rows = {
      {"a zero character",
       {"O\0IL"s, "GAS", "WAT"},
       "initialset.fluid_phases(1) holds a zero character at character 2"},
      {"two names that differ after a zero character",
       {"OIL", "LIQ\0A"s, "LIQ\0B"s},
       "initialset.fluid_phases(3) holds a zero character at character 4"},
      {"a line end",
       {"OIL", "GAS\n", "WAT"},
       "initialset.fluid_phases(2) holds a control character at character 4"},
      {"a slash",
       {"OIL", "GAS", "WAT/2"},
       "initialset.fluid_phases(3) holds the path separator \"/\" at character 4"},
      {"two names equal in their first 14 characters (28 bytes)",
       {fourteen + "1", fourteen + "2", "WAT"},
       "name two phases alike"},
      // 8 characters in 15 bytes each; the first two are alike in their
      // first 14 bytes, not in their characters.
      {"names of 15 bytes", {seven + "A", seven + "B", "a" + seven}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Json doc = month_of_waterflood();
    doc["initialset"]["fluid_phases"] = row.fluid;
    doc["initialset"]["outres"] = {"PRES", "SAT"};
    doc["initialset"]["outwell"] = {"BHFP", "PHSCRATE"};
    const std::string folder = folder_with(doc, "phase_names", false);
    const RunResult run = run_fimres(folder, 1, 300);
    ASSERT_FALSE(run.timed_out) << run.output;
    const fs::path results = folder + "/Data/Results";
    if (!row.refusal.empty()) {
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find(row.refusal), std::string::npos) << run.output;
      EXPECT_FALSE(fs::exists(results)) << "a refused case writes nothing";
      fs::remove_all(folder);
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.output;
    // Each phase its own saturation file and rate column, named as written.
    std::vector<std::string> kept;
    for (const std::string& name : row.fluid) {
      EXPECT_TRUE(fs::exists(results / ("SAT" + name + ".txt"))) << name;
      EXPECT_NE(first_line(results / "Well_2.txt").find("RATE_Sc_" + name + "\t"),
                std::string::npos)
          << name;
      kept.push_back(name + std::string(14 - 8, ' '));  // 14 characters
    }
    kept.push_back("ROCK" + std::string(10, ' '));
    // The JSON documents are whole UTF-8 text, written through temporary
    // names that are gone.
    const Json config = json_file(results / "config.json");
    EXPECT_EQ(config["PH_NAMES"], Json(kept));
    const Json wells = json_file(results / "wells.json");
    ASSERT_EQ(wells.size(), 2u);
    for (const std::string& name : row.fluid) {
      EXPECT_TRUE(wells[1]["phscrate"].contains(name)) << name;
    }
    EXPECT_TRUE(json_file(results / "output.json").back().contains("SAT" + row.fluid[0]));
    for (const auto& entry : fs::directory_iterator(results)) {
      EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
    fs::remove_all(folder);
  }
}

// ---- Result names of the other route ----------------------------------------------

struct RouteCase {
  const char* name;
  Json (*make)();
  bool black_oil_restart;
  std::vector<std::string> outres, outwell;
  std::vector<std::string> unwritten;  // "outwell \"PHSCRATE\"", ...
  std::string route;                   // as the warnings name it
  std::vector<std::string> series;     // the members of a well's object
  std::vector<std::string> no_files;   // result files no name asks for
};

class ResultNamesOfARoute : public testing::TestWithParam<RouteCase> {};

TEST_P(ResultNamesOfARoute, WarnOnceAndCarryNoSeries) {
  const RouteCase& c = GetParam();
  Json doc = c.make();
  doc["initialset"]["outres"] = c.outres;
  doc["initialset"]["outwell"] = c.outwell;
  const std::string folder = folder_with(doc, c.name, c.black_oil_restart);
  const RunResult run = run_fimres(folder, 1, 300);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;
  for (const std::string& name : c.unwritten) {
    EXPECT_EQ(count_of(run.output, "Warning: " + name + " gives no result: " + c.route), 1u)
        << name << "\n"
        << run.output;
  }
  EXPECT_EQ(count_of(run.output, " gives no result: "), c.unwritten.size()) << run.output;

  const fs::path results = folder + "/Data/Results";
  const Json wells = json_file(results / "wells.json");
  ASSERT_EQ(wells.size(), 2u);
  for (const Json& well : wells) {
    std::vector<std::string> members;
    for (const auto& member : well.items()) members.push_back(member.key());
    EXPECT_EQ(members, c.series);
  }
  for (const std::string& file : c.no_files) {
    EXPECT_FALSE(fs::exists(results / file)) << file;
  }
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, ResultNamesOfARoute,
    testing::Values(RouteCase{"black_oil_equations",
                              month_on_black_oil_equations,
                              true,
                              {"PRES", "SAT", "SW"},
                              {"BHFP", "PHSCRATE", "PHSCAC", "QOSC"},
                              {"outres \"SAT\"", "outwell \"PHSCRATE\"", "outwell \"PHSCAC\""},
                              "the black-oil equations",
                              {"TIME", "BHFP", "QOSC"},
                              {"SAT.txt", "SATOIL.txt"}},
                    RouteCase{"compositional_equations",
                              month_of_waterflood,
                              false,
                              {"PRES", "SW", "SAT"},
                              {"BHFP", "QOSC", "PHSCRATE"},
                              {"outres \"SW\"", "outwell \"QOSC\""},
                              "the compositional equations",
                              {"TIME", "BHFP", "phscrate"},
                              {"SW.txt"}}),
    [](const testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fimres::testing_runs
