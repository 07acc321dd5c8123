// The injection temperatures (`injt`) a thermal case may give, shared by the
// JSON and keyword well readers.
#pragma once

#include "json_case/json_generic_error.hpp"

namespace fimres {

// The range of an injector's `injt`, in the work temperature unit, for the
// fluid description read so far. With the first equation-of-state package
// (eosversion "1", the keyword files' only one) the water enthalpies come
// from the steam table, which covers 280.13 K to 647.29 K and holds its end
// rows outside: a temperature beyond would be replaced by the table's end
// without a word, so it is refused. With the second package the water is
// the cubic equation of state's, whose vapour-pressure correlation starts at
// water's triple point (273.16 K), and the isenthalpic flash places a
// block's enthalpy at temperatures up to 1000 K, which a hotter stream would
// carry a block beyond: 273.16 K to 1000 K. The bounds are rounded outwards
// to two decimals of the work unit, the figures the fault line prints. The
// rule text lives until the next call.
// reads: cmp.eosversion, cmp.temperconv
ValueRange injection_temperature_range();

}  // namespace fimres
