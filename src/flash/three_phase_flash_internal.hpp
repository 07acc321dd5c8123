// Pieces shared by the two three-phase flashes (three_phase_flash.cpp and
// three_phase_free_water.cpp); not part of the package's interface.
#pragma once

#include <cmath>
#include <limits>

#include "common/array.hpp"
#include "flash/flash_iteration.hpp"
#include "flash/flash_variables.hpp"
#include "flash/three_phase_flash.hpp"

namespace fimres::three_phase_flash::detail {

using flash_iteration::eps;
using flash_iteration::k_capped;
using flash_iteration::largest_difference;
using flash_iteration::lnk_cap;
using flash_iteration::same_fractions;
using flash_iteration::same_phase_lnk2;
using flash_iteration::size_to;
using flash_iteration::tiny;

// Copy of every member of the working split into a caller's record.
inline void copy_split(const flash_variables::Materialbalance& from,
                       flash_variables::Materialbalance& to) {
  if (&from == &to) return;
  to.x = from.x;
  to.y = from.y;
  to.w = from.w;
  to.beta = from.beta;
  to.corrected = from.corrected;
  to.converged = from.converged;
}

// Alternate secant on the map G over the three-phase working arrays (see
// flash_iteration::alternate_secant).
template <class First, class Later>
void alternate_secant(First first, Later later, const Array<double, 1>& x0, double tol,
                      double& error, int& iterations, Array<double, 1>& out, bool& converged) {
  flash_iteration::alternate_secant(state, first, later, x0, tol, error, iterations, out,
                                    converged);
}

}  // namespace fimres::three_phase_flash::detail
