#include "driver/numerical_solution.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/pwf_limit.hpp"
#include "core/sha_variables.hpp"
#include "core/step_changes.hpp"
#include "core/well_direction.hpp"
#include "driver/dispatchers.hpp"
#include "driver/driver_variables.hpp"
#include "driver/every_process.hpp"
#include "driver/injector_stops.hpp"
#include "driver/model_steps.hpp"
#include "driver/residual_callbacks.hpp"
#include "driver/timestep_control.hpp"
#include "driver/well_schedule.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "linear/block_partition.hpp"
#include "linear/comm.hpp"
#include "linear/fdjr_type.hpp"
#include "linear/petsc_solver.hpp"

namespace fimres {

namespace {

bool console() {
  return keyword_is(sha_variables.consoleprint, "YES");
}

// Position (1-based) of the first entry of `v` that is not finite, 0 when
// every entry is.
int first_not_finite(const Array<double, 1>& v) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!std::isfinite(v.data()[i])) return static_cast<int>(i) + 1;
  }
  return 0;
}

// The first row of a vector of the main system whose entry is not finite, 0
// when every entry is; with the blocks spread each process looks at the
// rows it takes, and the first of them all counts.
int first_not_finite_row(const Array<double, 1>& v) {
  const StridedView rows = partition::main_rows_view(v, 1, static_cast<int>(v.size()), 1);
  FirstAt first;
  rows.for_each_taken([&](int i) {
    if (!first.found() && !std::isfinite(rows(i))) first = FirstAt{i, rows(i)};
  });
  return partition::merge_over_processes(first).at;
}

// The whole vector of the main system, the rows this process takes marked.
StridedView view(const Array<double, 1>& v) {
  return partition::main_rows_view(v, 1, static_cast<int>(v.size()), 1);
}

// rk2 := rk1; rk1 := rk; in the first iteration also rk0 := rk.
void keep_residuals(fdjr_type::Jacobian& jac, int iter) {
  jac.rk2 = jac.rk1;
  jac.rk1 = jac.rk;
  if (iter == 1) jac.rk0 = jac.rk;
}

// Every process: the Krylov iterations of a solve count towards the step's
// total (the step log's "Solv It"); the outcome is the same everywhere.
// writes: sha.itersol
void count_krylov_iterations(const LinearSolveOutcome& solve) {
  sha_variables.itersol += solve.iterations;
}

// Where in the main system an entry (1-based) lies: the block or the rate well.
// reads: sha.nb, mymain.neq
std::string main_system_place(int position) {
  const auto& main = fdjr_type::state.mymain;
  const int block_rows = sha_variables.nb * main.neq;
  return position <= block_rows
             ? block_text((position - 1) / main.neq + 1)
             : "the unknown of rate well " + std::to_string(position - block_rows);
}

// The warning of a failed Krylov solve and the cut it causes. `main` when
// the system is the main system, whose rows name blocks and wells;
// `not_finite` the first of its rows whose residual is not a number (0 for
// none). Such a row fails the solve whatever its matrix holds, and the
// scaling of the system, which passes over values that are not numbers,
// finds no entry in it: it is named for what it is, not as an equation that
// depends on no unknown.
StepVerdict linear_solve_failure(const LinearSolveOutcome& solve, bool main, int not_finite = 0) {
  const auto& sha = sha_variables;
  std::string what =
      solve.reason_name + ", " + std::to_string(solve.iterations) + " Krylov iterations";
  if (main && not_finite != 0) {
    what += "; the residual is not a number in " + main_system_place(not_finite);
  } else if (solve.empty_row != 0) {
    what += "; the system is singular: ";
    const int block_rows = sha.nb * fdjr_type::state.mymain.neq;
    if (!main) {
      what += "its row " + std::to_string(solve.empty_row) + " has no non-zero entry";
    } else if (solve.empty_row > block_rows) {
      what += "the equation of rate well " + std::to_string(solve.empty_row - block_rows) +
              " depends on no unknown (no phase is mobile in its perforated blocks)";
    } else {
      what += "an equation of " + main_system_place(solve.empty_row) + " depends on no unknown";
    }
  }
  const std::string days(trim(ff::edit_f(sha.time / sha.timeconv, 24, 4)));
  ff::print_list({"Linear solve failed (" + what + ") at " + days + " days: the time step is cut."});
  return StepVerdict{true, CutReason::linear_solve, "linear solve failed (" + what + ")"};
}

// Where in the main system a step or residual entry is not finite.
// reads: sha.nb, mymain.neq
StepVerdict not_finite_in_main_system(int position, const char* vector) {
  return StepVerdict{
      true, CutReason::not_finite,
      std::string("the Newton ") + vector + " is not a number in " + main_system_place(position)};
}

// ---- The steps of one Newton iteration ------------------------------------------
//
// Each is collective: every process calls it at the same point and does the
// same work on its own copy of the state (of the assembly, its own rows), so
// the loop decisions come out alike everywhere; the broadcasts keep them so.

// Step start: no cut, Newton or Krylov iteration yet, the properties of the
// old time level.
// writes: sha.cuts, sha.iterstep, sha.itersol, the models' level-n properties,
//         bom.hold_columns
void start_step(std::string& report) {
  sha_variables.itersol = 0;
  on_every_process([&] {
    sha_variables.cuts = 0;
    sha_variables.iterstep = 0;
    time_n();
    // The first evaluation of the step builds the wellbore columns from the
    // state the step starts at; their heads hold over every iteration and
    // repetition of the step.
    bom_variables.hold_columns = true;
    report.clear();
  });
}

// (Re-)entry of the step: the unknowns of every system from the current
// state (the step's start after a cut, the converged iterate after a well
// switch), no iteration of this attempt yet.
// writes: the wells' operating values, mymain.yk, the sequential systems' yk, sha.iter
void load_unknowns() {
  on_every_process([] {
    // The wells' operating values over the step's length, which a cut has
    // shortened (a ramp's mean over the step).
    int_well_constrains();
    define_variables(0);
    if (fdjr_type::state.definedjacobians > 1) define_variables(1);
    sha_variables.iter = 0;
    release_held_pwfs();
    driver_variables.balance_miss.clear();
    driver_variables.saturation_miss.clear();
    driver_variables.wells_released = 0;
    driver_variables.last_update.clear();
    driver_variables.update_halved = false;
  });
}

// After an assembly: a well held at a limit that delivers more than its
// target there (it meets it above min_pwf, or below max_pwf) is no longer
// held; its rate equation returns with the next assembly.
// reads: sha.pwf_held, the wells' rates   writes: sha.pwf_held, driver.wells_released
void release_wells_within_limits() {
  auto& sha = sha_variables;
  driver_variables.wells_released = 0;
  for (int w = 1; w <= sha.nw; ++w) {
    if (!pwf_is_held(w)) continue;
    if (well_rate_excess(w, cmp_variables.pwfk(w)) > 0.0) {
      release_held_pwf(w);
      ++driver_variables.wells_released;
    }
  }
}

// True for a well whose equation is a rate equation: a producer or an
// injector in a rate mode at a target other than 0.
bool well_has_rate_equation(int w) {
  const auto& sha = sha_variables;
  return well_direction(sha.typew(w)) != WellDirection::none && !keyword_is(sha.wsop(w), "BHFP") &&
         !well_is_shut(sha.wsop(w), sha.vsop(w));
}

// Before an assembly: a free rate well that, at its limit (min_pwf, or an
// injector's max_pwf) and the iterate's blocks, still falls short of its
// target cannot meet it within the limits: it is held there, so that the
// blocks are not solved with a rate no allowed pressure gives (a step that
// would cut itself down to nothing trying).
// reads: sha.pwf_held, the wells' rates   writes: sha.pwf_held
void hold_wells_beyond_their_limits() {
  const auto& sha = sha_variables;
  for (int w = 1; w <= sha.nw; ++w) {
    if (pwf_is_held(w) || !well_has_rate_equation(w)) continue;
    const bool injector = keyword_is(sha.typew(w), "INJECTOR");
    if (well_rate_excess(w, injector ? sha.max_pwf : sha.min_pwf) <= 0.0) {
      hold_well_that_cannot_flow(w);
    }
  }
}

// The next iteration's properties, flux corrections, residual and Jacobian
// of the main system (each process assembles its own rows).
// reads: the models' level k, sha.matprint
// writes: sha.iter, sha.iterstep, mymain (rk and the entries)
void assemble_main_system() {
  on_every_process([] {
    auto& sha = sha_variables;
    auto& main = fdjr_type::state.mymain;
    sha.iter += 1;
    sha.iterstep += 1;
    time_k(0);
    corrected_fluxes();
    hold_wells_beyond_their_limits();
    fdjr_type::fdjr(fcnr, fcnw);
    release_wells_within_limits();
    if (keyword_is(sha.matprint, "YES")) main.print_matrix();
    correct_residual(main.neq * sha.nb, main.neq, main.rk);
  });
}

// Every process: the Newton step of the main system, delivered on every process.
LinearSolveOutcome solve_main_system() {
  const LinearSolveOutcome solve = petscsolver(fdjr_type::state.mymain, sha_variables.iter);
  count_krylov_iterations(solve);
  return solve;
}

// An update that reverses the whole Newton step before it, within this
// share of its own size, goes back to the iterate before last: a cycle.
constexpr double cycle_reversal_share = 1e-2;

// The largest entries of this process's rows of the update and of its sum
// with the last one; merged over the processes, the largest of every row.
struct ReversalParts {
  double step = 0.0;
  double sum = 0.0;
  void merge(const ReversalParts& later) {
    step = std::fmax(step, later.step);
    sum = std::fmax(sum, later.sum);
  }
};

// A Newton iteration that steps back by exactly the update before it goes
// round between two iterates for good: where a block sits on a phase
// boundary, the linearization on either side points across it, and without
// help the step runs to itmax and is repeated shorter. The same holds where
// one of the two updates was scaled back by the limits of one update: the
// limit would scale the same step from the same iterate to the same figures
// at every second iteration. Such an update is halved, so that the iterate
// lands between the two of the cycle, and the iteration goes on; a halved
// update is no Newton step, so it counts toward itmax but passes no test.
// The next update is compared with nothing: from between the two it is a
// whole Newton step again. Every process takes the same decision from every
// row.
// reads: mymain.dk, driver.last_update
// writes: mymain.dk, driver.update_halved
void halve_cycling_update() {
  auto& d = driver_variables;
  auto& main = fdjr_type::state.mymain;
  d.update_halved = false;
  if (d.last_update.size() != static_cast<std::size_t>(main.n)) return;
  const StridedView rows = view(main.dk);
  ReversalParts mine;
  rows.for_each_taken([&](int i) {
    mine.step = std::fmax(mine.step, std::fabs(rows(i)));
    mine.sum = std::fmax(mine.sum, std::fabs(rows(i) + d.last_update[static_cast<std::size_t>(i - 1)]));
  });
  const ReversalParts all = partition::merge_over_processes(mine);
  if (!(all.step > 0.0) || !(all.sum <= cycle_reversal_share * all.step)) return;
  for (int i = 1; i <= main.n; ++i) main.dk(i) *= 0.5;
  d.update_halved = true;
  if (console()) {
    ff::print("(A)", {"   Update halved: it reversed the last Newton step (the iteration went round "
                      "between two iterates)"});
  }
}

// Judges the main update: a failed solve, or a step or residual that is not
// finite, is never used and cuts the step; otherwise the models judge it
// (and cut when they reject it), and an update that goes back by the last
// one is halved. Every process learns whether the step is repeated.
// reads: mymain.dk, mymain.rk   writes: mymain.dk, bom.repeat_dt, driver.update_halved,
//        and on a cut sha.dt, sha.cuts, level k
StepVerdict judge_main_update(const LinearSolveOutcome& solve, std::string& report) {
  StepVerdict verdict;
  on_every_process([&] {
    const auto& main = fdjr_type::state.mymain;
    const int residual_not_finite = first_not_finite_row(main.rk);
    if (!solve.converged()) {
      verdict = linear_solve_failure(solve, true, residual_not_finite);
    } else if (const int i = first_not_finite_row(main.dk); i != 0) {
      verdict = not_finite_in_main_system(i, "step");
    } else if (residual_not_finite != 0) {
      verdict = not_finite_in_main_system(residual_not_finite, "residual");
    } else {
      verdict = timestep_control(report);
      if (!bom_variables.repeat_dt) halve_cycling_update();
      return;
    }
    reject_step(report, verdict);
  });
  comm::broadcast(bom_variables.repeat_dt);
  verdict.repeat = bom_variables.repeat_dt;
  return verdict;
}

// Length of the failure text that "ERROR_NCUTS" prints.
constexpr std::size_t failure_text_width = 2000;

// An iterate that is no solution says why in the failure text of
// the iteration limit.
void add_to_failure_text(std::string& report, const std::string& why) {
  std::string text(trim_right(report));
  text += ", " + why;
  report = fixed_text(text, failure_text_width);
}

// yk += dk, the seven measures, the residual history and the main system's
// tests.
// reads: mymain.dk, mymain.rk, sha.iter, sha.itmin, sha.itmax
// writes: mymain.yk, mymain.rk0/rk1/rk2, sha.error and the seven measures
void accept_main_update(Measure measure, bool& converged, std::string& report) {
  auto& sha = sha_variables;
  auto& main = fdjr_type::state.mymain;
  for (int i = 1; i <= main.n; ++i) main.yk(i) += main.dk(i);
  auto& d = driver_variables;
  if (!d.update_halved) {
    d.last_update.assign(main.dk.data(), main.dk.data() + main.n);
  } else {
    d.last_update.clear();
  }

  const StridedView dk = view(main.dk), yk = view(main.yk), rk = view(main.rk),
                    rk0 = view(main.rk0), rk1 = view(main.rk1), rk2 = view(main.rk2);
  const int n = main.n;
  sha.errordx = dxtol(dk, yk, rk, rk0, rk1, rk2, n);
  sha.errorabs = abstol(dk, yk, rk, rk0, rk1, rk2, n);
  sha.errorinf = inftol(dk, yk, rk, rk0, rk1, rk2, n);
  if (sha.iter >= 2) {
    sha.errorrel = reltol(dk, yk, rk, rk0, rk1, rk2, n);
    sha.erroriu = iutol(dk, yk, rk, rk0, rk1, rk2, n);
  }
  if (sha.iter >= 4) sha.errors = stol(dk, yk, rk, rk0, rk1, rk2, n);
  sha.errorrx = rxtol(dk, yk, rk, rk0, rk1, rk2, n);
  if (sha.iter >= sha.itmin) sha.error = measure(dk, yk, rk, rk0, rk1, rk2, n);

  keep_residuals(main, sha.iter);
  converged = true;
  if (sha.iter == sha.itmax) report = convergence_report_header;
  errorbyvariable(converged, 0, report);
  // This update was solved with a well pinned at a limit that can do better.
  if (driver_variables.wells_released > 0) converged = false;
  // An update the limits scaled back is no Newton step: the iterate is not a
  // solution whatever the measures make of the shortened update.
  if (const int limited = driver_variables.limited_blocks; limited > 0) {
    converged = false;
    if (sha.iter >= sha.itmax) {
      add_to_failure_text(report, "Newton update scaled back by the limits of one update in " +
                                      std::to_string(limited) +
                                      (limited == 1 ? " block" : " blocks"));
    }
  }
  // Nor is a halved one.
  if (d.update_halved) {
    converged = false;
    if (sha.iter >= sha.itmax) {
      add_to_failure_text(report, "Newton update halved: it reversed the last Newton step");
    }
  }
}

// Applies the accepted main update and runs its tests; every process learns
// error, iter, itmin and whether the main system converged. Then the models
// take the updated unknowns.
// writes: the models' level k (through update_variables(0))
bool apply_and_test_main_update(Measure measure, std::string& report) {
  auto& sha = sha_variables;
  bool converged = false;
  on_every_process([&] { accept_main_update(measure, converged, report); });
  comm::broadcast(sha.error);
  comm::broadcast(sha.iter);
  comm::broadcast(sha.itmin);
  comm::broadcast(converged);
  on_every_process([] {
    update_variables(0);
    if (flow_model() == FlowModel::black_oil) models().bom.gradient();
  });
  return converged;
}

// time_k(1) and the assembly of every sequential system.
void assemble_sequential(int systems) {
  auto& s = fdjr_type::state;
  time_k(1);
  for (int j = 2; j <= systems; ++j) {
    auto& jac = *s.sequentialjacobians[j - 1].pjac;
    jac.fdjbase(fcnr_seq, fcnw);
    if (keyword_is(sha_variables.matprint, "YES")) jac.print_matrix();
  }
}

// After the sequential solves: a failed solve, or a system whose
// step or residual is not finite, cuts the step; otherwise the updates are
// applied and tested.
StepVerdict judge_sequential_updates(int systems, const std::vector<LinearSolveOutcome>& solves,
                                     bool& converged, std::string& report) {
  auto& s = fdjr_type::state;
  StepVerdict verdict;
  for (int j = 2; j <= systems && !verdict.repeat; ++j) {
    const auto& jac = *s.sequentialjacobians[j - 1].pjac;
    if (!solves[j - 2].converged()) {
      verdict = linear_solve_failure(solves[j - 2], false);
    } else if (first_not_finite(jac.dk) != 0 || first_not_finite(jac.rk) != 0) {
      verdict = StepVerdict{true, CutReason::not_finite,
                            "the Newton step of sequential system " + std::to_string(j) +
                                " is not a number"};
    }
  }
  if (verdict.repeat) {
    reject_step(report, verdict);
    return verdict;
  }
  for (int j = 2; j <= systems; ++j) {
    auto& jac = *s.sequentialjacobians[j - 1].pjac;
    for (int i = 1; i <= jac.n; ++i) jac.yk(i) += jac.dk(i);
    keep_residuals(jac, sha_variables.iter);
  }
  errorbyvariable(converged, 1, report);
  update_variables(1);
  return verdict;
}

// The sequentially solved systems (species, foam), when there are any: their
// assembly, a solve each on every process, then their judgement
// and tests. Every process learns whether the step is repeated and, if not,
// the converged flag after their tests.
// writes: the sequential systems' yk and residual history, bom.repeat_dt
StepVerdict sequential_systems(bool& converged, std::string& report) {
  auto& jacobians = fdjr_type::state;
  int systems = jacobians.definedjacobians;
  comm::broadcast(systems);
  if (systems <= 1) return {};

  on_every_process([&] { assemble_sequential(systems); });
  std::vector<LinearSolveOutcome> solves;
  for (int j = 2; j <= systems; ++j) {
    solves.push_back(petscsolver(*jacobians.sequentialjacobians[j - 1].pjac));
    count_krylov_iterations(solves.back());
  }
  StepVerdict verdict;
  on_every_process([&] { verdict = judge_sequential_updates(systems, solves, converged, report); });
  comm::broadcast(bom_variables.repeat_dt);
  verdict.repeat = bom_variables.repeat_dt;
  if (!verdict.repeat) comm::broadcast(converged);
  return verdict;
}

// "the water saturation of block 266 (i=2, j=2, k=5) is 1.198192, outside
// [0, 1]".
std::string saturation_text(const SaturationVerdict& verdict) {
  return "the " + std::string(verdict.phase_name()) + " saturation of " +
         block_text(verdict.block) + " is " + std::string(trim(ff::edit_f(verdict.value, 24, 6))) +
         ", outside [0, 1]";
}

// How a Newton iterate that passed every tolerance ends the step.
enum class ConvergedEnd : int {
  goes_on = 0,   // not yet a solution: the iteration goes on
  accepted = 1,  // the step is done
  repeated = 2,  // wells changed mode: the step is taken again at its length,
                 // from this iterate under the new controls
};

// For an iterate that passed every tolerance: the properties of the
// state itself (a flash of it that does not converge sends the iteration on);
// then the wells still held at a bottom-hole pressure limit: they switch mode
// and the step is taken again at its length, before any balance is judged
// (the state holds them at a pressure their rate equations did not ask for).
// The new attempt starts from this converged iterate, not from the step's
// start: a switched well's new equation holds it at the limit it already
// sits at, so the iterate is close to the step's answer under the new
// controls and Newton reaches the same state in an iteration or two, where
// a start from the step's start would redo the whole step. Then the wells
// at a limit that the state makes deliver more than their scheduled rate:
// they go back to it and the step is repeated from its start. Then the balance
// of every conserved quantity over the step and the bounds of every
// saturation (a miss sends it on, and from itmax on names itself in the
// failure text).
// writes: driver.balance_miss, driver.saturation_miss, the report; on a
//         switch the wells' modes
ConvergedEnd judge_converged_iterate(std::string& report, StepVerdict& verdict) {
  const auto& sha = sha_variables;
  if (!refresh_converged_state()) return ConvergedEnd::goes_on;
  if (const int switched = switch_wells_held_at_pwf_limits(); switched != 0) {
    verdict = StepVerdict{true, CutReason::well_switched,
                          std::to_string(switched) + (switched == 1 ? " well" : " wells") +
                              " held at a bottom-hole pressure limit by the converged step "
                              "changed operating mode"};
    return ConvergedEnd::repeated;
  }
  if (const int returned = return_wells_to_their_rates(); returned != 0) {
    verdict = StepVerdict{true, CutReason::well_switched,
                          std::to_string(returned) + (returned == 1 ? " well" : " wells") +
                              " at a bottom-hole pressure limit that the converged step made "
                              "deliver more than the rate scheduled went back to that rate"};
    repeat_step();
    return ConvergedEnd::repeated;
  }
  const BalanceVerdict balance = balance_test();
  if (!balance.closes) {
    driver_variables.balance_miss = balance_text(balance);
    driver_variables.saturation_miss.clear();
    if (sha.iter >= sha.itmax) add_to_failure_text(report, driver_variables.balance_miss);
    return ConvergedEnd::goes_on;
  }
  const SaturationVerdict saturations = saturation_bounds();
  if (!saturations.inside) {
    driver_variables.saturation_miss = saturation_text(saturations);
    driver_variables.balance_miss.clear();
    if (sha.iter >= sha.itmax) add_to_failure_text(report, driver_variables.saturation_miss);
    return ConvergedEnd::goes_on;
  }
  return ConvergedEnd::accepted;
}

// When consoleprint is "YES": the step will be repeated. A converged
// step that switched wells is taken again over the same interval, with the
// reason; a cut step over its new interval (with the cut dt), with the test
// that failed.
void announce_repeat(const StepVerdict& verdict) {
  on_every_process([&] {
    const auto& sha = sha_variables;
    if (!console()) return;
    const bool same = verdict.reason == CutReason::well_switched;
    ff::print("(A30)", {"Time step will be repeated!"});
    ff::print(same ? "(A20,F18.10,A1,F18.10,A1)" : "(A19,F18.10,A1,F18.10,A1)",
              {same ? "Same sim. interval [" : "New sim. interval [", sha.time / sha.timeconv, "-",
               (sha.time + sha.dt) / sha.timeconv, "]"});
    if (same) {
      ff::print("(A)", {"   Repeated because: " + verdict.why});
    } else if (!verdict.why.empty()) {
      ff::print("(A)", {cut_line(verdict)});
    }
  });
}

}  // namespace

void numerical_solution(Measure measure) {
  auto& sha = sha_variables;
  std::string report;

  start_step(report);
  bool step_done = false;
  while (!step_done) {
    load_unknowns();
    StepVerdict verdict;
    while (true) {
      assemble_main_system();
      const LinearSolveOutcome solve = solve_main_system();
      verdict = judge_main_update(solve, report);
      if (verdict.repeat) break;
      bool converged = apply_and_test_main_update(measure, report);
      verdict = sequential_systems(converged, report);
      if (verdict.repeat) break;
      if (converged && sha.iter >= sha.itmin) {
        int end = static_cast<int>(ConvergedEnd::goes_on);
        on_every_process([&] { end = static_cast<int>(judge_converged_iterate(report, verdict)); });
        comm::broadcast(end);
        step_done = end == static_cast<int>(ConvergedEnd::accepted);
        if (end != static_cast<int>(ConvergedEnd::goes_on)) break;
      }
    }
    on_every_process(report_flash_problems);
    if (step_done) break;
    announce_repeat(verdict);
  }

  on_every_process([] {
    material_balance();
    total_well_rate();
    report_stopped_injectors();
  });
}

}  // namespace fimres
