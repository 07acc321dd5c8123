// The compositional block of the restart file: nnoc + 3 block-array records
// in internal units,
//   1            oil pressure press_phase_k(1, ·), bar
//   1 + i        moles of component i per bulk volume mol_i_k(i, ·), mol/m3,
//                i = 1..nnoc + 1 (water last)
//   nnoc + 3     temperature temperature_k, K
// Only these primary values are kept; the property updates that follow the
// reading rebuild every other quantity from them.
#pragma once

#include <ostream>

#include "core/restart_record.hpp"

namespace fimres {

// Writes the block to the open restart file (numimp is 0 on entry).
void cmp_print_restart(std::ostream& out);

// Reads the block into level n, prepares the equation-of-state data the
// initial conditions would have prepared, and copies level n onto level k.
void cmp_restart_data(RestartUnit& unit);

}  // namespace fimres
