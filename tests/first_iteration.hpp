// The set-up of a run from the case in the working directory and the start
// of its first step, up to its first assembly: the properties at the first
// iterate and the corrected fluxes are in place, the main Jacobian is made.
// For tests of one assembly of a real case; they reset the state first.
#pragma once

namespace fimres::test_support {

void first_iteration();

// Moves the first iterate away from equilibrium (pressures varied by up to
// 20 bar and amounts by up to 2 % from block to block, the well unknowns
// raised by 30 bar) and evaluates the properties and corrected fluxes there.
void move_iterate();

}  // namespace fimres::test_support
