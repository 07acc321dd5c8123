// Loading of Data/Input/Solver.json and the dispatch of its sections: the
// keyword-not-found lines and their order, the optional sections and the
// flags they clear, "wellconsbase" only in base-case runs, exact section keys,
// a parse fault reported alone, the exit status; and
// the shared fault reports json_reading_error and spc_json_pol_error.
#include "json_case/json_read.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../test_support.hpp"
#include "addons/com_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_generic_error.hpp"
#include "section_harness.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using Lines = std::vector<std::string>;

using test_support::CoutCapture;

// Position of the first line equal to `line`, or nullopt.
std::optional<std::size_t> position(const Lines& lines, const std::string& line) {
  const auto it = std::find(lines.begin(), lines.end(), line);
  if (it == lines.end()) return std::nullopt;
  return static_cast<std::size_t>(it - lines.begin());
}

std::size_t count_containing(const Lines& lines, std::string_view part) {
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
    return l.find(part) != std::string::npos;
  }));
}

// A complete "initialset" section; `simulation` chooses the run mode.
std::string initialset(std::string_view simulation = "SINGLE") {
  return R"("initialset": {"flowmodel": "CMP", "simulation": ")" + std::string(simulation) +
         R"(", "consoleprint": "NOT", "workunits": "SI", "restart": "NOT", "matprint": "NOT",
            "fluid_phases": ["OIL", "GAS", "WATER"], "no_fluid_phases": [],
            "outres": [], "outwell": []})";
}

// Runs json_read in a fresh working directory holding the case text (none
// when `text` is nullopt), with the state modules reset.
class JsonRead : public ::testing::Test {
 protected:
  struct Outcome {
    Lines lines;
    int code = -1;  // exit status of the stop; -1 when json_read returned
  };

  void SetUp() override {
    sha_variables = {};
    htm_variables = {};
    com_variables = {};
    spc_variables = {};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = std::filesystem::temp_directory_path() / ("fimres_json_read_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "Data" / "Input");
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }

  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  Outcome run(const std::optional<std::string>& text) {
    if (text) std::ofstream("Data/Input/Solver.json") << *text;
    Outcome out;
    CoutCapture capture;
    try {
      json_read();
    } catch (const RunStopped& stop) {
      out.code = stop.code();
    }
    out.lines = capture.lines();
    return out;
  }

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_;
};

TEST_F(JsonRead, MissingSectionsAreReportedInOrderAndTheRestIsStillRead) {
  const Outcome out = run("{" + initialset() + R"(,
    "reservoir": {}, "pvtmodel": {}, "rockfluid": {},
    "wellcons": {}, "com": {"foam": {}}, "species": {}})");
  EXPECT_EQ(out.code, exit_case_error);
  const auto initcond = position(out.lines, " initcond keyword not found");
  const auto numcont = position(out.lines, " numcont keyword not found");
  ASSERT_TRUE(initcond && numcont);
  EXPECT_LT(*initcond, *numcont);
  EXPECT_EQ(count_containing(out.lines, "keyword not found"), 2u);
  // The sections after the missing ones were still handed to their readers:
  // the foam reader and the species reader reported their missing
  // sub-objects.
  EXPECT_TRUE(
      position(out.lines, " Foam Initial settings object not found (com.foam.initialset)")
          .has_value());
  EXPECT_TRUE(position(out.lines, " Species Config Object not found (species.config)").has_value());
}

TEST_F(JsonRead, AbsentOptionalSectionsLeaveTheirModelsOff) {
  htm_variables.active_thermal = 1;
  com_variables.active_com = 1;
  spc_variables.active_spc = 1;
  const Outcome out = run("{" + initialset() + R"(,
    "reservoir": {}, "pvtmodel": {}, "rockfluid": {}, "initcond": {},
    "numcont": {}, "wellcons": {}})");
  EXPECT_EQ(count_containing(out.lines, "keyword not found"), 0u);
  EXPECT_EQ(htm_variables.active_thermal, 0);
  EXPECT_EQ(com_variables.active_com, 0);
  EXPECT_EQ(spc_variables.active_spc, 0);
  EXPECT_EQ(sha_variables.model_form, fixed_text("IST", 20));
  EXPECT_NE(out.code, -1) << "a case this build cannot read must not pass as read";
}

TEST_F(JsonRead, PresentThermalSectionIsReadAndItsFaultsStopTheRun) {
  const Outcome out = run("{" + initialset() + R"(,
    "reservoir": {}, "pvtmodel": {}, "rockfluid": {}, "thermal": {}, "initcond": {},
    "numcont": {}, "wellcons": {}})");
  EXPECT_EQ(htm_variables.active_thermal, 1);
  EXPECT_TRUE(
      position(out.lines, " Model Formulation keyword not found (thermal.model_form)").has_value());
  EXPECT_EQ(out.code, 1);
}

struct BaseCaseCase {
  const char* simulation;
  bool has_section;
  bool reported_missing;
  bool read;
};

class JsonReadBaseCase : public JsonRead, public ::testing::WithParamInterface<BaseCaseCase> {};

TEST_P(JsonReadBaseCase, WellconsbaseOnlyInBaseCaseRuns) {
  const BaseCaseCase& c = GetParam();
  const Outcome out = run("{" + initialset(c.simulation) + R"(,
    "reservoir": {}, "pvtmodel": {}, "rockfluid": {}, "initcond": {},
    "numcont": {}, "wellcons": {})" +
                          (c.has_section ? R"(, "wellconsbase": {})" : "") + "}");
  EXPECT_EQ(position(out.lines, " wellconsbase keyword not found").has_value(), c.reported_missing);
  // The section's reader ran when it reports the section's first missing key.
  EXPECT_EQ(count_containing(out.lines, "Print times were not found (wellconsbase.timeimp)") > 0,
            c.read);
  if (c.reported_missing) {
    EXPECT_EQ(out.code, exit_case_error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonReadBaseCase,
    ::testing::Values(
        //           simulation  section  missing  read
        BaseCaseCase{"SINGLE", true, false, false},
        BaseCaseCase{"HISTORYMATCHING", true, false, false},
        BaseCaseCase{"basecase", true, false, false},  // switches are compared exactly
        BaseCaseCase{"BASECASE", true, false, true}, BaseCaseCase{"BASECASE", false, true, false}));

TEST_F(JsonRead, RockFluidKeyInOtherLetterCaseIsNotTheSection) {
  const Outcome out = run("{" + initialset() + R"(,
    "reservoir": {}, "pvtmodel": {}, "RockFluid": {}, "initcond": {},
    "numcont": {}, "wellcons": {}})");
  EXPECT_EQ(out.code, exit_case_error);
  EXPECT_TRUE(position(out.lines, " rockfluid keyword not found").has_value());
  EXPECT_EQ(count_containing(out.lines, "keyword not found"), 1u);
}

// A file that cannot be parsed is reported once, by the parser's message
// naming the line, and read no further: the sections before the fault would
// be read without those after it, and every line that added would only
// follow from the fault.
TEST_F(JsonRead, SyntaxErrorIsReportedAloneAndStopsTheReading) {
  sha_variables.flowmodel = "unset";
  const Outcome out = run("{" + initialset() + R"(,
    "reservoir": {},
    "pvtmodel": {"a": 1,, "b": 2},
    "rockfluid": {}, "initcond": {}, "numcont": {}, "wellcons": {}
})");
  EXPECT_EQ(out.code, exit_case_error);
  ASSERT_EQ(out.lines.size(), 1u) << ::testing::PrintToString(out.lines);
  // The fault sits on the fifth line of the file ("initialset" takes three).
  EXPECT_NE(out.lines.front().find("line 5"), std::string::npos) << out.lines.front();
  EXPECT_NE(out.lines.front().find("parse error"), std::string::npos) << out.lines.front();
  EXPECT_EQ(sha_variables.flowmodel, "unset") << "initialset is not read";
}

// A complete case followed by garbage: the one parse line, no raw byte of
// the garbage, and nothing from the sections the file does hold.
TEST_F(JsonRead, CompleteCaseFollowedByGarbageGivesOneCleanLine) {
  const Outcome out = run("{" + initialset() + "}\n\x01\xFE garbage " + std::string(300, 'g'));
  EXPECT_EQ(out.code, exit_case_error);
  ASSERT_EQ(out.lines.size(), 1u) << ::testing::PrintToString(out.lines);
  for (const char c : out.lines.front()) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "raw byte " << int(byte);
  }
  EXPECT_LT(out.lines.front().size(), 300u) << out.lines.front();
}

TEST_F(JsonRead, MissingFileIsReportedAlone) {
  const Outcome out = run(std::nullopt);
  EXPECT_EQ(out.code, exit_case_error);
  EXPECT_EQ(out.lines, (Lines{" could not open file Data/Input/Solver.json"}));
}

// ---- generic_call with readers that only count their calls -----------------------

int reader_calls = 0;
void counting_reader(JsonDocument& /*json*/, int& /*err*/) {
  ++reader_calls;
}

struct DispatchCase {
  const char* text;     // the document
  const char* keyword;  // as handed over, blank-padded
  Lines lines;
  int calls;
  int err;
};

class JsonReadDispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(JsonReadDispatch, FollowsTheRule) {
  const DispatchCase& c = GetParam();
  JsonDocument json;
  json.load_text(c.text);
  reader_calls = 0;
  int err = 0;
  CoutCapture capture;
  const bool found = json.exists(c.keyword);
  generic_call(json, c.keyword, counting_reader, found, err);
  Lines lines = capture.lines();
  // The parse message is the library's; compare its start only.
  if (!lines.empty() && !c.lines.empty() && c.lines[0].ends_with("*")) {
    lines[0] = lines[0].substr(0, c.lines[0].size() - 1) + "*";
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(reader_calls, c.calls);
  EXPECT_EQ(err, c.err);
  EXPECT_FALSE(json.failed()) << "a dispatch leaves no error pending";
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonReadDispatch,
    ::testing::Values(
        DispatchCase{R"({"initcond": {}})", "initcond  ", {}, 1, 0},
        DispatchCase{R"({"initcond": 3})", "initcond  ", {}, 1, 0},
        DispatchCase{R"({"other": {}})", "initcond  ", {" initcond keyword not found"}, 0, 1},
        DispatchCase{R"({"initcond": {}, )", "initcond  ", {" parse error at line 1*"}, 0, 1}));

TEST(JsonReadDispatchFlag, ReaderFaultsAndEarlierFlagAreKept) {
  JsonDocument json;
  json.load_text(R"({"a": {}})");
  int err = 1;
  reader_calls = 0;
  generic_call(json, "a", counting_reader, true, err);
  EXPECT_EQ(reader_calls, 1);
  EXPECT_EQ(err, 1) << "the flag only rises";
}

// ---- json_reading_error ---------------------------------------------------------

struct ReadingErrorCase {
  bool pending;  // the document holds an error
  bool required;
  bool found;
  Lines lines;
  int err;
};

class JsonReadingError : public ::testing::TestWithParam<ReadingErrorCase> {};

TEST_P(JsonReadingError, ReportsAfterOneLookup) {
  const ReadingErrorCase& c = GetParam();
  JsonDocument json;
  // A document that could not be parsed holds its error until it is printed.
  json.load_text(c.pending ? R"({"o": {})" : R"({"o": {}})");
  int err = 0;
  CoutCapture capture;
  json_reading_error(json, json.failed(), err, c.required, c.found, "density  ");
  Lines lines = capture.lines();
  if (c.pending) {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("line 1"), std::string::npos) << lines[0];
  } else {
    EXPECT_EQ(lines, c.lines);
  }
  EXPECT_EQ(err, c.err);
  EXPECT_FALSE(json.failed());
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonReadingError,
    ::testing::Values(
        //               pending required found  lines  err
        ReadingErrorCase{true, true, false, {}, 1}, ReadingErrorCase{true, false, true, {}, 1},
        ReadingErrorCase{false, true, false, {" density   object not Found"}, 1},
        ReadingErrorCase{false, true, true, {}, 0}, ReadingErrorCase{false, false, false, {}, 0}));

// ---- spc_json_pol_error ----------------------------------------------------------

constexpr const char* size_line =
    " Polymer viscosity object size not consistent with reference_concentration_Ref_Conc "
    "object size";
constexpr const char* index_line =
    " Error: The polymer flow behavior index values cannot be greater than or equal to 1";
constexpr const char* order_line =
    " Error: The polymer concentration values must be ordered in an increasing order";

struct PolCase {
  std::vector<double> values;
  int expected;
  const char* name;
  Lines lines;
  int err;
};

class SpcJsonPolError : public ::testing::TestWithParam<PolCase> {};

TEST_P(SpcJsonPolError, ChecksOneArray) {
  const PolCase& c = GetParam();
  Array<double, 1> values(static_cast<int>(c.values.size()));
  std::copy(c.values.begin(), c.values.end(), values.begin());
  int err = 0;
  CoutCapture capture;
  spc_json_pol_error(values, c.expected, c.name, err);
  Lines lines = capture.lines();
  // The size line names the array: compare with the name put in.
  for (auto& line : lines) {
    const std::string prefix = " Polymer " + std::string(c.name) + " object";
    if (line.rfind(prefix, 0) == 0) line = size_line;
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpcJsonPolError,
    ::testing::Values(PolCase{{1.0, 1.0}, 2, "reference concentration", {order_line}, 1},
                      PolCase{{1.0}, 1, "reference concentration", {}, 0},
                      PolCase{
                          {3.0, 2.0, 1.0, 0.5}, 4, "reference concentration  ", {order_line}, 1},
                      PolCase{{1.0, 2.0, 3.0}, 3, "reference concentration", {}, 0},
                      PolCase{{2.0, 1.0}, 3, "reference concentration", {size_line, order_line}, 1},
                      PolCase{{0.5, 0.9}, 2, "flow behavior index", {}, 0},
                      PolCase{{0.5, 1.0, 2.0}, 3, "flow behavior index", {index_line}, 1},
                      PolCase{{1.5}, 2, "flow behavior index ", {size_line, index_line}, 1},
                      PolCase{{3.0, 2.0, 1.0}, 3, "viscosity", {}, 0},
                      PolCase{{3.0, 2.0}, 3, "viscosity", {size_line}, 1},
                      PolCase{{}, 0, "viscosity", {}, 0}));

TEST(SpcJsonPolErrorFlag, UnreadArrayCountsAsEmptyAndFlagOnlyRises) {
  Array<double, 1> never_read;
  int err = 1;
  CoutCapture capture;
  spc_json_pol_error(never_read, 0, "reference concentration", err);
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(err, 1);
  spc_json_pol_error(never_read, 2, "viscosity", err);
  EXPECT_EQ(capture.lines(), Lines{size_line});
}

}  // namespace
}  // namespace fimres
