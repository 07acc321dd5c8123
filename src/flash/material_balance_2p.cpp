#include "flash/material_balance_2p.hpp"

#include <algorithm>
#include <cmath>

#include "common/stop.hpp"
#include "flash/cubic_eos.hpp"

namespace fimres::material_balance_2p {

namespace {

constexpr double tiny = 2.2250738585072014e-300;
constexpr double eps = 2.220446049250313e-16;
constexpr double z_threshold = 1e-8;     // feed fractions taking part in the start
constexpr double start_ratio_limit = 1000.0;
// |G| below which a solve has converged, as a share of the sum of its
// terms' magnitudes where that sum is below 1, down to 1e-6 of it (see
// solvenlfunctions).
constexpr double g_tolerance = 1e-10;
constexpr double smallest_scale = 1e-6;
constexpr int max_steps = 100;

void size_to(Array<double, 1>& a, int n) {
  if (!a.allocated() || a.size(1) != n) a.allocate(n);
}

// Replaces a divisor below tiny in magnitude.
double guarded(double d, double by) { return std::abs(d) < tiny ? by : d; }

}  // namespace

void denominator(double a, Array<double, 1>& out) {
  const auto& d = flash_variables::state.dparam;
  for (int i = 1; i <= state.n; ++i) {
    const double di = (d(i) + 1.0) * a + d(i);
    out(i) = 1.0 / guarded(di, tiny);
  }
}

double calculatenlf(double a) {
  auto& den = flash_variables::state.den;
  size_to(den, state.n);
  denominator(a, den);
  const Array<double, 1>& z = *state.composition;
  double g = 0.0;
  for (int i = 1; i <= state.n; ++i) g += z(i) * a * den(i);
  return g;
}

// The sum of |z_i a / D_i| over the terms of the G of the last calculatenlf.
double term_magnitudes(double a) {
  const auto& den = flash_variables::state.den;
  const Array<double, 1>& z = *state.composition;
  double sum = 0.0;
  for (int i = 1; i <= state.n; ++i) sum += std::abs(z(i) * a * den(i));
  return sum;
}

double calculatenldf() {
  const auto& den = flash_variables::state.den;
  const auto& d = flash_variables::state.dparam;
  const Array<double, 1>& z = *state.composition;
  double dg = 0.0;
  for (int i = 1; i <= state.n; ++i) dg += z(i) * d(i) * den(i) * den(i);
  return dg;
}

void solvenlfunctions(iteration::Singlesolver& record, double a0) {
  record = iteration::Singlesolver{};
  double a = a0;
  double g = 0.0;
  int i = 1;
  for (;;) {
    g = calculatenlf(a);
    const double dg = calculatenldf();
    state.nlf = g;
    state.nldf = dg;
    // G sums terms z_i a / D_i, the one of the component of largest K being
    // its feed fraction whatever a is. A trace of a component whose K is
    // far above the others (n-decane in water, K 1e35) forms a phase of
    // nearly its own fraction of the feed, which G sees only through a
    // term of the trace's size: the test at 1e-10 passed at beta = 0 for a
    // trace below it and dropped the phase, so the split leapt from one
    // phase to a phase of the trace's amount as the trace crossed 1e-10,
    // and a block whose trace sat there cycled between the two. Judged
    // against the size of its terms where they are small, G places the
    // phase of a trace down to 1e-16 of the feed; a smaller one stays in the
    // other phase, a leap below the rounding of a block's balances.
    const double scale = std::clamp(term_magnitudes(a), smallest_scale, 1.0);
    if (std::abs(g) < g_tolerance * scale) {
      record.converged = true;
      break;
    }
    if (dg > 0.0) {
      // Newton on the convex form (1 + a) G/a when G > 0, (1 + a) G otherwise.
      if (g > 0.0) {
        a -= g * a * (1.0 + a) / guarded(dg * a * (1.0 + a) - g, tiny);
      } else {
        a -= g * (1.0 + a) / guarded(dg * (1.0 + a) + g, tiny);
      }
    } else {
      // Steffensen, then Newton on G itself.
      const double g2 = calculatenlf(a + g);
      a = std::abs(g2 - g) < tiny ? a - tiny : a - g * g / (g2 - g);
      const double gn = calculatenlf(a);
      a -= gn / guarded(calculatenldf(), tiny);
    }
    if (++i == max_steps + 1) break;  // the last a is not tested
  }
  record.iteration = i;
  record.error = std::abs(g);
  record.x = a;
  record.fx = g;
}

double solveconvex(const Array<double, 1>& z, const Array<double, 1>& k,
                   const std::array<double, 2>& pair) {
  auto& s = state;
  auto& fv = flash_variables::state;
  const int n = z.allocated() ? z.size(1) : 0;
  // Every fluid has at least one component; an empty problem is a program fault.
  if (n < 1) stop_run(exit_run_failed, " Rachford-Rice: called without components");
  s.n = n;
  size_to(s.zsorted, n);
  size_to(s.ksorted, n);
  size_to(s.poles, n);
  size_to(s.zp, n);
  size_to(fv.dparam, n);
  if (fv.den.allocated()) fv.den.fill(0.0);

  for (int i = 1; i <= n; ++i) s.ksorted(i) = k(i);
  sorting::shellsort(s.ksorted, s.order);
  for (int i = 1; i <= n; ++i) s.zsorted(i) = z(s.order(i));
  s.composition = &s.zsorted;

  const double o1 = pair[0];
  const double o2 = pair[1];
  for (int i = 1; i <= n; ++i) s.poles(i) = o2 / (o1 - s.ksorted(i));
  const double c1 = s.poles(1);
  const double cn = s.poles(n);
  for (int i = 1; i <= n; ++i) fv.dparam(i) = (c1 - s.poles(i)) / (cn - c1);
  fv.dparam(1) = 0.0;
  fv.dparam(n) = -1.0;

  double sum_above = 0.0;  // feed of the components with K above 1
  for (int i = 1; i <= n; ++i) {
    if (s.ksorted(i) > 1.0) sum_above += s.zsorted(i);
  }

  double a = -c1 / cn;  // the image of beta = 0
  if (sum_above >= tiny) {
    int m = 0;
    for (int i = 1; i <= n; ++i) {
      if (s.zsorted(i) > z_threshold) s.zp(++m) = s.zsorted(i);
    }
    // The start: the ratio of the first and last present feed fractions, or
    // of the first and third from last when that ratio is too large (and
    // there are three).
    bool iterate = true;
    double a_start = a;
    if (m > 0) {
      double a0 = s.zp(1) / s.zp(m);
      if (a0 > start_ratio_limit && m >= 3) a0 = s.zp(1) / s.zp(m - 2);
      const double g0 = calculatenlf(a0);
      double a_left = 0.0, a_right = 0.0;
      if (std::abs(g0) < eps) {
        a = a0;
        iterate = false;
      } else {
        if (g0 > 0.0) {
          a_left = a0;
          a_right = sum_above / s.zp(m);
        } else {
          a_right = a0;
          a_left = std::abs(sum_above - 1.0) < eps ? s.zp(1) / (1.0 - s.zp(1))
                                                   : s.zp(1) / (1.0 - sum_above);
        }
        // A degenerate window starts from beta = 0; otherwise the secant
        // through both ends.
        if (std::abs(a_right - a_left) >= eps) {
          const double g_left = calculatenlf(a_left);
          const double g_right = calculatenlf(a_right);
          a_start = std::abs(g_right - g_left) < tiny
                        ? a_left
                        : a_left - g_left * (a_right - a_left) / (g_right - g_left);
        }
      }
    }
    if (iterate) {
      iteration::Singlesolver record;
      solvenlfunctions(record, a_start);
      a = record.x;
    }
  }

  s.composition = nullptr;
  if (std::abs(a + 1.0) < tiny) return 0.0;
  return (a * cn + c1) / (a + 1.0);
}

double solvefreewater(const Array<double, 1>& z, const Array<double, 1>& k,
                      const std::array<double, 2>& /*pair*/) {
  auto& fv = flash_variables::state;
  const int w = fv.nc;
  const double xw = fv.watermolefractionforfw;
  const double beta = (z(w) - xw) / (std::abs(1.0 - xw) < tiny ? eps : 1.0 - xw);
  fv.watermolefractionforfw = z(w) / guarded(1.0 + beta * (k(w) - 1.0), tiny);
  return beta;
}

}  // namespace fimres::material_balance_2p
