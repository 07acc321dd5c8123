// What the start-up decides about the flux correction on a corner-point
// mesh, before any of its set-up is built (rank 0).
#pragma once

namespace fimres {

// With the switch on (flux_correction.correction_type, copied from the
// mesh): a mesh with fewer than three cells along an axis has no 27-cell
// windows, so the correction is turned off ("NONE" in both copies of the
// switch) with a warning naming the axes; a run that does not keep the
// black-oil equations (flowmodel other than "BOM" after the initialisation)
// has no face mobilities or head stencil, so it is refused: a case error
// naming the switch and the flow model, on every rank.
void check_correction_switch();

}  // namespace fimres
