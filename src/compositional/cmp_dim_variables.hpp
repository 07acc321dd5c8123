// Sizing of the compositional state and its time-level copy, and the unit
// factors of compositional quantities.
#pragma once

namespace fimres {

// The factors of compositional quantities of cmp_variables (temperconv,
// mwconv, crivolconv, iftconv) for the work unit system of
// sha_variables.workunits; another name leaves them as they were. The case
// readers call it right after conversion_factors.
void cmp_conversion_factors();

// Sets neqcmp = nnoc + 2 and the gas constant and standard conditions, and
// creates every array of the compositional state, zeroed, together with the
// twelve rock and well arrays of bom_variables that every flow model shares,
// the phase enthalpies of htm_variables and the shear-rate work array of
// sha_variables. Runs once; an array that already exists stops the run.
void cmp_dim_variables();

// Accepts a converged step: copies the oil pressure, the component moles and
// the temperature of every cell from level k onto level n. The other level-n
// values are recomputed from these at the start of the next step.
void cmp_update_solution();

}  // namespace fimres
