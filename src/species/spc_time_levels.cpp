// Species time levels, the per-iterate species quantities and the species
// convergence test.
//
// Level n is the last accepted step, level k the current Newton iterate. An
// accepted step copies k onto n, a repeated one restores k from n. At every
// iterate the equilibrium phases follow their reference phase, and the
// perforation rates, solubility changes and transfer amounts of every cell
// are brought up to date for the balance and the well totals.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "species/characterization.hpp"
#include "species/kinetics.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

constexpr std::size_t report_width = 2000;

bool in_pass(int s, int flag) {
  return (numerical_control.sequentialspecie(s) != 0 ? 1 : 0) == flag;
}

int equilibrium_count(int s) {
  const auto& eq = kinetics::state.spcallequilibria;
  return eq.allocated() && s <= eq.size(1) ? eq(s).count : 0;
}

// The cell arrays of one time level.
struct Level {
  const Array<double, 2>& saturation;
  const Array<double, 2>& pressure;
  const Array<double, 1>& temperature;
  const Array<double, 2>& phase_mol;
};

// Equilibrium phases of species i in cell c at one level: K times the
// reference phase's amount per mole of phase, 0 where the reference phase
// is absent.
void equilibrium_update(Array<double, 4>& x, int i, int c, const Level& level) {
  const int g = spc_variables.ref_phase(i);
  const int nfp = cmp_variables.numfluidphases;
  const bool present = g >= 1 && g <= nfp && level.saturation(g, c) > 0.0 &&
                       level.phase_mol(g, c) > 0.0;
  for (int m = 1; m <= equilibrium_count(i); ++m) {
    const auto& model = kinetics::state.spcallequilibria(i).equilibria(m).equilibrium;
    const int e = model.destiny_phase;
    x(i, e, c, 1) = present ? model.getcoef(level.pressure(g, c), level.temperature(c)) *
                                  x(i, g, c, 1) * level.phase_mol(e, c) / level.phase_mol(g, c)
                            : 0.0;
  }
}

int injected_phase(std::string_view injf) {
  if (keyword_is(injf, "OIL")) return 1;
  if (keyword_is(injf, "GAS")) return 2;
  if (keyword_is(injf, "WAT")) return 3;
  return 0;
}

// Species rates of every perforation of the current wells, for the species
// of the pass; every other cell has none.
void perforation_rates(int flag) {
  auto& spc = spc_variables;
  const auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  const int nsp = numerical_control.n_spc;
  const int nph = cmp.n_phases;
  const int nfp = cmp.numfluidphases;
  // Cleared everywhere, so a cell perforated only in an earlier interval
  // keeps no rate that the balance would still count.
  for (int c = 1; c <= sha.nf; ++c) {
    for (int i = 1; i <= nsp; ++i) {
      if (!in_pass(i, flag)) continue;
      for (int p = 1; p <= nph; ++p) spc.q_spc_well_k(i, p, c, 1) = 0.0;
    }
  }
  for (int w = 1; w <= sha.nw; ++w) {
    if (keyword_is(sha.wsop(w), "SHUT")) continue;
    const bool producer = keyword_is(sha.typew(w), "PRODUCER");
    const bool injector = keyword_is(sha.typew(w), "INJECTOR");
    const int h = injector ? injected_phase(sha.injf(w)) : 0;
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      for (int i = 1; i <= nsp; ++i) {
        if (!in_pass(i, flag)) continue;
        if (producer) {
          for (int p = 1; p <= nfp; ++p) {
            if (!(cmp.phase_mol_k(p, c) > 0.0)) continue;
            spc.q_spc_well_k(i, p, c, 1) =
                cmp.phase_mol_rate_k(p, c) * spc.x_spc_k(i, p, c, 1) / cmp.phase_mol_k(p, c);
          }
        } else if (h >= 1 && h <= nfp) {
          spc.q_spc_well_k(i, h, c, 1) = spc.spc_wellcons(i, w) * cmp.phase_vol_rate_sc_k(h, c);
        }
      }
    }
  }
}

// The degradation of a degradable polymer in cell c at the iterate, as the
// residual takes it (a rate of gain per unit bulk volume, negative), times
// the bulk volume: the amount per second the balance counts.
double degradation_amount_rate(int i, int c) {
  const auto& spc = spc_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const auto& ch = characterization::state;
  if (cmp.numfluidphases < 3 || !ch.is_specie_degradable.allocated() ||
      ch.is_specie_degradable(i) == 0) {
    return 0.0;
  }
  const auto* polymer = dynamic_cast<const characterization::Polymer*>(ch.spc_props(i).p.get());
  const double x = spc.x_spc_k(i, 3, c, 1);
  if (polymer == nullptr || !(x > 0.0)) return 0.0;
  const auto& v = cmp.cmp_darcy_velocity_k;
  auto larger = [](double first, double second) {
    return std::isnan(first) ? std::abs(second) : std::max(std::abs(first), std::abs(second));
  };
  const double vx = larger(v(3, 1, c), v(3, 2, c));
  const double vy = larger(v(3, 3, c), v(3, 4, c));
  const double vz = larger(v(3, 5, c), v(3, 6, c));
  std::optional<double> nano;
  if (polymer->has_sinergy != 0 && i > 1) nano = spc.x_spc_k(i - 1, 3, c, 1);
  const double rate = polymer->degradation_pol(
      x, cmp.temperature_k(c), cmp.r_un, std::sqrt(vx * vx + vy * vy + vz * vz), vx, vy, vz,
      bom.kxk(c), bom.kyk(c), bom.kzk(c), cmp.relative_perm_k(3, c),
      (1.0 - polymer->ipv) * bom.fik(c), cmp.saturation_k(3, c), nano);
  return rate * sha_variables.vb(c);
}

}  // namespace

// reads: cmp level-n cell arrays, equilibria   writes: spc.x_spc_n (equilibrium phases)
void spc_time_n() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const Level level{cmp.saturation_n, cmp.press_phase_n, cmp.temperature_n, cmp.phase_mol_n};
  for (int b = 1; b <= sha.nb; ++b) {
    for (int i = 1; i <= numerical_control.n_spc; ++i) {
      equilibrium_update(spc_variables.x_spc_n, i, sha.idv(b), level);
    }
  }
}

// reads: cmp level-k cell arrays, the current wells, spc.spc_wellcons, bom.fik, bom.fin
// writes: spc.x_spc_k (equilibrium phases), q_spc_well_k, solubility_k, mol_spc_trans_k,
//         degradation_k of the species of the pass (flag 0 coupled, 1 sequential)
void spc_time_k(int flag) {
  auto& spc = spc_variables;
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const int nsp = numerical_control.n_spc;
  const int nph = cmp.n_phases;
  const int nfp = cmp.numfluidphases;
  const Level level{cmp.saturation_k, cmp.press_phase_k, cmp.temperature_k, cmp.phase_mol_k};

  // The equilibrium phases first, so the perforation rates and the transfer
  // amounts see the amounts of this iterate.
  for (int b = 1; b <= sha.nb; ++b) {
    for (int i = 1; i <= nsp; ++i) {
      if (in_pass(i, flag)) equilibrium_update(spc.x_spc_k, i, sha.idv(b), level);
    }
  }
  perforation_rates(flag);

  const auto& props = characterization::state.spc_props;
  const auto& soluble = characterization::state.is_specie_soluble;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const int saved_id = sha_variables.id;
    sha_variables.id = c;  // the transfer laws read the cell's velocities and rock fraction
    for (int i = 1; i <= nsp; ++i) {
      if (!in_pass(i, flag)) continue;
      // Change over the step of the dissolved capacity of the reference phase.
      spc.solubility_k(i, c) = 0.0;
      const int g = spc.ref_phase(i);
      if (soluble.allocated() && soluble(i) != 0 && g >= 1 && g <= nfp) {
        const auto* object =
            dynamic_cast<const characterization::Ds_specie_soluble*>(props(i).p.get());
        if (object != nullptr && object->table_given == 1) {
          spc.solubility_k(i, c) =
              bom.fik(c) * cmp.saturation_k(g, c) *
                  object->disolution_table(cmp.press_phase_k(g, c), cmp.temperature_k(c)) -
              bom.fin(c) * cmp.saturation_n(g, c) *
                  object->disolution_table(cmp.press_phase_n(g, c), cmp.temperature_n(c));
        }
      }
      const StridedView x{&spc.x_spc_k(i, 1, c, 1), nph, spc.x_spc_k.size(1)};
      const StridedView den{&cmp.phase_mol_k(1, c), nph, 1};
      const StridedView sat{&cmp.saturation_k(1, c), nfp, 1};
      const StridedView mol_den{&cmp.phase_mol_den_k(1, c), nph, 1};
      kinetics::spc_kinetics(i, x, den, bom.fik(c), sat, mol_den,
                             kinetics::species_matrix(spc.mol_spc_trans_k, i, c), flag);
      spc.degradation_k(i, 3, c) = degradation_amount_rate(i, c);
    }
    sha_variables.id = saved_id;
  }
}

// reads: bom.repeat_dt   writes: spc.x_spc_k
void spc_timestep_control() {
  if (bom_variables.repeat_dt) spc_variables.x_spc_k = spc_variables.x_spc_n;
}

// writes: spc.x_spc_n
void spc_update_solution() {
  spc_variables.x_spc_n = spc_variables.x_spc_k;
}

// reads: sha.iter, sha.itmin, sha.itmax, mymain's or the sequential systems' vectors,
//        numerical_control   writes: converged (cleared only), report (at itmax)
void spc_errorbyvariable(bool& converged, int mode, std::string& report) {
  const auto& sha = sha_variables;
  const auto& nc = numerical_control;
  if (sha.iter < sha.itmin) {
    converged = false;
    return;
  }
  const int nsp = nc.n_spc;
  const int nb = sha.nb;
  for (int i = 1; i <= nsp; ++i) {
    if (!in_pass(i, mode) || nc.tolimportance(i) == 0 || nc.neqperspc(i) < 1) continue;
    const Tolvariable& tol = nc.tolerancebyspecie(i);
    if (tol.measure == nullptr) continue;
    const int per = nc.neqperspc(i);
    const int n = per * nb;
    // The six vectors of the species' own unknowns, block by block.
    std::vector<std::vector<double>> v(6, std::vector<double>(static_cast<std::size_t>(n), 0.0));
    if (mode == 0) {
      const auto& jac = fdjr_type::state.mymain;
      const Array<double, 1>* src[6] = {&jac.dk, &jac.yk, &jac.rk, &jac.rk0, &jac.rk1, &jac.rk2};
      const int nht = htm_variables.active_thermal != 0 ? htm_variables.neqhtm : 0;
      // Offset of species i inside the block's species unknowns.
      int offset = 0;
      for (int s = 1; s < i; ++s) {
        if (!in_pass(s, 0)) continue;
        offset += nc.neqperspc(s);
      }
      for (int b = 1; b <= nb; ++b) {
        const int first = (b - 1) * sha.neq + cmp_variables.neqcmp + nht + offset + 1;
        for (int k = 0; k < per; ++k) {
          for (int q = 0; q < 6; ++q) {
            v[std::size_t(q)][std::size_t((b - 1) * per + k)] = (*src[q])(first + k);
          }
        }
      }
    } else {
      const fdjr_type::Jacobian* jac = nc.seqjacobians(i).pjac;
      if (jac == nullptr) continue;
      const Array<double, 1>* src[6] = {&jac->dk, &jac->yk, &jac->rk, &jac->rk0, &jac->rk1,
                                        &jac->rk2};
      for (int q = 0; q < 6; ++q) {
        for (int k = 1; k <= n; ++k) v[std::size_t(q)][std::size_t(k - 1)] = (*src[q])(k);
      }
    }
    auto view = [&](int q) { return StridedView{v[std::size_t(q)].data(), n, 1}; };
    const double error = tol.measure(view(0), view(1), view(2), view(3), view(4), view(5), n);
    // A measure that is not a number fails: it cannot show convergence.
    if (error <= tol.value) continue;
    converged = false;
    if (sha.iter >= sha.itmax) {
      std::string text(trim_right(report));
      text += ", " + std::string(trim_right(spc_variables.x_spc_name(i))) + " with error: " +
              fixed_text(std::string(trim(ff::edit_f(error, 10, 3))), 20);
      report = fixed_text(text, report_width);
    }
  }
}

}  // namespace fimres
