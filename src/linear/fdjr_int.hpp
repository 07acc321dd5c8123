// The older Jacobian module of the black-oil equations. Holds, so
// far, only what the rest of the program reads of it.
#pragma once

#include "common/array.hpp"

namespace fimres::fdjr_int {

// Newton step of the last black-oil iteration, neq entries per active block
// (pressure, gas saturation, water saturation): read by message("ERROR_NCUTS").
inline Array<double, 1> dk;

}  // namespace fimres::fdjr_int
