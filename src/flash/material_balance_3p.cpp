/*
 * Solves a three-phase split by Newton-type steps on two coupled residuals and turns the fractions
 * found into phase compositions. The entry function first fills the work arrays with products of
 * feed and K - 1, which stay fixed while the fractions change. The iteration then alternates
 * between the residual and inverse Jacobian routines, and both overwrite the shared den array.
 * Those two routines take their component count from the work arrays, so these must be sized and
 * filled before the iteration runs.
 */
#include "flash/material_balance_3p.hpp"

#include <cmath>

namespace fimres::material_balance_3p {

namespace {

constexpr double tiny = 2.2250738585072014e-300;
constexpr double eps = 2.220446049250313e-16;
constexpr double tolerance = 1e-10;  // on the residual and on the step
constexpr int max_iterations = 20;

void size_to(Array<double, 1>& a, int n) {
  if (!a.allocated() || a.size(1) != n) a.allocate(n);
}

void size_to(Array<double, 2>& a, int n1, int n2) {
  if (!a.allocated() || a.size(1) != n1 || a.size(2) != n2) a.allocate(n1, n2);
}

// The larger magnitude; a NaN counts only when both are NaN.
double larger(double a, double b) {
  if (std::isnan(a)) return std::abs(b);
  if (std::isnan(b)) return std::abs(a);
  return std::max(std::abs(a), std::abs(b));
}

// 1/D_i at beta into `out`; a vanishing D becomes eps.
void denominator(Array<double, 1>& out, const std::array<double, 2>& beta) {
  const auto& k = flash_variables::state.k_1;
  const int n = k.size(1);
  for (int i = 1; i <= n; ++i) {
    const double d = 1.0 + beta[0] * k(i, 1) + beta[1] * k(i, 2);
    out(i) = 1.0 / (std::abs(d) < tiny ? eps : d);
  }
}

// r = m v for the row-major 2 x 2 matrix m.
std::array<double, 2> times(const std::array<double, 4>& m, const std::array<double, 2>& v) {
  return {m[0] * v[0] + m[1] * v[1], m[2] * v[0] + m[3] * v[1]};
}

}  // namespace

void calculaterachfordrice3p(std::array<double, 2>& f, const std::array<double, 2>& beta) {
  auto& fv = flash_variables::state;
  denominator(fv.den, beta);
  const int n = fv.k_1_z.size(1);
  f = {0.0, 0.0};
  for (int i = 1; i <= n; ++i) {
    f[0] += fv.k_1_z(i, 1) * fv.den(i);
    f[1] += fv.k_1_z(i, 2) * fv.den(i);
  }
}

void calculate3pjacobian(std::array<double, 4>& jinv, const std::array<double, 2>& beta) {
  auto& fv = flash_variables::state;
  denominator(fv.den, beta);
  const int n = fv.aux1.size(1);
  double a = 0.0, b = 0.0, c = 0.0;
  for (int i = 1; i <= n; ++i) {
    // Squaring in place means den no longer holds 1/D, so code that needs 1/D has to call
    // denominator again.
    fv.den(i) *= fv.den(i);  // 1/D^2
    a += fv.aux1(i, 1) * fv.den(i);
    b += fv.aux1(i, 2) * fv.den(i);
    c += fv.aux2(i, 2) * fv.den(i);
  }
  // J = -[[a, b], [b, c]]; a singular J gives a zero inverse, so a zero step.
  const double det = a * c - b * b;
  const double u = std::abs(det) < tiny ? 0.0 : 1.0 / det;
  // With a = 2, b = 1, c = 1 the determinant is 1 and the inverse is {-1, 1, 1, -2}.
  jinv = {-c * u, b * u, b * u, -a * u};
}

void solvematerialbalanceqing(const std::array<double, 2>& beta0, double& error,
                              int& iterations, std::array<double, 2>& beta) {
  beta = beta0;
  iterations = 1;
  std::array<double, 2> f{}, f_zeta{};
  std::array<double, 4> j0{}, jy{};
  for (;;) {
    calculaterachfordrice3p(f, beta);
    error = larger(f[0], f[1]);
    if (error < tolerance) return;
    calculate3pjacobian(j0, beta);
    const std::array<double, 2> j0f = times(j0, f);
    const std::array<double, 2> half{beta[0] - 0.5 * j0f[0], beta[1] - 0.5 * j0f[1]};
    calculate3pjacobian(jy, half);
    const std::array<double, 2> jyf = times(jy, f);
    const std::array<double, 2> zeta{beta[0] - jyf[0], beta[1] - jyf[1]};
    calculaterachfordrice3p(f_zeta, zeta);
    // The half step lies about midway to zeta, so twice its inverse less the one at beta
    // extrapolates to zeta: entries 1.0 and 1.1 give 1.2. This saves a third Jacobian.
    const std::array<double, 4> corrector{2.0 * jy[0] - j0[0], 2.0 * jy[1] - j0[1],
                                          2.0 * jy[2] - j0[2], 2.0 * jy[3] - j0[3]};
    const std::array<double, 2> step = times(corrector, f_zeta);
    const std::array<double, 2> next{zeta[0] - step[0], zeta[1] - step[1]};
    // From here error measures the step, no longer the residual.
    error = larger(next[0] - beta[0], next[1] - beta[1]);
    beta = next;
    if (error < tolerance) return;
    // The count starts at 1, so running out of steps returns 21, with error holding the size of
    // the last step.
    if (++iterations > max_iterations) return;
  }
}

void solvethreephasematerialbalance(const Array<double, 1>& z, const Array<double, 2>& k,
                                    const std::array<double, 2>& beta0,
                                    flash_variables::Materialbalance& mb) {
  auto& fv = flash_variables::state;
  const int n = z.size(1);
  size_to(fv.den, n);
  fv.den.fill(0.0);
  size_to(fv.k_1, n, 2);
  size_to(fv.k_1_z, n, 2);
  size_to(fv.aux1, n, 2);
  size_to(fv.aux2, n, 2);
  for (int j = 1; j <= 2; ++j) {
    for (int i = 1; i <= n; ++i) fv.k_1(i, j) = k(i, j) - 1.0;
  }
  for (int j = 1; j <= 2; ++j) {
    for (int i = 1; i <= n; ++i) {
      fv.k_1_z(i, j) = z(i) * fv.k_1(i, j);
      // Column 1 of aux2 equals column 2 of aux1, which is why the Jacobian needs just three sums.
      fv.aux1(i, j) = z(i) * fv.k_1(i, 1) * fv.k_1(i, j);
      fv.aux2(i, j) = z(i) * fv.k_1(i, 2) * fv.k_1(i, j);
    }
  }

  std::array<double, 2> beta{};
  double error = 0.0;
  int iterations = 0;
  solvematerialbalanceqing(beta0, error, iterations, beta);
  mb.converged = error < tolerance;

  size_to(mb.x, n);
  size_to(mb.y, n);
  size_to(mb.w, n);
  // After an exit on the step test den still belongs to zeta, so it is refilled at the final
  // fractions.
  denominator(fv.den, beta);
  double sx = 0.0;
  for (int i = 1; i <= n; ++i) {
    // The fractions are unbounded and D can turn negative; the magnitude keeps x from changing
    // sign.
    mb.x(i) = z(i) * std::abs(fv.den(i));
    sx += mb.x(i);
  }
  if (std::abs(sx) > 0.0) {
    for (int i = 1; i <= n; ++i) mb.x(i) /= sx;
  }
  double sy = 0.0, sw = 0.0;
  for (int i = 1; i <= n; ++i) {
    mb.y(i) = k(i, 1) * mb.x(i);
    mb.w(i) = k(i, 2) * mb.x(i);
    sy += mb.y(i);
    sw += mb.w(i);
  }
  for (int i = 1; i <= n; ++i) {
    if (std::abs(sy) > 0.0) mb.y(i) /= sy;
    if (std::abs(sw) > 0.0) mb.w(i) /= sw;
  }
  mb.beta(1) = beta[0];
  mb.beta(2) = beta[1];
  // Taken as the remainder, so it can be negative: 0.7 and 0.5 leave -0.2.
  mb.beta(3) = 1.0 - beta[0] - beta[1];
}

}  // namespace fimres::material_balance_3p
