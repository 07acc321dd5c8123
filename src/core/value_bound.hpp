// The bound on the magnitude of every number the program reads from a case
// or a restart file.
#pragma once

namespace fimres {

// The bound itself is excluded (a value must lie strictly below it). Values
// are converted to internal units by factors below 1e5 and then multiplied
// and squared in the equations; at this bound they would overflow the
// arithmetic (or come back as infinities) long before any result is written.
inline constexpr double largest_case_value = 1e30;

}  // namespace fimres
