// One-dimensional table lookup with hint, bisection and end values held.
#include "core/linear_interpolation.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include "common/fortran_format.hpp"

namespace fimres {

StridedView contiguous_view(std::span<const double> v) {
  return StridedView{v.data(), static_cast<int>(v.size()), 1};
}

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

void check_points(int n, const StridedView& xt, const StridedView& yt) {
#ifdef FIMRES_CHECK_BOUNDS
  if (n > xt.size || n > yt.size) {
    throw std::out_of_range("table lookup in " + std::to_string(n) + " points of tables of " +
                            std::to_string(xt.size) + " and " + std::to_string(yt.size) +
                            " entries");
  }
#else
  (void)n, (void)xt, (void)yt;
#endif
}

// Linear interpolation in [a, b]. Equal abscissae give the left ordinate:
// the interval has no width to interpolate across.
double interpolate(double x, const StridedView& xt, const StridedView& yt, int a, int b) {
  if (xt(b) == xt(a)) return yt(a);
  return yt(a) + (x - xt(a)) / (xt(b) - xt(a)) * (yt(b) - yt(a));
}

// The bisection of `locate` for abscissae in the direction `Rising`: x lies
// after xt(hi) and at or before xt(lo); every pass either finds the
// interval next to xt(m) or narrows [hi, lo]. NaN abscissae can break that
// order, so the search stops once the range cannot narrow and finds nothing.
template <bool Rising>
TablePlace bisect(double x, int n, const StridedView& xt) {
  const auto before = [](double a, double b) { return Rising ? a <= b : a >= b; };
  const double* data = xt.data;
  const std::ptrdiff_t stride = xt.stride;
  const auto at = [data, stride](int i) {
    return data[static_cast<std::ptrdiff_t>(i - 1) * stride];
  };
  int lo = n;
  int hi = 1;
  while (lo > hi) {
    const int m = (lo + hi) / 2;
    if (before(x, at(m))) {
      if (m > 1 && before(at(m - 1), x)) return {TablePlace::interval, m - 1, m, m};
      lo = m;
    } else {
      if (before(x, at(m + 1))) return {TablePlace::interval, m, m + 1, m};
      if (m == hi) break;
      hi = m;
    }
  }
  return {};
}

// Where `lookup` below lands for x (not NaN) without extrapolation: the
// same tests in the same order (tests/core/interpolation_test.cpp holds the
// two together), kept apart from it so that the single lookups pay nothing
// for the place.
TablePlace locate(double x, int n, const StridedView& xt, int hint) {
  if (n <= 0) return {};
  if (n == 1) return {TablePlace::end, 1, 1};

  // before(a, b): a lies at or before b in the direction of the abscissae.
  const bool rising = xt(1) <= xt(2);
  const auto before = [rising](double a, double b) { return rising ? a <= b : a >= b; };

  if (hint > 1 && hint < n) {
    const int k = hint;
    if (!before(x, xt(k))) {
      if (before(x, xt(k + 1))) return {TablePlace::hinted, k, k + 1};
    } else if (before(xt(k - 1), x)) {
      return {TablePlace::hinted, k - 1, k};
    }
    // x lies outside both hinted intervals: search the whole table.
  }

  if (before(x, xt(1))) return {TablePlace::end, 1, 1};
  if (before(xt(n), x)) return {TablePlace::end, n, n};
  return rising ? bisect<true>(x, n, xt) : bisect<false>(x, n, xt);
}

// The lookup behind linear_interpolation and linear_interextrapolation;
// `extrapolate` extends a rising table searched without a hint along its
// end segments.
void lookup(double x, int n, const StridedView& xt, const StridedView& yt, int hint, int& idx,
            double& y, bool extrapolate) {
  check_points(n, xt, yt);
  idx = 0;
  y = 0.0;
  if (std::isnan(x)) {
    // NaN fails the Newton iteration that asked; the run does not wait here.
    ff::print_list({"Not a number in a linear interpolation!"});
    y = not_a_number;
    return;
  }
  if (n <= 0) {
    y = not_a_number;
    return;
  }
  if (n == 1) {
    y = yt(1);
    return;
  }

  // before(a, b): a lies at or before b in the direction of the abscissae.
  const bool rising = xt(1) <= xt(2);
  const auto before = [rising](double a, double b) { return rising ? a <= b : a >= b; };

  if (hint > 1 && hint < n) {
    const int k = hint;
    if (!before(x, xt(k))) {
      if (before(x, xt(k + 1))) {
        y = interpolate(x, xt, yt, k, k + 1);
        return;
      }
    } else if (before(xt(k - 1), x)) {
      y = interpolate(x, xt, yt, k - 1, k);
      return;
    }
    // x lies outside both hinted intervals: search the whole table.
  }

  if (before(x, xt(1))) {
    if (extrapolate && rising) {
      y = xt(2) == xt(1) ? yt(1) : yt(1) + (x - xt(1)) * (yt(2) - yt(1)) / (xt(2) - xt(1));
    } else {
      y = yt(1);
    }
    return;
  }
  if (before(xt(n), x)) {
    if (extrapolate && rising) {
      y = xt(n) == xt(n - 1)
              ? yt(n - 1)
              : yt(n - 1) + (x - xt(n - 1)) * (yt(n) - yt(n - 1)) / (xt(n) - xt(n - 1));
    } else {
      y = yt(n);
    }
    return;
  }

  // Bisection. x lies after xt(hi) and at or before xt(lo); every pass
  // either finds the interval next to xt(m) or narrows [hi, lo]. NaN
  // abscissae can break that order, so the search stops once the range
  // cannot narrow and the result is NaN.
  int lo = n;
  int hi = 1;
  while (lo > hi) {
    const int m = (lo + hi) / 2;
    if (before(x, xt(m))) {
      if (m > 1 && before(xt(m - 1), x)) {
        idx = m;
        y = interpolate(x, xt, yt, m - 1, m);
        return;
      }
      lo = m;
    } else {
      if (before(x, xt(m + 1))) {
        idx = m;
        y = interpolate(x, xt, yt, m, m + 1);
        return;
      }
      if (m == hi) break;
      hi = m;
    }
  }
  y = not_a_number;
}

}  // namespace

TablePlace table_place(double x, int n, const StridedView& xt, int hint) {
  if (std::isnan(x)) return {};
  return locate(x, n, xt, hint);
}

TablePlace TablePlaceMemo::find_searched(double x, int n, const StridedView& xt) {
  if (xt.data != data_ || n != n_ || xt.stride != stride_) {
    data_ = xt.data;
    n_ = n;
    stride_ = xt.stride;
    last_ = {};
    strict_ = n >= 2 && n <= xt.size;
    for (int i = 2; i <= n && strict_; ++i) {
      strict_ = xt(1) < xt(2) ? xt(i - 1) < xt(i) : xt(i - 1) > xt(i);
    }
  }
  if (strict_ && last_.kind == TablePlace::interval) {
    const double a = xt(last_.a);
    const double b = xt(last_.b);
    if ((a < x && x < b) || (b < x && x < a)) return last_;
  }
  const TablePlace place = table_place(x, n, xt, 0);
  if (place.kind == TablePlace::interval) last_ = place;
  return place;
}

double place_value(const TablePlace& place, double x, const StridedView& xt,
                   const StridedView& yt) {
  return PlacedAbscissa(place, x, xt)(yt);
}

void linear_interpolation(double x, int n, const StridedView& xt, const StridedView& yt, int hint,
                          int& idx, double& y) {
  lookup(x, n, xt, yt, hint, idx, y, /*extrapolate=*/false);
}

void linear_interpolation(double x, int n, std::span<const double> xt, std::span<const double> yt,
                          int hint, int& idx, double& y) {
  lookup(x, n, contiguous_view(xt), contiguous_view(yt), hint, idx, y, false);
}

void linear_interpolation(double x, int n, const Array<double, 1>& xt, const Array<double, 1>& yt,
                          int hint, int& idx, double& y) {
  lookup(x, n, contiguous_view(xt.storage()), contiguous_view(yt.storage()), hint, idx, y, false);
}

void linear_interextrapolation(double x, int n, const StridedView& xt, const StridedView& yt,
                               int hint, int& idx, double& y) {
  lookup(x, n, xt, yt, hint, idx, y, /*extrapolate=*/true);
}

void linear_interextrapolation(double x, int n, std::span<const double> xt,
                               std::span<const double> yt, int hint, int& idx, double& y) {
  lookup(x, n, contiguous_view(xt), contiguous_view(yt), hint, idx, y, true);
}

void linear_interextrapolation(double x, int n, const Array<double, 1>& xt,
                               const Array<double, 1>& yt, int hint, int& idx, double& y) {
  lookup(x, n, contiguous_view(xt.storage()), contiguous_view(yt.storage()), hint, idx, y, true);
}

}  // namespace fimres
