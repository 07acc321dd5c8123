// Whole-program reading of a case on 1 and 2 processes: a complete reference
// case reads without a single fault line, and a case missing sections lists
// every missing section, in reading order, before every process ends with
// status 1. Neither may hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "run_helpers.hpp"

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

// Faults that used to pass as input: a keyword table row short of a value
// (read as if its last value were 0, or taking the next row's first), a
// "CONS" property whose list is empty or too long, values that reached the
// solver unnamed (a reference pressure of -1e308, a capillary pressure of
// 1e308, a reservoir top that puts the blocks 1e6 ft above the reference
// depth, a boiling point of 0 degrees Rankine, a well radius wider than its
// block's equivalent radius). Each ends the run with status 1 and a line
// naming the key, or the file and line, before anything is solved.
TEST(CaseReadingFaults, SilentFaultsEndWithStatusOneNamingTheKey) {
  using Json = nlohmann::ordered_json;
  struct Fault {
    const char* what;
    const char* example;                // the case under cases/ or tests/cases/
    std::function<void(Json&)> change;  // for a JSON case
    int line = 0;                       // for a keyword case: the line replaced by `text`
    const char* text = "";
    std::vector<std::string> message;  // parts of the fault line
  };
  const std::vector<Fault> faults = {
      {"keyword table row short of a value",
       "blackoil-waterflood-keyword",
       nullptr,
       91,
       "0.05 0.875904 0.0",
       {"Data/Input/Solver.dat, line 91: a row of the gas-oil table of flow unit 1 holds 3 values "
        "where 4 are expected"}},
      {"CONS permeability without a value",
       "blackoil-waterflood",
       [](Json& d) {
         d["reservoir"]["mesh"]["permi"] = Json{{"type", "CONS"}, {"value", Json::array()}};
       },
       0,
       "",
       {"reservoir.mesh.permi.value: 1 number expected, 0 found"}},
      {"CONS porosity with three values",
       "blackoil-waterflood",
       [](Json& d) {
         d["reservoir"]["mesh"]["por"]["value"] = {0.3, 0.3, 0.3};
       },
       0,
       "",
       {"reservoir.mesh.por.value: 1 number expected, 3 found"}},
      {"water reference pressure -1e308",
       "blackoil-waterflood",
       [](Json& d) { d["pvtmodel"]["flowunits"]["1"]["watprop"]["rpw"] = -1e308; },
       0,
       "",
       {"pvtmodel.flowunits.1.watprop.rpw is -1e+308: must be positive"}},
      {"capillary pressure 1e308",
       "blackoil-waterflood",
       [](Json& d) { d["rockfluid"]["flowunits"]["1"]["owtable"]["pcow"][5] = 1e308; },
       0,
       "",
       {"rockfluid.flowunits.1.owtable.pcow(6) is 1e+308", "1e+30 in magnitude"}},
      {"blocks a million feet above the reference depth",
       "blackoil-waterflood",
       [](Json& d) { d["reservoir"]["mesh"]["dtop"]["value"] = {-1e6}; },
       0,
       "",
       {"flow unit 1", "block (1, 1, 1)", "reservoir.mesh.dtop", "initcond.flowunits.1.refd"}},
      {"boiling point at absolute zero",
       "compositional-gas-injection",
       [](Json& d) { d["pvtmodel"]["flowunits"]["1"]["gasoilcomp"]["teb"][1] = 0.0; },
       0,
       "",
       {"pvtmodel.flowunits.1.gasoilcomp.teb(2) is 0: must lie above absolute zero"}},
      {"well radius wider than the block's equivalent radius",
       "polymer-flood",
       [](Json& d) { d["wellcons"]["schedule"][1]["radw"] = 3.7; },
       0,
       "",
       {"Well 2", "radw"}},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    const std::string work = make_work_folder("faults");
    std::filesystem::create_directories(work + "/Data/Input");
    if (fault.change) {
      std::ifstream in(test_cases::reference_case(fault.example));
      Json doc = Json::parse(in);
      fault.change(doc);
      std::ofstream(work + "/Data/Input/Solver.json") << doc.dump(1);
    } else {
      std::ifstream in(std::filesystem::path(FIMRES_SOURCE_DIR) / "cases" / fault.example /
                       "Data/Input/Solver.dat");
      std::ofstream out(work + "/Data/Input/Solver.dat");
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        out << (++number == fault.line ? std::string(fault.text) : line) << '\n';
      }
    }
    const RunResult run = run_fimres(work, 1);
    EXPECT_FALSE(run.timed_out) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    for (const std::string& part : fault.message) {
      EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
    }
    std::filesystem::remove_all(work);
  }
}

}  // namespace
}  // namespace fimres::testing_runs
