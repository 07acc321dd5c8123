// Working state of the driver's own procedures (rank 0), kept between calls
// so that the loops allocate nothing once the sizes are known.
#pragma once

#include "common/array.hpp"

namespace fimres {

struct driver_variables_t {
  // The rows of one model, copied out of a residual callback's flux (neq
  // rows by n_faces columns) into a contiguous (rows, n_faces) array for the
  // model and copied back after it wrote them (residual_callbacks.cpp).
  Array<double, 2> model_rows;
};

inline driver_variables_t driver_variables;

}  // namespace fimres
