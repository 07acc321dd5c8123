// Pieces shared by the black-oil (json_initcond.cpp) and compositional
// (json_initcond_cmp.cpp) readers of section "initcond".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/array.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_generic_error.hpp"

namespace fimres {

// Reads the property object initcond.<name> ("CONS", "KVAR" or "ALL") into
// the interior positions of `values` (ni, nj, nk), created by the caller;
// the ghost positions keep what they hold. Values outside `range` (in the
// case's units) are reported. No unit conversion: the caller converts.
void read_cond(JsonDocument& json, std::string_view name, int& err, Array<double, 3>& values,
               int ni, int nj, int nk, const ValueRange& range = value_range::finite);

// The compositional data of the section, after json_initcond.
void json_cmp_initcond(JsonDocument& json, int& err);

namespace initcond_input {

// The list of numbers at `path`. A list holding fewer than `expected` numbers
// (with `exact`, any other count) is a case error naming the path and both
// counts; an absent list counts as empty. A value that is not a list of
// numbers was reported by the lookup. The list comes back as read, empty
// after a reported type fault; callers take at most its first `expected`
// numbers. `form`, when given, says at the end of the fault line why
// `expected` numbers are wanted.
Array<double, 1> read_numbers(JsonDocument& json, const std::string& path, int expected, bool exact,
                              int& err, std::string_view form = {});

int list_size(const Array<double, 1>& values);

// One number of a flow unit of the equilibrium methods: its key, where it
// goes, its range in the case's units and its conversion to internal units,
// value / divisor * factor.
struct UnitValue {
  std::string_view key;
  Array<double, 1>* values;
  ValueRange range;
  double divisor;
  double factor;
};

// Reads initcond.flowunits.<u>.gzso and .wzso ("YES" or "NOT") and the
// `numbers` of every flow unit u = 1..nfunit into arrays of nfunit entries
// created here, each required and checked, then converts every number by
// its conversion. Returns false when a fault was reported.
bool read_flow_unit_values(JsonDocument& json, const std::vector<UnitValue>& numbers, int& err);

// ---- Shared with the keyword reader (keyword_case/kw_initcond.cpp) ----------

// The numbers of a flow unit of the black-oil "GRAVCAPEQU": reference
// pressure and depth, gas-oil and water-oil contacts.
std::vector<UnitValue> black_oil_equilibrium_values();

// Every entry of `number.values` to internal units.
void convert_unit_values(const UnitValue& number);

// The block state to internal units once read: oil pressures to bar and,
// in compositional cases, temperatures to kelvin.
void convert_block_state();

}  // namespace initcond_input

}  // namespace fimres
