#include "flash/two_phase_flash.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "flash/cubic_eos.hpp"
#include "flash/flash_iteration.hpp"
#include "flash/fluid_setup.hpp"

namespace fimres::two_phase_flash {

namespace {

using flash_variables::Fluid;
using flash_variables::Materialbalance;

using flash_iteration::eps;
using flash_iteration::k_capped;
using flash_iteration::largest_difference;
using flash_iteration::lnk_cap;
using flash_iteration::max_passes;
using flash_iteration::size_to;
using flash_iteration::same_fractions;
using flash_iteration::same_phase_lnk2;
using flash_iteration::tiny;

// A split is the answer only when its Gibbs energy lies below the feed's as
// one phase by more than split_gibbs_margin per mole of its lesser phase
// (G/RT). For a phase of small fraction that gain per mole is about the
// tangent-plane distance of the phase, so the margin is the stability
// test's (stable above -1e-10). It is taken per mole of the lesser phase,
// not of feed, because a trace phase is a phase (the trace of oil that steam
// carries at a steam front): its gain, a trace too, is no reason to drop it.
constexpr double split_gibbs_margin = 1e-10;

// What a stage of the flash leaves.
enum class StageEnd {
  split,        // a converged split below the feed's Gibbs energy
  unconverged,  // a proper split short of tolequilibria(2), Newton's finish failing too
  feed,         // a converged split of no lower Gibbs energy than the feed's: one phase
  none,         // no proper split (trivial, or a phase negative beyond repair)
};

// Normalises v by its plain sum when that is not zero; with `magnitudes`
// the entries are first made non-negative.
void normalise(Array<double, 1>& v, bool magnitudes) {
  double sum = 0.0;
  for (const double e : v) sum += e;
  if (magnitudes ? !(sum > 0.0) : !(std::abs(sum) > 0.0)) return;
  for (double& e : v) e = (magnitudes ? std::abs(e) : e) / sum;
}

void setflashparameters(Fluid& fluid) {
  auto& s = state;
  s.mixture = &fluid;
  const int nc = fluid.z.size(1);
  size_to(s.twophasemb.x, nc);
  size_to(s.twophasemb.y, nc);
  s.twophasemb.x.fill(0.0);
  s.twophasemb.y.fill(0.0);
  if (!s.lnk0.allocated() || s.lnk0.size(1) != nc) s.lnk0.allocate(nc, 2);
  for (auto* a : {&s.kvalues, &s.start, &s.v, &s.s, &s.lnk, &s.x1, &s.x2, &s.g1, &s.g2}) {
    size_to(*a, nc);
  }
}

// Column `col` of lnk0, times `sign`, into `out`.
void column(const Array<double, 2>& lnk0, int col, double sign, Array<double, 1>& out) {
  for (int i = 1; i <= out.size(1); ++i) out(i) = sign * lnk0(i, col);
}

}  // namespace

bool issolutiontrivial(const Array<double, 1>& lnk) {
  const int n = lnk.allocated() ? lnk.size(1) : 0;
  if (n == 0) return true;
  if (std::isnan(lnk(1))) return true;
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) sum += lnk(i) * lnk(i);
  return sum < same_phase_lnk2;
}

double gibbs_change() {
  const auto& s = state;
  const Materialbalance& mb = s.twophasemb;
  const Array<double, 1>& z = s.mixture->z;
  double dg = 0.0;
  for (int i = 1; i <= z.size(1); ++i) {
    const double feed = std::log(z(i)) + s.eos_z.lnphi(i);
    if (mb.y(i) > 0.0) dg += mb.beta(1) * mb.y(i) * (std::log(mb.y(i)) + s.eos_y.lnphi(i) - feed);
    if (mb.x(i) > 0.0) dg += mb.beta(2) * mb.x(i) * (std::log(mb.x(i)) + s.eos_x.lnphi(i) - feed);
  }
  return dg;
}

void checksolution(const Array<double, 1>& lnk, bool& trivial, bool& failed) {
  Materialbalance& mb = state.twophasemb;
  // The roots are those of the last evaluation of the map, which made x and y.
  trivial = issolutiontrivial(lnk) ||
            (same_fractions(lnk.size(1), mb.x, mb.y) &&
             flash_iteration::same_root_of_cubic(state.eos_x.z, state.eos_y.z));
  if (trivial) {
    failed = true;
    return;
  }
  failed = flash_variables::isphasefractionnegative(mb);
  if (failed) {
    flash_variables::checkifcorrect(mb);
    failed = !mb.corrected;
  }
}

void calculatetwophaseflashfp(Array<double, 1>& out, const Array<double, 1>& lnk) {
  auto& s = state;
  const Fluid& fluid = *s.mixture;
  const Array<double, 1>& z = fluid.z;
  const int nc = z.size(1);
  Materialbalance& mb = s.twophasemb;
  for (int i = 1; i <= nc; ++i) s.kvalues(i) = lnk(i) > lnk_cap ? k_capped : std::exp(lnk(i));

  const double beta =
      flash_variables::state.solvetwophasematerialbalance(z, s.kvalues, {1.0, 1.0});
  mb.beta(1) = beta;
  mb.beta(2) = 1.0 - beta;

  for (int i = 1; i <= nc; ++i) {
    double d = 1.0 + beta * (s.kvalues(i) - 1.0);
    if (std::abs(d) < tiny) d = eps;
    mb.x(i) = z(i) / d;
  }
  normalise(mb.x, false);
  for (int i = 1; i <= nc; ++i) mb.y(i) = mb.x(i) * s.kvalues(i);
  normalise(mb.y, false);

  eos::cubiceos(fluid, mb.x, s.eos_x);
  eos::cubiceos(fluid, mb.y, s.eos_y);
  for (int i = 1; i <= nc; ++i) out(i) = s.eos_x.lnphi(i) - s.eos_y.lnphi(i);
}

void twophaseflashssi(const Array<double, 1>& lnk0, double tol, double& error, int& iterations,
                      Array<double, 1>& lnk) {
  auto& s = state;
  calculatetwophaseflashfp(s.v, lnk0);
  iterations = 1;
  for (;;) {
    calculatetwophaseflashfp(s.s, s.v);
    error = largest_difference(s.s, s.v);
    if (error < tol) break;
    s.v = s.s;
    if (++iterations > max_passes) break;
  }
  lnk = s.s;
}

void solveusingssi(const Array<double, 2>& lnk0, double tol, Array<double, 1>& lnk, double& error,
                   bool& failed, bool& converged) {
  auto& s = state;
  // Given K, their reciprocals, reciprocal Wilson K, Wilson K.
  constexpr int columns[4] = {1, 1, 2, 2};
  constexpr double signs[4] = {1.0, -1.0, -1.0, 1.0};
  failed = true;
  converged = false;
  for (int start = 0; start < 4; ++start) {
    column(lnk0, columns[start], signs[start], s.start);
    int iterations = 0;
    twophaseflashssi(s.start, tol, error, iterations, lnk);
    bool trivial = false;
    checksolution(lnk, trivial, failed);
    if (!failed) {
      converged = error < tol;
      return;
    }
  }
}

void twophaseflashalternatesecant(const Array<double, 1>& lnk0, double& error, int& iterations,
                                  Array<double, 1>& lnk, bool& converged) {
  flash_iteration::alternate_secant(state, calculatetwophaseflashfp, calculatetwophaseflashfp,
                                    lnk0, flash_variables::state.tolequilibria(2), error,
                                    iterations, lnk, converged);
}

namespace {

// The split a stage left in state.lnk, judged (converged: the stage met
// tolequilibria(2)). A split short of the tolerance is finished by Newton's
// method; where Newton fails, the stage's split stands, unconverged, never
// Newton's last iterate; where Newton takes it into the trivial solution, it
// was only on its way there.
StageEnd judge_stage(bool converged) {
  auto& s = state;
  bool trivial = false, failed = true;
  checksolution(s.lnk, trivial, failed);
  if (failed) return StageEnd::none;
  if (!converged) {
    const Materialbalance before = s.twophasemb;
    s.start = s.lnk;
    double error = 0.0;
    bool newton_trivial = false, newton_failed = true;
    if (flash_iteration::newton_fixed_point(calculatetwophaseflashfp, s.start,
                                            flash_variables::state.tolequilibria(2),
                                            flash_iteration::max_newton_steps, error)) {
      checksolution(s.start, newton_trivial, newton_failed);
    }
    if (newton_trivial) return StageEnd::none;
    if (newton_failed) {
      s.twophasemb = before;
      return StageEnd::unconverged;
    }
    s.lnk = s.start;
  }
  const Materialbalance& mb = s.twophasemb;
  const double lesser = std::min(mb.beta(1), mb.beta(2));
  return gibbs_change() < -split_gibbs_margin * lesser ? StageEnd::split : StageEnd::feed;
}

}  // namespace

void solvetwophaseflashbfgs(Fluid& fluid, const Array<double, 1>& k, Materialbalance& result) {
  auto& s = state;
  const auto& tol = flash_variables::state.tolequilibria;
  setflashparameters(fluid);
  const int nc = fluid.z.size(1);
  for (int i = 1; i <= nc; ++i) {
    s.lnk0(i, 1) = std::log(k(i) < tiny ? tiny : k(i));
    s.lnk0(i, 2) = std::log(fluid.properties.kwilson(i));
  }
  eos::cubiceos(fluid, fluid.z, s.eos_z);

  double error = 0.0;
  int iterations = 0;
  bool failed = true, converged = false;

  // Stage 1: loose substitution; its answer is always refined by stage 2.
  solveusingssi(s.lnk0, tol(1), s.lnk, error, failed, converged);
  if (failed) column(s.lnk0, 1, -1.0, s.lnk);
  // Stages 2 to 4 until one ends in a converged split or the feed: the
  // alternate secant from stage 1 (or from the reciprocal start K), the
  // alternate secant from the Wilson K-values, substitution to the tight
  // tolerance. Near a critical point the first can stop at once near the
  // trivial solution from a trial of small tangent-plane distance and crawl
  // from there; a later start then reaches the split. The first unconverged
  // split is kept for the case that none does.
  StageEnd end = StageEnd::none;
  bool kept = false;
  for (int stage = 2; stage <= 4; ++stage) {
    if (stage == 4) {
      solveusingssi(s.lnk0, tol(2), s.lnk, error, failed, converged);
      end = failed ? StageEnd::none : judge_stage(converged);
    } else {
      if (stage == 2) {
        s.start = s.lnk;
      } else {
        column(s.lnk0, 2, 1.0, s.start);
      }
      twophaseflashalternatesecant(s.start, error, iterations, s.lnk, converged);
      end = judge_stage(converged);
    }
    if (end == StageEnd::split || end == StageEnd::feed) break;
    if (end == StageEnd::unconverged && !kept) {
      s.kept = s.twophasemb;
      kept = true;
    }
  }
  Materialbalance& mb = s.twophasemb;
  if (end == StageEnd::split) {
    converged = true;
  } else if (end != StageEnd::feed && kept) {
    mb = s.kept;
    converged = false;
  } else {
    // One phase: the whole feed in the y slot; an equilibrium answer only
    // when a stage converged to a split of no lower Gibbs energy.
    mb.y = fluid.z;
    mb.x.fill(0.0);
    mb.beta(1) = 1.0;
    mb.beta(2) = 0.0;
    mb.beta(3) = 0.0;
    converged = end == StageEnd::feed;
  }
  normalise(mb.x, true);
  normalise(mb.y, true);
  mb.converged = converged;
  result.x = mb.x;
  result.y = mb.y;
  result.w = mb.w;
  result.beta = mb.beta;
  result.corrected = mb.corrected;
  result.converged = mb.converged;
  s.mixture = nullptr;
}

}  // namespace fimres::two_phase_flash
