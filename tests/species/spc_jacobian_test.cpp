// The species rows assembled by the forward-difference Jacobian against
// their derivatives worked by hand, on a line of three blocks with fixed
// flows: water (2 mol/s) and oil (1 mol/s) flow east, a producer takes 3
// mol/s of water and 1 of oil from the last block. Species 1 lives in water
// with its oil amount in equilibrium (K = 0.5); species 2 lives in water
// only. With nw = 4 and no = 2 phase moles per bulk volume, the amount per
// mole of water is x / nw and of oil K · x / nw, so for species 1 in block i
//   ∂R_i/∂x_i   = −(Fw + K Fo)/nw (east outflow, not the last block)
//                 − vb/dt (1 + K no/nw) − [producer] (Pw + K Po)/nw,
//   ∂R_i/∂x_i−1 = (Fw + K Fo)/nw,
// and for species 2 the same without the oil terms. The residual is linear
// in the concentrations, so the differences must match to rounding: 1e-6
// relative.
#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "../reset_all_state.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "species/characterization.hpp"
#include "species/kinetics.hpp"
#include "species/spc_setup.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"

namespace fimres {
namespace {

constexpr int nblocks = 3;
constexpr double Fw = 2.0, Fo = 1.0;  // [mol/s] east
constexpr double Pw = 3.0, Po = 1.0;  // [mol/s] produced from block 3
constexpr double nw = 4.0, no = 2.0;  // [mol/m3] phase moles per bulk volume
constexpr double K = 0.5;
constexpr double vb = 10.0, dt = 2.0;

void set_up() {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& spc = spc_variables;
  auto& nc = numerical_control;
  cmp.n_phases = 4;
  cmp.numfluidphases = 3;
  sha.nf = nblocks;
  sha.nb = nblocks;
  sha.nwells = 1;
  sha.dt = dt;
  for (auto* a : {&sha.idv, &sha.le, &sha.lw, &sha.ln, &sha.ls, &sha.lt, &sha.lb}) {
    a->allocate(nblocks);
  }
  sha.vb.allocate(nblocks);
  sha.vb = vb;
  for (int c = 1; c <= nblocks; ++c) {
    sha.idv(c) = c;
    sha.le(c) = c < nblocks ? c + 1 : 0;
    sha.lw(c) = c > 1 ? c - 1 : 0;
  }

  spc.active_spc = 1;
  nc.n_spc = 2;
  spc.x_spc_name.allocate(2);
  spc.ref_phase.allocate(2);
  spc.spc_condition.allocate(2, 4);
  nc.sequentialspecie.allocate(2);
  nc.seqjacobians.allocate(2);
  characterization::state.spc_props.allocate(2);
  kinetics::state.spcallmodels.allocate(2);
  kinetics::state.spcallequilibria.allocate(2);
  for (int s = 1; s <= 2; ++s) {
    spc.x_spc_name(s) = "TRACER";
    spc.ref_phase(s) = 3;
    spc.spc_condition(s, 3) = 1;
    characterization::state.spc_props(s).p = characterization::make_specie("TRACER");
  }
  spc.spc_condition(1, 1) = 2;
  auto& eq = kinetics::state.spcallequilibria(1);
  eq.count = 1;
  eq.equilibria.allocate(1);
  auto& model = eq.equilibria(1).equilibrium;
  model.destiny_phase = 1;
  model.n_pressures = 1;
  model.n_temperatures = 1;
  model.coefficients.allocate(1, 1);
  model.coefficients(1, 1) = K;
  spc_dim_variables();

  cmp.saturation.allocate(3);
  cmp.pressure.allocate(3);
  cmp.relative_perm.allocate(3);
  cmp.phase_mol_rate.allocate(3);
  cmp.phase_mol.allocate(4);
  cmp.phase_mol_den.allocate(4);
  cmp.phase_molden_sc.allocate(4);
  cmp.ph_flow_face.allocate(4, 6);
  cmp.phase_mol_k.allocate(4, nblocks);
  cmp.phase_mw_k.allocate(3, nblocks);
  cmp.saturation = 0.5;
  cmp.saturation(2) = 0.0;
  cmp.phase_mol = 0.0;
  cmp.phase_mol(1) = no;
  cmp.phase_mol(3) = nw;
  cmp.phase_mol_den = 1000.0;
  for (int c = 1; c <= nblocks; ++c) {
    cmp.phase_mol_k(1, c) = no;
    cmp.phase_mol_k(3, c) = nw;
  }
  sha.nw = 1;
  sha.typew.allocate(1);
  sha.wsop.allocate(1);
  sha.injf.allocate(1);
  sha.typew(1) = "PRODUCER";
  sha.wsop(1) = "BHFP";
  sha.injf(1) = "WAT";
}

// The flow state of block `id` and its species terms.
void block_terms(int /*ijac*/, int neq, char mode, int id, int iw, std::span<const double> x,
                 std::span<double> flux, std::span<double> src, std::span<double> acc) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  sha.id = id;
  sha.iw = iw;
  sha.idface = 0;
  sha.idface(1) = sha.le(id);
  sha.idface(2) = sha.lw(id);
  cmp.ph_flow_face = 0.0;
  if (sha.le(id) != 0) {
    cmp.ph_flow_face(3, 1) = -Fw;
    cmp.ph_flow_face(1, 1) = -Fo;
  }
  if (sha.lw(id) != 0) {
    cmp.ph_flow_face(3, 2) = Fw;
    cmp.ph_flow_face(1, 2) = Fo;
  }
  cmp.phase_mol_rate = 0.0;
  if (iw != 0) {
    cmp.phase_mol_rate(3) = -Pw;
    cmp.phase_mol_rate(1) = -Po;
  }
  spc_variable_selection(0, neq, x, iw, id, mode, 0);
  Array<double, 2> rows(neq, 6);
  spc_fcnr(rows, src, acc);
  for (int f = 1; f <= 6; ++f) {
    for (int e = 1; e <= neq; ++e) flux[std::size_t((e - 1) + (f - 1) * neq)] = rows(e, f);
  }
}

TEST(SpcJacobian, AssembledSpeciesRowsMatchTheirAnalyticDerivatives) {
  set_up();
  auto& sha = sha_variables;
  auto& spc = spc_variables;
  ASSERT_EQ(spc.neqspc, 2);
  fdjr_type::fdjr_init(2, sha.idv, sha.le, sha.lw, sha.ln, sha.ls, sha.lt, sha.lb, "CMP");
  fdjr_type::state.idwb(nblocks) = 1;
  auto& jac = fdjr_type::state.mymain;
  const double x1[] = {0.3, 0.2, 0.1}, x2[] = {1.5, 0.0, 0.7};  // a zero start too
  for (int c = 1; c <= nblocks; ++c) {
    jac.yk(2 * c - 1) = x1[c - 1];
    jac.yk(2 * c) = x2[c - 1];
    spc.x_spc_k(1, 3, c, 1) = x1[c - 1];
    spc.x_spc_k(1, 1, c, 1) = K * x1[c - 1] * no / nw;  // as the iterate step leaves it
    spc.x_spc_k(2, 3, c, 1) = x2[c - 1];
  }
  jac.fdjbase(block_terms, {});

  double J[6][6] = {};
  for (int k = 1; k <= jac.nnz; ++k) J[jac.rowind(k) - 1][jac.colind(k) - 1] += jac.acoo(k);
  double A[6][6] = {};
  for (int i = 1; i <= nblocks; ++i) {
    const int r1 = 2 * i - 2, r2 = 2 * i - 1;
    A[r1][r1] = -vb / dt * (1.0 + K * no / nw);
    A[r2][r2] = -vb / dt;
    if (i < nblocks) {
      A[r1][r1] -= (Fw + K * Fo) / nw;
      A[r2][r2] -= Fw / nw;
    } else {
      A[r1][r1] -= (Pw + K * Po) / nw;
      A[r2][r2] -= Pw / nw;
    }
    if (i > 1) {
      A[r1][r1 - 2] = (Fw + K * Fo) / nw;
      A[r2][r2 - 2] = Fw / nw;
    }
  }
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 6; ++c) {
      EXPECT_NEAR(J[r][c], A[r][c], 1e-6 * std::max(std::abs(A[r][c]), 1.0))
          << "row " << r + 1 << " column " << c + 1;
    }
  }
}

}  // namespace
}  // namespace fimres
