// One-dimensional table lookup shared by every model (PVT, relative
// permeability, capillary pressure, steam and species tables).
//
// Tables are indexed from 1: abscissae xt(1..n), ordinates yt(1..n), with
// rising or falling abscissae. Beyond the ends the end values are held.
// The tables of the case are stored (unit, row) in column-major arrays, so
// one unit's column is strided by the unit count: table_row() gives that
// column as a StridedView without copying.
#pragma once

#include <limits>
#include <span>
#include <stdexcept>
#include <string>

#include "common/array.hpp"
#include "core/convergence_measures.hpp"  // StridedView

namespace fimres {

// The entries t(unit, 1..) of a table stored (unit, row). Inline: every
// lookup of a block's evaluation takes one or two.
inline StridedView table_row(const Array<double, 2>& t, int unit) {
  if (t.size(2) == 0) return StridedView{nullptr, 0, t.size(1)};
  return StridedView{&t(unit, t.lbound(2)), t.size(2), t.size(1)};
}
// The entries t(unit, k, 1..) of a table stored (unit, k, row).
inline StridedView table_row(const Array<double, 3>& t, int unit, int k) {
  const int stride = t.size(1) * t.size(2);
  if (t.size(3) == 0) return StridedView{nullptr, 0, stride};
  return StridedView{&t(unit, k, t.lbound(3)), t.size(3), stride};
}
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

// Where a lookup of x in the first n points of the abscissae xt lands, found
// once and read for several ordinate columns over the same abscissae:
// place_value(table_place(x, n, xt, hint), x, xt, yt) is the y, and
// table_place(...).idx the idx, that linear_interpolation(x, n, xt, yt,
// hint, idx, y) gives, for every yt. For x NaN, table_place finds nothing
// and prints no message (linear_interpolation prints one per call).
struct TablePlace {
  enum Kind { nothing, end, interval, hinted };
  Kind kind = nothing;  // nothing: the value is NaN
  int a = 0;            // the row whose value holds (end), or the interval [a, b]
  int b = 0;
  int idx = 0;  // the row where the bisection found the interval, else 0
};
TablePlace table_place(double x, int n, const StridedView& xt, int hint);
double place_value(const TablePlace& place, double x, const StridedView& xt, const StridedView& yt);

// The values of several ordinate columns at one x whose place in xt was
// found once: reading yt gives place_value(place, x, xt, yt), which is this
// read for one column. The interval's fraction (x - xt(a)) / (xt(b) - xt(a))
// is formed once for all the columns, with the operations of the table
// lookup in their order, so the numbers are the lookup's.
class PlacedAbscissa {
 public:
  PlacedAbscissa(const TablePlace& place, double x, const StridedView& xt) : place_(place) {
    check_rows(xt);
    if (place.kind == TablePlace::interval || place.kind == TablePlace::hinted) {
      const double xa = xt(place.a);
      const double xb = xt(place.b);
      flat_ = xb == xa;  // no width to interpolate across: the left ordinate
      if (!flat_) fraction_ = (x - xa) / (xb - xa);
    }
  }

  double operator()(const StridedView& yt) const {
    check_rows(yt);
    switch (place_.kind) {
      case TablePlace::end:
        return yt(place_.a);
      case TablePlace::interval:
      case TablePlace::hinted: {
        const double ya = yt(place_.a);
        return flat_ ? ya : ya + fraction_ * (yt(place_.b) - ya);
      }
      case TablePlace::nothing:
        break;
    }
    return std::numeric_limits<double>::quiet_NaN();
  }

 private:
  void check_rows([[maybe_unused]] const StridedView& t) const {
#ifdef FIMRES_CHECK_BOUNDS
    if (place_.kind != TablePlace::nothing && place_.b > t.size) {
      throw std::out_of_range("table value at row " + std::to_string(place_.b) + " of a table of " +
                              std::to_string(t.size) + " entries");
    }
#endif
  }

  TablePlace place_;
  bool flat_ = false;
  double fraction_ = 0.0;
};

// table_place(x, n, xt, 0) for a run of lookups in one table that does not
// change while the memo is in use (its owner forgets it otherwise). Where
// the abscissae are strictly monotone, an x strictly between the two
// abscissae of the last interval found meets every abscissa of the search
// on the same side as that lookup did, so the search takes the same path
// and finds the same place: that place is handed out without a search.
// Any other x (an end, a row, NaN, another interval) is searched.
class TablePlaceMemo {
 public:
  TablePlace find(double x, int n, const StridedView& xt) {
    // The remembered place, inline: most lookups of a block's evaluations
    // land there.
    if (xt.data == data_ && n == n_ && xt.stride == stride_ && strict_ &&
        last_.kind == TablePlace::interval) {
      const double a = xt(last_.a);
      const double b = xt(last_.b);
      if ((a < x && x < b) || (b < x && x < a)) return last_;
    }
    return find_searched(x, n, xt);
  }
  void forget() { *this = TablePlaceMemo{}; }

 private:
  // find where the remembered place does not hold: a new table is taken
  // up (the place forgotten) and x searched.
  TablePlace find_searched(double x, int n, const StridedView& xt);

  const double* data_ = nullptr;
  int n_ = 0;
  int stride_ = 0;
  bool strict_ = false;  // the n abscissae strictly rise or strictly fall
  TablePlace last_{};
};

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
