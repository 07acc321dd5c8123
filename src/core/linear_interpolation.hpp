// One-dimensional table lookup shared by every model (PVT, relative
// permeability, capillary pressure, steam and species tables).
//
// Tables are indexed from 1: abscissae xt(1..n), ordinates yt(1..n), with
// rising or falling abscissae. Beyond the ends the end values are held.
// The tables of the case are stored (unit, row) in column-major arrays, so
// one unit's column is strided by the unit count: table_row() gives that
// column as a StridedView without copying.
#pragma once

#include <span>

#include "common/array.hpp"
#include "core/convergence_measures.hpp"  // StridedView

namespace fimres {

// The entries t(unit, 1..) of a table stored (unit, row).
StridedView table_row(const Array<double, 2>& t, int unit);
// The entries t(unit, k, 1..) of a table stored (unit, k, row).
StridedView table_row(const Array<double, 3>& t, int unit, int k);
// A contiguous vector as a view (entry 1 = v[0]).
StridedView contiguous_view(std::span<const double> v);

// y(x) in the first n points of the table (xt, yt).
//
// hint: a row k with 1 < k < n names the intervals [k-1, k] and [k, k+1] to
// try first (the idx of an earlier lookup of the same x in the same
// abscissae); any other value means no hint. When x lies in neither hinted
// interval the whole table is searched.
// idx: written; the row where the bisection found the interval (one end of
// it), 0 when the value came from a hinted interval or an end of the table.
// y: written; NaN when x is not a number (the lookup says so on standard
// output) or when NaN abscissae leave no interval that holds x.
// Where two neighbouring abscissae are equal the interval gives its left
// ordinate yt(a) instead of dividing by zero.
void linear_interpolation(double x, int n, const StridedView& xt, const StridedView& yt, int hint,
                          int& idx, double& y);
void linear_interpolation(double x, int n, std::span<const double> xt, std::span<const double> yt,
                          int hint, int& idx, double& y);
void linear_interpolation(double x, int n, const Array<double, 1>& xt, const Array<double, 1>& yt,
                          int hint, int& idx, double& y);

// As linear_interpolation, except that a rising table searched without a
// usable hint extrapolates along its first or last segment beyond its ends.
// A falling table holds its end values.
void linear_interextrapolation(double x, int n, const StridedView& xt, const StridedView& yt,
                               int hint, int& idx, double& y);
void linear_interextrapolation(double x, int n, std::span<const double> xt,
                               std::span<const double> yt, int hint, int& idx, double& y);
void linear_interextrapolation(double x, int n, const Array<double, 1>& xt,
                               const Array<double, 1>& yt, int hint, int& idx, double& y);

}  // namespace fimres
