#include "driver/timestep_control.hpp"

#include <array>
#include <cmath>

#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/initial_state_check.hpp"
#include "core/message.hpp"
#include "core/sha_variables.hpp"
#include "driver/dispatchers.hpp"
#include "driver/driver_variables.hpp"
#include "driver/model_steps.hpp"
#include "driver/well_schedule.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// A number for a console line: fixed point where that reads well, else
// scientific notation; no leading blanks.
std::string number_text(double v) {
  const double a = std::abs(v);
  if (std::isfinite(v) && (a == 0.0 || (a >= 1e-3 && a < 1e9))) {
    return std::string(trim(ff::edit_f(v, 24, a < 1.0 ? 6 : 3)));
  }
  return ff::scientific(v, 6);
}

// A pressure (bar) in the case's work units, with the unit.
std::string pressure_text(double bar) {
  const auto& sha = sha_variables;
  const std::string_view units = trim_right(sha.workunits);
  std::string label = "bar";
  double value = bar;
  if (sha.presconv != 0.0) {
    value = bar * sha.presconv;
    if (units == "FIELD" || units == "LABUN") label = "psi";
    if (units == "SI") label = "kPa";
    if (units == "LAB") label = "atm";
  }
  return number_text(value) + " " + label;
}

StepVerdict cut(CutReason reason, std::string why) {
  return StepVerdict{true, reason, std::move(why)};
}

// Where a step check found its fault: a well or a block with its (i, j, k).
std::string place_text(int block, int well) {
  return well != 0 ? "well " + std::to_string(well) : block_text(block);
}

StepVerdict iteration_limit_cut(double iter, double itmax) {
  return cut(CutReason::iteration_limit,
             "Newton iteration limit: iteration " + std::to_string(static_cast<int>(iter)) +
                 " is above itmax = " + std::to_string(static_cast<int>(itmax)));
}

StepVerdict negative_pressure_cut(double bar, const std::string& where) {
  return cut(CutReason::negative_pressure,
             "pressure driven below zero (" + pressure_text(bar) + ") in " + where);
}

StepVerdict not_finite_cut(double value, const std::string& where) {
  return cut(CutReason::not_finite, "a Newton step or unknown that is not a number (" +
                                        number_text(value) + ") in " + where);
}

// The verdict of the compositional step check, in words.
StepVerdict verdict_of(const CmpStepCheck& check) {
  const std::string where = place_text(check.block, check.well);
  switch (check.fault) {
    case CmpStepFault::none:
      break;
    case CmpStepFault::iteration_limit:
      return iteration_limit_cut(check.value, check.limit);
    case CmpStepFault::negative_pressure:
      return negative_pressure_cut(check.value, where);
    case CmpStepFault::not_finite:
      return not_finite_cut(check.value, where);
  }
  return {};
}

// The verdict of the black-oil step check, in words.
StepVerdict verdict_of(const BomStepCheck& check) {
  const std::string where = place_text(check.block, check.well);
  switch (check.fault) {
    case BomStepFault::none:
      break;
    case BomStepFault::iteration_limit:
      return iteration_limit_cut(check.value, check.limit);
    case BomStepFault::negative_pressure:
      return negative_pressure_cut(check.value, where);
    case BomStepFault::not_finite:
      return not_finite_cut(check.value, where);
  }
  return {};
}

// A step at the iteration limit whose last converged iterate failed the
// balance test or the saturation bounds names that miss too.
StepVerdict with_balance_miss(StepVerdict verdict) {
  for (const std::string* miss :
       {&driver_variables.balance_miss, &driver_variables.saturation_miss}) {
    if (!miss->empty()) verdict.why += "; at the last iterate that passed the tolerances " + *miss;
  }
  return verdict;
}

// The black-oil verdict; at the iteration limit with the miss of the last
// iterate that passed the tolerances.
StepVerdict black_oil_verdict(const BomStepCheck& check) {
  const StepVerdict verdict = verdict_of(check);
  return verdict.reason == CutReason::iteration_limit ? with_balance_miss(verdict) : verdict;
}

// A block above the pressure range of its fluid description, where the
// tables hold their last row, is the likely cause of a run that cannot go on.
std::string pressure_range_cause_text() {
  return "Likely cause: " + driver_variables.pressure_range_cause + ".";
}

// A thermal run names its formulation, and where the accepted state holds
// water at its boiling point under "ISTH" with the second package, that
// block as the likely cause and the formulations that hold wet steam. Empty
// for a run without the energy balance.
std::string thermal_cause_text() {
  const std::string& form = sha_variables.model_form;
  if (htm_variables.active_thermal == 0 || !(keyword_is(form, "ISTH") || keyword_is(form, "ISH"))) {
    return "";
  }
  std::string text = "Thermal formulation \"" + std::string(trim_right(form)) +
                     "\" (model_form) with equation-of-state version \"" +
                     std::string(trim_right(cmp_variables.eosversion)) + "\" (eosversion).";
  const BoilingBlock boiling = htm_boiling_block();
  if (boiling.block == 0) return text;
  return text + " Likely cause: " + block_text(boiling.block) +
         " holds water at its boiling point (" + number_text(boiling.temperature) + " K at " +
         pressure_text(boiling.pressure) +
         "): with the temperature as the energy unknown a block of water is liquid or steam at "
         "one temperature, never wet steam; model_form \"ISH\", or eosversion \"1\", holds it.";
}

// The lines above at the cut limit, after the last cut's reason.
void print_likely_cause() {
  if (!driver_variables.pressure_range_cause.empty()) {
    ff::print("(A)", {"   " + pressure_range_cause_text()});
  }
  const std::string thermal = thermal_cause_text();
  if (!thermal.empty()) ff::print("(A)", {"   " + thermal});
}

std::string days_text(double seconds) {
  const double timeconv = sha_variables.timeconv;
  return number_text(timeconv != 0.0 ? seconds / timeconv : seconds) + " days";
}

// A cut must shorten the step: a step already at dtmin would be repeated at
// the same length and fail the same way, and one whose length is not a
// positive number cannot be taken at all (DECISIONS 42).
// reads: sha.dt, sha.dtmin
void check_cut_length(double before) {
  const auto& sha = sha_variables;
  if (std::isfinite(sha.dt) && sha.dt > 0.0 && sha.dt < before) return;
  stop_at_step_length("The time step of " + days_text(before) +
                      " failed and cannot be cut any shorter (dtmin = " + days_text(sha.dtmin) +
                      ").");
}

// One cut: a third of the step, the limit test first (the cut that reaches
// ncuts is not tried: the reason of that last failure is printed, then the
// "ERROR_NCUTS" report), then the dtmin floor; a step that the cut cannot
// shorten ends the run.
// reads: sha.ncuts, sha.dtmin   writes: sha.cuts, sha.dt, driver.last_cut
void cut_dt(std::string& report, const StepVerdict& verdict) {
  auto& sha = sha_variables;
  const double before = sha.dt;
  sha.cuts += 1;
  sha.dt = sha.dt / 3.0;
  driver_variables.last_cut = verdict.why;
  if (sha.cuts >= sha.ncuts) {
    if (!verdict.why.empty()) ff::print("(A)", {cut_line(verdict)});
    print_likely_cause();
    message("ERROR_NCUTS", std::array<double, 4>{}, report);
  }
  if (sha.dt < sha.dtmin) sha.dt = sha.dtmin;
  check_cut_length(before);
}

// "pressure change of 9000.000 psi above 1200.000 psi in block 1 (i=1, j=1,
// k=1) and 3 more blocks".
std::string limited_text(const std::string& what, const std::string& change,
                         const std::string& limit, int block, int blocks) {
  std::string text = what + " change of " + change + " above " + limit + " in " + block_text(block);
  if (blocks > 1) {
    text += " and " + std::to_string(blocks - 1) + (blocks == 2 ? " more block" : " more blocks");
  }
  return text;
}

// When consoleprint is "YES": one line saying which blocks' update the
// limits of one update scaled back, the iteration going on. `fraction` names
// the second kind ("mole-fraction" and maxmol, or "saturation" and maxsat).
void announce_limits(const UpdateLimits& limits, const std::string& fraction,
                     const std::string& key, double fraction_limit) {
  if (!limits.any() || !keyword_is(sha_variables.consoleprint, "YES")) return;
  std::string text;
  if (limits.pressure_blocks > 0) {
    text = limited_text("pressure", pressure_text(limits.pressure.value),
                        pressure_text(limits.pressure_limit), limits.pressure.at,
                        limits.pressure_blocks);
  }
  if (limits.fraction_blocks > 0) {
    if (!text.empty()) text += "; ";
    text += limited_text(fraction, number_text(limits.fraction.value),
                         key + " = " + number_text(fraction_limit), limits.fraction.at,
                         limits.fraction_blocks);
  }
  if (limits.switch_blocks > 0) {
    if (!text.empty()) text += "; ";
    text += block_text(limits.switch_block) + " stopped where its perforation of well " +
            std::to_string(limits.switch_well) + " starts or stops flowing";
    if (limits.switch_blocks > 1) {
      text += " (and " + std::to_string(limits.switch_blocks - 1) + " more)";
    }
  }
  ff::print("(A)", {"   Update scaled back: " + text});
}

// The compositional iterate starts again from level n: its properties and
// the wells' starting values again.
void restart_compositional_step() {
  models().cmp.restore_iterate();
  time_k(0);
  well_initialization();
}

}  // namespace

std::string block_text(int b) {
  const auto& sha = sha_variables;
  std::string text = "block " + std::to_string(b);
  if (b < 1 || static_cast<std::size_t>(b) > sha.idv.size() || sha.ni < 1 || sha.nj < 1) {
    return text;
  }
  // Cell numbers run over the grid with its ghost layer, i fastest.
  const int c = sha.idv(b) - 1;
  const int i = c % sha.ni;
  const int j = (c / sha.ni) % sha.nj;
  const int k = c / (sha.ni * sha.nj);
  return text + " (i=" + std::to_string(i) + ", j=" + std::to_string(j) +
         ", k=" + std::to_string(k) + ")";
}

void stop_at_step_length(const std::string& problem) {
  const std::string& last_cut = driver_variables.last_cut;
  ff::print_list({""});
  ff::print_list({"    ================================ ERROR ==============================="});
  ff::print_list({""});
  ff::print_list({"        " + problem});
  ff::print_list({last_cut.empty() ? std::string("        No time step of the run was cut.")
                                   : "        Last cut because: " + last_cut});
  if (!driver_variables.pressure_range_cause.empty()) {
    ff::print_list({"        " + pressure_range_cause_text()});
  }
  if (const std::string thermal = thermal_cause_text(); !thermal.empty()) {
    ff::print_list({"        " + thermal});
  }
  ff::print_list({""});
  ff::print_list({"    ======================================================================"});
  stop_run(exit_run_failed, "");
}

void check_step_length(double dt) {
  const auto& sha = sha_variables;
  if (std::isfinite(dt) && dt > 0.0 && dt >= sha.dtmin) return;
  stop_at_step_length("The step control asks for a time step of " + days_text(dt) +
                      ", below dtmin = " + days_text(sha.dtmin) + ": the run cannot go on.");
}

std::string cut_line(const StepVerdict& verdict) {
  return "   Cut because: " + verdict.why;
}

StepVerdict timestep_control(std::string& report) {
  auto& m = models();
  auto& repeat = bom_variables.repeat_dt;
  repeat = false;
  driver_variables.limited_blocks = 0;
  StepVerdict verdict;
  switch (flow_model()) {
    case FlowModel::black_oil: {
      // The black-oil check cuts and restores by itself; at the cut limit
      // the reason is printed before its report ends the run.
      const double before = sha_variables.dt;
      const BomStepCheck check = m.bom.timestep_control(
          [](const BomStepCheck& last) {
            ff::print("(A)", {cut_line(black_oil_verdict(last))});
            print_likely_cause();
          });
      if (com_variables.active_com != 0) m.com.timestep_control();
      if (!repeat) {
        announce_limits(check.limited, "saturation", "maxsat", sha_variables.maxsat);
        driver_variables.limited_blocks = check.limited.blocks();
      }
      if (repeat) {
        verdict = black_oil_verdict(check);
        driver_variables.last_cut = verdict.why;
        check_cut_length(before);
      }
      break;
    }
    case FlowModel::compositional: {
      const CmpStepCheck check = m.cmp.timestep_control(report);
      const bool thermal = htm_variables.active_thermal != 0;
      if (thermal) m.htm.timestep_control();
      if (check.rejected()) {
        verdict = verdict_of(check);
        if (verdict.reason == CutReason::iteration_limit) verdict = with_balance_miss(verdict);
      } else if (repeat) {
        verdict = cut(CutReason::model_check,
                      thermal ? "the compositional or thermal step check"
                              : "the compositional step check");
      }
      if (repeat) {
        cut_dt(report, verdict);
        restart_compositional_step();
      } else {
        announce_limits(check.limited, "mole-fraction", "maxmol", cmp_variables.maxmol);
        driver_variables.limited_blocks =
            check.limited.blocks() + (thermal ? htm_limited_updates_k : 0);
      }
      if (spc_variables.active_spc != 0) m.spc.timestep_control();
      break;
    }
    case FlowModel::none:
      break;
  }
  return verdict;
}

namespace {

// The iterate starts again from the old time level, with the wells' first
// bottom-hole pressures; repeat_dt is set for the models' procedures.
void restore_step_start() {
  auto& m = models();
  auto& bo = bom_variables;
  switch (flow_model()) {
    case FlowModel::black_oil:
      bo.repeat_dt = true;
      bo.pok = bo.pon;
      bo.sgk = bo.sgn;
      bo.swk = bo.swn;
      if (com_variables.active_com != 0) m.com.timestep_control();
      time_k(0);
      well_initialization();
      break;
    case FlowModel::compositional:
      bo.repeat_dt = true;
      restart_compositional_step();
      if (spc_variables.active_spc != 0) m.spc.timestep_control();
      break;
    case FlowModel::none:
      break;
  }
}

}  // namespace

void reject_step(std::string& report, const StepVerdict& verdict) {
  if (flow_model() == FlowModel::none) return;
  cut_dt(report, verdict);
  restore_step_start();
}

void repeat_step() {
  restore_step_start();
}

}  // namespace fimres
