/*
 * Computes single root-finding steps and dense matrix inverses. A step evaluates the caller's
 * function at a few points and returns the next iterate; looping and convergence tests are left to
 * the caller. steffensenstepdf, soleymanistep and ddo build slopes from divided differences and
 * pass them through a NaN guard. For systems, generalizedsteffensen solves with the matrix from
 * ddo, while qingstep inverts the caller's Jacobian at two points through inv. No state is kept
 * between calls.
 */
#include "flash/iteration_functions.hpp"

#include <lapacke.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace fimres {

namespace {

constexpr double eps = 2.220446049250313e-16;
constexpr double eps2 = 4.930380657631324e-32;

// Catches 0/0, which arises when two points and their values coincide; a nonzero difference over
// zero stays infinite.
double or_eps(double d) { return std::isnan(d) ? eps : d; }

// An array that already fits keeps its old contents, so callers must write every entry.
void size_to(Array<double, 1>& a, int n) {
  if (!a.allocated() || a.size(1) != n) a.allocate(n);
}

void size_to(Array<double, 2>& a, int n) {
  if (!a.allocated() || a.size(1) != n || a.size(2) != n) a.allocate(n, n);
}

// Determinant of the m x m submatrix of a (n x n) on the given rows and
// columns (0-based), by cofactor expansion; m is at most 4.
double minor_det(const Array<double, 2>& a, const int* rows, const int* cols, int m) {
  if (m == 1) return a(rows[0] + 1, cols[0] + 1);
  double det = 0.0;
  int sub_cols[4];
  for (int j = 0; j < m; ++j) {
    int k = 0;
    for (int c = 0; c < m; ++c) {
      if (c != j) sub_cols[k++] = cols[c];
    }
    // Passing rows + 1 drops the first row and sub_cols drops column j. For m = 2 this gives
    // a(1,1) a(2,2) - a(1,2) a(2,1).
    const double cof = minor_det(a, rows + 1, sub_cols, m - 1);
    det += ((j % 2 == 0) ? 1.0 : -1.0) * a(rows[0] + 1, cols[j] + 1) * cof;
  }
  return det;
}

// Closed-form inverse adj(A)/det(A) of a 2 x 2, 3 x 3 or 4 x 4 matrix.
void inverse_by_cofactors(Array<double, 2>& ainv, const Array<double, 2>& a, int n) {
  int all[4] = {0, 1, 2, 3};
  const double det = minor_det(a, all, all, n);
  int rows[3], cols[3];
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      // Cofactor C(i, j) goes to ainv(j, i).
      int r = 0, c = 0;
      for (int k = 0; k < n; ++k) {
        if (k != i) rows[r++] = k;
        if (k != j) cols[c++] = k;
      }
      // For n = 2, i = 0 and j = 1 the minor is a(2,1), so ainv(2,1) = -a(2,1)/det.
      const double cof = ((i + j) % 2 == 0 ? 1.0 : -1.0) * minor_det(a, rows, cols, n - 1);
      ainv(j + 1, i + 1) = cof / det;
    }
  }
}

}  // namespace

namespace iteration_functions {

int signum(double x) {
  // The result is never 0: +0 gives 0.5 + 0.5 = 1 and -0 gives -1.
  return static_cast<int>(std::copysign(0.5, x) - std::copysign(0.5, -x));
}

double divideddifference(const std::array<double, 2>& a, const std::array<double, 2>& b) {
  return or_eps((a[0] - a[1]) / (b[0] - b[1]));
}

double signumstep(const Scalarfunction& f, double x, double h, int r, int n) {
  int s = 0;
  // The points split [x - n h, x + n h] into n equal parts. With r the sign of F at the left end
  // and one sign change inside, the shift lands on the centre of the part holding it; n = 2 is
  // plain bisection.
  for (int i = 1; i <= n - 1; ++i) s += signum(f(x + (2 * i - n) * h));
  return x + s * (r * h);
}

double steffensenstep(const Scalarfunction& f, const Scalarfunction& df, double x) {
  const double f0 = f(x);
  const double w = x + f0;
  const double fw = f(w);
  // Since w - x = f0, this is a Newton step with slope (fw - f0)/f0. For x^2 - 2 at x = 1, y = 2
  // and the Newton step then gives 1.5.
  const double y = x - f0 * f0 / (fw - f0);
  return y - f(y) / df(y);
}

double steffensenstepdf(const Scalarfunction& f, double x) {
  const double f0 = f(x);
  // At a root w would coincide with x and the slope would be 0/0, so x is returned unchanged.
  if (std::abs(f0) < eps) return x;
  const double w = x + f0;
  const double fw = f(w);
  const double d1 = or_eps((f0 - fw) / (x - w));
  const double y = x - f0 / d1;
  const double fy = f(y);
  const double d2 = or_eps((f0 - fy) / (x - y));
  const double d3 = or_eps((fy - fw) / (y - w));
  // d2 + d3 - d1 is the slope at y of the parabola through the three points; for F = x^2 it is
  // exactly 2y. The 0.001 term fades as the points close up.
  return y - fy / (d2 + d3 - d1 + 0.001 * (y - x) * (y - w));
}

double soleymanistep(const Scalarfunction& f, double x) {
  const double f0 = f(x);
  if (std::abs(f0) < eps) return x;
  const double w = x - f0;
  const double fw = f(w);
  const double d1 = or_eps((f0 - fw) / (x - w));
  const double y = x - f0 / d1;
  const double fy = f(y);
  if (std::abs(fy) < eps) return y;
  double d2 = (f0 - fy) / (x - y);
  double q = d2 * d2;
  // or_eps is not used for d2 because its square q has to be replaced along with it.
  if (std::isnan(d2)) {
    d2 = eps;
    q = eps2;
  }
  const double d3 = or_eps((fy - fw) / (y - w));
  const double z = y - ((d1 + d2 - d3) / q) * fy;
  const double fz = f(z);
  const double d4 = or_eps((f0 - fz) / (x - z));
  const double d5 = or_eps((fz - fy) / (z - y));
  const double t = fy / fw;
  return z - fz * (1.0 - (2.0 - d1) * t * t * t + fz / fw) / (d4 + d5 + d2);
}

void ddo(Array<double, 2>& d, const Vectorfunction& f, const Array<double, 1>& x,
         const Array<double, 1>& y) {
  const int n = x.size(1);
  size_to(d, n);
  d.fill(0.0);
  Array<double, 1> u(n), v(n), fu(n), fv(n);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      // u and v differ only in component j, so each pass fills column j at the cost of two
      // evaluations. For n = 2 and j = 1, u = (x1, y2) and v = (y1, y2). The columns telescope, so
      // D (x - y) = F(x) - F(y) up to rounding when no entry was replaced.
      u(i) = i <= j ? x(i) : y(i);
      v(i) = i < j ? x(i) : y(i);
    }
    f(u, fu);
    f(v, fv);
    for (int k = 1; k <= n; ++k) d(k, j) = or_eps((fu(k) - fv(k)) / (x(j) - y(j)));
  }
}

void generalizedsteffensen(Array<double, 1>& xnew, const Vectorfunction& f,
                           const Array<double, 1>& x) {
  const int n = x.size(1);
  Array<double, 1> fx(n), w(n);
  f(x, fx);
  for (int i = 1; i <= n; ++i) w(i) = x(i) + fx(i);
  Array<double, 2> d;
  ddo(d, f, x, w);
  // D d = F(x) by LU with partial pivoting; the step is taken as it comes.
  std::vector<lapack_int> pivots(static_cast<std::size_t>(n));
  // dgesv overwrites the right-hand side with the solution and d with its factors.
  Array<double, 1> step = fx;
  LAPACKE_dgesv(LAPACK_COL_MAJOR, n, 1, d.data(), n, pivots.data(), step.data(), n);
  size_to(xnew, n);
  for (int i = 1; i <= n; ++i) xnew(i) = x(i) - step(i);
}

void qingstep(Array<double, 1>& xnew, const Vectorfunction& f, const Jacobianfunction& j,
              const Array<double, 1>& x) {
  const int n = x.size(1);
  Array<double, 1> fx(n), y(n), z(n), fz(n);
  Array<double, 2> jac(n, n), a(n, n), b(n, n);
  f(x, fx);
  j(x, jac);
  // a must be taken before jac is refilled at y. For x^2 - 2 at x = 1: a = 0.5, y = 1.25, b = 0.4,
  // z = 1.4, F(z) = -0.04 and xnew = 1.4 + 0.3 * 0.04 = 1.412.
  matrix_calculations::inv(a, jac);
  for (int r = 1; r <= n; ++r) {
    double s = 0.0;
    for (int c = 1; c <= n; ++c) s += a(r, c) * fx(c);
    y(r) = x(r) - 0.5 * s;
  }
  j(y, jac);
  matrix_calculations::inv(b, jac);
  for (int r = 1; r <= n; ++r) {
    double s = 0.0;
    for (int c = 1; c <= n; ++c) s += b(r, c) * fx(c);
    z(r) = x(r) - s;
  }
  f(z, fz);
  size_to(xnew, n);
  for (int r = 1; r <= n; ++r) {
    double s = 0.0;
    for (int c = 1; c <= n; ++c) s += (2.0 * b(r, c) - a(r, c)) * fz(c);
    xnew(r) = z(r) - s;
  }
}

}  // namespace iteration_functions

namespace matrix_calculations {

void inv(Array<double, 2>& ainv, const Array<double, 2>& a) {
  const int n = a.size(1);
  size_to(ainv, n);
  // ainv must be a different array from a, which is still read while ainv is filled. A zero
  // determinant gives infinite or NaN entries here, unlike the zero matrix of the LU branch.
  if (n >= 2 && n <= 4) {
    inverse_by_cofactors(ainv, a, n);
    return;
  }
  ainv = a;
  if (n == 0) return;
  std::vector<lapack_int> pivots(static_cast<std::size_t>(n));
  lapack_int info = LAPACKE_dgetrf(LAPACK_COL_MAJOR, n, n, ainv.data(), n, pivots.data());
  // A zero pivot means no inverse exists; with the zero matrix a step such as the first one in
  // qingstep does not move.
  if (info != 0) {
    ainv.fill(0.0);
    return;
  }
  std::vector<double> work(static_cast<std::size_t>(n));
  info = LAPACKE_dgetri_work(LAPACK_COL_MAJOR, n, ainv.data(), n, pivots.data(), work.data(), n);
  if (info != 0) std::cout << "Matrix inversion failed!" << std::endl;
}

}  // namespace matrix_calculations

}  // namespace fimres
