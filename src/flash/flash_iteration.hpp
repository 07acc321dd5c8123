// Small pieces the flashes of this package share (stability test, two- and
// three-phase flashes): floors and caps, array sizing, the NaN-skipping
// largest difference and the alternate secant on a fixed-point map. Not part
// of the package's interface.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/array.hpp"

namespace fimres::flash_iteration {

inline constexpr double tiny = 2.2250738585072014e-300;  // smallest secant denominator, floors
inline constexpr double eps = 2.220446049250313e-16;
inline constexpr double lnk_cap = 345.38776394910684;  // ln 1e150
inline constexpr double k_capped = 1e100;
inline constexpr int max_passes = 500;

// A split is trivial only when its phases are the same phase: the sum of
// (ln K)^2 below same_phase_lnk2, or no mole fraction differing by
// same_phase_fraction or more. Near a critical point a genuine split has
// every K close to 1, so any larger bound would throw it away.
inline constexpr double same_phase_lnk2 = 1e-8;
inline constexpr double same_phase_fraction = 1e-6;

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

}  // namespace fimres::flash_iteration
