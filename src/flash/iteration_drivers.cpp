// Generic iteration drivers (module iteration). Each builds its record with
// the defaults (limit 100, tolerance 1e-8 unless given), runs and returns it.
#include <cmath>
#include <limits>

#include "flash/iteration_functions.hpp"

namespace fimres::iteration {

namespace {

using iteration_functions::Scalarfunction;
using iteration_functions::Vectorfunction;

constexpr double ln3 = 1.0986122886681098;

// Largest |a_i - b_i| over i = 1..n, NaN entries skipped; NaN when all are.
double largest_difference(const Array<double, 1>& a, const Array<double, 1>& b, int n) {
  double e = std::numeric_limits<double>::quiet_NaN();
  for (int i = 1; i <= n; ++i) {
    const double d = std::abs(a(i) - b(i));
    if (std::isnan(d)) continue;
    // The isnan(e) test lets the first usable difference in, because a comparison with the NaN
    // start value is false.
    if (std::isnan(e) || d > e) e = d;
  }
  return e;
}

// Euclidean norm of a - b, scaled against overflow.
double scaled_norm(const Array<double, 1>& a, const Array<double, 1>& b) {
  double scale = 0.0, ssq = 1.0;
  for (int i = 1; i <= a.size(1); ++i) {
    const double d = std::abs(a(i) - b(i));
    if (d == 0.0) continue;
    if (std::isnan(d)) return d;
    if (scale < d) {
      // A new largest difference rescales the sum so far, so no square exceeds one. Differences 3
      // and 4 give ssq = 1, then 1 + (3/4)^2 = 1.5625 with scale 4, and the result is 4 * 1.25 =
      // 5.
      ssq = 1.0 + ssq * (scale / d) * (scale / d);
      scale = d;
    } else {
      ssq += (d / scale) * (d / scale);
    }
  }
  return scale * std::sqrt(ssq);
}

double dot(const Array<double, 1>& a, const Array<double, 1>& b) {
  double s = 0.0;
  for (int i = 1; i <= a.size(1); ++i) s += a(i) * b(i);
  return s;
}

// Repeats step from x0, measuring either |f(xnew)| or the move |xnew - x|. A converged pass leaves
// the loop before updateiterativeprocess. No line here advances r.iteration, so the pass limit
// relies on that call.
template <class Step>
Singlesolver scalar_frame(const Scalarfunction& f, Step step, double x0, bool residual_error) {
  Singlesolver r;
  iterative_class::initializeiterativeprocess(r);
  r.x = x0;
  r.fxold = f(x0);
  double xnew = x0, prev = x0;
  while (r.iteration <= r.maxiterations) {
    prev = r.x;
    xnew = step(r.x);
    r.error = residual_error ? std::abs(f(xnew)) : std::abs(xnew - r.x);
    iterative_class::checkconvergence(r);
    if (r.converged) break;
    r.x = xnew;
    iterative_class::updateiterativeprocess(r);
  }
  // prev is the point the last step started from. On a converged pass r.x has not yet been
  // replaced, so both are set here for either exit.
  r.xold = prev;
  r.x = xnew;
  r.fx = f(xnew);
  return r;
}

template <class Step>
Systemsolver vector_frame(const Vectorfunction& f, Step step, const Array<double, 1>& x0,
                          bool norm_error) {
  Systemsolver r;
  iterative_class::initializeiterativeprocess(r);
  const int n = x0.size(1);
  r.x = x0;
  r.fxold.allocate(n);
  f(x0, r.fxold);
  Array<double, 1> xnew = x0, prev = x0;
  while (r.iteration <= r.maxiterations) {
    prev = r.x;
    step(r.x, xnew);
    r.error = norm_error ? scaled_norm(xnew, r.x) : largest_difference(xnew, r.x, n);
    // A NaN norm ends the run before the convergence check, with the last two points stored but
    // r.fx left unset. The largest-difference measure skips NaN entries instead and goes on.
    if (norm_error && std::isnan(r.error)) {
      r.xold = prev;
      r.x = xnew;
      return r;
    }
    iterative_class::checkconvergence(r);
    if (r.converged) break;
    r.x = xnew;
    iterative_class::updateiterativeprocess(r);
  }
  r.xold = prev;
  r.x = xnew;
  r.fx.allocate(n);
  f(xnew, r.fx);
  return r;
}

}  // namespace

// The tolerance applies to the step length here; in scalariterationd it applies to the residual
// |f(xnew)|, which costs one more evaluation of f per pass.
Singlesolver scalariterationdf(const Scalarfunction& f, const Scalarstep& g, double x0) {
  return scalar_frame(f, [&](double x) { return g(f, x); }, x0, false);
}

Singlesolver scalariterationd(const Scalarfunction& f, const Scalarfunction& df,
                              const Scalarstepd& g, double x0) {
  return scalar_frame(f, [&](double x) { return g(f, df, x); }, x0, true);
}

Systemsolver vectoriterationdf(const Vectorfunction& f, const Vectorstep& g,
                               const Array<double, 1>& x0) {
  return vector_frame(
      f, [&](const Array<double, 1>& x, Array<double, 1>& xnew) { g(f, x, xnew); }, x0, true);
}

Systemsolver vectoriterationd(const Vectorfunction& f,
                              const iteration_functions::Jacobianfunction& df,
                              const Vectorstepd& g, const Array<double, 1>& x0) {
  return vector_frame(
      f, [&](const Array<double, 1>& x, Array<double, 1>& xnew) { g(f, df, x, xnew); }, x0,
      false);
}

// Solves x = f(x) by direct substitution, so f is the map itself, not a residual. For f(x) = x/2
// and x0 = 1 the first pass compares 0.25 with 0.5. Without convergence r.iteration ends at 101.
Singlesolver scalarssi(const Scalarfunction& f, double x0, double /*unused*/, double tolerance) {
  Singlesolver r;
  r.tolerance = tolerance;
  r.xold = x0;
  r.fxold = f(x0);
  int pass = 1;
  for (; pass <= 100; ++pass) {
    r.x = f(r.fxold);
    r.error = std::abs(r.x - r.fxold);
    iterative_class::checkconvergence(r);
    if (r.converged) break;
    r.fxold = r.x;
  }
  r.iteration = pass;
  return r;
}

// All entries are iterated but only the first n are tested, so trailing entries can ride along
// without affecting convergence. n must not exceed the size of x0.
Systemsolver vectorssi(const Vectorfunction& f, const Array<double, 1>& x0, int n,
                       double tolerance) {
  Systemsolver r;
  r.tolerance = tolerance;
  r.xold = x0;
  r.fxold.allocate(x0.size(1));
  f(x0, r.fxold);
  Array<double, 1> xnew(x0.size(1));
  int pass = 1;
  for (; pass <= 100; ++pass) {
    f(r.fxold, xnew);
    r.error = largest_difference(xnew, r.fxold, n);
    if (std::isnan(r.error)) break;
    iterative_class::checkconvergence(r);
    if (r.converged) break;
    r.fxold = xnew;
  }
  r.x = xnew;
  r.iteration = pass;
  return r;
}

// Speeds up x = f(x) with a secant through the last two pairs (x, f(x)); theta minimizes the
// length of res - theta * w, where w is the change of the residual. For f(x) = x/2 + 1 from 0, the
// pairs (0, 1) and (1, 1.5) give w = -0.5, res = 0.5, theta = -1 and xnew = 2, the fixed point.
// Each pass needs one new evaluation of f.
Systemsolver alternatesecant(const Vectorfunction& f, const Array<double, 1>& x0, int n,
                             double tolerance) {
  Systemsolver r;
  r.tolerance = tolerance;
  const int m = x0.size(1);
  Array<double, 1> x1 = x0, f1(m), x2(m), f2(m), df(m), w(m), res(m), xnew(m);
  f(x1, f1);
  x2 = f1;
  f(x2, f2);
  int counter = 2;
  while (counter <= r.maxiterations) {
    r.error = largest_difference(f2, x2, n);
    iterative_class::checkconvergence(r);
    if (r.converged) break;
    for (int i = 1; i <= m; ++i) {
      df(i) = f2(i) - f1(i);
      w(i) = df(i) - (x2(i) - x1(i));
      res(i) = f2(i) - x2(i);
    }
    const double ww = dot(w, w);
    // The residual did not change between the two pairs, as with f(x) = x + 1, and theta would
    // divide by zero.
    if (ww == 0.0) break;  // no secant: stop at the current point
    const double theta = dot(w, res) / ww;
    for (int i = 1; i <= m; ++i) xnew(i) = f2(i) - theta * df(i);
    x1 = x2;
    f1 = f2;
    x2 = xnew;
    f(xnew, f2);
    ++counter;
  }
  r.iteration = counter;
  r.x.allocate(m);
  // One more substitution is applied to f2, so r.error describes the pair before the returned
  // point, not r.x itself.
  f(f2, r.x);
  r.fxold = f2;
  return r;
}

// Works like alternatesecant but with second differences over three pairs, hence the three
// evaluations before the loop. For f(x) = x/2 + 1 from 0, d = -0.25, w = 0.25, res = 0.25 and
// theta = 1, so xnew = 1.75 + 0.25 = 2.
Systemsolver alternatedelta(const Vectorfunction& f, const Array<double, 1>& x0, int n,
                            double tolerance) {
  Systemsolver r;
  r.tolerance = tolerance;
  const int m = x0.size(1);
  Array<double, 1> x1 = x0, f1(m), x2(m), f2(m), x3(m), f3(m), d(m), w(m), res(m), xnew(m);
  f(x1, f1);
  x2 = f1;
  f(x2, f2);
  x3 = f2;
  f(x3, f3);
  int counter = 3;
  while (counter <= r.maxiterations) {
    r.error = largest_difference(f3, x3, n);
    iterative_class::checkconvergence(r);
    if (r.converged) break;
    for (int i = 1; i <= m; ++i) {
      d(i) = f3(i) - 2.0 * f2(i) + f1(i);
      w(i) = d(i) - (x3(i) - 2.0 * x2(i) + x1(i));
      res(i) = f3(i) - x3(i);
    }
    const double ww = dot(w, w);
    if (ww == 0.0) break;  // no step: stop at the current point
    const double theta = dot(w, res) / ww;
    for (int i = 1; i <= m; ++i) xnew(i) = f3(i) - theta * d(i);
    // The oldest pair is overwritten first; another order would lose a pair the next second
    // difference needs.
    x1 = x2;
    f1 = f2;
    x2 = x3;
    f2 = f3;
    x3 = xnew;
    f(xnew, f3);
    ++counter;
  }
  r.iteration = counter;
  r.x = f3;
  r.fxold = x3;
  return r;
}

Singlesolver compositesignumiteration(const Scalarfunction& f, double a, double b,
                                      const Scalarstep& g) {
  Singlesolver r;
  iterative_class::initializeiterativeprocess(r);
  double h = (b - a) / 2.0;
  r.xold = (a + b) / 2.0;
  // Each pass divides h by 3, so this is about the number of passes that brings h down to the
  // tolerance, rounded down: h = 3 and 1e-8 give 17. It replaces the limit set by the
  // initialization and must follow it. A half width below three tolerances gives no pass.
  r.maxiterations = static_cast<int>(std::log(h / r.tolerance) / ln3);
  const int sa = iteration_functions::signum(f(a));
  int pass = 1;
  for (; pass <= r.maxiterations; ++pass) {
    // With h now a third of the half width, signumstep moves to the centre of the third that holds
    // the sign change. On [0, 6] with f(x) = 5 - x, h becomes 1 and the centre moves from 3 to 5.
    h /= 3.0;
    r.x = iteration_functions::signumstep(f, r.xold, h, sa, 3);
    r.fx = f(r.x);
    r.error = std::abs(r.fx);
    iterative_class::checkconvergence(r);
    if (r.converged) break;
    // xo lies h away on the side of the root: towards a when the sign at r.x differs from the sign
    // at a, otherwise towards b.
    const double xo = iteration_functions::signum(r.fx) * sa < 0 ? r.x - h : r.x + h;
    r.xold = g(f, (xo + r.x) / 2.0);
    if (r.xold != a) {
      const double fxo = f(xo);
      if (r.fx == fxo) {  // no secant: stop at the current point
        r.fxold = r.fx;
        break;
      }
      // The zero of the line through r.x and xo becomes the centre of the next, three times
      // narrower section.
      r.xold = r.x - (r.x - xo) * r.fx / (r.fx - fxo);
    }
    r.fxold = r.fx;
  }
  r.iteration = pass;
  return r;
}

}  // namespace fimres::iteration
