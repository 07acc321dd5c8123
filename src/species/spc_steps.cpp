#include "species/spc_steps.hpp"

#include <cmath>

#include "common/stop.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "species/characterization.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

// Per species: the change of the amount in place over the step against what
// the wells, the phase transfers, dissolution and degradation put in and took
// out, each counted as the residual counts it: the amount in place of a
// polymer's unknown phases is the accessible share 1 − ipv of it, the
// dissolved capacity gained over the step is an amount taken out of the
// phase (vb · solubility_k), and degradation_k is already an amount per
// second. The errors take the place of the component errors in imb, which
// grows to hold one entry per species; an error is |acc / net − 1| (or the
// absolute or relative change where the amounts are too small to divide by).
// reads: spc.x_spc_k, x_spc_n, q_spc_well_k, mol_spc_trans_k, solubility_k, degradation_k,
//        sha.vb, sha.dt   writes: cmp.imb
void spc_material_balance() {
  const auto& spc = spc_variables;
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const auto& ch = characterization::state;
  const int nsp = numerical_control.n_spc;
  const int nph = cmp.n_phases;
  const int nfp = cmp.numfluidphases;
  if (!cmp.imb.allocated() || cmp.imb.size(1) < nsp) cmp.imb.allocate(nsp);
  cmp.imb = 0.0;
  constexpr double small = 0.001;  // an absolute amount in the species amount unit

  for (int i = 1; i <= nsp; ++i) {
    const bool soluble = ch.is_specie_soluble.allocated() && ch.is_specie_soluble(i) != 0;
    const bool degradable = ch.is_specie_degradable.allocated() && ch.is_specie_degradable(i) != 0;
    const auto* polymer = ch.spc_props.allocated()
                              ? dynamic_cast<const characterization::Polymer*>(ch.spc_props(i).p.get())
                              : nullptr;
    double massk = 0.0, massn = 0.0, gin = 0.0, gout = 0.0;
    auto add = [&](double c) { (c > 0.0 ? gin : gout) += c; };
    for (int b = 1; b <= sha.nb; ++b) {
      const int id = sha.idv(b);
      const double vb = sha.vb(id);
      for (int j = 1; j <= nph; ++j) {
        const double a = polymer != nullptr && is_unknown_phase(i, j) ? 1.0 - polymer->ipv : 1.0;
        massk += a * spc.x_spc_k(i, j, id, 1) * vb;
        massn += a * spc.x_spc_n(i, j, id, 1) * vb;
        if (j <= nfp) add(spc.q_spc_well_k(i, j, id, 1) * sha.dt);
        double transfer = 0.0;
        for (int k = 1; k <= nph; ++k) {
          transfer += spc.mol_spc_trans_k(i, j, k, id, 1) - spc.mol_spc_trans_k(i, k, j, id, 1);
        }
        add(vb * transfer * sha.dt);
        if (soluble && j == spc.ref_phase(i)) add(-vb * spc.solubility_k(i, id));
        if (degradable) add(spc.degradation_k(i, j, id) * sha.dt);
      }
    }
    const double acc = massk - massn;
    const double net = gin + gout;
    double error = 0.0;
    if (std::abs(net) < small) {
      error = massn >= small ? acc / massn : massk;
    } else if (std::abs(acc - net) < small) {
      error = acc - net;
    } else {
      error = 1.0 - acc / net;
    }
    cmp.imb(i) = std::abs(error);
  }
}

// The flow modifiers of the species: none yet, so the block keeps its
// values, with no generation and no reaction heat.
void spc_properties(char, int, int, std::span<const double>, std::span<double>, double&, double&,
                    double&, double&, double&, double&, std::span<double>, double, double,
                    const Array<double, 2>&, std::span<const double>, std::span<double> gen,
                    double& rxn_heat) {
  for (double& g : gen) g = 0.0;
  rxn_heat = 0.0;
}


}  // namespace fimres
