// Section "thermal" of the JSON case file: the values and their conversion
// to internal units in "SI" and "FIELD" work units, the described line for
// every missing item (the whole section is read and every fault reported),
// the warning-only expansion coefficient, the heat-loss switch of each side,
// the range checks; and the conversion of a thermal "DXTOL" tolerance of the
// numerical controls by the unit of the energy unknown.
#include <gtest/gtest.h>

#include <string>

#include "../json_case/section_harness.hpp"
#include "../reset_all_state.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "json_case/sections.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using section_harness::BadValue;
using section_harness::line;
using section_harness::ordered_json;
using section_harness::read_section;

// Work-unit factors of "FIELD", as the unit set-up holds them.
constexpr double ft = 0.30480000376701355;      // m
constexpr double rankine = 0.5555555702727522;  // K
constexpr double btu = 1055.06005859375;        // J
constexpr double day = 86400.0;                 // s

void prepare(const char* units = "SI", int nfunit = 1) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  sha.workunits = fixed_text(units, 20);
  sha.meshtype = fixed_text("CART", 20);
  sha.consoleprint = fixed_text("NOT", 20);
  sha.nfunit = nfunit;
  // Oil, gas, water and the rock, whose phase holds the rock's heat.
  cmp_variables.numfluidphases = 3;
  cmp_variables.n_phases = 4;
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
}

ordered_json unit_values(double conduct, double heat_cap, double bpor, double trpor) {
  return {{"thermal_properties",
           {{"conduct_o", conduct},
            {"conduct_g", 0.5 * conduct},
            {"conduct_w", 2.0 * conduct},
            {"conduct_r", 4.0 * conduct},
            {"heat_cap_r", heat_cap}}},
          {"thermal_expansion", {{"bpor", bpor}, {"trpor", trpor}}}};
}

// A complete section: conductivities of 172800 J/(m day K) = 2 W/(m K) in
// "SI", rock heat capacities in J/(m3 K), temperatures in K.
ordered_json good_section() {
  ordered_json doc;
  doc["thermal"]["model_form"] = "ISTH";
  doc["thermal"]["overburden_heat_loss"] = {{"heat_cap_ob", 2.0e6}, {"conduct_ob", 172800.0},
                                            {"heat_cap_ub", 2.2e6}, {"conduct_ub", 172800.0},
                                            {"grad_ob", 1.5},       {"initial_Tob", 320.0}};
  doc["thermal"]["flowunits"]["1"] = unit_values(172800.0, 2.4e6, 1e-5, 350.0);
  return doc;
}

TEST(JsonThermal, SiValuesKeepTheirUnitsButTheConductivities) {
  prepare("SI");
  const auto out = read_section(json_heat_transport, good_section());
  EXPECT_EQ(out.err, 0);
  EXPECT_TRUE(out.lines.empty());  // consoleprint "NOT": no banner
  const auto& htm = htm_variables;
  EXPECT_EQ(htm.active_thermal, 1);
  EXPECT_EQ(sha_variables.model_form, fixed_text("ISTH", 20));
  EXPECT_DOUBLE_EQ(htm.conduct_o(1), 2.0);
  EXPECT_DOUBLE_EQ(htm.conduct_g(1), 1.0);
  EXPECT_DOUBLE_EQ(htm.conduct_w(1), 4.0);
  EXPECT_DOUBLE_EQ(htm.conduct_r(1), 8.0);
  EXPECT_DOUBLE_EQ(htm.conduct_ob, 2.0);
  EXPECT_DOUBLE_EQ(htm.conduct_ub, 2.0);
  EXPECT_EQ(htm.heat_cap_r(1), 2.4e6);
  EXPECT_EQ(htm.heat_cap_ob, 2.0e6);
  EXPECT_EQ(htm.heat_cap_ub, 2.2e6);
  EXPECT_EQ(htm.bpt(1), 1e-5);
  EXPECT_EQ(htm.trp(1), 350.0);
  EXPECT_EQ(htm.initial_tob, 320.0);
  EXPECT_EQ(htm.ob_min_grad, 1.5);
  EXPECT_EQ(htm.heat_losses, 1);
}

TEST(JsonThermal, FieldValuesConverted) {
  prepare("FIELD", 2);
  ordered_json doc = good_section();
  doc["thermal"]["flowunits"]["1"] = unit_values(1.0, 35.0, 1e-5, 600.0);
  doc["thermal"]["flowunits"]["2"] = unit_values(2.0, 70.0, 2e-5, 660.0);
  doc["thermal"]["overburden_heat_loss"]["initial_Tob"] = 560.0;
  doc["thermal"]["overburden_heat_loss"]["heat_cap_ob"] = 35.0;
  const auto out = read_section(json_heat_transport, doc);
  ASSERT_EQ(out.err, 0);
  const auto& htm = htm_variables;
  // 35 Btu/(ft3 F) and 1 Btu/(ft day F).
  EXPECT_NEAR(htm.heat_cap_r(1), 2347322.79, 0.01);
  EXPECT_DOUBLE_EQ(htm.heat_cap_r(1), 35.0 * btu / (ft * ft * ft * rankine));
  EXPECT_DOUBLE_EQ(htm.heat_cap_ob, htm.heat_cap_r(1));
  EXPECT_NEAR(htm.conduct_o(1), 0.0721142291, 1e-10);
  EXPECT_DOUBLE_EQ(htm.conduct_o(1), btu / (ft * rankine * day));
  EXPECT_DOUBLE_EQ(htm.conduct_o(2), 2.0 * htm.conduct_o(1));
  EXPECT_DOUBLE_EQ(htm.heat_cap_r(2), 2.0 * htm.heat_cap_r(1));
  // An expansion per degree F is 1.8 times that per K.
  EXPECT_NEAR(htm.bpt(1), 1.8e-5, 1e-12);
  EXPECT_DOUBLE_EQ(htm.bpt(2), 2.0 * htm.bpt(1));
  EXPECT_DOUBLE_EQ(htm.trp(1), 600.0 * rankine);
  EXPECT_DOUBLE_EQ(htm.trp(2), 660.0 * rankine);
  EXPECT_DOUBLE_EQ(htm.initial_tob, 560.0 * rankine);
  EXPECT_EQ(htm.ob_min_grad, 1.5);  // not converted
}

TEST(JsonThermal, BannerOnlyOnTheConsoleSwitch) {
  prepare("SI");
  sha_variables.consoleprint = fixed_text("YES", 20);
  const auto out = read_section(json_heat_transport, good_section());
  ASSERT_FALSE(out.lines.empty());
  EXPECT_EQ(out.lines[0], line("                    - Heat Transport Model"));
}

TEST(JsonThermal, EveryMissingItemIsReported) {
  const std::string ob = "thermal.overburden_heat_loss.";
  const std::string props = "thermal.flowunits.1.thermal_properties";
  const std::string exp = "thermal.flowunits.1.thermal_expansion";
  const auto missing = [](const std::string& key, const std::string& text) {
    return BadValue{key, nullptr, text + " (" + key + ")"};
  };
  section_harness::expect_faults(
      json_heat_transport, good_section(),
      {missing("thermal.model_form", "Model Formulation keyword not found"),
       missing(ob + "heat_cap_ob", "Overburden Volumetric Heat Capacitiy value not found"),
       missing(ob + "conduct_ob", "Overburden Conductivity Thermal value not found"),
       missing(ob + "heat_cap_ub", "Underburden Volumetric Heat Capacity value not found"),
       missing(ob + "conduct_ub", "Underburden Thermal Conductivity value not found"),
       missing(ob + "grad_ob", "Minimium Overburden Gradient value not found"),
       missing(props, "thermal properties object not found"),
       missing(props + ".conduct_o", "Oil Phase Conductivity value not found"),
       missing(props + ".conduct_g", "Gas Phase Conductivity value not found"),
       missing(props + ".conduct_w", "Water Phase Conductivity value not found"),
       missing(props + ".conduct_r", "Rock Conductivity value was not found"),
       missing(props + ".heat_cap_r", "Rock Heat Capacitiy value was not found"),
       missing(exp, "Thermal expansion object not found"),
       missing(exp + ".trpor", "Reference Temperature value not found")},
      [] { prepare("SI"); });
}

TEST(JsonThermal, ReadingGoesOnAfterAFault) {
  prepare("SI", 2);
  ordered_json doc = good_section();
  doc["thermal"].erase("model_form");
  doc["thermal"]["flowunits"]["2"] = unit_values(172800.0, 2.4e6, 1e-5, 350.0);
  doc["thermal"]["flowunits"]["2"]["thermal_properties"].erase("conduct_w");
  const auto out = read_section(json_heat_transport, doc);
  EXPECT_EQ(out.err, 1);
  EXPECT_EQ(out.lines, (section_harness::Lines{
                           line("Model Formulation keyword not found (thermal.model_form)"),
                           line("Water Phase Conductivity value not found "
                                "(thermal.flowunits.2.thermal_properties.conduct_w)")}));
  // What was there is read all the same.
  EXPECT_DOUBLE_EQ(htm_variables.conduct_r(2), 8.0);
  EXPECT_EQ(htm_variables.trp(2), 350.0);
}

TEST(JsonThermal, OptionalItems) {
  // No expansion coefficient: a warning, and no expansion.
  prepare("SI");
  ordered_json doc = good_section();
  doc["thermal"]["flowunits"]["1"]["thermal_expansion"].erase("bpor");
  auto out = read_section(json_heat_transport, doc);
  EXPECT_EQ(out.err, 0);
  EXPECT_EQ(out.lines, (section_harness::Lines{line(
                           "Coefficient of Thermal Expansion value not found. Zero value will be "
                           "taken (thermal.flowunits.1.thermal_expansion.bpor)")}));
  EXPECT_EQ(htm_variables.bpt(1), 0.0);

  // No temperature of the surroundings: 0, silently.
  prepare("SI");
  doc = good_section();
  doc["thermal"]["overburden_heat_loss"].erase("initial_Tob");
  out = read_section(json_heat_transport, doc);
  EXPECT_EQ(out.err, 0);
  EXPECT_TRUE(out.lines.empty());
  EXPECT_EQ(htm_variables.initial_tob, 0.0);

  // No heat-loss object: no heat loss, nothing read of it.
  prepare("SI");
  doc = good_section();
  doc["thermal"].erase("overburden_heat_loss");
  out = read_section(json_heat_transport, doc);
  EXPECT_EQ(out.err, 0);
  EXPECT_EQ(htm_variables.heat_losses, 0);
  EXPECT_EQ(htm_variables.conduct_ob, 0.0);
}

TEST(JsonThermal, HeatLossSwitchOfEachSide) {
  struct Case {
    const char* name;
    double heat_cap_ob, conduct_ob, heat_cap_ub, conduct_ub;
    int heat_losses, ob_on, ub_on;
  };
  const Case cases[] = {
      {"both sides", 2.0e6, 172800.0, 2.2e6, 172800.0, 1, 1, 1},
      {"underburden heat capacity 0", 2.0e6, 172800.0, 0.0, 172800.0, 1, 1, 0},
      {"underburden conductivity 0", 2.0e6, 172800.0, 2.2e6, 0.0, 1, 1, 0},
      {"overburden conductivity 0", 2.0e6, 0.0, 2.2e6, 172800.0, 1, 0, 1},
      {"neither side", 0.0, 172800.0, 2.2e6, 0.0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare("SI");
    ordered_json doc = good_section();
    auto& ob = doc["thermal"]["overburden_heat_loss"];
    ob["heat_cap_ob"] = c.heat_cap_ob;
    ob["conduct_ob"] = c.conduct_ob;
    ob["heat_cap_ub"] = c.heat_cap_ub;
    ob["conduct_ub"] = c.conduct_ub;
    const auto out = read_section(json_heat_transport, doc);
    EXPECT_EQ(out.err, 0);
    EXPECT_EQ(htm_variables.heat_losses, c.heat_losses);
    EXPECT_EQ(htm_variables.heat_loss_ob_on, c.ob_on);
    EXPECT_EQ(htm_variables.heat_loss_ub_on, c.ub_on);
  }
}

TEST(JsonThermal, ValuesOutOfRange) {
  const std::string ob = "thermal.overburden_heat_loss.";
  const std::string unit = "thermal.flowunits.1.";
  section_harness::expect_faults(
      json_heat_transport, good_section(),
      {{ob + "conduct_ub", -1.0, ob + "conduct_ub is -1: must not be negative"},
       {ob + "heat_cap_ob", -2.5, ob + "heat_cap_ob is -2.5: must not be negative"},
       {ob + "initial_Tob", -10.0, ob + "initial_Tob is -10: must not be negative"},
       {unit + "thermal_properties.conduct_g", -0.1,
        unit + "thermal_properties.conduct_g is -0.1: must not be negative"},
       {unit + "thermal_properties.heat_cap_r", -5.0,
        unit + "thermal_properties.heat_cap_r is -5: must not be negative"},
       {unit + "thermal_expansion.trpor", 0.0,
        unit + "thermal_expansion.trpor is 0: must lie above absolute zero"},
       {unit + "thermal_properties.conduct_o", "warm",
        unit + "thermal_properties.conduct_o holds the text \"warm\" where a number is expected"}},
      [] { prepare("SI"); });
  // A negative value does not switch its side on.
  prepare("SI");
  ordered_json doc = good_section();
  doc["thermal"]["overburden_heat_loss"]["conduct_ob"] = -1.0;
  doc["thermal"]["overburden_heat_loss"]["heat_cap_ob"] = -1.0;
  read_section(json_heat_transport, doc);
  EXPECT_EQ(htm_variables.heat_loss_ob_on, 0);
}

// A formulation word outside the three would leave the energy unknown
// untouched by every formulation step: refused, listing them. "IST", the
// isothermal formulation, reads the section and leaves the energy balance
// off, ready for the sizing of a run without it.
TEST(JsonThermal, FormulationWordIsOneOfThree) {
  prepare("SI");
  ordered_json doc = good_section();
  doc["thermal"]["model_form"] = "ISOTHERMAL";
  auto out = read_section(json_heat_transport, doc);
  EXPECT_EQ(out.err, 1);
  EXPECT_EQ(out.lines, (std::vector<std::string>{line(
                           "thermal.model_form \"ISOTHERMAL\" is not one of \"ISTH\", \"ISH\", "
                           "\"IST\"")}));
  EXPECT_EQ(htm_variables.active_thermal, 1);

  prepare("SI");
  doc["thermal"]["model_form"] = "IST";
  out = read_section(json_heat_transport, doc);
  EXPECT_EQ(out.err, 0);
  EXPECT_EQ(out.lines, (std::vector<std::string>{
                           line("thermal.model_form \"IST\" is the isothermal formulation: the "
                                "thermal section is read and the energy balance is off")}));
  EXPECT_EQ(htm_variables.active_thermal, 0);
  EXPECT_FALSE(htm_variables.bpt.allocated());
  EXPECT_FALSE(htm_variables.trp.allocated());
}

// The energy balance holds the rock's heat in the rock phase: a case without
// it is refused.
TEST(JsonThermal, NeedsTheRockPhase) {
  prepare("SI");
  cmp_variables.n_phases = 3;
  const auto out = read_section(json_heat_transport, good_section());
  EXPECT_EQ(out.err, 1);
  EXPECT_EQ(out.lines, (std::vector<std::string>{line(
                           "thermal: the energy balance holds the rock's heat in the rock phase, "
                           "and initialset.no_fluid_phases names no phase")}));
}

// The numerical controls of a thermal compositional case with the thermal
// tolerance of kind `kind` and value 1.
ordered_json numcont(const char* kind) {
  ordered_json doc;
  doc["numcont"] = {{"itmax", 10},
                    {"itmin", 3},
                    {"dtmax", 10.0},
                    {"dtmin", 0.001},
                    {"dtstart", 0.1},
                    {"maxpre", 50.0},
                    {"maxmol", 0.1},
                    {"maxsat", 0.1},
                    {"fdt", 2.0},
                    {"ncuts", 5},
                    {"maxtem", 20.0},
                    {"maxenth", 1000.0},
                    {"potol", {{"type", "DXTOL"}, {"value", 0.1}}},
                    {"moltol", {{"type", "DXTOL"}, {"value", 0.01}}},
                    {"htmtol", {{"type", kind}, {"value", 1.0}}}};
  return doc;
}

TEST(JsonThermal, ThermalUpdateToleranceInTheUnitOfTheEnergyUnknown) {
  struct Case {
    const char* form;
    const char* kind;
    double expected;
  };
  const Case cases[] = {
      {"ISTH", "DXTOL", rankine},              // a temperature interval, 1 F
      {"ISH", "DXTOL", btu / (ft * ft * ft)},  // 1 Btu/ft3
      {"ISTH", "RXTOL", 1.0},                  // residual kinds keep their value
      {"ISH", "RELTOL", 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " " + c.kind);
    prepare("FIELD");
    sha_variables.flowmodel = fixed_text("CMP", 20);
    sha_variables.model_form = fixed_text(c.form, 20);
    htm_variables.active_thermal = 1;
    const auto out = read_section(json_numcont, numcont(c.kind));
    ASSERT_EQ(out.err, 0) << (out.lines.empty() ? "" : out.lines[0]);
    EXPECT_DOUBLE_EQ(sha_variables.htmerror.value, c.expected);
    EXPECT_TRUE(keyword_is(sha_variables.htmerror.kind, c.kind)) << sha_variables.htmerror.kind;
  }
}

}  // namespace
}  // namespace fimres
