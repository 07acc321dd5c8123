// Initial state of the compositional model and of black-oil cases, which
// start through the pseudo-compositional route.
#pragma once

namespace fimres {

void cmp_initial_conditions();   // compositional equilibrium or given property arrays
void pcmp_initial_conditions();  // black-oil case: sets eosmodel "PCMP" and flowmodel "CMP"

}  // namespace fimres
