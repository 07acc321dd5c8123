// The compositional block of the restart file: nnoc + 3 block-array records
// in internal units,
//   1            oil pressure press_phase_k(1, ·), bar
//   1 + i        moles of component i per bulk volume mol_i_k(i, ·), mol/m3,
//                i = 1..nnoc + 1 (water last)
//   nnoc + 3     temperature temperature_k, K
// Only these primary values are kept; the property updates that follow the
// reading rebuild every other quantity from them.
//
// The compositional part of the well record that ends the file on the
// compositional route (the driver's well record puts the species and add-on
// parts after it): what the well tables and the JSON well series carry, so a
// resumed run goes on with them (internal units):
//   bhfp(w) bar, bhft(w) K,
//   per fluid phase p: ph_sc_well_rate, ph_rc_well_rate (m3/s),
//                      ph_sc_well_ac, ph_rc_well_ac (m3),
//   per component c:   cm_well_rate (mol/s), cm_well_ac (mol),
//   per phase p, within it per component c: cmperph_well_rate (mol/s),
//                      stream_comp,
//   per fluid phase p: api, ph_visc_sc (bar s), ph_massden_sc (kg/m3).
#pragma once

#include <ostream>

#include "core/restart_record.hpp"

namespace fimres {

// Writes the block to the open restart file (numimp is 0 on entry).
void cmp_print_restart(std::ostream& out);

// Reads the block into level n, prepares the equation-of-state data the
// initial conditions would have prepared, and copies level n onto level k.
void cmp_restart_data(RestartUnit& unit);

// Appends well w's values of the well record, in the order listed above
// (2 + 7 * fluid phases + 2 * components + 2 * components * fluid phases).
void cmp_well_record_values(int w, WellRecordValues& values);

}  // namespace fimres
