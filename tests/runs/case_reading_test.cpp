// Whole-program reading of a case on 1 and 2 processes: a complete reference
// case reads without a single fault line, and a case missing sections lists
// every missing section, in reading order, before every process ends with
// status 1. Neither may hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "json_case/json_document.hpp"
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
       "numcont.fdt is -1: must be above 1"},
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

// A keyword case gives INITIALSET, RESERVOIR, NUMCONT, PVTMODEL, ROCKFLUID,
// INITCOND and WELLCONS. A section keyword written otherwise is free text,
// so its section is missing: the keyword example with one keyword
// misspelt is refused (status 1) naming that section, before the
// equilibrium or the solver sees the case (these misspellings crashed in
// the black-oil equilibrium, ended "successfully" after no step, or stopped
// at dtmin after writing results). A keyword in other letter case or one
// letter away gets one warning naming the line and the keyword it
// resembles; one further off gets none.
TEST(CaseReadingFaults, KeywordSectionMissingOrMisspeltIsRefusedNamingIt) {
  struct Spelling {
    int line;             // the section keyword's line in the example
    const char* written;  // as the case writes it
    std::string refusal;  // part of the line that refuses the case
    bool warned;          // one warning names the line and the keyword
  };
  const auto missing = [](const std::string& section) {
    return "Data/Input/Solver.dat: the section " + section + " is missing; a case gives " +
           "INITIALSET, RESERVOIR, NUMCONT, PVTMODEL, ROCKFLUID, INITCOND and WELLCONS.";
  };
  const std::vector<Spelling> spellings = {
      {6, "Initialset",
       "line 16: the section RESERVOIR needs the section INITIALSET before it", true},
      {16, "RESERVIOR", "line 44: the section NUMCONT needs the section RESERVOIR before it",
       false},
      {44, "numcont", missing("NUMCONT"), true},
      {59, "PVT", missing("PVTMODEL"), false},
      {86, "ROCKFLUIDS", missing("ROCKFLUID"), true},
      {113, "INITCON", missing("INITCOND"), true},
      {123, "WELLCONSS", missing("WELLCONS"), true},
  };
  std::vector<std::string> example;
  {
    std::ifstream in(std::filesystem::path(FIMRES_SOURCE_DIR) /
                     "cases/blackoil-waterflood-keyword/Data/Input/Solver.dat");
    for (std::string line; std::getline(in, line);) example.push_back(line);
  }
  for (const Spelling& spelling : spellings) {
    const std::string keyword = example.at(spelling.line - 1);
    SCOPED_TRACE(keyword + " written " + spelling.written);
    const std::string work = make_work_folder("keyword_sections");
    std::filesystem::create_directories(work + "/Data/Input");
    {
      std::ofstream out(work + "/Data/Input/Solver.dat");
      for (std::size_t k = 0; k < example.size(); ++k) {
        out << (static_cast<int>(k) + 1 == spelling.line ? spelling.written : example[k]) << '\n';
      }
    }
    const RunResult run = run_fimres(work, 1);
    EXPECT_FALSE(run.timed_out) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(spelling.refusal), std::string::npos) << run.output;
    const std::string warning = "Data/Input/Solver.dat, line " + std::to_string(spelling.line) +
                                ": warning: \"" + spelling.written +
                                "\" is free text, not the section keyword " + keyword;
    const auto at = run.output.find(warning);
    EXPECT_EQ(at != std::string::npos, spelling.warned) << run.output;
    EXPECT_EQ(run.output.find(": warning:", at == std::string::npos ? 0 : at + warning.size()),
              std::string::npos)
        << "one warning at most\n"
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(work + "/Data/Results/Solver.log")) << run.output;
    std::filesystem::remove_all(work);
  }
}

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

// A case file is read by its types and refused at its first fault with one
// line per fault (DECISIONS 40): a logical or a text where a number belongs,
// a key given twice, a word outside its list, a list longer or shorter than
// the count another key sets (a well's perforations, in both readers: every
// listed well has at least one, DECISIONS 15), a "CONS" record with two
// numbers, a value outside its
// documented range (the 1e30 bound included) are each refused with status 1
// on every process, and the line names the key, its value and the rule. No
// line follows that only repeats the fault: the key is not reported missing,
// and no block, table or component count is blamed for it. Nothing is
// written: the working folder holds the case's input alone.
//
// Counts at the limits of their type (DECISIONS 50) are refused the same
// way, before anything is sized by them: grids too large to number (which
// crashed in PETSc or overflowed the padded sizes), a GRDECL repeat far
// beyond SPECGRID, an iteration limit whose successor overflows, a species
// count that sized a thousand million names, a water table of 2147483647
// rows, a well number the VTK writer overflowed. So is an oil injector whose
// stream forms no oil at standard conditions, once the fluid is set up.
class CaseFileFaults : public ::testing::TestWithParam<int> {};

TEST_P(CaseFileFaults, EachFaultIsOneLineNamingKeyValueAndRule) {
  using Json = nlohmann::ordered_json;
  struct Fault {
    const char* what;
    const char* example;                     // the case under cases/ or tests/cases/
    std::function<void(Json&)> change;       // for a JSON case
    std::function<void(std::string&)> edit;  // of the case file's text, after `change`
    std::vector<std::string> message;        // parts of the one fault line
    // Of the case's other input files (a mesh file), in its Data/Input folder.
    std::function<void(const std::filesystem::path&)> inputs = nullptr;
    int status = 1;  // 0: a case that is read and runs
  };
  // Replaces the text of `keyword`'s data, up to its "/", in a GRDECL file.
  const auto replace_data = [](const std::filesystem::path& file, const std::string& keyword,
                               const std::string& data) {
    std::stringstream read;
    read << std::ifstream(file).rdbuf();
    std::string text = read.str();
    const auto at = text.find(keyword + "\n");
    ASSERT_NE(at, std::string::npos) << keyword;
    const auto start = at + keyword.size() + 1;
    text.replace(start, text.find('/', start) - start, data + " ");
    std::ofstream(file) << text;
  };
  // Lists nested `lists` deep under a key "deep" of initialset: level 1 is
  // the document, 2 initialset, so they reach level 2 + lists.
  const auto nested = [](int lists) {
    return [lists](std::string& text) {
      const std::string section = "\"initialset\": {";
      text.insert(text.find(section) + section.size(),
                  "\n  \"deep\": " + std::string(lists, '[') + std::string(lists, ']') + ",");
    };
  };
  const int limit = JsonDocument::max_nesting;
  std::string too_deep = "initialset.deep";
  for (int level = 4; level <= limit + 1; ++level) too_deep += "(1)";
  too_deep += " lies " + std::to_string(limit + 1) + " levels deep";
  const std::string nesting_rule =
      "a case file nests objects and lists at most " + std::to_string(limit) + " levels deep";
  const std::string long_name(300, 'x');
  const std::string long_line_name = "\"" + long_name.substr(0, 80) + "...\"";
  const std::vector<Fault> faults = {
      // Values of another type.
      {"porosity true",
       "blackoil-waterflood",
       [](Json& d) { d["reservoir"]["mesh"]["por"]["value"] = {true}; },
       nullptr,
       {"reservoir.mesh.por.value(1) holds the logical true where a number is expected"}},
      {"well value true",
       "blackoil-waterflood",
       [](Json& d) { d["wellcons"]["schedule"][0]["vlsp"] = true; },
       nullptr,
       {"wellcons.schedule(1).vlsp holds the logical true where a number is expected"}},
      {"itmax true",
       "blackoil-waterflood",
       [](Json& d) { d["numcont"]["itmax"] = true; },
       nullptr,
       {"numcont.itmax holds the logical true where an integer is expected"}},
      {"dtmax a text",
       "blackoil-waterflood",
       [](Json& d) { d["numcont"]["dtmax"] = "ten"; },
       nullptr,
       {"numcont.dtmax holds the text \"ten\" where a number is expected"}},
      {"grid size a text",
       "blackoil-waterflood",
       [](Json& d) { d["reservoir"]["mesh"]["i"] = "ten"; },
       nullptr,
       {"reservoir.mesh.i holds the text \"ten\" where an integer is expected"}},
      // Silent choices.
      {"dtmax given twice",
       "blackoil-waterflood",
       nullptr,
       [](std::string& text) {
         // A second copy after the first, which is the one read.
         const auto line_end = text.find('\n', text.find("\"dtmax\": "));
         text.insert(line_end, "\n  \"dtmax\": -5,");
       },
       {"numcont.dtmax is given twice in one object"}},
      {"a section given twice, its first copy short of a key",
       "blackoil-waterflood",
       nullptr,
       [](std::string& text) {
         // A copy without dtmax before the whole section: not "DTMAX not found" as well.
         const auto at = text.find("\"numcont\": {");
         text.insert(at, "\"numcont\": {\"itmax\": 20},\n ");
       },
       {"numcont is given twice in one object: a key may be given once"}},
      {"composition type BOGUS",
       "compositional-proparray",
       [](Json& d) { d["initcond"]["zi"]["type"] = "BOGUS"; },
       nullptr,
       {"initcond.zi.type \"BOGUS\" is not one of \"CONS\", \"KVAR\", \"ALL\""}},
      {"a perforation beyond numperf",
       "blackoil-waterflood",
       [](Json& d) {
         Json& well = d["wellcons"]["schedule"][0];
         Json second = well["perf"][0];
         second["k"] = 2;
         well["perf"].push_back(second);
       },
       nullptr,
       {"Well 1 numperf at time 0 is 1, but wellcons.schedule(1).perf lists 2"}},
      // A well without perforations: the producer ran the year at zero rate
      // and the run ended "successfully".
      {"an empty perforation list",
       "blackoil-waterflood",
       [](Json& d) { d["wellcons"]["schedule"][1]["perf"] = Json::array(); },
       nullptr,
       {"Well 2 numperf at time 0 is 1, but wellcons.schedule(2).perf lists 0 perforations"}},
      {"a keyword well without its perforation record",
       "blackoil-waterflood-keyword",
       nullptr,
       [](std::string& text) {
         const std::string perforation = "NPERF     1\n10 10 1\n";
         text.replace(text.find(perforation), perforation.size(), "NPERF     1\n");
       },
       {"Data/Input/Solver.dat, line 144: \"TIME      30.0\": an integer value for the i index of "
        "perforation 1 of well 2 expected"}},
      {"a PVT column longer than pr",
       "blackoil-waterflood",
       [](Json& d) { d["pvtmodel"]["flowunits"]["1"]["pvttable"]["rs"].push_back(2.0); },
       nullptr,
       {"pvtmodel.flowunits.1.pvttable.rs has",
        "one per pressure of pvtmodel.flowunits.1.pvttable.pr"}},
      {"three rock-fluid systems",
       "blackoil-waterflood",
       [](Json& d) { d["rockfluid"]["numberofsystems"] = 3; },
       nullptr,
       {"rockfluid.numberofsystems is 3: a case has 1 or 2 rock-fluid systems"}},
      {"a CONS record with two numbers",
       "blackoil-waterflood-keyword",
       nullptr,
       [](std::string& text) {
         const auto at = text.find("PERMI     KVAR");
         text.replace(at, std::string("PERMI     KVAR").size(), "PERMI     CONS");
       },
       {"Data/Input/Solver.dat, line 29", "(PERMI CONS) takes 1 value, but its line holds more"}},
      {"a keyword permeability of 1e30",
       "blackoil-waterflood-keyword",
       nullptr,
       [](std::string& text) {
         const std::string values = "500.0 50.0 200.0      mD";
         text.replace(text.find(values), values.size(), "1e30 50.0 200.0      mD");
       },
       {"Data/Input/Solver.dat, line 29: value 1 of the permeability along i (lkx) is 1e+30: "
        "must lie below 1e+30 in magnitude"}},
      // A component count the file does not hold: counted before anything
      // is sized by it (5000 components and no coefficients took 2.67 GB and
      // stopped "Not enough memory").
      {"a keyword table of 5000 components and nothing after it",
       "compositional-gas-injection-keyword",
       nullptr,
       [](std::string& text) {
         std::string rows;
         for (int c = 1; c <= 5000; ++c) {
           rows += "C" + std::to_string(c) +
                   " 0.013 667.8 343.0 16.04 1.5985 0.09966 201.0 4.597784 0.006917243 "
                   "8.824029e-07 -4.636035e-10 0.0\n";
         }
         text = text.substr(0, text.find("C1    0.013")) + rows + "END OF COMPONENTS\n";
       },
       {"Data/Input/Solver.dat ends after line 5049 where the interaction coefficients of flow "
        "unit 1 are expected: its 5000 components take 5000 x 5000 = 25000000 coefficients, and "
        "the rest of the file holds 0 values"}},
      // A finite but absurd interaction coefficient flashed wrong in every
      // block (67 054 flash reports in 240 s, not a day simulated).
      {"keyword interaction coefficients of 2147483648 and -5",
       "compositional-gas-injection-keyword",
       nullptr,
       [](std::string& text) {
         const std::string row = "END OF COMPONENTS\n0.0 0.0 0.0 0.0";
         text.replace(text.find(row), row.size(), "END OF COMPONENTS\n0.0 2147483648 -5 0.0");
       },
       {"Data/Input/Solver.dat, line 58: PVTMODEL unit 1 interaction coefficient (1, 2) is "
        "2147483648: must lie in [-1, 1] (and 1 more coefficient of flow unit 1 out of range)"}},
      {"an interaction coefficient of 2",
       "compositional-gas-injection",
       [](Json& d) { d["pvtmodel"]["flowunits"]["1"]["interaction_coef"][0][1] = 2.0; },
       nullptr,
       {"pvtmodel.flowunits.1.interaction_coef(1)(2) is 2: must lie in [-1, 1]"}},
      // An oil injector whose stream forms no oil at standard conditions,
      // refused once the fluid is set up, before anything is written.
      {"an oil injector of methane",
       "compositional-gas-injection",
       [](Json& d) {
         Json& injector = d["wellcons"]["schedule"][0];
         injector["injf"] = "OIL";
         injector["wsop"] = "QOSC";
         injector["indexcomp"] = {1};
         injector["vifc"] = {1.0};
       },
       nullptr,
       {" Well 1 injects OIL from time 0 with the composition C1 1: flashed at standard "
        "conditions (1.01325 bar, 288.7 K) it forms gas alone, no oil",
        "(wellcons.schedule: the well's injf, indexcomp and vifc)"}},
      // Values outside their documented ranges.
      {"maxpress 1e31",
       "compositional-gas-injection",
       [](Json& d) { d["pvtmodel"]["flowunits"]["1"]["maxpress"] = 1e31; },
       nullptr,
       {"pvtmodel.flowunits.1.maxpress is 1e+31: must lie below 1e+30 in magnitude"}},
      {"refp 1e30",
       "blackoil-waterflood",
       [](Json& d) { d["initcond"]["flowunits"]["1"]["refp"] = 1e30; },
       nullptr,
       {"initcond.flowunits.1.refp is 1e+30: must lie below 1e+30 in magnitude"}},
      {"heat-capacity coefficient -1e308",
       "thermal-hot-water-flood",
       [](Json& d) { d["pvtmodel"]["flowunits"]["1"]["gasoilcomp"]["CP1"][0] = -1e308; },
       nullptr,
       {"pvtmodel.flowunits.1.gasoilcomp.CP1(1) is -1e+308: must lie below 1e+30 in magnitude"}},
      {"growth factor 0.5",
       "blackoil-waterflood",
       [](Json& d) { d["numcont"]["fdt"] = 0.5; },
       nullptr,
       {"numcont.fdt is 0.5: must be above 1"}},
      // A report time no run would reach: one line, not a second on its order.
      {"report time 1e31",
       "blackoil-waterflood",
       [](Json& d) { d["wellcons"]["timeimp"][1] = 1e31; },
       nullptr,
       {"wellcons.timeimp(2) is 1e+31: must lie below 1e+30 in magnitude"}},
      // Messages that blamed another list, quoted a cut word or were followed
      // by lines that only repeated the fault.
      {"solution concentrations not rising",
       "polymer-flood",
       [](Json& d) {
         d["species"]["modifiers"]["1"][0]["solution_concentration_sol_conc"] = {0.0, 3000.0,
                                                                                 200.0};
       },
       nullptr,
       {"ordered in an increasing order",
        "species.modifiers.1(1).solution_concentration_sol_conc(3) is 200 after 3000"}},
      {"no flow behaviour indices",
       "polymer-flood",
       [](Json& d) {
         d["species"]["modifiers"]["1"][1]["flow_behavior_index_n_pol"] = Json::array();
       },
       nullptr,
       {"Polymer flow behavior index object size not consistent with "
        "reference_concentration_ref_conc object size (species.modifiers.1(2)."
        "flow_behavior_index_n_pol holds 0 values, species.modifiers.1(2)."
        "reference_concentration_ref_conc 3)"}},
      {"relaxation times of the wrong length",
       "polymer-flood",
       [](Json& d) { d["species"]["modifiers"]["1"][1]["relaxation_time_lambda_pol"] = {0.001}; },
       nullptr,
       {"Polymer relaxation time object size not consistent with "
        "reference_concentration_ref_conc object size (species.modifiers.1(2)."
        "relaxation_time_lambda_pol holds 1 values"}},
      {"boiling point 0",
       "compositional-gas-injection",
       [](Json& d) { d["pvtmodel"]["flowunits"]["1"]["gasoilcomp"]["teb"][1] = 0.0; },
       nullptr,
       {"pvtmodel.flowunits.1.gasoilcomp.teb(2) is 0: must lie above absolute zero"}},
      {"critical pressure true",
       "compositional-gas-injection",
       [](Json& d) { d["pvtmodel"]["flowunits"]["1"]["gasoilcomp"]["pc_psi"][0] = true; },
       nullptr,
       {"pvtmodel.flowunits.1.gasoilcomp.pc_psi(1) holds the logical true where a number is "
        "expected"}},
      {"capillary pressure a text",
       "blackoil-waterflood",
       [](Json& d) { d["rockfluid"]["flowunits"]["1"]["owtable"]["pcow"][0] = "x"; },
       nullptr,
       {"rockfluid.flowunits.1.owtable.pcow(1) holds the text \"x\" where a number is expected"}},
      {"porosity without a value",
       "blackoil-waterflood",
       [](Json& d) { d["reservoir"]["mesh"]["por"]["value"] = Json::array(); },
       nullptr,
       {"reservoir.mesh.por.value: 1 number expected, 0 found"}},
      {"a well type BOGUS",
       "blackoil-waterflood",
       [](Json& d) { d["wellcons"]["schedule"][0]["type"] = "BOGUSTYPE"; },
       nullptr,
       {"Well 1 type at time 0 is \"BOGUSTYPE\": expected one of PRODUCER, INJECTOR "
        "(wellcons.schedule(1).type)"}},
      // (A species report key that names no report, refused here before
      // DECISIONS 45, gives no result with a warning: tests/json_case/
      // case_words_test.cpp.)
      {"a species reference phase that names no phase",
       "tracer-line",
       [](Json& d) { d["species"]["config"]["ref_phase"][0] = "BRINE"; },
       nullptr,
       {"species.config.ref_phase(1) \"BRINE\" is not one of \"OIL\", \"GAS\", \"WAT\", "
        "\"ROCK\""}},
      {"a foam surface tension of 0",
       "foam-coinjection",
       [](Json& d) { d["com"]["foam"]["parameters"]["surten"] = 0.0; },
       nullptr,
       {"com.foam.parameters.surten is 0: must be positive"}},
      {"a corner-point permeability of 1e31",
       "cornerpoint-waterflood",
       [](Json& d) { d["reservoir"]["mesh"]["permi"]["value"][0] = 1e31; },
       nullptr,
       {"reservoir.mesh.permi at block (1, 1, 1) is 1e+31: must lie below 1e+30 in magnitude"}},
      {"a keyword well number that is a word",
       "blackoil-waterflood-keyword",
       nullptr,
       [](std::string& text) {
         const auto at = text.find("WELL      2");
         text.replace(at, std::string("WELL      2").size(), "WELL      x");
       },
       {"Data/Input/Solver.dat, line 135: \"WELL      x\": a real value for the number of a "
        "keyword "
        "record of WELLCONS expected, \"x\" found"}},
      // Counts at the limits of their type.
      {"a grid of 2147483647 blocks along i",
       "blackoil-waterflood",
       [](Json& d) { d["reservoir"]["mesh"]["i"] = 2147483647; },
       nullptr,
       {"reservoir.mesh.i, reservoir.mesh.j, reservoir.mesh.k: a grid of 2147483647 x 10 x 3 "
        "gives 64424509410 blocks: a grid holds at most 238609294 blocks"}},
      {"a grid of 2000 x 2000 x 2000",
       "blackoil-waterflood",
       [](Json& d) {
         for (const char* n : {"i", "j", "k"}) d["reservoir"]["mesh"][n] = 2000;
       },
       nullptr,
       {"a grid of 2000 x 2000 x 2000 gives 8000000000 blocks"}},
      {"a keyword grid of 2147483647 x 1 x 1",
       "blackoil-waterflood-keyword",
       nullptr,
       [](std::string& text) {
         const std::string grid = "GRID      CART  10 10 3";
         text.replace(text.find(grid), grid.size(), "GRID      CART  2147483647 1 1");
       },
       {"Data/Input/Solver.dat, line 17: GRID nx, ny, nz: a grid of 2147483647 x 1 x 1 gives "
        "2147483647 blocks: a grid holds at most 238609294 blocks"}},
      {"a ZCORN repeat far beyond SPECGRID",
       "cornerpoint-waterflood",
       nullptr,
       nullptr,
       {"waterflood-box.grdecl", "ZCORN holds 1000000000 values where 2400 were expected"},
       [&](const std::filesystem::path& input) {
         replace_data(input / "waterflood-box.grdecl", "ZCORN", "1000000000*8345");
       }},
      {"itmax 2147483647 on the compositional route",
       "compositional-gas-injection",
       [](Json& d) { d["numcont"]["itmax"] = 2147483647; },
       nullptr,
       {"numcont.itmax is 2147483647: must lie in [1, 2147483646]"}},
      {"a keyword itmax 2147483647",
       "blackoil-waterflood-keyword",
       nullptr,
       [](std::string& text) {
         const std::string itmax = "ITMAX     20";
         text.replace(text.find(itmax), itmax.size(), "ITMAX     2147483647");
       },
       {"Data/Input/Solver.dat, line 51: itmax is 2147483647: must lie in [1, 2147483646]"}},
      {"a thousand million species of one name",
       "tracer-line",
       [](Json& d) { d["species"]["config"]["numspe"] = 1000000000; },
       nullptr,
       {"species.config.numspe is 1000000000, but species.config.names lists 1: numspe counts "
        "the species named"}},
      {"a water table of 2147483647 points",
       "compositional-gas-injection",
       [](Json& d) { d["pvtmodel"]["flowunits"]["1"]["ppoints"] = 2147483647; },
       nullptr,
       {"pvtmodel.flowunits.1.ppoints is 2147483647: the water table holds at most 100000 "
        "pressure points"}},
      {"a keyword water table of 2147483647 points",
       "compositional-gas-injection-keyword",
       nullptr,
       [](std::string& text) {
         const std::string points = "POINTS 10";
         text.replace(text.find(points), points.size(), "POINTS 2147483647");
       },
       {"Data/Input/Solver.dat, line 74: PVTMODEL unit 1 has 2147483647 grid points: the water "
        "table holds at most 100000 pressure points"}},
      {"a well numbered 2147483647",
       "blackoil-waterflood",
       [](Json& d) { d["wellcons"]["wellindex"][1] = 2147483647; },
       nullptr,
       {"wellcons.wellindex(2) is 2147483647: the wells are numbered 1, 2, ..."}},
      {"a keyword porosity of 0 everywhere",
       "blackoil-waterflood-keyword",
       nullptr,
       [](std::string& text) {
         const std::string form = "POROSITY  CONS\n0.3";
         text.replace(text.find(form), form.size(), "POROSITY  CONS\n0");
       },
       {"UNITS (lunit): flow unit 1 has no active block (a block is inactive where ACTIVE or "
        "POROSITY is 0)"}},
      // Phase names that filed one phase's results under another's name
      // (the gas saturations in SATOIL, two RATE_Sc_OIL columns) and ran.
      // The keyword file names no phases.
      {"oil named twice",
       "blackoil-waterflood",
       [](Json& d) {
         d["initialset"]["fluid_phases"] = {"OIL", "OIL", "WAT"};
       },
       nullptr,
       {"initialset.fluid_phases(1) \"OIL\" and initialset.fluid_phases(2) \"OIL\" name two "
        "phases alike",
        "initialset.fluid_phases(2) \"OIL\" names the gas phase with the word of the oil phase"}},
      {"the phases named in another order",
       "blackoil-waterflood",
       [](Json& d) {
         d["initialset"]["fluid_phases"] = {"WAT", "OIL", "GAS"};
       },
       nullptr,
       {"initialset.fluid_phases(1) \"WAT\" names the oil phase with the word of the water phase",
        "initialset.fluid_phases(3) \"GAS\" names the water phase with the word of the gas "
        "phase"}},
      {"the rock named as a fluid phase",
       "blackoil-waterflood",
       [](Json& d) { d["initialset"]["no_fluid_phases"] = {"WAT"}; },
       nullptr,
       {"initialset.fluid_phases(3) \"WAT\" and initialset.no_fluid_phases(1) \"WAT\" name two "
        "phases alike"}},
      {"two names alike in their first 14 characters",
       "compositional-gas-injection",
       [](Json& d) {
         d["initialset"]["fluid_phases"] = {"RESERVOIR_OIL_1", "RESERVOIR_OIL_2", "WAT"};
       },
       nullptr,
       {"initialset.fluid_phases(1) \"RESERVOIR_OIL_1\" and initialset.fluid_phases(2) "
        "\"RESERVOIR_OIL_2\" name two phases alike: phase names must differ in their first 14 "
        "characters"}},
      // A case without the rock resuming a file written with it: the file's
      // records do not fit the case.
      {"no rock in a case that resumes a file with it",
       "blackoil-route-waterflood",
       [](Json& d) { d["initialset"]["no_fluid_phases"] = Json::array(); },
       nullptr,
       {"layout tag's phases=4 does not fit the case, which has phases=3: 3 fluid "
        "(initialset.fluid_phases) and 0 non-fluid (initialset.no_fluid_phases"}},
      // Nesting beyond what a case file needs: refused as the file is parsed,
      // before anything deeper is built (100 000 levels used to take 15 GB).
      {"lists nested one level beyond the limit",
       "blackoil-waterflood",
       nullptr,
       nested(limit - 1),
       {"Data/Input/Solver.json: " + too_deep, nesting_rule}},
      {"100 000 nested lists",
       "blackoil-waterflood",
       nullptr,
       nested(100000),
       {"Data/Input/Solver.json: " + too_deep, nesting_rule}},
      {"lists nested to the limit", "tracer-line", nullptr, nested(limit - 2), {}, nullptr, 0},
      // File names the system cannot open: refused where they are read, not
      // at the first report (a 5 MB VTK file name simulated up to it).
      {"a VTK file name of 5 MB",
       "blackoil-waterflood",
       [](Json& d) { d["reservoir"]["mesh"]["vtkfile"] = std::string(5'000'000, 'x'); },
       nullptr,
       {"reservoir.mesh.vtkfile \"xxxxx", "\" gives files named \"xxxxx",
        "_<n>.vtk\" of up to 2015 characters: a file name takes at most 255"}},
      {"a keyword VTK file name of 300 characters",
       "blackoil-waterflood-keyword",
       nullptr,
       [long_name](std::string& text) {
         const std::string name = "VTKNAME   Reservoir";
         text.replace(text.find(name), name.size(), "VTKNAME   " + long_name);
       },
       {"Data/Input/Solver.dat, line 19: the VTK file name (VTKNAME) " + long_line_name +
            " gives files named",
        "of up to 315 characters: a file name takes at most 255"}},
      {"a VTK folder below a file",
       "blackoil-waterflood",
       [](Json& d) { d["reservoir"]["mesh"]["print_location"] = "Data/Input/Solver.json/vtk/"; },
       nullptr,
       {"reservoir.mesh.print_location \"Data/Input/Solver.json/vtk/\" names the folder "
        "\"Data/Input/Solver.json/vtk\", which does not exist: the files go into a folder that "
        "exists, or into Data/Results, which the run makes"}},
      {"a keyword VTK folder below a file",
       "blackoil-waterflood-keyword",
       nullptr,
       [](std::string& text) {
         const std::string folder = "'Data/Results/'";
         text.replace(text.find(folder), folder.size(), "'Data/Input/Solver.dat/vtk/'");
       },
       {"Data/Input/Solver.dat, line 18: the VTK folder (VTKDIR) \"Data/Input/Solver.dat/vtk/\" "
        "names the folder \"Data/Input/Solver.dat/vtk\", which does not exist"}},
      {"a corner-point mesh file name of 300 characters",
       "cornerpoint-waterflood",
       [long_name](Json& d) { d["reservoir"]["mesh"]["file"] = "Data/Input/" + long_name; },
       nullptr,
       {"reservoir.mesh.file \"Data/Input/", "holds a part of 300 characters (\"xxxx",
        "a file name takes at most 255"}},
      {"a keyword corner-point mesh file name of 300 characters",
       "blackoil-waterflood-keyword",
       nullptr,
       [long_name](std::string& text) {
         // The mesh file's record follows the grid's; the faults end the reading there.
         const std::string grid = "GRID      CART  10 10 3";
         text.replace(text.find(grid), grid.size(),
                      "GRID      CORNERPOINT  10 10 3\nMESH      'Data/Input/" + long_name + "'");
       },
       {"Data/Input/Solver.dat, line 18: the corner-point mesh file (MESH) \"Data/Input/",
        "holds a part of 300 characters", "a file name takes at most 255"}},
  };
  // Lines that would only follow from the faults above.
  const std::vector<std::string> knock_on = {
      "not found",      "has no points", "components run from", "no active block",
      "inactive block", "is not read",   "not Found",           "lkx at block"};
  for (std::size_t row = 0; row < faults.size(); ++row) {
    const Fault& fault = faults[row];
    // The case is read on the first process alone; two processes show that
    // every process stops with it, which every fourth row (one or more of
    // each group) shows as well as all would, at a quarter of the launches.
    if (GetParam() > 1 && row % 4 != 0) continue;
    SCOPED_TRACE(fault.what);
    const std::string work = make_work_folder("case_faults");
    std::filesystem::create_directories(work + "/Data/Input");
    const std::filesystem::path json_case = test_cases::reference_case(fault.example);
    std::string text;
    std::string file = "Solver.json";
    if (std::filesystem::exists(json_case)) {
      // The case's other input files (a corner-point mesh) come along.
      std::filesystem::copy(json_case.parent_path(), work + "/Data/Input",
                            std::filesystem::copy_options::overwrite_existing |
                                std::filesystem::copy_options::recursive);
      std::ifstream in(json_case);
      Json doc = Json::parse(in);
      if (fault.change) fault.change(doc);
      text = doc.dump(1);
    } else {
      file = "Solver.dat";
      std::filesystem::path keyword_case =
          std::filesystem::path(FIMRES_SOURCE_DIR) / "cases" / fault.example;
      if (!std::filesystem::exists(keyword_case)) {
        keyword_case = std::filesystem::path(FIMRES_SOURCE_DIR) / "tests/cases" / fault.example;
      }
      std::ifstream in(keyword_case / "Data/Input/Solver.dat");
      std::stringstream read;
      read << in.rdbuf();
      text = read.str();
    }
    if (fault.edit) fault.edit(text);
    std::ofstream(work + "/Data/Input/" + file) << text;
    if (fault.inputs) fault.inputs(work + "/Data/Input");
    const RunResult run = run_fimres(work, GetParam());
    EXPECT_FALSE(run.timed_out) << run.output;
    EXPECT_EQ(run.status, fault.status) << run.output;
    // A refused case leaves nothing beside its input: no result folder, no
    // VTK file, no folder made for one.
    if (fault.status == 1) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(work)) {
        const std::string path = entry.path().lexically_relative(work).generic_string();
        EXPECT_TRUE(path == "Data" || path.starts_with("Data/Input")) << path << " was written";
      }
    }
    for (const std::string& part : fault.message) {
      EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
    }
    for (const std::string& part : knock_on) {
      const bool own =
          std::any_of(fault.message.begin(), fault.message.end(),
                      [&](const std::string& m) { return m.find(part) != std::string::npos; });
      if (own) continue;
      EXPECT_EQ(run.output.find(part), std::string::npos) << part << "\n" << run.output;
    }
    std::filesystem::remove_all(work);
  }
}

INSTANTIATE_TEST_SUITE_P(Processes, CaseFileFaults, ::testing::Values(1, 2), process_count_name);

}  // namespace
}  // namespace fimres::testing_runs
