// The full three-phase flash: split into x, y and w from two K-value sets.
#include <cmath>

#include "flash/cubic_eos.hpp"
#include "flash/fluid_setup.hpp"
#include "flash/material_balance_3p.hpp"
#include "flash/three_phase_flash.hpp"
#include "flash/three_phase_flash_internal.hpp"

namespace fimres::three_phase_flash {

namespace {

using flash_variables::Fluid;
using flash_variables::Materialbalance;
using namespace detail;

constexpr double lnk_floor = -708.3964185322641;  // ln of the smallest normal double
constexpr double k_floor = 1e-50;
constexpr int max_ssi_passes = 50;
constexpr int max_finishing_passes = 5000;  // substitution after an unconverged secant

// Points the module at the fluid and sizes the split and the work arrays.
void setflashparameters(Fluid& fluid) {
  auto& s = state;
  s.mixture = &fluid;
  const int nc = fluid.z.size(1);
  Materialbalance& mb = s.threephasemb;
  for (auto* a : {&mb.x, &mb.y, &mb.w}) {
    size_to(*a, nc);
    a->fill(0.0);
  }
  if (!s.k.allocated() || s.k.size(1) != nc) s.k.allocate(nc, 2);
  for (auto* a : {&s.lambda0, &s.lambda1, &s.lambda2, &s.answer, &s.v, &s.s, &s.x1, &s.x2, &s.g1,
                  &s.g2}) {
    size_to(*a, 2 * nc);
  }
}

// The map with or without clipping of the K-values.
void evaluate(Array<double, 1>& g, const Array<double, 1>& lambda, bool clip) {
  auto& s = state;
  const Fluid& fluid = *s.mixture;
  const int nc = s.dim;
  for (int c = 1; c <= 2; ++c) {
    for (int i = 1; i <= nc; ++i) {
      const double l = lambda((c - 1) * nc + i);
      double k = std::exp(l);
      if (clip) {
        if (l > lnk_cap) k = k_capped;
        if (l < lnk_floor) k = k_floor;
      }
      s.k(i, c) = k;
    }
  }
  Materialbalance& mb = s.threephasemb;
  material_balance_3p::solvethreephasematerialbalance(fluid.z, s.k, s.beta, mb);
  s.beta = {mb.beta(full_slot::y), mb.beta(full_slot::w)};
  eos::cubiceos(fluid, mb.x, s.eos_x);
  eos::cubiceos(fluid, mb.y, s.eos_y);
  eos::cubiceos(fluid, mb.w, s.eos_w);
  for (int i = 1; i <= nc; ++i) {
    g(i) = s.eos_x.lnphi(i) - s.eos_y.lnphi(i);
    g(nc + i) = s.eos_x.lnphi(i) - s.eos_w.lnphi(i);
  }
}

// Sums of (ln K)^2 of the two sets and of their ratio (w against y).
std::array<double, 3> squared_sums(const Array<double, 1>& lambda, int nc) {
  std::array<double, 3> sums{0.0, 0.0, 0.0};
  for (int i = 1; i <= nc; ++i) {
    const double ly = lambda(i);
    const double lw = lambda(nc + i);
    sums[0] += ly * ly;
    sums[1] += lw * lw;
    sums[2] += (lw - ly) * (lw - ly);
  }
  return sums;
}

}  // namespace

void calculatethreephaseflashfp(Array<double, 1>& g, const Array<double, 1>& lambda) {
  evaluate(g, lambda, true);
}

void calculatethreephaseflashof(Array<double, 1>& g, const Array<double, 1>& lambda) {
  evaluate(g, lambda, false);
}

void threephaseflashssi(const Array<double, 1>& lambda0, double& error, int& iterations,
                        double tolerance, Array<double, 1>& lambda, int max_iterations) {
  auto& s = state;
  calculatethreephaseflashfp(s.v, lambda0);
  iterations = 1;
  for (;;) {
    calculatethreephaseflashfp(s.s, s.v);
    error = largest_difference(s.s, s.v);
    if (error < tolerance) break;
    s.v = s.s;
    if (++iterations > max_iterations) break;
  }
  lambda = s.s;
}

namespace solution_method {

void threephaseflashalternatesecant(const Array<double, 1>& lambda0, double& error,
                                    int& iterations, Array<double, 1>& lambda, bool& converged) {
  alternate_secant(calculatethreephaseflashfp, calculatethreephaseflashof, lambda0,
                   flash_variables::state.tolequilibria(2), error, iterations, lambda, converged);
}

}  // namespace solution_method

bool issolutiontrivial(const Array<double, 1>& lambda) {
  const int nc = (lambda.allocated() ? lambda.size(1) : 0) / 2;
  if (nc < 1) return true;
  const auto [s1, s2, s12] = squared_sums(lambda, nc);
  return s1 < same_phase_lnk2 || s2 < same_phase_lnk2 || s12 < same_phase_lnk2;
}

void checksolution(const Array<double, 1>& lambda, int& trivial, int& negative) {
  Materialbalance& mb = state.threephasemb;
  const int nc = (lambda.allocated() ? lambda.size(1) : 0) / 2;
  // Two of the three phases are one: by their K-values, or by their mole
  // fractions.
  const bool merged = issolutiontrivial(lambda) || same_fractions(nc, mb.x, mb.y) ||
                      same_fractions(nc, mb.x, mb.w) || same_fractions(nc, mb.y, mb.w);
  trivial = merged ? 1 : 0;
  if (trivial != 0) {
    negative = 1;
    return;
  }
  negative = flash_variables::isphasefractionnegative(mb) ? 1 : 0;
  if (negative != 0) {
    flash_variables::checkifcorrect(mb);
    negative = mb.corrected ? 0 : 1;
  }
}

void finishflash(Materialbalance& result) {
  for (auto* a : {&result.x, &result.y, &result.w}) {
    if (!a->allocated()) continue;
    double sum = 0.0;
    for (const double e : *a) sum += e;
    if (sum > 0.0) {
      for (double& e : *a) e /= sum;
    }
  }
  const double sum = result.beta(1) + result.beta(2) + result.beta(3);
  for (int i = 1; i <= 3; ++i) result.beta(i) = std::abs(result.beta(i)) / sum;
}

void solvethreephaseflash(Fluid& fluid, const Array<double, 2>& k,
                          const std::array<double, 2>& beta0, Materialbalance& result,
                          int& failed) {
  auto& s = state;
  const double tol1 = flash_variables::state.tolequilibria(1);
  const double tol2 = flash_variables::state.tolequilibria(2);
  setflashparameters(fluid);
  failed = 0;
  const int nc = fluid.z.size(1);
  s.dim = nc;
  s.beta = beta0;
  for (int i = 1; i <= nc; ++i) {
    s.lambda0(i) = std::log(k(i, 1));
    s.lambda0(nc + i) = std::log(k(i, 2));
  }

  double error = 0.0;
  int iterations = 0, trivial = 0, negative = 0;
  Materialbalance& mb = s.threephasemb;

  // Stage 1: substitution to tol1; a second run with the first start
  // fraction moved to w when the first is trivial or negative.
  threephaseflashssi(s.lambda0, error, iterations, tol1, s.lambda1);
  copy_split(mb, result);
  checksolution(s.lambda1, trivial, negative);
  if (trivial != 0 || negative != 0) {
    s.beta = {0.0, beta0[0]};
    threephaseflashssi(s.lambda0, error, iterations, tol1, s.lambda1);
    copy_split(mb, result);
    checksolution(s.lambda1, trivial, negative);
    if (trivial != 0 || negative != 0) {
      failed = 1;
      result.converged = false;
      return;
    }
  }
  const bool stage1_converged = error < tol2;
  s.answer = s.lambda1;

  // Stage 2: the alternate secant to tol2. Only a negative phase rejects it.
  bool converged = false;
  solution_method::threephaseflashalternatesecant(s.lambda1, error, iterations, s.lambda2,
                                                  converged);
  checksolution(s.lambda2, trivial, negative);
  const bool secant_split = negative == 0;
  const bool secant_merged = trivial != 0;
  bool stage1_split = !secant_split;  // result holds the loose stage-1 split
  if (secant_split) {
    copy_split(mb, result);
    result.converged = converged;
    s.answer = s.lambda2;
  }
  if (!secant_split || !converged) {
    // Stage 3: substitution to tol2. After a negative phase it restarts from
    // the stage-1 answer. After a proper split that ran out of passes it goes
    // on from that split: near a critical pair of phases the secant's
    // extrapolations can circle the solution without closing in, and
    // substitution, which does not extrapolate, takes over there with a
    // longer pass limit, its steps being short. Its answer replaces the
    // earlier one unless negative; then the secant's split stands
    // (unconverged), or else the stage-1 split.
    s.x1 = secant_split ? s.lambda2 : s.lambda1;
    threephaseflashssi(s.x1, error, iterations, tol2, s.lambda2,
                       secant_split ? max_finishing_passes : max_ssi_passes);
    checksolution(s.lambda2, trivial, negative);
    const bool finished = error < tol2;
    if ((!secant_split && trivial != 0) || (secant_merged && negative == 0 && !finished)) {
      // The later stages fell into the trivial solution, or the secant did
      // and the substitution after it reaches no split of its own: two of
      // the phases merge, and the stage-1 split only lay on the way there.
      // No three-phase answer from this start.
      failed = 1;
      result.converged = false;
      s.mixture = nullptr;
      return;
    }
    if (negative == 0) {
      copy_split(mb, result);
      result.converged = finished;
      s.answer = s.lambda2;
      stage1_split = false;
    } else if (!secant_split) {
      result.converged = stage1_converged;
    }
  }
  // Newton's method from the accepted split: its residual (the largest gap
  // of log fugacities) falls below tolequilibria(2) at once when the stages
  // met it; near a critical pair of phases their small steps can meet it
  // while the split is still off, and there Newton closes in. Its split
  // replaces the stages' when it converges without a negative phase.
  double newton_error = 0.0;
  bool merges = false;
  if (flash_iteration::newton_fixed_point(calculatethreephaseflashfp, s.answer, tol2,
                                          flash_iteration::max_newton_steps, newton_error)) {
    checksolution(s.answer, trivial, negative);
    merges = trivial != 0;
    if (negative == 0) {
      copy_split(mb, result);
      result.converged = true;
      stage1_split = false;
    }
  }
  if (merges || (stage1_split && !result.converged)) {
    // Newton took the split into the trivial solution (two phases merge), or
    // both later stages ended with a negative phase and the loose stage-1
    // split converges to no proper split: no three-phase answer from this
    // start.
    failed = 1;
    result.converged = false;
    s.mixture = nullptr;
    return;
  }
  finishflash(result);
  s.mixture = nullptr;
}

}  // namespace fimres::three_phase_flash
