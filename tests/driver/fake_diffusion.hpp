// A fake compositional model for whole-loop tests of the driver: one unknown
// per block (the oil pressure, bar) on a row of blocks, single-phase
// diffusion with a constant injection into the first block and a linear
// outflow from the last:
//
//   storage·(p − p_n)/dt = Σ_faces T·(p_neighbour − p) + q (first block)
//                                                      − J·(p − p_out) (last block)
//
// The equations are linear, so Newton's second iteration finds an update of
// rounding size, which the model's test accepts. The pressure rises towards
// its steady profile over about 50 days, so the pressure-change target limits
// the early steps and the step cap the later ones. The step checks can be
// told to reject given steps, and the first block's source can be made not a
// number once, to exercise the cuts.
//
// Every process holds the model state, as with a real model; install() sets
// up the shared state, the main Jacobian and the step registry on each.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/convergence_measures.hpp"
#include "driver/model_steps.hpp"
#include "core/sha_variables.hpp"
#include "linear/comm.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres::testing_models {

constexpr double day = 86400.0;  // s

struct StepRecord {
  double start = 0.0;       // s, time at the step's start
  double planned_dt = 0.0;  // s, dt when the step started
  double end = 0.0;         // s, time after the converged step
  double dt = 0.0;          // s, the step actually taken
  int cuts = 0;
};

class FakeDiffusion {
 public:
  // Physics.
  int nx = 8;
  double transmissibility = 1.0e-3;  // amount/(bar·s) through each face
  double storage = 67.0;             // amount/bar of each block
  double injection = 0.011;          // amount/s into the first block
  double productivity = 1.0e-3;      // amount/(bar·s) out of the last block
  double p_out = 100.0;              // bar, outside pressure of the outflow
  double p_initial = 100.0;          // bar
  double tolerance = 1.0e-7;         // bar, largest update of a converged iteration

  // Schedule (days) and controls.
  std::vector<double> report_days = {0.0, 30.0, 91.0, 182.0, 365.0};
  std::vector<double> change_days = {0.0, 45.0};
  double dtstart = 1.0 * day, dtmin = 0.01 * day, dtmax = 20.0 * day;
  double fdt = 2.0;
  double start_time = 0.0;  // s, time of the initial state
  double maxpre = 10.0;     // bar
  int ncuts = 6;

  // Rejections: the step checks reject step `reject_step` (counted by `it`)
  // `rejections` times, or every step when `reject_always`. The first
  // block's source is not a number in the first iteration of step `nan_step`.
  int reject_step = 0;
  int rejections = 0;
  bool reject_always = false;
  int nan_step = 0;
  // The balance test of step `miss_step` finds the account missing by 1 % of
  // the throughput at every iteration below `miss_until_iter` (every
  // iteration when it is past itmax), in its first attempt only.
  int miss_step = 0;
  int miss_until_iter = 0;
  // A source in the first block, `cycling` amount/s times x³ − 2x + 2 with
  // x = p − p_cycle in bar (0: none). Without storage, Newton's iteration
  // from x = 0 goes 0, 1, 0, 1, ... for good; the root is x = −1.769.
  double cycling = 0.0;
  double p_cycle = 100.0;  // bar
  int itmax = 10;

  // What the run did (every process alike).
  std::vector<StepRecord> steps;
  std::vector<int> reports;  // cimp of each report written
  std::vector<double> restarts;  // time (s) of each restart file written
  int json_prints = 0;
  std::vector<int> accepted_iterations;  // Newton iterations of each accepted step

  // Sets up the shared state, the Jacobian and the registry.
  void install() {
    auto& sha = sha_variables;
    sha.flowmodel = "CMP";
    sha.consoleprint = "YES";
    sha.restart = "NOT";
    sha.timeconv = day;
    sha.time = start_time;
    sha.itmin = 1;
    sha.itmax = itmax;
    sha.ncuts = ncuts;
    sha.dtstart = dtstart;
    sha.dtmin = dtmin;
    sha.dtmax = dtmax;
    sha.fdt = fdt;
    sha.maxpre = maxpre;
    set_grid();
    set_schedule();
    cmp_variables.neqcmp = 1;
    cmp_variables.nnoc = 0;
    cmp_variables.maxmol = 0.1;
    sha.neq = 1;
    auto& cmp = cmp_variables;
    cmp.press_phase_k.allocate(1, sha.nf);
    cmp.press_phase_n.allocate(1, sha.nf);
    cmp.mol_i_k.allocate(1, sha.nf);
    cmp.mol_i_n.allocate(1, sha.nf);
    cmp.temperature_k.allocate(sha.nf);
    cmp.temperature_n.allocate(sha.nf);
    for (int b = 1; b <= sha.nb; ++b) {
      const int c = sha.idv(b);
      cmp.press_phase_k(1, c) = cmp.press_phase_n(1, c) = p_initial;
      cmp.mol_i_k(1, c) = cmp.mol_i_n(1, c) = 1.0;
    }
    fdjr_type::fdjr_init(1, sha.idv, sha.le, sha.lw, sha.ln, sha.ls, sha.lt, sha.lb,
                         fixed_text("CMP", 20));
    install_steps();
  }

  // Pressure of active block b.
  double pressure(int b) const { return cmp_variables.press_phase_k(1, sha_variables.idv(b)); }

 private:
  Array<int, 1> block_of_;  // (nf) active block of each cell, 0 for none
  double p_ = 0.0;          // pressure of the evaluation in progress
  int pending_rejections_ = 0;
  bool step_open_ = false;  // a step was recorded and has not ended yet

  void set_grid() {
    auto& sha = sha_variables;
    sha.nx = nx;
    sha.ny = sha.nz = 1;
    sha.ni = nx + 2;
    sha.nj = sha.nk = 3;
    sha.nf = sha.ni * 9;
    sha.nb = nx;
    sha.idv.allocate(nx);
    for (auto* l : {&sha.le, &sha.lw, &sha.ln, &sha.ls, &sha.lt, &sha.lb}) l->allocate(sha.nf);
    sha.idwb.allocate(nx);
    block_of_.allocate(sha.nf);
    for (int i = 2; i <= nx + 1; ++i) {
      const int c = i + sha.ni + 3 * sha.ni;  // j = 2, k = 2
      sha.idv(i - 1) = c;
      block_of_(c) = i - 1;
      sha.le(c) = c + 1;
      sha.lw(c) = c - 1;
      sha.ln(c) = c + sha.ni;
      sha.ls(c) = c - sha.ni;
      sha.lt(c) = c + 3 * sha.ni;
      sha.lb(c) = c - 3 * sha.ni;
    }
  }

  // Report and change times; every interval has no wells.
  void set_schedule() {
    auto& sha = sha_variables;
    sha.nimp = static_cast<int>(report_days.size());
    sha.timp.allocate(sha.nimp);
    for (int k = 1; k <= sha.nimp; ++k) sha.timp(k) = report_days[k - 1] * day;
    sha.ntime = static_cast<int>(change_days.size());
    sha.vtime.allocate(sha.ntime);
    for (auto* a : {&sha.andt, &sha.bndt, &sha.anpt, &sha.bnpt}) a->allocate(sha.ntime);
    for (int k = 1; k <= sha.ntime; ++k) {
      sha.vtime(k) = change_days[k - 1] * day;
      sha.andt(k) = 1;
      sha.bndt(k) = 0;
      sha.anpt(k) = 1;
      sha.bnpt(k) = 0;
    }
    sha.cimp = 2;  // the result files have reported the initial time
  }

  void install_steps() {
    auto& m = models();
    auto none = [] {};
    m.cmp.time_n = none;
    m.cmp.time_k = none;
    m.cmp.material_balance = none;
    m.cmp.total_well_rate = none;
    m.cmp.well_initialization = none;
    m.cmp.define_variables = [] {
      const auto& sha = sha_variables;
      auto& yk = fdjr_type::state.mymain.yk;
      for (int b = 1; b <= sha.nb; ++b) yk(b) = cmp_variables.press_phase_k(1, sha.idv(b));
    };
    m.cmp.update_variables = [] {
      const auto& sha = sha_variables;
      const auto& yk = fdjr_type::state.mymain.yk;
      for (int b = 1; b <= sha.nb; ++b) cmp_variables.press_phase_k(1, sha.idv(b)) = yk(b);
    };
    m.cmp.update_solution = [] {
      auto& cmp = cmp_variables;
      cmp.press_phase_n = cmp.press_phase_k;
      cmp.mol_i_n = cmp.mol_i_k;
    };
    m.cmp.variable_selection = [this](std::span<const double> x, int, int id, char mode) {
      p_ = mode == 'W' ? cmp_variables.press_phase_k(1, id) : x[0];
    };
    m.cmp.fcnr = [this](char, Array<double, 2>& flux, std::span<double> src,
                        std::span<double> acc) { block_terms(flux, src, acc); };
    m.cmp.errorbyvariable = [this](bool& converged, std::string& report) {
      const auto& dk = fdjr_type::state.mymain.dk;
      const StridedView dx{dk.data(), static_cast<int>(dk.size()), 1};
      const double change = dxtol(dx, dx, dx, dx, dx, dx, 0);
      if (sha_variables.iter < sha_variables.itmin || !(change <= tolerance)) {
        converged = false;
        if (!report.empty()) report += " Pressure";
      }
    };
    m.cmp.timestep_control = [this](std::string&) {
      CmpStepCheck check;
      const auto& s = sha_variables;
      if (s.iter > s.itmax) {
        // The Newton limit, as the model's own step control has it.
        bom_variables.repeat_dt = true;
        check.fault = CmpStepFault::iteration_limit;
        check.value = s.iter;
        check.limit = s.itmax;
        return check;
      }
      if (reject_always || (sha_variables.it == reject_step && pending_rejections_ > 0)) {
        --pending_rejections_;
        bom_variables.repeat_dt = true;
        check.fault = CmpStepFault::negative_pressure;
        check.block = 1;
        check.value = -maxpre;
      }
      return check;
    };
    // Called at a step's start and again at each attempt of it (a cut step
    // takes its wells' values over its new length): a step is recorded at
    // the first call after the last step ended.
    m.cmp.int_well_constraints = [this] {
      const auto& s = sha_variables;
      if (step_open_) return;
      step_open_ = true;
      steps.push_back({s.time, s.dt, 0.0, 0.0, 0});
      pending_rejections_ = s.it == reject_step ? rejections : 0;
    };
    // The real account of the diffusion over the step: what the storage
    // gained against the injection and the outflow.
    m.cmp.balance_test = [this] {
      const auto& s = sha_variables;
      const auto& cmp = cmp_variables;
      StepBalance b;
      b.floor = 1e-10;
      for (int k = 1; k <= s.nb; ++k) {
        const int c = s.idv(k);
        b.change += storage * (cmp.press_phase_k(1, c) - cmp.press_phase_n(1, c));
        b.in_place += storage * cmp.press_phase_k(1, c);
      }
      b.in = injection * s.dt;
      const double outflow = productivity * (cmp.press_phase_k(1, s.idv(s.nb)) - p_out) * s.dt;
      if (outflow > 0.0) b.out = -outflow; else b.in += -outflow;
      if (s.it == miss_step && s.cuts == 0 && s.iter < miss_until_iter) {
        b.change += 0.01 * b.throughput();
      }
      BalanceVerdict verdict;
      judge_balance(verdict, "component P", b);
      return verdict;
    };
    m.cmp.print_summary = [this] {
      const auto& s = sha_variables;
      accepted_iterations.push_back(s.iter);
      steps.back().end = s.time;
      steps.back().dt = s.dt;
      steps.back().cuts = s.cuts;
      step_open_ = false;
    };
    m.output.print_tolsummary = none;
    m.output.print_vtk = [](double) {};
    m.output.print_restart = [this] { restarts.push_back(sha_variables.time); };
    m.output.print_results = [this](int) {
      auto& s = sha_variables;
      if (s.cimp <= s.nimp && s.time >= s.timp(s.cimp)) {
        reports.push_back(s.cimp);
        s.cimp += 1;
      }
    };
    m.output.json_print = [this] { ++json_prints; };
  }

  void block_terms(Array<double, 2>& flux, std::span<double> src, std::span<double> acc) {
    const auto& sha = sha_variables;
    const auto& cmp = cmp_variables;
    const int id = sha.id;
    for (int f = 1; f <= 6; ++f) {
      const int m = sha.idface(f);
      const bool open = m >= 1 && block_of_(m) != 0;
      flux(1, f) = open ? transmissibility * (cmp.press_phase_k(1, m) - p_) : 0.0;
    }
    acc[0] = storage * (p_ - cmp.press_phase_n(1, id)) / sha.dt;
    src[0] = 0.0;
    if (block_of_(id) == 1) {
      src[0] = injection;
      if (sha.it == nan_step && sha.iter == 1 && sha.cuts == 0) {
        src[0] = std::numeric_limits<double>::quiet_NaN();
      }
    }
    if (block_of_(id) == nx) src[0] -= productivity * (p_ - p_out);
    if (block_of_(id) == 1 && cycling != 0.0) {
      const double x = p_ - p_cycle;
      src[0] -= cycling * (x * x * x - 2.0 * x + 2.0);
    }
  }
};

}  // namespace fimres::testing_models
