// The word-valued keys of the case files (DECISIONS 45), one table per key,
// shared by the JSON reader and the keyword reader.
//
// A key takes the words the case-file format names and the project's own
// words beside them ("NOT", "NONE", "SINGLE", ...). Its text is compared after the
// cut to the width of its field (a 20-character switch keeps its first 20
// characters), trailing blanks not counting, case significant. Where the
// format gives every other word a meaning ("any other value: a single run"),
// such a word is taken with that meaning and one warning line names the key,
// the word as written and the meaning taken. Where it gives another word no
// meaning that a run can use, the word is refused and the refusal lists the
// accepted words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fimres {

struct CaseWords {
  std::vector<std::string_view> words;  // accepted, in the order a refusal lists them
  std::size_t width = 0;                // characters of the text that count; 0: all of them
  std::string_view other;               // what any other word means; empty: it is refused
  // A blank text (an empty or missing word) is a form the format gives the
  // meaning of `other`: taken without a warning.
  bool blank_is_other = false;
};

enum class WordVerdict { listed, other, refused };

// The text of `value` that `key` compares: its first `width` characters,
// trailing blanks dropped.
std::string_view compared_word(const CaseWords& key, std::string_view value);

// The word of `key` that `value` is (compared after the cut), or "" when it
// is none of them.
std::string_view listed_word(const CaseWords& key, std::string_view value);

WordVerdict judge_word(const CaseWords& key, std::string_view value);

// "\"A\", \"B\"" (quoted) or "A, B".
std::string word_list(const CaseWords& key, bool quoted);

// The refusal: "<where> \"<value>\" is not one of <list>".
std::string word_refusal(const CaseWords& key, std::string_view where, std::string_view value,
                         bool quoted);

// The warning of a word taken with the meaning of any other word:
// "<where> \"<value>\" is not one of <list>: taken as <other>".
std::string word_warning(const CaseWords& key, std::string_view where, std::string_view value,
                         bool quoted);

// Why a list is counted as it is, for a fault line on its length, when
// `value` was taken with the meaning of any other word of `key`:
// "reservoir.mesh.por.type \"\" is taken as \"ALL\" (one value per block)"
// (empty when `value` is a listed word).
std::string taken_form(const CaseWords& key, std::string_view where, std::string_view value);

// The JSON reader's check of one word at `path`: a listed word passes; any
// other word prints "Warning: " and its warning line, or its refusal (which
// sets `err`). Returns false only when the word is refused.
bool check_case_word(const CaseWords& key, std::string_view path, std::string_view value, int& err);

namespace case_words {

// ---- Run switches (INITIALSET) -------------------------------------------
inline const CaseWords flowmodel{{"BOM", "CMP"}, 20, {}};
inline const CaseWords simulation{{"SINGLE", "BASECASE", "HISTORYMATCHING"}, 20, "a single run"};
inline const CaseWords workunits{{"FIELD", "SI", "LAB", "LABUN"}, 20, {}};
// Any other restart word would start the run from neither the restart file
// nor the initial conditions.
inline const CaseWords restart{{"YES", "NOT"}, 20, {}};
inline const CaseWords consoleprint{{"YES", "NOT"}, 20, "\"NOT\" (no banners or progress lines)"};
inline const CaseWords matprint{{"YES", "NOT"}, 20, "\"NOT\" (no matrix dumps)"};

// Tolerance kinds, each bound to its measure (the callers cut the kind to its
// field first: 10 characters in numcont, 20 for a species and the foam);
// another kind has no measure.
inline const CaseWords tolerance_kind{
    {"ABSTOL", "DXTOL", "INFTOL", "IUTOL", "RELTOL", "RXTOL", "STOL"}, 0, {}};

// ---- Grid (RESERVOIR) ----------------------------------------------------
// Any other mesh kind would build a grid without block sizes along i.
inline const CaseWords mesh_type{{"CART", "CORE", "RADIAL", "CORNERPOINT"}, 20, {}};
inline const CaseWords correction{
    {"NONE", "FIRST_ORDER", "SECOND_ORDER"}, 12, "\"NONE\" (no flux correction)"};
// Permeability and porosity objects of the JSON file: any other form, a
// missing or empty one included, is one value per block.
inline const CaseWords property_form{
    {"CONS", "IVAR", "JVAR", "KVAR", "ALL"}, 0, "\"ALL\" (one value per block)", true};
// The tops of the first layer: any other form leaves them at depth 0.
inline const CaseWords tops_form{{"CONS", "VAR"}, 0, "no tops: the first layer at depth 0"};

// ---- Fluids (PVTMODEL, PVTINJECT) ----------------------------------------
// JSON: any other table kind is read as a black-oil table (no vaporised oil).
// The keyword file counts the columns of its rows by the kind, so there
// another kind is refused.
inline const CaseWords pvt_kind{
    {"BLACKOIL", "CONDGAS"}, 20, "\"BLACKOIL\" (no vaporised oil, Rv 0)"};
// The equation-of-state package; another version has no flash.
inline const CaseWords eos_version{{"1", "2"}, 20, {}};
// The injected fluid: "OIL" oil, any other word gas.
inline const CaseWords injected_fluid{{"OIL", "GAS"}, 10, "\"GAS\" (the injected fluid is gas)"};

// ---- Rock-fluid systems ---------------------------------------------------
// What blends two rock-fluid systems, 5 characters; the model has no
// blending variable for another word.
inline const CaseWords interpolator{{"IFT", "TEMP", "NONE"}, 5, {}};

// ---- Initial conditions (INITCOND) ----------------------------------------
// The methods of the initial state, 20 characters; another computes none.
inline const CaseWords black_oil_method{{"GRAVCAPEQU", "PROPARRAY"}, 20, {}};
inline const CaseWords compositional_method{
    {"GRAVCAPEQU_WOG", "GRAVCAPEQU_COMPDEPTH", "PROPARRAY"}, 20, {}};
// Transition-zone options: "NOT" a sharp contact, any other word the zone
// computed from the capillary pressures.
inline const CaseWords zone_option{
    {"YES", "NOT"}, 20, "\"YES\" (a transition zone from the capillary pressures)"};
// JSON property objects of the initial state: "CONS", "KVAR", and any other
// form, a missing or empty one included, one value per block.
inline const CaseWords state_form{
    {"CONS", "KVAR", "ALL"}, 0, "\"ALL\" (one value per block)", true};

// ---- Thermal model --------------------------------------------------------
// "IST" is the isothermal formulation: the section is read and the energy
// balance stays off. Any other word would leave the energy unknown of every
// block without an equation that moves it.
inline const CaseWords model_form{{"ISTH", "ISH", "IST"}, 20, {}};

// ---- Species --------------------------------------------------------------
// A species in a phase: "EQ" in equilibrium with its reference phase, "NEQ"
// an unknown of its own, "0.0" (the word of the keyword-style species
// tables) or "NONE" absent; any other word absent.
inline const CaseWords species_condition{
    {"EQ", "NEQ", "NONE", "0.0"}, 14, "\"NONE\" (the species is absent from this phase)"};
inline const CaseWords sequential{{"YES", "NOT"}, 0, "\"NOT\" (solved with the flow equations)"};
// A KINCOEF transfer: "VAR" a table of the coefficient, any other word one
// constant coefficient.
inline const CaseWords kinetic_factor{{"VAR", "CONS"}, 0, "\"CONS\" (one constant coefficient)"};
// An upgrading reaction's reference phase; no phase is settled for another
// word.
inline const CaseWords reaction_phase{{"OIL", "GAS", "WATER"}, 20, {}};
// An upgrading reaction's adsorption: "LANGMUIR" limits the reacting amount,
// any other word sets no limit.
inline const CaseWords adsorption{{"LANGMUIR", "NONE"}, 20, "\"NONE\" (no adsorption limit)"};
// A species injection value: "RATE" or "CONC"; any other word leaves the
// well's value as it was (0 at time 0).
inline const CaseWords species_injection{
    {"CONC", "RATE"}, 0, "no value: the well's value of the species is left as it was"};

// ---- Foam -----------------------------------------------------------------
inline const CaseWords foam_model{
    {"KAM", "KAMROSSEN", "KOV"}, 10, "no kinetic law (no foam generation or coalescence)"};

// Result names that no writer prints give no result.
inline constexpr std::string_view no_result = "no result (nothing is written for it)";

}  // namespace case_words

}  // namespace fimres
