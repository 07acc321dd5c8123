#include "compositional/cmp_material_balance.hpp"

#include <cmath>
#include <vector>

#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/block_partition.hpp"

namespace fimres {

namespace {

// Below this many moles a flow, a change or an amount counts as none.
constexpr double no_moles = 1e-10;
// A mismatch between change and net inflow below this many moles is reported
// as it is; a larger one relative to the net inflow.
constexpr double small_mismatch = 0.001;

}  // namespace

std::vector<StepBalance> cmp_component_balances() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const int ncomp = cmp.nnoc + 1;
  std::vector<StepBalance> balances(static_cast<std::size_t>(ncomp));
  for (int k = 1; k <= ncomp; ++k) {
    StepBalance& s = balances[static_cast<std::size_t>(k - 1)];
    auto add_flow = [&s](double moles) {
      if (moles > 0.0) {
        s.in += moles;
      } else if (moles < 0.0) {
        s.out += moles;
      }
    };
    for (int b = 1; b <= sha.nb; ++b) {
      if (!partition::evaluates(b)) continue;  // each process sums its own blocks
      const int c = sha.idv(b);
      add_flow(cmp.mol_comp_rate_k(k, c) * sha.dt);
      add_flow(sha.vb(c) * cmp.gen_comp_rate_k(k, c) * sha.dt);
      s.in_place += cmp.mol_i_k(k, c) * sha.vb(c);
      // The change of a large amount in place is taken cell by cell, where it
      // happens, before the totals' rounding (about 1e-16 of everything in
      // place) can swamp a balance that closes to much less.
      s.change += (cmp.mol_i_k(k, c) - cmp.mol_i_n(k, c)) * sha.vb(c);
    }
  }
  // Every process's sums, added in rank order.
  std::vector<double> sums;
  sums.reserve(4 * balances.size());
  for (const StepBalance& s : balances)
    sums.insert(sums.end(), {s.in, s.out, s.in_place, s.change});
  partition::sum_over_processes(sums);
  // The reservoir's whole content, in moles of every component.
  double moles = 0.0;
  for (std::size_t k = 0; k < balances.size(); ++k) {
    StepBalance& s = balances[k];
    s.in = sums[4 * k];
    s.out = sums[4 * k + 1];
    s.in_place = sums[4 * k + 2];
    s.change = sums[4 * k + 3];
    s.floor = no_moles;
    moles += std::abs(s.in_place);
  }
  for (StepBalance& s : balances) s.content = moles;
  return balances;
}

BalanceVerdict cmp_balance_test() {
  const auto& cmp = cmp_variables;
  const std::vector<StepBalance> balances = cmp_component_balances();
  BalanceVerdict verdict;
  for (int k = 1; k <= cmp.nnoc + 1; ++k) {
    judge_balance(verdict, "component " + std::string(trim_right(cmp.cm_name(k))),
                  balances[static_cast<std::size_t>(k - 1)]);
  }
  return verdict;
}

namespace {

double imbalance(const StepBalance& s) {
  const double change = s.change;
  const double net_inflow = s.in + s.out;
  // Moles in place at the start of the step.
  const double mn = s.in_place - change;
  if (std::abs(net_inflow) < no_moles) return mn >= no_moles ? change / mn : s.in_place;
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
  const std::vector<StepBalance> balances = cmp_component_balances();
  for (int k = 1; k <= cmp.nnoc + 1; ++k)
    cmp.imb(k) = std::abs(imbalance(balances[static_cast<std::size_t>(k - 1)]));
}

}  // namespace fimres
