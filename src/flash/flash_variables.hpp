// State of the phase-equilibrium package (module flash_variables). Holds the
// flash controls that the compositional PVT section reads for the second
// equation-of-state version; the fluid, the results and the work arrays join
// as the package is built. Tests reset it with `flash_variables::state = {};`.
#pragma once

#include "common/array.hpp"

namespace fimres::flash_variables {

struct flash_variables_t {
  // Initial K-value sets of the stability test: "numberOfKvalues" of the case
  // (6 when absent) for version "2"; the fluid set-up adjusts it.
  int numberofkvalues = 0;
  // (2) stability-test tolerances: substitution stage, then quasi-Newton stage.
  Array<double, 1> tolstability = two_values(1e-3, 1e-8);
  // (2) phase-equilibrium tolerances: first stage, then the final one.
  Array<double, 1> tolequilibria = two_values(1e-5, 1e-12);

  static Array<double, 1> two_values(double first, double second) {
    Array<double, 1> values(2);
    values(1) = first;
    values(2) = second;
    return values;
  }
};

inline flash_variables_t state;

}  // namespace fimres::flash_variables
