// Newton iteration of one time step.
#pragma once

#include "core/convergence_measures.hpp"

namespace fimres {

// Solves the step of length dt from `time` by Newton iteration on the main
// system (blocks and wells), then, when species or foam are solved
// sequentially, on each sequential system in the same iteration. Returns
// when the models' tests pass, at least itmin iterations were made, the
// accepted state's properties, evaluated again, come from converged flashes,
// and the balance of every conserved quantity over the step closes
// (StepBalance); a rejected update cuts dt and starts the step again inside.
// A Newton update never takes a rate well's bottom-hole pressure below
// min_pwf, nor an injector's above max_pwf (core/pwf_limit.hpp); a converged
// state that still holds a well at a limit switches the well's mode and takes
// the step again at its length. A Krylov solve
// that does not converge, and a Newton step or residual that is not finite,
// reject the update too; a failed solve prints one warning line naming
// PETSc's reason and the iteration count. Every repeated step prints, after
// the repeat lines, the test that failed with its block or well and value.
// sha_variables.iterstep and itersol hold the Newton and Krylov iterations of
// the step over all its attempts. A Newton update beyond the limits of one
// update (maxpre, maxmol; the black-oil equations' maxsat, the thermal
// model's maxtem and maxenth) is scaled back and the iteration goes on, as
// the models' step controls do it (DECISIONS 67): such an iterate is never
// taken as converged. `measure`
// is the one reported as `error` (chosen by typetol).
//
// Collective: every process calls it once per step. Rank 0 evaluates,
// assembles and tests; every process joins each linear solve, and the loop
// decisions reach the other processes by broadcast (the step-repeat flag
// after each main solve; error, iter, itmin and the converged flag after the
// tests; the number of sequential systems; the repeat and converged flags
// again after the sequential systems; how a converged iterate ends the step).
void numerical_solution(Measure measure);

// The header of the failure report written at the last allowed iteration;
// the models append the variable groups that fail.
inline constexpr const char* convergence_report_header =
    "The variables which convergence is failing are: ";

}  // namespace fimres
