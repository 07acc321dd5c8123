// The two linear solvers, both on PETSc.
//
// petscsolver solves one assembled Newton system J·dk = −rk on every MPI
// process. It is collective: every process calls it together, once per
// system, in the same order. The entries are rank 0's, or, after a direct
// assembly, every process's own rows'; the step dk reaches every process
// that holds the system (rank 0 always). The Krylov method, the preconditioner
// and their tolerances come from the PETSc options database (the program
// puts linear_solver_defaults() there before the command line's options).
// Each system keeps its matrix, Krylov solver and preconditioner from call to
// call and rebuilds them only when its structure (a new well set) or the
// options change. A system assembled on the grid with several unknowns per
// block is solved in a block matrix made from the grid and the well set,
// which is the only copy of its values: an assembly may write into it
// directly (begin_direct_assembly); other systems take the point matrix
// made from their entry list.
// Inside, the system is renumbered (each process owns whole vertical columns
// of blocks and the wells perforating them first) and scaled to entries of
// order one; the step returned is in the caller's numbering and units.
// A preconditioner of type "shell" (alone or inside a "composite") is the
// pressure stage of a two-stage constrained-pressure-residual preconditioner:
// quasi-IMPES combination of each block's rows, algebraic multigrid on the
// pressure system (options prefix "-cpr_": BoomerAMG through hypre by
// default, GAMG when PETSc has no hypre).
// It also reads "-d_nz_factor", "-o_nz_factor", "-d_nz" and "-o_nz" (accepted,
// without effect: the matrix is preallocated from its structure) and
// the flags "-prealloc_time" and "-solver_time", which print the processor
// time of the preallocation (0 when the matrix is reused) and of the whole
// call (the slowest process's).
//
// correctionsolver solves a small dense system with several right-hand sides,
// A·X = B, by LU on the calling process alone (every process holds the flux
// correction's operators).
#pragma once

#include <string>
#include <vector>

#include "common/array.hpp"
#include "linear/block_target.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres {

// What a Krylov solve ended with, the same on every process: PETSc's converged
// reason (positive when it converged, negative when it broke down, hit its
// iteration limit, diverged, met a failed preconditioner or a non-finite norm)
// and the number of Krylov iterations it took. A system with a row of
// zeros (an equation that depends on no unknown, such as the rate equation
// of a well none of whose perforated blocks has a mobile phase) is singular
// whatever its right-hand side; it is refused before the Krylov method sees
// it, with KSP_DIVERGED_NULL and the row in `empty_row`.
struct LinearSolveOutcome {
  int reason = 0;
  int iterations = 0;
  std::string reason_name;  // PETSc's name of the reason, e.g. "DIVERGED_BREAKDOWN"
  // A row (1-based, the caller's numbering) with no non-zero entry: the
  // system is singular and was not given to the Krylov method. 0 when every
  // row has an entry.
  int empty_row = 0;
  bool converged() const { return reason > 0; }
};

// `n` and `nnz` are given on rank 0 and broadcast to the others. The entries
// rowind(k), colind(k), acoo(k), k = 1..nnz, are 1-based; entries naming the
// same position are added. rk (1..n) is the residual; dk (1..n) receives the
// step on rank 0. The input arrays are left as they are. The outcome tells
// whether dk is a solution; a diverged solve's dk is whatever the Krylov
// method left and must not be taken as a Newton step.
LinearSolveOutcome petscsolver(int& n, int& nnz, const Array<int, 1>& rowind, const Array<int, 1>& colind,
                 const Array<double, 1>& acoo, const Array<double, 1>& rk, Array<double, 1>& dk);

// The same for an assembled system: writes jac.dk on rank 0 and on every
// process whose jac holds the system (an empty jac takes part without it;
// its n and nnz are set from rank 0's). After a direct assembly
// (jac.direct_assembled, on every process) the values are already in the
// matrix, jac's entry list is not read, and the residual rows of every
// process reach jac.rk of every other.
//
// newton_iteration: for the main system, the Newton iteration of the step
// (1 at its first; every process gives the same), 0 for any other system.
// Without "-ksp_rtol" in the options a Newton iteration's solve stops at a
// relative tolerance of 1e-3 (inexact Newton, solver_common.hpp,
// newton_rtol) and any other at 1e-8; in the block format the pressure
// stage's multigrid is set up at a step's first iteration and kept for its
// later ones, and a converged loose step is corrected so that it leaves no
// residual in an equation that flows carry, summed over the blocks
// (block_system.cpp, conserve).
LinearSolveOutcome petscsolver(fdjr_type::Jacobian& jac, int newton_iteration = 0);

// Where an assembly of jac may write its entries straight into the matrix
// its solve will use: this process's rows. The matrix's structure is made
// (or kept) for jac's layout and the options, the blocks that are added to
// are cleared, and the returned target stays valid until
// end_direct_assembly(jac). nullptr when jac's system takes the point matrix
// (or PETSc is not running). Collective: every process assembles its own
// rows, and calls it together with the others.
const fdjr_type::BlockTarget* begin_direct_assembly(fdjr_type::Jacobian& jac);
void end_direct_assembly(fdjr_type::Jacobian& jac);

// One value of a system's matrix, in the caller's numbering (1-based).
struct MatrixEntry {
  int row = 0;
  int column = 0;
  double value = 0.0;
};

// This process's rows of jac's block matrix as a direct assembly left them
// (before its solve scales them): every structural position, padding
// aside, row by row (in the process's order), columns ascending. Empty when
// the last assembly of jac was not direct.
std::vector<MatrixEntry> assembled_entries(const fdjr_type::Jacobian& jac);

// The default linear-solver options: GMRES, right-preconditioned, converging
// on the true residual of the scaled system, with the two-stage pressure
// preconditioner (pressure stage, then ILU(0) in block Jacobi). They hold
// no "-ksp_rtol": the program sets each solve's (see petscsolver above).
const char* linear_solver_defaults();

// Destroys the systems kept between calls (collective). The next call builds
// afresh. The program calls it before PETSc ends.
void release_linear_solvers();

// The options given to the run: those the command line (or PETSC_OPTIONS, an
// options file) puts into the options database beside the defaults, that
// is every option the database holds other than linear_solver_defaults()'s
// own with their own values (solver_options.cpp).
//
// Every process together, before the case is read: the options tried on a
// small system of the solver's own path. Empty when PETSc takes them;
// otherwise one line naming the first given option PETSc refuses (or, when
// it refuses the defaults themselves, the options as a whole) with PETSc's
// reason. The options database keeps no trace of the trial.
std::string refused_solver_option();

// Rank 0, at the end of a completed run: one warning line naming every
// given option that nothing read (a misspelt name, or an option of a solver
// part the run did not use). The defaults are never named: the pressure
// stage's BoomerAMG settings, for one, go unread under another
// preconditioner.
void warn_unused_solver_options();

// Solves a(1:n,1:n)·x = b(1:n,1:m) on the calling process (not collective).
void correctionsolver(int n, int m, const Array<double, 2>& a, const Array<double, 2>& b,
                      Array<double, 2>& x);

}  // namespace fimres
