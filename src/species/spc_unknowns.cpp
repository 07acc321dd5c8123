// The species unknowns: counting and sizing the species state, and moving
// the concentrations between the state and the Newton vectors.
//
// Main system: the unknowns of active block b fill positions (b−1)·neq+1 ..
// b·neq, flow model first, then the thermal unknown, then for every coupled
// species in order each of its unknown phases in order. Sequential system of
// species s: neqperspc(s) unknowns per block, its unknown phases in order.
#include <stdexcept>
#include <string>

#include "common/allocate.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "species/spc_setup.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

bool is_sequential(int s) {
  return numerical_control.sequentialspecie(s) != 0;
}

// Visits the unknowns of the coupled species in the main Newton vector, in
// order: f(position, species, phase, cell).
template <typename Visit>
void for_main_unknowns(Visit&& f) {
  const auto& sha = sha_variables;
  const int nph = cmp_variables.n_phases;
  const int nht = htm_variables.active_thermal != 0 ? htm_variables.neqhtm : 0;
  for (int b = 1; b <= sha.nb; ++b) {
    const int id = sha.idv(b);
    int pos = (b - 1) * sha.neq + cmp_variables.neqcmp + nht + 1;
    for (int s = 1; s <= numerical_control.n_spc; ++s) {
      if (is_sequential(s)) continue;
      for (int j = 1; j <= nph; ++j) {
        if (!is_unknown_phase(s, j)) continue;
        f(pos, s, j, id);
        ++pos;
      }
    }
  }
}

// The Newton system of sequentially solved species s.
fdjr_type::Jacobian& sequential_system(int s) {
  fdjr_type::Jacobian* jac = numerical_control.seqjacobians(s).pjac;
  if (jac == nullptr) {
    stop_run(exit_run_failed,
             "The sequential system of specie " + std::to_string(s) + " has not been set up");
  }
  return *jac;
}

// Visits the unknowns of every sequentially solved species in its own
// Newton vector: f(vector, position, species, phase, cell).
template <typename Visit>
void for_sequential_unknowns(Visit&& f) {
  const auto& sha = sha_variables;
  const int nph = cmp_variables.n_phases;
  for (int s = 1; s <= numerical_control.n_spc; ++s) {
    if (!is_sequential(s)) continue;
    Array<double, 1>& yk = sequential_system(s).yk;
    int pos = 1;
    for (int b = 1; b <= sha.nb; ++b) {
      const int id = sha.idv(b);
      for (int j = 1; j <= nph; ++j) {
        if (!is_unknown_phase(s, j)) continue;
        f(yk, pos, s, j, id);
        ++pos;
      }
    }
  }
}

// Entry k (from 1) of the block's unknowns as the Jacobian hands them over.
double unknown_at(std::span<const double> x, int count, int k) {
#ifdef FIMRES_CHECK_BOUNDS
  if (k < 1 || k > count || static_cast<std::size_t>(k) > x.size()) {
    throw std::out_of_range("species unknown " + std::to_string(k) + " outside the " +
                            std::to_string(count) + " handed over");
  }
#else
  (void)count;
#endif
  return x[static_cast<std::size_t>(k - 1)];
}

}  // namespace

// reads: numerical_control.n_spc, .sequentialspecie, spc.spc_condition, spc.ref_phase,
//        cmp.n_phases, cmp.numfluidphases, cmp.n_faces, sha.nf, sha.nwells
// writes: numerical_control.neqperspc, spc.neqspc, the species arrays
void spc_dim_variables() {
  auto& spc = spc_variables;
  auto& nc = numerical_control;
  const int nsp = nc.n_spc;
  const int nph = cmp_variables.n_phases;
  const int nfp = cmp_variables.numfluidphases;
  const int nf = sha_variables.nf;

  allocate_new(nc.neqperspc, "neqperspc", nsp);
  spc.neqspc = 0;
  for (int s = 1; s <= nsp; ++s) {
    for (int j = 1; j <= nph; ++j) {
      if (is_unknown_phase(s, j)) {
        nc.neqperspc(s) += 1;
        spc.neqspc += 1;
      }
    }
    if (is_sequential(s)) spc.neqspc -= nc.neqperspc(s);
  }

  allocate_new(spc.x_spc_face, "x_spc_face", nsp, nph, cmp_variables.n_faces);
  allocate_new(spc.q_spc_well_k, "q_spc_well_k", nsp, nph, nf, 1);
  allocate_new(spc.mol_spc_trans_k, "mol_spc_trans_k", nsp, nph, nph, nf, 1);
  allocate_new(spc.mol_spc_trans, "mol_spc_trans", nsp, nph, nph);
  allocate_new(spc.x_spc_k, "x_spc_k", nsp, nph, nf, 1);
  allocate_new(spc.x_spc_n, "x_spc_n", nsp, nph, nf, 1);
  allocate_new(spc.solubility_k, "solubility_k", nsp, nf);
  allocate_new(spc.degradation_k, "degradation_k", nsp, nph, nf);
  allocate_new(spc.spcfxn, "spcfxn", nsp, nf);
  allocate_new(spc.x_spc_ins, "x_spc_ins", nsp, nph);
  allocate_new(spc.qsc_spc_well, "qsc_spc_well", nsp, nfp, sha_variables.nwells);
  allocate_new(spc.qacu_spc_well, "qacu_spc_well", nsp, nfp, sha_variables.nwells);
}

// reads: spc.x_spc_k, the layout above   writes: mymain.yk (k = 0), seqjacobians(s).yk (k = 1)
void spc_define_variables(int k) {
  const auto& x = spc_variables.x_spc_k;
  if (k == 0) {
    auto& yk = fdjr_type::state.mymain.yk;
    for_main_unknowns([&](int pos, int s, int j, int id) { yk(pos) = x(s, j, id, 1); });
  } else {
    for_sequential_unknowns(
        [&](Array<double, 1>& yk, int pos, int s, int j, int id) { yk(pos) = x(s, j, id, 1); });
  }
}

// A Newton update never leaves a negative concentration: a negative entry
// becomes 0 in the vector and in the state.
// reads and clips: mymain.yk (k = 0), seqjacobians(s).yk (k = 1)   writes: spc.x_spc_k
void spc_update_variables(int k) {
  auto& x = spc_variables.x_spc_k;
  auto store = [&x](Array<double, 1>& yk, int pos, int s, int j, int id) {
    double v = yk(pos);
    if (v < 0.0) {
      yk(pos) = 0.0;
      v = 0.0;
    }
    x(s, j, id, 1) = v;
  };
  if (k == 0) {
    auto& yk = fdjr_type::state.mymain.yk;
    for_main_unknowns([&](int pos, int s, int j, int id) { store(yk, pos, s, j, id); });
  } else {
    for_sequential_unknowns(store);
  }
}

// reads: spc.x_spc_k, numerical_control.sequentialspecie   writes: spc.x_spc_ins
void spc_variable_selection(int s, int count, std::span<const double> x, int /*iw*/, int id,
                            char mode, int flag) {
  auto& spc = spc_variables;
  const int nph = cmp_variables.n_phases;

  if (flag == 1) {
    // One sequentially solved species.
    if (mode == 'W') return;
    int k = 0;
    for (int j = 1; j <= nph; ++j) {
      if (!is_unknown_phase(s, j)) continue;
      spc.x_spc_ins(s, j) = mode == 'R' ? unknown_at(x, count, ++k) : spc.x_spc_k(s, j, id, 1);
    }
    return;
  }

  if (mode != 'R') {
    for (int sp = 1; sp <= numerical_control.n_spc; ++sp) {
      for (int j = 1; j <= nph; ++j) spc.x_spc_ins(sp, j) = spc.x_spc_k(sp, j, id, 1);
    }
    return;
  }
  // The block's own unknowns perturbed: the coupled species read them in
  // order; a sequential species keeps its current iterate.
  int k = 0;
  for (int sp = 1; sp <= numerical_control.n_spc; ++sp) {
    const bool sequential = is_sequential(sp);
    for (int j = 1; j <= nph; ++j) {
      if (!is_unknown_phase(sp, j)) continue;
      spc.x_spc_ins(sp, j) = sequential ? spc.x_spc_k(sp, j, id, 1) : unknown_at(x, count, ++k);
    }
  }
}

}  // namespace fimres
