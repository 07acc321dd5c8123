// Jacobian objects of the Newton iteration.
#pragma once

namespace fimres::fdjr_type {

// Builds the main Jacobian from the equation count and the grid numbering
// of the shared state.
void fdjr_init();

}  // namespace fimres::fdjr_type
