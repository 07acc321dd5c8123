#include "flash/stability.hpp"

#include <cmath>
#include <limits>

#include "flash/cubic_eos.hpp"
#include "flash/flash_iteration.hpp"

namespace fimres::stability {

namespace {

using flash_variables::Fluid;

constexpr double tiny = 2.2250738585072014e-300;
constexpr double ln_absent = -115.12925464970229;  // ln 1e-50
constexpr double absent = 1e-50;
constexpr double present = 1e-48;  // feed fractions below this are absent
constexpr double one_third = 0.3333333333333333;
constexpr double nearly_one = 0.999999999999999;
constexpr double trace = 1e-15;
constexpr double stable_above = -1e-10;
constexpr double rho_cap = 4503599627370496.0;  // 2^52
constexpr int max_passes = 100;
constexpr double distinct = 1e-8;  // TPDs closer than this are the same point

void size_to(Array<double, 2>& a, int n1, int n2) {
  if (!a.allocated() || a.size(1) != n1 || a.size(2) != n2) a.allocate(n1, n2);
}

template <typename T>
void size_to(Array<T, 1>& a, int n) {
  if (!a.allocated() || a.size(1) != n) a.allocate(n);
}

// Largest |v_i|, skipping NaN entries; NaN when every entry is NaN.
double largest(const Array<double, 1>& v) {
  double e = std::numeric_limits<double>::quiet_NaN();
  for (const double x : v) {
    const double a = std::abs(x);
    if (std::isnan(a)) continue;
    if (std::isnan(e) || a > e) e = a;
  }
  return e;
}

using flash_iteration::largest_difference;

double dot(const Array<double, 1>& a, const Array<double, 1>& b) {
  double s = 0.0;
  for (int i = 1; i <= a.size(1); ++i) s += a(i) * b(i);
  return s;
}

const Array<double, 1>& feed() { return *state.composition; }

// ln phi of the composition Y/sum(Y) into state.trial.
void evaluate_trial(const Array<double, 1>& y) {
  auto& s = state;
  double sum = 0.0;
  for (const double v : y) sum += v;
  for (int i = 1; i <= y.size(1); ++i) s.ynorm(i) = y(i) / sum;
  eos::cubiceos(*s.mixture, s.ynorm, s.trial);
}

// The substitution map: Ynew_i = exp(d_i - ln phi_i(y)).
void fixed_point(const Array<double, 1>& y, Array<double, 1>& ynew) {
  evaluate_trial(y);
  const auto& d = flash_variables::state.tpdz;
  for (int i = 1; i <= y.size(1); ++i) ynew(i) = std::exp(d(i) - state.trial.lnphi(i));
}

// The substitution stage from y0: y and yprev its last two iterates; whether
// it ended on its pass limit.
void ssistability(const Array<double, 1>& y0, double& error, int& passes, Array<double, 1>& yprev,
                  Array<double, 1>& y, bool& at_limit) {
  const double tol = flash_variables::state.tolstability(1);
  fixed_point(y0, yprev);
  passes = 1;
  at_limit = false;
  for (;;) {
    fixed_point(yprev, y);
    error = largest_difference(y, yprev);
    if (error < tol) return;
    yprev = y;
    if (++passes > max_passes) {
      at_limit = true;
      return;
    }
  }
}

// Substitution from state.yprev (the first stage's last point) until two
// iterates differ by less than tol; y the last iterate, converged when it met
// tol within the pass limit.
void ssi_to_tolerance(double tol, Array<double, 1>& y, double& error, bool& converged) {
  auto& s = state;
  converged = false;
  for (int passes = 1; passes <= max_passes * 10; ++passes) {
    fixed_point(s.yprev, y);
    error = largest_difference(y, s.yprev);
    if (error < tol) {
      converged = true;
      return;
    }
    s.yprev = y;
  }
}

// Gradient with respect to alpha: Y = alpha^2/4, g_alpha_i = alpha_i g_i / 2.
void derivative_alpha(const Array<double, 1>& alpha, Array<double, 1>& g_alpha) {
  auto& s = state;
  for (int i = 1; i <= alpha.size(1); ++i) s.y(i) = 0.25 * alpha(i) * alpha(i);
  calculatetpdderivative(s.y, g_alpha);
  for (int i = 1; i <= alpha.size(1); ++i) g_alpha(i) *= 0.5 * alpha(i);
}

double tpd_alpha(const Array<double, 1>& alpha, const Array<double, 1>& g_alpha) {
  double tm = 1.0;
  for (int i = 1; i <= alpha.size(1); ++i) {
    const double y = 0.25 * alpha(i) * alpha(i);
    const double g = y < tiny ? 2.0 * g_alpha(i) * 1e50 : 2.0 * g_alpha(i) / alpha(i);
    tm += (g - 1.0) * y;
  }
  return tm;
}

// A trial is trivial when 2 tm / b is within 0.2 of 1, b = sum (Y_i - z_i) g_i.
bool trivial_ratio(double b, double tm) {
  if (std::abs(b) < tiny) b = absent;
  return std::abs(2.0 * tm / b - 1.0) < 0.2;
}

// A trial whose phase is the feed itself: the sum of (ln y_i/z_i)^2 over
// the components present below 1e-8, or no mole fraction of y = Y / sum Y
// differing from the feed's by 1e-6 on the feed's root of the cubic. At the
// trivial solution g vanishes with Y - z, so the ratio test above divides
// zero by zero and passes a trial that came back to the feed as a phase of
// its own, whose TPD of a few 1e-16 then competes with the real ones. Steam
// carrying the trace of oil of a water feed is close to the feed in every
// fraction but lies on the other root: a phase of its own.
bool same_as_feed(const Array<double, 1>& y) {
  const Array<double, 1>& z = feed();
  const int nc = y.size(1);
  double total = 0.0;
  for (int i = 1; i <= nc; ++i) total += y(i);
  if (!(total > 0.0) || !std::isfinite(total)) return false;
  double lnk2 = 0.0;
  bool same_fractions = true;
  for (int i = 1; i <= nc; ++i) {
    const double yi = y(i) / total;
    if (!(std::abs(yi - z(i)) < flash_iteration::same_phase_fraction)) same_fractions = false;
    if (z(i) > present) {
      const double l = yi > tiny ? std::log(yi / z(i)) : ln_absent;
      lnk2 += l * l;
    }
  }
  if (lnk2 < flash_iteration::same_phase_lnk2) return true;
  if (!same_fractions) return false;
  evaluate_trial(y);
  return flash_iteration::same_root_of_cubic(state.trial.z, state.feed.z);
}

bool issolutiontrivialy(const Array<double, 1>& y, const Array<double, 1>& g, double tm) {
  const Array<double, 1>& z = feed();
  double b = 0.0;
  for (int i = 1; i <= y.size(1); ++i) b += (y(i) - z(i)) * g(i);
  return trivial_ratio(b, tm) || same_as_feed(y);
}

bool issolutiontrivialalpha(const Array<double, 1>& alpha, const Array<double, 1>& g_alpha,
                            double tm) {
  const Array<double, 1>& z = feed();
  double b = 0.0;
  for (int i = 1; i <= alpha.size(1); ++i) {
    const double y = 0.25 * alpha(i) * alpha(i);
    b += (y - z(i)) * 2.0 * g_alpha(i) / alpha(i);
  }
  return trivial_ratio(b, tm);
}

enum class BfgsStop { gradient, trivial, step, limit };

// Memoryless BFGS in alpha from the two points alpha_old, alpha_new (state
// arrays), full steps, no line search.
BfgsStop solvebfgs(double tolerance, double& error, int& counter, double& tm) {
  auto& s = state;
  const int nc = s.alpha_new.size(1);
  derivative_alpha(s.alpha_old, s.g_old);
  derivative_alpha(s.alpha_new, s.g_new);
  tm = tpd_alpha(s.alpha_new, s.g_new);
  counter = 2;
  for (;;) {
    error = largest(s.g_new);
    if (error < tolerance) return BfgsStop::gradient;
    if (issolutiontrivialalpha(s.alpha_new, s.g_new, tm)) return BfgsStop::trivial;
    for (int i = 1; i <= nc; ++i) {
      s.step(i) = s.alpha_new(i) - s.alpha_old(i);
      s.change(i) = s.g_new(i) - s.g_old(i);
    }
    error = largest(s.step);
    if (error < tolerance) return BfgsStop::step;
    const double sv = dot(s.step, s.change);
    const double rho = std::abs(sv) < tiny ? rho_cap : 1.0 / sv;
    const double c1 = rho * dot(s.step, s.g_new);
    const double c2 = rho * (dot(s.step, s.g_new) - dot(s.change, s.g_new) +
                             dot(s.change, s.change) * c1);
    for (int i = 1; i <= nc; ++i) {
      s.direction(i) = s.g_new(i) + c2 * s.step(i) - c1 * s.change(i);
    }
    s.alpha_old = s.alpha_new;
    s.g_old = s.g_new;
    for (int i = 1; i <= nc; ++i) s.alpha_new(i) = s.alpha_old(i) - s.direction(i);
    derivative_alpha(s.alpha_new, s.g_new);
    tm = tpd_alpha(s.alpha_new, s.g_new);
    if (++counter > max_passes) return BfgsStop::limit;
  }
}

// The four Wilson sets: Kw, 1/Kw, and (when the array has them) Kw^(1/3) and
// its reciprocal.
void wilson_sets(Array<double, 2>& k, const Array<double, 1>& kwilson, int sets) {
  const int nc = kwilson.size(1);
  for (int i = 1; i <= nc; ++i) {
    k(i, 1) = kwilson(i);
    k(i, 2) = 1.0 / kwilson(i);
    if (sets > 2) {
      k(i, 3) = std::pow(kwilson(i), one_third);
      k(i, 4) = 1.0 / k(i, 3);
    }
  }
}

// Column `col`: a trace of every component, then nearly all of component c.
void nearly_pure(Array<double, 2>& k, int col, int c) {
  const Array<double, 1>& z = feed();
  const int nc = z.size(1);
  for (int i = 1; i <= nc; ++i) k(i, col) = z(i) * trace / (nc - 1);
  k(c, col) = nearly_one / z(c);
}

// The trial with the smallest TPD among the candidates: the first on ties; a
// NaN wins only when every candidate is NaN (then the first candidate); 0
// when there is no candidate.
template <typename Candidate>
int smallest(const Array<double, 1>& tpdy, Candidate candidate) {
  int best = 0;
  int first = 0;
  for (int k = 1; k <= tpdy.size(1); ++k) {
    if (!candidate(k)) continue;
    if (first == 0) first = k;
    if (std::isnan(tpdy(k))) continue;
    if (best == 0 || tpdy(k) < tpdy(best)) best = k;
  }
  return best != 0 ? best : first;
}

void k_column(Array<double, 2>& kout, int col, const Array<double, 2>& molenumbers, int trial) {
  const Array<double, 1>& z = feed();
  for (int i = 1; i <= z.size(1); ++i) kout(i, col) = molenumbers(i, trial) / z(i);
}

}  // namespace

void calculatetpdderivative(const Array<double, 1>& y, Array<double, 1>& g) {
  evaluate_trial(y);
  const auto& d = flash_variables::state.tpdz;
  for (int i = 1; i <= y.size(1); ++i) {
    const double ln_y = y(i) > tiny ? std::log(y(i)) : ln_absent;
    g(i) = ln_y + state.trial.lnphi(i) - d(i);
  }
}

double calculatetpd(const Array<double, 1>& y, const Array<double, 1>& g) {
  double tm = 1.0;
  for (int i = 1; i <= y.size(1); ++i) tm += (g(i) - 1.0) * y(i);
  return tm;
}

void liquidgaskvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int /*nk*/) {
  wilson_sets(k, kwilson, 2);
}

void liquidliquidgaskvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int /*nk*/) {
  wilson_sets(k, kwilson, 4);
}

void llgwaterkvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int /*nk*/) {
  wilson_sets(k, kwilson, 4);
  nearly_pure(k, 5, kwilson.size(1));
}

void llgoilwaterkvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int /*nk*/) {
  wilson_sets(k, kwilson, 4);
  const int nc = kwilson.size(1);
  const auto& mw = state.mixture->parameters.mw;
  int heaviest = 1;
  for (int i = 2; i < nc; ++i) {
    if (mw(i) > mw(heaviest)) heaviest = i;
  }
  nearly_pure(k, 5, heaviest);
  nearly_pure(k, 6, nc);
}

void calculatesixkvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int /*nk*/) {
  wilson_sets(k, kwilson, 4);
  nearly_pure(k, 5, flash_variables::state.idxheaviest);
  nearly_pure(k, 6, flash_variables::state.idxlightest);
}

void calculateallkvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int /*nk*/) {
  wilson_sets(k, kwilson, 4);
  const Array<double, 1>& z = feed();
  const int nc = z.size(1);
  for (int j = 1; j <= nc; ++j) {
    for (int i = 1; i <= nc; ++i) k(i, 4 + j) = (0.1 / (nc - 1)) / z(i);
    k(j, 4 + j) = 0.9 / z(j);
  }
}

void selecttpdoilgas(const Array<double, 2>& /*y0*/, const Array<double, 2>& molenumbers,
                     const Array<double, 1>& tpdy, Array<int, 1>& nontrivialtpd,
                     Array<double, 2>& kout, Array<double, 1>& tpd) {
  int w = smallest(tpdy, [&](int k) { return nontrivialtpd(k) != 0; });
  if (w == 0) w = 1;
  tpd(1) = tpd(2) = tpd(3) = tpdy(w);
  k_column(kout, 1, molenumbers, w);
}

void selecttpdoilgaswater(const Array<double, 2>& y0, const Array<double, 2>& molenumbers,
                          const Array<double, 1>& tpdy, Array<int, 1>& nontrivialtpd,
                          Array<double, 2>& kout, Array<double, 1>& tpd) {
  auto& s = state;
  const int nk = tpdy.size(1);
  const int nc = molenumbers.size(1);

  // The water trial, or its start point when that lies lower.
  double tw = tpdy(nk);
  bool water_start = false;
  if (tw > 0.0) {
    nontrivialtpd(nk) = 1;
    for (int i = 1; i <= nc; ++i) s.yprev(i) = y0(i, nk);
    calculatetpdderivative(s.yprev, s.g);
    const double t0 = calculatetpd(s.yprev, s.g);
    if (t0 < tw) {
      tw = t0;
      water_start = true;
    }
  }

  int i1 = smallest(tpdy, [&](int k) { return nontrivialtpd(k) != 0; });
  if (i1 == 0) i1 = 1;
  double t1 = tpdy(i1);
  int i2 = smallest(tpdy, [&](int k) { return std::abs(tpdy(k) - t1) > distinct; });
  if (i2 == 0) i2 = 1;
  const double t2 = tpdy(i2);

  int first = i1;
  int second = i2;
  const int h = flash_variables::state.idxheaviest;
  double column_sum = 0.0;
  for (int i = 1; i <= nc; ++i) column_sum += molenumbers(i, i1);
  if (t1 > 4.0 * t2 && molenumbers(h, i1) / column_sum > 0.65) {
    // Without a trial above t2 the default choice stands.
    const int i3 = smallest(tpdy, [&](int k) { return tpdy(k) > t2; });
    if (i3 != 0) {
      first = i2;
      second = i3;
      t1 = t2;
    }
  }

  k_column(kout, 1, molenumbers, first);
  k_column(kout, 2, molenumbers, second);
  const Array<double, 1>& z = feed();
  for (int i = 1; i <= nc; ++i) {
    kout(i, 3) = (water_start ? y0(i, nk) : molenumbers(i, nk)) / z(i);
  }
  tpd(1) = t1;
  tpd(2) = t2;
  tpd(3) = tw;
}

void findlocalminimatpd(const Array<double, 1>& y0, Array<double, 1>& y, double& tm,
                        bool& nontrivial, bool& converged) {
  auto& s = state;
  const double tol = flash_variables::state.tolstability(2);
  const int nc = y0.size(1);
  tm = 0.0;
  double error = 0.0;
  int passes = 0;
  bool at_limit = false;
  ssistability(y0, error, passes, s.yprev, y, at_limit);
  calculatetpdderivative(y, s.g);
  tm = calculatetpd(y, s.g);
  converged = true;
  if (issolutiontrivialy(y, s.g, tm)) {
    tm = 0.0;
    nontrivial = false;
    return;
  }
  nontrivial = true;
  if (error < tol) return;

  for (int i = 1; i <= nc; ++i) {
    s.alpha_old(i) = 2.0 * std::sqrt(s.yprev(i));
    s.alpha_new(i) = 2.0 * std::sqrt(y(i));
  }
  int counter = 0;
  const BfgsStop stop = solvebfgs(tol, error, counter, tm);
  if (stop == BfgsStop::trivial) {
    y = feed();
    tm = 0.0;
    nontrivial = false;
    return;
  }
  for (int i = 1; i <= nc; ++i) y(i) = 0.25 * s.alpha_new(i) * s.alpha_new(i);
  if (same_as_feed(y)) {
    y = feed();
    tm = 0.0;
    nontrivial = false;
    return;
  }
  // A stage that ran out of passes: the quasi-Newton one, or the
  // substitution one, after which the quasi-Newton stage cannot move.
  converged = !(stop == BfgsStop::limit || (stop == BfgsStop::step && at_limit));
  if (!converged) {
    // The quasi-Newton stage takes full steps without a line search and can
    // wander without end on a flat TPD surface (far from its minimum after
    // all its passes). Substitution, which only descends, takes over from the
    // first stage's point to the tight tolerance.
    ssi_to_tolerance(tol, y, error, converged);
    calculatetpdderivative(y, s.g);
    tm = calculatetpd(y, s.g);
    if (issolutiontrivialy(y, s.g, tm)) {
      tm = 0.0;
      nontrivial = false;
      converged = true;
    }
  }
}

void checkstability(Fluid& fluid, Array<double, 1>& z, flash_variables::Stabilityresults& result) {
  auto& s = state;
  auto& fv = flash_variables::state;
  const int nc = z.size(1);
  const int nk = fv.numberofkvalues;
  s.mixture = &fluid;
  s.composition = &z;
  for (double& v : z) {
    if (v < present) v = absent;
  }

  for (auto* a : {&s.ystart, &s.yfinal, &s.y, &s.yprev, &s.ynorm, &s.g, &s.alpha_old, &s.alpha_new, &s.g_old, &s.g_new,
                  &s.step, &s.change, &s.direction}) {
    size_to(*a, nc);
  }
  size_to(s.kvalues, nc, nk);
  size_to(s.y0, nc, nk);
  size_to(s.kout, nc, 3);
  size_to(s.tpd, 3);
  size_to(fv.tpdz, nc);
  size_to(fv.initialkvalues, nc, nk);
  size_to(fv.molenumbers, nc, nk);
  size_to(fv.tpdy, nk);
  size_to(fv.nontrivialtpd, nk);

  eos::cubiceos(fluid, z, s.feed);
  for (int i = 1; i <= nc; ++i) fv.tpdz(i) = std::log(z(i)) + s.feed.lnphi(i);

  s.kvalues.fill(0.0);
  fv.calculateinitialkvalues(s.kvalues, fluid.properties.kwilson, nk);
  fv.initialkvalues = s.kvalues;
  for (int k = 1; k <= nk; ++k) {
    for (int i = 1; i <= nc; ++i) s.y0(i, k) = z(i) > present ? z(i) * s.kvalues(i, k) : 0.0;
  }

  result.converged = true;
  Array<double, 1>& ystart = s.ystart;
  Array<double, 1>& yfinal = s.yfinal;
  for (int k = 1; k <= nk; ++k) {
    for (int i = 1; i <= nc; ++i) ystart(i) = s.y0(i, k);
    double tm = 0.0;
    bool nontrivial = false, converged = true;
    findlocalminimatpd(ystart, yfinal, tm, nontrivial, converged);
    for (int i = 1; i <= nc; ++i) fv.molenumbers(i, k) = yfinal(i);
    fv.tpdy(k) = tm;
    fv.nontrivialtpd(k) = nontrivial ? 1 : 0;
    if (!converged) result.converged = false;
  }

  s.kout.fill(0.0);
  fv.selectcorrecttpd(s.y0, fv.molenumbers, fv.tpdy, fv.nontrivialtpd, s.kout, s.tpd);

  for (auto* a : {&result.kvalue1, &result.kvalue2, &result.kvalue3}) size_to(*a, nc);
  for (int i = 1; i <= nc; ++i) {
    result.kvalue1(i) = s.kout(i, 1);
    result.kvalue2(i) = s.kout(i, 2);
    result.kvalue3(i) = s.kout(i, 3);
  }
  result.tpd1 = s.tpd(1);
  result.tpd2 = s.tpd(3);
  result.tpd3 = s.tpd(2);
  result.stable = s.tpd(1) > stable_above;  // a NaN TPD is unstable
  s.mixture = nullptr;
  s.composition = nullptr;
}

}  // namespace fimres::stability
