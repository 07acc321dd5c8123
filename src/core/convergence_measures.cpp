// The seven convergence measures and the binding of kind names to them.
//
// Two reductions serve every measure: the largest absolute entry, which
// passes over entries that are not a number, and the Euclidean norm, scaled
// as it is summed so that entries near the overflow limit do not overflow
// (MaxPart, NormPart). Differences are taken entry by entry over the extent
// of the first vector. Over a vector the processes share out, each process
// reduces the entries it takes and the parts are merged in rank order: the
// largest entry is the one-process result exactly, a norm to its rounding.
#include "core/convergence_measures.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/fortran_format.hpp"
#include "common/text.hpp"

namespace fimres {

namespace {

// Largest |entry(i)| over the entries of `shape` this process takes,
// combined with the other processes' where they share the vector. Entries
// that are not a number are passed over; when every entry is one the result
// is not a number. An empty vector gives the most negative double, which
// passes any threshold.
template <typename Entry>
double max_abs(const StridedView& shape, Entry entry) {
  MaxPart part;
  shape.for_each_taken([&](int i) { part.add(entry(i)); });
  if (shape.parts != nullptr) part = shape.parts->largest(part);
  if (shape.size > 0 && !part.any_number) return std::numeric_limits<double>::quiet_NaN();
  return part.largest;
}

// Euclidean norm of entry(i) over the entries of `shape` this process takes,
// combined likewise. An entry that is not a number makes the norm not a
// number; an empty vector gives 0.
template <typename Entry>
double norm2(const StridedView& shape, Entry entry) {
  NormPart part;
  shape.for_each_taken([&](int i) { part.add(entry(i)); });
  if (shape.parts != nullptr) part = shape.parts->norm(part);
  return part.norm();
}

double max_abs(const StridedView& v) {
  return max_abs(v, [&](int i) { return v(i); });
}

double norm2(const StridedView& v) {
  return norm2(v, [&](int i) { return v(i); });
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
  return max_abs(r, difference(r, rprev));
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
  return norm2(r, difference(r, rprev)) / norm2(rprev, difference(rprev, rpp));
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
  auto number = [](double v) { return ff::scientific(v, 2); };
  const bool by_throughput = !b.judged_in_place();
  if (b.throughput() == 0.0 && b.whole_content() == 0.0) {
    return "the balance of " + verdict.quantity + " misses by " + number(b.miss()) +
           " with nothing in place and nothing moved";
  }
  const bool whole = b.content > std::abs(b.in_place);
  const std::string share =
      by_throughput ? number(b.miss() / b.throughput()) + " of the step's throughput"
      : whole       ? number(b.miss() / b.whole_content()) + " of the reservoir's whole content"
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

void SaturationVerdict::judge(int b, int p, double s) {
  if (s >= -margin && s <= 1.0 + margin) return;
  if (!inside && !(outside_by(s) > outside_by(value))) return;
  inside = false;
  block = b;
  phase = p;
  value = s;
}

void SaturationVerdict::merge(const SaturationVerdict& other) {
  if (other.inside) return;
  if (!inside) {
    const double mine = outside_by(value), theirs = outside_by(other.value);
    if (!(theirs > mine) && !(theirs == mine && other.block < block)) return;
  }
  *this = other;
}

std::string_view SaturationVerdict::phase_name() const {
  constexpr std::string_view names[] = {"oil", "gas", "water"};
  return phase >= 1 && phase <= 3 ? names[phase - 1] : std::string_view{};
}

}  // namespace fimres
