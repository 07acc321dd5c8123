// Step control after each linear solve of the main system: the models judge
// the new Newton step; a rejected step is cut to a third (no shorter than
// dtmin), the current level is restored from the old one and re-evaluated,
// and the Newton iteration starts again. The cut that brings `cuts` to
// `ncuts` ends the run with the "ERROR_NCUTS" report instead, and so does a
// cut of a step already at dtmin (with its own report). Rank 0.
#pragma once

#include <string>

namespace fimres {

// Why a Newton iteration cannot go on, so that the time step is repeated
// shorter.
enum class CutReason {
  none,                // the step goes on
  linear_solve,        // a Krylov solve did not converge
  iteration_limit,     // more Newton iterations than itmax
  negative_pressure,   // a block pressure driven below zero
  well_switched,       // a converged step held a rate well at the lowest bottom-hole pressure
  not_finite,          // a Newton step, residual or unknown that is not finite
  model_check,         // another model's own step check (thermal)
};

// The judgement of one Newton step. `repeat` is known on every process (it
// travels by broadcast); `reason` and `why`, the console line that names the
// failed test with its block or well and value, only on rank 0.
struct StepVerdict {
  bool repeat = false;
  CutReason reason = CutReason::none;
  std::string why;
};

// The models' checks of the Newton step in mymain.dk. A rejection is
// returned with its reason and also sets bom_variables.repeat_dt (read by
// the models' procedures); dt is then already cut and the current level
// restored. `report` is the Newton iteration's failure text, printed by
// "ERROR_NCUTS".
// reads: sha.flowmodel, the thermal, species and add-on switches, mymain.dk, mymain.yk
// writes: bom.repeat_dt, sha.dt, sha.cuts, the models' level k
StepVerdict timestep_control(std::string& report);

// Repeats the step shorter without consulting the models, for an update that
// cannot be used (a failed linear solve, a Newton step or residual that is
// not finite): the same cut, limit, restore and re-evaluation as a rejection
// by the models. `verdict` says why; its line is printed before the
// "ERROR_NCUTS" report when this cut reaches the limit.
// writes: bom.repeat_dt, sha.dt, sha.cuts, the models' level k
void reject_step(std::string& report, const StepVerdict& verdict);

// Repeats the step at the same length from its start: the current level is
// restored from the old one and re-evaluated, as for a cut, but dt and the
// cut count stay. For a converged step whose wells at a bottom-hole
// pressure limit went back to their rates.
// writes: bom.repeat_dt, the models' level k
void repeat_step();

// A run always advances or ends (DECISIONS 42). Before a step is taken:
// ends the run when `dt`, the length the step control asks for it, is not
// finite, not positive or below dtmin. A cut that cannot shorten the step
// (one already at dtmin) ends it likewise, inside the cut.
// reads: sha.dtmin, driver.last_cut
void check_step_length(double dt);

// Ends the run as at the cut limit (exit status 2): the framed error report
// with `problem` and the reason of the run's last cut, on rank 0.
[[noreturn]] void stop_at_step_length(const std::string& problem);

// The console line of a cut: three blanks, "Cut because: " and the reason.
std::string cut_line(const StepVerdict& verdict);

// Where block b (an active block number) lies, for console lines:
// "block 37 (i=5, j=3, k=1)".
std::string block_text(int b);

}  // namespace fimres
