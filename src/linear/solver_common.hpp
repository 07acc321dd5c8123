// What the two matrix formats of petscsolver share (point_system.cpp for the
// point matrix, block_system.cpp for the block matrix): options and
// timings, the shape of a system and its numbering by columns of blocks, the
// quasi-IMPES weights, and the pressure stage of the two-stage
// preconditioner.
#pragma once

#include <petscksp.h>
#include <petscmat.h>
#include <petscvec.h>

#include <cstddef>
#include <string>
#include <vector>

#include "common/array.hpp"
#include "linear/fdjr_type.hpp"
#include "linear/petsc_solver.hpp"

namespace fimres::solver {

double processor_seconds();
// Largest value over the processes, known on rank 0.
double max_at_rank0(double value);
// petscsolver's own options: the reals "-d_nz_factor", "-o_nz_factor" and
// the integers "-d_nz", "-o_nz" (read, and without effect: the matrix is
// preallocated from its structure), and the flags "-prealloc_time" and
// "-solver_time". A value PETSc cannot read as its type stops the run.
struct ProgramOptions {
  bool prealloc_time = false;
  bool solver_time = false;
};
ProgramOptions program_options();
// The whole options database as one text: a system is rebuilt when it changes.
std::string options_now();
// Rank 0's arrays must hold what they are said to hold.
void check_extent(const char* what, std::size_t have, int need);
// Rank 0's values on every process (the count included).
void broadcast_ints(std::vector<int>& values);

// What the numbering needs to know of a system: unknowns per block, blocks,
// and the block below each block (−1 for none). Unknowns past nb·neq are
// well unknowns.
struct Shape {
  int neq = 1;
  int nb = 0;
  std::vector<int> below;
  std::vector<char> has_above;
};

// A system of n single unknowns without a grid.
Shape plain_shape(int n);
// The grid's blocks for an assembled system (plain_shape when the Jacobian
// module holds no grid that fits it).
Shape jacobian_shape(const fdjr_type::Jacobian& jac);
// True when the Jacobian module's grid and neq > 1 describe jac.
bool has_block_shape(const fdjr_type::Jacobian& jac);

// Each process owns whole vertical columns of blocks (blocks are numbered i
// fastest, k slowest, so a plain split of the rows gives every process a
// horizontal slab and cuts the vertical couplings, the strongest in a
// layered reservoir). `order` lists the blocks column by column, top to
// bottom; column c is order[column_start[c] .. column_start[c + 1]) and
// belongs to process column_owner[c]; owner[b] is block b's process.
struct Columns {
  std::vector<int> order;
  std::vector<int> column_start;
  std::vector<int> column_owner;
  std::vector<int> owner;
};
Columns columns_of(const Shape& shape, int processes);

// Quasi-IMPES weights of one block: solves Dᵀ·w = e_1 (D is neq × neq,
// column-major d[i + j·neq] = D(i, j)) by elimination with partial pivoting.
// A singular or non-finite D gives the plain sum of the rows. `m` and `rhs`
// are work space of neq² and neq values.
void quasi_impes_weights(int neq, const double* d, double* w, double* m, double* rhs);

// The pressure stage of the two-stage preconditioner (a PCSHELL): combine
// every block's residual rows with its weights w, solve the pressure system
// ap (algebraic multigrid by default, options prefix "-cpr_") and put the
// result into the pressure unknowns; every other unknown gets 0. A process's
// rows hold its blocks (neq each, the pressure first), then its well
// unknowns (`stride` places each, the unknown first); the pressure system
// has one row per block and per well unknown, in the same order.
struct PressureStage {
  PetscInt neq = 1;
  PetscInt stride = 1;
  PetscInt local_blocks = 0;
  PetscInt local_wells = 0;
  Mat ap = nullptr;
  Vec w = nullptr;  // the weights, with the system's layout
  Vec rp = nullptr;
  Vec yp = nullptr;
  KSP ksp = nullptr;
};
// Calls at(place, k) for every local unknown k (0-based) of the pressure
// system, `place` being where that block's or well's pressure unknown lies
// among this process's rows.
template <typename At>
void for_each_pressure_place(const PressureStage& s, At&& at) {
  for (PetscInt i = 0; i < s.local_blocks; ++i) at(i * s.neq, i);
  for (PetscInt j = 0; j < s.local_wells; ++j) at(s.local_blocks * s.neq + j * s.stride, s.local_blocks + j);
}
// A shell preconditioner in ksp's options (alone, or as a member of a
// composite) becomes the pressure stage.
void install_pressure_stage(KSP ksp, PressureStage& stage);
// The pressure stage applied to r: y holds the pressure system's solution
// in its pressure unknowns and 0 elsewhere; stage.yp keeps that solution.
PetscErrorCode apply_pressure_stage(const PressureStage& stage, Vec r, Vec y);
// The pressure system's part of that apply alone: its right-hand side from
// r and the weights, and its solution into stage.yp.
PetscErrorCode solve_pressure_system(const PressureStage& stage, Vec r);
void destroy(PressureStage& stage);

// Systems of several unknowns per block take the block matrix under the
// two-stage preconditioner or block Jacobi (whose ILU and LU have block
// kernels), unless the options name a matrix type, an outside solver
// package or an incomplete Cholesky factorisation, which take the point
// matrix.
bool block_format_wanted(int neq);

// The sequential parts of a (sequential or distributed) AIJ or BAIJ matrix:
// the diagonal part, the off-diagonal part (nullptr on one process) and the
// global (block) column of each of the off-diagonal part's columns.
struct Parts {
  Mat diagonal = nullptr;
  Mat off_diagonal = nullptr;
  const PetscInt* columns = nullptr;
};
Parts parts_of(Mat m, bool block);

// Compressed rows of a sequential part (block rows for a BAIJ part), held
// from construction to release().
struct Rows {
  Mat m = nullptr;
  PetscBool block = PETSC_FALSE;
  PetscInt count = 0;
  const PetscInt* start = nullptr;
  const PetscInt* column = nullptr;

  Rows(Mat part, bool blocks);
  void release();
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
};

// Every process, after a solve: a convergence that GMRES claims on its own
// recursion while the true residual b - A*x of the system lies far above the
// tolerance (an unstably applied preconditioner) becomes DIVERGED_BREAKDOWN.
void check_true_residual(KSP ksp, Mat op, Vec b, Vec x, LinearSolveOutcome& outcome);
// The same with the true residual r = b − A·x already formed.
void check_true_residual(KSP ksp, Mat op, Vec b, Vec x, Vec r, LinearSolveOutcome& outcome);
// Every process: KSPSolve and the outcome as PETSc reports it (reason,
// iterations), before any check of the true residual.
LinearSolveOutcome krylov_solve(KSP ksp, Vec b, Vec x);

// The relative tolerance of the Krylov solves. "-ksp_rtol", when the options
// give it, holds for every solve (KSPSetFromOptions reads it). Otherwise a
// Newton iteration's solve of the main system stops at newton_rtol, and
// every other solve at fixed_rtol.
constexpr double fixed_rtol = 1e-8;
bool krylov_rtol_given();

// Inexact Newton with a constant forcing term: each Newton iteration's solve
// stops once the residual of the scaled system has dropped to newton_rtol
// of its start, which is the iterate's own nonlinear residual, so the
// accuracy asked of a step follows Newton down as it converges and a step
// is never solved far beyond what the next iteration corrects. Measured
// against forms that loosen the first iterations further (1e-2), tighten
// the later ones with the residual's reduction (Eisenstat and Walker's
// second choice) or tighten where Newton's residual stalls: none took fewer
// Krylov iterations without more Newton iterations on SPE9, the 30,250-block
// refinement of the black-oil example and its gas injection, and the
// tightening only added Krylov iterations to steps whose Newton iteration
// goes round for reasons of its own (bench/README.md, "The program's own
// Krylov tolerance: 1e-3 for every Newton iteration"). What a loose step
// leaves in the step's balances is corrected by the block format's solve.
// Process counts agree within the case's own convergence tolerances, not to
// rounding (DECISIONS 69); comparisons that ask for rounding pass
// "-ksp_rtol".
constexpr double newton_rtol = 1e-3;
// Sets the relative tolerance of ksp's next solve, keeping its others.
void set_relative_tolerance(KSP ksp, double rtol);

// Every process: solves op·x = b with `ksp` from the x given and returns how
// the solve ended (its reason, as PETSc names it, after the true-residual
// check, and its iterations), for the caller, who must not take a diverged
// solve's vector as a step.
LinearSolveOutcome solve_checked(KSP ksp, Mat op, Vec b, Vec x);

// The outcome of a system refused for its row `empty_row` of zeros: not
// converged (KSP_DIVERGED_NULL), no Krylov iteration.
LinearSolveOutcome singular(int empty_row);

// The two formats (point_system.cpp, block_system.cpp). Every process calls
// them together, with n and nnz known everywhere; `key` names the system
// kept between calls. prealloc_seconds receives this process's processor
// time of building the matrix (0 when it is kept).
LinearSolveOutcome solve_point(int key, const Shape* shape, int& n, int& nnz, const Array<int, 1>& rowind,
                               const Array<int, 1>& colind, const Array<double, 1>& acoo,
                               const Array<double, 1>& rk, Array<double, 1>& dk, double& prealloc_seconds);
// newton_iteration: the Newton iteration of the main system being solved
// (1 at a step's first), 0 for any other system.
LinearSolveOutcome solve_block(int key, fdjr_type::Jacobian& jac, int newton_iteration, double& prealloc_seconds);
void release_point_system(int key);
void release_block_system(int key);
void release_point_systems();
void release_block_systems();

}  // namespace fimres::solver
