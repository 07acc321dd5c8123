// The energy balance of a converged step (htm_energy_balance, one of the
// driver's steps in htm_steps.hpp, stores its error in ieb and prints a
// table when the error is large).
#pragma once

#include "core/convergence_measures.hpp"

namespace fimres {

// The balance of one step, internal units (J).
struct EnergyBalance {
  // Unit of `error`: a fraction ("Percentage") or joules ("Energy").
  enum class Label { percentage, energy };
  Label label = Label::energy;
  double error = 0.0;      // the error measure chosen by the rules below
  double change = 0.0;     // energy in place at the end minus at the start of the step
  double sources = 0.0;    // energy in (wells, heat gained, reactions) plus energy out (<= 0)
  double heat_loss = 0.0;  // heat exchanged with the rock around the reservoir (< 0 lost)
  double in = 0.0;         // the sources' share that entered (>= 0)
  double out = 0.0;        // the sources' share that left (<= 0)
  double in_place = 0.0;   // energy in place at the end of the step
  // The error as a fraction whatever the label: the step log's IEB [%]
  // column. An "Energy" error (joules) is divided by the larger of |dE|,
  // |S| and 1 J, so a mismatch of a fraction of a joule in a step that moves
  // gigajoules reads as the tiny fraction it is, not as joules shown as %.
  double relative = 0.0;
};

// The balance of the step just converged. Energy in place: bulk volume times
// (phase amounts x phase internal energies + rock internal energy x rock
// amount) at level k and at level n. Sources: per block, the perforation
// enthalpy rates times dt go in when the block's net molar rate is positive
// and out when it is negative; the heat-loss rate and the reaction heat times
// dt go in or out by their sign. The error, in this order of tests:
//   |S| < 0.001 J: |dE / E0| (fraction), or |E1| (J) when E0 is 0;
//   |dE| >= 0.001 J: |dE - S| (J) when below 1 J, else |1 - dE / S| (fraction);
//   |out| >= 0.001 J: |S / out| (fraction);
//   otherwise |in| (J).
// `relative` is the error as a fraction (see above); ieb holds it.
// reads: cmp.phase_mol_k/_n, htm.mol_ph_u_k/_n, sha.mol_rock, sha.vb, sha.dt,
//        cmp.phase_mol_rate_k, htm.phase_enthalpy_rate_k, htm.heat_loss_ob_k, htm.htm_rxn_heat_k
EnergyBalance htm_step_energy_balance();

// The energy part of the balance test of a converged iterate: the account
// above as a StepBalance (rounding floor 1e-3 J).
BalanceVerdict htm_balance_test();

}  // namespace fimres
