// The word-valued keys of both case readers (DECISIONS 45): the words and
// forms a case file may write, the project's own words beside them, words
// that their key gives the meaning of any other word (read with one warning
// line naming the key, the word and the meaning), texts compared after the
// cut to their field's width, and the words refused, listing the words.
//
// Each row changes one value of a shipped example (or of a test fixture)
// and reads the whole case as a run does (read_data: the reader, then the
// validation), then looks at the state the run would start from.
#include "json_case/case_words.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "../test_cases.hpp"
#include "../test_support.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "keyword_case/read_data.hpp"
#include "species/kinetics.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Asks the word tables directly, without reading a case. listed_word gives the table's own
// spelling of a matching text, and judge_word tells a word that its key still gives a meaning
// (other) from one that stops the run (refused).
TEST(CaseWords, TextsAreComparedAfterTheCutToTheirWidth) {
  // In the first check below, 8 letters and 12 blanks fill the 20 characters exactly, so AND MORE
  // starts at character 21 and is dropped. With 11 blanks the A would stay inside the field and
  // the text would no longer match.
  const CaseWords& simulation = case_words::simulation;
  // A 20-character switch keeps its first 20 characters; trailing blanks do
  // not count; case does.
  EXPECT_EQ(listed_word(simulation, "BASECASE" + std::string(12, ' ') + "AND MORE"), "BASECASE");
  EXPECT_EQ(listed_word(simulation, "BASECASE   "), "BASECASE");
  // The same lower-case word gets two verdicts because the verdict belongs to the key: simulation
  // takes an unlisted word as a single run, while restart has no meaning to fall back on.
  EXPECT_EQ(judge_word(simulation, "basecase"), WordVerdict::other);
  EXPECT_EQ(judge_word(case_words::restart, "basecase"), WordVerdict::refused);
  // A word of 12 characters: "SECOND_ORDERS" is "SECOND_ORDER".
  EXPECT_EQ(listed_word(case_words::correction, "SECOND_ORDERS"), "SECOND_ORDER");
  // Forms compared whole: "ALLX" is not "ALL".
  EXPECT_EQ(judge_word(case_words::state_form, "ALLX"), WordVerdict::other);
  // The trailing blanks of the word must not appear in the message. The listed words stand in
  // quotes here, as in the JSON rows further down; the keyword rows expect them bare.
  EXPECT_EQ(word_warning(case_words::simulation, "initialset.simulation", "NORMAL  ", true),
            "initialset.simulation \"NORMAL\" is not one of \"SINGLE\", \"BASECASE\", "
            "\"HISTORYMATCHING\": taken as a single run");
}

// A case read as a run reads it, in a scratch folder holding the example's
// input files and the case file given.
struct Reading {
  // Turns false when the read throws RunStopped, and otherwise keeps this starting value.
  bool accepted = true;
  // What the read printed, kept as one text. Warnings and fault lines are both looked up in it.
  std::string console;

  // The lines that begin with `start` (after the blank of a list line).
  std::vector<std::string> lines_with(const std::string& part) const {
    // The match is a plain search at any position in the line, so a row may give just the middle
    // of a message and leave out its prefix.
    std::vector<std::string> out;
    std::istringstream in(console);
    for (std::string line; std::getline(in, line);) {
      if (line.find(part) != std::string::npos) out.push_back(line);
    }
    return out;
  }
};

fs::path example_input(const std::string& example) {
  return test_cases::reference_case(example).parent_path();
}

// Builds the scratch folder, reads the case inside it and removes it again. The state that the
// read filled is global and stays in place after the return, which is what lets a row's
// check_state look at it until the next call.
Reading read_case(const std::string& example, const std::string& file, const std::string& text) {
  // The readers fill global state, so without this reset a value set by an earlier row could
  // satisfy or spoil the checks of this one.
  test_support::reset_all_state();
  // The process id keeps test programs running at the same time out of each other's folder. Within
  // one process the name is the same for all calls, hence the removal before the folder is filled.
  const fs::path work =
      fs::temp_directory_path() / ("fimres_case_words_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "Data/Results");
  fs::create_directories(work / "Data/Input");
  // The two forms of an example live in different places: the JSON one beside its reference case,
  // the keyword one under cases/ in the source tree.
  const fs::path input = file == "Solver.json"
                             ? example_input(example)
                             : fs::path(FIMRES_SOURCE_DIR) / "cases" / example / "Data/Input";
  for (const auto& entry : fs::directory_iterator(input)) {
    // Both case file names are left out of the copy, so the scratch folder holds a single case
    // file, the one with the text under test.
    if (entry.path().filename() == "Solver.json" || entry.path().filename() == "Solver.dat")
      continue;
    fs::copy(entry.path(), work / "Data/Input" / entry.path().filename(),
             fs::copy_options::recursive);
  }
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before read_data opens it.
  std::ofstream(work / "Data/Input" / file) << text;
  const fs::path old = fs::current_path();
  // read_data takes no path; it finds Data/Input from the working directory. That directory
  // belongs to the whole process, so two reads cannot run in parallel threads.
  fs::current_path(work);
  Reading reading;
  {
    // The capture lives just as long as this inner block, so its text has to be copied into the
    // reading before the block ends.
    test_support::CoutCapture capture;
    try {
      read_data();
    } catch (const RunStopped& stop) {
      // A refused case is an expected outcome here, so the stop becomes a flag and the cleanup
      // below still runs.
      reading.accepted = false;
    }
    reading.console = capture.text();
  }
  // Goes back first, so that the folder removed next is no longer the working directory.
  fs::current_path(old);
  fs::remove_all(work);
  return reading;
}

// Parses the example, lets the row edit the document in place and writes it out again. The ordered
// JSON type keeps the keys in the order of the example.
Reading read_json(const std::string& example, const std::function<void(Json&)>& change) {
  std::ifstream in(test_cases::reference_case(example));
  Json doc = Json::parse(in);
  change(doc);
  return read_case(example, "Solver.json", doc.dump(1));
}

// The keyword example with one record replaced: `from` (a whole line's start)
// by `to`.
Reading read_keyword(const std::string& example, const std::string& from, const std::string& to) {
  std::ifstream in(fs::path(FIMRES_SOURCE_DIR) / "cases" / example / "Data/Input/Solver.dat");
  std::stringstream text;
  text << in.rdbuf();
  std::string dat = text.str();
  // Finds the first place where the text occurs, with the blanks between the words counting:
  // "SIMULATION  SINGLE" needs its two blanks.
  const auto at = dat.find(from);
  // A record that is not found must fail the test, since reading the unchanged example would prove
  // nothing. The empty reading returned counts as accepted, so the failure added here is what
  // marks the row.
  if (at == std::string::npos) {
    ADD_FAILURE() << "no record \"" << from << "\" in " << example;
    return {};
  }
  // Replaces just the matched characters. The rest of the line stays, and as the rows put in no
  // line break, line numbers in messages still fit the example.
  dat.replace(at, from.size(), to);
  return read_case(example, "Solver.dat", dat);
}

// A row holds functions rather than results because all rows share the global state: each read has
// to run in the loop, directly before its own check.
struct WordRow {
  const char* what;
  std::function<Reading()> read;
  std::string warning;                // a part of the one warning line; "" when none is printed
  // May be nullptr, in which case the row is judged by its acceptance and its warning alone.
  std::function<void()> check_state;  // what the run starts from
};

// The words and forms of the format, the words it gives the meaning of any
// other word, and texts cut to their width, on both readers: each case is
// read (status 0), with exactly the warning the row names.
TEST(CaseWords, WordsAndFormsOfTheFormatAreReadWithTheirMeaning) {
  // These are references to the global state, not copies, so the checks below see the values left
  // by the latest read.
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& spc = spc_variables;
  const std::vector<WordRow> rows = {
      // Words and forms the format names.
      {"species phase \"0.0\": absent",
       [] {
         // "0.0" is a listed form and gives no warning, while "0" in a later row means the same
         // but is warned about.
         return read_json("tracer-line", [](Json& d) {
           d["species"]["config"]["phases"] = {{"0.0", "0.0", "NEQ", "0.0"}};
         });
       },
       "",
       [&] {
         // The first index is the species and the second the position in the phases list, both
         // from 1. The absent phases give 0 and the NEQ at position 3 gives 1.
         EXPECT_EQ(spc.spc_condition(1, 1), 0);
         EXPECT_EQ(spc.spc_condition(1, 3), 1);
         EXPECT_EQ(spc.spc_condition(1, 4), 0);
       }},
      {"fluid phases named OIL, GAS, WATER; the species refers to WATER",
       [] {
         // The new fluid names have to carry through: the reference phase WATER resolves to
         // position 3, and result names such as QWATERAC are built on it. Without the renaming,
         // the same reference phase is refused in the next test.
         return read_json("tracer-line", [](Json& d) {
           d["initialset"]["fluid_phases"] = {"OIL", "GAS", "WATER"};
           d["species"]["config"]["ref_phase"] = {"WATER"};
           d["species"]["output"]["1"] = {{"reservoir", {"XWATER", "MFWATER"}},
                                          {"well", {"QWATER", "QWATERAC", "PPMWATER"}}};
         });
       },
       "",
       [&] {
         EXPECT_EQ(cmp.ph_name(3), fixed_text("WATER", 14));
         EXPECT_EQ(spc.ref_phase(1), 3);
         EXPECT_EQ(trim_right(spc.spcoutwell(2, 1)), "QWATERAC");
       }},
      {"fluid phases named LIQUID, VAPOUR, water: taken as written, by position",
       [] {
         return read_json("blackoil-waterflood", [](Json& d) {
           d["initialset"]["fluid_phases"] = {"LIQUID", "VAPOUR", "water"};
         });
       },
       "",
       [&] {
         EXPECT_EQ(cmp.ph_name(1), fixed_text("LIQUID", 14));
         EXPECT_EQ(cmp.ph_name(3), fixed_text("water", 14));
       }},
      {"pvtmodel type \"condgas\": a black-oil table",
       [] {
         return read_json("blackoil-waterflood",
                          [](Json& d) { d["pvtmodel"]["flowunits"]["1"]["type"] = "condgas"; });
       },
       "pvtmodel.flowunits.1.type \"condgas\" is not one of \"BLACKOIL\", \"CONDGAS\": taken as "
       "\"BLACKOIL\"",
       [&] {
         for (int k = 1; k <= sha.npvt(1); ++k) EXPECT_EQ(sha.vrv(1, k), 0.0);
       }},
      {"initial pressure of form IVAR: one value per block",
       [] {
         return read_json("thermal-hot-water-flood", [](Json& d) {
           const int blocks = d["reservoir"]["mesh"]["i"].get<int>() *
                              d["reservoir"]["mesh"]["j"].get<int>() *
                              d["reservoir"]["mesh"]["k"].get<int>();
           // IVAR falls back to ALL, so the list needs i * j * k values, counted from the
           // example's own mesh. The state holds converted pressures, hence the division by
           // presconv in the check.
           d["initcond"]["po"] = {{"type", "IVAR"},
                                  {"value", std::vector<double>(std::size_t(blocks), 1500.0)}};
         });
       },
       "initcond.po.type \"IVAR\" is not one of \"CONS\", \"KVAR\", \"ALL\": taken as \"ALL\"",
       [&] { EXPECT_DOUBLE_EQ(sha.lpo(2, 2, 2), 1500.0 / sha.presconv); }},
      {"initial water saturation without a type: one value per block",
       [] {
         return read_json("thermal-hot-water-flood", [](Json& d) {
           const int blocks = d["reservoir"]["mesh"]["i"].get<int>() *
                              d["reservoir"]["mesh"]["j"].get<int>() *
                              d["reservoir"]["mesh"]["k"].get<int>();
           // No type is given at all, which unlike an unlisted type is read without a warning. The
           // fraction is stored as written, 0.3.
           d["initcond"]["sw"] = {{"value", std::vector<double>(std::size_t(blocks), 0.3)}};
         });
       },
       "", [&] { EXPECT_DOUBLE_EQ(sha.lsw(2, 2, 2), 0.3); }},
      {"porosity without a type: one value per block",
       [] {
         return read_json("blackoil-waterflood", [](Json& d) {
           Json& m = d["reservoir"]["mesh"];
           const int blocks = m["i"].get<int>() * m["j"].get<int>() * m["k"].get<int>();
           m["por"] = {{"value", std::vector<double>(std::size_t(blocks), 0.25)}};
         });
       },
       "", [&] { EXPECT_DOUBLE_EQ(sha.lfi(2, 2, 2), 0.25); }},
      {"thermal formulation \"IST\": the section read, the energy balance off",
       [] {
         return read_json("thermal-hot-water-flood",
                          [](Json& d) { d["thermal"]["model_form"] = "IST"; });
       },
       "",
       [&] {
         // The example is a thermal one, so a 0 here comes from the word IST, which is kept in the
         // state as written.
         EXPECT_EQ(htm_variables.active_thermal, 0);
         EXPECT_EQ(trim_right(sha.model_form), "IST");
       }},
      // Words the format gives the meaning of any other word.
      {"run mode NORMAL: a single run",
       [] {
         return read_json("blackoil-waterflood",
                          [](Json& d) { d["initialset"]["simulation"] = "NORMAL"; });
       },
       "initialset.simulation \"NORMAL\" is not one of \"SINGLE\", \"BASECASE\", "
       "\"HISTORYMATCHING\": taken as a single run",
       nullptr},
      {"console switch NO: off",
       [] {
         return read_json("blackoil-waterflood",
                          [](Json& d) { d["initialset"]["consoleprint"] = "NO"; });
       },
       "initialset.consoleprint \"NO\" is not one of \"YES\", \"NOT\": taken as \"NOT\"", nullptr},
      {"matrix dumps NO: off",
       [] {
         return read_json("blackoil-waterflood",
                          [](Json& d) { d["initialset"]["matprint"] = "NO"; });
       },
       "initialset.matprint \"NO\" is not one of \"YES\", \"NOT\": taken as \"NOT\"", nullptr},
      {"transition-zone option TRANSITION: a transition zone",
       [] {
         // Here an unlisted word falls to YES, whereas the console and matrix switches above fall
         // to NOT. The state keeps the word as written, so later code sees TRANSITION and not YES.
         return read_json("blackoil-waterflood",
                          [](Json& d) { d["initcond"]["flowunits"]["1"]["gzso"] = "TRANSITION"; });
       },
       "initcond.flowunits.1.gzso \"TRANSITION\" is not one of \"YES\", \"NOT\": taken as \"YES\"",
       [&] { EXPECT_EQ(trim_right(sha.gzso(1)), "TRANSITION"); }},
      {"species phase \"0\": absent",
       [] {
         return read_json("tracer-line", [](Json& d) {
           d["species"]["config"]["phases"] = {{"0", "NONE", "NEQ", "NONE"}};
         });
       },
       "species.config.phases(1)(1) \"0\" is not one of \"EQ\", \"NEQ\", \"NONE\", \"0.0\": taken "
       "as \"NONE\"",
       [&] { EXPECT_EQ(spc.spc_condition(1, 1), 0); }},
      {"species sequential \"yes\": with the flow equations",
       [] {
         // Case counts, so "yes" ends up as NOT and the stored switch is 0.
         return read_json("tracer-line",
                          [](Json& d) { d["species"]["numcont"]["1"]["sequential"] = "yes"; });
       },
       "species.numcont.1.sequential \"yes\" is not one of \"YES\", \"NOT\": taken as \"NOT\"",
       [] { EXPECT_EQ(numerical_control.sequentialspecie(1), 0); }},
      {"KINCOEF transfer of type CONSTANT: one coefficient",
       [] {
         return read_json("tracer-line", [](Json& d) {
           // Phases 3 and 4 are set to NEQ because the transfer added below runs from phase 3 to
           // phase 4.
           d["species"]["config"]["phases"] = {{"NONE", "NONE", "NEQ", "NEQ"}};
           d["species"]["transfer"]["1"] = {{{"model", "KINCOEF"},
                                             {"type", "CONSTANT"},
                                             {"origin_phase", 3},
                                             {"destiny_phase", 4},
                                             {"ks", {0.1}}}};
         });
       },
       "species.transfer.1(1).type \"CONSTANT\" is not one of \"VAR\", \"CONS\": taken as \"CONS\"",
       [&] {
         const auto* k = dynamic_cast<const kinetics::Kincoef*>(
             kinetics::state.spcallmodels(1).models(1).model.get());
         // Stops before the null pointer is used if the model is of another type. The assertion
         // leaves just this lambda, so the loop goes on with the next row.
         ASSERT_NE(k, nullptr);
         EXPECT_EQ(k->variable, 0);
       }},
      {"a species report key of no report: no result",
       [] {
         // Entry 0 of the JSON list is entry 1 in the message, as positions are reported from 1.
         // The warning names no replacement word, since the key gives no result.
         return read_json("tracer-line",
                          [](Json& d) { d["species"]["output"]["1"]["well"][0] = "QWAT_AC"; });
       },
       "species.output.1.well(1) \"QWAT_AC\" is not one of \"QOIL\", \"QOILAC\"", nullptr},
      {"flux correction OFF: none",
       [] {
         return read_json("cornerpoint-waterflood",
                          [](Json& d) { d["reservoir"]["mesh"]["correction"] = "OFF"; });
       },
       "reservoir.mesh.correction \"OFF\" is not one of \"NONE\", \"FIRST_ORDER\", "
       "\"SECOND_ORDER\": taken as \"NONE\"",
       nullptr},
      // Texts cut to their width before they are compared.
      {"a run switch longer than 20 characters",
       [] {
         // SINGLE with 14 blanks and NOT with 17 both fill 20 characters, so the words after them
         // are cut and no warning is due.
         return read_json("blackoil-waterflood", [](Json& d) {
           d["initialset"]["simulation"] = "SINGLE" + std::string(14, ' ') + "RUN, PLEASE";
           d["initcond"]["flowunits"]["1"]["wzso"] = "NOT" + std::string(17, ' ') + "SHARP";
         });
       },
       "",
       [&] {
         EXPECT_EQ(trim_right(sha.simulation), "SINGLE");
         EXPECT_EQ(trim_right(sha.wzso(1)), "NOT");
       }},
      // A number written as a decimal string is read as that number.
      {"a number written as a string",
       [] {
         // The time step is given in days and stored in seconds: 30 * 86400 = 2592000.
         return read_json("blackoil-waterflood", [](Json& d) { d["numcont"]["dtmax"] = "30"; });
       },
       "", [&] { EXPECT_DOUBLE_EQ(sha.dtmax, 30.0 * 86400.0); }},
      // The keyword reader: the same tables.
      {"keyword SIMULATION NORMAL: a single run",
       [] {
         return read_keyword("blackoil-waterflood-keyword", "SIMULATION  SINGLE",
                             "SIMULATION  NORMAL");
       },
       "Data/Input/Solver.dat, line 8: warning: simulation \"NORMAL\" is not one of SINGLE, "
       "BASECASE, HISTORYMATCHING: taken as a single run",
       nullptr},
      {"keyword GZSO TRANSITION: a transition zone",
       [] {
         return read_keyword("blackoil-waterflood-keyword", "GZSO      NOT",
                             "GZSO      TRANSITION");
       },
       "gzso of flow unit 1 \"TRANSITION\" is not one of YES, NOT: taken as \"YES\"",
       [&] { EXPECT_EQ(trim_right(sha.gzso(1)), "TRANSITION"); }},
      {"keyword CONSOLE NO: off",
       [] {
         return read_keyword("blackoil-waterflood-keyword", "CONSOLE     YES", "CONSOLE     NO");
       },
       "consoleprint \"NO\" is not one of YES, NOT: taken as \"NOT\"", nullptr},
      {"keyword switch longer than 20 characters",
       [] {
         // The quotes keep the blanks and RUN in one value, so that the cut to 20 characters has
         // something to drop.
         return read_keyword("blackoil-waterflood-keyword", "SIMULATION  SINGLE",
                             "SIMULATION  'SINGLE              RUN'");
       },
       "", [&] { EXPECT_EQ(trim_right(sha.simulation), "SINGLE"); }},
  };
  for (const WordRow& row : rows) {
    SCOPED_TRACE(row.what);
    const Reading reading = row.read();
    EXPECT_TRUE(reading.accepted) << reading.console;
    // Leaving out the first letter matches both "Warning" and "warning".
    const auto warnings = reading.lines_with("arning");
    if (row.warning.empty()) {
      EXPECT_TRUE(warnings.empty()) << reading.console;
    } else {
      // An assertion and not an expectation, because the next line uses the first element. It ends
      // the whole test, so a wrong count here also leaves the later rows unread.
      ASSERT_EQ(warnings.size(), 1u) << reading.console;
      EXPECT_NE(warnings[0].find(row.warning), std::string::npos) << warnings[0];
    }
    // A row built with nullptr holds an empty function, and calling that would throw.
    if (row.check_state) row.check_state();
  }
}

// Has no state check, unlike WordRow: the run stops during the read, so there is no starting state
// to compare.
struct RefusedRow {
  const char* what;
  std::function<Reading()> read;
  std::string fault;  // a part of the fault line
};

// Words the format gives no meaning a run can use: refused (status 1),
// the line listing the words.
TEST(CaseWords, WordsWithoutAMeaningAreRefusedListingTheWords) {
  const std::vector<RefusedRow> rows = {
      {"restart MAYBE",
       [] {
         return read_json("blackoil-waterflood",
                          [](Json& d) { d["initialset"]["restart"] = "MAYBE"; });
       },
       "initialset.restart \"MAYBE\" is not one of \"YES\", \"NOT\""},
      {"a reference phase that names no phase",
       [] {
         return read_json("tracer-line",
                          [](Json& d) { d["species"]["config"]["ref_phase"] = {"WATER"}; });
       },
       "species.config.ref_phase(1) \"WATER\" is not one of \"OIL\", \"GAS\", \"WAT\", \"ROCK\""},
      {"thermal formulation ISOTHERMAL",
       [] {
         return read_json("thermal-hot-water-flood",
                          [](Json& d) { d["thermal"]["model_form"] = "ISOTHERMAL"; });
       },
       "thermal.model_form \"ISOTHERMAL\" is not one of \"ISTH\", \"ISH\", \"IST\""},
      {"radial model MODIFIED",
       [] {
         // The mesh type is switched to RADIAL together with the model word. The expected line
         // says that the word is not supported and lists no others.
         return read_json("blackoil-waterflood", [](Json& d) {
           Json& m = d["reservoir"]["mesh"];
           m["type"] = "RADIAL";
           m["radialmodel"] = "MODIFIED";
         });
       },
       "reservoir.mesh.radialmodel \"MODIFIED\" is not supported"},
      {"keyword mesh type cart",
       [] {
         // A mesh type differing just in case is refused, not taken as CART.
         return read_keyword("blackoil-waterflood-keyword", "GRID      CART", "GRID      cart");
       },
       "the mesh type \"cart\" is not one of CART, CORE, RADIAL, CORNERPOINT"},
  };
  for (const RefusedRow& row : rows) {
    SCOPED_TRACE(row.what);
    const Reading reading = row.read();
    EXPECT_FALSE(reading.accepted);
    // Exactly one line may hold the fault, so a message printed twice fails as well as a missing
    // one.
    EXPECT_EQ(reading.lines_with(row.fault).size(), 1u) << reading.console;
  }
}

}  // namespace
}  // namespace fimres
