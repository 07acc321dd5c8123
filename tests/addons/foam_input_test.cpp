// Foam input: the "com" section of the JSON case file and its foam object
// (switches, every missing value with its line, the iteration checks of the
// tolerance kind, the model's extra parameters, result names), and the
// keyword-file foam readers, which fill the same state.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../json_case/section_harness.hpp"
#include "../reset_all_state.hpp"
#include "addons/com_variables.hpp"
#include "addons/foam_keyword_readers.hpp"
#include "addons/foam_variables.hpp"
#include "common/text.hpp"
#include "core/convergence_measures.hpp"
#include "core/sha_variables.hpp"
#include "json_case/sections.hpp"
#include "keyword_case/record_reader.hpp"
#include "output/json/json_variables.hpp"

namespace fimres {
namespace {

using section_harness::Outcome;
using ordered_json = nlohmann::ordered_json;

// The line printed, or followed by the key path it names (" (com.foam...)").
bool printed(const Outcome& o, const std::string& line) {
  // One matching line is enough, so further messages in the outcome do not matter. For example,
  // "Foam model object not found" also matches the same text followed by "
  // (com.foam.parameters.model)", but not by some other ending.
  for (const std::string& l : o.lines) {
    const std::string_view t = trim(l);
    if (t == line || (t.starts_with(line + " (com.foam.") && t.ends_with(")"))) return true;
  }
  return false;
}

// A case with species and a complete "com.foam" of model KAM.
ordered_json foam_case() {
  // The faults below are made by removing or replacing single members of this document, so it has
  // to read without error as it stands. It carries swc_k and gradpo because the KAM model asks for
  // them.
  return ordered_json::parse(R"({
    "species": {},
    "com": {"foam": {
      "initialset": {"outres": ["FTEXT", "XFOAMERLONGNAME"], "outwell": ["QFG"]},
      "parameters": {"model": "KAM", "kg_k": 1.5, "kc_k": 2.5, "alpha_k": 3.0, "xt_max": 4.0,
                     "beta_k": 5.0, "pccr_max": 6.0, "ref_foamer": 7.0, "foam_corey": 8.0,
                     "surten": 9.0, "swc_k": 0.1, "gradpo": 0.2},
      "numcont": {"type": "DXTOL", "value": 1e-4}}}})");
}

// The readers write to global state, so the fixture resets it on both sides of a test and nothing
// leaks into the next one.
class FoamInput : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::reset_all_state();
    sha_variables.consoleprint = fixed_text("NOT", 20);
    // Three is the smallest count the STOL check accepts, so no iteration check fails unless a
    // test lowers it.
    sha_variables.itmin = 3;
    // One reservoir result is already listed before the reading, which lets a test tell appending
    // from overwriting.
    json_variables.total_out_res = 1;
    json_variables.all_out_res.allocate(1);
    json_variables.all_out_res(1) = fixed_text("PRES", 10);
  }
  void TearDown() override { test_support::reset_all_state(); }
};

TEST_F(FoamInput, CompleteFoamObjectSwitchesFoamOnAndFillsTheState) {
  const Outcome o = section_harness::read_section(json_com, foam_case());
  EXPECT_EQ(o.err, 0) << testing::PrintToString(o.lines);
  const auto& foam = foam_variables;
  EXPECT_EQ(com_variables.active_com, 1);
  EXPECT_EQ(com_variables.active_foam, 1);
  EXPECT_EQ(com_variables.active_sur, 0);
  // Names are held blank-padded to a fixed width, here 10 characters, so the comparison includes
  // seven trailing blanks.
  EXPECT_EQ(foam.foammodel, "KAM       ");
  EXPECT_EQ(foam.kg_k, 1.5);
  EXPECT_EQ(foam.alfa_k, 3.0);
  EXPECT_EQ(foam.surten, 9.0);
  EXPECT_EQ(foam.swc_k, 0.1);
  EXPECT_EQ(foam.gradpo, 0.2);
  // The JSON gives no a_k, b_k or c_k. The expected value is 0.33 rounded to single precision and
  // widened again; the double 0.33 would fail this exact comparison.
  EXPECT_EQ(foam.a_k, 0.33000001311302185);
  EXPECT_EQ(foam.b_k, 1.0);
  EXPECT_EQ(foam.c_k, 0.33000001311302185);
  EXPECT_EQ(trim_right(foam.foamtol.kind), "DXTOL");
  EXPECT_EQ(foam.foamtol.kind.size(), 20u);
  EXPECT_EQ(foam.foamtol.value, 1e-4);
  // The tolerance kind is also turned into a measure while reading, so the two fields have to
  // agree.
  EXPECT_EQ(foam.foamtol.measure, measure_of_kind("DXTOL"));
  // Result names cut to 10 characters and appended to the run-wide lists.
  ASSERT_EQ(foam.foamnoutr, 2);
  EXPECT_EQ(foam.foamoutres(2), "XFOAMERLON");
  EXPECT_EQ(foam.foamnoutw, 1);
  // The PRES entry from SetUp plus the two foam names make 3, with PRES still first and the cut
  // name last.
  ASSERT_EQ(json_variables.total_out_res, 3);
  EXPECT_EQ(json_variables.all_out_res(1), fixed_text("PRES", 10));
  EXPECT_EQ(json_variables.all_out_res(3), "XFOAMERLON");
  // SetUp lists no well result, so QFG is the first entry here.
  EXPECT_EQ(json_variables.total_out_well, 1);
  EXPECT_EQ(json_variables.all_out_well(1), fixed_text("QFG", 10));
}

// The document has no species section either, yet nothing is reported: that requirement applies
// only once a foam object is present.
TEST_F(FoamInput, ComWithoutFoamLeavesEveryAddOnOff) {
  const Outcome o = section_harness::read_section(json_com, ordered_json::parse(R"({"com": {}})"));
  EXPECT_EQ(o.err, 0);
  EXPECT_TRUE(o.lines.empty());
  EXPECT_EQ(com_variables.active_com, 0);
  EXPECT_EQ(com_variables.active_foam, 0);
  EXPECT_EQ(com_variables.active_sur, 0);
}

// Each fault of the foam object, with the line it prints.
TEST_F(FoamInput, EveryFaultIsReportedWithItsLine) {
  struct Case {
    const char* what;
    std::vector<const char*> erase;  // members removed from the complete case
    // Key path and new value, applied after the removals; the JSON type lets one table hold both
    // strings and numbers.
    std::vector<std::pair<const char*, ordered_json>> set;
    int itmin;
    std::vector<const char*> lines;
  };
  // Each row departs from the complete case in one respect. The iteration rows sit just under
  // their limits: STOL with 2 where 3 are needed, RELTOL with 1 where 2 are needed.
  const std::vector<Case> cases = {
      {"no numcont", {"com.foam.numcont"}, {}, 3, {"Foam Numcont object not found"}},
      {"no initialset", {"com.foam.initialset"}, {}, 3, {"Foam Initial settings object not found"}},
      {"no parameters", {"com.foam.parameters"}, {}, 3, {"Foam parameters object not found"}},
      {"no result lists",
       {"com.foam.initialset.outres", "com.foam.initialset.outwell"},
       {},
       3,
       {"Foam Reservoir output object not found", "Foam well output object not found"}},
      {"no species section",
       {"species"},
       {},
       3,
       {"com.foam: foam needs the species model, and the case has no \"species\" section"}},
      {"STOL with itmin 2",
       {},
       {{"com.foam.numcont.type", "STOL"}},
       2,
       {"STOL Minimum Iterations are lesser than 3 for Foam."}},
      {"RELTOL with itmin 1",
       {},
       {{"com.foam.numcont.type", "RELTOL"}},
       1,
       {"RELTOL or IUTOL Minimum Iterations are lesser than 2 for Foam."}},
      {"type without value", {"com.foam.numcont.value"}, {}, 3, {"Tolerance value for foam not found"}},
      {"no type", {"com.foam.numcont.type"}, {}, 3, {"Tolerance type for foam not found"}},
      {"unknown tolerance kind",
       {},
       {{"com.foam.numcont.type", "MAXTOL"}},
       3,
       {"com.foam.numcont.type \"MAXTOL\" is not one of \"ABSTOL\", \"DXTOL\", \"INFTOL\", "
        "\"IUTOL\", \"RELTOL\", \"RXTOL\", \"STOL\""}},
      {"KAM without its extra parameters",
       {"com.foam.parameters.swc_k", "com.foam.parameters.gradpo"},
       {},
       3,
       {"Foam swc_k object not found", "Foam gradpo object not found"}},
      {"no model", {"com.foam.parameters.model"}, {}, 3, {"Foam model object not found"}},
      {"negative generation constant",
       {},
       {{"com.foam.parameters.kg_k", -1.0}},
       3,
       {"com.foam.parameters.kg_k is -1: must not be negative"}},
  };
  for (const Case& c : cases) {
    // The framework runs SetUp once per test, not once per row, so it is called again here to
    // clear what the previous row left. The row's itmin must be set afterwards, because SetUp puts
    // it back to 3.
    SetUp();
    sha_variables.itmin = c.itmin;
    ordered_json doc = foam_case();
    for (const char* path : c.erase) {
      // The species section is a top-level member without a dotted path, so it is erased directly
      // from the document.
      if (std::string(path) == "species") {
        doc.erase("species");
      } else {
        section_harness::erase(doc, path);
      }
    }
    for (const auto& [path, value] : c.set) section_harness::at(doc, path) = value;
    const Outcome o = section_harness::read_section(json_com, doc);
    // The expected value is 1 even for the rows that print two lines, so err does not count the
    // messages.
    EXPECT_EQ(o.err, 1) << c.what;
    for (const char* line : c.lines) {
      EXPECT_TRUE(printed(o, line)) << c.what << ": " << line << "\n"
                                    << testing::PrintToString(o.lines);
    }
  }
}

// The counterpart of the fault table: the removals that are an error under KAM must pass silently
// under the other two models, and STOL must pass at exactly its limit.
TEST_F(FoamInput, ModelsWithoutTheExtraParametersAndTheAcceptedIterationCounts) {
  for (const char* model : {"KOV", "KAMROSSEN"}) {
    SetUp();
    ordered_json doc = foam_case();
    section_harness::at(doc, "com.foam.parameters.model") = model;
    section_harness::erase(doc, "com.foam.parameters.swc_k");
    section_harness::erase(doc, "com.foam.parameters.gradpo");
    const Outcome o = section_harness::read_section(json_com, doc);
    EXPECT_EQ(o.err, 0) << model << testing::PrintToString(o.lines);
    EXPECT_TRUE(o.lines.empty()) << model;
  }
  // Clears the state left by the last model of the loop before the STOL case is read.
  SetUp();
  ordered_json doc = foam_case();
  section_harness::at(doc, "com.foam.numcont.type") = "STOL";
  sha_variables.itmin = 3;
  EXPECT_EQ(section_harness::read_section(json_com, doc).err, 0);
}

// The keyword-file form: the same state from "FOAMINITIALSET" and "FOAMPARA".
TEST_F(FoamInput, KeywordReadersFillTheSameState) {
  // The text also exercises the record syntax: a "--" note before the method, blanks around the
  // commas, and a quoted name that must lose its quotes before it is cut to 10 characters.
  const std::string text =
      "FOAMINITIALSET\n"
      "-- method\n"
      "IMPLICIT\n"
      "RESULTS:     FTEXT, 'XFOAMERLONGNAME' ,QFG\n"
      "WELLS:       QFG\n"
      "FOAMPARA\n"
      "KOV\n"
      "KG 1.5\nKC 2.5\nALFA 3.0\nXTMAX 4.0\nBETA 5.0\nPCCR 6.0\nREFF 7.0\nCOREY 8.0\n"
      "SURTEN 9.0\n"
      "...\n";
  keyword::RecordReader in("Solver.dat", text);
  // The reader's console output is captured only to keep it out of the test log; the text is
  // dropped.
  testing::internal::CaptureStdout();
  foam_read_data(in);
  testing::internal::GetCapturedStdout();
  const auto& foam = foam_variables;
  EXPECT_EQ(trim_right(foam.foammethod), "IMPLICIT");
  // QFG stands in the RESULTS record as well as under WELLS, hence three reservoir names where the
  // JSON case has two.
  ASSERT_EQ(foam.foamnoutr, 3);
  EXPECT_EQ(foam.foamoutres(1), fixed_text("FTEXT", 10));
  EXPECT_EQ(foam.foamoutres(2), "XFOAMERLON");
  EXPECT_EQ(foam.foamoutres(3), fixed_text("QFG", 10));
  ASSERT_EQ(foam.foamnoutw, 1);
  EXPECT_EQ(foam.foamoutwell(1), fixed_text("QFG", 10));
  EXPECT_EQ(trim_right(foam.foammodel), "KOV");
  EXPECT_EQ(foam.kg_k, 1.5);
  EXPECT_EQ(foam.kc_k, 2.5);
  EXPECT_EQ(foam.alfa_k, 3.0);
  EXPECT_EQ(foam.surten, 9.0);
  // The KOV parameters above contain no swc_k, so zero is expected instead of the 0.1 of the JSON
  // case.
  EXPECT_EQ(foam.swc_k, 0.0);
  EXPECT_EQ(foam.a_k, 0.33000001311302185);
  EXPECT_EQ(foam.c_k, 0.33000001311302185);
  // The text form does not touch the run-wide result lists.
  EXPECT_EQ(json_variables.total_out_res, 1);

  // A negative rate constant and a file ending inside the section are read errors.
  for (const std::string& bad : {std::string("FOAMPARA\nKOV\nKG -1.0\n"), std::string("FOAMPARA\n")}) {
    keyword::RecordReader reader("Solver.dat", bad);
    // Only one capture of standard output may be active at a time. EXPECT_THROW catches the
    // exception, so the closing call below still runs and the next pass can start its own capture.
    testing::internal::CaptureStdout();
    EXPECT_THROW(foam_read_data(reader), keyword::ReadError) << bad;
    testing::internal::GetCapturedStdout();
  }
}

}  // namespace
}  // namespace fimres
