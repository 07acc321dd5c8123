#include "compositional/peng_robinson_flash.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "common/allocate.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "core/sha_variables.hpp"
#include "flash/fluid_setup.hpp"
#include "thermal/htm_steam_table.hpp"

namespace fimres {

namespace {

// Constants of the cubic as the package holds them: single-precision values
// of 1/3, 2 pi/3, 4 pi/3, 1 + sqrt(2), sqrt(2) - 1, 2 sqrt(2) and 5.3727.
constexpr double third = 0.3333333432674408;
constexpr double two_pi_3 = 2.094395160675049;
constexpr double four_pi_3 = 4.188790321350098;
constexpr double d1 = 2.4142136573791504;
constexpr double d2 = 0.41421353816986084;
constexpr double two_sqrt2 = 2.8284270763397217;
constexpr double wilson = 5.372700214385986;

constexpr double pa_per_bar = 1e5;
constexpr double smallest_fraction = 1e-20;  // feed fractions are raised to at least this

// Rachford-Rice: tolerance (single-precision 1e-12) and iteration counts.
constexpr double rr_tolerance = 9.999999960041972e-13;
constexpr int rr_newton_limit = 201;
constexpr int rr_limit = 400;

// Trial phases: convergence of the correction, the early stop on the
// trivial solution, and the cap.
constexpr double trial_tolerance = 1e-6;
constexpr int trial_limit = 10000;
// A converged trial is the trivial solution (the feed itself) when
// sum (ln K)^2 < 1e-8 (DECISIONS 33); any other stationary point is a
// candidate second phase.
constexpr double trivial_bound = 1e-8;
// Substitution stops at sum (r_i - 1)^2 < trial_tolerance, which leaves the
// trial's sum S uncertain by up to a few 1e-3 near a critical point, where
// substitution converges slowly. A trial whose S lies within newton_band of
// 1 (where that uncertainty could decide the phase state), and a trial
// whose substitution slows (sum (r_i - 1)^2 falling by less than
// slow_ratio per pass after at least newton_after passes), is finished by
// Newton on the tangent-plane distance tm. Newton stops at
// sum g_i^2 < newton_tolerance; tm is then exact to about 1e-16 (its error
// is second order in g), far below stability_margin.
constexpr double newton_band = 1e-2;
constexpr double slow_ratio = 0.64;
constexpr int newton_after = 5;
constexpr int newton_retry = 10;  // substitution passes before Newton is tried again
constexpr double newton_tolerance = 1e-20;
// A split's Newton finish that stalls at the rounding of the cubic's roots
// has converged once sum g_i^2 is below this (|g_i| about 1e-8, two orders
// below the substitution's stop, where Newton's steps are past their
// quadratic phase).
constexpr double split_newton_floor = 1e-16;
constexpr int newton_limit = 50;
// The feed is unstable when a trial that is not the trivial solution has
// tm < -stability_margin (S > 1 + stability_margin). The margin only keeps
// round-off in tm (about 1e-13) from deciding: a feed whose tangent-plane
// minimum lies below -1e-8 is split. (Before the trials were finished by
// Newton the margin was 1e-5, above the substitution's own error; it hid
// splits up to about 10 psi from the saturation pressure near the critical
// point of the injected gas and the oil.)
constexpr double stability_margin = 1e-8;
// A split is a split only when its Gibbs energy lies below the feed's as one
// phase by more than split_gibbs_margin (G/RT per mole of feed). The
// difference is computed to about 1e-15; the margin lies far above that and
// far below the gain of a genuine split away from a saturation pressure (the
// near-critical splits of the SPE5 fluid 2 psi inside their envelope gain
// 3e-8). It rejects the near-trivial point where substitution meets its
// tolerance at once from a trial of tm just below the stability margin (a
// gain of about 1e-11), and the splits within a few hundredths of a psi of a
// saturation pressure, whose phase fraction is below 1e-5.
constexpr double split_gibbs_margin = 1e-10;
// Phases whose mole fractions all agree to this are one phase (DECISIONS 33).
constexpr double same_phase_fractions = 1e-6;

// Fugacity iteration: convergence of sum ln^2(f_V/f_L), the evaluation
// limit, and the largest step lambda g_i before the step factor is reset.
constexpr double fugacity_tolerance = 1e-12;
constexpr int fugacity_limit = 1001;
constexpr double largest_step = 6.0;

void size_to(Array<double, 1>& a, int n) {
  if (!a.allocated() || a.size(1) != n) a.allocate(n);
}

// The work arrays of one flash, sized on the first flash.
void size_work_arrays(int n) {
  auto& eos = eos_variables;
  for (auto* a :
       {&eos.feed, &eos.kvalues, &eos.k_liq, &eos.k_vap, &eos.f_feed, &eos.f_liq, &eos.f_vap,
        &eos.g, &eos.g_prev, &eos.trial_mol, &eos.trial_frac, &eos.f_trial, &eos.correction,
        &eos.trial_grad, &eos.trial_try, &eos.trial_step, &eos.k_trial, &eos.k_other,
        &eos.k_saved, &eos.x_kept, &eos.y_kept, &eos.k_kept, &eos.v_best}) {
    size_to(*a, n);
  }
}

// Rachford-Rice function F(v) and the sum F2 = -dF/dv.
double rachford_rice(const Array<double, 1>& z, const Array<double, 1>& k, double v, int n,
                     double& f2) {
  double f = 0.0;
  f2 = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double km1 = k(i) - 1.0;
    const double d = 1.0 + v * km1;
    f += z(i) * km1 / d;
    f2 += z(i) * km1 * km1 / (d * d);
  }
  return f;
}

double rachford_rice(const Array<double, 1>& z, const Array<double, 1>& k, double v, int n) {
  double f2 = 0.0;
  return rachford_rice(z, k, v, n, f2);
}

}  // namespace

double cubr(double x) {
  return x < 0.0 ? -std::pow(-x, third) : std::pow(x, third);
}

void eos_invariableproperties() {
  auto& fluid = flash_variables::state.oilmixture;
  flash_variables::initializemixture(fluid);

  auto& eos = eos_variables;
  const int nfunit = sha_variables.nfunit;
  const int nnoc = cmp_variables.nnoc;
  allocate_new(eos.lambda, "lambda", nfunit, nnoc);
  allocate_new(eos.bp, "bp", nfunit, nnoc);
  allocate_new(eos.aa_factor, "aa_factor", nfunit, nnoc, nnoc);

  // The fluid holds L/mol and bar L2/mol2: /1000 gives m3/mol, /10 Pa m6/mol2.
  const auto& par = fluid.parameters;
  for (int u = 1; u <= nfunit; ++u) {
    for (int i = 1; i <= nnoc; ++i) {
      eos.lambda(u, i) = fluid.eos.m(i);
      eos.bp(u, i) = par.b(i) / 1000.0;
      for (int j = 1; j <= nnoc; ++j) eos.aa_factor(u, i, j) = par.aijc(i, j) / 10.0;
    }
  }
}

void eos_parameters(int unit, double t, double p, const Array<double, 1>& x, double& bm, double& b,
                    double& a, double& am, Array<double, 1>& apsum) {
  auto& eos = eos_variables;
  const auto& cmp = cmp_variables;
  const int n = cmp.nnoc;
  for (int i = 1; i <= n; ++i) {
    const double s = 1.0 + eos.lambda(unit, i) * (1.0 - std::sqrt(t / cmp.tc(unit, i)));
    eos.alpha(i) = s * s;
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = j; i <= n; ++i) {
      eos.aa(i, j) = std::sqrt(eos.alpha(i) * eos.alpha(j)) * eos.aa_factor(unit, i, j);
      eos.aa(j, i) = eos.aa(i, j);
    }
  }
  am = 0.0;
  bm = 0.0;
  for (int i = 1; i <= n; ++i) {
    double sum = 0.0;
    for (int j = 1; j <= n; ++j) sum += x(j) * eos.aa(i, j);
    apsum(i) = sum;
    am += x(i) * sum;
    bm += x(i) * eos.bp(unit, i);
  }
  // The R of the co-volumes and attraction parameters (the package's), not
  // cmp.rr: with two gas constants A and B would not be the dimensionless
  // a P/(R T)^2 and b P/(R T) of one equation of state, and Z would move by
  // about 1e-5 against the package's own flash of the same fluid.
  const double rr = 100.0 * flash_variables::state.oilmixture.parameters.r;  // J/(mol K)
  a = am * (pa_per_bar * p) / (rr * rr * t * t);
  b = bm * (pa_per_bar * p) / (rr * t);
}

void z_compressibility(int unit, double t, double p, const Array<double, 1>& x, double& z,
                       Phaselike& root, double& bm, double& b, double& a, double& am,
                       Array<double, 1>& apsum) {
  eos_parameters(unit, t, p, x, bm, b, a, am, apsum);
  const double c2 = b - 1.0;
  const double c1 = a - 2.0 * b - 3.0 * b * b;
  const double c0 = -(a * b - b * b - b * b * b);
  z_root_selection(c2, c1, c0, a, b, z, root);
}

void z_root_selection(double c2, double c1, double c0, double a, double b, double& z,
                      Phaselike& root) {
  // Depressed cubic t^3 + p t + q = 0 with Z = t - s.
  const double s = c2 / 3.0;
  const double p = c1 - c2 * c2 / 3.0;
  const double q = c0 + 2.0 * c2 * c2 * c2 / 27.0 - c1 * c2 / 3.0;
  const double d = q * q / 4.0 + p * p * p / 27.0;

  double z_vap = 0.0;
  double z_liq = 0.0;
  if (d > 0.0) {
    const double sd = std::sqrt(d);
    z = cubr(-q / 2.0 + sd) + cubr(-q / 2.0 - sd) - s;
    return;
  } else if (d == 0.0) {
    if (p == 0.0) {
      // Triple root (q is 0 too).
      z_vap = -s;
      z_liq = -s;
    } else {
      z_vap = 3.0 * q / p - s;
      z_liq = -3.0 * q / (2.0 * p) - s;
    }
  } else if (d < 0.0) {
    const double r = 2.0 * std::sqrt(-p / 3.0);
    // Rounding can carry the argument just past +-1 near a triple root.
    const double arg = std::clamp((-q / 2.0) * std::sqrt(-27.0 / (p * p * p)), -1.0, 1.0);
    const double theta = third * std::acos(arg);
    const double roots[3] = {r * std::cos(theta) - s, r * std::cos(theta + two_pi_3) - s,
                             r * std::cos(theta + four_pi_3) - s};
    z_vap = -std::numeric_limits<double>::infinity();
    z_liq = std::numeric_limits<double>::infinity();
    for (const double zr : roots) {
      if (std::isnan(zr)) continue;
      z_vap = std::max(z_vap, zr);
      z_liq = std::min(z_liq, zr);
    }
  } else {
    // Coefficients that are not numbers: so is the root.
    z = std::numeric_limits<double>::quiet_NaN();
    return;
  }

  // Gibbs energy of the vapour root minus that of the liquid root.
  const double dg =
      (z_vap - z_liq) + std::log((z_liq - b) / (z_vap - b)) -
      a / (two_sqrt2 * b) *
          std::log((z_liq - d2 * b) / (z_liq + d1 * b) * (z_vap + d1 * b) / (z_vap - d2 * b));
  if (dg > 0.0) {
    z = z_liq;
    root = Phaselike::liquid;
  } else {
    z = z_vap;
    root = Phaselike::vapour;
  }
}

void fugacities(int unit, const Array<double, 1>& x, double z, double p, Array<double, 1>& f,
                double bm, double b, double a, double am, const Array<double, 1>& apsum) {
  const auto& eos = eos_variables;
  const int n = cmp_variables.nnoc;
  size_to(f, n);
  const double log_z_b = std::log(z - b);
  const double attraction = a / (two_sqrt2 * b) * std::log((z + d1 * b) / (z - d2 * b));
  for (int i = 1; i <= n; ++i) {
    const double bi_bm = eos.bp(unit, i) / bm;
    const double ln_phi = (z - 1.0) * bi_bm - log_z_b - attraction * (2.0 * apsum(i) / am - bi_bm);
    f(i) = x(i) * std::exp(ln_phi) * p;
    if (f(i) == 0.0) f(i) = 1e-12;  // keeps ln(f_V / f_L) finite for a vanishing component
  }
}

void wilson_ki_correlation(int unit, double t, double p, Array<double, 1>& k) {
  const auto& cmp = cmp_variables;
  const int n = cmp.nnoc;
  size_to(k, n);
  for (int i = 1; i <= n; ++i) {
    k(i) = (cmp.pc(unit, i) / p) *
           std::exp(wilson * (1.0 + cmp.wc(unit, i)) * (1.0 - cmp.tc(unit, i) / t));
  }
}

void vapor_fraction(const Array<double, 1>& z, const Array<double, 1>& k, double& v) {
  const int n = cmp_variables.nnoc;

  // Start and the poles of F nearest to [0, 1].
  double sum_k = 0.0;
  double sum_inv = 0.0;
  double k_max = -std::numeric_limits<double>::infinity();
  double k_min = std::numeric_limits<double>::infinity();
  for (int i = 1; i <= n; ++i) {
    sum_k += z(i) * (k(i) - 1.0);
    sum_inv += z(i) * (1.0 / k(i) - 1.0);
    if (std::isnan(k(i))) continue;
    k_max = std::max(k_max, k(i));
    k_min = std::min(k_min, k(i));
  }
  const double v_min = 1.0 / (1.0 - k_max);
  const double v_max = 1.0 / (1.0 - k_min);
  v = sum_k / (sum_k + sum_inv);
  if (v < v_min || v > v_max) v = 0.5;

  // Newton.
  int count = 1;
  bool newton_converged = false;
  while (true) {
    double f2 = 0.0;
    const double f = rachford_rice(z, k, v, n, f2);
    if (std::abs(f) < rr_tolerance) {
      newton_converged = true;
      break;
    }
    if (count == rr_newton_limit) break;
    v += f / f2;
    ++count;
    if (v < v_min || v > v_max) count = rr_newton_limit;  // one more evaluation, then bisection
  }
  if (newton_converged && v >= 0.0 && v <= 1.0) return;

  // Bisection on [0, 1]. F falls with v there (all K > 0), so without a
  // sign change the root lies beyond an end: all liquid when F(0) <= 0,
  // all vapour when F(1) >= 0.
  double lower = 0.0;
  double upper = 1.0;
  double f_lower = rachford_rice(z, k, lower, n);
  if (f_lower <= 0.0) {
    v = 0.0;
    return;
  }
  if (rachford_rice(z, k, upper, n) >= 0.0) {
    v = 1.0;
    return;
  }
  while (true) {
    const double h = 0.5 * (lower + upper);
    const double f_h = rachford_rice(z, k, h, n);
    if (std::abs(f_h) < rr_tolerance || count > rr_limit) {
      v = h;
      return;
    }
    ++count;
    if (f_h * f_lower < 0.0) {
      upper = h;
    } else {
      lower = h;
      f_lower = f_h;
    }
  }
}

namespace {

// Tangent-plane distance of trial mole numbers W (sum S) against the feed of
// fugacities fz: tm = 1 + sum W_i (g_i - 1) with the gradient
// g_i = ln W_i + ln phi_i(w) - ln z_i - ln phi_i(z) = ln(S f_w,i / f_z,i).
// Leaves the trial composition w, its Z, its fugacities and the mixing-rule
// values of w in eos_variables.
double tangent_plane(int unit, double t, double p, const Array<double, 1>& w_mol,
                     const Array<double, 1>& fz, double& s, double& zw, Array<double, 1>& g) {
  auto& eos = eos_variables;
  const int n = cmp_variables.nnoc;
  auto& w = eos.trial_frac;
  s = 0.0;
  for (int i = 1; i <= n; ++i) s += w_mol(i);
  for (int i = 1; i <= n; ++i) w(i) = w_mol(i) / s;
  Phaselike root = Phaselike::liquid;
  z_compressibility(unit, t, p, w, zw, root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  fugacities(unit, w, zw, p, eos.f_trial, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  double tm = 1.0;
  for (int i = 1; i <= n; ++i) {
    g(i) = std::log(s * eos.f_trial(i) / fz(i));
    tm += w_mol(i) * (g(i) - 1.0);
  }
  return tm;
}

// n_T d ln(phi_i) / d n_j of the phase whose mixing rules were evaluated last
// (composition x, compressibility factor z), into d (symmetric). ln phi_i is
// differentiated with the mole fractions taken as independent (A, B and the
// root Z following them), then projected onto mole numbers:
// n_T d/dn_j = d/dx_j - sum_k x_k d/dx_k.
void ln_phi_derivatives(int unit, const Array<double, 1>& x, double z, Array<double, 2>& d) {
  const auto& eos = eos_variables;
  const int n = cmp_variables.nnoc;
  const double a = eos.a_eos;
  const double b = eos.b_eos;
  // Per component: B_i = b_i P/(RT) and psi_i = sum_j x_j A_ij (A_ij = a_ij P/(RT)^2).
  const double a_scale = a / eos.aam;
  const double b_scale = b / eos.bpm;
  const double fz = 3.0 * z * z + 2.0 * (b - 1.0) * z + (a - 2.0 * b - 3.0 * b * b);
  const double fa = z - b;
  const double fb = z * z - (2.0 + 6.0 * b) * z - a + 2.0 * b + 3.0 * b * b;
  const double zp = z + d1 * b;
  const double zm = z - d2 * b;
  const double log_term = std::log(zp / zm);
  for (int i = 1; i <= n; ++i) {
    const double bi = eos.bp(unit, i) * b_scale;
    const double psi_i = eos.apsum(i) * a_scale;
    const double q_i = 2.0 * psi_i / b - a * bi / (b * b);
    for (int k = 1; k <= n; ++k) {
      const double bk = eos.bp(unit, k) * b_scale;
      const double psi_k = eos.apsum(k) * a_scale;
      const double z_k = -(fa * 2.0 * psi_k + fb * bk) / fz;
      const double log_k = (z_k + d1 * bk) / zp - (z_k - d2 * bk) / zm;
      const double q_ik = 2.0 * eos.aa(i, k) * a_scale / b - 2.0 * psi_i * bk / (b * b) -
                          2.0 * psi_k * bi / (b * b) + 2.0 * a * bi * bk / (b * b * b);
      d(i, k) = bi * (z_k / b - (z - 1.0) * bk / (b * b)) - (z_k - bk) / (z - b) -
                (log_k * q_i + log_term * q_ik) / two_sqrt2;
    }
  }
  for (int i = 1; i <= n; ++i) {
    double mean = 0.0;
    for (int k = 1; k <= n; ++k) mean += x(k) * d(i, k);
    for (int k = 1; k <= n; ++k) d(i, k) -= mean;
  }
}

// Solves h s = r in place (r becomes s) by Cholesky; false when h is not
// positive definite.
bool cholesky_solve(Array<double, 2>& h, Array<double, 1>& r, int n) {
  for (int j = 1; j <= n; ++j) {
    double diag = h(j, j);
    for (int k = 1; k < j; ++k) diag -= h(j, k) * h(j, k);
    if (!(diag > 0.0)) return false;
    h(j, j) = std::sqrt(diag);
    for (int i = j + 1; i <= n; ++i) {
      double v = h(i, j);
      for (int k = 1; k < j; ++k) v -= h(i, k) * h(j, k);
      h(i, j) = v / h(j, j);
    }
  }
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k < i; ++k) r(i) -= h(i, k) * r(k);
    r(i) /= h(i, i);
  }
  for (int i = n; i >= 1; --i) {
    for (int k = i + 1; k <= n; ++k) r(i) -= h(k, i) * r(k);
    r(i) /= h(i, i);
  }
  return true;
}

// Newton on the tangent-plane distance of one trial phase (Michelsen's
// variables alpha_i = 2 sqrt(W_i), in which the Hessian is
// I + sqrt(W_i W_j) d ln(phi_i)/d W_j + diag(g_i)/2), from the K-values k,
// each step halved until tm does not rise. On success k holds the stationary
// point's K-values and tm its distance; false (k unchanged) when the Hessian
// is not positive definite, no step lowers tm or the limit is reached.
bool trial_newton(int unit, Phaselike kind, Array<double, 1>& k, const Array<double, 1>& z,
                  const Array<double, 1>& fz, double t, double p, double& tm) {
  auto& eos = eos_variables;
  const int n = cmp_variables.nnoc;
  const bool vapour = kind == Phaselike::vapour;
  auto& w_mol = eos.trial_mol;
  auto& w_try = eos.trial_try;
  auto& g = eos.trial_grad;
  auto& step = eos.trial_step;
  auto& h = eos.trial_hessian;
  if (!h.allocated() || h.size(1) != n) h.allocate(n, n);

  for (int i = 1; i <= n; ++i) w_mol(i) = vapour ? z(i) * k(i) : z(i) / k(i);
  double s = 0.0;
  double zw = 0.0;
  tm = tangent_plane(unit, t, p, w_mol, fz, s, zw, g);
  for (int iteration = 1; iteration <= newton_limit; ++iteration) {
    double g2 = 0.0;
    for (int i = 1; i <= n; ++i) g2 += g(i) * g(i);
    if (!std::isfinite(tm) || !std::isfinite(g2)) return false;
    if (g2 < newton_tolerance) {
      for (int i = 1; i <= n; ++i) k(i) = vapour ? w_mol(i) / z(i) : z(i) / w_mol(i);
      return true;
    }
    ln_phi_derivatives(unit, eos.trial_frac, zw, h);
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) h(i, j) *= std::sqrt(w_mol(i) * w_mol(j)) / s;
      h(i, i) += 1.0 + 0.5 * g(i);
      step(i) = -std::sqrt(w_mol(i)) * g(i);
    }
    if (!cholesky_solve(h, step, n)) return false;

    // W_i = (alpha_i / 2)^2 with alpha_i = 2 sqrt(W_i) + lambda step_i.
    bool lowered = false;
    for (double lambda = 1.0; lambda > 1e-3 && !lowered; lambda *= 0.5) {
      bool positive = true;
      for (int i = 1; i <= n; ++i) {
        const double half_alpha = std::sqrt(w_mol(i)) + 0.5 * lambda * step(i);
        positive = positive && half_alpha > 0.0;
        w_try(i) = half_alpha * half_alpha;
      }
      if (!positive) continue;
      double s_try = 0.0;
      double zw_try = 0.0;
      const double tm_try = tangent_plane(unit, t, p, w_try, fz, s_try, zw_try, g);
      // Round-off in tm is about 1e-16; a step that does not raise it by
      // more is taken.
      if (tm_try <= tm + 1e-14) {
        lowered = true;
        tm = tm_try;
        s = s_try;
        zw = zw_try;
        for (int i = 1; i <= n; ++i) w_mol(i) = w_try(i);
      }
    }
    if (!lowered) return false;
  }
  return false;
}

// Sum (ln K)^2 of a trial's K-values.
double log_k_squared(const Array<double, 1>& k, int n) {
  double v = 0.0;
  for (int i = 1; i <= n; ++i) v += std::log(k(i)) * std::log(k(i));
  return v;
}

// The feed z as one phase, of compressibility factor z_feed: x = y = z,
// and l = 1 or 0 as the phase is named by the pseudo-critical temperature
// (Kay's rule with critical-volume weights): at or below it, or without
// one, a liquid. True when it is named a vapour.
bool single_phase(int unit, double t, const Array<double, 1>& z, double z_feed, double& l,
                  double& zl, double& zv, Array<double, 1>& x, Array<double, 1>& y) {
  const auto& cmp = cmp_variables;
  const int n = cmp.nnoc;
  double num = 0.0;
  double den = 0.0;
  for (int i = 1; i <= n; ++i) {
    num += z(i) * cmp.vc(unit, i) * cmp.tc(unit, i);
    den += z(i) * cmp.vc(unit, i);
  }
  const bool vapour = t > num / den;
  l = vapour ? 0.0 : 1.0;
  for (int i = 1; i <= n; ++i) {
    x(i) = z(i);
    y(i) = z(i);
  }
  zl = z_feed;
  zv = z_feed;
  return vapour;
}

}  // namespace

bool phase_like(int unit, Phaselike kind, Array<double, 1>& k, const Array<double, 1>& z,
                const Array<double, 1>& fz, double t, double p, double& s, bool& trivial) {
  auto& eos = eos_variables;
  const int n = cmp_variables.nnoc;
  const bool vapour = kind == Phaselike::vapour;
  size_work_arrays(n);
  auto& w_mol = eos.trial_mol;
  auto& w = eos.trial_frac;
  auto& fw = eos.f_trial;
  auto& r = eos.correction;

  double u_prev = std::numeric_limits<double>::infinity();
  int newton_from = newton_after;
  for (int iteration = 1; iteration <= trial_limit; ++iteration) {
    s = 0.0;
    for (int i = 1; i <= n; ++i) {
      w_mol(i) = vapour ? z(i) * k(i) : z(i) / k(i);
      s += w_mol(i);
    }
    for (int i = 1; i <= n; ++i) w(i) = w_mol(i) / s;

    double zw = 0.0;
    Phaselike root = kind;
    z_compressibility(unit, t, p, w, zw, root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
    fugacities(unit, w, zw, p, fw, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);

    double u = 0.0;
    double v = 0.0;
    for (int i = 1; i <= n; ++i) {
      r(i) = vapour ? fz(i) / (fw(i) * s) : fw(i) * s / fz(i);
      u += (r(i) - 1.0) * (r(i) - 1.0);
      const double ln_k = std::log(k(i));
      v += ln_k * ln_k;
      k(i) *= r(i);
    }
    if (u < trial_tolerance) {
      trivial = v < trivial_bound;
      if (!trivial && std::abs(s - 1.0) < newton_band) {
        // Close enough to the decision for the substitution's error to
        // matter: finish by Newton. At the stationary point S = 1 - tm, and
        // 1 - tm is exact to second order where S is to first. Where Newton
        // fails (a saddle of tm, not a minimum) the substitution's answer
        // stands.
        double tm = 0.0;
        if (trial_newton(unit, kind, k, z, fz, t, p, tm)) {
          s = 1.0 - tm;
          trivial = log_k_squared(k, n) < trivial_bound;
        }
      }
      return true;
    }
    if (v < trial_tolerance) {
      trivial = true;
      return true;
    }
    if (iteration >= newton_from && u > slow_ratio * u_prev) {
      // Substitution has slowed (near a critical point): Newton from here.
      double tm = 0.0;
      if (trial_newton(unit, kind, k, z, fz, t, p, tm)) {
        s = 1.0 - tm;
        trivial = log_k_squared(k, n) < trivial_bound;
        return true;
      }
      newton_from = iteration + newton_retry;
    }
    u_prev = u;
  }
  // Not converged within the cap: the caller treats the trial as finding no
  // second phase and reports the flash as not converged.
  trivial = true;
  return false;
}

bool stability_test(int unit, double t, double p, const Array<double, 1>& z, double& l, double& zl,
                    double& zv, Array<double, 1>& x, Array<double, 1>& y, Array<double, 1>& k,
                    bool& stable) {
  auto& eos = eos_variables;
  const auto& cmp = cmp_variables;
  const int n = cmp.nnoc;
  size_work_arrays(n);
  size_to(x, n);
  size_to(y, n);

  double z_feed = 0.0;
  Phaselike root = Phaselike::liquid;
  z_compressibility(unit, t, p, z, z_feed, root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  fugacities(unit, z, z_feed, p, eos.f_feed, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);

  auto& k_liq = eos.k_liq;
  auto& k_vap = eos.k_vap;
  for (int i = 1; i <= n; ++i) {
    k_liq(i) = k(i);
    k_vap(i) = k(i);
  }
  double s_liq = 0.0;
  double s_vap = 0.0;
  bool trivial_liq = true;
  bool trivial_vap = true;
  const bool liq_converged =
      phase_like(unit, Phaselike::liquid, k_liq, z, eos.f_feed, t, p, s_liq, trivial_liq);
  const bool vap_converged =
      phase_like(unit, Phaselike::vapour, k_vap, z, eos.f_feed, t, p, s_vap, trivial_vap);
  const bool converged = liq_converged && vap_converged;

  // A trial that did not converge, or went to the feed itself, finds no
  // second phase.
  const bool liq_stable = !liq_converged || trivial_liq || s_liq - 1.0 <= stability_margin;
  const bool vap_stable = !vap_converged || trivial_vap || s_vap - 1.0 <= stability_margin;
  stable = liq_stable && vap_stable;

  eos.other_unstable = !liq_stable && !vap_stable;
  if (stable) {
    const bool vapour = single_phase(unit, t, z, z_feed, l, zl, zv, x, y);
    const auto& k_phase = vapour ? k_vap : k_liq;
    for (int i = 1; i <= n; ++i) k(i) = k_phase(i);
    return converged;
  }

  // Unstable: the split starts from the trial of the lower tangent-plane
  // distance (the larger S); where both found the feed unstable, the other
  // is kept for a second start. (A trial can stop at a stationary point near
  // the feed, tm just below the margin, while the other finds the real second
  // phase: starting from the first, the substitution meets its tolerance at
  // once on a split that is nearly the feed.)
  const bool liq_first = vap_stable || (!liq_stable && s_liq > s_vap);
  const auto& k_first = liq_first ? k_liq : k_vap;
  const auto& k_second = liq_first ? k_vap : k_liq;
  for (int i = 1; i <= n; ++i) {
    k(i) = k_first(i);
    eos.k_other(i) = k_second(i);
  }
  return converged;
}

namespace {

// The fugacity iteration's stop short of its tolerance. Its residual,
// sum g_i^2 with g_i = ln(f_V,i / f_L,i), rounds at about (1e3 eps)^2 = 5e-26
// per component (each logarithm is a few terms of magnitude ln f, rounded to
// a few ulps), thirteen orders below the tolerance of 1e-12: it never stalls
// at rounding before the tolerance. What does keep it from the tolerance is
// a feed near its critical point whose K-values creep towards the trivial
// K = 1 (the residual falling as about 1/n^2) while Rachford-Rice keeps the
// vapour fraction on a bound: the split is then the feed as one phase, the
// same whatever K still does. So at the pass limit the flash counts as
// converged when the vapour fraction has been exactly 0 (or exactly 1) for
// the last `bound_passes` passes.
class SinglePhaseWatch {
 public:
  void vapour_fraction(double v) {
    const bool at_bound = v == 0.0 || v == 1.0;
    bound_count_ = at_bound && v == bound_ ? bound_count_ + 1 : (at_bound ? 1 : 0);
    bound_ = at_bound ? v : -1.0;
  }
  bool single_phase() const { return bound_count_ >= bound_passes; }
  bool just_single_phase() const { return bound_count_ == bound_passes; }

 private:
  static constexpr int bound_passes = 100;
  double bound_ = -1.0;
  int bound_count_ = 0;
};

// The liquid of a two-phase split is the denser phase. Near the critical
// point successive substitution can converge to the split with the roles of
// the two phases exchanged (the phase called liquid lighter than the one
// called vapour); the split is the same, so its names are exchanged back.
// At one pressure and temperature the mass densities compare as MW / Z.
void name_phases_by_density(int unit, Array<double, 1>& x, Array<double, 1>& y, double& l,
                            Array<double, 1>& k, Array<double, 1>& z_phase) {
  const auto& cmp = cmp_variables;
  const int n = cmp.nnoc;
  double mw_liq = 0.0;
  double mw_vap = 0.0;
  for (int i = 1; i <= n; ++i) {
    mw_liq += x(i) * cmp.mww(unit, i);
    mw_vap += y(i) * cmp.mww(unit, i);
  }
  if (mw_liq * z_phase(2) >= mw_vap * z_phase(1)) return;
  for (int i = 1; i <= n; ++i) {
    std::swap(x(i), y(i));
    k(i) = 1.0 / k(i);
  }
  l = 1.0 - l;
  std::swap(z_phase(1), z_phase(2));
}

// The split of vapour mole numbers v (per mole of feed): x, y, l, the
// compressibility factors, k = y / x and g_i = ln(f_V,i / f_L,i); returns
// sum g_i^2. With `phi_v`, the vapour's n_T d ln(phi_i)/d n_j go there. The
// liquid is evaluated last, so the mixing-rule values are the liquid's.
double split_at(int unit, double t, double p, const Array<double, 1>& feed,
                const Array<double, 1>& v, Array<double, 1>& x, Array<double, 1>& y, double& l,
                Array<double, 1>& k, Array<double, 1>& z_phase, Array<double, 2>* phi_v) {
  auto& eos = eos_variables;
  const int n = cmp_variables.nnoc;
  double vf = 0.0;
  for (int i = 1; i <= n; ++i) vf += v(i);
  l = 1.0 - vf;
  for (int i = 1; i <= n; ++i) {
    y(i) = v(i) / vf;
    x(i) = (feed(i) - v(i)) / l;
    k(i) = y(i) / x(i);
  }
  Phaselike root = Phaselike::vapour;
  z_compressibility(unit, t, p, y, z_phase(2), root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam,
                    eos.apsum);
  fugacities(unit, y, z_phase(2), p, eos.f_vap, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  if (phi_v != nullptr) ln_phi_derivatives(unit, y, z_phase(2), *phi_v);
  root = Phaselike::liquid;
  z_compressibility(unit, t, p, x, z_phase(1), root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam,
                    eos.apsum);
  fugacities(unit, x, z_phase(1), p, eos.f_liq, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  double g2 = 0.0;
  for (int i = 1; i <= n; ++i) {
    eos.trial_grad(i) = std::log(eos.f_vap(i) / eos.f_liq(i));
    g2 += eos.trial_grad(i) * eos.trial_grad(i);
  }
  return g2;
}

// Newton's finish of a converged two-phase split, on the vapour mole
// numbers v_i = V y_i (per mole of feed) with the gradient of the Gibbs
// energy g_i = ln(f_V,i / f_L,i) and its Hessian
// (delta_ij / y_i - 1 + n_V d ln(phi_V,i)/d n_j) / V + the same of the liquid / L.
// The substitution stops at sum g_i^2 < 1e-12; near a critical point, where
// the Hessian is nearly singular, that leaves the vapour fraction off by up
// to 1e-3. Newton goes on to sum g_i^2 < newton_tolerance, each step halved
// until every phase keeps a positive amount of every component. The roots
// of the cubic carry a rounding of about 1e-9 in ln phi, so sum g_i^2 can
// stall near 1e-17, short of the tolerance: where Newton stops (its limit,
// a Hessian not positive definite, a step that leaves the phases) after it
// has reached split_newton_floor, its best iterate is the split. True when
// it ends on a split other than the trivial one; otherwise x, y, l, k and
// z_phase hold its last iterate, which is no answer.
bool split_newton(int unit, double t, double p, const Array<double, 1>& feed, Array<double, 1>& x,
                  Array<double, 1>& y, double& l, Array<double, 1>& k,
                  Array<double, 1>& z_phase) {
  auto& eos = eos_variables;
  const int n = cmp_variables.nnoc;
  auto& h = eos.trial_hessian;
  auto& phi_v = eos.phi_derivatives;
  if (!h.allocated() || h.size(1) != n) h.allocate(n, n);
  if (!phi_v.allocated() || phi_v.size(1) != n) phi_v.allocate(n, n);
  auto& v_mol = eos.trial_mol;
  auto& v_try = eos.trial_try;
  auto& v_best = eos.v_best;
  auto& g = eos.trial_grad;
  auto& step = eos.trial_step;

  for (int i = 1; i <= n; ++i) v_mol(i) = (1.0 - l) * y(i);
  double best = std::numeric_limits<double>::infinity();
  for (int iteration = 1; iteration <= newton_limit; ++iteration) {
    const double g2 = split_at(unit, t, p, feed, v_mol, x, y, l, k, z_phase, &phi_v);
    if (!std::isfinite(g2)) break;
    if (g2 < newton_tolerance) return log_k_squared(k, n) >= trivial_bound;
    if (g2 < best) {
      best = g2;
      for (int i = 1; i <= n; ++i) v_best(i) = v_mol(i);
    }

    const double lf = l;
    const double vf = 1.0 - l;
    ln_phi_derivatives(unit, x, z_phase(1), h);
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) h(i, j) = (h(i, j) - 1.0) / lf + (phi_v(i, j) - 1.0) / vf;
      h(i, i) += 1.0 / (lf * x(i)) + 1.0 / (vf * y(i));
      step(i) = -g(i);
    }
    if (!cholesky_solve(h, step, n)) break;
    bool inside = false;
    for (double lambda = 1.0; lambda > 1e-6 && !inside; lambda *= 0.5) {
      inside = true;
      for (int i = 1; i <= n; ++i) {
        v_try(i) = v_mol(i) + lambda * step(i);
        inside = inside && v_try(i) > 0.0 && v_try(i) < feed(i);
      }
    }
    if (!inside) break;
    for (int i = 1; i <= n; ++i) v_mol(i) = v_try(i);
  }
  if (!(best < split_newton_floor)) return false;
  split_at(unit, t, p, feed, v_best, x, y, l, k, z_phase, nullptr);
  return log_k_squared(k, n) >= trivial_bound;
}

// Near a critical point the substitution can carry an unstable feed's
// K-values to the trivial solution while Rachford-Rice holds the vapour
// fraction on a bound, so it never finds the split the stability test saw.
// Newton then starts afresh from the unstable trial's K-values k_trial: the
// split x_i = z_i / (1 + V0 (K_i - 1)), y_i = K_i x_i at vapour fractions V0
// of 0.5, 0.25, 0.75, 0.1 and 0.9 in turn (each keeps the feed's balance),
// until one converges to a split other than the trivial one.
bool split_from_trial(int unit, double t, double p, const Array<double, 1>& feed,
                      const Array<double, 1>& k_trial, Array<double, 1>& x, Array<double, 1>& y,
                      double& l, Array<double, 1>& k, Array<double, 1>& z_phase) {
  const int n = cmp_variables.nnoc;
  for (const double v0 : {0.5, 0.25, 0.75, 0.1, 0.9}) {
    double sum_x = 0.0;
    double sum_y = 0.0;
    for (int i = 1; i <= n; ++i) {
      x(i) = feed(i) / (1.0 + v0 * (k_trial(i) - 1.0));
      y(i) = k_trial(i) * x(i);
      sum_x += x(i);
      sum_y += y(i);
    }
    // Vapour moles v0 sum_y and liquid moles (1 - v0) sum_x add up to 1.
    l = (1.0 - v0) * sum_x;
    for (int i = 1; i <= n; ++i) {
      x(i) /= sum_x;
      y(i) /= sum_y;
    }
    if (!(l > 0.0 && l < 1.0)) continue;
    if (split_newton(unit, t, p, feed, x, y, l, k, z_phase)) return true;
  }
  return false;
}

// G/RT of the split (x, y, l) less that of the feed as one phase, per mole
// of feed: sum_i [l x_i ln(f_L,i / f_z,i) + (1 - l) y_i ln(f_V,i / f_z,i)]
// with the feed's fugacities f_z of the stability test (f_feed). The
// material balance l x + (1 - l) y = z makes this the difference of the two
// Gibbs energies; taken term by term against the feed it keeps the digits
// that the difference of two whole energies would lose.
double gibbs_change(int unit, double t, double p, const Array<double, 1>& x,
                    const Array<double, 1>& y, double l) {
  auto& eos = eos_variables;
  const int n = cmp_variables.nnoc;
  double zl = 0.0;
  double zv = 0.0;
  Phaselike root = Phaselike::liquid;
  z_compressibility(unit, t, p, x, zl, root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  fugacities(unit, x, zl, p, eos.f_liq, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  z_compressibility(unit, t, p, y, zv, root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  fugacities(unit, y, zv, p, eos.f_vap, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  double dg = 0.0;
  for (int i = 1; i <= n; ++i) {
    dg += l * x(i) * std::log(eos.f_liq(i) / eos.f_feed(i)) +
          (1.0 - l) * y(i) * std::log(eos.f_vap(i) / eos.f_feed(i));
  }
  return dg;
}

// A split that is a split: its phases differ from the feed (DECISIONS 33: a
// trivial split has sum (ln K)^2 below 1e-8 or all |x_i - y_i| below 1e-6)
// and its Gibbs energy lies below the feed's as one phase by more than
// split_gibbs_margin. A point where substitution stops near the trivial
// solution (the fugacity residual there is small whatever the split) and
// any unconverged iterate fail the second test.
bool true_split(int unit, double t, double p, const Array<double, 1>& x,
                const Array<double, 1>& y, double l, const Array<double, 1>& k) {
  const int n = cmp_variables.nnoc;
  if (log_k_squared(k, n) < trivial_bound) return false;
  double apart = 0.0;
  for (int i = 1; i <= n; ++i) apart = std::max(apart, std::abs(x(i) - y(i)));
  if (apart < same_phase_fractions) return false;
  return gibbs_change(unit, t, p, x, y, l) < -split_gibbs_margin;
}

// Newton's finish of the substitution's split; where Newton fails, the
// substitution's split stands, never Newton's last iterate.
void finish_by_newton(int unit, double t, double p, const Array<double, 1>& feed,
                      Array<double, 1>& x, Array<double, 1>& y, double& l, Array<double, 1>& k,
                      Array<double, 1>& z_phase) {
  auto& eos = eos_variables;
  const int n = cmp_variables.nnoc;
  for (int i = 1; i <= n; ++i) {
    eos.x_kept(i) = x(i);
    eos.y_kept(i) = y(i);
    eos.k_kept(i) = k(i);
  }
  const double l_kept = l;
  const double zl_kept = z_phase(1);
  const double zv_kept = z_phase(2);
  if (split_newton(unit, t, p, feed, x, y, l, k, z_phase)) return;
  for (int i = 1; i <= n; ++i) {
    x(i) = eos.x_kept(i);
    y(i) = eos.y_kept(i);
    k(i) = eos.k_kept(i);
  }
  l = l_kept;
  z_phase(1) = zl_kept;
  z_phase(2) = zv_kept;
}

// How one start of the split ended.
enum class SplitEnd {
  split,      // a true split (x, y, l, k, z_phase)
  one_phase,  // the vapour fraction sat on a bound: the feed alone, as the substitution left it
  no_split,   // converged, but to a split that is no split (true_split)
  failed,     // the pass limit without either
};

// Successive substitution on ln K from the K-values k_start, with the step
// factor lambda adapted from the last two steps; a converged split is
// finished by Newton and judged by true_split.
SplitEnd split_from(int unit, double t, double p, const Array<double, 1>& feed,
                    const Array<double, 1>& k_start, Array<double, 1>& x, Array<double, 1>& y,
                    double& l, Array<double, 1>& k, Array<double, 1>& z_phase) {
  auto& eos = eos_variables;
  const int n = cmp_variables.nnoc;
  auto& g = eos.g;
  auto& g_prev = eos.g_prev;
  auto& f_liq = eos.f_liq;
  auto& f_vap = eos.f_vap;
  for (int i = 1; i <= n; ++i) k(i) = k_start(i);
  double lambda = 1.0;
  SinglePhaseWatch watch;
  for (int iteration = 1;; ++iteration) {
    double v = 0.0;
    vapor_fraction(feed, k, v);
    l = 1.0 - v;
    watch.vapour_fraction(v);
    for (int i = 1; i <= n; ++i) {
      const double d = l + v * k(i);
      x(i) = feed(i) / d;
      y(i) = k(i) * feed(i) / d;
    }
    Phaselike root = Phaselike::liquid;
    z_compressibility(unit, t, p, x, z_phase(1), root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam,
                      eos.apsum);
    fugacities(unit, x, z_phase(1), p, f_liq, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
    root = Phaselike::vapour;
    z_compressibility(unit, t, p, y, z_phase(2), root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam,
                      eos.apsum);
    fugacities(unit, y, z_phase(2), p, f_vap, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);

    double residual = 0.0;
    for (int i = 1; i <= n; ++i) {
      g(i) = std::log(f_vap(i) / f_liq(i));
      residual += g(i) * g(i);
    }
    if (residual < fugacity_tolerance) {
      if (!(v > 0.0 && v < 1.0)) return SplitEnd::one_phase;
      finish_by_newton(unit, t, p, feed, x, y, l, k, z_phase);
      return true_split(unit, t, p, x, y, l, k) ? SplitEnd::split : SplitEnd::no_split;
    }
    if (watch.just_single_phase()) {
      // The feed is unstable, yet the substitution sits on a bound: try
      // Newton from the trial phase; where it finds no split, go on.
      for (int i = 1; i <= n; ++i) eos.k_saved(i) = k(i);
      if (split_from_trial(unit, t, p, feed, k_start, x, y, l, k, z_phase) &&
          true_split(unit, t, p, x, y, l, k)) {
        return SplitEnd::split;
      }
      // The pass is evaluated again from the substitution's K-values.
      for (int i = 1; i <= n; ++i) k(i) = eos.k_saved(i);
      if (iteration < fugacity_limit) continue;
    }
    if (iteration == fugacity_limit) {
      // One phase at the limit: the vapour fraction has sat on the same
      // bound, so the split is the feed alone whatever the K-values of the
      // absent phase still do (they creep towards the trivial K = 1 near a
      // critical point, which no pass limit reaches).
      return watch.single_phase() ? SplitEnd::one_phase : SplitEnd::failed;
    }

    if (iteration >= 2) {
      // h = M g_prev with M_ij = V L c_i (c_j / U + delta_ij), c_i = x_i y_i / z_i.
      double sum_c = 0.0;
      double sum_cg = 0.0;
      for (int i = 1; i <= n; ++i) {
        const double c = x(i) * y(i) / feed(i);
        sum_c += c;
        sum_cg += c * g_prev(i);
      }
      const double u = 1.0 - sum_c;
      double num = 0.0;
      double den = 0.0;
      for (int i = 1; i <= n; ++i) {
        const double c = x(i) * y(i) / feed(i);
        const double h = v * l * c * (sum_cg / u + g_prev(i));
        num += h * g_prev(i);
        den += h * (g_prev(i) - g(i));
      }
      if (den != 0.0) lambda *= std::abs(num / den);
      double largest = 0.0;
      for (int i = 1; i <= n; ++i) largest = std::max(largest, std::abs(lambda * g(i)));
      if (largest > largest_step) lambda = 1.0;
    }

    for (int i = 1; i <= n; ++i) {
      g_prev(i) = g(i);
      k(i) *= std::exp(-lambda * g(i));
    }
  }
}

}  // namespace

bool pengrobinson(int unit, double p, double t, const Array<double, 1>& z, Array<double, 1>& x,
                  Array<double, 1>& y, double& l, Array<double, 1>& z_phase) {
  auto& eos = eos_variables;
  const int n = cmp_variables.nnoc;
  size_work_arrays(n);
  size_to(x, n);
  size_to(y, n);

  // Absent components take a trace amount, so every logarithm stays finite.
  auto& feed = eos.feed;
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    feed(i) = std::max(z(i), smallest_fraction);
    sum += feed(i);
  }
  for (int i = 1; i <= n; ++i) feed(i) /= sum;

  auto& k = eos.kvalues;
  wilson_ki_correlation(unit, t, p, k);
  bool stable = true;
  double zl = 0.0;
  double zv = 0.0;
  const bool trials_converged = stability_test(unit, t, p, feed, l, zl, zv, x, y, k, stable);
  if (stable) {
    z_phase(1) = zl;
    z_phase(2) = zv;
    return trials_converged;
  }

  // The split from the trial of the lower tangent-plane distance; where that
  // finds no split, from the other trial when it too found the feed unstable.
  for (int i = 1; i <= n; ++i) eos.k_trial(i) = k(i);
  bool converged = trials_converged;
  const int starts = eos.other_unstable ? 2 : 1;
  for (int start = 1; start <= starts; ++start) {
    switch (split_from(unit, t, p, feed, start == 1 ? eos.k_trial : eos.k_other, x, y, l, k,
                       z_phase)) {
      case SplitEnd::split:
        name_phases_by_density(unit, x, y, l, k, z_phase);
        return trials_converged;
      case SplitEnd::one_phase:
        return trials_converged;
      case SplitEnd::no_split:
        break;
      case SplitEnd::failed:
        converged = false;
        break;
    }
  }
  // No start found a split of lower Gibbs energy: the feed as one phase
  // (converged when every start converged, to splits that are no split).
  double z_feed = 0.0;
  Phaselike root = Phaselike::liquid;
  z_compressibility(unit, t, p, feed, z_feed, root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam,
                    eos.apsum);
  single_phase(unit, t, feed, z_feed, l, z_phase(1), z_phase(2), x, y);
  return converged;
}

// ---- Phase enthalpies ------------------------------------------------------

namespace {

// The departure enthalpy takes 2 sqrt(2), sqrt(2) - 1 and sqrt(2) + 1 in
// double precision (the flash above holds them in single precision).
constexpr double departure_2sqrt2 = 2.82842712474619;
constexpr double departure_sqrt2_minus_1 = 0.41421356237309515;
constexpr double departure_sqrt2_plus_1 = 2.414213562373095;
// The vaporisation estimate, single-precision constants.
constexpr double atmosphere = 1.0132499933242798;             // bar, 1.01325
constexpr double reduced_boiling_limit = 0.9300000071525574;  // 0.93
constexpr double boiling_factor = 2.1717910955038064;         // cal/(mol K)
constexpr double joule_per_calorie = 4.186800003051758;       // 4.1868

// Sum of the hydrocarbon fractions of phase j.
double hydrocarbon_sum(const Array<double, 2>& x, int j) {
  double s = 0.0;
  for (int c = 1; c <= cmp_variables.nnoc; ++c) s += x(c, j);
  return s;
}

}  // namespace

void enthalpy_gideal(int unit, double t, Array<double, 2>& h_ig) {
  const auto& cmp = cmp_variables;
  const int n = cmp.nnoc;
  if (!h_ig.allocated() || h_ig.size(1) != n || h_ig.size(2) != 2) h_ig.allocate(n, 2);
  const double t2 = t * t;
  const double t3 = t2 * t;
  const double t4 = t3 * t;
  const double t5 = t4 * t;
  for (int c = 1; c <= n; ++c) {
    const double h = cmp.cp1(unit, c) * t + cmp.cp2(unit, c) * t2 / 2.0 +
                     cmp.cp3(unit, c) * t3 / 3.0 + cmp.cp4(unit, c) * t4 / 4.0 +
                     cmp.cp5(unit, c) * t5 / 5.0;
    h_ig(c, 1) = h;
    h_ig(c, 2) = h;
  }
}

void enthalpy_res(int unit, double p, double t, const Array<double, 2>& x,
                  const Array<double, 1>& z_phase, Array<double, 1>& h_res) {
  const auto& cmp = cmp_variables;
  const auto& eos = eos_variables;
  const int n = cmp.nnoc;
  // Kept between calls: an evaluation allocates nothing once sized.
  static Array<double, 1> xn, apsum;
  if (!xn.allocated() || xn.size(1) != n) xn.allocate(n);
  if (!apsum.allocated() || apsum.size(1) != n) apsum.allocate(n);
  for (int j = 1; j <= 2; ++j) {
    h_res(j) = 0.0;
    const double s = hydrocarbon_sum(x, j);
    if (!(s > 0.0)) continue;  // no hydrocarbons: no hydrocarbon part to depart
    for (int c = 1; c <= n; ++c) xn(c) = x(c, j) / s;
    double bm = 0.0, b = 0.0, a = 0.0, am = 0.0;
    eos_parameters(unit, t, p, xn, bm, b, a, am, apsum);
    double d = 0.0;
    for (int c = 1; c <= n; ++c) d += xn(c) * (eos.lambda(unit, c) + 1.0) / std::sqrt(eos.alpha(c));
    const double z = z_phase(j);
    h_res(j) = cmp.rr * t *
               ((z - 1.0) + a / (departure_2sqrt2 * b) * d *
                                std::log((z - departure_sqrt2_minus_1 * b) / (z + departure_sqrt2_plus_1 * b)));
  }
}

void enthalpy_phases(const Array<double, 2>& h_ig, const Array<double, 2>& x,
                     const Array<double, 1>& h_res, Array<double, 1>& h) {
  const int n = cmp_variables.nnoc;
  for (int j = 1; j <= 2; ++j) {
    h(j) = 0.0;
    const double s = hydrocarbon_sum(x, j);
    if (!(s > 0.0)) continue;
    for (int c = 1; c <= n; ++c) h(j) += x(c, j) / s * h_ig(c, j);
    h(j) += h_res(j);
  }
}

void enthalpy_vap(int unit, double t, Array<double, 1>& dh_v) {
  const auto& cmp = cmp_variables;
  const int n = cmp.nnoc;
  if (!dh_v.allocated() || dh_v.size(1) != n) dh_v.allocate(n);
  for (int c = 1; c <= n; ++c) {
    const double tb = cmp.teb(unit, c);
    const double tc = cmp.tc(unit, c);
    const double pc = cmp.pc(unit, c);
    if (t >= tc) {
      dh_v(c) = 0.0;
      continue;
    }
    const double tbr = tb / tc;
    // At the normal boiling point, cal/mol.
    const double dh_boiling = tbr * (std::log(pc / atmosphere) - 1.0) /
                              (reduced_boiling_limit - tbr) * boiling_factor * tc;
    dh_v(c) = dh_boiling * std::pow((tc - t) / (tc - tb), 0.375) * joule_per_calorie;
  }
}

void enthalpy(int unit, double p, double t, const Array<double, 2>& x,
              const Array<double, 1>& /*beta*/, const Array<double, 1>& z_phase,
              Array<double, 1>& h, EnthalpyMethod method) {
  const int water = cmp_variables.nnoc + 1;
  // Working arrays kept between calls (sized once), so that the enthalpies
  // of every flash allocate nothing.
  static Array<double, 2> h_ig;
  static Array<double, 1> h_res(2), h_hc(2), dh_v;
  enthalpy_gideal(unit, t, h_ig);
  h_res.fill(0.0);
  if (method == EnthalpyMethod::eos) {
    enthalpy_res(unit, p, t, x, z_phase, h_res);
  } else {
    enthalpy_vap(unit, t, dh_v);
    for (int c = 1; c <= cmp_variables.nnoc; ++c) h_ig(c, 1) -= dh_v(c);
  }
  enthalpy_phases(h_ig, x, h_res, h_hc);

  double hl = 0.0, hv = 0.0, hmix = 0.0;
  htm_water_enthalpy('T', t, p, 0.0, hl, hv, hmix);

  h(1) = hydrocarbon_sum(x, 1) * h_hc(1) + x(water, 1) * hl;
  h(2) = hydrocarbon_sum(x, 2) * h_hc(2) + x(water, 2) * hv;
  h(3) = htm_water_phase_enthalpy(t, p);
}

}  // namespace fimres
