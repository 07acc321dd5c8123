// Start-up of the chemical species model.
#pragma once

namespace fimres {

void spc_initial_conditions();  // initial species state
void spc_fdjr_init_seq();       // one Jacobian per sequentially solved species

}  // namespace fimres
