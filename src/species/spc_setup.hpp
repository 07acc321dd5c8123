// Start-up of the chemical species model.
#pragma once

namespace fimres {

// Counts the species unknowns (neqperspc, neqspc) and creates the species
// arrays, all zero. Needs the species configuration of the case and the
// phase, face, cell and well counts.
void spc_dim_variables();
void spc_initial_conditions();  // initial species state
void spc_fdjr_init_seq();       // one Jacobian per sequentially solved species

}  // namespace fimres
