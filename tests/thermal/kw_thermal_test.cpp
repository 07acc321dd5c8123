// Section THERMAL of the keyword case file: a section of two flow units
// (7 + 2 x 9 records) keeps the values of its second block, converted once;
// "FIELD" values come out as the JSON reader converts the same input; the
// banner whatever the console switch; the thermal controls the format cannot
// give; faults naming the file line and the key; injection temperatures
// within the steam table.
#include <gtest/gtest.h>

#include <string>

#include "../json_case/section_harness.hpp"
#include "../keyword_case/keyword_case_support.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/convergence_measures.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "json_case/sections.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using keyword_test::initialset;
using keyword_test::read_keyword_text;

// The small reservoir of the keyword tests with its three layers in two
// flow units (1, 1, 2).
std::string reservoir_two_units() {
  std::string r = keyword_test::small_reservoir();
  const std::string cons = "UNITS CONS\n1\n";
  r.replace(r.find(cons), cons.size(), "UNITS KVAR\n1 1 2\n");
  return r;
}

// One block of the per-unit records: conductivities ko (unit 1) and 2 ko
// (unit 2) with the other phases and the rock in fixed ratios, rock heat
// capacities hc and 2 hc, expansion coefficients and reference temperatures.
std::string unit_block(double ko, double hc, double bpt, double trp1, double trp2) {
  const auto pair = [](double a, double b) {
    return std::to_string(a) + " " + std::to_string(b) + "\n";
  };
  return "THERMAL PROPERTIES\n"
         "KO " +
         pair(ko, 2.0 * ko) + "KG " + pair(0.5 * ko, ko) + "KW " + pair(2.0 * ko, 4.0 * ko) +
         "KR " + pair(4.0 * ko, 8.0 * ko) + "HCR " + pair(hc, 2.0 * hc) +
         "THERMAL EXPANSION\n"
         "BPOR " +
         pair(bpt, 2.0 * bpt) + "TRPOR " + pair(trp1, trp2);
}

std::string thermal_section(const std::string& form = "ISTH") {
  return "THERMAL\n"
         "FORM " +
         form +
         "\n"
         "HEAT LOSS DATA\n"
         "HCOB 35\n"
         "KOB 1\n"
         "HCUB 30\n"
         "KUB 1.5\n"
         "GRADOB 2\n" +
         unit_block(10.0, 99.0, 9e-5, 700.0, 710.0) +  // replaced by the next block
         unit_block(1.0, 35.0, 1e-5, 600.0, 660.0);
}

TEST(KeywordThermal, SecondBlockStandsConvertedOnce) {
  const auto run = read_keyword_text(initialset("CMP", "FIELD") + reservoir_two_units() +
                                     thermal_section() + "EOF\n");
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& htm = htm_variables;
  const auto& sha = sha_variables;
  ASSERT_EQ(sha.nfunit, 2);
  EXPECT_EQ(htm.active_thermal, 1);
  EXPECT_EQ(sha.model_form, fixed_text("ISTH", 20));
  // The banner is printed although the case says CONSOLE NOT.
  EXPECT_TRUE(run.printed("                    - Heat Transport Module")) << run.output;

  // The same values through the JSON reader, in the same work units.
  section_harness::ordered_json doc;
  doc["thermal"]["model_form"] = "ISTH";
  doc["thermal"]["overburden_heat_loss"] = {{"heat_cap_ob", 35.0},
                                            {"conduct_ob", 1.0},
                                            {"heat_cap_ub", 30.0},
                                            {"conduct_ub", 1.5},
                                            {"grad_ob", 2.0}};
  for (int u = 1; u <= 2; ++u) {
    const double f = u;
    doc["thermal"]["flowunits"][std::to_string(u)] = {
        {"thermal_properties",
         {{"conduct_o", f},
          {"conduct_g", 0.5 * f},
          {"conduct_w", 2.0 * f},
          {"conduct_r", 4.0 * f},
          {"heat_cap_r", 35.0 * f}}},
        {"thermal_expansion", {{"bpor", 1e-5 * f}, {"trpor", u == 1 ? 600.0 : 660.0}}}};
  }
  const htm_variables_t keyword = htm;
  htm_variables = {};
  htm_variables.energyconv = keyword.energyconv;
  htm_variables.enthconv = keyword.enthconv;
  const auto out = section_harness::read_section(json_heat_transport, doc);
  ASSERT_EQ(out.err, 0);
  const auto& json = htm_variables;
  EXPECT_NEAR(keyword.heat_cap_r(1), 2347322.79, 0.01);
  for (int u = 1; u <= 2; ++u) {
    SCOPED_TRACE("flow unit " + std::to_string(u));
    EXPECT_DOUBLE_EQ(keyword.conduct_o(u), json.conduct_o(u));
    EXPECT_DOUBLE_EQ(keyword.conduct_g(u), json.conduct_g(u));
    EXPECT_DOUBLE_EQ(keyword.conduct_w(u), json.conduct_w(u));
    EXPECT_DOUBLE_EQ(keyword.conduct_r(u), json.conduct_r(u));
    EXPECT_DOUBLE_EQ(keyword.heat_cap_r(u), json.heat_cap_r(u));
    EXPECT_DOUBLE_EQ(keyword.bpt(u), json.bpt(u));
    EXPECT_DOUBLE_EQ(keyword.trp(u), json.trp(u));
  }
  EXPECT_DOUBLE_EQ(keyword.heat_cap_ob, json.heat_cap_ob);
  EXPECT_DOUBLE_EQ(keyword.heat_cap_ub, json.heat_cap_ub);
  EXPECT_DOUBLE_EQ(keyword.conduct_ub, json.conduct_ub);
  EXPECT_EQ(keyword.ob_min_grad, 2.0);
  EXPECT_NEAR(keyword.bpt(1), 1.8e-5, 1e-12);

  // What the format does not give.
  EXPECT_EQ(keyword.heat_losses, 0);
  EXPECT_EQ(keyword.initial_tob, 0.0);
  EXPECT_EQ(keyword.maxtem, 50.0);
  EXPECT_EQ(keyword.maxenth, 5000.0);
  EXPECT_TRUE(keyword_is(sha.htmerror.kind, "RXTOL")) << sha.htmerror.kind;
  EXPECT_EQ(sha.htmerror.value, 1e-6);
  EXPECT_EQ(sha.htmerror.measure, measure_of_kind("RXTOL"));
  EXPECT_NE(sha.htmerror.measure, nullptr);
}

TEST(KeywordThermal, SiValuesAndAnyHeadingWords) {
  std::string section = thermal_section("ISH");
  section.replace(section.find("HEAT LOSS DATA"), 14, "1 2 3");
  const auto run =
      read_keyword_text(initialset("CMP", "SI") + reservoir_two_units() + section + "EOF\n");
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& htm = htm_variables;
  EXPECT_EQ(sha_variables.model_form, fixed_text("ISH", 20));
  EXPECT_EQ(htm.heat_cap_r(2), 70.0);
  EXPECT_EQ(htm.trp(2), 660.0);
  EXPECT_EQ(htm.bpt(1), 1e-5);
  EXPECT_DOUBLE_EQ(htm.conduct_r(2), 8.0 / 86400.0);  // per day to per second
}

TEST(KeywordThermal, FaultsNameTheLine) {
  struct Case {
    std::string from, to, fault;
  };
  const Case cases[] = {
      {"KUB 1.5", "KUB -1.5", "line 43: THERMAL conduct_ub is -1.5: must not be negative"},
      {"HCR 35.000000 70.000000", "HCR 35.000000 -70.000000",
       "line 59: THERMAL heat_cap_r(2) is -70: must not be negative"},
      {"TRPOR 600.000000 660.000000", "TRPOR 0 660.000000",
       "line 62: THERMAL trp(1) is 0: must lie above absolute zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    std::string section = thermal_section();
    section.replace(section.find(c.from), c.from.size(), c.to);
    const auto run =
        read_keyword_text(initialset("CMP", "SI") + reservoir_two_units() + section + "EOF\n");
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.printed(c.fault)) << run.output;
  }
  // A short record ends the reading with the item it wanted.
  std::string section = thermal_section();
  section.replace(section.find("GRADOB 2\n"), 9, "GRADOB\n");
  const auto run =
      read_keyword_text(initialset("CMP", "SI") + reservoir_two_units() + section + "EOF\n");
  EXPECT_TRUE(run.stopped);
  EXPECT_TRUE(run.printed("ob_min_grad")) << run.output;
}

// The formulation words agree with the JSON reader's: "IST" reads the
// section with the energy balance off; a word outside the three is refused,
// listing them.
TEST(KeywordThermal, FormulationWordsAsTheJsonReaderTakesThem) {
  auto run = read_keyword_text(initialset("CMP", "SI") + reservoir_two_units() +
                               thermal_section("IST") + "EOF\n");
  EXPECT_FALSE(run.stopped) << run.output;
  EXPECT_TRUE(run.printed("line 38: model_form \"IST\" is the isothermal formulation"))
      << run.output;
  EXPECT_EQ(htm_variables.active_thermal, 0);
  EXPECT_FALSE(htm_variables.bpt.allocated());

  run = read_keyword_text(initialset("CMP", "SI") + reservoir_two_units() +
                          thermal_section("ISOTHERMAL") + "EOF\n");
  EXPECT_TRUE(run.stopped);
  EXPECT_TRUE(
      run.printed("line 38: model_form, the thermal formulation \"ISOTHERMAL\" is not one "
                  "of ISTH, ISH, IST"))
      << run.output;
}

TEST(KeywordThermal, SecondPackageWithoutWaterRefused) {
  test_support::reset_all_state();
  cmp_variables.eosversion = fixed_text("2", 20);
  cmp_variables.includewater = 0;
  const auto run = read_keyword_text(
      initialset("CMP", "SI") + reservoir_two_units() + thermal_section() + "EOF\n",
      /*reset=*/false);
  EXPECT_TRUE(run.stopped);
  EXPECT_TRUE(run.printed("needs water in the flash")) << run.output;
}

// The version a keyword file's flash section sets, "1", has no water in the
// isenthalpic flash that "ISH" runs: refused, naming the line; "ISTH" reads.
TEST(KeywordThermal, EnthalpyFormWithFirstPackageRefused) {
  for (const char* form : {"ISH", "ISTH"}) {
    SCOPED_TRACE(form);
    test_support::reset_all_state();
    cmp_variables.eosversion = fixed_text("1", 20);
    const auto run = read_keyword_text(
        initialset("CMP", "SI") + reservoir_two_units() + thermal_section(form) + "EOF\n",
        /*reset=*/false);
    const bool enthalpy = std::string(form) == "ISH";
    EXPECT_EQ(run.stopped, enthalpy) << run.output;
    if (enthalpy) {
      EXPECT_EQ(run.code, 1);
      EXPECT_TRUE(run.printed("model_form \"ISH\" with eosversion \"1\": the enthalpy "
                              "formulation needs the equation-of-state version \"2\""))
          << run.output;
    }
  }
}

// A thermal injector's TEMP lies within the steam table that gives the
// water enthalpies of the keyword format's first equation-of-state package,
// 280.13 K to 647.29 K, or the case is refused naming the line, the well and
// the range.
TEST(KeywordThermal, InjectionTemperatureWithinTheSteamTable) {
  for (const char* temperature : {"647.29", "1000"}) {
    SCOPED_TRACE(temperature);
    const std::string wells = std::string(
                                  "WELLCONS\nTIME 0\nWELL 1\nTYPE INJECTOR\nPHASE WAT\nRADIUS "
                                  "0.1\nSKIN 0\nMODE QWSC\nQUALITY -1\nTEMP ") +
                              temperature +
                              "\nSCHED CON\nVALUE 10\nNPERF 1\n1 1 1\nTIME 10\nEND WELLCONS\n";
    const auto run = read_keyword_text(initialset("BOM", "SI") + reservoir_two_units() +
                                       thermal_section() + wells + "EOF\n");
    const bool refused = std::string(temperature) == "1000";
    EXPECT_EQ(run.printed("the injection temperature of well 1 is 1000: must lie in [280.13, "
                          "647.29] K, the temperatures of the steam table"),
              refused)
        << run.output;
    if (refused) {
      EXPECT_TRUE(run.stopped);
      EXPECT_EQ(run.code, 1);
    }
  }
}

}  // namespace
}  // namespace fimres
