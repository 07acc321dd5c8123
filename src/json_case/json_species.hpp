// Readers of the "species" section of the JSON case file and the helpers
// they share. spc_json (sections.hpp) calls the sub-readers in the order
// config, properties, output, transfer, modifiers, numcont, wellcons; each
// reports every missing or invalid value, sets the error flag and goes on.
// Species are numbered in the order of species.config.names; every
// per-species member is named by that number in decimal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/array.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_generic_error.hpp"

namespace fimres {

void spc_json_config(JsonDocument& json, int& err);
void spc_json_properties(JsonDocument& json, int& err);
void spc_json_output(JsonDocument& json, int& err);
void spc_json_transfer(JsonDocument& json, int& err);
void spc_json_numcont(JsonDocument& json, int& err);
// The species well schedule (species.wellcons), laid onto the records of the
// well schedule: spc_variables.vvspc, vvspc1, vvspc2.
void spc_json_wellcons(JsonDocument& json, int& err);

namespace species_input {

// The species name (names list, 14 characters) without trailing blanks.
std::string name_of(int species);

// With consoleprint "YES": a banner line (`blanks` blanks, "- " and the
// title) and an empty line.
void banner(int blanks, std::string_view title);

// A required real: a missing one prints `missing` (or the pending document
// error) and sets err; a found one outside `range` is reported with its path.
// Returns whether the value is usable.
bool read_real(JsonDocument& json, const std::string& path, std::string_view missing, double& value,
               const ValueRange& range, int& err);
// A required integer, likewise.
bool read_integer(JsonDocument& json, const std::string& path, std::string_view missing, int& value,
                  int& err);
// A required list of reals, likewise: every value in `range`.
bool read_list(JsonDocument& json, const std::string& path, std::string_view missing,
               Array<double, 1>& values, const ValueRange& range, int& err);

// A list read from `path` must rise strictly (a table's abscissae).
bool check_rising(const std::string& path, const Array<double, 1>& values, int& err);
// A list must hold exactly `expected` values, those of the list at `reference`.
bool check_length(const std::string& path, const Array<double, 1>& values, int expected,
                  const std::string& reference, int& err);
// A phase index must name a phase (1 .. n_phases).
bool check_phase(const std::string& path, int phase, int& err);
// Whether the entry at `path` is there; nothing when the document holds a
// fault, which is printed and counted in `err`.
std::optional<bool> entry_found(JsonDocument& json, const std::string& path, int& err);

// Element count of a list that may be absent.
inline int length(const Array<double, 1>& a) {
  return a.allocated() ? a.size(1) : 0;
}

}  // namespace species_input

}  // namespace fimres
