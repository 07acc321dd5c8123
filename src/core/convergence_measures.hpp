// Convergence measures of the Newton iteration and the tolerance records
// that bind a measure to a variable group.
//
// Each measure turns the vectors of one Newton iteration into one number.
// The driver computes all seven for the whole main system after every update;
// the models test each of their variable groups (pressures, component moles,
// bottom-hole pressures, heat, species) with a Tolvariable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fimres {

// A read-only 1-based view of every stride-th entry of a vector, so a model
// can hand the measure one variable group (for example the pressure of every
// block, stride neq) without copying.
struct StridedView {
  const double* data = nullptr;
  int size = 0;    // number of entries in the view
  int stride = 1;  // distance between consecutive entries in `data`

  double operator()(int i) const { return data[static_cast<std::ptrdiff_t>(i - 1) * stride]; }
};

// Argument order of every measure: Newton step dx, unknowns after the update
// x, residual before the update r, residual of the first iteration r1,
// residual of the previous iteration rprev, residual two iterations back rpp,
// and the caller's count n (read by no measure). Returns the measure.
using Measure = double (*)(const StridedView& dx, const StridedView& x, const StridedView& r,
                           const StridedView& r1, const StridedView& rprev,
                           const StridedView& rpp, int n);

double abstol(const StridedView& dx, const StridedView& x, const StridedView& r,
              const StridedView& r1, const StridedView& rprev, const StridedView& rpp, int n);
double dxtol(const StridedView& dx, const StridedView& x, const StridedView& r,
             const StridedView& r1, const StridedView& rprev, const StridedView& rpp, int n);
double inftol(const StridedView& dx, const StridedView& x, const StridedView& r,
              const StridedView& r1, const StridedView& rprev, const StridedView& rpp, int n);
double iutol(const StridedView& dx, const StridedView& x, const StridedView& r,
             const StridedView& r1, const StridedView& rprev, const StridedView& rpp, int n);
double reltol(const StridedView& dx, const StridedView& x, const StridedView& r,
              const StridedView& r1, const StridedView& rprev, const StridedView& rpp, int n);
double rxtol(const StridedView& dx, const StridedView& x, const StridedView& r,
             const StridedView& r1, const StridedView& rprev, const StridedView& rpp, int n);
double stol(const StridedView& dx, const StridedView& x, const StridedView& r,
            const StridedView& r1, const StridedView& rprev, const StridedView& rpp, int n);

// The measure bound to a kind name ("ABSTOL", "DXTOL", "INFTOL", "IUTOL",
// "RELTOL", "RXTOL", "STOL", trailing blanks ignored), or nullptr for any
// other name.
Measure measure_of_kind(std::string_view kind);

// The measure a run reports as `error` for the tolerance kind `typetol`:
// the measure of that kind, dxtol for any other value (an unset one too).
Measure reported_measure(std::string_view typetol);

// Tolerance record of one variable group: the group passes when its measure
// is at most `value`.
struct Tolvariable {
  std::string kind;          // kind name, 20 characters blank-padded
  double value = 0.0;        // threshold of the group
  Measure measure = nullptr; // measure bound to `kind`
};

}  // namespace fimres
