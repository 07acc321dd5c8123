// The readers of "species.modifiers": the lists and their messages, the
// relative-permeability entry against the reservoir's own rock-fluid reader,
// the polymer rheology in both forms (fits checked against a hand
// least-squares line), the upgrading reactions and the case errors of
// entries whose run-time values would not exist.
#include "json_case/spc_json_modifiers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "../reset_all_state.hpp"
#include "../test_support.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_rockfluid_table.hpp"
#include "species/characterization.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

namespace fm = flow_modificators;
namespace ch = characterization;
using Json = nlohmann::ordered_json;
using test_support::Lines;

// Species of the given names (molar masses in the work unit: g/mol in
// "FIELD"), two hydrocarbon components and water, one flow unit.
void set_case(const std::vector<const char*>& names, const char* units = "FIELD") {
  // The reset clears the species lists and factors a former case left in the global variables, so
  // a test may call this more than once and read each case from an empty state.
  test_support::reset_all_state();
  auto& sha = sha_variables;
  sha.workunits = units;
  // The unit name is set before these three calls, and the factors come before the first use of
  // mwconv below. The tests build their expected values from the same factors, so they must read
  // them after set_case, not before.
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  sha.nfunit = 1;
  cmp_variables.nnoc = 2;
  cmp_variables.n_phases = 4;
  cmp_variables.numfluidphases = 3;
  const int nsp = static_cast<int>(names.size());
  // The species count and the two arrays sized with it have to agree, since species are addressed
  // by number from 1 to this count.
  numerical_control.n_spc = nsp;
  spc_variables.x_spc_name.allocate(nsp);
  ch::state.spc_props.allocate(nsp);
  for (int i = 1; i <= nsp; ++i) {
    spc_variables.x_spc_name(i) = fixed_text(names[std::size_t(i - 1)], 14);
    ch::state.spc_props(i).p = ch::make_specie(names[std::size_t(i - 1)]);
    // In "FIELD" 8000 g/mol becomes 8 kg/mol, which is where the divisor 8.0 in the expected
    // concentrations of the polymer tests comes from. Changing this number means changing those
    // divisors too.
    ch::state.spc_props(i).p->molecular_weight = 8000.0 * cmp_variables.mwconv;
  }
}

// What one call of the reader gives back directly: its error flag and the lines it printed. The
// modifiers themselves stay in the global lists and are looked up with list and slot.
struct Read {
  int err = 0;
  Lines lines;
};

// Wraps the given object as species.modifiers and passes it through text, so the reader gets a
// parsed document as it would from a case file. Paths in the messages therefore start with
// "species.modifiers". Call set_case first: the reader needs its species and factors.
Read read(const Json& modifiers) {
  JsonDocument json;
  json.load_text(Json{{"species", {{"modifiers", modifiers}}}}.dump());
  Read r;
  // The capture starts after the document is loaded, so the lines hold only what the reader
  // prints, and tests can compare the whole list.
  test_support::CoutCapture out;
  spc_json_modifiers(json, r.err);
  r.lines = out.lines();
  return r;
}

// Takes the species number counted from 1 and returns a reference into the global state. It shows
// the last read, so after another set_case it has to be fetched again.
const fm::Allmodifiers& list(int i) {
  return fm::state.spcallmodifiers(i);
}

// Finds entry j of species i, counted from 1 while the container counts from 0. The cast gives
// null both for an empty entry and for one of another type, so a single null test checks presence
// and type together. The pointer is borrowed from the global list and does not outlive the next
// set_case.
template <typename T>
const T* slot(int i, int j) {
  return dynamic_cast<const T*>(list(i).modifiers[std::size_t(j - 1)].p.get());
}

// A number of a list-directed record: a blank, then the number
// right-aligned in 11 columns.
std::string number_field(int n) {
  // For 1 this gives the leading blank, ten blanks of padding and the digit, 12 characters in all.
  // An int takes at most ten digits and a sign, so the unsigned difference 11 - size cannot wrap.
  const std::string digits = std::to_string(n);
  return " " + std::string(11 - digits.size(), ' ') + digits;
}

// Looks for a part of a message in any of the lines, for tests that fix the decisive words but
// neither the rest of the line nor how many others are printed.
bool printed(const Read& r, const std::string& part) {
  for (const std::string& l : r.lines) {
    if (l.find(part) != std::string::npos) return true;
  }
  return false;
}

// The smallest entry, a keyword without any values. It suffices for the list tests, where only the
// kind and position of an entry matter.
Json entry(const char* property) {
  return Json{{"property", property}};
}

// ---- Lists ------------------------------------------------------------------

TEST(SpcJsonModifiers, ListsAndTheirMessages) {
  set_case({"TRACER", "TRACER"});
  // Five entries are accepted; six leave the species without modifiers.
  Json five = Json::array();
  // Even j gives POROSITY, so entries 1, 3 and 5 are porosity and 2 and 4 permeability. The
  // neighbours differ in type, which lets the slot checks below notice a shift by one.
  for (int j = 0; j < 5; ++j) five.push_back(entry(j % 2 == 0 ? "POROSITY" : "PERMEABILITY"));
  Json six = five;
  six.push_back(entry("POROSITY"));
  Read r = read(Json{{"1", five}, {"2", six}});
  // The comparison is with the whole output: the one line belongs to the species with six entries,
  // and the species with exactly five must add nothing.
  EXPECT_EQ(r.lines, Lines{" There is no support for more than 5 modifiers per specie"});
  EXPECT_EQ(r.err, 1);
  EXPECT_EQ(list(1).count, 5);
  EXPECT_NE(slot<fm::Spcpor>(1, 1), nullptr);
  EXPECT_NE(slot<fm::Spcperm>(1, 2), nullptr);
  EXPECT_EQ(slot<fm::Spcpor>(1, 1)->property, fixed_text("POROSITY", 20));
  // The excess list is dropped as a whole rather than cut to its first five entries: the count is
  // zero and even the first place is empty.
  EXPECT_EQ(list(2).count, 0);
  EXPECT_EQ(list(2).modifiers[0].p, nullptr);

  // "VISCOSITY_" counts and holds nothing, silently; a species without a
  // member has no list.
  set_case({"TRACER", "TRACER"});
  // Only species 1 has a member here. Its empty first entry comes before a real one, so a count of
  // 2 shows that the empty entry keeps its place.
  r = read(Json{{"1", {entry("VISCOSITY_"), entry("POROSITY")}}});
  EXPECT_EQ(r.lines, Lines{});
  EXPECT_EQ(r.err, 0);
  EXPECT_EQ(list(1).count, 2);
  EXPECT_EQ(list(1).modifiers[0].p, nullptr);
  EXPECT_EQ(list(2).count, 0);

  // An entry without "property" counts, empty; a keyword outside the
  // table is reported with the species and entry numbers.
  set_case({"TRACER", "TRACER"});
  // One read holds both faults, a missing "property" for species 1 and an unknown word as the
  // third entry of species 2, so it also shows that reading goes on after the first message.
  r = read(Json{{"1", {Json{{"kind", "POROSITY"}}}},
                {"2", {entry("POROSITY"), entry("POROSITY"), entry("VISCOSITY")}}});
  // Comparing the full vector fixes the order by species as well as the wording. "VISCOSITY"
  // begins four of the accepted keywords and is still refused, so a keyword has to match in full.
  EXPECT_EQ(r.lines,
            (Lines{" The property modifier by specie" + number_field(1) + " was not found",
                   " The modifier selected for specie 2 property 3 is not available: "
                   "species.modifiers.2(3).property \"VISCOSITY\" is not one of "
                   "\"PERMEABILITY\", \"POLYMER_Krw_MOD\", \"POROSITY\", "
                   "\"RELATIVE_PERMEABILITY\", \"UPGRADING\", \"VISCOSITY_\", \"VISCOSITY_CARR\", "
                   "\"VISCOSITY_HER_BULK\", \"VISCOSITY_HER_BULK_PAL_RHODES\""}));
  EXPECT_EQ(r.err, 1);
  EXPECT_EQ(list(1).count, 1);
  EXPECT_EQ(list(1).modifiers[0].p, nullptr);
  // The refused entry is counted but left empty, so the two before it keep their numbers. Code
  // that walks the list up to count has to expect null pointers.
  EXPECT_EQ(list(2).count, 3);
  EXPECT_EQ(list(2).modifiers[2].p, nullptr);
}

// ---- Relative permeability --------------------------------------------------

Json rockfluid() {
  // The single flow unit "1" matches nfunit = 1 of set_case. The text is kept in one function
  // because the next test reads the same object by two routes and compares the results.
  return Json::parse(R"({"type": "TAB", "flowunits": {"1": {
    "ogtable": {"sg": [0.0, 0.5, 1.0], "krg": [0.0, 0.2, 0.7], "kro": [0.9, 0.1, 0.0],
                "pcgo": [0.0, 0.0, 0.0]},
    "owtable": {"sw": [0.2, 0.6, 1.0], "krw": [0.0, 0.3, 0.8], "kro": [0.8, 0.2, 0.0],
                "pcow": [1.0, 0.5, 0.0]}}}})");
}

// No table value is written out here. The expectation is what json_rockfluid makes of the same
// object, so a change of units or checks in that reader cannot leave this entry behind unnoticed.
TEST(SpcJsonModifiers, RelativePermeabilityTablesAreThoseOfTheRockFluidReader) {
  set_case({"SURFACTANT"});
  Json e = entry("RELATIVE_PERMEABILITY");
  e["max_ref_conc"] = 2000.0;  // [ppm]
  e["rockfluid"] = rockfluid();
  const Read r = read(Json{{"1", {e}}});
  EXPECT_EQ(r.err, 0) << r.lines.size();
  const auto* m = slot<fm::Spckr>(1, 1);
  ASSERT_NE(m, nullptr);
  // The entry has no interfacial tension members, so the mode stays 0; the next test adds them and
  // expects 1.
  EXPECT_EQ(m->ift_mode, 0);
  EXPECT_EQ(m->rf_type, fixed_text("TAB", 10));
  // The limit is converted from ppm by mass to moles by dividing by the molar mass of the species,
  // here 8 after conversion.
  EXPECT_DOUBLE_EQ(m->max_ref_conc, 2000.0 * sha_variables.ppmconv / (8000.0 * cmp_variables.mwconv));

  // The same object read at the top level.
  JsonDocument json;
  // Here "rockfluid" is a member of the root, and the empty path passed to the reader below says
  // so. Units and flow unit count are still those of set_case, which the comparison depends on.
  json.load_text(Json{{"rockfluid", rockfluid()}}.dump());
  std::string model;
  Array<int, 1> nkrgo, nkrwo;
  Array<double, 2> vsg, vkrg, vkrog, vpcgo, vsw, vkrw, vkrow, vpcow;
  Array<double, 3> corey;
  int err = 0;
  // Keeps whatever the reader prints out of the test log. It has to be a named object, since an
  // unnamed one would end before the call.
  test_support::CoutCapture quiet;
  json_rockfluid(json, "", model, nkrgo, vsg, vkrg, vkrog, vpcgo, nkrwo, vsw, vkrw, vkrow, vpcow,
                 corey, err);
  ASSERT_EQ(err, 0);
  // Equality is exact, without tolerance: both routes must do the same arithmetic in the same
  // order, not just arrive at close values.
  EXPECT_EQ(m->nkrgo.storage(), nkrgo.storage());
  EXPECT_EQ(m->nkrwo.storage(), nkrwo.storage());
  // Pairs of pointers avoid copying the eight tables and let one loop compare them. A table added
  // to the entry needs a pair here to be covered.
  const std::pair<const Array<double, 2>*, const Array<double, 2>*> tables[] = {
      {&m->vsg, &vsg}, {&m->vkrg, &vkrg}, {&m->vkrog, &vkrog}, {&m->vpcgo, &vpcgo},
      {&m->vsw, &vsw}, {&m->vkrw, &vkrw}, {&m->vkrow, &vkrow}, {&m->vpcow, &vpcow}};
  for (const auto& [a, b] : tables) {
    EXPECT_EQ(a->storage(), b->storage());
  }
}

TEST(SpcJsonModifiers, InterfacialTensionTableNeedsItsEndValues) {
  struct Case {
    const char* what;
    Json members;
    bool fault;
  };
  // The first case is complete and must pass; each of the others removes or changes one thing in
  // it, so a failure points to that member. Equal end values are refused too, since they leave no
  // range between the initial and the smallest tension.
  const Case cases[] = {
      {"complete", {{"xs_conc", {0.0, 100.0}}, {"ift", {30.0, 0.1}}, {"min_ref_ift", 0.1},
                    {"initial_ift", 30.0}}, false},
      {"without min_ref_ift", {{"xs_conc", {0.0, 100.0}}, {"ift", {30.0, 0.1}},
                               {"initial_ift", 30.0}}, true},
      {"without initial_ift", {{"xs_conc", {0.0, 100.0}}, {"ift", {30.0, 0.1}},
                               {"min_ref_ift", 0.1}}, true},
      {"equal ends", {{"xs_conc", {0.0, 100.0}}, {"ift", {30.0, 0.1}}, {"min_ref_ift", 5.0},
                      {"initial_ift", 5.0}}, true},
      {"without ift", {{"xs_conc", {0.0, 100.0}}, {"min_ref_ift", 0.1}, {"initial_ift", 30.0}},
       true},
      {"short ift", {{"xs_conc", {0.0, 100.0}}, {"ift", {30.0}}, {"min_ref_ift", 0.1},
                     {"initial_ift", 30.0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The state is rebuilt on every pass, so the entry looked up below cannot be one that an
    // earlier case left in the list.
    set_case({"SURFACTANT"});
    Json e = entry("RELATIVE_PERMEABILITY");
    e["max_ref_conc"] = 2000.0;
    e["rockfluid"] = rockfluid();
    // Adds the members of the case to an otherwise valid entry, so the rock-fluid tables and the
    // reference concentration cannot be the cause of a fault.
    for (auto it = c.members.begin(); it != c.members.end(); ++it) e[it.key()] = it.value();
    const Read r = read(Json{{"1", {e}}});
    EXPECT_EQ(r.err, c.fault ? 1 : 0);
    // The object is read in the faulty cases as well: the reader reports the fault and sets err
    // but still leaves the entry in the list, with mode 1 even when "ift" is absent.
    EXPECT_EQ(slot<fm::Spckr>(1, 1)->ift_mode, 1);
    if (c.fault) {
      EXPECT_TRUE(printed(r, "species.modifiers.1(1)")) << r.lines.front();
    }
  }
}

// ---- Polymer ----------------------------------------------------------------

Json krw_mod(std::vector<double> ads) {
  // Only the adsorbed amounts vary. They need as many values as the three solution concentrations
  // they belong to.
  return Json{{"property", "POLYMER_Krw_MOD"},
              {"residual_resistance_factor_rrf", 2.0},
              {"solution_concentration_sol_conc", {0.0, 100.0, 500.0}},
              {"adsorbed_concentration_ads_conc", ads}};
}

TEST(SpcJsonModifiers, WaterRelativePermeabilityReduction) {
  set_case({"POLYMER"});
  Read r = read(Json{{"1", {krw_mod({0.0, 5.0, 8.0})}}});
  EXPECT_EQ(r.err, 0);
  const auto* m = slot<fm::Pol_krw_mod>(1, 1);
  ASSERT_NE(m, nullptr);
  // The largest of 0, 5 and 8. It is taken from the table, as the input has no member of its own
  // for it.
  EXPECT_EQ(m->ads_max, 8.0);
  EXPECT_EQ(m->ads_conc(2), 5.0);  // not converted
  // The solution concentration goes from ppm to moles with the molar mass 8, unlike the adsorbed
  // amounts beside it, which keep their input numbers.
  EXPECT_DOUBLE_EQ(m->sol_conc(3), 500.0 * sha_variables.ppmconv / 8.0);

  // No positive adsorbed amount: the reduction would divide by zero.
  set_case({"POLYMER"});
  r = read(Json{{"1", {krw_mod({0.0, 0.0, 0.0})}}});
  EXPECT_EQ(r.err, 1);
  EXPECT_TRUE(printed(r, "the largest adsorbed amount must be positive"));
}

// Table form: reference concentrations 0, 100, 300 ppm.
Json carreau_table() {
  // A complete valid entry from which other tests make theirs by erasing or replacing single
  // members. Its first concentration is 0, and the three lists of values have the length of the
  // concentration list.
  return Json{{"property", "VISCOSITY_CARR"},
              {"linear_regression", false},
              {"reference_concentration_ref_conc", {0.0, 100.0, 300.0}},
              {"flow_behavior_index_n_pol", {1.0, 0.8, 0.6}},
              {"zero_viscosity_u_0", {1.0, 4.0, 10.0}},
              {"consistency_index_k_pol", {1.0, 3.0, 6.0}},
              {"infinite_vicosity_u_inf", 1.0},
              {"equivalent_shear_rate_constant_c_pol", 6.0},
              {"alpha_constant_alpha_pol", 2.0}};
}

// Regression form through three points at 100, 200, 300 ppm.
Json carreau_regression(std::vector<double> mu0, std::vector<double> k) {
  // Starts from the table form, so the scalar members are the same, and replaces the lists. The
  // viscosities and consistency indices are arguments because they decide whether a fitted line
  // has a negative intercept.
  Json e = carreau_table();
  e["linear_regression"] = true;
  e["reference_concentration_ref_conc"] = {100.0, 200.0, 300.0};
  e["flow_behavior_index_n_pol"] = {0.8, 0.72, 0.6};
  e["zero_viscosity_u_0"] = mu0;
  e["consistency_index_k_pol"] = k;
  return e;
}

TEST(SpcJsonModifiers, CarreauTableForm) {
  set_case({"POLYMER"});
  // Taken after set_case, which computes the factors. per_mole turns ppm into the stored
  // concentration for a molar mass of 8.
  const double visc = sha_variables.viscconv, per_mole = sha_variables.ppmconv / 8.0;
  Read r = read(Json{{"1", {carreau_table()}}});
  EXPECT_EQ(r.err, 0) << (r.lines.empty() ? "" : r.lines.front());
  const auto* m = slot<fm::Carreau>(1, 1);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->use_regression);
  EXPECT_EQ(m->n_ref, 3);
  EXPECT_DOUBLE_EQ(m->ref_conc(2), 100.0 * per_mole);
  EXPECT_DOUBLE_EQ(m->mu0_tab(3), 10.0 * visc);
  EXPECT_DOUBLE_EQ(m->k_tab(2), 3.0 * visc);
  // The flow behaviour index is a pure exponent and is stored as given, while the viscosities and
  // consistency indices around it carry the viscosity factor.
  EXPECT_DOUBLE_EQ(m->n_tab(2), 0.8);
  EXPECT_DOUBLE_EQ(m->alpha, 2.0);
  EXPECT_EQ(m->sinergy, 0);

  // Without zero-shear viscosities: μb·(1 + a1·c + a2·c² + a3·c³) at c in ppm.
  // Relaxation times give K = μ0·λ^(n − 1).
  Json e = carreau_table();
  // Both lists have to go: with them present the reader could take the values from the input, and
  // the two formulas would not be tested.
  e.erase("zero_viscosity_u_0");
  e.erase("consistency_index_k_pol");
  e["zero_shear_rate_constant_a1"] = 0.01;
  e["zero_shear_rate_constant_a2"] = 1e-4;
  e["zero_shear_rate_constant_a3"] = 1e-7;
  e["water_base_viscosity_uw_base"] = 0.5;  // [cP]
  e["relaxation_time_lambda_pol"] = {0.01, 0.02, 0.05};  // [s]
  e["sinergy"] = {{"nanoparticle_reference_concentration_n_miu_ref", {0.0, 50.0}},
                  {"nanoparticle_viscosity_enhancement_factor_miu_factor", {1.0, 1.5}}};
  // The order of the names matters, since synergy reads the species before the polymer; hence the
  // entry is under "2". Both species have the same molar mass, so per_mole serves for the
  // nanoparticle concentrations as well.
  set_case({"NANOPARTICLE", "POLYMER"});
  r = read(Json{{"2", {e}}});
  EXPECT_EQ(r.err, 0) << (r.lines.empty() ? "" : r.lines.front());
  m = slot<fm::Carreau>(2, 1);
  ASSERT_NE(m, nullptr);
  const double c = 300.0;
  // At 300 ppm the bracket is 1 + 3 + 9 + 2.7 = 15.7, so the viscosity is 7.85 cP. At 0 ppm only
  // the base viscosity of 0.5 cP remains. The polynomial takes ppm, so it has to be evaluated
  // before the concentration is converted.
  const double mu0 = 0.5 * (1.0 + 0.01 * c + 1e-4 * c * c + 1e-7 * c * c * c);
  EXPECT_DOUBLE_EQ(m->mu0_tab(3), mu0 * visc);
  EXPECT_DOUBLE_EQ(m->mu0_tab(1), 0.5 * visc);
  // The exponent uses the index of the same point, 0.6 - 1 = -0.4, so K is 7.85 times about 3.31,
  // or about 26.0, before the viscosity factor. A relaxation time of zero would have no finite
  // power here.
  EXPECT_DOUBLE_EQ(m->k_tab(3), mu0 * std::pow(0.05, 0.6 - 1.0) * visc);
  EXPECT_DOUBLE_EQ(m->lambda_tab(2), 0.02);
  EXPECT_EQ(m->sinergy, 1);
  EXPECT_DOUBLE_EQ(m->nano_ref_conc(2), 50.0 * per_mole);
  EXPECT_DOUBLE_EQ(m->nano_factor(2), 1.5);
}

TEST(SpcJsonModifiers, CarreauRegressionForm) {
  // Hand least squares through (100, 200, 300) ppm: n 0.8, 0.72, 0.6 gives
  // slope −0.001 per ppm and intercept 0.906667; μ0 2, 4, 7 cP slope 0.025
  // and intercept −2/3 (zero at 26.67 ppm); K 1, 3, 4 slope 0.015 and
  // intercept −1/3 (zero at 22.22 ppm); μ0 2, 3, 4 and K 1, 2, 3 have
  // intercepts 1 and 0; K 1, 3, 5.5 slope 0.0225, zero at 59.26 ppm.
  struct Case {
    const char* what;
    std::vector<double> mu0, k;
    double c_min;  // [ppm]
  };
  // The expected limit is minus the intercept over the slope: (2/3) / 0.025 = 26.67 and (1/3) /
  // 0.015 = 22.22 ppm. In the last case the lines reach zero at 26.67 and 59.26 ppm, and the
  // larger must win because both have to be usable above the limit.
  const Case cases[] = {
      {"no negative intercept", {2.0, 3.0, 4.0}, {1.0, 2.0, 3.0}, 0.0},
      {"zero-shear intercept negative", {2.0, 4.0, 7.0}, {1.0, 2.0, 3.0}, 80.0 / 3.0},
      {"consistency intercept negative", {2.0, 3.0, 4.0}, {1.0, 3.0, 4.0}, 200.0 / 9.0},
      {"both negative: the larger", {2.0, 4.0, 7.0}, {1.0, 3.0, 5.5}, (4.5 - 9.5 / 3.0) / 0.0225},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    set_case({"POLYMER"});
    const double visc = sha_variables.viscconv, per_mole = sha_variables.ppmconv / 8.0;
    // POLYMER is the only species here, so the table form would refuse the synergy added below.
    // That err stays 0 shows the regression form passes over the member without checking it.
    Json e = carreau_regression(cs.mu0, cs.k);
    e["sinergy"] = {{"nanoparticle_reference_concentration_n_miu_ref", {0.0, 50.0}},
                    {"nanoparticle_viscosity_enhancement_factor_miu_factor", {1.0, 1.5}}};
    const Read r = read(Json{{"1", {e}}});
    EXPECT_EQ(r.err, 0) << (r.lines.empty() ? "" : r.lines.front());
    const auto* m = slot<fm::Carreau>(1, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->use_regression);
    EXPECT_EQ(m->sinergy, 0) << "synergy is read in the table form only";
    EXPECT_FALSE(m->nano_ref_conc.allocated());
    // With the points at 100, 200 and 300 the distances from the mean are -100, 0 and 100, so the
    // middle value drops out of the slope and the sum of squares is 20000. For 2, 4, 7 this gives
    // 500 / 20000 = 0.025 and 4.333 - 5 = -0.667.
    auto fit = [](const std::vector<double>& y, double& slope, double& icpt) {
      const double mean = (y[0] + y[1] + y[2]) / 3.0;
      slope = (100.0 * (y[2] - y[0])) / 20000.0;
      icpt = mean - slope * 200.0;
    };
    double mu_slope = 0, mu_icpt = 0, k_slope = 0, k_icpt = 0;
    fit(cs.mu0, mu_slope, mu_icpt);
    fit(cs.k, k_slope, k_icpt);
    // A slope per ppm is divided by per_mole because it will multiply a stored concentration; the
    // product, and so the fitted value, is unchanged. Intercepts need no such factor, only that of
    // the viscosity where they have one.
    EXPECT_NEAR(m->n_slope, -0.001 / per_mole, 1e-12 / per_mole);
    EXPECT_NEAR(m->n_icpt, 0.9066666666666667, 1e-12);
    EXPECT_NEAR(m->mu0_slope, mu_slope * visc / per_mole, 1e-12 * std::abs(mu_slope * visc / per_mole));
    EXPECT_NEAR(m->mu0_icpt, mu_icpt * visc, 1e-12 * visc);
    EXPECT_NEAR(m->k_slope, k_slope * visc / per_mole, 1e-12 * std::abs(k_slope * visc / per_mole));
    EXPECT_NEAR(m->k_icpt, k_icpt * visc, 1e-12 * visc);
    EXPECT_NEAR(m->c_min, cs.c_min * per_mole, 1e-9 * per_mole);
    // The reference concentrations are kept and converted in this form too, beside the fitted
    // lines.
    EXPECT_DOUBLE_EQ(m->ref_conc(3), 300.0 * per_mole);
  }
}

// ---- Upgrading --------------------------------------------------------------

Json reaction() {
  // A valid reaction between components 1 and 2, the base of the faulty ones further down. The
  // adsorbed amounts form two rows of two values, matching two temperatures and two
  // concentrations, and type "NONE" needs no nanoparticle species.
  return Json::parse(R"({"name": "CRACK", "ref_phase": "OIL", "reactants": [1], "products": [2],
    "stoich_coef_reac": [1.0], "stoich_coef_prod": [1.0], "reaction_order": 1,
    "preexpfactor": 0.5, "activation_e": 1000.0, "enthalpy": -200.0,
    "adsorption": {"type": "NONE", "ref_temp": [500.0, 700.0], "ref_conc": [0.0, 100.0],
                   "adsorbed": [[0.0, 1.0], [0.0, 2.0]]}})");
}

// The announced number and the members of "reactions" must agree; the single reaction has the key
// "1".
Json upgrading(const Json& r) {
  return Json{{"property", "UPGRADING"}, {"reactions_number", 1}, {"reactions", {{"1", r}}}};
}

TEST(SpcJsonModifiers, UpgradingReactionInInternalUnits) {
  set_case({"TRACER"});
  const Read r = read(Json{{"1", {upgrading(reaction())}}});
  EXPECT_EQ(r.err, 0) << (r.lines.empty() ? "" : r.lines.front());
  const auto* m = slot<fm::Spcup>(1, 1);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->reactions_number, 1);
  const fm::Reaction& rx = m->upspcp(1);
  const auto& sha = sha_variables;
  EXPECT_EQ(rx.rxn_name, fixed_text("CRACK", 20));
  // The phase is kept as its name and turned into a number by reaction_phase, which gives 1 for
  // "OIL".
  EXPECT_EQ(fm::reaction_phase(rx.rxn_ref_phase), 1);
  // The factor is a rate per unit of time, so the time conversion divides it, whereas the energies
  // below are multiplied by theirs.
  EXPECT_DOUBLE_EQ(rx.preexpfactor, 0.5 / sha.timeconv);
  EXPECT_DOUBLE_EQ(rx.activation_e, 1000.0 * htm_variables.enthconv);
  EXPECT_DOUBLE_EQ(rx.rxn_enthalpy, -200.0 * htm_variables.enthconv);
  // Every temperature the readers keep is in kelvin.
  EXPECT_DOUBLE_EQ(rx.ref_temp(2), 700.0 * cmp_variables.temperconv);
  // The adsorption concentrations and amounts take the ppm factor alone, without the molar mass
  // that divides the polymer concentrations.
  EXPECT_DOUBLE_EQ(rx.ref_conc(2), 100.0 * sha.ppmconv);
  EXPECT_DOUBLE_EQ(rx.adsorbed(2, 2), 2.0 * sha.ppmconv);

  // Any adsorption type but "LANGMUIR" sets no limit: "NO", and a blank
  // type, are taken so, each with the warning of any other word.
  for (const std::string type : {"NO", ""}) {
    SCOPED_TRACE("adsorption type \"" + type + "\"");
    Json other = reaction();
    other["adsorption"]["type"] = type;
    set_case({"TRACER"});
    const Read taken = read(Json{{"1", {upgrading(other)}}});
    // The word is accepted with a warning, so err must stay 0; only the exact comparison of lines
    // below shows that the warning came, once and with the word quoted.
    EXPECT_EQ(taken.err, 0);
    EXPECT_EQ(taken.lines,
              (Lines{" Warning: species.modifiers.1(1).reactions.1.adsorption.type \"" + type +
                     "\" is not one of \"LANGMUIR\", \"NONE\": taken as \"NONE\" (no adsorption "
                     "limit)"}));
  }
}

// ---- Case errors ------------------------------------------------------------

TEST(SpcJsonModifiers, EntriesWithoutRunTimeValuesAreCaseErrors) {
  struct Case {
    const char* what;
    std::vector<const char*> species;
    Json modifiers;
    const char* line;  // a part of the fault line
  };
  // Each of the following objects is a valid one with a single change, so the message expected for
  // it can only come from that change.
  Json langmuir = reaction();
  langmuir["adsorption"]["type"] = "LANGMUIR";
  Json bad_phase = reaction();
  bad_phase["ref_phase"] = "BRINE";
  Json bad_component = reaction();
  // With two hydrocarbon components and water there are three, so 4 is one too many; the 0 used
  // next falls below the first number.
  bad_component["products"] = {4};
  Json no_component = reaction();
  no_component["reactants"] = {0};
  Json short_stoich = reaction();
  short_stoich["products"] = {1, 2};
  Json missing_row = reaction();
  // One row is left of two, so the report concerns row 2. The next object has both rows but one
  // value in the second, which gives a different message for the same place.
  missing_row["adsorption"]["adsorbed"] = {{0.0, 1.0}};
  Json short_row = reaction();
  short_row["adsorption"]["adsorbed"] = {{0.0, 1.0}, {0.0}};
  Json sinergy = carreau_table();
  sinergy["sinergy"] = {{"nanoparticle_reference_concentration_n_miu_ref", {0.0, 50.0}},
                        {"nanoparticle_viscosity_enhancement_factor_miu_factor", {1.0, 1.5}}};
  Json short_n = carreau_table();  // starts at 0: the values are not tested, the length is
  short_n["flow_behavior_index_n_pol"] = {1.0, 0.8};
  Json relaxation = carreau_regression({2.0, 3.0, 4.0}, {1.0, 2.0, 3.0});
  // Two times against three concentrations. The consistency indices are given as well, so the
  // length is checked in the regression form whether or not K has to be computed.
  relaxation["relaxation_time_lambda_pol"] = {0.01, 0.02};
  Json negative_mu = carreau_table();
  negative_mu["zero_viscosity_u_0"] = {1.0, -4.0, 10.0};
  Json falling = carreau_table();
  falling["reference_concentration_ref_conc"] = {0.0, 300.0, 100.0};
  // In the first and third cases the required species does exist but comes after the one with the
  // modifier, which is not enough. The two UPGRADING entries belong to different species, so the
  // limit of one holds for the whole case, not per species.
  const Case cases[] = {
      {"Carreau without a polymer at or before it", {"TRACER", "POLYMER"},
       {{"1", {carreau_table()}}}, "VISCOSITY_CARR needs a POLYMER species"},
      {"synergy on the first species", {"POLYMER"}, {{"1", {sinergy}}},
       ".sinergy reads the species before it"},
      {"Langmuir without a nanoparticle", {"TRACER", "NANOPARTICLE"},
       {{"1", {upgrading(langmuir)}}}, "needs a NANOPARTICLE species"},
      {"two upgrading modifiers", {"TRACER", "TRACER"},
       {{"1", {upgrading(reaction())}}, {"2", {upgrading(reaction())}}},
       "a second UPGRADING modifier"},
      {"reference phase", {"TRACER"}, {{"1", {upgrading(bad_phase)}}},
       ".ref_phase \"BRINE\" is not one of"},
      {"product beyond the components", {"TRACER"}, {{"1", {upgrading(bad_component)}}},
       ".products(1) is 4"},
      {"reactant 0", {"TRACER"}, {{"1", {upgrading(no_component)}}}, ".reactants(1) is 0"},
      {"stoichiometry shorter than the products", {"TRACER"}, {{"1", {upgrading(short_stoich)}}},
       ".stoich_coef_reac holds 1 values"},
      {"adsorption row missing", {"TRACER"}, {{"1", {upgrading(missing_row)}}},
       ".adsorption.adsorbed(2) not found"},
      {"adsorption row short", {"TRACER"}, {{"1", {upgrading(short_row)}}},
       ".adsorption.adsorbed(2) holds 1 values"},
      {"short flow behaviour index list", {"POLYMER"}, {{"1", {short_n}}},
       "Polymer flow behavior index object size not consistent"},
      {"relaxation times of the regression form", {"POLYMER"}, {{"1", {relaxation}}},
       "Polymer relaxation time object size not consistent"},
      {"negative viscosity", {"POLYMER"}, {{"1", {negative_mu}}},
       "species.modifiers.1(1).zero_viscosity_u_0(2) is -4: must be positive"},
      {"falling concentrations", {"POLYMER"}, {{"1", {falling}}},
       "The polymer concentration values must be ordered in an increasing order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case names its own species, since several faults depend on which species are present
    // and in what order. The reset also keeps an UPGRADING entry of one case from making that of
    // the next a second one.
    set_case(c.species);
    const Read r = read(c.modifiers);
    // The flag is exactly 1 for every fault, so the kind can only be told from the text, searched
    // for here by its telling part.
    EXPECT_EQ(r.err, 1);
    EXPECT_TRUE(printed(r, c.line)) << (r.lines.empty() ? "no line" : r.lines.front());
  }
}

}  // namespace
}  // namespace fimres
