// Component material balance of an accepted time step: how well each
// component's moles in place agree with what the wells (and any source term)
// moved during the step. Every process, once per converged step; where the
// blocks are spread each process sums its own blocks and the partial sums
// are added in rank order, the same numbers on every process.
#pragma once

#include <vector>

#include "core/convergence_measures.hpp"

namespace fimres {

// The account of every component k = 1..nnoc+1 (entry k − 1) over the step
// just solved, in mol: perforation rates and generation terms of level k
// times dt (in > 0, out < 0), the change of the moles in place summed cell
// by cell, the moles in place at level k. What every component residual of
// the iterate sums to, times dt. Collective.
// reads: sha.nb, sha.idv, sha.vb, sha.dt, cmp.mol_comp_rate_k, cmp.gen_comp_rate_k,
//        cmp.mol_i_k, cmp.mol_i_n
std::vector<StepBalance> cmp_component_balances();

// The balance test of a converged iterate: every component's account closes
// (StepBalance::closes); otherwise the component of the largest miss.
// reads: as cmp_component_balances, cmp.nnoc, cmp.cm_name
BalanceVerdict cmp_balance_test();

// Fills cmp_variables.imb(k), k = 1..nnoc+1, with a non-negative imbalance
// (0 = perfect balance). With A = Mk - Mn the change of the moles in place
// over the active blocks and F = In + Out the net inflow of the step (In the
// positive, Out the negative perforation rates and generation terms times
// dt), the first case that applies gives:
//   |F| < 1e-10   A / Mn, or Mk when Mn < 1e-10 (no net flow);
//   |A| < 1e-10   In when |Out| < 1e-10, else F / Out (no change in place);
//   otherwise     D = A - F when |D| < 0.001, else the relative miss
//                 |1 - A / F| = |F - A| / |F|.
void cmp_material_balance();

}  // namespace fimres
