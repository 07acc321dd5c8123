#include "compositional/cmp_material_balance.hpp"

#include <cmath>

#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

// Below this many moles a flow, a change or an amount counts as none.
constexpr double no_moles = 1e-10;
// A mismatch between change and net inflow below this many moles is reported
// as it is; a larger one relative to the net inflow.
constexpr double small_mismatch = 0.001;

// Moles of one component over the step, summed over the active blocks.
struct ComponentSums {
  double in = 0.0;   // mol entering (positive rates and sources)
  double out = 0.0;  // mol leaving (negative rates and sinks), <= 0
  double mk = 0.0;   // mol in place at the converged iterate
  double mn = 0.0;   // mol in place at the old level
  // mk - mn, summed cell by cell: the change of a large amount in place is
  // taken where it happens, before the totals' rounding (about 1e-16 of
  // everything in place) can swamp a balance that closes to much less.
  double change = 0.0;
};

ComponentSums component_sums(int k) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  ComponentSums s;
  auto add_flow = [&s](double moles) {
    if (moles > 0.0) {
      s.in += moles;
    } else if (moles < 0.0) {
      s.out += moles;
    }
  };
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    add_flow(cmp.mol_comp_rate_k(k, c) * sha.dt);
    add_flow(sha.vb(c) * cmp.gen_comp_rate_k(k, c) * sha.dt);
    s.mk += cmp.mol_i_k(k, c) * sha.vb(c);
    s.mn += cmp.mol_i_n(k, c) * sha.vb(c);
    s.change += (cmp.mol_i_k(k, c) - cmp.mol_i_n(k, c)) * sha.vb(c);
  }
  return s;
}

double imbalance(const ComponentSums& s) {
  const double change = s.change;
  const double net_inflow = s.in + s.out;
  if (std::abs(net_inflow) < no_moles) return s.mn >= no_moles ? change / s.mn : s.mk;
  if (std::abs(change) < no_moles) return std::abs(s.out) < no_moles ? s.in : net_inflow / s.out;
  const double mismatch = change - net_inflow;
  if (std::abs(mismatch) < small_mismatch) return mismatch;
  // The relative miss (F - A) / F: a change of the wrong sign (moles in place
  // growing while the wells took them out) is a miss of more than 1, never a
  // balance.
  return 1.0 - change / net_inflow;
}

}  // namespace

void cmp_material_balance() {
  auto& cmp = cmp_variables;
  cmp.imb.fill(0.0);
  for (int k = 1; k <= cmp.nnoc + 1; ++k) cmp.imb(k) = std::abs(imbalance(component_sums(k)));
}

}  // namespace fimres
