// Section "numcont": every required key with its message, the defaults, the
// unit conversions in FIELD and SI, flash saving, the thermal keys, the
// tolerance records with their measures, the pressure-change tolerance in
// the work pressure unit, the iteration checks, unknown kinds, and the
// reference cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "../test_support.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/convergence_measures.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/sections.hpp"
#include "linear/fdjr_type.hpp"
#include "section_harness.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using section_harness::Outcome;

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using ordered_json = nlohmann::ordered_json;

// FIELD pressure factor: psi per bar (conversion_factors).
constexpr double psi_per_bar = 14.50377368927002;

using test_support::split_lines;

// Overload for a document that is already loaded, as the reference cases need: they take the unit
// system from it before the section is read. The reader json_numcont is bound here so the tests
// name only the document.
Outcome read_section(JsonDocument& json) {
  return section_harness::read_section(json_numcont, json);
}

// Overload for a document built in memory. It takes a const reference, so a test can read the same
// document again after changing the globals.
Outcome read_section(const ordered_json& document) {
  return section_harness::read_section(json_numcont, document);
}

// The state the earlier sections leave: switches and unit factors.
void set_up_case(const std::string& flowmodel, const std::string& workunits) {
  // The reader stores its results in these globals, so they are cleared first; otherwise a value
  // left by one case could satisfy the next. Clearing also wipes active_thermal and model_form,
  // which is why the thermal tests set those after this call.
  sha_variables = {};
  cmp_variables = {};
  htm_variables = {};
  // Zero, not the module's load values, so the reader's defaults are seen.
  fdjr_type::state.absolute_tolerance = 0.0;
  fdjr_type::state.zero_tolerance = 0.0;
  // Text in these records is blank-padded to 20 characters, so it has to be built and compared
  // through fixed_text at the same width.
  sha_variables.flowmodel = fixed_text(flowmodel, 20);
  // With printing off the section writes no title, so the tests can compare the output lines with
  // the fault messages alone.
  sha_variables.consoleprint = fixed_text("NOT", 20);
  sha_variables.workunits = fixed_text(workunits, 20);
  sha_variables.model_form = fixed_text("IST", 20);
  // The factor routines take no arguments and work from the globals, so they run after workunits
  // is set. Calling them earlier would leave factors that do not belong to the requested unit
  // system.
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
}

// Every required key, no optional one; itmin 3 so no iteration check fires.
ordered_json required_keys() {
  // Parsed anew on each call, so a test may edit its copy freely. The values also satisfy the
  // range checks: dtmin 0.001 <= dtstart 0.5 <= dtmax 30, and itmin 3 <= itmax 12. A test that
  // changes one of them has to keep that order unless it wants a fault.
  return ordered_json::parse(R"({
    "numcont": {
      "itmax": 12,
      "itmin": 3,
      "dtmax": 30.0,
      "dtmin": 0.001,
      "dtstart": 0.5,
      "maxpre": 500.0,
      "maxmol": 0.05,
      "maxsat": 0.05,
      "fdt": 2.0,
      "ncuts": 10,
      "potol": {"type": "ABSTOL", "value": 14.5},
      "moltol": {"type": "DXTOL", "value": 0.5}
    }
  })");
}

// Returns a reference into the document, so assignments through it edit the caller's copy.
// Indexing a key that is absent creates it, which the tests use to add optional keys and groups.
ordered_json& section(ordered_json& document) {
  return document["numcont"];
}

// SetUp runs before each test and gives black oil in FIELD units. Tests that need another model or
// unit system, or that loop over several cases, call set_up_case again themselves.
class JsonNumcont : public testing::Test {
 protected:
  void SetUp() override { set_up_case("BOM", "FIELD"); }
};

// The baseline: the required keys alone must give no message, and every optional value must come
// from its default. The ABSTOL pressure tolerance stays at 14.5 because that kind is not
// converted.
TEST_F(JsonNumcont, RequiredKeysWithDefaultsInField) {
  const Outcome outcome = read_section(required_keys());

  EXPECT_EQ(outcome.err, 0);
  EXPECT_TRUE(outcome.lines.empty());
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.itmax, 12);
  EXPECT_EQ(sha.itmin, 3);
  EXPECT_EQ(sha.ncuts, 10);
  EXPECT_DOUBLE_EQ(sha.dtmax, 30.0 * 86400.0);  // days to s
  EXPECT_DOUBLE_EQ(sha.dtmin, 0.001 * 86400.0);
  EXPECT_DOUBLE_EQ(sha.dtstart, 0.5 * 86400.0);
  // 500 psi / 14.50377 is about 34.47 bar, the pressure unit used internally.
  EXPECT_DOUBLE_EQ(sha.maxpre, 500.0 / psi_per_bar);  // psi to bar
  EXPECT_DOUBLE_EQ(sha.maxsat, 0.05);
  EXPECT_DOUBLE_EQ(sha.fdt, 2.0);
  EXPECT_DOUBLE_EQ(cmp_variables.maxmol, 0.05);
  EXPECT_DOUBLE_EQ(cmp_variables.errorthreshold, 0.0);
  EXPECT_DOUBLE_EQ(fdjr_type::state.absolute_tolerance, 1e-10);
  EXPECT_DOUBLE_EQ(fdjr_type::state.zero_tolerance, 1e-12);
  // Black oil: flash saving is left alone.
  EXPECT_EQ(cmp_variables.countertosaveflashdata, 0);
  EXPECT_FALSE(cmp_variables.saveflashdata);
  // No pwftol: the bottom-hole-pressure record is the pressure record.
  EXPECT_EQ(sha.pwferror.kind, sha.poerror.kind);
  EXPECT_EQ(sha.pwferror.value, sha.poerror.value);
  // The thermal record keeps its load value without the thermal model.
  EXPECT_EQ(sha.htmerror.kind, "");
  // A null measure marks a record that was never bound, so code that calls the measure may do so
  // only when the thermal model is active.
  EXPECT_EQ(sha.htmerror.measure, nullptr);
}

// Pressures are given in kPa here and 100 kPa make 1 bar, so 500 becomes 5.0 and the tolerance of
// 10 becomes 0.1. Time steps are in days in both unit systems.
TEST_F(JsonNumcont, ConversionsInSi) {
  set_up_case("BOM", "SI");
  auto document = required_keys();
  // The kind is changed to DXTOL because the ABSTOL of the required keys would be stored
  // unconverted and would not exercise the pressure factor.
  section(document)["potol"] = {{"type", "DXTOL"}, {"value", 10.0}};  // kPa
  const Outcome outcome = read_section(document);

  EXPECT_EQ(outcome.err, 0);
  EXPECT_DOUBLE_EQ(sha_variables.dtmax, 30.0 * 86400.0);
  EXPECT_DOUBLE_EQ(sha_variables.dtstart, 0.5 * 86400.0);
  EXPECT_DOUBLE_EQ(sha_variables.maxpre, 5.0);  // 500 kPa
  EXPECT_DOUBLE_EQ(sha_variables.poerror.value, 0.1);
}

TEST_F(JsonNumcont, OptionalKeysOverrideTheDefaults) {
  auto document = required_keys();
  section(document)["errorthreshold"] = 0.25;
  // The group holds abstol but no second member, which shows that defaults apply key by key: a
  // partly filled linear_solver still gets 1e-12 as its zero tolerance.
  section(document)["linear_solver"] = {{"abstol", 1e-8}};
  const Outcome outcome = read_section(document);

  EXPECT_EQ(outcome.err, 0);
  EXPECT_DOUBLE_EQ(cmp_variables.errorthreshold, 0.25);
  EXPECT_DOUBLE_EQ(fdjr_type::state.absolute_tolerance, 1e-8);
  EXPECT_DOUBLE_EQ(fdjr_type::state.zero_tolerance, 1e-12);
}

struct MissingKey {
  const char* key;      // member of "numcont", or "group.member"
  const char* message;  // the line printed, without its leading blank
};

// Removes one entry named as in MissingKey. A dotted name is split at its first dot: "potol.type"
// erases "type" inside "potol" and leaves the group with its value, so one message is expected
// rather than two.
void erase_key(ordered_json& document, const std::string& key) {
  const auto dot = key.find('.');
  if (dot == std::string::npos) {
    section(document).erase(key);
  } else {
    section(document)[key.substr(0, dot)].erase(key.substr(dot + 1));
  }
}

// The order of the rows matters: the empty-section test expects the messages in exactly this
// sequence. A new required key has to be added at the place where the reader asks for it. Both
// moltol rows carry the same text, so only the key path tells them apart in the output.
const MissingKey required[] = {
    {"itmax", "ITMAX not found"},
    {"itmin", "ITMIN not found"},
    {"dtmax", "DTMAX not found"},
    {"dtmin", "DTMIN not found"},
    {"dtstart", "DTSTART not found"},
    {"maxpre", "MAXPRE not found"},
    {"maxmol", "MAXMOL not found"},
    {"maxsat", "MAXSAT not found"},
    {"fdt", "FDT not found"},
    {"ncuts", "NCUTS not found"},
    {"potol.type", "Pressure Tol type not found"},
    {"potol.value", "Pressure Tol value not found"},
    {"moltol.type", "Moles Tolerance value not found"},
    {"moltol.value", "Moles Tolerance value not found"},
};

TEST_F(JsonNumcont, EachMissingKeyIsReportedWithItsMessage) {
  for (const auto& missing : required) {
    SCOPED_TRACE(missing.key);
    // Reset for each key, since the previous pass has already stored values in the globals.
    set_up_case("BOM", "FIELD");
    auto document = required_keys();
    erase_key(document, missing.key);
    const Outcome outcome = read_section(document);
    EXPECT_EQ(outcome.err, 1);
    // The printed message ends with the key path in parentheses, as in "Pressure Tol type not
    // found (numcont.potol.type)". It is stripped here so that the table holds the bare text.
    EXPECT_EQ(section_harness::without_key_paths(outcome.lines),
              Lines{std::string(" ") + missing.message});
  }
}

TEST_F(JsonNumcont, EmptySectionReportsEveryRequiredKeyInOrder) {
  const Outcome outcome = read_section(ordered_json::parse(R"({"numcont": {}})"));
  Lines expected;
  for (const auto& missing : required) expected.push_back(std::string(" ") + missing.message);
  // err is a flag and not a count: it is 1 for all fourteen messages, just as it is for a single
  // one.
  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(section_harness::without_key_paths(outcome.lines), expected);
  // Missing required keys do not stop the section from being read to its end, so the solver
  // default is still set.
  EXPECT_DOUBLE_EQ(fdjr_type::state.absolute_tolerance, 1e-10);
}

// A value of another type is one line naming the key, what it holds and
// what is expected, never a missing key; nothing is read from it (a logical
// is no number: true is not 1).
TEST_F(JsonNumcont, ValueOfAnotherTypeIsOneLineNotAMissingKey) {
  auto document = required_keys();
  section(document)["dtmax"] = "thirty";
  section(document)["ncuts"] = ordered_json::object();
  section(document)["itmax"] = true;
  // A fractional number is refused for an integer key and not cut down to 2.
  section(document)["itmin"] = 2.5;
  const Outcome outcome = read_section(document);
  EXPECT_EQ(outcome.err, 1);
  // The lines follow the reading order, itmax, itmin, dtmax, ncuts, and not the order in which the
  // test made its edits.
  EXPECT_EQ(outcome.lines,
            (Lines{" numcont.itmax holds the logical true where an integer is expected",
                   " numcont.itmin holds the number 2.5 where an integer is expected",
                   " numcont.dtmax holds the text \"thirty\" where a number is expected",
                   " numcont.ncuts holds an object where an integer is expected"}));
  // Both fields still hold the zero from set_up_case, which proves that a refused value is not
  // stored.
  EXPECT_EQ(sha_variables.dtmax, 0.0);
  EXPECT_EQ(sha_variables.itmax, 0);
}

// The title is two lines, the second a single blank, and it appears only when consoleprint is
// "YES". The flag is set after SetUp, which had set it to "NOT".
TEST_F(JsonNumcont, ConsoleTitleWhenPrinting) {
  sha_variables.consoleprint = fixed_text("YES", 20);
  const Outcome outcome = read_section(required_keys());
  EXPECT_EQ(outcome.lines, (Lines{"                     - Numerical Control", " "}));
}

TEST_F(JsonNumcont, FlashSavingInCompositionalCases) {
  struct Saving {
    int save_flash;  // < 0: key absent
    int counter;
    bool save;
  };
  // Saving is on while the counter does not exceed itmax, here 12: 5 and 12 switch it on, 13
  // switches it off. An absent key gives itmax + 1 = 13, so saving is off by default.
  const Saving cases[] = {{5, 5, true}, {12, 12, true}, {13, 13, false}, {-1, 13, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.save_flash);
    set_up_case("CMP", "FIELD");
    auto document = required_keys();  // itmax 12
    if (c.save_flash >= 0) section(document)["save_flash"] = c.save_flash;
    const Outcome outcome = read_section(document);
    EXPECT_EQ(outcome.err, 0);
    EXPECT_EQ(cmp_variables.countertosaveflashdata, c.counter);
    EXPECT_EQ(cmp_variables.saveflashdata, c.save);
  }
}

TEST_F(JsonNumcont, ThermalKeysFollowTheFormulation) {
  struct Thermal {
    const char* flowmodel;
    int active;
    const char* model_form;
    Lines messages;  // with numcont lacking maxtem, maxenth and htmtol
  };
  // The first two rows show that the formulation picks the limit: ISTH asks for maxtem, ISH for
  // maxenth. The BOM row asks for neither limit but still needs htmtol, and the last row shows
  // that nothing thermal is asked for while active_thermal is 0.
  const Thermal cases[] = {
      {"CMP",
       1,
       "ISTH",
       {" MAXTEM not found", " Temperature/Enthalpy Tolerance type not found",
        " Temperature/Enthalpy Tolerance value not found"}},
      {"CMP",
       1,
       "ISH",
       {" MAXENTH not found", " Temperature/Enthalpy Tolerance type not found",
        " Temperature/Enthalpy Tolerance value not found"}},
      // The thermal tolerance does not depend on the flow model.
      {"BOM",
       1,
       "ISTH",
       {" Temperature/Enthalpy Tolerance type not found",
        " Temperature/Enthalpy Tolerance value not found"}},
      {"CMP", 0, "ISTH", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.flowmodel) + " " + c.model_form);
    set_up_case(c.flowmodel, "FIELD");
    // Set after set_up_case, which clears htm_variables and puts model_form back to "IST".
    htm_variables.active_thermal = c.active;
    sha_variables.model_form = fixed_text(c.model_form, 20);
    const Outcome outcome = read_section(required_keys());
    EXPECT_EQ(section_harness::without_key_paths(outcome.lines), c.messages);
    EXPECT_EQ(outcome.err, c.messages.empty() ? 0 : 1);
  }
}

TEST_F(JsonNumcont, ThermalValuesAreConvertedAndRecorded) {
  set_up_case("CMP", "FIELD");
  htm_variables.active_thermal = 1;
  sha_variables.model_form = fixed_text("ISTH", 20);
  auto document = required_keys();
  section(document)["maxtem"] = 18.0;  // F
  section(document)["htmtol"] = {{"type", "INFTOL"}, {"value", 0.01}};
  const Outcome outcome = read_section(document);

  EXPECT_EQ(outcome.err, 0);
  EXPECT_DOUBLE_EQ(htm_variables.maxtem, 18.0 * cmp_variables.temperconv);
  EXPECT_EQ(sha_variables.htmerror.kind, fixed_text("INFTOL", 20));
  EXPECT_DOUBLE_EQ(sha_variables.htmerror.value, 0.01);  // never converted
  EXPECT_EQ(sha_variables.htmerror.measure, &inftol);

  // Second pass with the same document, so maxtem and htmtol are still in it. Under ISH maxenth is
  // read and the leftover maxtem is ignored, so htm_variables.maxtem stays at its reset value of
  // zero.
  set_up_case("CMP", "FIELD");
  htm_variables.active_thermal = 1;
  sha_variables.model_form = fixed_text("ISH", 20);
  section(document)["maxenth"] = 10.0;
  EXPECT_EQ(read_section(document).err, 0);
  EXPECT_DOUBLE_EQ(htm_variables.maxenth, 10.0 * htm_variables.enthconv);
  EXPECT_EQ(htm_variables.maxtem, 0.0);
}

TEST_F(JsonNumcont, EveryKindBindsItsMeasure) {
  struct Kind {
    const char* name;
    Measure measure;
  };
  // The seven kinds are the same ones that the unknown-kind message lists; a new kind has to be
  // added in both places. Measures are compared by function address.
  const Kind kinds[] = {{"ABSTOL", &abstol}, {"DXTOL", &dxtol},   {"INFTOL", &inftol},
                        {"IUTOL", &iutol},   {"RELTOL", &reltol}, {"RXTOL", &rxtol},
                        {"STOL", &stol}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    set_up_case("CMP", "FIELD");
    // Without the thermal model htmtol would not be read, and the fourth record would keep an
    // empty kind and a null measure.
    htm_variables.active_thermal = 1;
    auto document = required_keys();
    for (const char* group : {"potol", "pwftol", "moltol", "htmtol"}) {
      section(document)[group] = {{"type", k.name}, {"value", 1.0}};
    }
    const Outcome outcome = read_section(document);
    EXPECT_EQ(outcome.err, 0);
    for (const Tolvariable* record : {&sha_variables.poerror, &sha_variables.pwferror,
                                      &sha_variables.cmerror, &sha_variables.htmerror}) {
      EXPECT_EQ(record->kind, fixed_text(k.name, 20));
      EXPECT_EQ(record->measure, k.measure);
    }
  }
}

// Pressure tolerances: an update ("DXTOL") is a pressure change, given in
// the work pressure unit; the other kinds are residual-based or relative.
TEST_F(JsonNumcont, PressureChangeToleranceIsInTheWorkPressureUnit) {
  struct PressureTolerance {
    const char* label;
    ordered_json potol;
    ordered_json pwftol;  // null: key absent
    double poerror;
    double pwferror;
  };
  // The first three rows leave pwftol out, so it takes both kind and value from potol. The others
  // give part of the group and inherit the rest. With potol DXTOL 14.5 and pwftol INFTOL, the
  // result is 14.5 and not 14.5 / 14.50377 = 0.9997, because the value is inherited before
  // conversion. In the last row the inherited kind is DXTOL, so 29.0 is converted to about 1.9995
  // bar.
  const PressureTolerance cases[] = {
      {"DXTOL converted",
       {{"type", "DXTOL"}, {"value", 14.5}},
       nullptr,
       14.5 / psi_per_bar,
       14.5 / psi_per_bar},
      {"ABSTOL kept", {{"type", "ABSTOL"}, {"value", 14.5}}, nullptr, 14.5, 14.5},
      {"RELTOL kept", {{"type", "RELTOL"}, {"value", 1e-3}}, nullptr, 1e-3, 1e-3},
      // pwftol takes the raw pressure value and converts it by its own kind.
      {"pwf DXTOL from ABSTOL",
       {{"type", "ABSTOL"}, {"value", 14.5}},
       {{"type", "DXTOL"}},
       14.5,
       14.5 / psi_per_bar},
      {"pwf INFTOL from DXTOL",
       {{"type", "DXTOL"}, {"value", 14.5}},
       {{"type", "INFTOL"}},
       14.5 / psi_per_bar,
       14.5},
      {"pwf own value",
       {{"type", "DXTOL"}, {"value", 14.5}},
       {{"value", 29.0}},
       14.5 / psi_per_bar,
       29.0 / psi_per_bar},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    set_up_case("BOM", "FIELD");
    auto document = required_keys();
    section(document)["potol"] = c.potol;
    // A null entry in the table means that the key is left out of the document; writing the null
    // into it would test something else.
    if (!c.pwftol.is_null()) section(document)["pwftol"] = c.pwftol;
    const Outcome outcome = read_section(document);
    EXPECT_EQ(outcome.err, 0);
    EXPECT_DOUBLE_EQ(sha_variables.poerror.value, c.poerror);
    EXPECT_DOUBLE_EQ(sha_variables.pwferror.value, c.pwferror);
  }
}

// DXTOL is the kind that converts a pressure tolerance, so it is the one that would expose a
// pressure factor applied to moltol by mistake: 0.5 would become about 0.034.
TEST_F(JsonNumcont, ComponentTolerancesAreNeverConverted) {
  auto document = required_keys();
  section(document)["moltol"] = {{"type", "DXTOL"}, {"value", 0.5}};
  EXPECT_EQ(read_section(document).err, 0);
  EXPECT_DOUBLE_EQ(sha_variables.cmerror.value, 0.5);
  EXPECT_EQ(sha_variables.cmerror.measure, &dxtol);
}

TEST_F(JsonNumcont, UnknownKindsAreCaseErrors) {
  struct Unknown {
    const char* group;
    const char* type;
  };
  const Unknown cases[] = {
      {"potol", "dxtol"},          // kinds are upper case
      {"pwftol", "RELTOLABCDEF"},  // only 10 characters count: "RELTOLABCD"
      {"moltol", "NEWTON"},
      {"moltol", "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    set_up_case("BOM", "FIELD");
    auto document = required_keys();
    section(document)[c.group]["type"] = c.type;
    // The required keys have no pwftol, so the assignment above has just created the group. Its
    // own value makes it complete, and the kind is then the one thing wrong with it.
    if (std::string(c.group) == "pwftol") section(document)[c.group]["value"] = 1.0;
    const Outcome outcome = read_section(document);
    EXPECT_EQ(outcome.err, 1);
    // The message quotes the type as written in the document, all twelve characters of
    // "RELTOLABCDEF", although the kind is judged by ten.
    EXPECT_EQ(outcome.lines,
              Lines{" numcont." + std::string(c.group) + ".type \"" + c.type +
                    "\" is not a tolerance kind (ABSTOL, DXTOL, INFTOL, IUTOL, RELTOL, RXTOL, "
                    "STOL)"});
  }
}

// With no pwftol in the document, the bad kind of potol also reaches the bottom-hole-pressure
// record. The user made one mistake and must see one line, not a second one about a key that was
// never written.
TEST_F(JsonNumcont, InheritedUnknownKindIsReportedOnce) {
  auto document = required_keys();
  section(document)["potol"]["type"] = "NONE";
  const Outcome outcome = read_section(document);
  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(outcome.lines.size(), 1u);
}

TEST_F(JsonNumcont, IterationChecksOfEachGroup) {
  struct Check {
    const char* label;
    int itmin;
    const char* potol;
    const char* pwftol;  // nullptr: inherits potol's kind
    const char* moltol;
    const char* htmtol;
    Lines messages;
  };
  // STOL needs itmin of at least 3, RELTOL and IUTOL at least 2, and DXTOL passes even at 1. Each
  // group is checked separately, so in the first row the inherited STOL gives a second line for
  // the bottom hole pressure. The thermal group is reported with the word "Components" as well,
  // which is why the RELTOL row expects the same line twice, once for moltol and once for htmtol.
  const Check cases[] = {
      {"STOL needs 3",
       2,
       "STOL",
       nullptr,
       "DXTOL",
       "DXTOL",
       {" STOL Minimum Iterations are lesser than 3 for Pressure.",
        " STOL Minimum Iterations are lesser than 3 for bottom hole pressure."}},
      {"STOL at 3", 3, "STOL", "STOL", "STOL", "STOL", {}},
      {"RELTOL needs 2",
       1,
       "DXTOL",
       "RELTOL",
       "IUTOL",
       "RELTOL",
       {" RELTOL or IUTOL Minimum Iterations are lesser than 2 for bottom hole pressure.",
        " RELTOL or IUTOL Minimum Iterations are lesser than 2 for Components.",
        " RELTOL or IUTOL Minimum Iterations are lesser than 2 for Components."}},
      {"RELTOL at 2", 2, "RELTOL", "IUTOL", "RELTOL", "IUTOL", {}},
      {"thermal STOL",
       1,
       "DXTOL",
       nullptr,
       "DXTOL",
       "STOL",
       {" STOL Minimum Iterations are lesser than 3 for Components."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    set_up_case("CMP", "FIELD");
    // Needed for the htmtol column: the thermal tolerance is read and checked only with the
    // thermal model active.
    htm_variables.active_thermal = 1;
    auto document = required_keys();
    section(document)["itmin"] = c.itmin;
    section(document)["potol"]["type"] = c.potol;
    if (c.pwftol != nullptr) section(document)["pwftol"] = {{"type", c.pwftol}};
    section(document)["moltol"]["type"] = c.moltol;
    section(document)["htmtol"] = {{"type", c.htmtol}, {"value", 1.0}};
    const Outcome outcome = read_section(document);
    EXPECT_EQ(outcome.lines, c.messages);
    EXPECT_EQ(outcome.err, c.messages.empty() ? 0 : 1);
  }
}

TEST_F(JsonNumcont, RecordKindIsTheBufferOfTenFollowedByTenBlanks) {
  auto document = required_keys();
  // The three trailing blanks must not make the kind unknown. The ten-character buffer holds
  // "DXTOL" and five blanks, and ten more give the 20 of the record, hence the 15 blanks expected
  // below.
  section(document)["potol"]["type"] = "DXTOL   ";
  EXPECT_EQ(read_section(document).err, 0);
  EXPECT_EQ(sha_variables.poerror.kind, "DXTOL" + std::string(15, ' '));
  EXPECT_EQ(sha_variables.poerror.kind.size(), 20u);
  EXPECT_EQ(sha_variables.poerror.measure, &dxtol);
}

using fimres::test_cases::reference_case;

TEST_F(JsonNumcont, ReferenceCasesReadWithoutFault) {
  struct Reference {
    const char* name;
    const char* flowmodel;
  };
  const Reference cases[] = {{"blackoil-waterflood", "BOM"},
                             {"blackoil-corey", "BOM"},
                             {"compositional-gas-injection", "CMP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = reference_case(c.name);
    // The skip leaves the whole test and not just this pass, so one absent file also ends the
    // check of the cases after it.
    if (!fs::exists(file)) GTEST_SKIP() << "reference case not found: " << file;
    JsonDocument json;
    json.load_file(file.string());
    ASSERT_FALSE(json.failed()) << json.error_message();
    std::string workunits;
    // The unit system comes from the case itself and has to be known before set_up_case, because
    // the factors it computes decide how the section's pressures are converted. An ASSERT is used
    // since nothing below makes sense without it.
    ASSERT_TRUE(json.get("initialset.workunits", workunits));
    set_up_case(c.flowmodel, workunits);
    sha_variables.consoleprint = fixed_text("YES", 20);
    const Outcome outcome = read_section(json);

    EXPECT_EQ(outcome.err, 0);
    EXPECT_EQ(outcome.lines, (Lines{"                     - Numerical Control", " "}));
    // Tolerances in these cases are in FIELD units: 0.1 psi.
    EXPECT_EQ(sha_variables.poerror.measure, &dxtol);
    // 0.1 psi is about 0.0069 bar. The bottom-hole-pressure record must end at the same value.
    EXPECT_DOUBLE_EQ(sha_variables.poerror.value, 0.1 / psi_per_bar);
    EXPECT_DOUBLE_EQ(sha_variables.pwferror.value, 0.1 / psi_per_bar);
    EXPECT_DOUBLE_EQ(sha_variables.cmerror.value, 0.5);
    EXPECT_DOUBLE_EQ(sha_variables.dtmax, 30.0 * 86400.0);
    EXPECT_DOUBLE_EQ(sha_variables.maxpre, 500.0 / psi_per_bar);
    EXPECT_EQ(sha_variables.itmax, 20);
    EXPECT_EQ(cmp_variables.saveflashdata, false);
  }
}

// Values that would hang the time loop, never converge or never cut: each is
// refused naming its key and the value (an out-of-order step limit names both).
TEST_F(JsonNumcont, OutOfRangeControlsAreRefusedNamingTheKey) {
  using section_harness::BadValue;
  // Each row puts one value into the required keys, so limits quoted from other keys are theirs:
  // dtstart 0.5, dtmax 30, itmax 12. The messages show values in the units of the document, days
  // and not seconds, so they match what the user wrote. The rows with 1.0 for fdt and 0 for
  // several keys pin down that those bounds are exclusive. In the last row a JSON null counts as
  // an absent key and gets the not-found message, not a complaint about its type.
  const std::vector<BadValue> table = {
      {"numcont.fdt", -1.0, "numcont.fdt is -1: must be above 1"},
      {"numcont.fdt", 1.0, "numcont.fdt is 1: must be above 1"},
      {"numcont.dtmin", 0.0, "numcont.dtmin is 0: must be positive"},
      {"numcont.dtmin", 1.0, "numcont.dtmin is 1: it may not exceed numcont.dtstart (0.5)"},
      {"numcont.dtstart", 40.0, "numcont.dtstart is 40: it may not exceed numcont.dtmax (30)"},
      {"numcont.dtmax", -30.0, "numcont.dtmax is -30: must be positive"},
      {"numcont.ncuts", -1, "numcont.ncuts is -1: must not be negative"},
      {"numcont.itmin", 0, "numcont.itmin is 0: must be at least 1"},
      {"numcont.itmin", 13, "numcont.itmin is 13: it may not exceed numcont.itmax (12)"},
      {"numcont.maxpre", -500.0, "numcont.maxpre is -500: must be positive"},
      {"numcont.maxsat", 0.0, "numcont.maxsat is 0: must be positive"},
      {"numcont.maxmol", -0.05, "numcont.maxmol is -0.05: must be positive"},
      {"numcont.potol.value", 0.0, "numcont.potol.value is 0: must be positive"},
      {"numcont.moltol.value", -1.0, "numcont.moltol.value is -1: must be positive"},
      {"numcont.linear_solver.abstol", -1e-10,
       "numcont.linear_solver.abstol is -1e-10: must be positive"},
      {"numcont.potol.type", nullptr, "Pressure Tol type not found (numcont.potol.type)"},
  };
  // The callback sets up the same state as the fixture, so the rows are judged in black oil and
  // FIELD units.
  section_harness::expect_faults(json_numcont, required_keys(), table,
                                 [] { set_up_case("BOM", "FIELD"); });
}

}  // namespace
}  // namespace fimres
