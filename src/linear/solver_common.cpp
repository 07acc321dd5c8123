/*
 * Common parts of the PETSc linear solves: option reading, the grouping of grid blocks into
 * columns and their spread over processes, the pressure stage of the preconditioner, and the solve
 * with its check. A Shape taken from the Jacobian feeds columns_of, which keeps a column whole on
 * one process. install_pressure_stage hooks a PressureStage into the shell preconditioners of a
 * KSP, and PETSc then calls back into it at each application. solve_checked runs the Krylov solver
 * and turns a false claim of convergence into a breakdown. Many calls here are collective, so all
 * processes must make them in the same order.
 */
#include "linear/solver_common.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "common/stop.hpp"
#include "linear/comm.hpp"
#include "linear/petsc_check.hpp"

namespace fimres::solver {

// Processor time used by this process, not elapsed time; the difference between two calls is what
// carries meaning.
double processor_seconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Collective: every process has to call it. Rank 0 gets the maximum, the others get their own
// value back, because largest starts as value and MPI_Reduce fills the receive buffer at the root
// alone.
double max_at_rank0(double value) {
  double largest = value;
  const int status = MPI_Reduce(&value, &largest, 1, MPI_DOUBLE, MPI_MAX, 0, PETSC_COMM_WORLD);
  if (status != MPI_SUCCESS) {
    stop_run(exit_run_failed, " MPI call MPI_Reduce failed with code " + std::to_string(status));
  }
  return largest;
}

namespace {

// True when the option is present and not switched off: "-solver_time" alone counts as true,
// "-solver_time 0" as false.
bool option_flag(const char* name) {
  PetscBool value = PETSC_FALSE;
  PetscBool set = PETSC_FALSE;
  petsc_check(PetscOptionsGetBool(nullptr, nullptr, name, &value, &set), "PetscOptionsGetBool");
  return set == PETSC_TRUE && value == PETSC_TRUE;
}

// PETSc leaves value untouched when the option is absent, so what the caller puts in beforehand is
// the default.
void option_real(const char* name, PetscReal& value) {
  petsc_check(PetscOptionsGetReal(nullptr, nullptr, name, &value, nullptr), "PetscOptionsGetReal");
}

void option_int(const char* name, PetscInt& value) {
  petsc_check(PetscOptionsGetInt(nullptr, nullptr, name, &value, nullptr), "PetscOptionsGetInt");
}

}  // namespace

ProgramOptions program_options() {
  PetscReal d_nz_factor = 6.0;
  PetscReal o_nz_factor = 1.0;
  option_real("-d_nz_factor", d_nz_factor);
  option_real("-o_nz_factor", o_nz_factor);
  PetscInt d_nz = 0;
  PetscInt o_nz = 0;
  option_int("-d_nz", d_nz);
  option_int("-o_nz", o_nz);
  // The braces fill ProgramOptions by position, so the two flags must stay in the order of its
  // fields.
  return {option_flag("-prealloc_time"), option_flag("-solver_time")};
}

std::string options_now() {
  char* text = nullptr;
  petsc_check(PetscOptionsGetAll(nullptr, &text), "PetscOptionsGetAll");
  // The text belongs to PETSc's allocator, so it is copied before PetscFree gives it back.
  std::string copy = text != nullptr ? text : "";
  petsc_check(PetscFree(text), "PetscFree");
  return copy;
}

void check_extent(const char* what, std::size_t have, int need) {
  // Compared as signed long long: in an unsigned comparison a negative need would turn into a huge
  // number and stop the run, whereas here it passes.
  if (static_cast<long long>(have) < need) {
    stop_run(exit_run_failed, " petscsolver: " + std::string(what) + " holds " + std::to_string(have) +
                                  " values, " + std::to_string(need) + " are needed.");
  }
}

void broadcast_ints(std::vector<int>& values) {
  // The length travels first so that the receiving processes can size their vectors before the
  // data arrive; whatever they held is replaced by the values of rank 0.
  int count = static_cast<int>(values.size());
  comm::broadcast(count);
  values.resize(static_cast<std::size_t>(count));
  // After the broadcast count is the same everywhere, so either all processes leave here or all
  // join the MPI_Bcast below.
  if (count == 0) return;
  const int status = MPI_Bcast(values.data(), count, MPI_INT, 0, PETSC_COMM_WORLD);
  if (status != MPI_SUCCESS) {
    stop_run(exit_run_failed, " MPI call MPI_Bcast failed with code " + std::to_string(status));
  }
}

// ---- Shape and columns ----------------------------------------------------------

Shape plain_shape(int n) {
  // Each of the n unknowns stands alone with nothing above or below, so columns_of makes n columns
  // of length one from it.
  Shape shape;
  shape.nb = n;
  shape.below.assign(static_cast<std::size_t>(n), -1);
  shape.has_above.assign(static_cast<std::size_t>(n), 0);
  return shape;
}

namespace {

// The grid unknowns may fill less than the whole matrix: 100 blocks with neq 3 fit n = 305, the
// last 5 rows being something else, but not n = 299. The product is formed in long long so that it
// cannot overflow int.
bool grid_fits(const fdjr_type::Jacobian& jac) {
  const auto& st = fdjr_type::state;
  return jac.neq >= 1 && st.nb >= 1 && st.nbface.allocated() &&
         static_cast<long long>(st.nb) * jac.neq <= jac.n;
}

}  // namespace

bool has_block_shape(const fdjr_type::Jacobian& jac) {
  return jac.neq > 1 && grid_fits(jac) && jac.ifirst.allocated();
}

Shape jacobian_shape(const fdjr_type::Jacobian& jac) {
  const auto& st = fdjr_type::state;
  // Without a usable grid the matrix is treated as unconnected single unknowns rather than
  // refused.
  if (!grid_fits(jac)) return plain_shape(jac.n);
  Shape shape;
  shape.neq = jac.neq;
  shape.nb = st.nb;
  shape.below.assign(static_cast<std::size_t>(st.nb), -1);
  shape.has_above.assign(static_cast<std::size_t>(st.nb), 0);
  for (int b = 1; b <= st.nb; ++b) {
    // Face 6 supplies the block below, numbered from 1, while Shape counts from 0: nbface(6, 4) =
    // 9 gives below[3] = 8 and has_above[8] = 1. A number outside 1..nb, or the block itself,
    // means no block below.
    const int down = st.nbface(6, b);
    if (down >= 1 && down <= st.nb && down != b) {
      shape.below[b - 1] = down - 1;
      shape.has_above[down - 1] = 1;
    }
  }
  return shape;
}

Columns columns_of(const Shape& shape, int processes) {
  // Column k occupies order[column_start[k]] up to but not including order[column_start[k + 1]];
  // owner is indexed by block, column_owner by column.
  const int nb = shape.nb;
  Columns c;
  c.order.reserve(static_cast<std::size_t>(nb));
  std::vector<char> placed(static_cast<std::size_t>(nb), 0);
  // Chains of blocks from a block with none above, downwards.
  auto chain = [&](int top) {
    c.column_start.push_back(static_cast<int>(c.order.size()));
    // The placed test keeps each block in exactly one column. If two blocks name the same one
    // below, the first chain takes it and the second ends above it; the test also ends a chain
    // that runs in a circle.
    for (int b = top; b >= 0 && !placed[b]; b = shape.below[b]) {
      placed[b] = 1;
      c.order.push_back(b);
    }
  };
  for (int b = 0; b < nb; ++b) {
    if (!shape.has_above[b] && !placed[b]) chain(b);
  }
  // With 2 above 5 and 5 above 2, both have a block above and the first pass skips them; this pass
  // starts at 2, takes 5, and stops on meeting 2 again.
  for (int b = 0; b < nb; ++b) {
    if (!placed[b]) chain(b);  // a closed loop: no top block
  }
  // The closing entry gives the last column its end. With no blocks it is the sole entry, and
  // there are zero columns.
  c.column_start.push_back(static_cast<int>(c.order.size()));

  c.owner.assign(static_cast<std::size_t>(nb), 0);
  c.column_owner.assign(c.column_start.size() - 1, 0);
  for (std::size_t k = 0; k + 1 < c.column_start.size(); ++k) {
    // A column goes to the process in whose share of the order its middle lies. For nb = 10, two
    // processes and columns 0..3 and 4..9, the middles are 2 and 7, and 2·2/10 = 0, 7·2/10 = 1.
    // Middles never decrease with k, so each process gets a consecutive run of columns, possibly
    // none.
    const long long middle = (c.column_start[k] + c.column_start[k + 1]) / 2;
    c.column_owner[k] =
        static_cast<int>(std::min<long long>(processes - 1, middle * processes / std::max(nb, 1)));
    for (int m = c.column_start[k]; m < c.column_start[k + 1]; ++m) c.owner[c.order[m]] = c.column_owner[k];
  }
  return c;
}

// ---- Quasi-IMPES weights and the pressure stage ---------------------------------------

namespace {

// quasi_impes_weights with `Fixed` = neq known at compile time (0: not
// known), the loops then unrolled; the same operations in the same order.
template <int Fixed>
void weights_of(int neq_given, const double* d, double* w, double* m, double* rhs) {
  // Solves Dᵀ·w = (1, 0, ..., 0) by elimination with row pivoting. The equations of the block
  // summed with weights w then keep coefficient 1 on the first unknown and 0 on the others. For D
  // with rows (2, 1) and (0, 4), w = (0.5, -0.125), and 0.5·(2, 1) - 0.125·(0, 4) = (1, 0).
  const int neq = Fixed > 0 ? Fixed : neq_given;
  // Work on M = Dᵀ: M(i, j) = D(j, i).
  double largest = 0.0;
  for (int i = 0; i < neq; ++i) {
    for (int j = 0; j < neq; ++j) {
      m[i + j * neq] = d[j + i * neq];
      largest = std::max(largest, std::fabs(d[j + i * neq]));
    }
  }
  for (int i = 0; i < neq; ++i) rhs[i] = 0.0;
  rhs[0] = 1.0;
  // A block with an infinite entry or with nothing but zeros skips the elimination and gets the
  // fallback weights.
  bool usable = std::isfinite(largest) && largest > 0.0;
  for (int col = 0; usable && col < neq; ++col) {
    int pivot = col;
    for (int i = col + 1; i < neq; ++i) {
      if (std::fabs(m[i + col * neq]) > std::fabs(m[pivot + col * neq])) pivot = i;
    }
    // The pivot is measured against the largest entry of the block, so the test does not depend on
    // its units. The negated form also rejects a NaN pivot, which a plain <= would let through.
    if (!(std::fabs(m[pivot + col * neq]) > 1e-14 * largest)) {
      usable = false;
      break;
    }
    if (pivot != col) {
      for (int j = 0; j < neq; ++j) std::swap(m[col + j * neq], m[pivot + j * neq]);
      std::swap(rhs[col], rhs[pivot]);
    }
    for (int i = col + 1; i < neq; ++i) {
      const double f = m[i + col * neq] / m[col + col * neq];
      if (f == 0.0) continue;
      for (int j = col; j < neq; ++j) m[i + j * neq] -= f * m[col + j * neq];
      rhs[i] -= f * rhs[col];
    }
  }
  if (usable) {
    // Back substitution from the last row up, since w[i] needs every w[j] with j > i. Overflow or
    // NaN in a weight makes the whole set unusable.
    for (int i = neq - 1; i >= 0; --i) {
      double v = rhs[i];
      for (int j = i + 1; j < neq; ++j) v -= m[i + j * neq] * w[j];
      w[i] = v / m[i + i * neq];
      usable = usable && std::isfinite(w[i]);
    }
  }
  if (!usable) {
    // Weights of 1 add the equations up unweighted; they also overwrite any weights already
    // computed before the failure.
    for (int i = 0; i < neq; ++i) w[i] = 1.0;
  }
}

}  // namespace

// The caller provides the work space, neq·neq values in m and neq in rhs, so calls block after
// block allocate nothing. Both are overwritten, d is not.
void quasi_impes_weights(int neq, const double* d, double* w, double* m, double* rhs) {
  switch (neq) {
    case 3:
      weights_of<3>(neq, d, w, m, rhs);
      break;
    case 4:
      weights_of<4>(neq, d, w, m, rhs);
      break;
    default:
      weights_of<0>(neq, d, w, m, rhs);
  }
}

PetscErrorCode solve_pressure_system(const PressureStage& s, Vec r) {
  PetscFunctionBeginUser;
  const PetscInt neq = s.neq;
  const PetscScalar* rr = nullptr;
  const PetscScalar* ww = nullptr;
  PetscScalar* pr = nullptr;
  PetscCall(VecGetArrayRead(r, &rr));
  PetscCall(VecGetArrayRead(s.w, &ww));
  PetscCall(VecGetArray(s.rp, &pr));
  // Reduces the residual to one value per block, the weighted sum of its neq equations, which
  // matches the way the weights single out the first unknown.
  for (PetscInt i = 0; i < s.local_blocks; ++i) {
    PetscScalar sum = 0.0;
    for (PetscInt e = 0; e < neq; ++e) sum += ww[i * neq + e] * rr[i * neq + e];
    pr[i] = sum;
  }
  for (PetscInt j = 0; j < s.local_wells; ++j) {
    // Wells follow the blocks, stride entries apart, and the first entry of each takes part. With
    // 10 blocks, neq 3 and stride 3, well 1 reads entry 33 and fills pr[11].
    const PetscInt at = s.local_blocks * neq + j * s.stride;
    pr[s.local_blocks + j] = ww[at] * rr[at];
  }
  // The arrays go back before the solve, because PETSc must have rp to itself when KSPSolve reads
  // it. The result stays in s.yp for the caller.
  PetscCall(VecRestoreArray(s.rp, &pr));
  PetscCall(VecRestoreArrayRead(s.w, &ww));
  PetscCall(VecRestoreArrayRead(r, &rr));

  PetscCall(KSPSolve(s.ksp, s.rp, s.yp));
  PetscFunctionReturn(0);
}

// The pressure stage's apply (see PressureStage); the second stage then
// works on the residual this leaves. The unknowns other than the pressures
// are 0.
PetscErrorCode apply_pressure_stage(const PressureStage& s, Vec r, Vec y) {
  PetscFunctionBeginUser;
  PetscCall(solve_pressure_system(s, r));
  PetscInt n = 0;
  PetscCall(VecGetLocalSize(y, &n));
  PetscScalar* yy = nullptr;
  const PetscScalar* py = nullptr;
  PetscCall(VecGetArrayWrite(y, &yy));
  PetscCall(VecGetArrayRead(s.yp, &py));
  // VecGetArrayWrite promises nothing about the old contents, and the loop below sets the pressure
  // places alone, so the rest has to be zeroed first.
  std::fill_n(yy, n, 0.0);
  for_each_pressure_place(s, [&](PetscInt place, PetscInt k) { yy[place] = py[k]; });
  PetscCall(VecRestoreArrayRead(s.yp, &py));
  PetscCall(VecRestoreArrayWrite(y, &yy));
  PetscFunctionReturn(0);
}

namespace {

// The pressure stage as a shell's apply.
PetscErrorCode apply_pressure_shell(PC pc, Vec r, Vec y) {
  PetscFunctionBeginUser;
  void* context = nullptr;
  // The context is the PressureStage whose address make_pressure_stage stored in the shell.
  PetscCall(PCShellGetContext(pc, &context));
  PetscCall(apply_pressure_stage(*static_cast<const PressureStage*>(context), r, y));
  PetscFunctionReturn(0);
}

void make_pressure_stage(PC shell, PressureStage& s) {
  // The inner solver is built once and kept for later calls; s.ap must exist before the first one.
  if (s.ksp == nullptr) {
    petsc_check(KSPCreate(PETSC_COMM_WORLD, &s.ksp), "KSPCreate");
    petsc_check(KSPSetOptionsPrefix(s.ksp, "cpr_"), "KSPSetOptionsPrefix");
    petsc_check(KSPSetOperators(s.ksp, s.ap, s.ap), "KSPSetOperators");
    // KSPPREONLY applies the multigrid once per call instead of iterating to a tolerance.
    petsc_check(KSPSetType(s.ksp, KSPPREONLY), "KSPSetType");
    PC amg = nullptr;
    petsc_check(KSPGetPC(s.ksp, &amg), "KSPGetPC");
#if defined(PETSC_HAVE_HYPRE)
    petsc_check(PCSetType(amg, PCHYPRE), "PCSetType");
    petsc_check(PCHYPRESetType(amg, "boomeramg"), "PCHYPRESetType");
#else
    petsc_check(PCSetType(amg, PCGAMG), "PCSetType");
#endif
    // Comes after the defaults so that options with the prefix, such as -cpr_pc_type, override
    // them.
    petsc_check(KSPSetFromOptions(s.ksp), "KSPSetFromOptions");
  }
  // The shell keeps the address of s, not a copy, so the stage must stay in place for as long as
  // the shell may be applied.
  petsc_check(PCShellSetContext(shell, &s), "PCShellSetContext");
  petsc_check(PCShellSetApply(shell, apply_pressure_shell), "PCShellSetApply");
  petsc_check(PCShellSetName(shell, "pressure stage (quasi-IMPES, multigrid)"), "PCShellSetName");
}

}  // namespace

void install_pressure_stage(KSP ksp, PressureStage& stage) {
  PC pc = nullptr;
  petsc_check(KSPGetPC(ksp, &pc), "KSPGetPC");
  PetscBool is_shell = PETSC_FALSE;
  PetscBool is_composite = PETSC_FALSE;
  petsc_check(PetscObjectTypeCompare(reinterpret_cast<PetscObject>(pc), PCSHELL, &is_shell),
              "PetscObjectTypeCompare");
  petsc_check(PetscObjectTypeCompare(reinterpret_cast<PetscObject>(pc), PCCOMPOSITE, &is_composite),
              "PetscObjectTypeCompare");
  if (is_shell == PETSC_TRUE) make_pressure_stage(pc, stage);
  // The preconditioner is either a shell itself or a composite, whose shell members all receive
  // this same stage. Other types are left as they are, so the type and the members must be set up
  // before this call.
  if (is_composite != PETSC_TRUE) return;
  PetscInt members = 0;
  petsc_check(PCCompositeGetNumberPC(pc, &members), "PCCompositeGetNumberPC");
  for (PetscInt i = 0; i < members; ++i) {
    PC member = nullptr;
    petsc_check(PCCompositeGetPC(pc, i, &member), "PCCompositeGetPC");
    petsc_check(PetscObjectTypeCompare(reinterpret_cast<PetscObject>(member), PCSHELL, &is_shell),
                "PetscObjectTypeCompare");
    if (is_shell == PETSC_TRUE) make_pressure_stage(member, stage);
  }
}

// PETSc's destroy calls accept null handles, so a stage that was never or partly filled can be
// passed. Shells that still point to it must not be applied until it is filled again.
void destroy(PressureStage& stage) {
  petsc_check(KSPDestroy(&stage.ksp), "KSPDestroy");
  for (Vec* v : {&stage.w, &stage.rp, &stage.yp}) petsc_check(VecDestroy(v), "VecDestroy");
  petsc_check(MatDestroy(&stage.ap), "MatDestroy");
  stage = PressureStage{};
}

bool block_format_wanted(int neq) {
  PetscBool named = PETSC_FALSE;
  petsc_check(PetscOptionsHasName(nullptr, nullptr, "-mat_type", &named), "PetscOptionsHasName");
  // PETSc overwrites this when -pc_type is given; otherwise the default "composite" takes part in
  // the decision.
  char pc_type[64] = "composite";
  petsc_check(PetscOptionsGetString(nullptr, nullptr, "-pc_type", pc_type, sizeof pc_type, nullptr),
              "PetscOptionsGetString");
  const std::string type = pc_type;
  const std::string options = options_now();
  // An explicit -mat_type rules the block format out here. The two searches look through the
  // entire option text, so "-sub_pc_type icc" counts under any prefix.
  return neq > 1 && named != PETSC_TRUE && (type == "composite" || type == "bjacobi") &&
         options.find("mat_solver_type") == std::string::npos && options.find("icc") == std::string::npos;
}

// ---- Matrix parts ---------------------------------------------------------------------

Parts parts_of(Mat m, bool block) {
  Parts p;
  PetscBool distributed = PETSC_FALSE;
  petsc_check(PetscObjectTypeCompare(reinterpret_cast<PetscObject>(m), block ? MATMPIBAIJ : MATMPIAIJ,
                                     &distributed),
              "PetscObjectTypeCompare");
  // On a matrix that is not distributed the whole of it is the diagonal part, and the other two
  // members keep their initial values. Otherwise the parts are borrowed from m and must not be
  // destroyed by the caller.
  if (distributed != PETSC_TRUE) {
    p.diagonal = m;
  } else if (block) {
    petsc_check(MatMPIBAIJGetSeqBAIJ(m, &p.diagonal, &p.off_diagonal, &p.columns), "MatMPIBAIJGetSeqBAIJ");
  } else {
    petsc_check(MatMPIAIJGetSeqAIJ(m, &p.diagonal, &p.off_diagonal, &p.columns), "MatMPIAIJGetSeqAIJ");
  }
  return p;
}

Rows::Rows(Mat part, bool blocks) : m(part), block(blocks ? PETSC_TRUE : PETSC_FALSE) {
  PetscBool done = PETSC_FALSE;
  // Indices count from 0. For a block matrix with block set, count, start and column refer to
  // blocks, not single rows. The arrays belong to the matrix and hold until release().
  petsc_check(MatGetRowIJ(m, 0, PETSC_FALSE, block, &count, &start, &column, &done), "MatGetRowIJ");
  if (done != PETSC_TRUE) stop_run(exit_run_failed, " petscsolver: the rows of a matrix part are not available.");
}

void Rows::release() {
  PetscBool done = PETSC_FALSE;
  // Must be given the same shift and flags as the MatGetRowIJ call in the constructor; the
  // pointers are not to be used afterwards.
  petsc_check(MatRestoreRowIJ(m, 0, PETSC_FALSE, block, &count, &start, &column, &done), "MatRestoreRowIJ");
}

// Every process: a solve that reports convergence on the unpreconditioned
// residual is held to the true residual b − A·x of the scaled system. GMRES
// judges by the residual its recursion computes, which equals the true one
// only while the preconditioner is applied stably; an unstable one (a pivot
// tiny against its row in the ILU or multigrid stage) lets the two part, and
// GMRES then reports convergence of a step whose residual has not dropped
// at all. PETSc reports a breakdown when GMRES's recursion ends without the
// residual having dropped; the same is reported here when GMRES claims
// convergence and the true residual lies more than 1000 times above the
// tolerance and above its own rounding. The check costs one product with the
// matrix per solve.
void check_true_residual(KSP ksp, Mat op, Vec b, Vec x, Vec r, LinearSolveOutcome& outcome) {
  // r must already hold b − A·x. Outcomes other than these two kinds of convergence pass through
  // unchanged.
  if (outcome.reason != KSP_CONVERGED_RTOL && outcome.reason != KSP_CONVERGED_ATOL) return;
  KSPNormType norm_type = KSP_NORM_DEFAULT;
  petsc_check(KSPGetNormType(ksp, &norm_type), "KSPGetNormType");
  if (norm_type != KSP_NORM_UNPRECONDITIONED) return;
  PetscReal rtol = 0.0;
  PetscReal atol = 0.0;
  petsc_check(KSPGetTolerances(ksp, &rtol, &atol, nullptr, nullptr), "KSPGetTolerances");
  PetscReal b_norm = 0.0;
  PetscReal r_norm = 0.0;
  petsc_check(VecNorm(r, NORM_2, &r_norm), "VecNorm");
  petsc_check(VecNorm(b, NORM_2, &b_norm), "VecNorm");
  // With rtol 1e-6, ‖b‖ = 10 and a negligible atol the limit is 1e-2. Most of the cost is avoided
  // here, as the matrix norm is needed only beyond this point. A NaN residual fails this
  // comparison and the next, and so ends as a breakdown.
  if (r_norm <= 1000.0 * std::max(rtol * b_norm, atol)) return;
  // A tolerance tighter than the rounding of b − A·x (about machine epsilon
  // times ‖A‖·‖x‖) cannot be met by the true residual whatever the solver
  // does; its GMRES residual may still pass it. The norms are the same on
  // every process, so all take this branch together.
  PetscReal a_norm = 0.0;
  PetscReal x_norm = 0.0;
  // The Frobenius norm is never below the 2-norm, which makes the allowance generous. In double
  // precision, ‖A‖ = 1e6 and ‖x‖ = 1e3 allow about 2.2e-4.
  petsc_check(MatNorm(op, NORM_FROBENIUS, &a_norm), "MatNorm");
  petsc_check(VecNorm(x, NORM_2, &x_norm), "VecNorm");
  if (r_norm <= 1000.0 * PETSC_MACHINE_EPSILON * a_norm * x_norm) return;
  outcome.reason = KSP_DIVERGED_BREAKDOWN;
  outcome.reason_name = KSPConvergedReasons[KSP_DIVERGED_BREAKDOWN];
}

void check_true_residual(KSP ksp, Mat op, Vec b, Vec x, LinearSolveOutcome& outcome) {
  // Repeats the test of the overload above so that no vector or matrix product is spent on an
  // outcome it would not examine.
  if (outcome.reason != KSP_CONVERGED_RTOL && outcome.reason != KSP_CONVERGED_ATOL) return;
  Vec r = nullptr;
  petsc_check(VecDuplicate(b, &r), "VecDuplicate");
  petsc_check(MatMult(op, x, r), "MatMult");
  // VecAYPX forms r = b + (−1)·r, which turns the product A·x into the residual.
  petsc_check(VecAYPX(r, -1.0, b), "VecAYPX");
  check_true_residual(ksp, op, b, x, r, outcome);
  petsc_check(VecDestroy(&r), "VecDestroy");
}

LinearSolveOutcome krylov_solve(KSP ksp, Vec b, Vec x) {
  LinearSolveOutcome outcome;
  petsc_check(KSPSolve(ksp, b, x), "KSPSolve");
  KSPConvergedReason reason = KSP_CONVERGED_ITERATING;
  PetscInt iterations = 0;
  petsc_check(KSPGetConvergedReason(ksp, &reason), "KSPGetConvergedReason");
  petsc_check(KSPGetIterationNumber(ksp, &iterations), "KSPGetIterationNumber");
  outcome.reason = static_cast<int>(reason);
  outcome.iterations = static_cast<int>(iterations);
  // PETSc offsets this table so that the negative, diverged reasons index it as well.
  outcome.reason_name = KSPConvergedReasons[reason];
  return outcome;
}

// op, b and x must belong to the same system that ksp solves, or the residual computed afterwards
// says nothing about the solve.
LinearSolveOutcome solve_checked(KSP ksp, Mat op, Vec b, Vec x) {
  LinearSolveOutcome outcome = krylov_solve(ksp, b, x);
  check_true_residual(ksp, op, b, x, outcome);
  return outcome;
}

bool krylov_rtol_given() {
  PetscBool given = PETSC_FALSE;
  petsc_check(PetscOptionsHasName(nullptr, nullptr, "-ksp_rtol", &given), "PetscOptionsHasName");
  return given == PETSC_TRUE;
}

void set_relative_tolerance(KSP ksp, double rtol) {
  PetscReal atol = 0.0;
  PetscReal dtol = 0.0;
  PetscInt max_it = 0;
  // KSPSetTolerances sets all four values together, so the other three are read first and handed
  // back unchanged.
  petsc_check(KSPGetTolerances(ksp, nullptr, &atol, &dtol, &max_it), "KSPGetTolerances");
  petsc_check(KSPSetTolerances(ksp, rtol, atol, dtol, max_it), "KSPSetTolerances");
}

// Reports a singular matrix without running a solver; empty_row tells the caller which row was the
// cause.
LinearSolveOutcome singular(int empty_row) {
  LinearSolveOutcome outcome;
  outcome.reason = KSP_DIVERGED_NULL;
  outcome.reason_name = KSPConvergedReasons[KSP_DIVERGED_NULL];
  outcome.empty_row = empty_row;
  return outcome;
}

}  // namespace fimres::solver
