// Small pieces the flashes of this package share (stability test, two- and
// three-phase flashes): floors and caps, array sizing, the NaN-skipping
// largest difference and the alternate secant on a fixed-point map. Not part
// of the package's interface.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "common/array.hpp"

namespace fimres::flash_iteration {

inline constexpr double tiny = 2.2250738585072014e-300;  // smallest secant denominator, floors
inline constexpr double eps = 2.220446049250313e-16;
inline constexpr double lnk_cap = 345.38776394910684;  // ln 1e150
inline constexpr double k_capped = 1e100;
inline constexpr int max_passes = 500;
inline constexpr int max_newton_steps = 20;  // of newton_fixed_point after the secant

// A split is trivial only when its phases are the same phase: the sum of
// (ln K)^2 below same_phase_lnk2, or no mole fraction differing by
// same_phase_fraction or more on the same root of the cubic. Near a critical
// point a genuine split has every K close to 1, so any larger bound would
// throw it away. Liquid water and steam carrying a trace of oil differ in
// their mole fractions by less than the trace, but not in their roots: a
// density apart, they are two phases (the steam holds the oil the liquid
// cannot), and a flash that called them one would leap between its answers
// as the trace crosses same_phase_fraction.
inline constexpr double same_phase_lnk2 = 1e-8;
inline constexpr double same_phase_fraction = 1e-6;
inline constexpr double same_root = 1e-2;  // relative gap of two compressibility factors

// Whether two compressibility factors lie on one root of the cubic.
inline bool same_root_of_cubic(double za, double zb) {
  return std::abs(za - zb) <= same_root * std::max(std::abs(za), std::abs(zb));
}

// Whether two compositions are one phase by their mole fractions (both
// allocated with at least n entries).
inline bool same_fractions(int n, const Array<double, 1>& a, const Array<double, 1>& b) {
  if (!a.allocated() || !b.allocated() || a.size(1) < n || b.size(1) < n) return false;
  for (int i = 1; i <= n; ++i) {
    if (!(std::abs(a(i) - b(i)) < same_phase_fraction)) return false;
  }
  return n > 0;
}

inline void size_to(Array<double, 1>& a, int n) {
  if (!a.allocated() || a.size(1) != n) a.allocate(n);
}

// Largest |a_i - b_i|, skipping NaN entries; NaN when every entry is NaN
// (and for empty vectors).
inline double largest_difference(const Array<double, 1>& a, const Array<double, 1>& b) {
  double e = std::numeric_limits<double>::quiet_NaN();
  const int n = a.size(1);
  for (int i = 1; i <= n; ++i) {
    const double d = std::abs(a(i) - b(i));
    if (std::isnan(d)) continue;
    if (std::isnan(e) || d > e) e = d;
  }
  return e;
}

// Alternate secant on the map G: X1 = x0, X2 = G(X1); then
// lambda = G2 - theta (G2 - G1), theta = <dr, r>/<dr, dr> with r = G2 - X2 and
// dr the change of r, until max |r| < tol, the change of r vanishes, or the
// pass counter passes 500 (the last iterate then returns untested). `first`
// makes the first two evaluations, `later` every other one; `work` holds the
// two points (x1, x2) and their images (g1, g2).
template <class Work, class First, class Later>
void alternate_secant(Work& work, First first, Later later, const Array<double, 1>& x0,
                      double tol, double& error, int& iterations, Array<double, 1>& out,
                      bool& converged) {
  auto& s = work;
  const int n = x0.size(1);
  converged = false;
  size_to(out, n);
  s.x1 = x0;
  first(s.g1, s.x1);
  s.x2 = s.g1;
  first(s.g2, s.x2);
  out = s.x2;
  iterations = 2;
  error = largest_difference(s.g2, s.x2);
  for (;;) {
    if (error < tol || n == 0) {
      converged = error < tol;
      return;
    }
    double dr_max = 0.0, num = 0.0, den = 0.0;
    for (int i = 1; i <= n; ++i) {
      const double r = s.g2(i) - s.x2(i);
      const double dr = (s.g2(i) - s.g1(i)) - (s.x2(i) - s.x1(i));
      dr_max = std::max(dr_max, std::abs(dr));
      num += dr * r;
      den += dr * dr;
    }
    if (dr_max < tiny) return;
    const double theta = num / den;
    for (int i = 1; i <= n; ++i) out(i) = s.g2(i) - theta * (s.g2(i) - s.g1(i));
    s.x1 = s.x2;
    s.g1 = s.g2;
    s.x2 = out;
    later(s.g2, s.x2);
    if (++iterations > max_passes) return;  // out = X2, its residual not tested
    error = largest_difference(s.g2, s.x2);
  }
}

// Newton's method on the fixed point x = G(x), to finish a split that the
// substitution and the secant leave unconverged: near a critical point the
// map's largest eigenvalue approaches 1 and both crawl, while Newton keeps
// its rate. The residual r = G(x) - x, its Jacobian by forward differences
// (one evaluation of G per unknown, step 1e-7 relative to max(1, |x_i|)),
// the correction by Gaussian elimination with partial pivoting; a
// correction longer than 1 in any entry is shortened to that length. Stops
// when max |r| < tol (returns true), after max_steps corrections, at a
// singular Jacobian or at a residual that is not finite (returns false).
// x enters as the start and leaves as the last iterate; error is its max
// |r|, and the last evaluation of G is at that iterate.
template <class Map>
bool newton_fixed_point(Map map, Array<double, 1>& x, double tol, int max_steps, double& error) {
  const int n = x.size(1);
  Array<double, 1> g(n), gp(n), xp(n), d(n);
  Array<double, 2> jac(n, n);
  for (int step = 0;; ++step) {
    map(g, x);
    error = largest_difference(g, x);
    if (error < tol) return true;
    if (!std::isfinite(error) || step == max_steps) return false;
    for (int j = 1; j <= n; ++j) {
      const double h = 1e-7 * std::max(1.0, std::abs(x(j)));
      xp = x;
      xp(j) += h;
      map(gp, xp);
      for (int i = 1; i <= n; ++i) jac(i, j) = (gp(i) - g(i)) / h - (i == j ? 1.0 : 0.0);
    }
    for (int i = 1; i <= n; ++i) d(i) = x(i) - g(i);  // J d = -r
    // Elimination with partial pivoting, then back substitution.
    for (int k = 1; k <= n; ++k) {
      int pivot = k;
      for (int i = k + 1; i <= n; ++i) {
        if (std::abs(jac(i, k)) > std::abs(jac(pivot, k))) pivot = i;
      }
      if (!(std::abs(jac(pivot, k)) > tiny)) {
        map(g, x);  // the map's state back at x
        return false;
      }
      if (pivot != k) {
        for (int j = 1; j <= n; ++j) std::swap(jac(k, j), jac(pivot, j));
        std::swap(d(k), d(pivot));
      }
      for (int i = k + 1; i <= n; ++i) {
        const double f = jac(i, k) / jac(k, k);
        for (int j = k; j <= n; ++j) jac(i, j) -= f * jac(k, j);
        d(i) -= f * d(k);
      }
    }
    double longest = 0.0;
    for (int k = n; k >= 1; --k) {
      for (int j = k + 1; j <= n; ++j) d(k) -= jac(k, j) * d(j);
      d(k) /= jac(k, k);
      longest = std::max(longest, std::abs(d(k)));
    }
    const double scale = longest > 1.0 ? 1.0 / longest : 1.0;
    for (int i = 1; i <= n; ++i) x(i) += scale * d(i);
  }
}

}  // namespace fimres::flash_iteration
