// Initial state of the thermal model.
#pragma once

namespace fimres {

// Builds the steam table, then derives every active block's thermal state
// from the compositional initial state at level n: an "ISTH" flash at the
// block's oil pressure and temperature (whatever the formulation, so that an
// "ISH" run starts from the enthalpy of its initial temperatures) gives the
// molar and phase enthalpies, the total enthalpy per bulk volume and the
// internal energies; level k's total enthalpy is level n's. Heat loss has
// not started anywhere; the surroundings of each block are at initial_tob,
// or at the block's own initial temperature when initial_tob is 0.
// reads: cmp.mol_i_n, cmp.press_phase_n, cmp.temperature_n, cmp.phase_mol_den_n, sha.funit,
//        htm.initial_tob
// writes: htm.total_molar_enth_n, htm.total_h_n, htm.total_h_k, htm.mol_ph_h_n, htm.mol_ph_u_n,
//         the heat-loss state (htm.ob_*)
void htm_initial_conditions();

// The thermal initial state of the pseudo-compositional route: there is
// none to set (no black-oil case carries the energy balance).
void htm_pcmp_initial_conditions();

}  // namespace fimres
