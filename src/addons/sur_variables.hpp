// State of the surfactant model. Holds what the rest of the program reads of
// it so far; the model's own arrays join as the model is built.
#pragma once

#include "common/array.hpp"

namespace fimres {

struct sur_variables_t {
  // (cell) fraction 0..1, blending of the two water-oil table sets in kow_int:
  // 0 the first set, 1 the second. Sized and zeroed by the surfactant sizing.
  Array<double, 1> fxn;
  Array<double, 1> xswk;  // (cell) surfactant concentration in water (read by the debug dump)
};

inline sur_variables_t sur_variables;

}  // namespace fimres
