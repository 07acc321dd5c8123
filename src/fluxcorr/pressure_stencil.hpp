// The phase-head stencil of the flux correction: for every real cell of the
// corner-point mesh, the oil, gas and water heads of the 27 cells of its
// window (stencil_window.hpp), in slot order, in
// correction_stencils.pressure_stencil. The black-oil property evaluation
// refreshes it through set_pressure_stencil (declared in flux_correction.hpp)
// each time it has the heads of every block.
#pragma once

#include "common/array.hpp"
#include "fluxcorr/flux_correction.hpp"

namespace fimres {

// Fills the stencil of every real cell on a first or last layer of at least
// one axis with the heads at the window's padded linear positions (oil,
// gas, water), as given. Called by set_pressure_stencil once the stencil
// exists.
void corner_pressure_stencil(const Array<double, 1>& hon, const Array<double, 1>& hgn,
                             const Array<double, 1>& hwn);

}  // namespace fimres
