// What both case readers do for the initial settings: the run clock and the
// start banner, the phase names every model numbers by, the result names
// that some writer prints, and the rule on names that become file names.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "json_case/case_words.hpp"

namespace fimres {

// Starts the run clock: processor time and the local date and time.
void start_clock();

// The sixteen 74-character lines of the start banner, the date line among
// them, from the clock values of sha_variables.
void print_start_banner();

// Every model numbers the fluid phases oil 1, gas 2, water 3 and sizes its
// saturations by that count; the non-fluid phase is the rock. A JSON case
// names them as it likes; the keyword file, which names none, has these.
inline constexpr std::array<std::string_view, 3> fluid_phase_names = {"OIL", "GAS", "WAT"};
inline constexpr std::string_view rock_phase_name = "ROCK";

// The fluid phase whose own word `name` is, any case, leading and trailing
// blanks not counting: 1 for "OIL", 2 for "GAS", 3 for "WAT" and "WATER",
// 0 for any other name. A case names its phases as it likes, but a position
// named with another's word would label that position's results as the
// other phase.
int fluid_phase_word(std::string_view name);

// The fluid phases in position order, as a message names them.
inline constexpr std::array<std::string_view, 3> fluid_phase_roles = {"oil", "gas", "water"};

// The result names that some writer of a model prints: the reservoir fields
// and the well series, 10 characters. Names are matched case-sensitively;
// any other name (one written in lower case among them) gives no result and
// is taken with a warning (DECISIONS 45).
const CaseWords& reservoir_results();
const CaseWords& well_results();

// Names that become parts of result file names must name one file in the
// results folder: a zero character would cut the file name short (two names
// that differ after it would share one file), a control character would go
// into the file name and split the heads of the tables that carry the name,
// and a path separator or ".." would name a file in another folder. Such a
// name prints one line "<what> \"<name>\" of <where> ..." (the first
// offending character and its position, counted in characters) and sets
// `err`; <where> names the key and the entry ("initialset.fluid_phases(1)").
void check_file_name_part(std::string_view what, std::string_view where, std::string_view name,
                          int& err);

// The first character of `name` that cannot stand in a file name (a zero
// or control character, "/" or "\\"), with its position counted in
// characters from 1; nothing when every character can.
struct NameCharacterFault {
  std::size_t position = 0;
  std::string what;  // "a zero character", "the path separator \"/\"", ...
};
std::optional<NameCharacterFault> file_name_character_fault(std::string_view name);

}  // namespace fimres
