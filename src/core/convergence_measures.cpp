// The seven convergence measures and the binding of kind names to them.
//
// Two reductions serve every measure: the largest absolute entry, which
// passes over entries that are not a number, and the Euclidean norm, scaled
// as it is summed so that entries near the overflow limit do not overflow.
// Differences are taken entry by entry over the extent of the first vector.
#include "core/convergence_measures.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/fortran_format.hpp"
#include "common/text.hpp"

namespace fimres {

namespace {

// Largest |entry(i)|, i = 1..n. Entries that are not a number are passed
// over; when every entry is one the result is not a number. An empty vector
// gives the most negative double, which passes any threshold.
template <typename Entry>
double max_abs(int n, Entry entry) {
  double result = -std::numeric_limits<double>::max();
  bool any_number = false;
  for (int i = 1; i <= n; ++i) {
    const double a = entry(i);
    if (std::isnan(a)) continue;
    any_number = true;
    result = std::max(result, std::abs(a));
  }
  if (n > 0 && !any_number) return std::numeric_limits<double>::quiet_NaN();
  return result;
}

// Euclidean norm of entry(i), i = 1..n, kept as scale * sqrt(sum) with
// scale the largest magnitude seen so far, so no square overflows. An entry
// that is not a number makes the norm not a number; an empty vector gives 0.
template <typename Entry>
double norm2(int n, Entry entry) {
  double scale = 1.0;
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double a = entry(i);
    if (a == 0.0) continue;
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
  return scale * std::sqrt(sum);
}

double max_abs(const StridedView& v) {
  return max_abs(v.size, [&](int i) { return v(i); });
}

double norm2(const StridedView& v) {
  return norm2(v.size, [&](int i) { return v(i); });
}

// a - b entry by entry, over the extent of a.
auto difference(const StridedView& a, const StridedView& b) {
  return [&a, &b](int i) { return a(i) - b(i); };
}

}  // namespace

double abstol(const StridedView&, const StridedView&, const StridedView& r, const StridedView&,
              const StridedView&, const StridedView&, int) {
  return norm2(r);
}

double dxtol(const StridedView& dx, const StridedView&, const StridedView&, const StridedView&,
             const StridedView&, const StridedView&, int) {
  return max_abs(dx);
}

double inftol(const StridedView&, const StridedView&, const StridedView& r, const StridedView&,
              const StridedView&, const StridedView&, int) {
  return max_abs(r);
}

double iutol(const StridedView&, const StridedView&, const StridedView& r, const StridedView&,
             const StridedView& rprev, const StridedView&, int) {
  return max_abs(r.size, difference(r, rprev));
}

double reltol(const StridedView&, const StridedView&, const StridedView& r, const StridedView& r1,
              const StridedView&, const StridedView&, int) {
  return norm2(r) / norm2(r1);
}

double rxtol(const StridedView& dx, const StridedView& x, const StridedView&, const StridedView&,
             const StridedView&, const StridedView&, int) {
  return norm2(dx) / norm2(x);
}

double stol(const StridedView&, const StridedView&, const StridedView& r, const StridedView&,
            const StridedView& rprev, const StridedView& rpp, int) {
  return norm2(r.size, difference(r, rprev)) / norm2(rprev.size, difference(rprev, rpp));
}

Measure measure_of_kind(std::string_view kind) {
  struct Binding {
    std::string_view kind;
    Measure measure;
  };
  static constexpr Binding bindings[] = {
      {"ABSTOL", abstol}, {"DXTOL", dxtol}, {"INFTOL", inftol}, {"IUTOL", iutol},
      {"RELTOL", reltol}, {"RXTOL", rxtol}, {"STOL", stol},
  };
  for (const Binding& b : bindings) {
    if (keyword_is(kind, b.kind)) return b.measure;
  }
  return nullptr;
}

Measure reported_measure(std::string_view typetol) {
  const Measure m = measure_of_kind(typetol);
  return m != nullptr ? m : dxtol;
}

void judge_balance(BalanceVerdict& verdict, std::string_view quantity, const StepBalance& balance) {
  if (balance.closes()) return;
  const double share = balance.share();
  const double worst = verdict.closes ? -1.0 : verdict.balance.share();
  // A share that is not a number counts as the worst.
  if (std::isnan(worst) || (!std::isnan(share) && share <= worst)) return;
  verdict.closes = false;
  verdict.quantity = std::string(quantity);
  verdict.balance = balance;
}

std::string balance_text(const BalanceVerdict& verdict) {
  if (verdict.closes) return {};
  const StepBalance& b = verdict.balance;
  auto number = [](double v) { return std::string(trim(ff::edit_es(v, 12, 2))); };
  const bool by_throughput = !b.judged_in_place();
  if (b.throughput() == 0.0 && b.in_place == 0.0) {
    return "the balance of " + verdict.quantity + " misses by " + number(b.miss()) +
           " with nothing in place and nothing moved";
  }
  const std::string share = by_throughput
                                ? number(b.miss() / b.throughput()) + " of the step's throughput"
                                : number(b.miss() / std::abs(b.in_place)) + " of the amount in place";
  return "the balance of " + verdict.quantity + " misses by " + share + " (" + number(b.miss()) +
         " against " + number(b.allowed()) + " allowed)";
}

namespace {

// How far s lies outside [0, 1]; infinite for a value that is not a number.
double outside_by(double s) {
  if (std::isnan(s)) return std::numeric_limits<double>::infinity();
  return s < 0.0 ? -s : s - 1.0;
}

}  // namespace

void SaturationVerdict::judge(int b, std::string_view phase_name, double s) {
  if (s >= -margin && s <= 1.0 + margin) return;
  if (!inside && !(outside_by(s) > outside_by(value))) return;
  inside = false;
  block = b;
  phase = std::string(phase_name);
  value = s;
}

}  // namespace fimres
