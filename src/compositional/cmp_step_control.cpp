#include "compositional/cmp_step_control.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_time_levels.hpp"
#include "compositional/cmp_unknowns.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/cmp_wellbore.hpp"
#include "core/convergence_measures.hpp"
#include "core/message.hpp"
#include "core/pwf_limit.hpp"
#include "core/sha_variables.hpp"
#include "core/step_changes.hpp"
#include "core/update_limits.hpp"
#include "core/well_direction.hpp"
#include "linear/block_partition.hpp"
#include "linear/fdjr_type.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// A scaled update may move a mole fraction past maxmol by this much of it:
// the rounding of the share that meets it.
constexpr double share_rounding = 1e-12;

// Length of the failure text of the Newton iteration.
constexpr std::size_t report_width = 2000;

// ---- Step control -------------------------------------------------------------

CmpStepCheck rejection(CmpStepFault fault, int block, double value, double limit = 0.0) {
  CmpStepCheck check;
  check.fault = fault;
  check.block = block;
  check.value = value;
  check.limit = limit;
  return check;
}

// The largest change of an overall mole fraction of block b when its
// amounts move by `share` of their Newton step; not a number when an amount,
// its step or the change is not finite.
double composition_change(int b, double share = 1.0) {
  const auto& cmp = cmp_variables;
  const auto& jac = fdjr_type::state.mymain;
  const int ncomp = cmp.nnoc + 1;
  const int first = (b - 1) * jac.neq + 1;
  double total = 0.0, updated_total = 0.0;
  for (int k = 1; k <= ncomp; ++k) {
    const double n = jac.yk(first + k);
    const double dn = jac.dk(first + k);
    if (!std::isfinite(n) || !std::isfinite(dn)) return std::nan("");
    total += n;
    const double updated = n + share * dn;
    updated_total += updated > 0.0 ? updated : cmp_clipped_amount;
  }
  double largest = 0.0;
  for (int k = 1; k <= ncomp; ++k) {
    const double n = jac.yk(first + k);
    double updated = n + share * jac.dk(first + k);
    if (!(updated > 0.0)) updated = cmp_clipped_amount;
    const double change = std::abs(updated / updated_total - n / total);
    if (std::isnan(change)) return change;
    largest = std::max(largest, change);
  }
  return largest;
}

// The share of block b's amount step that moves its mole fractions by at
// most maxmol, for a block whose whole step moves them by `change` > maxmol.
// Without amounts clipped at zero a fraction moves by s*M/(S + s*dS) for the
// share s (S the block's total amount, dS its step, M the largest
// |dN_k*S - N_k*dS|/S), which gives the share at once; the check that
// follows shrinks it further where clipped amounts bend that curve.
double composition_share(int b, double change) {
  const auto& cmp = cmp_variables;
  const auto& jac = fdjr_type::state.mymain;
  const double maxmol = cmp.maxmol;
  const int ncomp = cmp.nnoc + 1;
  const int first = (b - 1) * jac.neq + 1;
  double total = 0.0, step = 0.0;
  for (int k = 1; k <= ncomp; ++k) {
    total += jac.yk(first + k);
    step += jac.dk(first + k);
  }
  double largest = 0.0;
  for (int k = 1; k <= ncomp; ++k) {
    largest = std::max(largest,
                       std::abs(jac.dk(first + k) * total - jac.yk(first + k) * step) / total);
  }
  double share = maxmol * total / (largest - maxmol * step);
  if (!(share > 0.0 && share < 1.0)) share = maxmol / change;
  for (int tries = 0; tries < 60; ++tries) {
    const double moved = composition_change(b, share);
    if (!(moved > maxmol * (1.0 + share_rounding))) break;
    share *= maxmol / moved;
  }
  return share;
}

// A block whose update the limits scale back: its two factors, and the
// steps asked for that the limits count.
struct LimitedBlock {
  int block = 0;
  double pressure_factor = 1.0;
  double amount_factor = 1.0;
  double dp = 0.0;      // the pressure step, when its factor is below 1
  double limit = 0.0;   // ... and its limit
  double change = 0.0;  // the mole-fraction change, when the amounts' factor is below 1
};

// Each block's update within the limits of one update (DECISIONS 67): its
// pressure step scaled to maxpre or to the share of its pressure that is
// larger (core/update_limits.hpp), its amount steps together to the share
// that moves its mole fractions by maxmol. Each process finds the factors
// of its own blocks (every block without a spread); every process then
// scales every block it was given a factor for alike (the step and the
// unknowns are whole on each), and counts the limited blocks in block
// order, so the update and the count are the same everywhere. A step that
// is not finite is left to the checks that reject it.
// reads: sha.nb, sha.maxpre, cmp.maxmol, mymain.yk   writes: mymain.dk
UpdateLimits limit_block_updates() {
  const auto& sha = sha_variables;
  auto& jac = fdjr_type::state.mymain;
  const int ncomp = cmp_variables.nnoc + 1;
  std::vector<LimitedBlock> mine;
  for (int b = 1; b <= sha.nb; ++b) {
    if (!partition::evaluates(b)) continue;
    const int first = (b - 1) * jac.neq + 1;
    const double dp = jac.dk(first);
    if (!std::isfinite(dp)) continue;
    LimitedBlock limited;
    limited.block = b;
    limited.limit = pressure_update_limit(sha.maxpre, jac.yk(first));
    limited.pressure_factor = update_factor(dp, limited.limit);
    if (limited.pressure_factor < 1.0) limited.dp = dp;
    const double change = composition_change(b);
    if (std::isfinite(change) && change > cmp_variables.maxmol) {
      limited.amount_factor = composition_share(b, change);
      limited.change = change;
    }
    if (limited.pressure_factor < 1.0 || limited.change != 0.0) mine.push_back(limited);
  }
  std::vector<LimitedBlock> all = partition::join_over_processes(mine);
  std::sort(all.begin(), all.end(),
            [](const LimitedBlock& a, const LimitedBlock& b) { return a.block < b.block; });
  UpdateLimits limits;
  for (const LimitedBlock& limited : all) {
    const int first = (limited.block - 1) * jac.neq + 1;
    if (limited.pressure_factor < 1.0) limits.add_pressure(limited.block, limited.dp, limited.limit);
    if (limited.change != 0.0) limits.add_fraction(limited.block, limited.change);
    jac.dk(first) *= limited.pressure_factor;
    for (int k = 1; k <= ncomp; ++k) jac.dk(first + k) *= limited.amount_factor;
  }
  return limits;
}

// Each block perforated by a well held at its bottom-hole pressure ("BHFP")
// whose update carries its perforation across the switch point (the well's
// pressure plus the head to the perforation, where the perforation's flow
// turns on or off) lands on it: the block's whole update, pressure and
// amounts together, is scaled by that share (core/update_limits.hpp). A well
// whose pressure is an unknown moves its own side of the switch point with
// the update and keeps its equation's slope where it is stalled
// (cmp_wellbore.hpp), so its perforations are left as they are. Every
// process evaluates every perforated block, so every process lands the same
// blocks.
// reads: sha.nw, sha.nbpw, sha.idbw, sha.idbp, sha.typew, sha.wsop, cmp.pwfk, bom.hwk,
//        mymain.yk   writes: mymain.dk
void land_perforations_on_switch_points(UpdateLimits& limits) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  auto& jac = fdjr_type::state.mymain;
  const int ncomp = cmp.nnoc + 1;
  for (int w = 1; w <= sha.nw; ++w) {
    if (!keyword_is(sha.wsop(w), "BHFP")) continue;
    const WellDirection direction = well_direction(sha.typew(w));
    if (direction == WellDirection::none) continue;
    const auto flows = [direction](double drawdown) { return flows_with_well(direction, drawdown); };
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int b = sha.idbw(w, j);
      const int first = (b - 1) * jac.neq + 1;
      const double switch_point = cmp.pwfk(w) + bom_variables.hwk(sha.idbp(w, j));
      const double before = jac.yk(first) - switch_point;
      const double share = switch_point_share(before, before + jac.dk(first), flows);
      if (!(share < 1.0)) continue;
      for (int k = 0; k <= ncomp; ++k) jac.dk(first + k) *= share;
      limits.add_switch(b, sha.well(w));
    }
  }
}

// The checks that reject an update, over the blocks of one process merged
// with the other processes' (the same as over every block in block order):
// the first block whose pressure or amount step is not a number, and after
// the limits the first block whose updated pressure is negative or not a
// number.
CmpStepCheck first_block_not_finite() {
  const auto& sha = sha_variables;
  const auto& jac = fdjr_type::state.mymain;
  FirstAt first;
  for (int b = 1; b <= sha.nb && !first.found(); ++b) {
    if (!partition::evaluates(b)) continue;
    const double dp = jac.dk((b - 1) * jac.neq + 1);
    if (!std::isfinite(dp)) {
      first = FirstAt{b, dp};
      continue;
    }
    const double change = composition_change(b);
    if (!std::isfinite(change)) first = FirstAt{b, change};
  }
  first = partition::merge_over_processes(first);
  if (!first.found()) return {};
  return rejection(CmpStepFault::not_finite, first.at, first.value);
}

CmpStepCheck first_pressure_below_zero() {
  const auto& sha = sha_variables;
  const auto& jac = fdjr_type::state.mymain;
  FirstAt below;
  for (int b = 1; b <= sha.nb && !below.found(); ++b) {
    if (!partition::evaluates(b)) continue;
    const int first = (b - 1) * jac.neq + 1;
    const double updated = jac.yk(first) + jac.dk(first);
    if (!(updated >= 0.0)) below = FirstAt{b, updated};
  }
  below = partition::merge_over_processes(below);
  if (!below.found()) return {};
  return rejection(
      std::isnan(below.value) ? CmpStepFault::not_finite : CmpStepFault::negative_pressure,
      below.at, below.value);
}

// Rate wells whose bottom-hole pressure the step drives to min_pwf or below
// (an injector's to max_pwf or above) are held at that limit: their step is
// cut back, their mode stays (the driver
// switches a well only when a converged step still holds it). A rate well at
// a target of 0 is shut, its pressure that of its first perforated cell
// (kept at 1 atm at the least), and is not held. The step must be repeated when a bottom-hole pressure step is
// not finite.
CmpStepCheck limit_bottom_hole_pressures() {
  const auto& sha = sha_variables;
  auto& jac = fdjr_type::state.mymain;
  CmpStepCheck not_finite;
  int position = sha.nb * jac.neq;
  for (int i = 1; i <= sha.nw; ++i) {
    if (!cmp_well_has_unknown(i)) continue;
    ++position;
    const double updated = jac.yk(position) + jac.dk(position);
    if (!std::isfinite(updated)) {
      if (!not_finite.rejected()) {
        not_finite.fault = CmpStepFault::not_finite;
        not_finite.well = sha.well(i);
        not_finite.value = updated;
      }
      continue;
    }
    if (cmp_well_shut(i)) {
      // A shut well's pressure follows its first perforated block, whose
      // own update the limits may have scaled back: the well's unscaled step
      // can take it below 1 atm, where its injected stream has no flash. It
      // stays at 1 atm at the least (it carries nothing, and is not held).
      if (updated < sha.min_pwf) jac.dk(position) = sha.min_pwf - jac.yk(position);
      continue;
    }
    jac.dk(position) = limited_pwf_step(i, jac.yk(position), jac.dk(position));
  }
  return not_finite;
}

// ---- Convergence test ---------------------------------------------------------

// The six vectors of the main Jacobian restricted to one variable group.
struct GroupViews {
  StridedView dk, yk, rk, rk0, rk1, rk2;
};

// The views say which entries this process takes where the blocks are
// spread: a measure over them is then collective.
GroupViews group_views(int first, int size, int stride) {
  const auto& jac = fdjr_type::state.mymain;
  auto view = [&](const Array<double, 1>& v) {
    return partition::main_rows_view(v, first, size, stride);
  };
  return {view(jac.dk), view(jac.yk), view(jac.rk), view(jac.rk0), view(jac.rk1), view(jac.rk2)};
}

// The group's measure under `tol`; not a number when the group's step or
// unknowns are not finite, so that such a group always fails.
double group_measure(const Tolvariable& tol, std::string_view record, const GroupViews& g) {
  if (tol.measure == nullptr) {
    stop_run(exit_run_failed, " The tolerance " + std::string(record) +
                                  " has no convergence measure (kind \"" +
                                  std::string(trim_right(tol.kind)) + "\").");
  }
  int not_finite = 0;
  g.dk.for_each_taken([&](int i) {
    if (!std::isfinite(g.dk(i)) || !std::isfinite(g.yk(i))) not_finite = 1;
  });
  if (partition::sum_over_processes(not_finite) > 0) return std::nan("");
  return tol.measure(g.dk, g.yk, g.rk, g.rk0, g.rk1, g.rk2, g.dk.size);
}

// A group passes only with a measure at most its tolerance; a measure that is
// not a number fails.
bool fails(double measure, const Tolvariable& tol) {
  return !(measure <= tol.value);
}

// The measure as the failure text shows it: fixed point with 3 decimals in 10
// positions (asterisks when it does not fit), without leading blanks.
std::string measure_text(double r) {
  return std::string(trim(ff::edit_f(r, 10, 3)));
}

// Appends `piece` to the failure text after its trailing blanks; the text
// keeps its width of 2000 characters.
void append(std::string& report, std::string_view piece) {
  std::string text(trim_right(report));
  text += piece;
  report = fixed_text(text, report_width);
}

}  // namespace

CmpStepCheck cmp_timestep_control(std::string& /*report*/) {
  const auto& sha = sha_variables;
  auto& repeat = bom_variables.repeat_dt;
  if (repeat) return {};
  // The checks in their order; the first that fails decides. An update
  // beyond the limits of one update is scaled back, not rejected.
  CmpStepCheck check;
  if (sha.iter > sha.itmax) {
    check = rejection(CmpStepFault::iteration_limit, 0, sha.iter, sha.itmax);
  }
  if (!check.rejected()) check = first_block_not_finite();
  UpdateLimits limits;
  if (!check.rejected()) {
    limits = limit_block_updates();
    land_perforations_on_switch_points(limits);
    check = first_pressure_below_zero();
  }
  if (!check.rejected()) check = limit_bottom_hole_pressures();
  check.limited = limits;
  repeat = check.rejected();
  return check;
}

void cmp_errorbyvariable(bool& converged, std::string& report) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const auto& jac = fdjr_type::state.mymain;
  if (sha.iter < sha.itmin) {
    converged = false;
    return;
  }
  const bool last = sha.iter >= sha.itmax;
  const int nb = sha.nb;
  const int neq = jac.neq;
  const int ncomp = cmp.nnoc + 1;

  // Block pressures.
  const double rp = group_measure(sha.poerror, "poerror", group_views(1, nb, neq));
  if (fails(rp, sha.poerror)) {
    converged = false;
    if (last) append(report, ", Block Pressure with error: " + measure_text(rp));
  }

  // Reservoir-wide composition of the updated unknowns: a component present
  // at or below errorthreshold is not held to the tolerance. Each process
  // sums its own blocks.
  std::vector<double> sums(static_cast<std::size_t>(ncomp), 0.0);
  for (int k = 1; k <= ncomp; ++k) {
    double sum = 0.0;
    for (int b = 1; b <= nb; ++b) {
      if (partition::evaluates(b)) sum += jac.yk((b - 1) * neq + 1 + k);
    }
    sums[static_cast<std::size_t>(k - 1)] = sum;
  }
  partition::sum_over_processes(sums);
  double total = 0.0;
  for (int k = 1; k <= ncomp; ++k) {
    cmp.z_comp(k) = sums[static_cast<std::size_t>(k - 1)];
    total += cmp.z_comp(k);
  }
  for (int k = 1; k <= ncomp; ++k) cmp.z_comp(k) = total != 0.0 ? cmp.z_comp(k) / total : 0.0;

  // Moles of each component.
  for (int k = 1; k <= ncomp; ++k) {
    const double rc = group_measure(sha.cmerror, "cmerror", group_views(1 + k, nb, neq));
    if (fails(rc, sha.cmerror) && !(cmp.z_comp(k) <= cmp.errorthreshold)) {
      converged = false;
      if (last) {
        append(report, ", " + std::string(trim_right(cmp.cm_name(k))) + " " +
                           "Moles with error: " + measure_text(rc));
      }
    }
  }

  // Bottom-hole pressure of each rate well; the text names the well by its
  // number in the schedule. A well held at a limit is not tested: its
  // pressure is set, not solved for, while it is held.
  int position = nb * neq;
  for (int i = 1; i <= sha.nw; ++i) {
    if (!cmp_well_has_unknown(i)) continue;
    ++position;
    if (pwf_is_held(i)) continue;
    const double rw = group_measure(sha.pwferror, "pwferror", group_views(position, 1, 1));
    if (fails(rw, sha.pwferror)) {
      converged = false;
      if (last) {
        append(report, ", Well " + std::to_string(sha.well(i)) +
                           " Borehole pressure with error: " + measure_text(rw));
      }
    }
  }

  // The update was assembled from the flashes of this iteration's sweep: one
  // that stopped unconverged left a split that is not an equilibrium, and a
  // state built on it is not accepted, however small the update.
  if (cmp_unconverged_flashes_k > 0) {
    converged = false;
    if (last) {
      append(report, ", Flash not converged in " + std::to_string(cmp_unconverged_flashes_k) +
                         " block(s)");
    }
  }
  // Nor is a split with a phase fraction outside [0, 1].
  if (cmp_out_of_range_fractions_k > 0) {
    converged = false;
    if (last) {
      append(report, ", Phase fraction outside [0, 1] in " +
                         std::to_string(cmp_out_of_range_fractions_k) + " block(s)");
    }
  }
}

SaturationVerdict cmp_saturation_bounds() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  SaturationVerdict verdict;
  for (int b = 1; b <= sha.nb; ++b) {
    if (!partition::evaluates(b)) continue;  // each process judges its own blocks
    const int c = sha.idv(b);
    for (int p = 1; p <= cmp.numfluidphases && p <= 3; ++p)
      verdict.judge(b, p, cmp.saturation_k(p, c));
  }
  return partition::merge_over_processes(verdict);
}

// ---- Restore after a cut and growth after a converged step ----------------------

void cmp_restore_iterate() {
  auto& cmp = cmp_variables;
  cmp.press_phase_k = cmp.press_phase_n;
  cmp.mol_i_k = cmp.mol_i_n;
  cmp.temperature_k = cmp.temperature_n;
  if (htm_variables.active_thermal != 0) {
    htm_variables.total_h_k = htm_variables.total_h_n;
  }
}

namespace {

// The largest changes of a step over the blocks of one process (all of them
// without a spread), merged with the other processes'.
struct StepChanges {
  Maximum pressure;            // of the oil pressure
  double mole_fraction = 0.0;  // of a mole fraction in any block

  void merge(const StepChanges& later) {
    pressure.merge(later.pressure);
    if (later.mole_fraction > mole_fraction) mole_fraction = later.mole_fraction;
  }
};

}  // namespace

void cmp_step_changes() {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;

  StepChanges changes;
  const int nc = cmp.nnoc + 1;
  for (int i = 1; i <= sha.nb; ++i) {
    if (!partition::evaluates(i)) continue;
    const int b = sha.idv(i);
    changes.pressure.add(std::abs(cmp.press_phase_k(1, b) - cmp.press_phase_n(1, b)));
    double total_k = 0.0;
    double total_n = 0.0;
    for (int c = 1; c <= nc; ++c) {
      total_k += cmp.mol_i_k(c, b);
      total_n += cmp.mol_i_n(c, b);
    }
    Maximum block;
    for (int c = 1; c <= nc; ++c) {
      block.add(std::abs(cmp.mol_i_k(c, b) / total_k - cmp.mol_i_n(c, b) / total_n));
    }
    if (block.value() > changes.mole_fraction) changes.mole_fraction = block.value();
  }
  changes = partition::merge_over_processes(changes);
  bom_variables.maxpo = changes.pressure.value();
  cmp.maxmoles = changes.mole_fraction;

  htm_variables.maxtemperature_k = htm_variables.active_thermal != 0
                                            ? largest_change(cmp.temperature_k, cmp.temperature_n)
                                            : 0.0;
}

void cmp_step_growth() {
  auto& sha = sha_variables;
  const double maxpo = bom_variables.maxpo;
  const double maxmoles = cmp_variables.maxmoles;
  const double maxmol = cmp_variables.maxmol;
  if (maxpo < sha.maxpre && maxmoles < maxmol) {
    // The smallest of the limits; a limit that is not a number never wins
    // against a number, and a change of 0 makes its limit infinite.
    double factor = std::numeric_limits<double>::quiet_NaN();
    for (double limit : {sha.fdt, sha.maxpre / maxpo, maxmol / maxmoles}) {
      factor = std::fmin(factor, limit);
    }
    sha.dt *= factor;
  }
  if (sha.dt > sha.dtmax) sha.dt = sha.dtmax;
}

}  // namespace fimres
