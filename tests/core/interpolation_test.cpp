// Table lookups: linear_interpolation (hints, ends held, bisection index,
// NaN arguments and abscissae, equal abscissae), linear_interextrapolation,
// and the helpers of fimres::algorithms. Expected values are worked by hand
// from the tables written in each case.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/array.hpp"
#include "core/algorithms.hpp"
#include "core/linear_interpolation.hpp"

namespace fimres {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const std::string nan_message = " Not a number in a linear interpolation!\n";

using Vec = std::vector<double>;

// ---------------------------------------------------------------------------
// linear_interpolation

struct LookupCase {
  const char* name;
  Vec xt, yt;
  double x;
  int hint;
  double y;   // expected
  int idx;    // expected
  int n = 0;  // points used; 0: the whole table
};

const Vec rise_x = {1, 2, 3}, rise_y = {10, 20, 30};
const Vec fall_x = {3, 2, 1}, fall_y = {30, 20, 10};
// Six points with ordinates x^2, so a wrong interval gives a wrong value.
const Vec rise6_x = {1, 2, 3, 4, 5, 6}, rise6_y = {1, 4, 9, 16, 25, 36};
const Vec fall6_x = {6, 5, 4, 3, 2, 1}, fall6_y = {36, 25, 16, 9, 4, 1};

const LookupCase lookup_cases[] = {
    // Rising table, no hint: bisection inside, ends held outside.
    {"rise_inside_upper_interval", rise_x, rise_y, 2.5, 0, 25, 2},
    {"rise_inside_lower_interval", rise_x, rise_y, 1.5, 0, 15, 2},
    {"rise_on_middle_abscissa", rise_x, rise_y, 2.0, 0, 20, 2},
    {"rise_below_first", rise_x, rise_y, 0.0, 0, 10, 0},
    {"rise_on_first", rise_x, rise_y, 1.0, 0, 10, 0},
    {"rise_above_last", rise_x, rise_y, 5.0, 0, 30, 0},
    {"rise_on_last", rise_x, rise_y, 3.0, 0, 30, 0},
    // Falling table, no hint.
    {"fall_inside_upper_interval", fall_x, fall_y, 2.5, 0, 25, 2},
    {"fall_inside_lower_interval", fall_x, fall_y, 1.5, 0, 15, 2},
    {"fall_above_first", fall_x, fall_y, 5.0, 0, 30, 0},
    {"fall_below_last", fall_x, fall_y, 0.0, 0, 10, 0},
    // Longer tables: the bisection ends next to the interval, idx is that row.
    {"rise6_low", rise6_x, rise6_y, 1.5, 0, 2.5, 2},
    {"rise6_middle", rise6_x, rise6_y, 4.5, 0, 20.5, 4},
    {"rise6_high", rise6_x, rise6_y, 5.5, 0, 30.5, 5},
    {"rise6_on_abscissa", rise6_x, rise6_y, 3.0, 0, 9, 3},
    {"fall6_middle", fall6_x, fall6_y, 4.5, 0, 20.5, 3},
    {"fall6_low", fall6_x, fall6_y, 1.5, 0, 2.5, 5},
    // Usable hint: only the two intervals next to the hinted row are tried,
    // idx stays 0.
    {"hint_rise_upper", rise_x, rise_y, 2.5, 2, 25, 0},
    {"hint_rise_lower", rise_x, rise_y, 1.5, 2, 15, 0},
    {"hint_fall_upper", fall_x, fall_y, 2.5, 2, 25, 0},
    {"hint_fall_lower", fall_x, fall_y, 1.5, 2, 15, 0},
    {"hint_rise6", rise6_x, rise6_y, 4.5, 4, 20.5, 0},
    {"hint_fall6", fall6_x, fall6_y, 4.5, 3, 20.5, 0},
    // x outside both hinted intervals: the whole table is searched, so the
    // end value is held (a lookup that gave 0 here would hand the model a
    // zero viscosity or relative permeability).
    {"hint_miss_above_end", rise_x, rise_y, 3.5, 2, 30, 0},
    {"hint_miss_below_end", rise_x, rise_y, 0.5, 2, 10, 0},
    {"hint_miss_fall_above_first", fall_x, fall_y, 3.5, 2, 30, 0},
    {"hint_miss_rise6_bisects", rise6_x, rise6_y, 4.5, 2, 20.5, 4},
    {"hint_miss_fall6_bisects", fall6_x, fall6_y, 4.5, 4, 20.5, 3},
    // Hints outside 2..n-1 are no hint.
    {"hint_first_row_ignored", rise_x, rise_y, 2.5, 1, 25, 2},
    {"hint_last_row_ignored", rise_x, rise_y, 2.5, 3, 25, 2},
    {"hint_negative_ignored", rise_x, rise_y, 2.5, -1, 25, 2},
    {"hint_beyond_table_ignored", rise_x, rise_y, 2.5, 99, 25, 2},
    // Two points: no hint is ever usable; two end rules and one interval.
    {"two_points_inside", {1, 2}, {10, 20}, 1.5, 1, 15, 1},
    {"two_points_inside_hint_2", {1, 2}, {10, 20}, 1.25, 2, 12.5, 1},
    {"two_points_below", {1, 2}, {10, 20}, 0.0, 0, 10, 0},
    {"two_points_above", {1, 2}, {10, 20}, 3.0, 0, 20, 0},
    // Only the first n rows count: row 4 lies beyond the table.
    {"first_n_rows_only", {1, 2, 3, 100}, {10, 20, 30, 1000}, 50.0, 0, 30, 0, 3},
    // One point: its value everywhere.
    {"one_point", {2}, {7}, 9.0, 0, 7, 0},
    // Equal neighbouring abscissae in the interval found: the left ordinate,
    // never a division by zero.
    {"equal_abscissae_bisection", {0, 1, 1, 2, 3}, {0, 10, 15, 20, 30}, 1.0, 0, 10, 3},
    {"equal_abscissae_hint", {0, 1, 1, 2}, {0, 10, 15, 20}, 1.0, 3, 10, 0},
    {"equal_abscissae_falling", {3, 2, 2, 1, 0}, {30, 20, 25, 10, 0}, 2.0, 0, 20, 3},
    // Equal first abscissae still read as a rising table.
    {"equal_first_abscissae", {1, 1, 2}, {5, 10, 20}, 1.5, 0, 15, 2},
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << c.name;
}

class LookupTable : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupTable, InterpolatesAndReportsIndex) {
  const LookupCase& c = GetParam();
  const int n = c.n > 0 ? c.n : static_cast<int>(c.xt.size());
  int idx = -7;
  double y = -7;
  testing::internal::CaptureStdout();
  linear_interpolation(c.x, n, std::span<const double>(c.xt), std::span<const double>(c.yt), c.hint,
                       idx, y);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_DOUBLE_EQ(y, c.y);
  EXPECT_EQ(idx, c.idx);
  // The place found once gives the same number and row.
  const StridedView xt = contiguous_view(c.xt);
  const TablePlace place = table_place(c.x, n, xt, c.hint);
  EXPECT_EQ(place_value(place, c.x, xt, contiguous_view(c.yt)), y);
  EXPECT_EQ(place.idx, idx);
}

INSTANTIATE_TEST_SUITE_P(Interpolation, LookupTable, ::testing::ValuesIn(lookup_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A NaN argument is reported on standard output and gives NaN, which fails
// the Newton iteration that asked; the lookup returns at once, whatever the
// hint or the direction of the table.
TEST(Interpolation, NanArgumentReportsAndGivesNan) {
  struct Case {
    const char* name;
    const Vec& xt;
    const Vec& yt;
    int hint;
    bool extrapolate;
  };
  const Case cases[] = {
      {"rising", rise_x, rise_y, 0, false},
      {"falling", fall_x, fall_y, 0, false},
      {"hinted", rise6_x, rise6_y, 3, false},
      {"interextrapolation", rise_x, rise_y, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int idx = -7;
    double y = 0;
    const int n = static_cast<int>(c.xt.size());
    testing::internal::CaptureStdout();
    if (c.extrapolate) {
      linear_interextrapolation(nan, n, std::span<const double>(c.xt),
                                std::span<const double>(c.yt), c.hint, idx, y);
    } else {
      linear_interpolation(nan, n, std::span<const double>(c.xt), std::span<const double>(c.yt),
                           c.hint, idx, y);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), nan_message);
    EXPECT_TRUE(std::isnan(y)) << y;
    EXPECT_EQ(idx, 0);
  }
}

// NaN abscissae make every comparison with them false; the search still
// ends, and an interval touching a NaN abscissa gives NaN.
TEST(Interpolation, NanAbscissaeEndTheSearch) {
  struct Case {
    const char* name;
    Vec xt;
    double x;
  };
  const Case cases[] = {
      {"nan_inside", {1, 2, nan, 4, 5}, 2.5},
      {"all_nan", {nan, nan, nan, nan}, 2.0},
      {"all_nan_long", {nan, nan, nan, nan, nan, nan, nan}, -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec yt(c.xt.size(), 1.0);
    int idx = 0;
    double y = 0;
    linear_interpolation(c.x, static_cast<int>(c.xt.size()), std::span<const double>(c.xt),
                         std::span<const double>(yt), 0, idx, y);
    EXPECT_TRUE(std::isnan(y)) << y;
  }
}

// A place found once and read for several ordinate columns gives, bit for
// bit, what a lookup of each column gives, and the same row: at every
// abscissa (where the interval picked decides the rounding), between them
// and beyond the ends, with every hint, in rising and falling tables, with
// equal and NaN abscissae.
TEST(Interpolation, PlaceReadForSeveralColumnsIsEachLookup) {
  const Vec tables[] = {
      {0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.9},
      {0.9, 0.8, 0.65, 0.5, 0.35, 0.2, 0.1},
      {0.0, 0.1, 0.1, 0.3, 0.7, 0.7, 1.0},
      {1.0, 0.7, 0.7, 0.3, 0.1, 0.1, 0.0},
      {0.1, 0.2, nan, 0.5, 0.6},
      {0.2, 0.2, 0.5},
      {0.3},
  };
  for (const Vec& x_table : tables) {
    const int n = static_cast<int>(x_table.size());
    // Ordinates whose rounding differs between the two intervals next to an
    // abscissa.
    Vec y1(x_table.size()), y2(x_table.size());
    for (int i = 0; i < n; ++i) {
      y1[static_cast<std::size_t>(i)] = 1.0 / (3.0 + i) + 0.1 * i * i;
      y2[static_cast<std::size_t>(i)] = std::exp(0.7 * i) / 7.0;
    }
    Vec xs = {-1.0, 2.0};
    for (int i = 0; i < n; ++i) {
      const double a = x_table[static_cast<std::size_t>(i)];
      xs.push_back(a);
      xs.push_back(std::nextafter(a, 10.0));
      xs.push_back(std::nextafter(a, -10.0));
      if (i + 1 < n) xs.push_back(0.5 * (a + x_table[static_cast<std::size_t>(i + 1)]));
    }
    const StridedView xt = contiguous_view(x_table);
    for (const double x : xs) {
      for (int hint = 0; hint <= n + 1; ++hint) {
        SCOPED_TRACE("table of " + std::to_string(n) + " rows from " + std::to_string(x_table[0]) +
                     ", x = " + std::to_string(x) + ", hint " + std::to_string(hint));
        const TablePlace place = table_place(x, n, xt, hint);
        for (const Vec* yt : {&y1, &y2}) {
          int idx = -7;
          double y = -7;
          linear_interpolation(x, n, std::span<const double>(x_table), std::span<const double>(*yt),
                               hint, idx, y);
          const double from_place = place_value(place, x, xt, contiguous_view(*yt));
          if (std::isnan(y)) {
            EXPECT_TRUE(std::isnan(from_place));
          } else {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(from_place), std::bit_cast<std::uint64_t>(y))
                << from_place << " against " << y;
          }
          EXPECT_EQ(place.idx, idx);
        }
      }
    }
  }
  // A NaN argument has no place (and no message; its lookups report it).
  testing::internal::CaptureStdout();
  EXPECT_EQ(table_place(nan, 3, contiguous_view(rise_x), 0).kind, TablePlace::nothing);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A memo of the last place hands out what the search finds, whatever came
// before: the abscissae of the tables above (rising, falling, repeated, NaN)
// and one that turns back, each x just beside, at and between the rows and
// beyond the ends, in rising and falling order, one memo for every table
// (so it also moves from one table to the next).
TEST(Interpolation, RememberedPlaceIsTheSearchedOne) {
  const Vec tables[] = {
      {0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.9},
      {0.9, 0.8, 0.65, 0.5, 0.35, 0.2, 0.1},
      {0.0, 0.1, 0.1, 0.3, 0.7, 0.7, 1.0},
      {0.1, 0.2, nan, 0.5, 0.6},
      {0.0, 0.5, 0.3, 0.8, 0.6, 1.0},
      {0.2, 0.2, 0.5},
      {0.3},
  };
  TablePlaceMemo memo;
  for (const Vec& x_table : tables) {
    const int n = static_cast<int>(x_table.size());
    Vec xs = {-1.0, 2.0};
    for (int i = 0; i < n; ++i) {
      const double a = x_table[static_cast<std::size_t>(i)];
      for (const double x : {std::nextafter(a, -10.0), a, std::nextafter(a, 10.0)}) xs.push_back(x);
      if (i + 1 < n) xs.push_back(0.5 * (a + x_table[static_cast<std::size_t>(i + 1)]));
    }
    xs.push_back(nan);
    Vec order = xs;
    order.insert(order.end(), xs.rbegin(), xs.rend());
    const StridedView xt = contiguous_view(x_table);
    for (const double x : order) {
      SCOPED_TRACE("table of " + std::to_string(n) + " rows from " + std::to_string(x_table[0]) +
                   ", x = " + std::to_string(x));
      const TablePlace searched = table_place(x, n, xt, 0);
      const TablePlace remembered = memo.find(x, n, xt);
      EXPECT_EQ(remembered.kind, searched.kind);
      EXPECT_EQ(remembered.a, searched.a);
      EXPECT_EQ(remembered.b, searched.b);
      EXPECT_EQ(remembered.idx, searched.idx);
    }
  }
}

// Tables stored (unit, row) in column-major arrays: one unit's rows are
// strided by the unit count. The other units hold values far off, so a
// wrong stride shows.
TEST(Interpolation, StridedTableRows) {
  Array<double, 2> sw(3, 4), krw(3, 4);  // (unit, row)
  sw.fill(-1e6);
  krw.fill(1e6);
  const double sw2[] = {0.2, 0.4, 0.6, 0.8};
  const double krw2[] = {0.0, 0.1, 0.4, 0.9};
  for (int r = 1; r <= 4; ++r) {
    sw(2, r) = sw2[r - 1];
    krw(2, r) = krw2[r - 1];
  }
  int idx = 0;
  double y = 0;
  linear_interpolation(0.5, 4, table_row(sw, 2), table_row(krw, 2), 0, idx, y);
  EXPECT_DOUBLE_EQ(y, 0.25);
  EXPECT_EQ(idx, 2);
  // The hint from that lookup serves a second table over the same abscissae.
  double y2 = 0;
  int idx2 = -1;
  linear_interpolation(0.5, 4, table_row(sw, 2), table_row(sw, 2), idx, idx2, y2);
  EXPECT_DOUBLE_EQ(y2, 0.5);
  EXPECT_EQ(idx2, 0);

  // (unit, kind, row) tables.
  Array<double, 3> pc(2, 2, 3), sat(2, 2, 3);
  pc.fill(nan);
  sat.fill(nan);
  const double pc12[] = {50, 20, 5};  // falls with saturation
  const double sat12[] = {0.2, 0.5, 0.9};
  for (int r = 1; r <= 3; ++r) {
    pc(1, 2, r) = pc12[r - 1];
    sat(1, 2, r) = sat12[r - 1];
  }
  linear_interpolation(35.0, 3, table_row(pc, 1, 2), table_row(sat, 1, 2), 0, idx, y);
  EXPECT_DOUBLE_EQ(y, 0.35);
}

TEST(Interpolation, ArrayAndViewOverloadsAgree) {
  Array<double, 1> xt(3), yt(3);
  for (int i = 1; i <= 3; ++i) {
    xt(i) = rise6_x[i];
    yt(i) = rise6_y[i];
  }
  int idx_a = 0, idx_v = 0;
  double y_a = 0, y_v = 0;
  linear_interpolation(3.5, 3, xt, yt, 0, idx_a, y_a);
  linear_interpolation(3.5, 3, StridedView{xt.data(), 3, 1}, StridedView{yt.data(), 3, 1}, 0, idx_v,
                       y_v);
  EXPECT_DOUBLE_EQ(y_a, 12.5);
  EXPECT_EQ(y_a, y_v);
  EXPECT_EQ(idx_a, idx_v);
}

TEST(Interpolation, MorePointsThanTheTableHoldsIsCaught) {
#ifdef FIMRES_CHECK_BOUNDS
  int idx = 0;
  double y = 0;
  EXPECT_THROW(linear_interpolation(1.5, 4, std::span<const double>(rise_x),
                                    std::span<const double>(rise_y), 0, idx, y),
               std::out_of_range);
#else
  GTEST_SKIP() << "bounds checks are off in this build";
#endif
}

// ---------------------------------------------------------------------------
// linear_interextrapolation

const LookupCase extrapolation_cases[] = {
    // Rising xt = (1, 2, 4), yt = (10, 20, 30): slopes 10 and 5.
    {"rise_below_extrapolates", {1, 2, 4}, {10, 20, 30}, 0.0, 0, 0, 0},
    {"rise_above_extrapolates", {1, 2, 4}, {10, 20, 30}, 6.0, 0, 40, 0},
    {"rise_on_last", {1, 2, 4}, {10, 20, 30}, 4.0, 0, 30, 0},
    {"rise_inside", {1, 2, 4}, {10, 20, 30}, 3.0, 0, 25, 2},
    // A hint that misses: the full search, which extrapolates.
    {"hint_miss_extrapolates", {1, 2, 4}, {10, 20, 30}, 6.0, 2, 40, 0},
    {"hint_inside", {1, 2, 4}, {10, 20, 30}, 1.5, 2, 15, 0},
    // A falling table holds its end values.
    {"fall_above_first_held", {4, 2, 1}, {30, 20, 10}, 6.0, 0, 30, 0},
    {"fall_below_last_held", {4, 2, 1}, {30, 20, 10}, 0.0, 0, 10, 0},
    // End segments of no width: the left ordinate of the segment.
    {"equal_first_abscissae", {1, 1, 2}, {5, 10, 20}, 0.0, 0, 5, 0},
    {"equal_last_abscissae", {1, 2, 2}, {10, 20, 25}, 3.0, 0, 20, 0},
};

class ExtrapolationTable : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ExtrapolationTable, ExtendsEndSegments) {
  const LookupCase& c = GetParam();
  int idx = -7;
  double y = -7;
  linear_interextrapolation(c.x, static_cast<int>(c.xt.size()), std::span<const double>(c.xt),
                            std::span<const double>(c.yt), c.hint, idx, y);
  EXPECT_DOUBLE_EQ(y, c.y);
  EXPECT_EQ(idx, c.idx);
}

INSTANTIATE_TEST_SUITE_P(Interpolation, ExtrapolationTable,
                         ::testing::ValuesIn(extrapolation_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// algorithms::linear_regression

TEST(Algorithms, LinearRegression) {
  struct Case {
    const char* name;
    Vec x, y;
    double slope, intercept;
  };
  const Case cases[] = {
      {"through_origin", {1, 2, 3}, {2, 4, 6}, 2, 0},
      {"offset", {0, 1, 2, 3}, {1, 3, 5, 7}, 2, 1},
      // Sx = 3, Sy = 4, Sxx = 5, Sxy = 7, m = 3: slope 9/6, intercept -1/6.
      {"least_squares", {0, 1, 2}, {0, 1, 3}, 1.5, -1.0 / 6.0},
      {"falling", {1, 2, 3, 4}, {8, 6, 4, 2}, -2, 10},
      // All points above one abscissa: no slope; the mean ordinate.
      {"one_point", {2}, {5}, 0, 5},
      {"one_abscissa", {0.1, 0.1, 0.1}, {1, 2, 3}, 0, 2},
      {"no_points", {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double slope = 99, intercept = 99;
    testing::internal::CaptureStdout();
    algorithms::linear_regression(c.x, c.y, slope, intercept);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NEAR(slope, c.slope, 1e-14);
    EXPECT_NEAR(intercept, c.intercept, 1e-14);
  }
}

TEST(Algorithms, LinearRegressionSizeMismatchWarnsAndGivesZero) {
  const Vec x = {1, 2, 3}, y = {2, 4};
  double slope = 99, intercept = 99;
  testing::internal::CaptureStdout();
  algorithms::linear_regression(x, y, slope, intercept);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " Warning, the size of the arrays in the linear interpolation requested is not the "
            "same\n");
  EXPECT_EQ(slope, 0.0);
  EXPECT_EQ(intercept, 0.0);
}

// ---------------------------------------------------------------------------
// algorithms::ourslinear_interpolation

TEST(Algorithms, OurslinearInterpolation) {
  struct Case {
    const char* name;
    Vec xt, yt;
    double x, y;
  };
  const Case cases[] = {
      // xt = (1, 2, 4), yt = (1, 4, 16).
      {"inside_first", {1, 2, 4}, {1, 4, 16}, 1.5, 2.5},
      {"inside_second", {1, 2, 4}, {1, 4, 16}, 3.0, 10},
      {"on_abscissa", {1, 2, 4}, {1, 4, 16}, 2.0, 4},
      {"below", {1, 2, 4}, {1, 4, 16}, 0.0, 1},
      {"above", {1, 2, 4}, {1, 4, 16}, 5.0, 16},
      {"one_point", {3}, {7}, -5.0, 7},
      // A falling table gives only its end values.
      {"falling_at_or_below_first", {4, 2, 1}, {16, 4, 1}, 3.0, 16},
      {"falling_above_first", {4, 2, 1}, {16, 4, 1}, 5.0, 1},
      // Repeated abscissae: the bracket always has width; the value right of
      // the step is taken at the step.
      {"repeated_at_step", {1, 2, 2, 3}, {10, 20, 25, 30}, 2.0, 25},
      {"repeated_left", {1, 2, 2, 3}, {10, 20, 25, 30}, 1.5, 15},
      {"repeated_right", {1, 2, 2, 3}, {10, 20, 25, 30}, 2.5, 27.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(algorithms::ourslinear_interpolation(c.x, c.xt, c.yt), c.y);
  }
}

// ---------------------------------------------------------------------------
// algorithms::bilinear_interpolation

// z(i, j) over xt = (0, 1, 3), yt = (10, 20, 40); rows i are xt, columns j yt.
Array<double, 2> sample_z() {
  const double rows[3][3] = {{1, 2, 4}, {3, 5, 9}, {7, 8, 20}};
  Array<double, 2> z(3, 3);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) z(i, j) = rows[i - 1][j - 1];
  }
  return z;
}

TEST(Algorithms, BilinearInterpolation) {
  const Vec xt = {0, 1, 3}, yt = {10, 20, 40};
  const Array<double, 2> z = sample_z();
  struct Case {
    const char* name;
    double x, y, expected;
  };
  const Case cases[] = {
      // Corners beyond both axes: the corner value.
      {"corner_low_low", -1, 0, 1},
      {"corner_high_high", 5, 50, 20},
      {"corner_low_high", -1, 50, 4},
      {"corner_high_low", 5, 0, 7},
      // Beyond one axis: along that edge. x below: z(1,:) at y = 30 is
      // (2 + 4) / 2; x above: z(3,:) at y = 15 is (7 + 8) / 2.
      {"edge_x_low", -1, 30, 3},
      {"edge_x_high", 5, 15, 7.5},
      // y below: z(:,1) at x = 2 is (3 + 7) / 2; y above: z(:,3) at
      // x = 0.5 is (4 + 9) / 2.
      {"edge_y_low", 2, 0, 5},
      {"edge_y_high", 0.5, 50, 6.5},
      // Interior, u = v = 0.5: the mean of the cell's four values.
      {"cell_1_1_centre", 0.5, 15, (1 + 3 + 2 + 5) / 4.0},
      {"cell_2_2_centre", 2, 30, (5 + 8 + 9 + 20) / 4.0},
      // u = 0.25, v = 0.2 in cell (1, 1): 0.6*1 + 0.2*3 + 0.15*2 + 0.05*5;
      // z(1,2) and z(2,1) weigh differently, so a transposed table shows.
      {"cell_1_1_off_centre", 0.25, 12, 1.75},
      // On the grid line x = 1: the cell to the right, u = 0.
      {"grid_line_x", 1, 30, 7},
      // On a table node.
      {"node_2_2", 1, 20, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(algorithms::bilinear_interpolation(c.x, c.y, xt, yt, z), c.expected, 1e-14);
  }
}

TEST(Algorithms, BilinearInterpolationSingleRowOrColumn) {
  // One abscissa in x: a lookup along y in z(1,:).
  Array<double, 2> row(1, 3);
  row(1, 1) = 1;
  row(1, 2) = 2;
  row(1, 3) = 4;
  EXPECT_DOUBLE_EQ(algorithms::bilinear_interpolation(9, 30, Vec{5}, Vec{10, 20, 40}, row), 3);
  // One abscissa in y: a lookup along x in z(:,1).
  Array<double, 2> column(3, 1);
  column(1, 1) = 1;
  column(2, 1) = 3;
  column(3, 1) = 7;
  EXPECT_DOUBLE_EQ(algorithms::bilinear_interpolation(2, -4, Vec{0, 1, 3}, Vec{10}, column), 5);
  // One point: its value.
  Array<double, 2> point(1, 1);
  point(1, 1) = 42;
  EXPECT_DOUBLE_EQ(algorithms::bilinear_interpolation(9, 9, Vec{5}, Vec{10}, point), 42);
}

TEST(Algorithms, BilinearInterpolationRepeatedAbscissa) {
  // xt = (0, 1, 1, 3): the value right of the repeated abscissa is taken on it.
  Array<double, 2> z(4, 2);
  const double rows[4][2] = {{0, 10}, {1, 11}, {2, 12}, {3, 13}};
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 2; ++j) z(i, j) = rows[i - 1][j - 1];
  }
  const Vec xt = {0, 1, 1, 3}, yt = {0, 10};
  EXPECT_DOUBLE_EQ(algorithms::bilinear_interpolation(1, 5, xt, yt, z), 7);      // (2 + 12) / 2
  EXPECT_DOUBLE_EQ(algorithms::bilinear_interpolation(0.5, 5, xt, yt, z), 5.5);  // (0.5 + 10.5) / 2
}

// ---------------------------------------------------------------------------
// algorithms::binary_search

TEST(Algorithms, BinarySearch) {
  struct Case {
    const char* name;
    Vec xt;
    double x;
    int ilow, ihigh;
  };
  const Vec rise = {1, 2, 3, 4, 5}, fall = {5, 4, 3, 2, 1};
  const Case cases[] = {
      {"rise_inside", rise, 2.5, 2, 3},      {"rise_on_abscissa", rise, 3.0, 3, 4},
      {"rise_below", rise, 0.0, 1, 2},       {"rise_above", rise, 9.0, 4, 5},
      {"fall_inside", fall, 3.5, 2, 3},      {"fall_on_abscissa", fall, 3.0, 2, 3},
      {"fall_above_first", fall, 9.0, 1, 2}, {"fall_below_last", fall, 0.0, 4, 5},
      {"one_point", {7}, 3.0, 1, 1},         {"rise_nan_ends", rise, nan, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int ilow = -1, ihigh = -1;
    algorithms::binary_search(c.xt, c.x, ilow, ihigh);
    EXPECT_EQ(ilow, c.ilow);
    EXPECT_EQ(ihigh, c.ihigh);
  }
}

}  // namespace
}  // namespace fimres
