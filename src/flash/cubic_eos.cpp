#include "flash/cubic_eos.hpp"

#include <algorithm>
#include <cmath>

namespace fimres {

namespace eos {

namespace {

using flash_variables::Eosresults;
using flash_variables::Fluid;

// Floor of logarithms and of the mixture a: 10^8 times the smallest normal double.
constexpr double tiny = 2.2250738585072014e-300;
constexpr double one_third = 0.3333333333333333;
constexpr double one_ninth = 0.1111111111111111;
constexpr double two_pi_thirds = 2.0943951023931953;

// max(v, tiny), giving tiny for a NaN v.
double floored(double v) { return v >= tiny ? v : tiny; }

// Cardano (one real root) and Viete (three real roots) on c = (1, c2, c3, c4).
// Returns 1 with the three roots in z (unsorted) when all are real, else 0
// with the real root in z[0].
int cubic_roots(const std::array<double, 4>& c, std::array<double, 3>& z) {
  const double c2 = c[1];
  const double c3 = c[2];
  const double c4 = c[3];
  const double r = c2 * one_third;
  const double q = (c2 * c2 - 3.0 * c3) * one_ninth;
  const double rr = 0.5 * c4 + (r * r - 0.5 * c3) * r;
  const double d = rr * rr - q * q * q;
  if (d < 0.0) {
    // Rounding can push the argument just past 1 in magnitude when D is
    // barely negative; the clamp keeps the three roots finite.
    const double arg = std::clamp(rr * std::sqrt(1.0 / (q * q * q)), -1.0, 1.0);
    const double theta = std::acos(arg) * one_third;
    const double two_sqrt_q = 2.0 * std::sqrt(q);
    z[0] = -two_sqrt_q * std::cos(theta + two_pi_thirds) - r;
    z[1] = -two_sqrt_q * std::cos(theta - two_pi_thirds) - r;
    z[2] = -(c2 + z[0] + z[1]);
    return 1;
  }
  // Rr = 0 takes the sign +1, so the root stays finite.
  const double sign = rr < 0.0 ? -1.0 : 1.0;
  const double v = sign * std::cbrt(std::sqrt(d) + std::abs(rr));
  const double w = std::abs(v) < tiny ? 0.0 : -q / v;
  z[0] = w - v - r;
  return 0;
}

}  // namespace

void calculateattractionandrepulsiveparameters(std::array<double, 2>& ab, const Fluid& fluid,
                                               const Array<double, 1>& x) {
  const int nc = fluid.parameters.nc;
  auto& aij_z = flash_variables::state.aij_z;
  if (!aij_z.allocated() || aij_z.size(1) != nc) aij_z.allocate(nc);
  const Array<double, 2>& aij = fluid.properties.aij;
  const Array<double, 1>& b = fluid.parameters.b;
  // a_ij is symmetric: column i (contiguous) gives sum_j a_ij x_j.
  double a = 0.0;
  double bm = 0.0;
  for (int i = 1; i <= nc; ++i) {
    double s = 0.0;
    for (int j = 1; j <= nc; ++j) s += aij(j, i) * x(j);
    aij_z(i) = s;
    a += x(i) * s;
    bm += x(i) * b(i);
  }
  ab[0] = a;
  ab[1] = bm;
}

void constructcubicpolynomial(std::array<double, 4>& c, const std::array<double, 4>& p) {
  const double a = p[0];
  const double b = p[1];
  const double s = p[2] + p[3];  // delta1 + delta2
  const double q = p[2] * p[3];  // delta1 delta2
  c[0] = 1.0;
  c[1] = (s - 1.0) * b - 1.0;
  c[2] = ((q - s) * b - s) * b + a;
  c[3] = -((1.0 + b) * b * q + a) * b;
}

void findrootsz(const std::array<double, 4>& c, std::array<double, 3>& roots, int& three_roots) {
  roots = {0.0, 0.0, 0.0};
  three_roots = cubic_roots(c, roots);
  if (three_roots == 1) {
    std::array<int, 3> idx{};
    sorting::shellsort(std::span<double>(roots), std::span<int>(idx));
  }
}

void calculatefugacitycoeffcient(Array<double, 2>& lnphi, const Fluid& fluid, int nroots) {
  auto& e = state;
  const int nc = fluid.parameters.nc;
  const double a_dim = e.a_mix;
  const double b_dim = e.b_mix;
  const double d1 = fluid.eos.delta1;
  const double d2 = fluid.eos.delta2;
  e.ab[0] = floored(e.ab[0]);
  const double a = e.ab[0];
  const Array<double, 1>& bi = fluid.properties.bi;
  const Array<double, 1>& aij_z = flash_variables::state.aij_z;
  const double attraction = a_dim / (b_dim * (d1 - d2));

  for (int k = 1; k <= std::min(nroots, 2); ++k) {
    const double z = e.z_mix[static_cast<std::size_t>(k - 1)];
    const double l1 = std::log(floored(z - b_dim));
    const double l2 = std::log(floored((z + d2 * b_dim) / (z + d1 * b_dim)));
    for (int i = 1; i <= nc; ++i) {
      const double eta = bi(i) / b_dim;  // b_i / b
      const double psi = 2.0 * aij_z(i) / a - eta;
      lnphi(i, k) = eta * (z - 1.0) - l1 + psi * attraction * l2;
    }
  }
}

int selectcorrectcompressibilityfactor(const Array<double, 2>& lnphi) {
  const Array<double, 1>& x = *state.composition;
  const int n = lnphi.size(1);
  double s = 0.0;
  for (int i = 1; i <= n; ++i) s += x(i) * (lnphi(i, 2) - lnphi(i, 1));
  return s < 0.0 ? 2 : 1;
}

void cubiceos(const Fluid& fluid, const Array<double, 1>& x, Eosresults& result) {
  auto& e = state;
  const int nc = fluid.parameters.nc;
  const double t = fluid.state.temperature;
  const double p = fluid.state.pressure;
  const double rt = fluid.parameters.r * t;
  if (!e.lnphi.allocated() || e.lnphi.size(1) != nc) e.lnphi.allocate(nc, 2);
  if (!result.lnphi.allocated() || result.lnphi.size(1) != nc) result.lnphi.allocate(nc);

  e.composition = &x;
  calculateattractionandrepulsiveparameters(e.ab, fluid, x);
  e.b_mix = p * e.ab[1] / rt;
  e.a_mix = e.ab[0] * p / (rt * rt);

  std::array<double, 4> c{};
  constructcubicpolynomial(c, {e.a_mix, e.b_mix, fluid.eos.delta1, fluid.eos.delta2});
  int three_roots = 0;
  findrootsz(c, e.z_mix, three_roots);

  int selected = 1;
  if (three_roots == 1) {
    // Largest (vapour-like) and smallest (liquid-like) roots compete; the
    // middle one is never a phase.
    e.z_mix[1] = e.z_mix[2];
    calculatefugacitycoeffcient(e.lnphi, fluid, 2);
    selected = selectcorrectcompressibilityfactor(e.lnphi);
  } else {
    calculatefugacitycoeffcient(e.lnphi, fluid, 1);
  }

  result.z = e.z_mix[static_cast<std::size_t>(selected - 1)];
  result.amix = e.a_mix;
  result.bmix = e.b_mix;
  for (int i = 1; i <= nc; ++i) result.lnphi(i) = e.lnphi(i, selected);
  e.composition = nullptr;
}

}  // namespace eos

namespace sorting {

void shellsort(std::span<double> a, std::span<int> idx) {
  const int n = static_cast<int>(a.size());
  // 1-based views of the two arrays, so the loops read as the gap sequence is stated.
  auto av = [&a](int i) -> double& { return a[static_cast<std::size_t>(i - 1)]; };
  auto iv = [&idx](int i) -> int& { return idx[static_cast<std::size_t>(i - 1)]; };
  for (int i = 1; i <= n; ++i) iv(i) = i;
  int h = n / 2;
  while (h > 0) {
    for (int i = h + 1; i <= n; ++i) {
      const double t = av(i);
      const int ti = iv(i);
      int j = i;
      while (av(j - h) < t) {
        av(j) = av(j - h);
        iv(j) = iv(j - h);
        j -= h;
        if (j <= h) break;
      }
      av(j) = t;
      iv(j) = ti;
    }
    h = h == 2 ? 1 : 5 * h / 11;
  }
}

void shellsort(Array<double, 1>& a, Array<int, 1>& idx) {
  const std::size_t n = a.allocated() ? a.size() : 0;
  if (n == 0) return;
  if (!idx.allocated() || idx.size() != n) idx.allocate(static_cast<int>(n));
  shellsort(std::span<double>(a.data(), n), std::span<int>(idx.data(), idx.size()));
}

}  // namespace sorting

}  // namespace fimres
