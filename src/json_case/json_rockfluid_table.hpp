// Reader of one rock-fluid description of the JSON case file.
//
// A description is an object "rockfluid" under a path prefix chosen by the
// caller: the rock-fluid section reads its systems with the prefixes "" and
// "rockfluid.", the species model its relative-permeability modifiers with
// their own. It holds, per flow unit, either gas-oil and water-oil tables
// ("TAB") or Corey parameters ("COREY").
#pragma once

#include <string>
#include <string_view>

#include "common/array.hpp"
#include "json_case/json_document.hpp"

namespace fimres {

// Intervals of the table into which a Corey description is tabulated: the
// saturation span of each table is cut at its end points, and every stretch
// between them gets its share of these intervals (at least one), so a table
// has about 21 rows. The rows lie on the curves; linear interpolation between
// them stays within about 1e-3 in kr of the curves for exponents up to 2.
inline constexpr int corey_table_intervals = 20;

// Reads the description "<prefix>rockfluid" (trailing blanks of the prefix
// dropped). The outputs are created by the call (a caller releases what they
// held before):
// - model: the first 5 characters of the "type" text, blank-padded;
// - outnkrgo, outnkrwo (unit): rows of each unit's gas-oil and water-oil
//   table, 0 where no table was read;
// - outvsg, outvkrg, outvkrog, outvpcgo and outvsw, outvkrw, outvkrow,
//   outvpcow (unit, row): the tables, capillary pressures in bar, rows past a
//   unit's count 0. A "TAB" description gives the tables as read; a "COREY"
//   one gives its curves tabulated at rows that include the end points, with
//   the oil relative permeability exactly 0 from the residual oil on;
// - outparameters (unit, 10, side): the Corey parameters, side 1 gas-oil,
//   side 2 water-oil, the largest capillary pressures (9) in bar.
// Every fault prints one line and sets err to 1; reading goes on.
void json_rockfluid(JsonDocument& json, std::string_view prefix, std::string& model,
                    Array<int, 1>& outnkrgo, Array<double, 2>& outvsg, Array<double, 2>& outvkrg,
                    Array<double, 2>& outvkrog, Array<double, 2>& outvpcgo, Array<int, 1>& outnkrwo,
                    Array<double, 2>& outvsw, Array<double, 2>& outvkrw, Array<double, 2>& outvkrow,
                    Array<double, 2>& outvpcow, Array<double, 3>& outparameters, int& err);

// One rock-fluid system of kind "TAB" made of the first system's tables of
// sha_variables (nkrgo1 .. vpcow1, capillary pressures in bar), as the
// rock-fluid section makes a tabular system: its end points derived from the
// tables and its rf_ tables. For case formats that give tables only.
void derive_single_tabular_system(int& err);

}  // namespace fimres
