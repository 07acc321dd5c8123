// The "species" section of the JSON case file: the frame (count, names,
// reference phases, phase conditions), numerical control and report keys,
// the type object and converted properties of every species, the transfer
// and equilibrium models, and the case errors of malformed input, each
// reported with the reading going on.
#include "compositional/cmp_dim_variables.hpp"
#include "json_case/json_species.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "../test_support.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_read.hpp"
#include "json_case/sections.hpp"
#include "output/json/json_variables.hpp"
#include "species/characterization.hpp"
#include "species/kinetics.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_input.hpp"

namespace fimres {
namespace {

using nlohmann::ordered_json;
using test_support::CoutCapture;
using test_support::Lines;

// The phases of the case as the initialset section leaves them; 3 fluid
// phases and the rock, unit factors of `units`.
void set_case(const char* units = "SI",
              std::vector<const char*> phases = {"OIL", "GAS", "WAT", "ROCK"}) {
  // The sections share global state, so this reset has to come before the assignments below.
  // Without it, values from an earlier test or an earlier pass of a loop could remain in place.
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  // The unit word has to be stored before the three factor functions run. They take no arguments
  // and set the factors from the state held here.
  sha.workunits = units;
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  // Three is the smallest count that passes both iteration checks of the numerical control
  // section: STOL asks for 3, RELTOL and IUTOL for 2.
  sha.itmin = 3;
  // The expected site capacities multiply by this density, and the Langmuir tables scale their
  // rock side by the molar mass on the next line.
  sha.denm = 2650.0;  // kg/m3
  sha.mw_rock = 0.06008;
  cmp.n_phases = static_cast<int>(phases.size());
  // The last name in the list is counted out as the rock. With the default list, phases 1 to 3 are
  // fluids and 4 is the rock, which is how the transfer entries number them.
  cmp.numfluidphases = cmp.n_phases - 1;
  cmp.ph_name.allocate(cmp.n_phases);
  for (int p = 1; p <= cmp.n_phases; ++p)
    cmp.ph_name(p) = fixed_text(phases[std::size_t(p - 1)], 14);
}

// Five species: a tracer, a nanoparticle right before a polymer with all
// three degradation objects, an asphaltene with a 2 x 3 solubility table and
// a foamer; molar masses in the work unit (g/mol outside SI).
ordered_json complete_species() {
  // Keys such as "3" are one-based species numbers, while the config arrays go by position. Each
  // row of "phases" is a species and each column a phase. The fault table edits this text through
  // JSON pointers and expects messages with exact positions, so moving an entry, or placing
  // another species between the nanoparticle and the polymer, breaks those tests.
  return ordered_json::parse(R"({
    "config": {
      "numspe": 5,
      "names": ["TRACER", "NANOPARTICLE", "POLYMER", "ASPHALTENE", "FOAMER"],
      "ref_phase": ["WAT", "WAT", "WAT", "OIL", "WAT"],
      "phases": [["EQ", "EQ", "NEQ", "EQ"], ["NONE", "NONE", "NEQ", "NEQ"],
                 ["NONE", "NONE", "NEQ", "NEQ"], ["NEQ", "NONE", "NONE", "NEQ"],
                 ["EQ", "NONE", "NEQ", "NONE"]]
    },
    "properties": {
      "1": {"molecular_weight": 50.0},
      "2": {"molecular_weight": 200.0, "diameter": 20.0, "density": 2.2, "beta": 3.0},
      "3": {"molecular_weight": 8000.0, "density": 1.1, "inaccessible_porous_volume_ipv": 0.1,
            "degradation": {
              "chemical_degradation": {
                "chemical_degradation_constant_kdq": 1e-6,
                "activation_energy_ea": [-100.0, -50.0],
                "activation_energy_temperature_t_ea": [500.0, 600.0],
                "sinergy": {
                  "nanoparticle_equilibrium_concentration_ce": [0.0, 100.0, 200.0],
                  "nanoparticle_polymer_adsorption_rate_nads": [0.0, 5.0, 8.0],
                  "degradation_constant_kdqa": 2e-6}},
              "mechanical_degradation": {
                "mechanical_degradation_constant_kdm": 0.01,
                "mechanical_degradation_constant_alpha_dm": 1.5,
                "reference_shear_parameters_concentration": [100.0, 1000.0],
                "flow_behavior_index_n_pol": [0.8, 0.6],
                "equivalent_shear_rate_constant_c_pol": 6.0}}},
      "4": {"molecular_weight": 750.0, "density": 1.2, "pressure_array": [1000.0, 2000.0, 3000.0],
            "temperature_array": [500.0, 600.0],
            "solubility": [[0.1, 0.2, 0.3], [0.4, 0.5, 0.6]]},
      "5": {"molecular_weight": 300.0, "specific_gravity": 1.05, "emulsion_threshold": 0.002}
    },
    "output": {
      "1": {"reservoir": ["XWAT", "XROCK"], "well": ["QWAT"]},
      "2": {"reservoir": [], "well": []},
      "3": {"reservoir": ["MFWAT"], "well": []},
      "4": {"reservoir": [], "well": []},
      "5": {"reservoir": [], "well": []}
    },
    "transfer": {
      "1": [{"model": "KINCOEF", "type": "CONS", "origin_phase": 3, "destiny_phase": 1,
             "ks": [0.5]}],
      "2": [{"model": "SITE1", "origin_phase": 3, "destiny_phase": 4, "kir": 0.1, "s1max": 0.002},
            {"model": "EQUILIBRIUM", "phase": 1, "ref_pressure": [100.0, 200.0],
             "ref_temperature": [400.0], "coefficients": [[0.5], [0.7]]},
            {"model": "SITE2", "origin_phase": 3, "destiny_phase": 4, "kra": 0.2, "krd": 0.05,
             "s2max": 0.004}],
      "3": [{"model": "FIRST_ORDER", "origin_phase": 3, "destiny_phase": 4,
             "xs": [0.0, 10.0], "xsmeq": [0.0, 4.0], "ks": [1e-3, 2e-3]}],
      "4": [{"model": "DEPOSIT", "origin_phase": 1, "destiny_phase": 4, "alfa": 0.1, "beta": 0.2,
             "Vcri": 1e-5, "gamma": 0.3}],
      "5": []
    },
    "modifiers": {},
    "numcont": {"2": {"sequential": "YES", "type": "DXTOL", "value": 1e-4}}
  })");
}

// Runs the sub-readers the section is built of (the whole section needs the
// species well schedule, which has a reader of its own).
Lines read_frame(const ordered_json& species, int& err) {
  // The text is loaded before the capture starts, so the returned lines come from the sub-readers
  // alone. The error flag is handed from one to the next without a reset, so it tells whether the
  // run as a whole met a fault.
  JsonDocument json;
  json.load_text(ordered_json{{"species", species}}.dump());
  CoutCapture out;
  // The frame goes first because it sets the species count the later readers work with; tests that
  // call one of those alone set n_spc by hand. Properties come before transfer because site
  // capacities and Langmuir tables are divided by the molar mass of the species.
  spc_json_config(json, err);
  spc_json_properties(json, err);
  spc_json_output(json, err);
  spc_json_transfer(json, err);
  spc_json_numcont(json, err);
  return out.lines();
}

// The cast doubles as the type check: it gives null unless the stored object is a T. The result
// refers to the object in the global state and is no copy, so use it before the species are read
// again.
template <typename T>
const T& object(int species) {
  const auto* p = dynamic_cast<const T*>(characterization::state.spc_props(species).p.get());
  EXPECT_NE(p, nullptr) << "species " << species;
  return *p;
}

// The tolerance scales with the expected value, so tiny and large quantities are held to the same
// precision: for a diameter of 20e-9 the allowed difference is 2e-20. An expected value of 0 would
// demand exact equality.
void expect_rel(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-12 * std::abs(expected)) << what;
}

// The whole list of lines is compared, so a missing object must neither stop the reading nor
// change the order of the reports.
TEST(SpcJson, EmptySectionReportsEverySubObjectInOrder) {
  set_case();
  JsonDocument json;
  json.load_text(R"({"species": {}})");
  int err = 0;
  CoutCapture out;
  // This runs the complete section reader, unlike read_frame, which is why the well constraints
  // and the modifiers show up among the expected lines.
  spc_json(json, err);
  EXPECT_EQ(
      out.lines(),
      (Lines{" Species Config Object not found (species.config)",
             " Species Properties Object not found (species.properties)",
             " Species output Object not found (species.output)",
             " Species Transfer Object not found (species.transfer)",
             " Species Modifiers Object not found (species.modifiers)",
             " Species Numerical Control Object not found (species.numcont)",
             " Species Well Constraints Object not found (species.wellcons)"}));
  // The presence of the section is enough to switch species on, even when it is empty.
  EXPECT_EQ(spc_variables.active_spc, 1);
  // Seven objects are missing, yet the value is 1: err is a flag and not a count of faults.
  EXPECT_EQ(err, 1);
}

TEST(SpcJson, CompleteSectionReadsWithoutMessageInBothUnitSystems) {
  for (const char* units : {"SI", "FIELD"}) {
    SCOPED_TRACE(units);
    // Each pass needs its own reset, since the factors and the species objects of the previous
    // unit system are still in the global state.
    set_case(units);
    int err = 0;
    EXPECT_EQ(read_frame(complete_species(), err), Lines{});
    EXPECT_EQ(err, 0);

    const auto& sha = sha_variables;
    // The factors are read after set_case, so the expected values follow the unit system of this
    // pass.
    const double mwconv = cmp_variables.mwconv;
    const double tconv = cmp_variables.temperconv;
    expect_rel(object<characterization::Tracer>(1).molecular_weight, 50.0 * mwconv, "tracer mw");

    const auto& nano = object<characterization::Nanoparticle>(2);
    // The input 20.0 becomes 20e-9 in both unit systems: the diameter takes a fixed factor of 1e-9
    // and no unit conversion.
    expect_rel(nano.diameter, 20e-9, "diameter");
    expect_rel(nano.density, 2.2 * sha.densconv, "nano density");
    // Mass density over molar mass, with a factor of 1000. In SI, where mwconv is 1, this is 2.2 *
    // 1000 / 200 = 11 times densconv.
    expect_rel(nano.molar_density, 2.2 * sha.densconv * 1000.0 / (200.0 * mwconv), "molar density");

    const auto& pol = object<characterization::Polymer>(3);
    const double mw = 8000.0 * mwconv;
    // The three flags are added so that one check covers the chemical, mechanical and synergy
    // objects; a sum of 3 means each was found.
    EXPECT_EQ(pol.has_chemical + pol.has_mechanical + pol.has_sinergy, 3);
    EXPECT_EQ(characterization::state.is_specie_degradable(3), 1);
    // Concentrations are converted with ppmconv and then divided by the polymer's own molar mass,
    // so a change of molecular_weight moves the whole table.
    expect_rel(pol.shear_concentration(2), 1000.0 * sha.ppmconv / mw, "shear concentration");
    expect_rel(pol.nano_concentration(2), 100.0 * sha.ppmconv / mw, "nano concentration");
    // Scaled once, by the nanoparticle species right before the polymer.
    expect_rel(pol.nano_adsorption(3), 8.0 * (200.0 * mwconv) / (mw * 1e6), "nano adsorption");
    expect_rel(pol.activation_temperature(2), 600.0 * tconv, "activation temperature");
    expect_rel(pol.density, 1.1 * sha.densconv, "polymer density");

    const auto& asph = object<characterization::Asphaltene>(4);
    const double amw = 750.0 * mwconv;
    // Solubilities are stored as amounts, by the same density over molar mass expression as the
    // nanoparticle's molar density. In SI the factor is 1.2 * 1000 / 750 = 1.6 times densconv, so
    // the table entry 0.6 becomes 0.96 times densconv.
    const double to_amount = 1.2 * sha.densconv * 1000.0 / amw;
    EXPECT_EQ(characterization::state.is_specie_soluble(4), 1);
    EXPECT_EQ(asph.table_given, 1);
    // Rows follow the temperatures and columns the pressures. The last corner of the 2 x 3 table
    // is checked because a swapped index order would not find 0.6 there.
    expect_rel(asph.solubility(2, 3), 0.6 * to_amount, "solubility");
    // Pressure is divided by its factor, whereas temperature, density and molar mass are
    // multiplied by theirs.
    expect_rel(asph.pressures(3), 3000.0 / sha.presconv, "pressure");
    expect_rel(asph.temperatures(1), 500.0 * tconv, "temperature");

    const auto& foamer = object<characterization::Surfactant>(5);
    // Exact comparison is right here, because the specific gravity and the emulsion threshold are
    // stored without conversion. The threshold goes to the shared species variables and not to the
    // foamer object.
    EXPECT_EQ(foamer.specific_gravity, 1.05);
    EXPECT_EQ(spc_variables.emulsion_threshold, 0.002);

    // Site capacities per unit rock volume.
    expect_rel(spc_variables.nano_max_site1, 0.002 * 2650.0 / (200.0 * mwconv), "site 1");
    // Capacity times rock density over the nanoparticle's molar mass: in SI 0.004 * 2650 / 200 =
    // 0.053, against 0.0265 for site 1.
    expect_rel(spc_variables.nano_max_site2, 0.004 * 2650.0 / (200.0 * mwconv), "site 2");
  }
}

TEST(SpcJson, FrameWordsAndCounts) {
  // The third phase is called WATER here, to show that reference phases are looked up among the
  // names of the case and not in a fixed list.
  set_case("SI", {"OIL", "GAS", "WATER"});
  ordered_json s = complete_species();
  // Only the frame is swapped for two species. The other objects still describe five, which does
  // no harm because this test runs the config reader alone.
  s["config"] = ordered_json::parse(R"({"numspe": 2, "names": ["TRACER", "FOAMER"],
      "ref_phase": ["GAS", "WATER"], "phases": [["EQ", "NEQ", "NONE"], ["NEQ", "NEQ", "NEQ"]]})");
  JsonDocument json;
  json.load_text(ordered_json{{"species", s}}.dump());
  int err = 0;
  spc_json_config(json, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(numerical_control.n_spc, 2);
  EXPECT_EQ(spc_variables.x_spc_name.size(1), 2);
  // The reference phase is stored as a one-based position in the phase list: GAS is 2 and WATER is
  // 3.
  EXPECT_EQ(spc_variables.ref_phase(1), 2);
  EXPECT_EQ(spc_variables.ref_phase(2), 3);
  // The condition words become numbers, EQ 2, NEQ 1 and NONE 0, indexed by species first and phase
  // second.
  EXPECT_EQ(spc_variables.spc_condition(1, 1), 2);
  EXPECT_EQ(spc_variables.spc_condition(1, 2), 1);
  EXPECT_EQ(spc_variables.spc_condition(1, 3), 0);
}

TEST(SpcJson, NumericalControlPerSpecies) {
  struct Case {
    int itmin;
    const char* numcont;
    Lines lines;
    int sequential2;
  };
  // The first four cases sit on both sides of the iteration limits: STOL fails at 2 and passes at
  // 3, RELTOL fails at 1. The last one leaves out type and value, which gives two messages for one
  // entry.
  const std::vector<Case> cases = {
      {2,
       R"({"1": {"type": "STOL", "value": 1e-3}})",
       {" STOL Minimum Iterations are lesser than 3 for Specie 1."},
       0},
      {3, R"({"1": {"type": "STOL", "value": 1e-3}})", {}, 0},
      {1,
       R"({"2": {"type": "RELTOL", "value": 1e-3}})",
       {" RELTOL or IUTOL Minimum Iterations are lesser than 2 for Specie 2."},
       0},
      {3, R"({"2": {"sequential": "NOT", "type": "DXTOL", "value": 1e-3}})", {}, 0},
      {3, R"({"2": {"sequential": "YES", "type": "DXTOL", "value": 1e-3}})", {}, 1},
      {3,
       R"({"2": {"sequential": "YES"}})",
       {" Tolerance Type for specie            2  not found (species.numcont.2.type)",
        " Tolerance value for specie            2  not found (species.numcont.2.value)"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numcont);
    set_case();
    // This must follow set_case, which puts itmin back to 3.
    sha_variables.itmin = c.itmin;
    numerical_control.n_spc = 2;
    JsonDocument json;
    json.load_text(std::string(R"({"species": {"numcont": )") + c.numcont + "}}");
    int err = 0;
    CoutCapture out;
    spc_json_numcont(json, err);
    EXPECT_EQ(out.lines(), c.lines);
    EXPECT_EQ(err, c.lines.empty() ? 0 : 1);
    // Character 2 of the text is the species digit, after the brace and the quote, so a case must
    // begin with a one-digit key. The mark is expected even where the iteration count is reported
    // as too low.
    EXPECT_EQ(numerical_control.tolimportance(1), c.numcont[2] == '1' ? 1 : 0);
    EXPECT_EQ(numerical_control.sequentialspecie(1), 0);
    // The last case expects 1 although its type and value are missing: the sequential word is
    // taken independently of them.
    EXPECT_EQ(numerical_control.sequentialspecie(2), c.sequential2);
  }
}

TEST(SpcJson, ReportKeysJoinTheRunWideLists) {
  set_case("SI", {"OIL", "GAS", "WAT"});
  auto& out = json_variables;
  // Five keys are already listed, as if earlier sections had asked for them. The species keys must
  // be appended behind these and not overwrite them.
  out.total_out_res = 5;
  out.all_out_res.allocate(5);
  for (int m = 1; m <= 5; ++m) out.all_out_res(m) = fixed_text("R" + std::to_string(m), 10);
  numerical_control.n_spc = 2;
  JsonDocument json;
  json.load_text(R"({"species": {"output": {
      "1": {"reservoir": ["XOIL", "XWAT"], "well": ["QOIL"]},
      "2": {"reservoir": ["MFOIL", "XGAS"], "well": []}}}})");
  int err = 0;
  spc_json_output(json, err);
  EXPECT_EQ(err, 0);
  // 5 keys from before plus 2 for each of the two species.
  EXPECT_EQ(out.total_out_res, 9);
  const std::vector<std::string> expected = {"XOIL      ", "XWAT      ", "MFOIL     ",
                                             "XGAS      "};
  for (int m = 6; m <= 9; ++m) EXPECT_EQ(out.all_out_res(m), expected[std::size_t(m - 6)]);
  EXPECT_EQ(out.total_out_well, 1);
  EXPECT_EQ(spc_variables.spcnoutr(2), 2);
  // The key number is the first index and the species the second, so this is the second key of
  // species 1, padded to 10 characters.
  EXPECT_EQ(spc_variables.spcoutres(2, 1), "XWAT      ");
}

// More keys than two per phase (one listed twice): the key table grows to
// hold them all.
TEST(SpcJson, ReportKeyTableHoldsEveryListedKey) {
  // Three phases give 2 * 3 = 6 keys at two per phase, one less than the seven listed below.
  set_case("SI", {"OIL", "GAS", "WAT"});
  numerical_control.n_spc = 1;
  JsonDocument json;
  json.load_text(R"({"species": {"output": {"1": {
      "reservoir": ["XOIL", "XGAS", "XWAT", "MFOIL", "MFGAS", "MFWAT", "XOIL"],
      "well": []}}}})");
  int err = 0;
  spc_json_output(json, err);
  EXPECT_EQ(err, 0);
  // The repeated XOIL is counted and stored again as key 7; duplicates are not merged here or in
  // the run-wide total.
  EXPECT_EQ(spc_variables.spcnoutr(1), 7);
  EXPECT_EQ(spc_variables.spcoutres(7, 1), "XOIL      ");
  EXPECT_EQ(json_variables.total_out_res, 7);
}

// The complete case with the transfer entries of the tracer (species 1) replaced.
Lines read_transfer(const std::string& transfer, int& err, const char* units = "SI") {
  // The state is prepared here, so callers need no set_case of their own. The other four species
  // keep their entries, which makes an empty report mean that the whole case was accepted.
  set_case(units);
  ordered_json s = complete_species();
  s["transfer"]["1"] = ordered_json::parse(transfer);
  return read_frame(s, err);
}

TEST(SpcJsonTransfer, LangmuirTablesByRunningSum) {
  int err = 0;
  const Lines lines = read_transfer(R"([
      {"model": "FIRST_ORDER_LANGMUIR", "origin_phase": 3, "destiny_phase": 4, "a_lm": 2.0,
       "b_lm": 0.5, "ks": 0.01, "x_max": 2.0, "x_min": 0.0, "ref_mw": 99.0},
      {"model": "FIRST_ORDER_LANGMUIR", "origin_phase": 4, "destiny_phase": 3, "a_lm": 4.0,
       "b_lm": 1.0, "ks": 0.02, "x_max": 1.0, "x_min": 1.0, "ref_mw": 1.0}])",
                                    err);
  EXPECT_EQ(lines, Lines{});
  EXPECT_EQ(err, 0);
  const auto& list = kinetics::state.spcallmodels(1);
  // An assertion that ends the test is used because the next lines index both models.
  ASSERT_EQ(list.count, 2);
  // A cast to a reference throws when the model has another type, so the checks below cannot run
  // on the wrong object.
  const auto& wat = dynamic_cast<const kinetics::First_order&>(*list.models(1).model);
  const auto& rock = dynamic_cast<const kinetics::First_order&>(*list.models(2).model);
  EXPECT_EQ(wat.model, "FIRST_ORDER_LANGMUIR");
  // 21 points make 20 steps from x_min to x_max: (2.0 - 0.0) / 20 = 0.1.
  EXPECT_EQ(wat.n_points, 21);
  // The expected values use the tracer's own molar mass; the ref_mw values of the entries, 99 and
  // 1, do not enter them.
  const double mw = 50.0;  // the tracer, kg/mol in SI
  const double m_wat = 0.017999999225139618;
  // xs(11) = 10 steps of 0.1 = 1 (a running sum); xsmeq = a x / (1 + b x).
  const double x11 = 1.0;
  EXPECT_NEAR(wat.xs(11), x11 * m_wat / mw, 1e-15);
  // 2 * 1 / (1 + 0.5) = 1.333 before scaling. The origin side is scaled by the molar mass of its
  // phase, water for xs, and the equilibrium side by that of the destination, rock. The second
  // model runs the other way, so its two factors are swapped.
  EXPECT_NEAR(wat.xsmeq(11), 2.0 * x11 / (1.0 + 0.5 * x11) * 0.06008 / mw, 1e-15);
  // The single rate constant of the input is repeated for every point; the last one is checked.
  EXPECT_EQ(wat.ks(21), 0.01);
  // The rock form x / (a − b x) with 21 equal points.
  EXPECT_EQ(rock.xs(1), rock.xs(21));
  // Equal x_max and x_min give a step of 0, so point 5 still has x = 1 and the value is 1 / (4 - 1
  // * 1) = 0.333 before scaling.
  EXPECT_NEAR(rock.xsmeq(5), 1.0 / (4.0 - 1.0) * m_wat / mw, 1e-15);
  EXPECT_NEAR(rock.xs(5), 1.0 * 0.06008 / mw, 1e-15);
}

TEST(SpcJsonTransfer, UnknownModelIsReportedAndTheNextEntryRead) {
  int err = 0;
  const Lines lines = read_transfer(R"([
      {"model": "KINCOEF", "type": "CONS", "origin_phase": 3, "destiny_phase": 1, "ks": [0.5]},
      {"model": "LANGMUIR"},
      {"model": "EQUILIBRIUM", "phase": 1, "ref_pressure": [100.0], "ref_temperature": [400.0],
       "coefficients": [[0.5]]},
      {"model": "DEPOSIT", "origin_phase": 1, "destiny_phase": 4, "alfa": 0.1, "beta": 0.2,
       "Vcri": 1e-5, "gamma": 0.3}])",
                                    err);
  EXPECT_EQ(lines, (Lines{" The model selected for specie           1 transference           2 "
                          "is not available: LANGMUIR",
                          " The available models are: FIRST_ORDER    KINCOEF        EQUILIBRIUM  "
                          "  SITE1          SITE2          DEPOSIT        "}));
  EXPECT_EQ(err, 1);
  const auto& transfer = kinetics::state.spcallmodels(1);
  // Of the four entries one is rejected and the equilibrium goes to a list of its own, which
  // leaves two kinetic models numbered without a gap.
  ASSERT_EQ(transfer.count, 2);
  EXPECT_EQ(trim_right(transfer.models(1).model->model), "KINCOEF");
  EXPECT_EQ(trim_right(transfer.models(2).model->model), "DEPOSIT");
  const auto& eq = kinetics::state.spcallequilibria(1);
  ASSERT_EQ(eq.count, 1);
  EXPECT_EQ(eq.equilibria(1).equilibrium.origin_phase, 3);  // the species' reference phase
  // An equilibrium entry names one phase, which becomes the destination; the origin is not part of
  // the input.
  EXPECT_EQ(eq.equilibria(1).equilibrium.destiny_phase, 1);
}

// Each faulty input gives its case error, the rest of the section is still
// read, and nothing crashes.
TEST(SpcJson, FaultsAreCaseErrors) {
  // Each case makes one edit to the complete species object, which reads without messages when
  // left alone, so the expected line can be put down to that edit.
  struct Case {
    const char* what;
    const char* pointer;  // JSON pointer into the species object
    const char* value;
    std::string expected;  // a line of the report contains this
  };
  // Pointers count array positions from 0 and the messages from 1: /config/phases/1 is reported as
  // phases(2). A pointer one past the end, such as /config/names/5, lengthens the five-entry list
  // to six.
  const std::vector<Case> cases = {
      {"names list shorter than numspe", "/config/names", R"(["TRACER"])", "Specie 2 has no name"},
      {"names list longer than numspe", "/config/names/5", R"("TRACER")",
       "species.config.names holds 6 names: species.config.numspe is 5"},
      {"reference phases longer than numspe", "/config/ref_phase/5", R"("WAT")",
       "species.config.ref_phase holds 6 phases: species.config.numspe is 5"},
      {"phases row longer than the phases", "/config/phases/1/4", R"("NONE")",
       "Specie 2: species.config.phases(2) holds 5 conditions"},
      {"a constant kinetic coefficient of two values", "/transfer/1/0/ks", "[0.5, 0.6]",
       "species.transfer.1(1).ks holds 2 values: species.transfer.1(1).type \"CONS\" takes one"},
      {"a solubility row longer than the pressures", "/properties/4/solubility/1",
       "[0.4, 0.5, 0.6, 0.7]", "Solubility coefficient matrix Incomplete, the row"},
      {"phases row shorter than the phases", "/config/phases/1", R"(["NEQ"])",
       "Specie 2: species.config.phases(2) holds 1 conditions"},
      {"reference phase naming no phase", "/config/ref_phase/0", R"("BRINE")",
       "Specie 1: species.config.ref_phase(1) \"BRINE\" is not one of \"OIL\", \"GAS\", \"WAT\", "
       "\"ROCK\" (the phases of initialset.fluid_phases and no_fluid_phases)"},
      {"reference list too short", "/config/ref_phase", R"(["WAT"])",
       "A Phase of reference for one or more species is missing"},
      {"species name with a path", "/config/names/0", R"("../TRACER")",
       "Species name \"../TRACER\" of species.config.names(1) holds the path separator \"/\" at "
       "character 3"},
      {"species name climbing a folder", "/config/names/0", R"("..TRACER")",
       "Species name \"..TRACER\" of species.config.names(1) may not contain \"/\" or \"..\""},
      {"tolerance kind outside the seven", "/numcont/2/type", R"("MAXTOL")",
       "is not a tolerance kind"},
      {"xsmeq shorter than xs", "/transfer/3/0/xsmeq", "[0.0]",
       "species.transfer.3(1).xsmeq holds 1 values: it must hold 2"},
      {"ks shorter than xs", "/transfer/3/0/ks", "[1e-3]",
       "species.transfer.3(1).ks holds 1 values: it must hold 2"},
      {"KINCOEF VAR ks shorter than xs", "/transfer/1/0",
       R"({"model": "KINCOEF", "type": "VAR", "origin_phase": 3, "destiny_phase": 1,
           "xs": [0.0, 1.0, 2.0], "ks": [0.5]})",
       "species.transfer.1(1).ks holds 1 values: it must hold 3"},
      {"site capacity 0", "/transfer/2/0/s1max", "0.0", "species.transfer.2(1).s1max is 0"},
      {"site capacity negative", "/transfer/2/2/s2max", "-1.0",
       "species.transfer.2(3).s2max is -1"},
      {"phase index outside the phases", "/transfer/4/0/destiny_phase", "5",
       "species.transfer.4(1).destiny_phase is 5"},
      {"Langmuir from the oil", "/transfer/5",
       R"([{"model": "FIRST_ORDER_LANGMUIR", "origin_phase": 1, "destiny_phase": 4, "a_lm": 2.0,
            "b_lm": 0.5, "ks": 0.01, "x_max": 2.0, "x_min": 0.0, "ref_mw": 1.0}])",
       "a FIRST_ORDER_LANGMUIR model starts in the \"WAT\" or the \"ROCK\" phase"},
      {"temperatures shorter than activation energies",
       "/properties/3/degradation/chemical_degradation/activation_energy_temperature_t_ea",
       "[500.0]", "activation_energy_temperature_t_ea holds 1 values: it must hold 2"},
      {"synergy without a nanoparticle before the polymer", "/config/names/1", R"("TRACER")",
       "a synergy degradation needs a NANOPARTICLE species listed right before the polymer"},
      {"negative molar mass", "/properties/1/molecular_weight", "-50.0",
       "species.properties.1.molecular_weight is -50: must be positive"},
      {"falling solubility pressures", "/properties/4/pressure_array", "[1000.0, 900.0, 3000.0]",
       "species.properties.4.pressure_array(2) is 900: the values must rise strictly"},
      {"negative rate constant", "/transfer/4/0/alfa", "-0.1",
       "species.transfer.4(1).alfa is -0.1: must not be negative"},
      {"missing properties of a species that has transfer models", "/properties/3", "null",
       "Specie 3 Properties not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // State and species object are rebuilt for every case, so that faults do not pile up from one
    // case to the next.
    set_case();
    ordered_json s = complete_species();
    const ordered_json::json_pointer at(c.pointer);
    // The word null stands for removing the key. Assigning a JSON null would leave the key
    // present, which is a different input from a missing one.
    if (std::string(c.value) == "null") {
      // For /properties/3 the parent is /properties and the last token is the key 3. The lookup
      // with at throws if the parent does not exist, so a mistyped path shows up.
      s.at(at.parent_pointer()).erase(at.back());
    } else {
      // The index operator creates what is not there yet, which the cases that lengthen a list
      // depend on.
      s[at] = ordered_json::parse(c.value);
    }
    int err = 0;
    const Lines lines = read_frame(s, err);
    EXPECT_EQ(err, 1);
    bool seen = false;
    // One fault can cause further messages, so the expected text may stand in any line and
    // anywhere within it.
    for (const std::string& line : lines) seen = seen || line.find(c.expected) != std::string::npos;
    EXPECT_TRUE(seen) << "report:\n"
                      << [&] {
                           // The report is joined by a lambda called on the spot. The stream after
                           // the check is evaluated only on failure, so passing cases do not build
                           // the text.
                           std::string all;
                           for (const auto& l : lines) all += l + "\n";
                           return all;
                         }();
  }
}

}  // namespace
}  // namespace fimres
