// Section "initialset": run switches, the start banner, phase names and the
// result-name lists, every missing key with its message, names that would
// leave the results folder, switches outside their keywords, and the
// reference cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "../test_support.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/sections.hpp"
#include "output/json/json_variables.hpp"
#include "section_harness.hpp"

namespace fimres {
namespace {

using section_harness::Outcome;

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using ordered_json = nlohmann::ordered_json;

using test_support::split_lines;

Outcome read_section(JsonDocument& json) {
  return section_harness::read_section(json_initialset, json);
}

Outcome read_section(const ordered_json& document) {
  return section_harness::read_section(json_initialset, document);
}

// A complete section with the console quiet.
ordered_json complete_section() {
  return ordered_json::parse(R"({
    "initialset": {
      "flowmodel": "CMP",
      "simulation": "SINGLE",
      "consoleprint": "NOT",
      "workunits": "FIELD",
      "restart": "NOT",
      "matprint": "NOT",
      "fluid_phases": ["OIL", "GAS", "WAT"],
      "no_fluid_phases": ["ROCK"],
      "outres": ["PRES", "SAT"],
      "outwell": ["BHFP", "PHSCRATE", "PHSCAC"]
    }
  })");
}

std::string blanks(int n) {
  return std::string(n, ' ');
}

// The Overview's framed line, spelt out with the blanks counted by hand.
std::string frame(int before, const std::string& text, int after) {
  return "    ==" + blanks(before) + text + blanks(after) + "==";
}

class JsonInitialset : public testing::Test {
 protected:
  void SetUp() override {
    sha_variables = {};
    cmp_variables = {};
    json_variables = {};
  }
};

TEST_F(JsonInitialset, ReadsSwitchesPhasesAndResultNamesSilently) {
  auto document = complete_section();
  document["initialset"]["outwell"] = {"BHFP", "PHSCRATE"};
  const Outcome outcome = read_section(document);

  EXPECT_EQ(outcome.err, 0);
  EXPECT_TRUE(outcome.lines.empty());
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.flowmodel, "CMP" + blanks(17));
  EXPECT_EQ(sha.simulation, "SINGLE" + blanks(14));
  EXPECT_EQ(sha.consoleprint, "NOT" + blanks(17));
  EXPECT_EQ(sha.workunits, "FIELD" + blanks(15));
  EXPECT_EQ(sha.restart, "NOT" + blanks(17));
  EXPECT_EQ(sha.matprint, "NOT" + blanks(17));

  // Fluid phases first, then the non-fluid ones, padded to 14 characters.
  const auto& cmp = cmp_variables;
  EXPECT_EQ(cmp.numfluidphases, 3);
  EXPECT_EQ(cmp.numnofluidphases, 1);
  EXPECT_EQ(cmp.n_phases, 4);
  ASSERT_EQ(cmp.ph_name.size(), 4u);
  EXPECT_EQ(cmp.ph_name(1), "OIL" + blanks(11));
  EXPECT_EQ(cmp.ph_name(2), "GAS" + blanks(11));
  EXPECT_EQ(cmp.ph_name(3), "WAT" + blanks(11));
  EXPECT_EQ(cmp.ph_name(4), "ROCK" + blanks(10));

  // Result names padded to 10 characters, in both lists.
  EXPECT_EQ(sha.noutr, 2);
  EXPECT_EQ(json_variables.total_out_res, 2);
  ASSERT_EQ(sha.voutres.size(), 2u);
  ASSERT_EQ(json_variables.all_out_res.size(), 2u);
  EXPECT_EQ(sha.voutres(1), "PRES      ");
  EXPECT_EQ(sha.voutres(2), "SAT       ");
  EXPECT_EQ(json_variables.all_out_res(1), "PRES      ");
  EXPECT_EQ(json_variables.all_out_res(2), "SAT       ");
  EXPECT_EQ(sha.noutw, 2);
  EXPECT_EQ(json_variables.total_out_well, 2);
  ASSERT_EQ(sha.voutwell.size(), 2u);
  ASSERT_EQ(json_variables.all_out_well.size(), 2u);
  EXPECT_EQ(sha.voutwell(2), "PHSCRATE  ");
  EXPECT_EQ(json_variables.all_out_well(2), "PHSCRATE  ");
}

TEST_F(JsonInitialset, SwitchesKeepTwentyCharactersAndCompareWithoutTrailingBlanks) {
  auto document = complete_section();
  document["initialset"]["flowmodel"] = "BOM   ";
  document["initialset"]["simulation"] = "HISTORYMATCHING  ";
  // A switch longer than 20 characters keeps its first 20, which are what
  // counts: "CMP" after 17 blanks, and then anything.
  document["initialset"]["consoleprint"] = "NOT" + blanks(17) + "AT ALL";
  document["initialset"]["outres"] = {"PRES", "SAT_OF_EVERY_PHASE"};  // 18 characters
  const Outcome outcome = read_section(document);

  EXPECT_EQ(sha_variables.flowmodel, "BOM" + blanks(17));
  EXPECT_EQ(sha_variables.simulation, "HISTORYMATCHING" + blanks(5));
  EXPECT_EQ(sha_variables.consoleprint, "NOT" + blanks(17));
  // A name is kept to its field's width; a name of no result is taken with a
  // warning that quotes it whole.
  EXPECT_EQ(sha_variables.voutres(2), "SAT_OF_EVE");
  EXPECT_EQ(outcome.err, 0);
  ASSERT_EQ(outcome.lines.size(), 1u);
  EXPECT_EQ(outcome.lines[0].rfind(
                " Warning: initialset.outres(2) \"SAT_OF_EVERY_PHASE\" is not one of", 0),
            0u)
      << outcome.lines[0];
}

TEST_F(JsonInitialset, EmptyListsGiveZeroCountsWithoutMessage) {
  auto document = complete_section();
  document["initialset"]["no_fluid_phases"] = ordered_json::array();
  document["initialset"]["outres"] = ordered_json::array();
  document["initialset"]["outwell"] = ordered_json::array();
  const Outcome outcome = read_section(document);

  EXPECT_EQ(outcome.err, 0);
  EXPECT_TRUE(outcome.lines.empty());
  EXPECT_EQ(cmp_variables.n_phases, 3);
  EXPECT_EQ(cmp_variables.numnofluidphases, 0);
  EXPECT_EQ(sha_variables.noutr, 0);
  EXPECT_EQ(sha_variables.voutres.size(), 0u);
  EXPECT_EQ(json_variables.total_out_res, 0);
  EXPECT_EQ(json_variables.all_out_res.size(), 0u);
  EXPECT_EQ(sha_variables.noutw, 0);
  EXPECT_EQ(json_variables.total_out_well, 0);
}

TEST_F(JsonInitialset, ResultListsAreSizedFromTheCase) {
  // Longer than the hundred names a fixed list would hold.
  ordered_json names = ordered_json::array();
  ordered_json well_names = ordered_json::array();
  for (int i = 1; i <= 150; ++i) {
    names.push_back(i % 2 == 0 ? "PRES" : "SAT");
    well_names.push_back(i % 2 == 0 ? "BHFP" : "QOSC");
  }
  auto document = complete_section();
  document["initialset"]["outres"] = names;
  document["initialset"]["outwell"] = well_names;
  const Outcome outcome = read_section(document);

  EXPECT_EQ(outcome.err, 0);
  EXPECT_EQ(sha_variables.noutr, 150);
  EXPECT_EQ(json_variables.total_out_res, 150);
  ASSERT_EQ(json_variables.all_out_res.size(), 150u);
  EXPECT_EQ(json_variables.all_out_res(150), "PRES      ");
  EXPECT_EQ(sha_variables.voutwell(101), "QOSC      ");
  EXPECT_EQ(json_variables.all_out_well(150), "BHFP      ");
}

struct MissingKey {
  const char* key;
  const char* message;  // the line printed, without its leading blank
};

// The described lines, each followed by the key path it names.
const MissingKey missing_keys[] = {
    {"flowmodel", "flowmodel Object not found (initialset.flowmodel)"},
    {"simulation", "simulation Object not found (initialset.simulation)"},
    {"consoleprint", "CONSOLEPRINT Object not found (initialset.consoleprint)"},
    {"workunits", "WORKUNITS Object not found (initialset.workunits)"},
    {"restart", "RESTART Object not found (initialset.restart)"},
    {"matprint", "MATPRINT Object not found (initialset.matprint)"},
    {"fluid_phases", "Phases Names Object not found (initialset.fluid_phases)"},
    {"no_fluid_phases", "Phases Names Object not found (initialset.no_fluid_phases)"},
    {"outres", "Reservoir Output variables \"OUTRES\" Object not found (initialset.outres)"},
    {"outwell", "Well Output Variables \"OUTWELL\" Object not found (initialset.outwell)"},
};

TEST_F(JsonInitialset, EachMissingKeyIsReportedWithItsMessage) {
  for (const auto& missing : missing_keys) {
    SCOPED_TRACE(missing.key);
    SetUp();
    auto document = complete_section();
    document["initialset"].erase(missing.key);
    const Outcome outcome = read_section(document);
    EXPECT_EQ(outcome.err, 1);
    EXPECT_EQ(outcome.lines, Lines{std::string(" ") + missing.message});
  }
}

// A value of another type is one line naming the key and both types; the
// key is not reported missing as well.
TEST_F(JsonInitialset, ValueOfAnotherTypeIsOneLineNotAMissingKey) {
  for (const auto& missing : missing_keys) {
    SCOPED_TRACE(missing.key);
    SetUp();
    auto document = complete_section();
    document["initialset"][missing.key] = ordered_json::object({{"a", 1}});
    const Outcome outcome = read_section(document);
    EXPECT_EQ(outcome.err, 1);
    const std::string key = missing.key;
    const bool list = key.ends_with("phases") || key.starts_with("out");
    EXPECT_EQ(outcome.lines, Lines{" initialset." + std::string(missing.key) +
                                   " holds an object where " +
                                   (list ? "a list of texts" : "a text") + " is expected"});
  }
}

TEST_F(JsonInitialset, EmptySectionReportsEveryKeyInOrder) {
  sha_variables.noutr = 7;  // a missing list sets its count to 0
  const Outcome outcome = read_section(ordered_json::parse(R"({"initialset": {}})"));

  Lines expected;
  for (const auto& missing : missing_keys) expected.push_back(std::string(" ") + missing.message);
  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(outcome.lines, expected);
  EXPECT_EQ(sha_variables.flowmodel, blanks(20));
  EXPECT_EQ(cmp_variables.n_phases, 0);
  EXPECT_EQ(sha_variables.noutr, 0);
  EXPECT_EQ(sha_variables.noutw, 0);
  // The clock starts even without the console switch.
  EXPECT_GE(sha_variables.yr, 2000);
}

TEST_F(JsonInitialset, ErrorFlagIsNeverCleared) {
  JsonDocument json;
  json.load_text(complete_section().dump());
  int err = 1;
  testing::internal::CaptureStdout();
  json_initialset(json, err);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(err, 1);
}

TEST_F(JsonInitialset, StartBannerIsFramedAndDated) {
  auto document = complete_section();
  document["initialset"]["consoleprint"] = "YES";
  const Outcome outcome = read_section(document);

  EXPECT_EQ(outcome.err, 0);
  const std::string rule = "    " + std::string(70, '=');
  const Lines expected_before_date = {
      blanks(74),
      rule,
      rule,
      frame(33, "", 33),
      frame(28, "fimres 0.1", 28),
      frame(16, "Fully Implicit Reservoir Simulator", 16),
      frame(33, "", 33),
      frame(18, "Grupo de Investigacion Korvel", 19),
      frame(23, "en Flujo Subterraneo", 23),
      frame(18, "Instituto Veltrano de Ciencias", 18),
      frame(27, "Sede Arvoral", 27),
      frame(33, "", 33),
      rule,
  };
  const Lines expected_after_date = {
      rule,
      blanks(74),
      " " + blanks(8) + "Reading:    - Reservoir Simulator Settings",
      " ",
  };
  ASSERT_EQ(outcome.lines.size(), expected_before_date.size() + 1 + expected_after_date.size());
  for (std::size_t row = 0; row < expected_before_date.size(); ++row) {
    EXPECT_EQ(outcome.lines[row], expected_before_date[row]) << "row " << row + 1;
    EXPECT_EQ(outcome.lines[row].size(), 74u) << "row " << row + 1;
  }
  for (std::size_t row = 0; row < expected_after_date.size(); ++row) {
    EXPECT_EQ(outcome.lines[expected_before_date.size() + 1 + row], expected_after_date[row]);
  }

  // Row 14: the 38-character label, 3 blanks, the date, 5 blanks, the time;
  // the numbers are those stored from the clock.
  const std::string& date_row = outcome.lines[expected_before_date.size()];
  const std::regex layout(
      R"(        Date and Time of Start of Run:   (\d{4})-(\d{2})-(\d{2})     (\d{2}):(\d{2}):(\d{2}))");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(date_row, parts, layout)) << date_row;
  const auto& sha = sha_variables;
  EXPECT_EQ(std::stoi(parts[1]), sha.yr);
  EXPECT_EQ(std::stoi(parts[2]), sha.mon);
  EXPECT_EQ(std::stoi(parts[3]), sha.day);
  EXPECT_EQ(std::stoi(parts[4]), sha.hr);
  EXPECT_EQ(std::stoi(parts[5]), sha.min);
  EXPECT_EQ(std::stoi(parts[6]), sha.sec);
  EXPECT_EQ(sha.vfecha(1), sha.yr);
  EXPECT_EQ(sha.vfecha(5), sha.hr);
  EXPECT_EQ(sha.vfecha(7), sha.sec);
}

TEST_F(JsonInitialset, BannerComesBeforeTheLaterKeysMessages) {
  auto document = complete_section();
  document["initialset"]["consoleprint"] = "YES";
  document["initialset"].erase("flowmodel");
  document["initialset"].erase("matprint");
  const Outcome outcome = read_section(document);

  ASSERT_EQ(outcome.lines.size(), 20u);
  EXPECT_EQ(outcome.lines.front(), " flowmodel Object not found (initialset.flowmodel)");
  EXPECT_EQ(outcome.lines[1], blanks(74));
  EXPECT_EQ(outcome.lines.back(), " MATPRINT Object not found (initialset.matprint)");
}

struct UnsafeName {
  const char* key;
  const char* name;
  const char* message;  // without the leading blank
};

const std::string name_rule =
    ": a name that names result files may hold no zero or control character and no \"/\" or "
    "\"\\\"";

TEST_F(JsonInitialset, NamesThatWouldLeaveTheResultsFolderAreCaseErrors) {
  const std::string separator = " holds the path separator \"/\" at character ";
  const UnsafeName cases[] = {
      {"fluid_phases", "OIL/GAS", "Phase name \"OIL/GAS\" of initialset.fluid_phases(4)"},
      {"no_fluid_phases", "../ROCK", "Phase name \"../ROCK\" of initialset.no_fluid_phases(2)"},
      {"outres", "..PRES",
       "Result name \"..PRES\" of initialset.outres(3) may not contain \"/\" or \"..\""},
      {"outwell", "/BHFP", "Result name \"/BHFP\" of initialset.outwell(4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    SetUp();
    auto document = complete_section();
    document["initialset"][c.key].push_back(c.name);
    const Outcome outcome = read_section(document);
    EXPECT_EQ(outcome.err, 1);
    // The name is no known phase or result name either; that is its own line.
    std::string message = c.message;
    const std::size_t slash = std::string(c.name).find('/');
    if (slash != std::string::npos) message += separator + std::to_string(slash + 1) + name_rule;
    EXPECT_NE(std::find(outcome.lines.begin(), outcome.lines.end(), " " + message),
              outcome.lines.end())
        << message;
  }
}

// Phase names name result files (SAT<name>.txt) and table columns
// (RATE_Sc_<name>), and are kept to their first 14 characters. A zero
// character cut a file name short ("O\0IL" wrote SATO; "LIQ\0A" and
// "LIQ\0B" both wrote SATLIQ, their rows interleaved), a control character
// went into the file name and split a table's head over two lines, and a cut
// by bytes split a character ("aÄÄÄÄÄÄÄ", 8 characters in 15 bytes, ended the
// set-up with an internal error): each such name is refused naming the key,
// the entry and the position, or kept by characters.
TEST_F(JsonInitialset, PhaseNamesNameOneFileEachAndAreCutByCharacters) {
  using namespace std::string_literals;
  const std::string a_umlaut = "\xC3\x84";  // Ä, two bytes
  std::string seven, fourteen;
  for (int n = 0; n < 7; ++n) seven += a_umlaut;
  for (int n = 0; n < 14; ++n) fourteen += a_umlaut;
  auto refusal = [](const std::string& where, const std::string& shown, const std::string& what,
                    int position) {
    return " Phase name \"" + shown + "\" of initialset." + where + " holds " + what +
           " at character " + std::to_string(position) + name_rule;
  };
  struct Row {
    const char* what;
    std::vector<std::string> fluid, no_fluid;
    Lines lines;                    // every line printed; none: read as given
    std::vector<std::string> kept;  // ph_name when read, fluid then rock
  };
  const std::vector<Row> rows = {
      {"a zero character",
       {"O\0IL"s, "GAS", "WAT"},
       {"ROCK"},
       {refusal("fluid_phases(1)", "O\\x00IL", "a zero character", 2)},
       {}},
      {"two names the same up to a zero character",
       {"LIQ\0A"s, "LIQ\0B"s, "WAT"},
       {"ROCK"},
       {refusal("fluid_phases(1)", "LIQ\\x00A", "a zero character", 4),
        refusal("fluid_phases(2)", "LIQ\\x00B", "a zero character", 4)},
       {}},
      {"a newline",
       {"OIL", "GAS\n", "WAT"},
       {"ROCK"},
       {refusal("fluid_phases(2)", "GAS\\x0A", "a control character", 4)},
       {}},
      {"a tab in the rock's name",
       {"OIL", "GAS", "WAT"},
       {"RO\tCK"},
       {refusal("no_fluid_phases(1)", "RO\\x09CK", "a control character", 3)},
       {}},
      {"a slash",
       {"OIL", "GAS", "WAT/2"},
       {"ROCK"},
       {refusal("fluid_phases(3)", "WAT/2", "the path separator \"/\"", 4)},
       {}},
      {"a backslash",
       {"OIL", "GAS", "W\\AT"},
       {"ROCK"},
       {refusal("fluid_phases(3)", "W\\AT", "the path separator \"\\\"", 2)},
       {}},
      {"a 15-byte name of 8 characters, kept whole",
       {"a" + seven, "GAS", "WAT"},
       {"ROCK"},
       {},
       {"a" + seven + blanks(6), "GAS" + blanks(11), "WAT" + blanks(11), "ROCK" + blanks(10)}},
      {"names alike in 14 bytes but not in 14 characters",
       {seven + "A", seven + "B", "WAT"},
       {"ROCK"},
       {},
       {seven + "A" + blanks(6), seven + "B" + blanks(6), "WAT" + blanks(11), "ROCK" + blanks(10)}},
      {"a name of 22 characters, kept to 14",
       {fourteen + seven + a_umlaut, "GAS", "WAT"},
       {"ROCK"},
       {},
       {fourteen, "GAS" + blanks(11), "WAT" + blanks(11), "ROCK" + blanks(10)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    auto document = complete_section();
    document["initialset"]["fluid_phases"] = row.fluid;
    document["initialset"]["no_fluid_phases"] = row.no_fluid;
    const Outcome outcome = read_section(document);
    EXPECT_EQ(outcome.err, row.lines.empty() ? 0 : 1);
    EXPECT_EQ(outcome.lines, row.lines);
    for (std::size_t p = 0; p < row.kept.size(); ++p) {
      EXPECT_EQ(cmp_variables.ph_name(static_cast<int>(p) + 1), row.kept[p]) << p;
    }
  }

  // Two names equal in their first 14 characters, each past 14 characters
  // and 28 bytes: refused as alike, naming both.
  SetUp();
  auto document = complete_section();
  document["initialset"]["fluid_phases"] = {fourteen + "1", fourteen + "2", "WAT"};
  const Outcome outcome = read_section(document);
  EXPECT_EQ(outcome.err, 1);
  ASSERT_EQ(outcome.lines.size(), 1u);
  EXPECT_NE(outcome.lines[0].find("initialset.fluid_phases(2)"), std::string::npos);
  EXPECT_NE(outcome.lines[0].find("name two phases alike"), std::string::npos);
}

// A single dot is no folder climb: a phase may be named so, and a result
// name with one names no result (taken with a warning).
TEST_F(JsonInitialset, SingleDotsInNamesAreNoFolderClimb) {
  auto document = complete_section();
  document["initialset"]["no_fluid_phases"] = {"ROCK.2"};
  document["initialset"]["outres"].push_back(".SAT");
  const Outcome outcome = read_section(document);
  EXPECT_EQ(outcome.err, 0);
  EXPECT_EQ(outcome.lines,
            (Lines{" Warning: initialset.outres(3) \".SAT\" is not one of \"PRES\", \"SO\", "
                   "\"SG\", \"SW\", \"SAT\", \"MOLARFRAC\", \"MOLES\", \"TEMP\", \"DENS\", "
                   "\"MOLW\", \"VISC\", \"PERMI\", \"POR\", \"TENTH\", \"PHENTH\", "
                   "\"HEATLOSS\": taken as no result (nothing is written for it)"}));
  EXPECT_EQ(cmp_variables.ph_name(4), "ROCK.2" + blanks(8));
}

TEST_F(JsonInitialset, SwitchesOutsideTheirKeywordsAreCaseErrors) {
  struct BadSwitch {
    const char* key;
    const char* value;
    const char* message;
  };
  const BadSwitch cases[] = {
      {"flowmodel", "BLACKOIL", "initialset.flowmodel \"BLACKOIL\" is not one of \"BOM\", \"CMP\""},
      {"workunits", "METRIC",
       "initialset.workunits \"METRIC\" is not one of \"FIELD\", \"SI\", \"LAB\", \"LABUN\""},
      {"workunits", "field",
       "initialset.workunits \"field\" is not one of \"FIELD\", \"SI\", \"LAB\", \"LABUN\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    SetUp();
    auto document = complete_section();
    document["initialset"][c.key] = c.value;
    const Outcome outcome = read_section(document);
    EXPECT_EQ(outcome.err, 1);
    EXPECT_EQ(outcome.lines, Lines{std::string(" ") + c.message});
  }
  for (const char* units : {"FIELD", "SI", "LAB", "LABUN"}) {
    SetUp();
    auto document = complete_section();
    document["initialset"]["workunits"] = units;
    EXPECT_EQ(read_section(document).err, 0) << units;
  }
}

using fimres::test_cases::reference_case;

TEST_F(JsonInitialset, ReferenceCasesReadWithoutFault) {
  struct Reference {
    const char* name;
    const char* flowmodel;
    int noutr, noutw;
  };
  const Reference cases[] = {
      {"blackoil-waterflood", "BOM", 2, 3},
      {"blackoil-corey", "BOM", 2, 3},
      {"compositional-gas-injection", "CMP", 3, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = reference_case(c.name);
    if (!fs::exists(file)) GTEST_SKIP() << "reference case not found: " << file;
    SetUp();
    JsonDocument json;
    json.load_file(file.string());
    ASSERT_FALSE(json.failed()) << json.error_message();
    const Outcome outcome = read_section(json);

    EXPECT_EQ(outcome.err, 0);
    // Console on: the banner, its date row and the two "Reading" lines only.
    ASSERT_EQ(outcome.lines.size(), 18u);
    EXPECT_EQ(outcome.lines[16], "         Reading:    - Reservoir Simulator Settings");
    EXPECT_EQ(sha_variables.flowmodel, fixed_text(c.flowmodel, 20));
    EXPECT_EQ(sha_variables.workunits, "FIELD" + blanks(15));
    EXPECT_EQ(cmp_variables.n_phases, 4);
    EXPECT_EQ(cmp_variables.ph_name(3), "WAT" + blanks(11));
    EXPECT_EQ(cmp_variables.ph_name(4), "ROCK" + blanks(10));
    EXPECT_EQ(sha_variables.noutr, c.noutr);
    EXPECT_EQ(sha_variables.noutw, c.noutw);
  }
}

// Keyword-valued keys outside their names, unknown phase and result names and
// lower-case output names: each is refused naming the key and the accepted
// names.
// Words no branch of the run takes, and phase lists no model can number, are
// refused naming the key. (Words the switches give a meaning, "NO" for the
// console, are read with a warning: tests/json_case/case_words_test.cpp.)
TEST_F(JsonInitialset, UnknownNamesAreRefusedNamingTheKey) {
  using section_harness::BadValue;
  const std::vector<BadValue> table = {
      {"initialset.restart", "MAYBE",
       "initialset.restart \"MAYBE\" is not one of \"YES\", \"NOT\""},
      {"initialset.fluid_phases#2", "  ",
       "initialset.fluid_phases(2) is blank: a phase needs a name"},
      {"initialset.fluid_phases", ordered_json::array({"OIL", "GAS"}),
       "initialset.fluid_phases lists 2 phases: the fluid phases are three, oil, gas and water in "
       "this order (named as the case likes: \"OIL\", \"GAS\", \"WAT\")"},
      {"initialset.no_fluid_phases", ordered_json::array({"ROCK", "SAND"}),
       "initialset.no_fluid_phases lists 2 phases: the rock is the one non-fluid phase"},
  };
  section_harness::expect_faults(json_initialset, complete_section(), table, [this] { SetUp(); });
}

// The fluid phases are oil, gas and water by position, and each phase's name
// labels its result files and columns (first 14 characters). Names that
// would collide, or that label one position with another's word, are
// refused: every fault is its own line naming the positions, and nothing
// else is printed. Names of their own are read without a line.
TEST_F(JsonInitialset, PhaseNamesThatWouldMislabelResultsAreRefusedNamingThePositions) {
  using section_harness::line;
  const std::string alike =
      " name two phases alike: phase names must differ in their first 14 characters, which "
      "name the phases' result files and columns";
  const std::string order =
      " phase: the fluid phases are oil, gas and water in this order, whatever their names";
  struct Row {
    const char* what;
    ordered_json fluid, no_fluid;
    Lines lines;  // every line printed, in order; none: read as given
  };
  const std::vector<Row> rows = {
      {"oil named twice",
       {"OIL", "OIL", "WAT"},
       {"ROCK"},
       {line("initialset.fluid_phases(1) \"OIL\" and initialset.fluid_phases(2) \"OIL\"" + alike),
        line("initialset.fluid_phases(2) \"OIL\" names the gas phase with the word of the oil" +
             order)}},
      {"every position named with another's word",
       {"WAT", "oil", "Gas"},
       {"ROCK"},
       {line("initialset.fluid_phases(1) \"WAT\" names the oil phase with the word of the water" +
             order),
        line("initialset.fluid_phases(2) \"oil\" names the gas phase with the word of the oil" +
             order),
        line("initialset.fluid_phases(3) \"Gas\" names the water phase with the word of the gas" +
             order)}},
      {"the rock named as a fluid phase",
       {"OIL", "GAS", "WATER"},
       {"WATER"},
       {line("initialset.fluid_phases(3) \"WATER\" and initialset.no_fluid_phases(1) \"WATER\"" +
             alike)}},
      {"names alike in their first 14 characters, the first of three reported",
       {"HYDROCARBON_LIQUID", "HYDROCARBON_LIQUOR", "HYDROCARBON_LIQUEUR"},
       {"ROCK"},
       {line("initialset.fluid_phases(1) \"HYDROCARBON_LIQUID\" and initialset.fluid_phases(2) "
             "\"HYDROCARBON_LIQUOR\"" +
             alike),
        line("initialset.fluid_phases(1) \"HYDROCARBON_LIQUID\" and initialset.fluid_phases(3) "
             "\"HYDROCARBON_LIQUEUR\"" +
             alike)}},
      {"names of their own", {"LIQUID", "VAPOUR", "Brine"}, {"SAND"}, {}},
      {"each position's own word, in any case", {"oil", "Gas", "water"}, {"ROCK"}, {}},
      {"names that differ only in case", {"Liquid", "LIQUID", "WAT"}, ordered_json::array(), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    auto document = complete_section();
    document["initialset"]["fluid_phases"] = row.fluid;
    document["initialset"]["no_fluid_phases"] = row.no_fluid;
    const Outcome outcome = read_section(document);
    EXPECT_EQ(outcome.err, row.lines.empty() ? 0 : 1);
    EXPECT_EQ(outcome.lines, row.lines);
  }
}

}  // namespace
}  // namespace fimres
