// Sizing of the black-oil state for a run that keeps the black-oil equations.
#pragma once

namespace fimres {

// Sets neqbom to 3 and creates every array of bom_variables, zeroed, with the
// per-well bhfp of the compositional state. Runs once, in place of the
// pseudo-compositional sizing; an array that already exists stops the run.
void bom_dim_variables();

}  // namespace fimres
