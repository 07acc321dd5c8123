#include "species/spc_steps.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/stop.hpp"
#include "compositional/blackoil_tables.hpp"
#include "compositional/rock_fluid.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "species/characterization.hpp"
#include "species/flow_modificators.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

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

// The flow modifiers of every species applied to one block, species by
// species and each list in order, every change made in place. Mode 'K'
// stores a new relative-permeability interpolation factor before each blend
// and keeps the block's generation rates and reaction heat with the iterate;
// mode 'I' blends with the stored factor.
// reads: spc.x_spc_k, spc.spcfxn, characterization::state, sha.fib, the
//        modifier lists   writes: spc.spcfxn ('K'), cmp.gen_comp_rate_k and
//        htm.htm_rxn_heat_k ('K')
void spc_properties(char mode, int unit, int cell, std::span<const double> S,
                    std::span<double> kr, double& /*krog*/, double& /*krow*/, double& kx,
                    double& ky, double& kz, double& phi, std::span<double> mu, double /*P*/,
                    double T, const Array<double, 2>& x, std::span<const double> phase_mol,
                    std::span<double> gen, double& rxn_heat) {
  namespace fm = flow_modificators;
  namespace ch = characterization;
  auto& spc = spc_variables;
  const auto& cmp = cmp_variables;
  for (double& g : gen) g = 0.0;
  rxn_heat = 0.0;

  const auto& lists = fm::state.spcallmodifiers;
  const int nsp = lists.allocated() ? std::min(lists.size(1), numerical_control.n_spc) : 0;
  const int nfp = cmp.numfluidphases;
  const int nph = cmp.n_phases;
  constexpr std::size_t oil = 0, gas = 1, water = 2;  // phase positions in S, kr, mu

  // Set by the last nanoparticle and the last polymer met in species order.
  std::optional<double> mw_species;
  const ch::Polymer* polymer = nullptr;
  std::vector<double> x_species;

  for (int i = 1; i <= nsp; ++i) {
    // The species' amount held on the rock, as the volume fraction of the
    // block it takes for nanoparticles and asphaltenes.
    double m = 0.0;
    for (int j = nfp + 1; j <= nph; ++j) m += spc.x_spc_k(i, j, cell, 1);
    const ch::Specie* species = ch::state.spc_props(i).p.get();
    if (const auto* nano = dynamic_cast<const ch::Nanoparticle*>(species)) {
      m = nano->molar_density > 0.0 ? m / nano->molar_density : 0.0;
      mw_species = nano->molecular_weight;
    } else if (const auto* asph = dynamic_cast<const ch::Asphaltene*>(species)) {
      m = asph->density > 0.0 ? m * asph->molecular_weight / (1000.0 * asph->density) : 0.0;
    } else if (const auto* pol = dynamic_cast<const ch::Polymer*>(species)) {
      polymer = pol;
    }

    const fm::Allmodifiers& list = lists(i);
    for (int slot = 1; slot <= list.count; ++slot) {
      const fm::Property* p = list.modifiers[static_cast<std::size_t>(slot - 1)].p.get();
      if (p == nullptr) continue;
      if (const auto* rel = dynamic_cast<const fm::Spckr*>(p)) {
        if (mode == 'K') fm::krs_spc_int(cell, i, *rel, phi, kx, ky, kz, spc.spcfxn(i, cell));
        double krg = 0.0, krog = 0.0, krw = 0.0, krow = 0.0, krocw = 0.0, kro = 0.0;
        rel->kgokwo_int(unit, S[gas], S[water], krg, krog, krw, krow, krocw);
        cmp_ko_stone(krocw, krg, krog, krw, krow, kro);
        const double f = spc.spcfxn(i, cell);
        kr[oil] = f * kro + (1.0 - f) * kr[oil];
        kr[gas] = f * krg + (1.0 - f) * kr[gas];
        kr[water] = f * krw + (1.0 - f) * kr[water];
      } else if (const auto* por = dynamic_cast<const fm::Spcpor*>(p)) {
        por->porosity_mod(m, phi);
      } else if (const auto* perm = dynamic_cast<const fm::Spcperm*>(p)) {
        perm->abs_perm_mod(sha_variables.fib(cell), phi, kx, ky, kz);
      } else if (const auto* krw_mod = dynamic_cast<const fm::Pol_krw_mod*>(p)) {
        // Starts again from the flow unit's table value.
        double krow = 0.0, krocw = 0.0;
        kow_int(cell, S[water], kr[water], krow, krocw, "LINEAR");
        krw_mod->krw_polmod(spc.x_spc_k(i, 3, cell, 1), phi, S[water], kr[water]);
      } else if (const auto* up = dynamic_cast<const fm::Spcup*>(p)) {
        x_species.resize(static_cast<std::size_t>(nph));
        for (int j = 1; j <= nph; ++j) x_species[std::size_t(j - 1)] = spc.x_spc_k(i, j, cell, 1);
        up->currgen_comp_rate(unit, T, x, phase_mol, S, phi, mw_species, x_species, gen, rxn_heat);
      } else if (const auto* carreau = dynamic_cast<const fm::Carreau*>(p)) {
        if (polymer == nullptr) {
          throw std::logic_error("a polymer viscosity modifier met no polymer species");
        }
        std::optional<double> x_nano;
        if (carreau->sinergy == 1) {
          if (i < 2) throw std::logic_error("a synergy needs a species before the polymer");
          x_nano = spc.x_spc_k(i - 1, 3, cell, 1);
        }
        carreau->carreau_sub(spc.x_spc_k(i, 3, cell, 1), (1.0 - polymer->ipv) * phi, S[water],
                             mu[water], x_nano);
      }
      // Herschel-Bulkley kinds change nothing.
    }
  }

  if (mode == 'K') {
    auto& gen_k = cmp_variables.gen_comp_rate_k;
    for (std::size_t c = 0; c < gen.size(); ++c) gen_k(static_cast<int>(c) + 1, cell) = gen[c];
    if (htm_variables.active_thermal != 0) htm_variables.htm_rxn_heat_k(cell) = rxn_heat;
  }
}

}  // namespace fimres
