#include "linear/petsc_solver.hpp"

#include <petscksp.h>

#include <algorithm>
#include <vector>

#include "common/fortran_format.hpp"
#include "linear/comm.hpp"
#include "linear/petsc_check.hpp"
#include "linear/solver_common.hpp"

namespace fimres {

namespace {

// Every process: the format of the system (the block matrix for a system
// assembled on the grid with several unknowns per block, unless the options
// keep the point matrix), its solve, and the timing lines.
LinearSolveOutcome dispatch(int key, fdjr_type::Jacobian* jac, int newton_iteration, int& n, int& nnz,
                            const Array<int, 1>& rowind, const Array<int, 1>& colind, const Array<double, 1>& acoo,
                            const Array<double, 1>& rk, Array<double, 1>& dk) {
  const double t0 = solver::processor_seconds();
  const bool root = comm::rank() == 0;
  comm::broadcast(n);
  comm::broadcast(nnz);
  LinearSolveOutcome outcome;
  if (n < 1) {  // every process returns: nothing to solve
    outcome.reason = KSP_CONVERGED_ITS;
    outcome.reason_name = "CONVERGED_ITS";
    return outcome;
  }

  const solver::ProgramOptions own = solver::program_options();

  bool block = root && jac != nullptr &&
               (jac->direct_assembled || (solver::has_block_shape(*jac) && solver::block_format_wanted(jac->neq)));
  comm::broadcast(block);
  double prealloc_seconds = 0.0;
  if (block) {
    solver::release_point_system(key);
    outcome = solver::solve_block(key, *jac, newton_iteration, prealloc_seconds);
  } else {
    solver::release_block_system(key);
    solver::Shape shape;
    if (root && jac != nullptr) shape = solver::jacobian_shape(*jac);
    outcome = solver::solve_point(key, root && jac != nullptr ? &shape : nullptr, n, nnz, rowind, colind, acoo,
                                  rk, dk, prealloc_seconds);
    if (jac != nullptr) {
      // The step from rank 0 to every process that holds the system too.
      std::vector<double> step(dk.data(), dk.data() + (root ? n : 0));
      step.resize(static_cast<std::size_t>(n));
      comm::broadcast(step.data(), n);
      if (!root && dk.size() >= static_cast<std::size_t>(n)) std::copy(step.begin(), step.end(), dk.data());
    }
  }
  // A failed solve can leave its preconditioner unusable for every later
  // one: PETSc's ILU keeps the error of a zero pivot on its factor and then
  // skips the factorization of each new matrix, so the retry of the cut
  // step would fail on a matrix that factors well. The system is built anew
  // for the next solve instead; this costs one preallocation per failure.
  if (!outcome.converged()) {
    if (block) {
      solver::release_block_system(key);
    } else {
      solver::release_point_system(key);
    }
  }

  const double prealloc_time = solver::max_at_rank0(prealloc_seconds);
  if (own.prealloc_time && root) {
    ff::print("(A,F10.5)", {"Pre-allocation time: ", prealloc_time});
  }
  const double solver_time = solver::max_at_rank0(solver::processor_seconds() - t0);
  if (own.solver_time && root) {
    ff::print("(A,F7.3)", {"Linear solver time: ", solver_time});
  }
  return outcome;
}

}  // namespace

LinearSolveOutcome petscsolver(int& n, int& nnz, const Array<int, 1>& rowind, const Array<int, 1>& colind,
                               const Array<double, 1>& acoo, const Array<double, 1>& rk, Array<double, 1>& dk) {
  return dispatch(0, nullptr, 0, n, nnz, rowind, colind, acoo, rk, dk);
}

LinearSolveOutcome petscsolver(fdjr_type::Jacobian& jac, int newton_iteration) {
  int number = jac.ijac;
  comm::broadcast(number);
  comm::broadcast(newton_iteration);
  return dispatch(number, &jac, newton_iteration, jac.n, jac.nnz, jac.rowind, jac.colind, jac.acoo, jac.rk, jac.dk);
}

void release_linear_solvers() {
  solver::release_point_systems();
  solver::release_block_systems();
}

// The pressure stage's BoomerAMG settings (prefix cpr_) suit the pressure
// systems of layered 3-D grids: HMIS coarsening and extended+i interpolation
// (at most 4 weights per row) at a strength threshold of 0.5 keep the
// hierarchy small, and one forward Gauss-Seidel sweep down and one backward
// sweep up (each hybrid with Jacobi across processes) smooth half as much per
// cycle as the symmetric sweeps of PETSc's default. On the 30x30x10 black-oil
// case the cycle costs about 60 % of the default one and the Krylov
// iterations do not grow (bench/README.md, "The pressure stage's multigrid
// settings").
// The ILU stage (prefix sub_1_sub_) replaces a zero pivot in a diagonal
// block by a small shift: a block can turn singular at one Newton iterate
// (a block whose phases have all lost their mobility, beside a well), and
// without the shift PETSc fills the whole preconditioned vector with
// infinities. Pivots that are not zero are untouched, and the solve is still
// held to its true residual.
const char* linear_solver_defaults() {
  return "-ksp_type gmres -ksp_pc_side right -ksp_norm_type unpreconditioned -ksp_gmres_restart 50 "
         "-ksp_gmres_cgs_refinement_type refine_ifneeded "
         "-ksp_max_it 300 "
         "-pc_type composite -pc_composite_type multiplicative -pc_composite_pcs shell,bjacobi "
         "-sub_1_sub_pc_factor_shift_type inblocks -sub_1_sub_pc_factor_mat_ordering_type rcm "
         "-cpr_pc_hypre_boomeramg_coarsen_type HMIS "
         "-cpr_pc_hypre_boomeramg_interp_type ext+i -cpr_pc_hypre_boomeramg_P_max 4 "
         "-cpr_pc_hypre_boomeramg_strong_threshold 0.5 "
         "-cpr_pc_hypre_boomeramg_relax_type_down SOR/Jacobi "
         "-cpr_pc_hypre_boomeramg_relax_type_up backward-SOR/Jacobi";
}

void correctionsolver(int n, int m, const Array<double, 2>& a, const Array<double, 2>& b,
                      Array<double, 2>& x) {
  Mat am = nullptr;
  Mat bm = nullptr;
  Mat xm = nullptr;
  petsc_check(MatCreateSeqDense(PETSC_COMM_SELF, n, n, nullptr, &am), "MatCreateSeqDense");
  petsc_check(MatCreateSeqDense(PETSC_COMM_SELF, n, m, nullptr, &bm), "MatCreateSeqDense");

  // Copy a column-major Array into a dense matrix.
  auto fill = [](Mat target, const Array<double, 2>& source, int rows, int cols) {
    PetscScalar* data = nullptr;
    PetscInt lda = 0;
    petsc_check(MatDenseGetLDA(target, &lda), "MatDenseGetLDA");
    petsc_check(MatDenseGetArray(target, &data), "MatDenseGetArray");
    for (int j = 1; j <= cols; ++j) {
      for (int i = 1; i <= rows; ++i) data[(i - 1) + (j - 1) * lda] = source(i, j);
    }
    petsc_check(MatDenseRestoreArray(target, &data), "MatDenseRestoreArray");
    petsc_check(MatAssemblyBegin(target, MAT_FINAL_ASSEMBLY), "MatAssemblyBegin");
    petsc_check(MatAssemblyEnd(target, MAT_FINAL_ASSEMBLY), "MatAssemblyEnd");
  };
  fill(am, a, n, n);
  fill(bm, b, n, m);
  petsc_check(MatDuplicate(bm, MAT_DO_NOT_COPY_VALUES, &xm), "MatDuplicate");

  IS row_order = nullptr;
  IS col_order = nullptr;
  petsc_check(MatGetOrdering(am, MATORDERINGNATURAL, &row_order, &col_order), "MatGetOrdering");
  MatFactorInfo info;
  petsc_check(MatFactorInfoInitialize(&info), "MatFactorInfoInitialize");
  petsc_check(MatLUFactor(am, row_order, col_order, &info), "MatLUFactor");
  petsc_check(MatMatSolve(am, bm, xm), "MatMatSolve");

  const PetscScalar* data = nullptr;
  PetscInt lda = 0;
  petsc_check(MatDenseGetLDA(xm, &lda), "MatDenseGetLDA");
  petsc_check(MatDenseGetArrayRead(xm, &data), "MatDenseGetArrayRead");
  for (int j = 1; j <= m; ++j) {
    for (int i = 1; i <= n; ++i) x(i, j) = data[(i - 1) + (j - 1) * lda];
  }
  petsc_check(MatDenseRestoreArrayRead(xm, &data), "MatDenseRestoreArrayRead");

  petsc_check(ISDestroy(&row_order), "ISDestroy");
  petsc_check(ISDestroy(&col_order), "ISDestroy");
  petsc_check(MatDestroy(&am), "MatDestroy");
  petsc_check(MatDestroy(&bm), "MatDestroy");
  petsc_check(MatDestroy(&xm), "MatDestroy");
}

}  // namespace fimres
