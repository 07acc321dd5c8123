// State of the ECLIPSE-format export of black-oil runs.
#pragma once

#include "common/array.hpp"

namespace fimres {

struct eclipse_translator_variables_t {
  // (2*nx, 2*ny) top depth of the top layer, four corner entries per column:
  // column (i, j) of the padded grid fills (2i-3, 2j-3), (2i-2, 2j-3),
  // (2i-3, 2j-2) and (2i-2, 2j-2). Work length unit for structured grids
  // (taken before the reader converts), metres for "CORNERPOINT".
  Array<double, 2> depth_first_layer;
};

inline eclipse_translator_variables_t eclipse_translator_variables;

}  // namespace fimres
