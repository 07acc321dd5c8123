// Two-dimensional table lookup, least-squares line and bracket search.
#include "core/algorithms.hpp"

#include <limits>
#include <stdexcept>
#include <string>

#include "common/fortran_format.hpp"
#include "core/linear_interpolation.hpp"  // contiguous_view

namespace fimres::algorithms {

namespace {

void check_sizes(bool fits, const char* what) {
#ifdef FIMRES_CHECK_BOUNDS
  if (!fits) throw std::out_of_range(std::string("table lookup: ") + what);
#else
  (void)fits, (void)what;
#endif
}

// The row lo of the rising abscissae t(1..n) with t(lo) <= x < t(lo + 1),
// for t(1) < x < t(n).
int bracket(double x, const StridedView& t) {
  int lo = 1;
  int hi = t.size;
  while (lo + 1 < hi) {
    const int m = lo + (hi - lo) / 2;
    if (x >= t(m)) {
      lo = m;
    } else {
      hi = m;
    }
  }
  return lo;
}

// Position of x in [t(i), t(i+1)] as a fraction; an interval of no width
// gives 0, the left end.
double fraction(double x, const StridedView& t, int i) {
  const double span = t(i + 1) - t(i);
  return span == 0.0 ? 0.0 : (x - t(i)) / span;
}

// z(i, 1..ny) and z(1..nx, j) as views.
StridedView z_row(const Array<double, 2>& z, int i) {
  return StridedView{&z(i, 1), z.size(2), z.size(1)};
}
StridedView z_column(const Array<double, 2>& z, int j) {
  return StridedView{&z(1, j), z.size(1), 1};
}

}  // namespace

double ourslinear_interpolation(double x, const StridedView& xt, const StridedView& yt) {
  const int n = xt.size;
  if (n < 1) return std::numeric_limits<double>::quiet_NaN();  // an empty table has no value
  check_sizes(yt.size >= n, "ourslinear_interpolation needs an ordinate for every abscissa");
  if (n == 1 || x <= xt(1)) return yt(1);
  if (x >= xt(n)) return yt(n);
  const int lo = bracket(x, xt);
  const int hi = lo + 1;
  const double span = xt(hi) - xt(lo);
  if (span == 0.0) return yt(lo);
  return (xt(hi) - x) * yt(lo) / span + (x - xt(lo)) * yt(hi) / span;
}

double ourslinear_interpolation(double x, std::span<const double> xt, std::span<const double> yt) {
  return ourslinear_interpolation(x, contiguous_view(xt), contiguous_view(yt));
}

double bilinear_interpolation(double x, double y, const StridedView& xt, const StridedView& yt,
                              const Array<double, 2>& z) {
  const int nx = xt.size;
  const int ny = yt.size;
  if (nx < 1 || ny < 1) return std::numeric_limits<double>::quiet_NaN();
  check_sizes(z.size(1) >= nx && z.size(2) >= ny,
              "bilinear_interpolation needs a value for every pair of abscissae");

  // A table with one point along an axis varies along the other only.
  if (nx == 1 && ny == 1) return z(1, 1);
  if (nx == 1) return ourslinear_interpolation(y, yt, z_row(z, 1));
  if (ny == 1) return ourslinear_interpolation(x, xt, z_column(z, 1));

  // Beyond the table: the corner, or a lookup along the nearest edge.
  if (x <= xt(1)) {
    if (y <= yt(1)) return z(1, 1);
    return ourslinear_interpolation(y, yt, z_row(z, 1));
  }
  if (y <= yt(1)) return ourslinear_interpolation(x, xt, z_column(z, 1));
  if (x >= xt(nx)) {
    if (y >= yt(ny)) return z(nx, ny);
    return ourslinear_interpolation(y, yt, z_row(z, nx));
  }
  if (y >= yt(ny)) return ourslinear_interpolation(x, xt, z_column(z, ny));

  const int i = bracket(x, xt);
  const int j = bracket(y, yt);
  const double u = fraction(x, xt, i);
  const double v = fraction(y, yt, j);
  return (1 - u) * (1 - v) * z(i, j) + u * (1 - v) * z(i + 1, j) + (1 - u) * v * z(i, j + 1) +
         u * v * z(i + 1, j + 1);
}

double bilinear_interpolation(double x, double y, std::span<const double> xt,
                              std::span<const double> yt, const Array<double, 2>& z) {
  return bilinear_interpolation(x, y, contiguous_view(xt), contiguous_view(yt), z);
}

void linear_regression(const StridedView& x, const StridedView& y, double& slope,
                       double& intercept) {
  slope = 0.0;
  intercept = 0.0;
  if (x.size != y.size) {
    ff::print_list(
        {"Warning, the size of the arrays in the linear interpolation requested is not the same"});
    return;
  }
  const int m = x.size;
  if (m == 0) return;
  double sx = 0.0;
  double sy = 0.0;
  double sxx = 0.0;
  double sxy = 0.0;
  bool one_abscissa = true;
  for (int i = 1; i <= m; ++i) {
    sx += x(i);
    sy += y(i);
    sxx += x(i) * x(i);
    sxy += x(i) * y(i);
    one_abscissa = one_abscissa && x(i) == x(1);
  }
  if (one_abscissa) {
    // No slope can be fitted through points above one abscissa; the
    // horizontal line through their mean is the nearest fit.
    intercept = sy / m;
    return;
  }
  const double denominator = m * sxx - sx * sx;
  slope = (m * sxy - sx * sy) / denominator;
  intercept = (sy * sxx - sx * sxy) / denominator;
}

void linear_regression(std::span<const double> x, std::span<const double> y, double& slope,
                       double& intercept) {
  linear_regression(contiguous_view(x), contiguous_view(y), slope, intercept);
}

void binary_search(const StridedView& xt, double x, int& ilow, int& ihigh) {
  ilow = 1;
  ihigh = xt.size;
  const bool rising = xt.size < 2 || xt(1) <= xt(2);
  while (ilow + 1 < ihigh) {
    const int m = ilow + (ihigh - ilow) / 2;
    if (rising) {
      if (x >= xt(m)) {
        ilow = m;
      } else {
        ihigh = m;
      }
    } else {
      if (x >= xt(m)) {
        ihigh = m;
      } else {
        ilow = m;
      }
    }
  }
}

void binary_search(std::span<const double> xt, double x, int& ilow, int& ihigh) {
  binary_search(contiguous_view(xt), x, ilow, ihigh);
}

}  // namespace fimres::algorithms
