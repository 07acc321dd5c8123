// Convergence measures of the Newton iteration and the tolerance records
// that bind a measure to a variable group.
//
// Each measure turns the vectors of one Newton iteration into one number.
// The driver computes all seven for the whole main system after every update;
// the models test each of their variable groups (pressures, component moles,
// bottom-hole pressures, heat, species) with a Tolvariable.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace fimres {

// One process's part of a reduction over the entries it takes of a vector
// that the processes share out, and its merge with a later process's part.
// The largest magnitude passes over entries that are not a number:
struct MaxPart {
  double largest = -std::numeric_limits<double>::max();
  bool any_number = false;  // some entry was a number

  void add(double a) {
    if (std::isnan(a)) return;
    any_number = true;
    largest = std::max(largest, std::abs(a));
  }
  void merge(const MaxPart& later) {
    largest = std::max(largest, later.largest);
    any_number = any_number || later.any_number;
  }
};
// The Euclidean norm is kept as scale·sqrt(sum), scale the largest
// magnitude seen (at least 1), so that no square overflows:
struct NormPart {
  double scale = 1.0;
  double sum = 0.0;

  void add(double a) {
    if (a == 0.0) return;
    const double abs_a = std::abs(a);
    if (scale < abs_a) {
      const double ratio = scale / a;
      sum = 1.0 + sum * ratio * ratio;
      scale = abs_a;
    } else {
      const double ratio = a / scale;
      sum += ratio * ratio;
    }
  }
  void merge(const NormPart& later) {
    const double larger = std::max(scale, later.scale);
    auto rescaled = [larger](const NormPart& p) {
      const double ratio = p.scale == larger ? 1.0 : p.scale / larger;
      return p.sum * ratio * ratio;
    };
    sum = rescaled(*this) + rescaled(later);
    scale = larger;
  }
  double norm() const { return scale * std::sqrt(sum); }
};

// How one process's part over a shared vector meets the other processes'
// parts: every process gets the whole vector's part.
struct ProcessParts {
  MaxPart (*largest)(const MaxPart& mine) = nullptr;
  NormPart (*norm)(const NormPart& mine) = nullptr;
};

// A read-only 1-based view of every stride-th entry of a vector, so a model
// can hand the measure one variable group (for example the pressure of every
// block, stride neq) without copying. When the processes share out the
// vector's entries, `taken` marks the entries this process takes (laid out
// as `data`) and `parts` combines the processes' parts; a measure over the
// view is then collective, the same number on every process.
// `taken_runs`, where given, lists the same entries as runs of consecutive
// rows of the underlying vector (pairs first, last, ascending; entry 1 lies
// at row `first_row`), so that a loop over them visits the taken entries
// alone instead of testing every entry.
struct StridedView {
  const double* data = nullptr;
  int size = 0;    // number of entries in the view
  int stride = 1;  // distance between consecutive entries in `data`
  const char* taken = nullptr;  // null: this process takes every entry alone
  const ProcessParts* parts = nullptr;
  const std::vector<int>* taken_runs = nullptr;
  int first_row = 1;

  double operator()(int i) const { return data[static_cast<std::ptrdiff_t>(i - 1) * stride]; }
  bool takes(int i) const {
    return taken == nullptr || taken[static_cast<std::ptrdiff_t>(i - 1) * stride] != 0;
  }
  // visit(i) for every entry i this process takes, in ascending order.
  template <typename Visit>
  void for_each_taken(Visit visit) const {
    if (taken_runs == nullptr) {
      for (int i = 1; i <= size; ++i) {
        if (takes(i)) visit(i);
      }
      return;
    }
    const std::vector<int>& runs = *taken_runs;
    for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
      // The entries whose rows first_row + (i − 1)·stride lie in the run.
      const long long from = runs[r] - first_row;
      const long long to = runs[r + 1] - first_row;
      if (to < 0) continue;
      const long long first = from <= 0 ? 1 : (from + stride - 1) / stride + 1;
      const long long last = std::min<long long>(size, to / stride + 1);
      for (long long i = first; i <= last; ++i) visit(static_cast<int>(i));
      if (last >= size) return;
    }
  }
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

// One conserved quantity's account over a time step, in the model's own
// units (mol, J, surface m3): what the wells and sources brought in and took
// out, and the change of the amount in place. A step is accepted only when
// the change equals the net inflow within a small share of what moved: the
// miss |change - (in + out)| may be at most 1e-3 of the throughput in + |out|,
// and never less than a floor no trace can set, 1e-9 of the reservoir's
// whole content (every quantity's amount in place, in a common measure,
// expressed in this quantity's unit; at least its own amount in place), so
// that a quantity present only in traces never fails a step the others
// pass (DECISIONS 65); a miss below `floor` (the model's "none", rounding)
// always closes. A miss that is not a number never closes.
struct StepBalance {
  double in = 0.0;        // entered during the step, >= 0
  double out = 0.0;       // left during the step, <= 0
  double change = 0.0;    // in place at the end of the step minus at its start
  double in_place = 0.0;  // in place at the end of the step
  double floor = 0.0;     // an amount below this is rounding
  double content = 0.0;   // the reservoir's whole content in this quantity's unit

  static constexpr double throughput_share = 1e-3;
  static constexpr double in_place_share = 1e-9;

  double miss() const { return std::abs(change - (in + out)); }
  double throughput() const { return in - out; }
  double whole_content() const { return std::fmax(std::abs(in_place), content); }
  // True when the reservoir's content, not the throughput, sets the bound.
  bool judged_in_place() const {
    return throughput_share * throughput() < in_place_share * whole_content();
  }
  double allowed() const {
    const double bound = judged_in_place() ? in_place_share * whole_content()
                                           : throughput_share * throughput();
    return std::fmax(bound, floor);
  }
  bool closes() const { return miss() <= allowed(); }
  // The miss as a share of its bound: at most 1 when it closes (the floor
  // aside).
  double share() const {
    const double bound = allowed();
    return bound > 0.0 ? miss() / bound : miss();
  }
};

// The verdict of a model's balance test: the quantity that does not close
// (the one of largest share when several do not), with its account.
struct BalanceVerdict {
  bool closes = true;
  std::string quantity;  // e.g. "component C1", "energy", "oil"
  StepBalance balance;
};

// Keeps in `verdict` the worse of itself and the account of `quantity`.
void judge_balance(BalanceVerdict& verdict, std::string_view quantity, const StepBalance& balance);

// The verdict in words for a cut line or a failure text: "the balance of
// component C1 misses by 2.9E-02 of the step's throughput".
std::string balance_text(const BalanceVerdict& verdict);

// The saturations of an iterate against their bounds (DECISIONS 38): an
// iterate with a saturation outside [-margin, 1 + margin] in any block is no
// solution. The verdict keeps the saturation furthest outside (one that is
// not a number counts as the furthest; of equals, the first in block and
// phase order), with its block and phase.
struct SaturationVerdict {
  static constexpr double margin = 1e-6;
  bool inside = true;
  int block = 0;  // active block number
  int phase = 0;  // 1 oil, 2 gas, 3 water
  double value = 0.0;

  // Judges saturation s of phase p (1 oil, 2 gas, 3 water) in active block b;
  // the blocks come in block order.
  void judge(int b, int p, double s);
  // Takes in the verdict of other blocks (another process's).
  void merge(const SaturationVerdict& other);
  // "oil", "gas", "water".
  std::string_view phase_name() const;
};

}  // namespace fimres
