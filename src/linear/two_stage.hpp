// The two-stage preconditioner of the block matrix, applied by the program
// itself instead of PETSc's multiplicative composite.
//
// The composite applies y1 = P(r) (the pressure stage), forms the residual
// r2 = r − A·y1 with a whole product with the block matrix, and adds the
// second stage's S(r2). y1 is non-zero only in the first unknown of each
// block (the pressure, or a well's unknown), so A·y1 reads only the first
// column of every block of A. The shell keeps a copy of those columns (one
// value per row and block: a third of A's values with three unknowns per
// block, a quarter with four), refreshed whenever A changes, and forms r2
// from it and the pressure system's solution, with the pressure system's
// own exchange of values between processes.
//
// The sums run in the order of PETSc's block product (the blocks of the
// process's own columns, then the others', each row's blocks in their
// order), so r2 is the composite's to the last bit for up to seven unknowns
// per block, where PETSc's product works block by block; with more, PETSc's
// product may sum in another order, and r2 agrees to rounding.
#pragma once

#include <petscksp.h>

#include "linear/solver_common.hpp"

namespace fimres::solver {

// Every process: when ksp's preconditioner is a multiplicative composite of
// exactly two members, the first the pressure stage (a shell, installed by
// install_pressure_stage) and the second any other preconditioner, over a
// block (BAIJ) matrix whose block rows are the pressure system's rows, the
// composite is replaced by one shell that applies the same two stages. The
// second stage is the composite's own member, with the options it has read
// (prefix "sub_1_"). Any other preconditioner (another composition, more
// members, "-pc_use_amat", a point matrix) is left as the options made it.
// Returns true when the shell took the composite's place.
bool install_two_stage(KSP ksp, PressureStage& stage);

}  // namespace fimres::solver
