// Whole-program reading of a case on 1 and 2 processes: a complete reference
// case reads without a single fault line, and a case missing sections lists
// every missing section, in reading order, before every process ends with
// status 1. Neither may hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "run_helpers.hpp"
#include "../test_cases.hpp"

namespace fimres::testing_runs {
namespace {

const std::string reference_case = test_cases::reference_case("blackoil-waterflood").string();

// Writes a case document into a fresh working folder.
std::string write_case(const nlohmann::ordered_json& doc) {
  const std::string work = make_work_folder("reading");
  std::filesystem::create_directories(work + "/Data/Input");
  std::ofstream(work + "/Data/Input/Solver.json") << doc.dump(1);
  return work;
}

nlohmann::ordered_json reference_document() {
  std::ifstream in(reference_case);
  return nlohmann::ordered_json::parse(in);
}

// Writes the reference case, without the named top-level sections, into a
// fresh working folder.
std::string case_without(const std::vector<std::string>& removed) {
  nlohmann::ordered_json doc = reference_document();
  for (const auto& key : removed) doc.erase(key);
  return write_case(doc);
}

class CaseReading : public ::testing::TestWithParam<int> {};

TEST_P(CaseReading, ReferenceCaseReadsWithoutFaultLines) {
  const std::string work = case_without({});
  // The whole year of the reference case runs: on a loaded machine two
  // processes need more than the default limit.
  const RunResult run = run_fimres(work, GetParam(), 300);
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_NE(run.status, 1) << run.output;  // 1 would mean a faulty case
  EXPECT_EQ(run.output.find("not found"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("- Reservoir Description"), std::string::npos) << run.output;
  std::filesystem::remove_all(work);
}

TEST_P(CaseReading, MissingSectionsAreAllReportedInOrder) {
  const std::string work = case_without({"initcond", "numcont"});
  const RunResult run = run_fimres(work, GetParam());
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 1) << run.output;
  const auto initcond = run.output.find(" initcond keyword not found");
  const auto numcont = run.output.find(" numcont keyword not found");
  ASSERT_NE(initcond, std::string::npos) << run.output;
  ASSERT_NE(numcont, std::string::npos) << run.output;
  EXPECT_LT(initcond, numcont);
  // Reported once, by rank 0.
  EXPECT_EQ(run.output.rfind(" numcont keyword not found"), numcont);
  std::filesystem::remove_all(work);
}

// Changes of one value that used to crash the set-up (a perforation far
// outside the grid, a mesh kind the VTK writer has no layout for, a restart
// switch that takes neither branch, two fluid phases on a three-phase route),
// hang (a negative growth factor) or run quietly wrong (porosity 2): each now
// ends every process with status 1 and a line naming the key.
TEST_P(CaseReading, FormerCrashCasesEndWithStatusOneNamingTheKey) {
  struct Mutant {
    const char* what;
    void (*change)(nlohmann::ordered_json&);
    const char* fault;  // part of the fault line
  };
  const Mutant mutants[] = {
      {"perforation k = 1000",
       [](nlohmann::ordered_json& d) { d["wellcons"]["schedule"][0]["perf"][0]["k"] = 1000; },
       "Well 1 perforation"},
      {"no reservoir section", [](nlohmann::ordered_json& d) { d.erase("reservoir"); },
       "reservoir keyword not found"},
      {"unknown mesh type",
       [](nlohmann::ordered_json& d) { d["reservoir"]["mesh"]["type"] = "cart"; },
       "reservoir.mesh.type \"cart\" is not one of"},
      {"restart neither YES nor NOT",
       [](nlohmann::ordered_json& d) { d["initialset"]["restart"] = "NO"; },
       "initialset.restart \"NO\" is not one of"},
      {"two fluid phases",
       [](nlohmann::ordered_json& d) {
         d["initialset"]["fluid_phases"] = {"OIL", "GAS"};
       },
       "initialset.fluid_phases lists 2 phases"},
      {"negative growth factor", [](nlohmann::ordered_json& d) { d["numcont"]["fdt"] = -1.0; },
       "numcont.fdt is -1: must be positive"},
      {"porosity 2",
       [](nlohmann::ordered_json& d) { d["reservoir"]["mesh"]["por"]["value"][0] = 2.0; },
       "reservoir.mesh.por at block (1, 1, 1) is 2"},
  };
  for (const Mutant& mutant : mutants) {
    SCOPED_TRACE(mutant.what);
    nlohmann::ordered_json doc = reference_document();
    mutant.change(doc);
    const std::string work = write_case(doc);
    const RunResult run = run_fimres(work, GetParam());
    EXPECT_FALSE(run.timed_out) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(mutant.fault), std::string::npos) << run.output;
    std::filesystem::remove_all(work);
  }
}

INSTANTIATE_TEST_SUITE_P(Processes, CaseReading, ::testing::Values(1, 2), process_count_name);

}  // namespace
}  // namespace fimres::testing_runs
