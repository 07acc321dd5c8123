// The size of the main linear system, from the grid and the active models.
#pragma once

#include "driver/model_setup.hpp"

namespace fimres {

// Unknowns (and equations) per active block of the main system: the flow
// model's, then the thermal and the coupled species or add-on ones; 0 for a
// flow model other than "BOM" and "CMP". Valid once the models are sized.
int unknowns_per_block();

// The main system numbers its unknowns and its Jacobian's entries with int,
// as PETSc's PetscInt is 32 bits here. A case whose grid and models give
// more than 2147483647 of either (or, in base-case mode, more padded cells
// times the black-oil unknowns than that, for the second pass's Jacobian)
// cannot be solved: it is refused with exit status 1 and one line naming the
// counts and the keys that set them. Called once the models are sized,
// before the initial state is set and before any result file is written.
// `sizing` says which route a black-oil case was sized for (its flow model
// turns "CMP" only when the pseudo-compositional route sets it up).
void check_system_size(BlackOilSizing sizing);

}  // namespace fimres
