// Shared fault reports of the case-file section readers.
#pragma once

#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "common/array.hpp"
#include "core/value_bound.hpp"
#include "json_case/json_document.hpp"

namespace fimres {

// One fault line of a case-section reader: printed as a free-format line, and
// the error flag set; the reading goes on.
void report_fault(std::string_view line, int& err);

// A required value at `path` that a lookup did not give: when it is missing,
// the reader's own message with the key path after it ("PVT TABLE element
// missing (pvtmodel...pvttable.ug)"); a pending document error is printed in
// its place; a value of the wrong type (reported by the lookup) prints
// nothing more. Each sets `err`.
void report_missing_key(JsonDocument& json, std::string_view message, std::string_view path,
                        int& err);

// The interval a case value must lie in; `rule` says it in words for the
// fault line. Every range also requires a finite value of magnitude below
// largest_case_value.
struct ValueRange {
  double low = -std::numeric_limits<double>::infinity();
  bool low_open = false;  // the lower end itself is excluded
  double high = std::numeric_limits<double>::infinity();
  bool high_open = false;  // the upper end itself is excluded
  std::string_view rule;

  bool holds(double value) const;
  // The rule `value` breaks, in words; empty when it holds.
  std::string_view broken_rule(double value) const;
};

namespace value_range {
inline constexpr double inf = std::numeric_limits<double>::infinity();
inline constexpr ValueRange finite{-inf, false, inf, false, "must be a finite number"};
inline constexpr ValueRange positive{0.0, true, inf, false, "must be positive"};
inline constexpr ValueRange non_negative{0.0, false, inf, false, "must not be negative"};
// A count of iterations, sets or points that must do something.
inline constexpr ValueRange at_least_one{1.0, false, inf, false, "must be at least 1"};
// The Newton iteration limit of a step: the iterations are counted in an int
// up to one past it (itmax + 1 is also the default of save_flash).
inline constexpr ValueRange iteration_limit{
    1.0, false, 2147483646.0, false,
    "must lie in [1, 2147483646] (the iterations are counted to itmax + 1 in an int)"};
// The largest growth of the step from one step to the next: a factor of 1 or
// less would shrink every step towards zero.
inline constexpr ValueRange growth_factor{1.0, true, inf, false, "must be above 1"};
inline constexpr ValueRange fraction{0.0, false, 1.0, false, "must lie in [0, 1]"};
// Porosity of an active block; 0 makes a block inactive and is taken before.
inline constexpr ValueRange porosity{0.0, true, 1.0, false, "must lie in (0, 1]"};
// A temperature in kelvin, after conversion from the work unit.
inline constexpr ValueRange absolute_temperature{0.0, true, inf, false,
                                                 "must lie above absolute zero"};
// A binary interaction coefficient k of two components: their attraction
// is (1 - k) times the geometric mean of their own, which k in [-1, 1] keeps
// between 0 and twice that mean, so the mixture's attraction can never turn
// negative.
inline constexpr ValueRange interaction_coefficient{-1.0, false, 1.0, false, "must lie in [-1, 1]"};
}  // namespace value_range

// Shortest text that reads back as the same number ("30", "0.25", "-1e+20").
std::string case_number_text(double value);

// The range check of every section reader: a value outside `range` (a value
// that is not finite included) prints "<path> is <value>: <rule>" and sets
// `err`. `path` names the key and its position ("reservoir.mesh.dk.value(2)").
// Returns whether the value is in range; a reader does nothing further with a
// refused value.
bool check_range(std::string_view path, double value, const ValueRange& range, int& err);

// The same for every element of a list read from `path`: the first element
// out of range is reported as "<path>(m) is <value>: <rule>", followed by the
// number of such elements when there are more. Returns whether all are in range.
bool check_list_range(std::string_view path, const Array<double, 1>& values,
                      const ValueRange& range, int& err);

// The check of a keyword-valued key: a value that is none of `allowed`
// (compared ignoring trailing blanks, case significant) prints
// "<path> \"<value>\" is not one of \"A\", \"B\"" and sets `err`.
bool check_keyword(std::string_view path, std::string_view value,
                   std::initializer_list<std::string_view> allowed, int& err);

// The report after a lookup of `path` that gave nothing: the value's own line
// `missing` when it is missing (followed by the path when it does not name
// it), a pending document error in its place, and nothing more for a value
// of the wrong type (reported by the lookup). Each sets `err`.
void report_absent(JsonDocument& json, std::string_view path, std::string_view missing, int& err);

// The report after one value lookup. `failed` is the document's error state
// taken right after the lookup. A document error is printed (which clears it)
// and sets `err`; otherwise a required value that was not found prints
// "<name> object not Found" (the name's trailing blanks kept), followed by
// " (<path>)" when `path` is given, and sets `err`.
void json_reading_error(JsonDocument& json, bool failed, int& err, bool required, bool found,
                        std::string_view name, std::string_view path = {});

// The check of one polymer property array of the species model: its length
// against the reference concentrations, flow behaviour indices below 1, and
// reference concentrations in increasing order. Each fault prints one line and
// sets `err`. With `path` (the list's key path) and `reference` (the key
// path of the list it is counted against), each line names them and the
// values at fault: "... not consistent with solution_concentration_sol_conc
// object size (<path> holds 3 values, <reference> 4)".
void spc_json_pol_error(const Array<double, 1>& values, int expected, std::string_view name,
                        int& err, std::string_view path = {}, std::string_view reference = {});

}  // namespace fimres
