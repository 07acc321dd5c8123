// Table helpers of the species model: a two-dimensional lookup with its
// one-dimensional helper, a least-squares straight line, and a bracket
// search. Tables are indexed from 1; the one-dimensional arguments are views
// (contiguous overloads take a std::span, which a fimres::Array<double, 1>
// or a std::vector converts to).
#pragma once

#include <span>

#include "common/array.hpp"
#include "core/convergence_measures.hpp"  // StridedView

namespace fimres::algorithms {

// y(x) in the rising table (xt, yt), n = xt.size: bisection and linear
// interpolation, the end values held beyond the table. A falling table
// yields only its end values; a one-point table its single value, an empty
// one NaN.
double ourslinear_interpolation(double x, const StridedView& xt, const StridedView& yt);
double ourslinear_interpolation(double x, std::span<const double> xt, std::span<const double> yt);

// z(x, y) in the table z(i, j) over the rising abscissae xt(1..nx) and
// yt(1..ny): bilinear inside, a one-dimensional lookup along the nearest
// edge beyond one axis, the corner value beyond both; NaN for an empty axis.
double bilinear_interpolation(double x, double y, const StridedView& xt, const StridedView& yt,
                              const Array<double, 2>& z);
double bilinear_interpolation(double x, double y, std::span<const double> xt,
                              std::span<const double> yt, const Array<double, 2>& z);

// The least-squares line y = slope x + intercept through the points (x, y).
// Lists of different length: a warning on standard output, slope and
// intercept 0. Points that all share one abscissa: slope 0 and the mean
// ordinate as intercept (the line is not defined otherwise).
void linear_regression(const StridedView& x, const StridedView& y, double& slope,
                       double& intercept);
void linear_regression(std::span<const double> x, std::span<const double> y, double& slope,
                       double& intercept);

// Bisection for x in xt(1..n): the adjacent rows ilow, ihigh = ilow + 1 that
// bracket x (xt(ilow) <= x < xt(ihigh) in a rising table, xt(ihigh) <= x <
// xt(ilow) in a falling one), the end pair for x beyond the table.
void binary_search(const StridedView& xt, double x, int& ilow, int& ihigh);
void binary_search(std::span<const double> xt, double x, int& ilow, int& ihigh);

}  // namespace fimres::algorithms
