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
// without a word, so it is refused. The bounds are rounded outwards to two
// decimals of the work unit, the figures the fault line prints. With the
// second package, whose enthalpies come from its equation of state and
// heat-capacity polynomials, every temperature above absolute zero. The rule
// text lives until the next call.
// reads: cmp.eosversion, cmp.temperconv
ValueRange injection_temperature_range();

}  // namespace fimres
