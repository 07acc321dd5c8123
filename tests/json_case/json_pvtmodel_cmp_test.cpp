// Section "pvtmodel" of a compositional case: the reference case's components,
// critical data and water tables in internal units, every missing-group line,
// the equation-of-state choices and flash controls, names that would leave
// the results folder, pressure grids that cannot be built, short component
// columns, interaction rows, more components than the old fixed capacity,
// and the viscosity models.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../test_cases.hpp"
#include "../test_support.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/sections.hpp"
#include "section_harness.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using section_harness::Outcome;

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using ordered_json = nlohmann::ordered_json;

// FIELD factors (conversion_factors), written out.
constexpr double psi_per_bar = 14.50377368927002;
// 5/9 rounded to single precision, about 1.5e-8 above the exact ratio. That is far beyond the
// tolerance of EXPECT_DOUBLE_EQ, so 5.0 / 9.0 cannot stand in for it.
constexpr double k_per_r = 0.5555555702727522;                 // temperature interval
// lb/lbmol and g/mol are the same number, so just the step to kilograms remains: 16.04 becomes
// 0.01604 kg/mol.
constexpr double kg_per_g = 0.001;                             // molecular weight
// This is 0.0624 in single precision. It serves molar volumes too, since ft3/lbmol to m3/kmol has
// the same ratio.
constexpr double critical_volume = 0.06239999830722809;        // ft3/lb to m3/kg
constexpr double kg_m3_per_lb_ft3 = 16.018463134765625;        // density
constexpr double bar_s_per_cp = 1e-08;                         // viscosity
constexpr double enthalpy = 2.326000213623047;                 // Btu/lb to kJ/kg
// Widened from a float, so it is about 14.6999998 and not the double 14.7. The expected grids
// start from this exact value.
constexpr double first_pressure = static_cast<double>(14.7f);  // psia, first table pressure
// Set on the global state by set_up_case, then expected in the slot after water in the molecular
// weights.
constexpr double mw_rock = 60.08 * kg_per_g;                   // as the reservoir section leaves it

using test_support::split_lines;

// For a document that is already loaded, such as one read from a file. It enters through
// json_pvtmodel, the section reader, while the overload below calls json_cmp_pvt directly.
Outcome read_section(JsonDocument& json) {
  Outcome outcome;
  testing::internal::CaptureStdout();
  json_pvtmodel(json, outcome.err);
  outcome.lines = split_lines(testing::internal::GetCapturedStdout());
  return outcome;
}

// Used by the tests that build their document in memory; the harness does the loading and the
// capture.
Outcome read_section(const ordered_json& document) {
  return section_harness::read_section(json_cmp_pvt, document);
}

// The state the earlier sections leave: switches, flow units, unit factors
// and the rock's molecular weight.
void set_up_case(int nfunit) {
  // All four groups of globals are replaced, so nothing from an earlier test survives. Tests that
  // need two units call this again after SetUp, and the full reset makes that harmless.
  sha_variables = {};
  cmp_variables = {};
  htm_variables = {};
  // Brings back the initial tolerances, which several tests expect to find untouched after a
  // refused or ignored setting.
  flash_variables::state = {};
  // Selects the compositional model, which the reference-case test relies on when it goes through
  // json_pvtmodel.
  sha_variables.flowmodel = fixed_text("CMP", 20);
  sha_variables.workunits = fixed_text("FIELD", 20);
  // Silences the section heading, so an accepted section is expected to print nothing.
  sha_variables.consoleprint = fixed_text("NOT", 20);
  sha_variables.nfunit = nfunit;
  sha_variables.mw_rock = mw_rock;
  // The factor functions come after `workunits` is set, and before any section is read, since the
  // reader converts as it stores.
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
}

using fimres::test_cases::reference_case;

using section_harness::at;

using section_harness::erase;

// A flow unit of `n` hydrocarbons named H1, H2, ... with distinct values, an
// interaction matrix k(j, c) = (10 j + c) / 1000 and water.
ordered_json unit_of(int n) {
  // The names, the columns and the interaction rows are filled side by side, so each has exactly n
  // entries.
  ordered_json comp = ordered_json::array();
  ordered_json gasoil;
  // The order matters: the column at position k, from 0, holds 100 (k + 1) + c. "pc_psi" of
  // component 3 is therefore 203, "S0" of component 2 is 702 and "CP1" of component 1 is 901.
  // Moving or inserting a key changes the numbers the tests expect.
  const char* columns[] = {"wc",  "pc_psi", "tc_r", "mw",  "vc",  "vc2", "S0",  "S1",
                           "CP1", "CP2",    "CP3",  "CP4", "CP5", "teb", "ZRA", "parachor"};
  for (const char* key : columns) gasoil[key] = ordered_json::array();
  ordered_json kin = ordered_json::array();
  for (int c = 1; c <= n; ++c) {
    comp.push_back("H" + std::to_string(c));
    // The bound 16 is the length of `columns` and has to change with it.
    for (int k = 0; k < 16; ++k) gasoil[columns[k]].push_back(100.0 * (k + 1) + c);
    ordered_json row = ordered_json::array();
    // Here c is the row and j the place in the row, the reverse of the letters in the formula
    // above. Row 1, place 2 holds 0.012 and row 2, place 1 holds 0.021. The matrix is deliberately
    // not symmetric in this sense: a transposed read gives different numbers.
    for (int j = 1; j <= n; ++j) row.push_back((10.0 * c + j) / 1000.0);
    kin.push_back(row);
  }
  gasoil["comp"] = comp;
  return ordered_json{
      {"gasoilcomp", gasoil},
      {"interaction_coef", kin},
      {"watprop",
       {{"rpw", 4000.0},
        {"bwo", 1.01},
        {"vwo", 0.7},
        {"cbw", 3.3e-6},
        {"cvw", 1e-5},
        {"denwat", 62.4},
        {"wc", 0.344},
        {"pc", 3200.1},
        {"tc", 1164.8},
        {"mww", 18.015},
        {"vc", 0.8966},
        {"BIP", ordered_json(std::vector<double>(static_cast<std::size_t>(n), 0.5))},
        {"CP", {7.7, 0.00025, 7.7e-7, -1.4e-10, 1e-14}},
        {"shift", {0.1, 0.002}}}},
      {"ppoints", 5},
      {"maxpress", 4014.7}};
}

// Wraps the units into a complete section with Peng-Robinson and both viscosity models named. The
// units are taken by value, since they are moved into the document.
ordered_json document_of(std::vector<ordered_json> units, std::string_view version = "1") {
  ordered_json doc;
  at(doc, "pvtmodel.eosmodel") = "PENGROBINSON";
  at(doc, "pvtmodel.eosversion") = version;
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Flow units are keyed by their number as text, "1", "2" and so on, not held in a JSON array.
    doc["pvtmodel"]["flowunits"][std::to_string(i + 1)] = std::move(units[i]);
  }
  // No "coefficients" member is given, so documents built here run with the default viscosity
  // coefficients.
  at(doc, "pvtmodel.viscosity.hydrocarbonmodel.type") = "LBC";
  at(doc, "pvtmodel.viscosity.watermodel.type") = "P";
  return doc;
}

class JsonPvtCmp : public testing::Test {
 protected:
  // One flow unit; the tests with two call set_up_case(2) themselves.
  void SetUp() override { set_up_case(1); }
};

// ---- The reference case -----------------------------------------------------------

TEST_F(JsonPvtCmp, ReferenceCaseComponentsAndWaterTables) {
  const fs::path file = reference_case("compositional-gas-injection");
  // A checkout without the reference case skips this test instead of failing it.
  if (!fs::exists(file)) GTEST_SKIP() << "reference case not found: " << file;
  JsonDocument json;
  json.load_file(file.string());
  // Stops here on a document that did not load; the checks below would otherwise report dozens of
  // misleading differences.
  ASSERT_FALSE(json.failed()) << json.error_message();

  const Outcome outcome = read_section(json);

  EXPECT_EQ(outcome.err, 0);
  EXPECT_TRUE(outcome.lines.empty());
  const auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  EXPECT_EQ(cmp.eosmodel, "PENGROBINSON");
  EXPECT_EQ(cmp.eosversion, fixed_text("1", 20));
  EXPECT_EQ(cmp.includewater, 0);
  EXPECT_EQ(flash_variables::state.numberofkvalues, 0);  // version "1": not read
  // nnoc counts the hydrocarbons without water. Water takes index nnoc + 1 = 5, and the rock takes
  // index 6 in the molecular weights. ASSERT guards the indexing that follows.
  ASSERT_EQ(cmp.nnoc, 4);
  ASSERT_EQ(cmp.cm_name.size(1), 5);
  const char* names[] = {"C1", "C3", "C6", "C10", "Water"};
  // Water's name is added by the reader after the four names of the case.
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(cmp.cm_name(c), fixed_text(names[c - 1], 14));

  // Shapes: (unit, w) tables, mww with the rock after water, kin (unit, nnoc, nnoc).
  EXPECT_EQ(cmp.pc.size(2), 5);
  // One column more than the other tables, because it also holds the rock.
  EXPECT_EQ(cmp.mww.size(2), 6);
  EXPECT_EQ(cmp.kin.size(2), 4);
  EXPECT_EQ(cmp.kin.size(3), 4);

  // Critical data of C1 and C10 (psia, R, lb/lbmol; critical volume ft3/lbmol,
  // that of the viscosity correlation ft3/lb) and of water.
  EXPECT_DOUBLE_EQ(cmp.pc(1, 1), 667.8 / psi_per_bar);
  EXPECT_DOUBLE_EQ(cmp.tc(1, 1), 343.0 * k_per_r);
  EXPECT_DOUBLE_EQ(cmp.mww(1, 1), 16.04 * kg_per_g);
  // The two critical volumes describe the same fluid: 1.5985 ft3/lbmol over 16.04 lb/lbmol is
  // 0.09966 ft3/lb. They are stored separately and take the same numeric factor.
  EXPECT_DOUBLE_EQ(cmp.vc(1, 1), 1.5985 * critical_volume);
  EXPECT_DOUBLE_EQ(cmp.vc_visc(1, 1), 0.09966 * critical_volume);
  EXPECT_DOUBLE_EQ(cmp.wc(1, 4), 0.4885);
  EXPECT_DOUBLE_EQ(cmp.pc(1, 4), 304.0 / psi_per_bar);
  EXPECT_DOUBLE_EQ(cmp.tc(1, 4), 1111.8 * k_per_r);
  EXPECT_DOUBLE_EQ(cmp.teb(1, 4), 805.1 * k_per_r);
  EXPECT_DOUBLE_EQ(cmp.zra(1, 4), 0.2507);
  EXPECT_DOUBLE_EQ(cmp.parachor(1, 4), 431.0);
  EXPECT_DOUBLE_EQ(cmp.cp1(1, 1), 4.597784 * enthalpy / k_per_r);
  // Each further coefficient carries one more power of temperature in its denominator, so the
  // second is divided by the Rankine interval twice and the fourth, below, four times.
  EXPECT_DOUBLE_EQ(cmp.cp2(1, 1), 0.006917243 * enthalpy / (k_per_r * k_per_r));
  EXPECT_DOUBLE_EQ(cmp.cp4(1, 4), 4.631939e-09 * enthalpy / std::pow(k_per_r, 4));
  EXPECT_DOUBLE_EQ(cmp.wc(1, 5), 0.344);
  EXPECT_DOUBLE_EQ(cmp.pc(1, 5), 3200.1 / psi_per_bar);
  EXPECT_DOUBLE_EQ(cmp.tc(1, 5), 1164.8 * k_per_r);
  EXPECT_DOUBLE_EQ(cmp.mww(1, 5), 18.015 * kg_per_g);
  EXPECT_DOUBLE_EQ(cmp.vc(1, 5), 0.8966 * critical_volume);
  // Water comes with a single critical volume, which fills both this table and the one above.
  EXPECT_DOUBLE_EQ(cmp.vc_visc(1, 5), 0.8966 * critical_volume);
  EXPECT_DOUBLE_EQ(cmp.cp1(1, 5), 7.700392 * enthalpy / k_per_r);
  // Copied from the rock value that set_up_case left, already in kg/mol, so it must not be
  // converted again.
  EXPECT_DOUBLE_EQ(cmp.mww(1, 6), mw_rock);
  // One coefficient per hydrocarbon: water has none with itself.
  EXPECT_EQ(cmp.waterbip.size(1), 4);
  EXPECT_DOUBLE_EQ(cmp.waterbip(4), 0.5);

  // Water tables on 10 even points from 14.7 to 6000 psia.
  ASSERT_EQ(sha.npvt(1), 10);
  ASSERT_EQ(sha.vpr.size(2), 10);
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    // Ten points make nine intervals of about 665.03 psia; k = 1 gives the first pressure and k =
    // 10 gives 6000.
    const double p = (k - 1) * (6000.0 - first_pressure) / 9.0 + first_pressure;  // psia
    EXPECT_DOUBLE_EQ(sha.vpr(1, k), p / psi_per_bar);
    // Equals 1.01 at the reference pressure of 4000 psia and falls with pressure: at 6000 it is
    // 1.01 / 1.0066, about 1.00338. The formula is worked in psia, because both the
    // compressibility and the reference pressure are in the case's units.
    EXPECT_DOUBLE_EQ(sha.vbw(1, k), 1.01 / (1.0 + 3.3e-6 * (p - 4000.0)));  // Bw itself
    // In this case the water viscosity is the same at each of the ten pressures.
    EXPECT_DOUBLE_EQ(sha.vuw(1, k), 0.7 * bar_s_per_cp);
  }
  EXPECT_DOUBLE_EQ(sha.maxpress(1), 6000.0 / psi_per_bar);
  EXPECT_DOUBLE_EQ(sha.dwsc(1), 62.4 * kg_m3_per_lb_ft3);
  EXPECT_DOUBLE_EQ(sha.rpw(1), 4000.0);  // kept in the case's units

  EXPECT_EQ(cmp.hc_viscositymodel, "LBC");
  // Model names are held at three characters, so "P" carries two trailing blanks. Code that
  // compares with plain "P" would not match.
  EXPECT_EQ(cmp.water_viscositymodel, "P  ");
  // The default is the float 0.1023, which widens to 0.1023000031709671. The difference of about
  // 3e-9 is enough to fail here, so this tells a value read from the case from a default.
  EXPECT_DOUBLE_EQ(cmp.visc_lbc_coefficients(1), 0.1023);  // as given, not the defaults
  EXPECT_DOUBLE_EQ(cmp.visc_lbc_coefficients(5), 0.0093324);
}

TEST_F(JsonPvtCmp, InteractionRowsGoToTheirOwnRows) {
  // The generated matrix differs from its transpose, so rows and columns read the wrong way round
  // would fail: k(1, 2) is 0.012 and k(2, 1) is 0.021.
  EXPECT_EQ(read_section(document_of({unit_of(3)})).err, 0);
  for (int j = 1; j <= 3; ++j) {
    for (int c = 1; c <= 3; ++c)
      EXPECT_DOUBLE_EQ(cmp_variables.kin(1, j, c), (10.0 * j + c) / 1000.0);
  }
}

// CPk is energy per mass per temperature^k (Btu/(lb R^k) in FIELD); S1 is per
// temperature. unit_of gives CPk of component c the value 100 (8 + k) + c,
// S1 800 + c, teb 1400 + c.
TEST_F(JsonPvtCmp, HeatCapacityAndVolumeShiftConversions) {
  EXPECT_EQ(read_section(document_of({unit_of(3)})).err, 0);
  const auto& cmp = cmp_variables;
  // Pointers to the five tables let one loop cover them, with k as both the number of the
  // coefficient and the power of temperature.
  const Array<double, 2>* cp[] = {&cmp.cp1, &cmp.cp2, &cmp.cp3, &cmp.cp4, &cmp.cp5};
  const double water_cp[] = {7.7, 0.00025, 7.7e-7, -1.4e-10, 1e-14};
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    // For k = 1 this is 2.326 / 0.5556 = 4.187, for k = 2 about 7.536. A power that is off by one
    // thus shows in every coefficient.
    const double factor = enthalpy / std::pow(k_per_r, k);
    for (int c = 1; c <= 3; ++c)
      EXPECT_DOUBLE_EQ((*cp[k - 1])(1, c), (100.0 * (8 + k) + c) * factor);
    // With three hydrocarbons, water is component 4.
    EXPECT_DOUBLE_EQ((*cp[k - 1])(1, 4), water_cp[k - 1] * factor);
  }
  // The shift itself has no dimension and is stored as given; 702 is the seventh column, component
  // 2.
  EXPECT_DOUBLE_EQ(cmp.s0(1, 2), 702.0);
  EXPECT_DOUBLE_EQ(cmp.s1(1, 2), 802.0 / k_per_r);
  EXPECT_DOUBLE_EQ(cmp.s0(1, 4), 0.1);
  EXPECT_DOUBLE_EQ(cmp.s1(1, 4), 0.002 / k_per_r);
  EXPECT_DOUBLE_EQ(cmp.teb(1, 2), 1402.0 * k_per_r);
  // Compared exactly with zero: the water slot exists but keeps its initial value.
  EXPECT_EQ(cmp.teb(1, 4), 0.0);  // no boiling point is given for water
}

TEST_F(JsonPvtCmp, MoreComponentsThanFiftyAreSizedFromTheCase) {
  // With 63 hydrocarbons water is component 64 and the rock's weight sits at 65. The checks aim at
  // these last slots, where an array of fixed size would run out.
  EXPECT_EQ(read_section(document_of({unit_of(63)})).err, 0);
  const auto& cmp = cmp_variables;
  EXPECT_EQ(cmp.nnoc, 63);
  EXPECT_EQ(cmp.cm_name(63), fixed_text("H63", 14));
  EXPECT_EQ(cmp.cm_name(64), fixed_text("Water", 14));
  EXPECT_DOUBLE_EQ(cmp.wc(1, 63), 163.0);
  // Row 63, column 62 gives 0.692; the transposed entry would be 0.683, so the orientation is
  // checked for large cases as well.
  EXPECT_DOUBLE_EQ(cmp.kin(1, 63, 62), (630.0 + 62.0) / 1000.0);
  EXPECT_DOUBLE_EQ(cmp.mww(1, 65), mw_rock);
}

TEST_F(JsonPvtCmp, NamesKeepTenCharacters) {
  auto unit = unit_of(2);
  // Twelve characters, of which the first ten are kept. The second name is short and must come
  // through unchanged.
  unit["gasoilcomp"]["comp"] = {"ABCDEFGHIJKL", "n-C4"};
  EXPECT_EQ(read_section(document_of({unit})).err, 0);
  EXPECT_EQ(cmp_variables.cm_name(1), fixed_text("ABCDEFGHIJ", 14));
  EXPECT_EQ(cmp_variables.cm_name(2), fixed_text("n-C4", 14));
}

TEST_F(JsonPvtCmp, TwoUnitsKeepTheirOwnDataAndTheFirstUnitsNames) {
  // Replaces the one-unit state that SetUp made; the number of units must be set before the
  // section is read.
  set_up_case(2);
  auto second = unit_of(3);
  // These names differ from those of the first unit, yet the name table has no unit index: H1 is
  // expected below.
  second["gasoilcomp"]["comp"] = {"X1", "X2", "X3"};
  // Three pressures unlike the generated 201 to 203, so data of one unit stored under the other
  // would show.
  second["gasoilcomp"]["pc_psi"] = {1000.0, 1100.0, 1200.0};
  second["ppoints"] = 8;

  EXPECT_EQ(read_section(document_of({unit_of(3), second})).err, 0);

  const auto& cmp = cmp_variables;
  EXPECT_EQ(cmp.cm_name(1), fixed_text("H1", 14));
  EXPECT_DOUBLE_EQ(cmp.pc(1, 3), 203.0 / psi_per_bar);
  EXPECT_DOUBLE_EQ(cmp.pc(2, 3), 1200.0 / psi_per_bar);
  EXPECT_EQ(sha_variables.npvt(1), 5);
  EXPECT_EQ(sha_variables.npvt(2), 8);
  // The second dimension is the larger of the two point counts. Unit 1 uses 5 of its 8 slots, so
  // loops must run to npvt of the unit and not to the size of the array.
  EXPECT_EQ(sha_variables.vpr.size(2), 8);
  // The last point of a unit's grid is its maximum pressure.
  EXPECT_DOUBLE_EQ(sha_variables.vpr(2, 8), 4014.7 / psi_per_bar);
}

// ---- Missing values ---------------------------------------------------------------

struct MissingCase {
  // May name a whole group or a single member.
  const char* removed;  // dotted path removed from a complete one-unit section
  Lines lines;          // the lines printed, in order
  // 0 where the reader falls back to a default or the member is optional, even if a line is
  // printed.
  int err;
  // 0 when reading stops before the component names, 3 once they have been read, whether or not
  // the section ends in error.
  int nnoc;  // components read
};

class JsonPvtCmpMissing : public JsonPvtCmp, public testing::WithParamInterface<MissingCase> {};

TEST_P(JsonPvtCmpMissing, ReportsItsLines) {
  const MissingCase& c = GetParam();
  auto doc = document_of({unit_of(3)});
  // Each case removes one thing from an otherwise complete section, so the lines printed come from
  // that removal alone.
  erase(doc, c.removed);

  const Outcome outcome = read_section(doc);

  EXPECT_EQ(section_harness::without_key_paths(outcome.lines), c.lines);
  EXPECT_EQ(outcome.err, c.err);
  // Tells how far the reader got: a missing column still leaves the count at 3, because the names
  // are read first.
  EXPECT_EQ(cmp_variables.nnoc, c.nnoc);
  // The viscosity models are read whatever came before.
  EXPECT_EQ(cmp_variables.hc_viscositymodel.size(), 3u);
  // Holds even for a missing equation of state: the models are stored at their three-character
  // width after that error.
  EXPECT_EQ(cmp_variables.water_viscositymodel.size(), 3u);
}

// Shared by the cases for the basic columns. The leading blank belongs to the printed line.
const char* const basic_element = " A basic gasoilcomp element missing";

// The cases fall into three kinds. A missing version or viscosity model prints a line and takes a
// default, with no error. A missing equation of state, column or interaction matrix is an error.
// Parachors and viscosity coefficients may be left out silently. A missing "gasoilcomp" prints two
// lines, its own and the one for the basic columns, while a missing "comp" prints just the second.
INSTANTIATE_TEST_SUITE_P(
    JsonPvtEveryGroup, JsonPvtCmpMissing,
    testing::Values(
        MissingCase{"pvtmodel.eosmodel", {" eosmodel object not Found"}, 1, 0},
        MissingCase{"pvtmodel.eosversion",
                    {" eosversion Object not found. EoS 1.0 selected by default"},
                    0,
                    3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp",
                    {" gasoilcomp of unit 1 object not Found", basic_element},
                    1,
                    0},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.comp", {basic_element}, 1, 0},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.wc", {basic_element}, 1, 3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.pc_psi", {basic_element}, 1, 3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.tc_r", {basic_element}, 1, 3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.mw", {basic_element}, 1, 3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.vc", {basic_element}, 1, 3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.vc2", {basic_element}, 1, 3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.S0", {basic_element}, 1, 3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.S1", {basic_element}, 1, 3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.CP1", {basic_element}, 1, 3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.CP2", {basic_element}, 1, 3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.CP3", {basic_element}, 1, 3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.CP4", {basic_element}, 1, 3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.CP5", {basic_element}, 1, 3},
        // Boiling points and Rackett factors are needed as the basic columns are.
        // The names are there: their count is the case's component count.
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.teb", {" A gasoilcomp element missing"}, 1, 3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.ZRA", {" A gasoilcomp element missing"}, 1, 3},
        MissingCase{"pvtmodel.flowunits.1.gasoilcomp.parachor", {}, 0, 3},
        MissingCase{"pvtmodel.flowunits.1.interaction_coef",
                    {" interaction_coef of unit 1 object not Found"},
                    1,
                    3},
        MissingCase{"pvtmodel.viscosity.hydrocarbonmodel",
                    {" Hydrocarbons viscosity model not found. Lohrenz-Bray-Clark model will be "
                     "used"},
                    0,
                    3},
        MissingCase{"pvtmodel.viscosity.hydrocarbonmodel.coefficients", {}, 0, 3},
        MissingCase{"pvtmodel.viscosity.watermodel",
                    {" Water viscosity model not found. Pressure dependent model will be used"},
                    0,
                    3}));

// After this error neither the critical pressures nor the water pressure table is allocated, so a
// caller has to look at the error flag before it touches them.
TEST_F(JsonPvtCmp, MissingEquationOfStateLeavesTheComponentArraysAbsent) {
  auto doc = document_of({unit_of(3)});
  erase(doc, "pvtmodel.eosmodel");
  EXPECT_EQ(read_section(doc).err, 1);
  EXPECT_FALSE(cmp_variables.pc.allocated());
  EXPECT_FALSE(sha_variables.vpr.allocated());
}

TEST_F(JsonPvtCmp, DefaultViscosityModelsAndCoefficients) {
  auto doc = document_of({unit_of(3)});
  // Removes both models at once, so this covers the fallback for each of them and for the
  // coefficients. The error flag stays 0.
  erase(doc, "pvtmodel.viscosity");
  EXPECT_EQ(read_section(doc).err, 0);
  const auto& cmp = cmp_variables;
  EXPECT_EQ(cmp.hc_viscositymodel, "LBC");
  EXPECT_EQ(cmp.water_viscositymodel, "P  ");
  // Lohrenz, Bray and Clark (1964), held in single precision.
  const float published[] = {0.1023f, 0.023364f, 0.058533f, -0.040758f, 0.0093324f};
  // Exact comparison: the stored doubles must be the widened floats. Defaults written as double
  // literals would fail.
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(cmp.visc_lbc_coefficients(k), published[k - 1]);
  // The same value written out in decimal, so that the check does not rest on the float literals
  // above alone.
  EXPECT_EQ(cmp.visc_lbc_coefficients(1), 0.1023000031709671);
}

// ---- Viscosity model choices --------------------------------------------------------

struct ViscosityCase {
  // Both names are written over those that document_of gave.
  const char* hydrocarbon;
  const char* water;
  const char* line;  // nullptr: accepted
  // The water name as held after the run, cut or padded to three characters. It is stored even
  // when the section is refused.
  const char* stored_water;
};

class JsonPvtCmpViscosity : public JsonPvtCmp, public testing::WithParamInterface<ViscosityCase> {};

// One line at most is expected per case, since no case has both models wrong.
TEST_P(JsonPvtCmpViscosity, KnownModelsOnly) {
  const ViscosityCase& c = GetParam();
  auto doc = document_of({unit_of(3)});
  at(doc, "pvtmodel.viscosity.hydrocarbonmodel.type") = c.hydrocarbon;
  at(doc, "pvtmodel.viscosity.watermodel.type") = c.water;

  const Outcome outcome = read_section(doc);

  EXPECT_EQ(outcome.err, c.line == nullptr ? 0 : 1);
  EXPECT_EQ(outcome.lines, c.line == nullptr ? Lines{} : Lines{std::string(" ") + c.line});
  // Checked for refused cases too: a wrong hydrocarbon model does not stop the water model from
  // being stored.
  EXPECT_EQ(cmp_variables.water_viscositymodel, c.stored_water);
}

// The names are judged by their first three characters, padded with blanks. "LBCX" becomes "LBC"
// and is accepted, whereas "PRESSURE" becomes "PRE", which matches neither "P  " nor "PT ". The
// fault line quotes the full text from the document, not the cut one.
INSTANTIATE_TEST_SUITE_P(
    JsonPvtModels, JsonPvtCmpViscosity,
    testing::Values(
        ViscosityCase{"LBC", "P", nullptr, "P  "}, ViscosityCase{"LBC", "PT", nullptr, "PT "},
        ViscosityCase{"LBCX", "PT", nullptr, "PT "},  // the first three characters count
        ViscosityCase{"XYZ", "P",
                      "pvtmodel.viscosity.hydrocarbonmodel.type \"XYZ\" is not a hydrocarbon "
                      "viscosity model (\"LBC\")",
                      "P  "},
        ViscosityCase{"LBC", "PRESSURE",
                      "pvtmodel.viscosity.watermodel.type \"PRESSURE\" is not a water viscosity "
                      "model (\"P\", \"PT\")",
                      "PRE"}));

// ---- Equation-of-state choices -----------------------------------------------------

struct EosCase {
  // The name as written in the document; `stored` below is the form the rest of the program sees.
  const char* model;
  const char* version;
  const char* line;  // nullptr: accepted
  const char* stored;
  // 0 for an unknown model name, which ends the reading of components; 3 for a wrong version,
  // where the reading goes on.
  int nnoc;  // component data read
};

class JsonPvtCmpEos : public JsonPvtCmp, public testing::WithParamInterface<EosCase> {};

// The line, the flag, the stored names and the component count are checked together, because a
// refused choice does not always stop the rest of the section.
TEST_P(JsonPvtCmpEos, IsCheckedWhenRead) {
  const EosCase& c = GetParam();
  auto doc = document_of({unit_of(3)}, c.version);
  at(doc, "pvtmodel.eosmodel") = c.model;

  const Outcome outcome = read_section(doc);

  EXPECT_EQ(outcome.err, c.line == nullptr ? 0 : 1);
  EXPECT_EQ(outcome.lines, c.line == nullptr ? Lines{} : Lines{std::string(" ") + c.line});
  // "PR" is stored as "PENGROBINSON", so later code has one spelling to test for. A refused name
  // is stored as it was given.
  EXPECT_EQ(cmp_variables.eosmodel, c.stored);
  EXPECT_EQ(cmp_variables.nnoc, c.nnoc);
  // The version is stored as given in each case, the refused "3" and the unknown model included.
  EXPECT_EQ(cmp_variables.eosversion, fixed_text(c.version, 20));
}

// Names are matched by case, so "PengRobinson" is refused. "SRK" is a known name that exists with
// version "2" alone: with "1" it is an error, but the components are still read.
INSTANTIATE_TEST_SUITE_P(
    JsonPvtChoices, JsonPvtCmpEos,
    testing::Values(
        EosCase{"PENGROBINSON", "1", nullptr, "PENGROBINSON", 3},
        EosCase{"PENGROBINSON", "2", nullptr, "PENGROBINSON", 3},
        EosCase{"PR", "1", nullptr, "PENGROBINSON", 3},
        EosCase{"PR", "2", nullptr, "PENGROBINSON", 3}, EosCase{"SRK", "2", nullptr, "SRK", 3},
        EosCase{"SRK", "1", "pvtmodel.eosmodel \"SRK\" needs pvtmodel.eosversion \"2\"", "SRK", 3},
        EosCase{"PengRobinson", "1",
                "pvtmodel.eosmodel \"PengRobinson\" is not one of \"PENGROBINSON\", \"PR\", "
                "\"SRK\"",
                "PengRobinson", 0},
        EosCase{"PENGROBINSON", "3", "pvtmodel.eosversion \"3\" is not one of \"1\", \"2\"",
                "PENGROBINSON", 3}));

// ---- Second version: water options and flash controls -----------------------------

TEST_F(JsonPvtCmp, VersionTwoWithoutControlsTakesTheDefaults) {
  // The document has no "numerical_control" group at all, and that is no error.
  EXPECT_EQ(read_section(document_of({unit_of(3)}, "2")).err, 0);
  const auto& flash = flash_variables::state;
  // This is 0 under version "1"; the default of 6 is set when version "2" is read.
  EXPECT_EQ(flash.numberofkvalues, 6);
  EXPECT_EQ(flash.tolstability(1), 1e-3);
  EXPECT_EQ(flash.tolstability(2), 1e-8);
  EXPECT_EQ(flash.tolequilibria(1), 1e-5);
  EXPECT_EQ(flash.tolequilibria(2), 1e-12);
  EXPECT_EQ(cmp_variables.includewater, 0);
  EXPECT_EQ(cmp_variables.freewater, 0);
}

TEST_F(JsonPvtCmp, VersionTwoControlsAreStored) {
  auto doc = document_of({unit_of(3)}, "2");
  // The count and the four tolerances all differ from the defaults and from one another, so a
  // swapped pair or a value left at its default would show.
  at(doc, "pvtmodel.numerical_control.numberOfKvalues") = 4;
  at(doc, "pvtmodel.numerical_control.stability_analysis") = {1e-4, 1e-10};
  at(doc, "pvtmodel.numerical_control.phase_equilibria") = {1e-6, 1e-13};
  EXPECT_EQ(read_section(doc).err, 0);
  const auto& flash = flash_variables::state;
  EXPECT_EQ(flash.numberofkvalues, 4);
  EXPECT_EQ(flash.tolstability(1), 1e-4);
  EXPECT_EQ(flash.tolstability(2), 1e-10);
  EXPECT_EQ(flash.tolequilibria(1), 1e-6);
  EXPECT_EQ(flash.tolequilibria(2), 1e-13);
}

TEST_F(JsonPvtCmp, VersionOneLooksUpNoneOfTheSecondVersionsKeys) {
  auto doc = document_of({unit_of(3)}, "1");
  at(doc, "pvtmodel.includewater") = true;
  at(doc, "pvtmodel.freewater") = true;
  at(doc, "pvtmodel.numerical_control.numberOfKvalues") = 4;
  // Under version "2" these tolerances would be refused as not positive. An error flag of 0
  // therefore shows that they were not looked at, not merely that they were not stored.
  at(doc, "pvtmodel.numerical_control.stability_analysis") = {-1.0, 0.0};
  EXPECT_EQ(read_section(doc).err, 0);
  EXPECT_EQ(cmp_variables.includewater, 0);
  EXPECT_EQ(cmp_variables.freewater, 0);
  EXPECT_EQ(flash_variables::state.numberofkvalues, 0);
  // The initial tolerance, present from the reset and not set by the reader.
  EXPECT_EQ(flash_variables::state.tolstability(1), 1e-3);
}

struct WaterOptionsCase {
  // Three states are needed because a missing key and an explicit false are separate paths through
  // the reader.
  int includewater;  // -1: key absent; 0/1: false/true
  int freewater;
  int stored_include;
  int stored_free;
};

class JsonPvtCmpWaterOptions : public JsonPvtCmp,
                               public testing::WithParamInterface<WaterOptionsCase> {};

// The stored free-water switch is 1 when both keys are true. Asking for free water without water
// in the flash gives 0 and is not an error.
TEST_P(JsonPvtCmpWaterOptions, FreeWaterOnlyWithWaterInTheFlash) {
  const WaterOptionsCase& c = GetParam();
  auto doc = document_of({unit_of(3)}, "2");
  // A value of -1 adds no key, so the reader meets a document without it.
  if (c.includewater >= 0) at(doc, "pvtmodel.includewater") = c.includewater == 1;
  if (c.freewater >= 0) at(doc, "pvtmodel.freewater") = c.freewater == 1;
  EXPECT_EQ(read_section(doc).err, 0);
  EXPECT_EQ(cmp_variables.includewater, c.stored_include);
  EXPECT_EQ(cmp_variables.freewater, c.stored_free);
}

// The second and fourth cases ask for free water with "includewater" absent and false; both end
// with 0 and 0.
INSTANTIATE_TEST_SUITE_P(JsonPvtWater, JsonPvtCmpWaterOptions,
                         testing::Values(WaterOptionsCase{1, -1, 1, 0},
                                         WaterOptionsCase{-1, 1, 0, 0},
                                         WaterOptionsCase{1, 1, 1, 1}, WaterOptionsCase{0, 1, 0, 0},
                                         WaterOptionsCase{-1, -1, 0, 0}));

// (A non-finite value cannot come from the document: the parser refuses an
// overflowing number and a numeric text must be finite.)
struct ToleranceCase {
  // Kept as JSON text so that a case can hold a wrong type, a wrong length or a bare number as
  // well as a list.
  const char* text;   // JSON value of stability_analysis and phase_equilibria
  // Joined directly to the key path, so it begins with "(1)" for a fault in one element and with a
  // blank for a fault of the whole value.
  const char* fault;  // nullptr: accepted; else the line after the key path
};

class JsonPvtCmpTolerance : public JsonPvtCmp, public testing::WithParamInterface<ToleranceCase> {};

// Both keys get the same value, which makes each faulty case print two lines. The second line
// shows that a fault in the first key does not keep the other from being checked.
TEST_P(JsonPvtCmpTolerance, MustBeTwoPositiveFiniteValues) {
  const ToleranceCase& c = GetParam();
  auto doc = document_of({unit_of(3)}, "2");
  at(doc, "pvtmodel.numerical_control.stability_analysis") = ordered_json::parse(c.text);
  at(doc, "pvtmodel.numerical_control.phase_equilibria") = ordered_json::parse(c.text);

  const Outcome outcome = read_section(doc);

  if (c.fault == nullptr) {
    EXPECT_EQ(outcome.err, 0);
    EXPECT_TRUE(outcome.lines.empty());
  } else {
    EXPECT_EQ(outcome.err, 1);
    EXPECT_EQ(outcome.lines,
              (Lines{std::string(" pvtmodel.numerical_control.stability_analysis") + c.fault,
                     std::string(" pvtmodel.numerical_control.phase_equilibria") + c.fault}));
    // The initial values stand.
    EXPECT_EQ(flash_variables::state.tolstability(2), 1e-8);
    // The second tolerance is the one to look at: in some cases the first element is valid, and a
    // pair stored halfway would leave a mix of old and new values.
    EXPECT_EQ(flash_variables::state.tolequilibria(2), 1e-12);
  }
}

// Element numbers in the lines count from 1. Zero is refused as well as negative values, and
// numbers are printed in short form: -1e-9 appears as -1e-09 and 1e-3 as 0.001.
INSTANTIATE_TEST_SUITE_P(
    JsonPvtTolerances, JsonPvtCmpTolerance,
    testing::Values(ToleranceCase{"[1e-3, 1e-9]", nullptr},
                    ToleranceCase{"[1e-3, 1e-9, 5]",
                                  " holds 3 values: it needs two positive finite tolerances"},
                    ToleranceCase{"[0, 1e-9]", "(1) is 0: must be positive"},
                    ToleranceCase{"[1e-3, -1e-9]", "(2) is -1e-09: must be positive"},
                    ToleranceCase{"[1e-3, \"small\"]",
                                  "(2) holds the text \"small\" where a number is expected"},
                    ToleranceCase{"1e-3",
                                  " holds the number 0.001 where a list of numbers is expected"}));

struct ThermalCase {
  const char* version;
  // With nullptr the document has no "thermal" group, and the water rule does not apply.
  const char* model_form;  // nullptr: no thermal section
  bool includewater;
  bool accepted;
};

class JsonPvtCmpThermal : public JsonPvtCmp, public testing::WithParamInterface<ThermalCase> {};

// The thermal form is read here from another section of the same document, since the rule ties it
// to the choices made in "pvtmodel".
TEST_P(JsonPvtCmpThermal, ThermalFormsNeedWaterInTheFlash) {
  const ThermalCase& c = GetParam();
  auto doc = document_of({unit_of(3)}, c.version);
  // Written for version "1" as well, where the key has no effect.
  at(doc, "pvtmodel.includewater") = c.includewater;
  if (c.model_form != nullptr) at(doc, "thermal.model_form") = c.model_form;

  const Outcome outcome = read_section(doc);

  EXPECT_EQ(outcome.err, c.accepted ? 0 : 1);
  if (c.accepted) {
    EXPECT_TRUE(outcome.lines.empty());
  } else if (std::string(c.version) == "1") {
    // "ISH" runs the package's isenthalpic flash, which has no water under
    // version "1".
    EXPECT_EQ(outcome.lines,
              Lines{" thermal.model_form \"ISH\" with pvtmodel.eosversion \"1\": the enthalpy "
                    "formulation needs pvtmodel.eosversion \"2\" with water in the flash "
                    "(pvtmodel.includewater true); version \"1\" runs with \"ISTH\""});
  } else {
    // "ISTH" and "ISH" share this line under version "2"; the form's name is all that differs.
    EXPECT_EQ(outcome.lines, Lines{std::string(" thermal.model_form \"") + c.model_form +
                                   "\" with pvtmodel.eosversion \"2\" needs water in the flash "
                                   "(pvtmodel.includewater true)"});
  }
}

// Under version "2", "ISTH" and "ISH" need water in the flash while "IST" does not. Under version
// "1", "ISTH" runs without it and "ISH" is refused. A document without a thermal form passes in
// both versions.
INSTANTIATE_TEST_SUITE_P(
    JsonPvtThermal, JsonPvtCmpThermal,
    testing::Values(ThermalCase{"2", "ISTH", false, false}, ThermalCase{"2", "ISH", false, false},
                    ThermalCase{"2", "ISTH", true, true}, ThermalCase{"2", "ISH", true, true},
                    ThermalCase{"2", "IST", false, true}, ThermalCase{"2", nullptr, false, true},
                    ThermalCase{"1", "ISTH", false, true}, ThermalCase{"1", "ISH", false, false},
                    ThermalCase{"1", nullptr, false, true}));

TEST_F(JsonPvtCmp, WaterInTheFlashNeedsACoefficientForEveryComponent) {
  auto doc = document_of({unit_of(3)}, "2");
  at(doc, "pvtmodel.includewater") = true;
  // Replaces the three coefficients of unit_of with two, one fewer than the components. Water must
  // be in the flash for this line, as the option is switched on above.
  at(doc, "pvtmodel.flowunits.1.watprop.BIP") = {0.5, 0.5};

  const Outcome outcome = read_section(doc);

  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(outcome.lines, Lines{" pvtmodel.flowunits.1.watprop.BIP has 2 values: it must have 3 "
                                 "(one per component of pvtmodel.flowunits.1.gasoilcomp.comp)"});
}

// ---- Component names ---------------------------------------------------------------

// A component's name, as kept (10 characters), names its result files, VTK
// arrays and table columns: the rules of phase names hold for it.
struct NameCase {
  // Becomes the last part of the test's name, so it has to be unique in the list and made of
  // letters and digits.
  const char* test;
  // Valid in each case, so the faults below concern the second name.
  std::string first;
  // A std::string and not a char pointer, because one case holds a zero character in the middle,
  // where a C string would end.
  std::string second;
  std::string line;  // the fault line, empty for an accepted pair
};
// GoogleTest finds this overload by argument lookup. Without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.test;
}

class JsonPvtCmpName : public JsonPvtCmp, public testing::WithParamInterface<NameCase> {};

// The fault line quotes the name with control characters written as escapes such as \x0A, so the
// message itself stays on one line.
TEST_P(JsonPvtCmpName, FollowTheRulesOfPhaseNames) {
  const NameCase& c = GetParam();
  auto unit = unit_of(2);
  unit["gasoilcomp"]["comp"] = {c.first, c.second};

  const Outcome outcome = read_section(document_of({unit}));

  EXPECT_EQ(outcome.err, c.line.empty() ? 0 : 1);
  EXPECT_EQ(outcome.lines, c.line.empty() ? Lines{} : Lines{" " + c.line});
}

// Common pieces of the expected lines. They are std::string objects so that + can join them with
// literals.
const std::string second_name = "Component name \"";
const std::string of_second = " of pvtmodel.flowunits.1.gasoilcomp.comp(2)";
// The closing text shared by the slash, line-feed and zero-character faults. The ".." name has its
// own wording.
const std::string file_rule =
    ": a name that names result files may hold no zero or control character and no \"/\" or "
    "\"\\\"";

// The zero-character literal is split in two because "\01" would be read as one octal escape, and
// its length 3 is given since the zero would end it. "../x" is reported for its slash, at
// character 3, not for the dots. Three blanks are quoted as an empty name. The two long names
// differ at character 12, past the cut at 10, and so count as the same. "Water" clashes with
// component 3, which follows the two hydrocarbons, while "water" is accepted because case counts.
INSTANTIATE_TEST_SUITE_P(
    JsonPvtNames, JsonPvtCmpName,
    testing::Values(
        NameCase{"Slash", "C1", "C1/C2",
                 second_name + "C1/C2\"" + of_second +
                     " holds the path separator \"/\" at character 3" + file_rule},
        NameCase{"Parent", "C1", "..", second_name + "..\"" + of_second +
                                           " may not contain \"/\" or \"..\""},
        NameCase{"ParentPath", "C1", "../x",
                 second_name + "../x\"" + of_second +
                     " holds the path separator \"/\" at character 3" + file_rule},
        NameCase{"LineFeed", "C1", "C\n1",
                 second_name + "C\\x0A1\"" + of_second +
                     " holds a control character at character 2" + file_rule},
        NameCase{"ZeroCharacter", "C1", std::string("C\0" "1", 3),
                 second_name + "C\\x001\"" + of_second +
                     " holds a zero character at character 2" + file_rule},
        NameCase{"Empty", "C1", "",
                 second_name + "\"" + of_second + " is blank: a component needs a name"},
        NameCase{"Blank", "C1", "   ",
                 second_name + "\"" + of_second + " is blank: a component needs a name"},
        NameCase{"Twice", "C1", "C1",
                 second_name + "C1\"" + of_second +
                     " names component 1 too (pvtmodel.flowunits.1.gasoilcomp.comp(1)): "
                     "component names must differ in their first 10 characters, which name "
                     "the components' results"},
        NameCase{"AlikeAfterTheCut", "HEXADECANE-1", "HEXADECANE-2",
                 second_name + "HEXADECANE\"" + of_second +
                     " names component 1 too (pvtmodel.flowunits.1.gasoilcomp.comp(1)): "
                     "component names must differ in their first 10 characters, which name "
                     "the components' results"},
        NameCase{"TheWaterComponentsName", "C1", "Water",
                 second_name + "Water\"" + of_second +
                     " is the name of the water component, component 3: their results would "
                     "share one name"},
        NameCase{"Dot", "C1", "C.C", ""}, NameCase{"Dash", "C1", "n-C4", ""},
        NameCase{"Plus", "C1", "C7+", ""}, NameCase{"LowerCaseWater", "C1", "water", ""},
        NameCase{"Accented", "C1", "M\u00e9thane", ""}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.test); });

// ---- Water table pressure grid ------------------------------------------------------

struct GridCase {
  // The other value of each case is valid, so a single fault is tested at a time.
  int ppoints;
  double maxpress;  // psia
  Lines lines;
};

class JsonPvtCmpGrid : public JsonPvtCmp, public testing::WithParamInterface<GridCase> {};

// The components are valid here; the error comes from the water grid alone.
TEST_P(JsonPvtCmpGrid, NeedsTwoPointsAndASpan) {
  const GridCase& c = GetParam();
  auto unit = unit_of(3);
  unit["ppoints"] = c.ppoints;
  unit["maxpress"] = c.maxpress;

  const Outcome outcome = read_section(document_of({unit}));

  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(outcome.lines, c.lines);
  // A refused grid leaves a point count of 0 and an empty second dimension, so a loop over the
  // table does nothing.
  EXPECT_EQ(sha_variables.npvt(1), 0);
  EXPECT_EQ(sha_variables.vpr.size(2), 0);
}

// One point would make the number of intervals, ppoints - 1, zero, and the spacing divides by it.
// The last case is the subtle one: the double 14.7 lies just above the single-precision first
// pressure, about 14.6999998, so a plain comparison in double precision would accept a grid with
// almost no span. It is expected to be refused.
INSTANTIATE_TEST_SUITE_P(
    JsonPvtGrids, JsonPvtCmpGrid,
    testing::Values(
        GridCase{1,
                 5000.0,
                 {" pvtmodel.flowunits.1.ppoints is 1: the water table needs at least 2 pressure "
                  "points"}},
        GridCase{0,
                 5000.0,
                 {" pvtmodel.flowunits.1.ppoints is 0: the water table needs at least 2 pressure "
                  "points"}},
        GridCase{5,
                 10.0,
                 {" pvtmodel.flowunits.1.maxpress is 10: must lie above the first table pressure "
                  "14.7 (the water table runs from it to maxpress)"}},
        GridCase{5,
                 14.7,
                 {" pvtmodel.flowunits.1.maxpress is 14.7: must lie above the first table "
                  "pressure 14.7 (the water table runs from it to maxpress)"}}));

TEST_F(JsonPvtCmp, MissingPressurePointsAreReported) {
  auto doc = document_of({unit_of(3)});
  erase(doc, "pvtmodel.flowunits.1.ppoints");
  // With both keys gone two lines are expected, so the first missing key does not hide the second.
  // The test checks their number and not their wording.
  erase(doc, "pvtmodel.flowunits.1.maxpress");
  const Outcome outcome = read_section(doc);
  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(outcome.lines.size(), 2u);
  EXPECT_EQ(sha_variables.npvt(1), 0);
}

// The smallest grid with an interior point: 14.7, 264.7 and 514.7 psia.
TEST_F(JsonPvtCmp, ThreePointsUpTo514Psia) {
  auto unit = unit_of(3);
  unit["ppoints"] = 3;
  unit["maxpress"] = 514.7;
  EXPECT_EQ(read_section(document_of({unit})).err, 0);
  EXPECT_DOUBLE_EQ(sha_variables.vpr(1, 1), first_pressure / psi_per_bar);
  // With two intervals the middle point is the mean of the two ends.
  EXPECT_DOUBLE_EQ(sha_variables.vpr(1, 2), (first_pressure + 514.7) / 2.0 / psi_per_bar);
  EXPECT_DOUBLE_EQ(sha_variables.vpr(1, 3), 514.7 / psi_per_bar);
}

// ---- Short columns ---------------------------------------------------------------

struct ShortCase {
  // A number in the path is an array index from 0, as in "interaction_coef.0" for the first row.
  const char* path;  // array shortened to one value fewer than it needs
  const char* line;
  // The count stays at 3 in each case, because the names are complete and are read before the
  // shortened array.
  int nnoc;
};

class JsonPvtCmpShort : public JsonPvtCmp, public testing::WithParamInterface<ShortCase> {};

TEST_P(JsonPvtCmpShort, IsACaseError) {
  const ShortCase& c = GetParam();
  auto doc = document_of({unit_of(3)});
  // Has to be a reference: a copy would be shortened while the document stayed complete.
  auto& array = at(doc, c.path);
  // Takes off the last element, which is a number in a column and a whole row in the interaction
  // matrix.
  array.erase(array.size() - 1);

  const Outcome outcome = read_section(doc);

  EXPECT_EQ(outcome.err, 1);
  // Exactly one line: a short array must not also be reported as missing.
  EXPECT_EQ(outcome.lines, Lines{std::string(" ") + c.line});
  EXPECT_EQ(cmp_variables.nnoc, c.nnoc);
}

// Component columns and interaction rows are measured against the number of names, the water lists
// against fixed lengths of 5 and 2. The parachors, which may be left out altogether, must be
// complete when they are given. Row 0 of the path is reported as interaction_coef(1), since the
// lines count from 1.
INSTANTIATE_TEST_SUITE_P(
    JsonPvtColumns, JsonPvtCmpShort,
    testing::Values(
        ShortCase{"pvtmodel.flowunits.1.gasoilcomp.wc",
                  "pvtmodel.flowunits.1.gasoilcomp.wc has 2 values: it must have one per component "
                  "of pvtmodel.flowunits.1.gasoilcomp.comp (3)",
                  3},
        ShortCase{"pvtmodel.flowunits.1.gasoilcomp.CP5",
                  "pvtmodel.flowunits.1.gasoilcomp.CP5 has 2 values: it must have one per "
                  "component of pvtmodel.flowunits.1.gasoilcomp.comp (3)",
                  3},
        ShortCase{"pvtmodel.flowunits.1.gasoilcomp.teb",
                  "pvtmodel.flowunits.1.gasoilcomp.teb has 2 values: it must have one per "
                  "component of pvtmodel.flowunits.1.gasoilcomp.comp (3)",
                  3},
        ShortCase{"pvtmodel.flowunits.1.gasoilcomp.parachor",
                  "pvtmodel.flowunits.1.gasoilcomp.parachor has 2 values: it must have one per "
                  "component of pvtmodel.flowunits.1.gasoilcomp.comp (3)",
                  3},
        ShortCase{"pvtmodel.flowunits.1.interaction_coef",
                  "pvtmodel.flowunits.1.interaction_coef holds 2 rows: it must hold one per "
                  "component of pvtmodel.flowunits.1.gasoilcomp.comp (3)",
                  3},
        ShortCase{"pvtmodel.flowunits.1.interaction_coef.0",
                  "pvtmodel.flowunits.1.interaction_coef(1) has 2 values: it must have one per "
                  "component of pvtmodel.flowunits.1.gasoilcomp.comp (3)",
                  3},
        ShortCase{"pvtmodel.flowunits.1.watprop.CP",
                  "pvtmodel.flowunits.1.watprop.CP has 4 values: it must have 5 (the "
                  "heat-capacity coefficients of degree 0 to 4)",
                  3},
        ShortCase{"pvtmodel.flowunits.1.watprop.shift",
                  "pvtmodel.flowunits.1.watprop.shift has 1 values: it must have 2 (the volume "
                  "shift and its temperature coefficient)",
                  3}));

TEST_F(JsonPvtCmp, UnitsWithDifferentComponentCountsAreACaseError) {
  // Two units are needed for this fault: the first one sets the count of 3, and the second is
  // compared with it. The tables share one component dimension across the units, so the counts
  // have to agree.
  set_up_case(2);
  const Outcome outcome = read_section(document_of({unit_of(3), unit_of(4)}));
  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(outcome.lines, Lines{" pvtmodel.flowunits.2.gasoilcomp.comp gives 4 components where "
                                 "an earlier unit gives 3"});
}

}  // namespace
}  // namespace fimres
