#include "linear/petsc_solver.hpp"

#include <petscksp.h>
#include <petscmat.h>
#include <petscvec.h>

#include <ctime>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "linear/comm.hpp"
#include "linear/petsc_check.hpp"

namespace fimres {

namespace {

double processor_seconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Largest value over the processes, known on rank 0.
double max_at_rank0(double value) {
  double largest = value;
  const int status = MPI_Reduce(&value, &largest, 1, MPI_DOUBLE, MPI_MAX, 0, PETSC_COMM_WORLD);
  if (status != MPI_SUCCESS) {
    stop_run(exit_run_failed, " MPI call MPI_Reduce failed with code " + std::to_string(status));
  }
  return largest;
}

bool option_flag(const char* name) {
  PetscBool value = PETSC_FALSE;
  PetscBool set = PETSC_FALSE;
  petsc_check(PetscOptionsGetBool(nullptr, nullptr, name, &value, &set), "PetscOptionsGetBool");
  return set == PETSC_TRUE && value == PETSC_TRUE;
}

void option_real(const char* name, PetscReal& value) {
  petsc_check(PetscOptionsGetReal(nullptr, nullptr, name, &value, nullptr), "PetscOptionsGetReal");
}

void option_int(const char* name, PetscInt& value) {
  petsc_check(PetscOptionsGetInt(nullptr, nullptr, name, &value, nullptr), "PetscOptionsGetInt");
}

// Rank 0's arrays must hold what they are said to hold.
void check_extent(const char* what, std::size_t have, int need) {
  if (static_cast<long long>(have) < need) {
    stop_run(exit_run_failed, " petscsolver: " + std::string(what) + " holds " +
                                  std::to_string(have) + " values, " + std::to_string(need) +
                                  " are needed.");
  }
}

}  // namespace

LinearSolveOutcome petscsolver(int& n, int& nnz, const Array<int, 1>& rowind, const Array<int, 1>& colind,
                 const Array<double, 1>& acoo, const Array<double, 1>& rk, Array<double, 1>& dk) {
  const double t0 = processor_seconds();
  const bool root = comm::rank() == 0;
  comm::broadcast(n);
  comm::broadcast(nnz);
  LinearSolveOutcome outcome;
  if (n < 1) {  // every process returns: nothing to solve
    outcome.reason = KSP_CONVERGED_ITS;
    outcome.reason_name = "CONVERGED_ITS";
    return outcome;
  }
  if (root) {
    check_extent("rowind", rowind.size(), nnz);
    check_extent("colind", colind.size(), nnz);
    check_extent("acoo", acoo.size(), nnz);
    check_extent("rk", rk.size(), n);
    check_extent("dk", dk.size(), n);
  }

  Mat a = nullptr;
  petsc_check(MatCreate(PETSC_COMM_WORLD, &a), "MatCreate");
  petsc_check(MatSetSizes(a, PETSC_DECIDE, PETSC_DECIDE, n, n), "MatSetSizes");
  petsc_check(MatSetType(a, MATMPIAIJ), "MatSetType");
  petsc_check(MatSetBlockSize(a, 1), "MatSetBlockSize");
  petsc_check(MatSetFromOptions(a), "MatSetFromOptions");

  // Preallocation from the average entries per row; exceeding it is allowed
  // and only costs allocations during insertion.
  PetscReal d_nz_factor = 6.0;
  PetscReal o_nz_factor = 1.0;
  option_real("-d_nz_factor", d_nz_factor);
  option_real("-o_nz_factor", o_nz_factor);
  const PetscInt per_row = nnz / n;
  PetscInt d_nz = static_cast<PetscInt>(d_nz_factor * static_cast<PetscReal>(per_row));
  PetscInt o_nz = static_cast<PetscInt>(o_nz_factor * static_cast<PetscReal>(per_row));
  option_int("-d_nz", d_nz);
  option_int("-o_nz", o_nz);

  const double t1 = processor_seconds();
  petsc_check(MatMPIAIJSetPreallocation(a, d_nz, nullptr, o_nz, nullptr),
              "MatMPIAIJSetPreallocation");
  petsc_check(MatSeqAIJSetPreallocation(a, d_nz, nullptr), "MatSeqAIJSetPreallocation");
  petsc_check(MatSetOption(a, MAT_NEW_NONZERO_ALLOCATION_ERR, PETSC_FALSE), "MatSetOption");
  const double t2 = processor_seconds();
  const double prealloc_time = max_at_rank0(t2 - t1);
  if (option_flag("-prealloc_time") && root) {
    ff::print("(A,F10.5)", {"Pre-allocation time: ", prealloc_time});
  }

  petsc_check(MatZeroEntries(a), "MatZeroEntries");
  if (root) {
    // Rank 0 holds every entry; the assembly sends other processes' rows to
    // them. Entries at one position add up.
    for (int k = 1; k <= nnz; ++k) {
      const PetscInt r = rowind(k) - 1;
      const PetscInt c = colind(k) - 1;
      const PetscScalar v = acoo(k);
      petsc_check(MatSetValues(a, 1, &r, 1, &c, &v, ADD_VALUES), "MatSetValues");
    }
  }
  petsc_check(MatAssemblyBegin(a, MAT_FINAL_ASSEMBLY), "MatAssemblyBegin");
  petsc_check(MatAssemblyEnd(a, MAT_FINAL_ASSEMBLY), "MatAssemblyEnd");

  PetscInt local_rows = 0;
  PetscInt local_cols = 0;
  petsc_check(MatGetLocalSize(a, &local_rows, &local_cols), "MatGetLocalSize");
  Vec x = nullptr;
  Vec b = nullptr;
  petsc_check(VecCreate(PETSC_COMM_WORLD, &x), "VecCreate");
  petsc_check(VecSetSizes(x, local_cols, n), "VecSetSizes");
  petsc_check(VecSetFromOptions(x), "VecSetFromOptions");
  petsc_check(VecDuplicate(x, &b), "VecDuplicate");
  petsc_check(VecSet(x, 0.0), "VecSet");
  petsc_check(VecSet(b, 0.0), "VecSet");
  if (root) {
    std::vector<PetscInt> index(static_cast<std::size_t>(n));
    std::vector<PetscScalar> value(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
      index[i - 1] = i - 1;
      value[i - 1] = -rk(i);
    }
    petsc_check(VecSetValues(b, n, index.data(), value.data(), INSERT_VALUES), "VecSetValues");
  }
  petsc_check(VecAssemblyBegin(b), "VecAssemblyBegin");
  petsc_check(VecAssemblyEnd(b), "VecAssemblyEnd");

  // The solve's outcome goes back to the caller, who must not take a diverged
  // solve's vector as a step.
  KSP ksp = nullptr;
  petsc_check(KSPCreate(PETSC_COMM_WORLD, &ksp), "KSPCreate");
  petsc_check(KSPSetOperators(ksp, a, a), "KSPSetOperators");
  petsc_check(KSPSetFromOptions(ksp), "KSPSetFromOptions");
  petsc_check(KSPSetUp(ksp), "KSPSetUp");
  petsc_check(KSPSolve(ksp, b, x), "KSPSolve");
  KSPConvergedReason reason = KSP_CONVERGED_ITERATING;
  PetscInt iterations = 0;
  petsc_check(KSPGetConvergedReason(ksp, &reason), "KSPGetConvergedReason");
  petsc_check(KSPGetIterationNumber(ksp, &iterations), "KSPGetIterationNumber");
  outcome.reason = static_cast<int>(reason);
  outcome.iterations = static_cast<int>(iterations);
  outcome.reason_name = KSPConvergedReasons[reason];

  // Gather the step on rank 0.
  VecScatter gather = nullptr;
  Vec xs = nullptr;
  petsc_check(VecScatterCreateToZero(x, &gather, &xs), "VecScatterCreateToZero");
  petsc_check(VecScatterBegin(gather, x, xs, INSERT_VALUES, SCATTER_FORWARD), "VecScatterBegin");
  petsc_check(VecScatterEnd(gather, x, xs, INSERT_VALUES, SCATTER_FORWARD), "VecScatterEnd");
  if (root) {
    const PetscScalar* step = nullptr;
    petsc_check(VecGetArrayRead(xs, &step), "VecGetArrayRead");
    dk.fill(0.0);
    for (int i = 1; i <= n; ++i) dk(i) = step[i - 1];
    petsc_check(VecRestoreArrayRead(xs, &step), "VecRestoreArrayRead");
  }

  petsc_check(VecScatterDestroy(&gather), "VecScatterDestroy");
  petsc_check(VecDestroy(&xs), "VecDestroy");
  petsc_check(KSPDestroy(&ksp), "KSPDestroy");
  petsc_check(VecDestroy(&b), "VecDestroy");
  petsc_check(VecDestroy(&x), "VecDestroy");
  petsc_check(MatDestroy(&a), "MatDestroy");

  const double t3 = processor_seconds();
  const double solver_time = max_at_rank0(t3 - t0);
  if (option_flag("-solver_time") && root) {
    ff::print("(A,F7.3)", {"Linear solver time: ", solver_time});
  }
  return outcome;
}

LinearSolveOutcome petscsolver(fdjr_type::Jacobian& jac) {
  return petscsolver(jac.n, jac.nnz, jac.rowind, jac.colind, jac.acoo, jac.rk, jac.dk);
}

void correctionsolver(int n, int m, const Array<double, 2>& a, const Array<double, 2>& b,
                      Array<double, 2>& x) {
  if (comm::rank() != 0) return;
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
