#include "driver/numerical_solution.hpp"

#include <cmath>
#include <string>

#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "driver/dispatchers.hpp"
#include "driver/model_steps.hpp"
#include "driver/rank0_work.hpp"
#include "driver/residual_callbacks.hpp"
#include "core/sha_variables.hpp"
#include "driver/timestep_control.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "linear/comm.hpp"
#include "linear/fdjr_type.hpp"
#include "linear/petsc_solver.hpp"

namespace fimres {

namespace {

bool console() {
  return keyword_is(sha_variables.consoleprint, "YES");
}

bool all_finite(const Array<double, 1>& v) {
  for (double x : v) {
    if (!std::isfinite(x)) return false;
  }
  return true;
}

StridedView view(const Array<double, 1>& v) {
  return StridedView{v.data(), static_cast<int>(v.size()), 1};
}

// rk2 := rk1; rk1 := rk; in the first iteration also rk0 := rk.
void keep_residuals(fdjr_type::Jacobian& jac, int iter) {
  jac.rk2 = jac.rk1;
  jac.rk1 = jac.rk;
  if (iter == 1) jac.rk0 = jac.rk;
}

void print_repeat_lines() {
  const auto& sha = sha_variables;
  if (!console()) return;
  ff::print("(A30)", {"Time step will be repeated!"});
  ff::print("(A19,F18.10,A1,F18.10,A1)", {"New sim. interval [", sha.time / sha.timeconv, "-",
                                          (sha.time + sha.dt) / sha.timeconv, "]"});
}

// Rank 0, after the main solve: an update that is not finite (or comes from a
// residual that is not) is never used; otherwise the models judge it.
void judge_main_update(std::string& report) {
  const auto& main = fdjr_type::state.mymain;
  if (all_finite(main.dk) && all_finite(main.rk)) {
    timestep_control(report);
  } else {
    if (console()) ff::print_list({"Newton step is not a number: the time step is cut."});
    reject_step(report);
  }
}

// Rank 0: applies the accepted main update and runs the main tests.
void accept_main_update(Measure measure, bool& converged, std::string& report) {
  auto& sha = sha_variables;
  auto& main = fdjr_type::state.mymain;
  for (int i = 1; i <= main.n; ++i) main.yk(i) += main.dk(i);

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
}

// Rank 0: time_k(1) and the assembly of every sequential system.
void assemble_sequential(int systems) {
  auto& s = fdjr_type::state;
  time_k(1);
  for (int j = 2; j <= systems; ++j) {
    auto& jac = *s.sequentialjacobians[j - 1].pjac;
    jac.fdjbase(fcnr_seq, fcnw);
    if (keyword_is(sha_variables.matprint, "YES")) jac.print_matrix();
  }
}

// Rank 0, after the sequential solves: a system whose step is not finite cuts
// the step; otherwise the updates are applied and tested.
void judge_sequential_updates(int systems, bool& converged, std::string& report) {
  auto& s = fdjr_type::state;
  for (int j = 2; j <= systems; ++j) {
    const auto& jac = *s.sequentialjacobians[j - 1].pjac;
    if (!all_finite(jac.dk) || !all_finite(jac.rk)) {
      if (console()) ff::print_list({"Newton step is not a number: the time step is cut."});
      reject_step(report);
      return;
    }
  }
  for (int j = 2; j <= systems; ++j) {
    auto& jac = *s.sequentialjacobians[j - 1].pjac;
    for (int i = 1; i <= jac.n; ++i) jac.yk(i) += jac.dk(i);
    keep_residuals(jac, sha_variables.iter);
  }
  errorbyvariable(converged, 1, report);
  update_variables(1);
}

}  // namespace

void numerical_solution(Measure measure) {
  auto& sha = sha_variables;
  auto& jacobians = fdjr_type::state;
  auto& main = jacobians.mymain;
  auto& repeat = bom_variables.repeat_dt;
  std::string report;
  // The other processes take part in the sequential solves with empty systems.
  fdjr_type::Jacobian remote_system;

  on_rank0([&] {
    sha.cuts = 0;
    time_n();
    report.clear();
  });

  bool step_done = false;
  while (!step_done) {
    // (Re-)entry of the step: unknowns from the current state.
    on_rank0([&] {
      define_variables(0);
      if (jacobians.definedjacobians > 1) define_variables(1);
      sha.iter = 0;
    });

    while (true) {
      on_rank0([&] {
        sha.iter += 1;
        time_k(0);
        corrected_fluxes();
        fdjr_type::fdjr(fcnr, fcnw);
        if (keyword_is(sha.matprint, "YES")) main.print_matrix();
        // Only rank 0 holds the correction switch; elsewhere it does nothing.
        correct_residual(main.neq * sha.nb, main.neq, main.rk);
      });
      petscsolver(main);
      on_rank0([&] { judge_main_update(report); });
      comm::broadcast(repeat);
      if (repeat) {
        on_rank0(print_repeat_lines);
        break;
      }

      bool converged = false;
      on_rank0([&] { accept_main_update(measure, converged, report); });
      comm::broadcast(sha.error);
      comm::broadcast(sha.iter);
      comm::broadcast(sha.itmin);
      comm::broadcast(converged);
      on_rank0([&] {
        update_variables(0);
        if (flow_model() == FlowModel::black_oil) models().bom.gradient();
      });

      int systems = jacobians.definedjacobians;
      comm::broadcast(systems);
      if (systems > 1) {
        on_rank0([&] { assemble_sequential(systems); });
        for (int j = 2; j <= systems; ++j) {
          petscsolver(comm::rank() == 0 ? *jacobians.sequentialjacobians[j - 1].pjac
                                        : remote_system);
        }
        on_rank0([&] { judge_sequential_updates(systems, converged, report); });
        comm::broadcast(repeat);
        if (repeat) {
          on_rank0(print_repeat_lines);
          break;
        }
        comm::broadcast(converged);
      }

      if (converged && sha.iter >= sha.itmin) {
        step_done = true;
        break;
      }
    }
  }

  on_rank0([] {
    refresh_converged_state();
    material_balance();
    total_well_rate();
  });
}

}  // namespace fimres
