/*
 * Finds the temperature at which a feed reaches a target molar enthalpy by driving H - H* to zero.
 * An objective moves the shared fluid to a trial temperature, obtains or reuses a phase split in
 * `phasesplit`, and returns the residual; the secant and Muller searches see nothing but that
 * number and the shared flag that stops them. Before any objective runs, `mixture` and
 * `globalenthalpy` must be set, and the fluid must hold its pressure and feed. The fallback steps
 * also need a current `inverseslope`.
 */
#include "flash/isenthalpic_functions.hpp"

#include <cmath>

#include "flash/enthalpy.hpp"
#include "flash/fluid_setup.hpp"
#include "flash/isothermal_flash.hpp"
#include "flash/iteration_functions.hpp"
#include "flash/numerical_functions.hpp"
#include "flash/system_enthalpy.hpp"

namespace fimres::flash {

namespace {

using flash_variables::Flashresults;
using flash_variables::Fluid;
using iteration::Singlesolver;

constexpr double t_low = isenthalpic_lowest_temperature;    // K, lower end of the searched range
constexpr double t_high = isenthalpic_highest_temperature;  // K, upper end
constexpr double t_fallback = 450.0;
constexpr double first_tolerance = 1e-8;  // |R(t0)| that needs no search, J/mol
constexpr double tolerance = 1e-10;       // J/mol, and K between two iterates
constexpr int secant_limit = 50;
constexpr int muller_limit = 100;
constexpr double tiny = 2.2250738585072014e-300;

// Working values kept between evaluations.
struct Work {
  Array<double, 1> hphase = Array<double, 1>(3);
  Array<double, 1> feed;
  Flashresults scratch;
};
Work work;

bool outside(double t) {
  return t < t_low || t > t_high;
}

// The split record sized for the fluid and cleared.
void clear_split(Flashresults& split, int nc) {
  if (split.x.allocated() && split.x.size(1) != nc) split = Flashresults{};
  flash_variables::initializeflashresults(split, nc);
  // The flash routes combine their own verdict into this flag with a logical and, so it has to
  // start true.
  split.converged = true;
}

// The full flash of the fluid's feed at (t, fluid pressure) into `split`.
void full_flash(Fluid& fluid, double t, Flashresults& split) {
  clear_split(split, fluid.parameters.nc);
  // The flash writes the normalised feed into fluid.z, so it is given a copy as input rather than
  // the array it overwrites.
  work.feed = fluid.z;
  isothermalflash(t, fluid.state.pressure, work.feed, fluid, split);
}

}  // namespace

double enthalpyresidual(Fluid& fluid, double t, const Flashresults& split) {
  double h = 0.0;
  phase_properties::calculatesystementhalpy(fluid, t, split.x, split.beta, work.hphase, h);
  return h - globalenthalpy;
}

double isenthalpicoffull(double temperature) {
  Fluid& fluid = *mixture;
  full_flash(fluid, temperature, phasesplit);
  return enthalpyresidual(fluid, temperature, phasesplit);
}

double isenthalpicoffreewater(double temperature) {
  Fluid& fluid = *mixture;
  const int nc = fluid.parameters.nc;
  const double p = fluid.state.pressure;
  // The state moves first because the K-values copied below are read from the fluid's properties
  // at this temperature.
  flash_variables::updatefluidstate(fluid, {temperature, p});
  const auto& prop = fluid.properties;
  onephasestability.kvalue3 = prop.kwater;
  onephasestability.kvalue1 = prop.kwilson;
  // Water's K is (T/Tc)/(p/pc): 1 at the critical point, 0.5 at half of Tc and p = pc.
  onephasestability.kvalue1(nc) =
      temperature * fluid.parameters.pc(nc) / (p * fluid.parameters.tc(nc));
  clear_split(phasesplit, nc);
  solvemultiphasefreewaterflash(fluid, onephasestability, phasesplit);
  return enthalpyresidual(fluid, temperature, phasesplit);
}

// No flash runs here, so `phasesplit` must already hold the wanted split; its compositions and
// fractions stay fixed while T varies.
double isenthalpicofonephase(double temperature) {
  Fluid& fluid = *mixture;
  flash_variables::updatefluidstate(fluid, {temperature, fluid.state.pressure});
  return enthalpyresidual(fluid, temperature, phasesplit);
}

Singlesolver solveisenthalpicof(double t0, flash_variables::Isenthalpicof objective) {
  Singlesolver s;
  s.maxiterations = secant_limit;
  s.tolerance = tolerance;
  double f0 = objective(t0);
  if (std::abs(f0) <= first_tolerance) {
    s.iteration = 1;
    s.error = std::abs(f0);
    s.converged = true;
    s.x = t0;
    s.fx = f0;
    return s;
  }

  // First step by the heat capacity of the split just evaluated.
  const double cp = phase_properties::calculatecpmx(t0, mixture->parameters.cp, phasesplit);
  // A Newton step: a residual of 750 J/mol with cp = 75 J/(mol K) moves 300 K to 290 K. If it
  // leaves the range the inverse slope is tried, then the fixed 450 K.
  double t1 = t0 - f0 / cp;
  if (outside(t1)) t1 = t0 - inverseslope * f0;
  if (outside(t1)) t1 = t_fallback;

  int i = 2;
  for (;;) {
    double f1 = objective(t1);
    // The flag can go up during the evaluation just made, so it is tested before the convergence
    // check can accept the point.
    if (bandbracketed) {
      s.x = t1;
      s.xold = t0;
      s.fx = f1;
      s.fxold = f0;
      s.error = std::abs(f1);
      break;
    }
    // NaN passes every range test below as false, so the count is pushed over the limit to end the
    // loop in this pass.
    if (std::isnan(f1)) i = 2 * secant_limit;
    s.error = std::abs(f1);
    s.fx = f1;
    s.fxold = f0;
    iterative_class::checkconvergence(s);
    if (s.converged) {
      s.x = t1;
      s.xold = t0;
      break;
    }
    // With -200 J/mol at 300 K and 50 J/mol at 310 K, the next point is 310 - 10 * 50 / 250 = 308
    // K.
    double t2 = t1 - (t1 - t0) * f1 / (f1 - f0);
    if (outside(t2)) t2 = t1 - inverseslope * f1;
    // A negative temperature cannot be evaluated, so the search ends on t1, the last point that
    // was.
    if (t2 < 0.0) {
      s.x = t1;
      s.xold = t0;
      break;
    }
    // Accepted on step size: x is the new point, while fx remains the residual at t1.
    if (std::abs(t1 - t2) < tolerance) {
      s.converged = true;
      s.x = t2;
      s.xold = t1;
      break;
    }
    ++i;
    f0 = f1;
    t0 = t1;
    t1 = t2;
    if (i >= secant_limit) {
      s.x = t2;  // not evaluated
      s.xold = t1;
      break;
    }
  }
  s.iteration = i;
  return s;
}

Singlesolver solveisenthalpicofmullermethod() {
  const flash_variables::Isenthalpicof f = flash_variables::state.isenthalpicof;
  using iteration_functions::signum;
  int i = 1;
  double t1 = t_low, t2 = t_high, t3 = 0.5 * (t_low + t_high);
  // The end residuals are not evaluated here; they must belong to the current feed, pressure and
  // target.
  double f1 = endpointresiduals[0], f2 = endpointresiduals[1];
  double f3 = f(t3);

  // Bracketing: keep the pair whose residuals change sign, else pull both
  // ends halfway in and place the third point by the inverse slope.
  for (int pass = 1; pass <= 3; ++pass) {
    const int s1 = signum(f1), s2 = signum(f2), s3 = signum(f3);
    // If the sign changes between 550 and 1000 K, the points become 1000, 550 and 775 K; t1 and t2
    // need not be in ascending order.
    if (s2 * s3 < 0) {
      t1 = t2;
      f1 = f2;
      t2 = t3;
      f2 = f3;
      t3 = 0.5 * (t1 + t2);
    } else if (s1 * s3 < 0) {
      t2 = t3;
      f2 = f3;
      t3 = 0.5 * (t1 + t2);
    } else {
      // Without a sign change, 100, 1000 and 550 K give new ends at 325 and 775 K, both of which
      // need a fresh evaluation.
      t1 = 0.5 * (t1 + t3);
      t2 = 0.5 * (t2 + t3);
      f1 = f(t1);
      f2 = f(t2);
      t3 = t1 - inverseslope * f1;
    }
    f3 = f(t3);
    if (std::abs(f3) < tolerance || bandbracketed) break;
    ++i;
  }
  // The end with the smaller residual becomes t2, so t1, the first point dropped below, is the
  // poorer one.
  if (std::abs(f2) > std::abs(f1)) {
    std::swap(t1, t2);
    std::swap(f1, f2);
  }

  // Muller's method on the last three points.
  for (;;) {
    // Stopping here also keeps the divided difference d23 from dividing by zero.
    if (std::abs(t2 - t3) < tolerance) break;
    double h13 = t1 - t3;
    double h12 = t1 - t2;
    if (std::abs(h13) < tiny) h13 = std::copysign(1e-10, h13);
    if (std::abs(h12) < tiny) h12 = std::copysign(1e-10, h12);
    const double d23 = (f2 - f3) / (t2 - t3);
    const double d13 = (f1 - f3) / h13;
    const double d12 = (f1 - f2) / h12;
    const double b = d23 + d13 - d12;
    const double a = (d13 - d23) / h13;
    // Without a positive discriminant q is 2b and stays the denominator, so the step is the linear
    // -f3/b: f3 = 50 and b = 5 give -10 K.
    const double q = b * b > 4.0 * a * f3 ? b + std::sqrt(b * b - 4.0 * a * f3) : 2.0 * b;
    const double denominator = std::abs(q) < std::abs(b - q) ? b - q : q;
    double t_new = t3 - 2.0 * f3 / denominator;
    if (outside(t_new)) t_new = t3 - inverseslope * f2;
    t1 = t2;
    t2 = t3;
    t3 = t_new;
    f1 = f2;
    f2 = f3;
    f3 = f(t_new);
    if (std::abs(f3) < tolerance) break;
    ++i;
    // The count i carries on from the bracketing passes, so both stages share the limit of 100.
    if (i == muller_limit || bandbracketed) break;
  }

  Singlesolver s;
  s.iteration = i;
  s.maxiterations = muller_limit;
  s.tolerance = first_tolerance;
  s.error = f3;
  s.fx = f3;
  s.fxold = f2;
  s.x = t3;
  s.xold = t2;
  // Stopping on coinciding points also counts as converged, whatever residual fx holds.
  s.converged = i <= muller_limit - 1 && !bandbracketed;
  return s;
}

void calculateinverseslope(Fluid& fluid, const std::array<double, 2>& t, bool fixed_split,
                           double& slope, std::array<double, 2>& r) {
  for (int k = 0; k < 2; ++k) {
    if (fixed_split) {
      flash_variables::updatefluidstate(fluid, {t[k], fluid.state.pressure});
      r[k] = enthalpyresidual(fluid, t[k], phasesplit);
    } else {
      // The flash goes into the scratch record so that `phasesplit` keeps the split of the last
      // objective evaluation.
      full_flash(fluid, t[k], work.scratch);
      r[k] = enthalpyresidual(fluid, t[k], work.scratch);
    }
  }
  // Residuals of -40000 and 50000 J/mol at 100 and 1000 K give 0.01 K mol/J, so a 500 J/mol
  // residual means a 5 K step. The fluid is left at t[1].
  slope = (t[1] - t[0]) / (r[1] - r[0]);
}

}  // namespace fimres::flash
