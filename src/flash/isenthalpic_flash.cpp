#include "flash/isenthalpic_flash.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "flash/enthalpy.hpp"
#include "flash/flash_entry.hpp"
#include "flash/fluid_setup.hpp"
#include "flash/isenthalpic_functions.hpp"
#include "flash/isothermal_flash.hpp"
#include "flash/phase_properties.hpp"
#include "flash/stability.hpp"
#include "flash/system_enthalpy.hpp"
#include "flash/water_saturation.hpp"

namespace fimres::flash {

namespace {

using flash_variables::Flashresults;
using flash_variables::Fluid;
using flash_variables::Phaseresults;
using iteration::Singlesolver;

constexpr double tiny = 2.2250738585072014e-300;
constexpr double t_low =
    isenthalpic_lowest_temperature;  // K, below this a one-phase answer is refused
constexpr double t_high = isenthalpic_highest_temperature;  // K
constexpr double secant_from = 300.0;     // K, the secant search's range starts here
constexpr double secant_to = 1000.0;      // K
constexpr double pure_water_band = 1e-8;  // |z_water - 1| of a pure-water feed
constexpr double near_target = 0.2;       // |R/H*| below which a failed search is retried
constexpr double trace = 1e-15;           // trial fraction of each non-water component
constexpr double water_mw = 18.015;       // g/mol
constexpr double aqueous_water = 0.95;    // water fraction of an aqueous phase
constexpr double tolerance = 1e-10;       // J/mol, the searches' tolerance
constexpr double near_band = 1e-6;        // |R/H*| a converged search leaves at most

constexpr double absent_share = 1e-50;      // fraction of a component left out of pure water
constexpr int band_limit = 200;             // evaluations of the bracketing search
// K, 2^-24 (1e-10 of 600 K): the temperatures the bracket across a band is
// refined on. A power of two, so every node k * band_node below 1e9 K is
// a double.
constexpr double band_node = 5.9604644775390625e-08;
constexpr double leap_ratio = 100.0;        // residuals of the ends this far apart: bisection
constexpr double narrow_bracket = 0.1;      // K: a bracket this narrow ...
constexpr double leap_heat_capacity = 1e5;  // J/(mol K) ... and this steep holds a band

// Working values of the entry and the searches, kept between flashes.
struct Work {
  Array<double, 1> z, feed;
  Array<int, 1> absent;
  Phaseresults oil, gas, water;
  Phaseresults low_roles[3], high_roles[3];
  Flashresults scratch, roots, low, high;
  // The tightest bracket of the target the multiphase search has evaluated:
  // the hottest temperature below it and the coldest above it, with their
  // splits (infinite while none is known).
  double t_a = 0.0, t_b = 0.0, r_a = 0.0, r_b = 0.0;
  flash_variables::Isenthalpicof objective = nullptr;  // the one the record wraps
  Array<double, 1> hphase = Array<double, 1>(3);
  int water_root = 1;  // the root the pure-water one-phase search follows
};
Work work;

void size_to(Array<double, 1>& a, int n) {
  if (!a.allocated() || a.size(1) != n) a.allocate(n);
}

// A result record sized for nc components and cleared.
void clear_result(Flashresults& r, int nc) {
  if (r.x.allocated() && r.x.size(1) != nc) r = Flashresults{};
  flash_variables::initializeflashresults(r, nc);
  r.converged = true;
}

// `phasesplit` := the fluid's feed as one phase.
void one_phase_split(const Fluid& fluid) {
  const int nc = fluid.parameters.nc;
  clear_result(phasesplit, nc);
  phasesplit.nphases = 1;
  phasesplit.beta(1) = 1.0;
  for (int i = 1; i <= nc; ++i) phasesplit.x(i, 1) = fluid.z(i);
}

// Enthalpy residual of the pure-water root work.water_root (1 vapour, 2
// liquid) at t and the fluid pressure.
double water_root_residual(double t) {
  Fluid& fluid = *mixture;
  singlecomponentisoplethflash(fluid.state.pressure, t, fluid, work.roots);
  return work.roots.phase(work.water_root).enthalpy - globalenthalpy;
}

// The full flash of the fluid's feed at t into the scratch result; H(t) - H*.
double full_flash_residual(Fluid& fluid, double t) {
  clear_result(work.scratch, fluid.parameters.nc);
  work.feed = fluid.z;
  isothermalflash(t, fluid.state.pressure, work.feed, fluid, work.scratch);
  return enthalpyresidual(fluid, t, work.scratch);
}

// A phase of wa of a's amount and wb of b's: amounts, compositions, Z and
// enthalpy weighted by the moles each brings (both at one pressure and
// temperatures at most 1e-10 T apart, so moles add volumes and enthalpies).
void combine(const Phaseresults& a, double wa, const Phaseresults& b, double wb,
             Phaseresults& out) {
  const double beta_a = a.beta >= tiny ? wa * a.beta : 0.0;
  const double beta_b = b.beta >= tiny ? wb * b.beta : 0.0;
  const double beta = beta_a + beta_b;
  out = beta_b > beta_a ? b : a;
  out.beta = beta;
  if (!(beta >= tiny)) {
    out.beta = 0.0;
    return;
  }
  const double ua = beta_a / beta, ub = beta_b / beta;
  for (int i = 1; i <= out.x.size(1); ++i) {
    out.x(i) = (beta_a > 0.0 ? ua * a.x(i) : 0.0) + (beta_b > 0.0 ? ub * b.x(i) : 0.0);
  }
  auto mixed = [&](double va, double vb) {
    return (beta_a > 0.0 ? ua * va : 0.0) + (beta_b > 0.0 ? ub * vb : 0.0);
  };
  out.z = mixed(a.z, b.z);
  out.eos.z = mixed(a.eos.z, b.eos.z);
  out.mw = mixed(a.mw, b.mw);
  out.enthalpy = mixed(a.enthalpy, b.enthalpy);
}

// The phases of a split in the roles oil, gas, water, each with its molar
// enthalpy at t on the split's own root of the cubic (its Eosresults, not a
// root chosen again): a vapour by its root (the identification parameter)
// is the gas, a liquid water-rich as the entries judge it (molar mass within
// 10 % of water's, or more than 95 % water) the water, any other liquid the
// oil. The labels of the split's slots are not used: near a pure
// component's boiling point its Wilson K-value is 1 and the liquid-like test
// says nothing. Two phases of one role in a split (not met in practice) are
// taken together.
void priced_roles(Fluid& fluid, double t, const Flashresults& split, Phaseresults roles[3]) {
  const auto& fv = flash_variables::state;
  const int nc = fluid.parameters.nc;
  flash_variables::updatefluidstate(fluid, {t, fluid.state.pressure});
  phase_properties::updatealphaderivative(fluid);
  phase_properties::calculateidealgasenthalpycomponent(t, fluid.parameters.cp,
                                                       fluid.properties.hideal);
  for (int r = 0; r < 3; ++r) roles[r].beta = 0.0;
  for (int k = 1; k <= 3; ++k) {
    const Phaseresults& phase = split.phase(k);
    if (!(phase.beta >= tiny) || !phase.x.allocated()) continue;
    const bool vapour = phase_properties::identificationparameter(fluid, phase.x, phase.eos) < 1.0;
    const bool aqueous = fv.includewater != 0 && (std::abs(phase.mw - water_mw) / water_mw < 0.1 ||
                                                  phase.x(nc) > aqueous_water);
    Phaseresults& role = roles[vapour ? 1 : aqueous ? 2 : 0];
    Phaseresults priced = phase;
    priced.enthalpy = phase_properties::calculatephaseenthalpy(fluid, phase.eos, phase.x);
    if (role.beta >= tiny) {
      Phaseresults both;
      combine(role, 1.0, priced, 1.0, both);
      role = both;
    } else {
      role = priced;
    }
  }
}

double roles_enthalpy(const Phaseresults roles[3]) {
  double h = 0.0;
  for (int r = 0; r < 3; ++r) {
    if (roles[r].beta >= tiny) h += roles[r].beta * roles[r].enthalpy;
  }
  return h;
}

// The result mixed by the lever rule from the bracketing splits work.low (at
// t_a) and work.high (at t_b), in the proportion whose enthalpy is the
// target. The slots are filled as the entries read them (1 gas; 2 water and
// 3 oil when there is water, else 2 oil), each phase keeping the root and
// enthalpy it had in its own split, and are not identified again: a phase
// of nearly the feed's composition (steam from water with traces of oil)
// would take the other root of the cubic there. Returns the temperature.
double lever_rule(Fluid& fluid, double t_a, double t_b, Flashresults& result) {
  const int nc = fluid.parameters.nc;
  Phaseresults(&a)[3] = work.low_roles;
  Phaseresults(&b)[3] = work.high_roles;
  priced_roles(fluid, t_a, work.low, a);
  priced_roles(fluid, t_b, work.high, b);
  const double h_a = roles_enthalpy(a);
  const double h_b = roles_enthalpy(b);
  const double w = h_b > h_a ? std::clamp((globalenthalpy - h_a) / (h_b - h_a), 0.0, 1.0) : 0.5;
  Phaseresults mixed[3];
  for (int r = 0; r < 3; ++r) combine(a[r], 1.0 - w, b[r], w, mixed[r]);
  clear_result(result, nc);
  const bool water = mixed[2].beta >= tiny;
  result.phase(1) = mixed[1];
  result.phase(2) = water ? mixed[2] : mixed[0];
  result.phase(3) = water ? mixed[0] : mixed[2];
  int phases = 0;
  for (int k = 1; k <= 3; ++k) {
    Phaseresults& slot = result.phase(k);
    if (!slot.x.allocated() || slot.x.size(1) != nc) {
      slot.x.allocate(nc);
      slot.x.fill(0.0);
    }
    if (!(slot.beta >= tiny)) slot.beta = 0.0;
    result.beta(k) = slot.beta;
    for (int i = 1; i <= nc; ++i) result.x(i, k) = slot.x(i);
    if (slot.beta > 0.0) ++phases;
  }
  result.nphases = phases;
  result.converged = true;
  return t_a + w * (t_b - t_a);
}

void forget_bracket() {
  work.t_a = -std::numeric_limits<double>::infinity();
  work.t_b = std::numeric_limits<double>::infinity();
}

bool bracketed() {
  return std::isfinite(work.t_a) && std::isfinite(work.t_b) && work.t_a < work.t_b;
}

// The record brackets the target within 0.1 K across a leap of the
// enthalpy: an apparent heat capacity no fluid has, as where water with
// traces of oil boils.
bool across_leap() {
  if (!bracketed() || !(work.t_b - work.t_a < narrow_bracket)) return false;
  return (work.r_b - work.r_a) / (work.t_b - work.t_a) > leap_heat_capacity;
}

void record(double t, double r, const Flashresults& split) {
  if (!std::isfinite(r)) return;
  if (r <= 0.0 && t >= work.t_a) {
    work.t_a = t;
    work.r_a = r;
    work.low = split;
  }
  if (r >= 0.0 && t <= work.t_b) {
    work.t_b = t;
    work.r_b = r;
    work.high = split;
  }
}

// The multiphase objective, each evaluation kept in the bracket record.
double recorded_objective(double t) {
  const double r = work.objective(t);
  record(t, r, phasesplit);
  if (across_leap()) bandbracketed = true;
  return r;
}

// How the stage across a band ended.
enum class Band { not_bracketed, met, lever };

// The last stage of the multiphase search. A feed that is nearly one
// component (water carrying traces of oil) takes up its latent heat over a
// band of temperature narrower than the flash resolves: its enthalpy leaps
// there while T stands still, and the secant and Muller searches stop with
// a split whose enthalpy misses the target by up to the latent heat. This
// stage brackets the target between a temperature below it and one above it
// (regula falsi with the Illinois halving, full flashes) on the nodes of a
// fixed grid of temperatures (band_node apart), down to two neighbouring
// nodes. A node whose enthalpy meets the target to 1e-10 J/mol is the
// answer (Band::met, its split in `phasesplit`, the fluid at it); otherwise
// the splits of the two nodes mixed by the lever rule (Band::lever, slots
// in `result`, the fluid at its temperature). The nodes, and so the two
// splits, are those of the target wherever the searches before left the
// bracket: the answer is one function of the enthalpy, linear between the
// nodes' splits, not a rounding of the path the search took. A Newton
// iteration of the reservoir sees it continuous to the enthalpy's last
// digits.
Band solveacrossband(Fluid& fluid, Flashresults& result) {
  const auto& fv = flash_variables::state;
  // From the tightest bracket the searches met, else from the ends.
  if (!bracketed()) {
    forget_bracket();
    for (const double t : {t_low, t_high}) record(t, fv.isenthalpicof(t), phasesplit);
    if (!bracketed()) return Band::not_bracketed;
  }
  double t_a = work.t_a, t_b = work.t_b, r_a = work.r_a, r_b = work.r_b;
  int side = 0;  // the end the last step moved: -1 low, +1 high
  for (int k = 0; k < band_limit; ++k) {
    if (r_a == 0.0 || r_b == 0.0) break;
    // Node numbers: of the ends, and the first and last strictly inside.
    const double n_a = t_a / band_node, n_b = t_b / band_node;
    const double inside_first = std::floor(n_a) + 1.0, inside_last = std::ceil(n_b) - 1.0;
    double t = 0.0;
    if (inside_first > inside_last) {
      // No node inside: the ends move out to the nodes of their cell.
      if (n_a == std::floor(n_a) && n_b == std::floor(n_b)) break;
      t = n_a != std::floor(n_a) ? std::floor(n_a) * band_node : std::ceil(n_b) * band_node;
    } else {
      // Regula falsi where the ends' residuals are of a size; across a leap
      // (one end's residual a hundred times the other's) it would creep from
      // the smaller end, so halve the bracket instead. Rounded to a node
      // inside.
      const double ratio = std::abs(r_a) > std::abs(r_b) ? r_a / r_b : r_b / r_a;
      double guess =
          std::abs(ratio) < leap_ratio ? t_b - r_b * (t_b - t_a) / (r_b - r_a) : 0.5 * (t_a + t_b);
      if (!(guess > t_a && guess < t_b)) guess = 0.5 * (t_a + t_b);
      t = std::clamp(std::round(guess / band_node), inside_first, inside_last) * band_node;
    }
    const double r = fv.isenthalpicof(t);
    if (!std::isfinite(r)) return Band::not_bracketed;
    if (std::abs(r) <= tolerance) return Band::met;
    // A node outside the bracket whose residual has the other end's sign
    // (an enthalpy that falls with T): the bracket stands as it is.
    if ((t < t_a && r > 0.0) || (t > t_b && r < 0.0)) break;
    if (r < 0.0) {
      t_a = t;
      r_a = r;
      work.low = phasesplit;
      if (side == -1) r_b *= 0.5;
      side = -1;
    } else {
      t_b = t;
      r_b = r;
      work.high = phasesplit;
      if (side == 1) r_a *= 0.5;
      side = 1;
    }
  }
  const double t = lever_rule(fluid, t_a, t_b, result);
  flash_variables::updatefluidstate(fluid, {t, fluid.state.pressure});
  return Band::lever;
}

}  // namespace

int solveisenthalpiconephase(Fluid& fluid, bool& converged) {
  const auto& fv = flash_variables::state;
  const int nc = fluid.parameters.nc;
  const double p = fluid.state.pressure;
  int branch = branch_secant;
  one_phase_split(fluid);

  const double r_high = isenthalpicofonephase(t_high);
  const double r_low = isenthalpicofonephase(t_low);
  inverseslope = (t_high - t_low) / (r_high - r_low);
  double t0 = t_high - inverseslope * r_high;
  if (!(t0 >= t_low) || !std::isfinite(t0)) t0 = secant_from;
  Singlesolver s = solveisenthalpicof(t0, isenthalpicofonephase);

  // Second start between the critical temperatures of the lightest and
  // heaviest components; a fluid of one component (or equal Tc) has no such
  // interval, and its search stays not converged.
  if (!s.converged && fv.maxtc > fv.mintc) {
    const double r_max = isenthalpicofonephase(fv.maxtc);
    const double r_min = isenthalpicofonephase(fv.mintc);
    t0 = fv.maxtc - (fv.maxtc - fv.mintc) * r_max / (r_max - r_min);
    if (std::isfinite(t0)) s = solveisenthalpicof(t0, isenthalpicofonephase);
  }

  // A search that met its temperature step on a leap of the enthalpy (a
  // root of the cubic giving way to the other) has not placed the target.
  const double t = s.x;
  converged = s.converged && std::abs(s.fx) <= near_band * std::max(1.0, std::abs(globalenthalpy));
  if (std::isfinite(t)) {
    flash_variables::updatefluidstate(fluid, {t, p});
  } else {
    fluid.state.temperature = t;
  }
  if (!(t >= t_low) || !converged) {
    // Pure water needs water in the flash: otherwise the last component is
    // a hydrocarbon. A block's feed is judged by its last accepted state
    // where the caller gives it: pure water boils at its own boiling point
    // with the trace at the feed's fraction in both phases, water with more
    // than the trace boils at the lower dew point of the steam that carries
    // it, up to 1e-6/share K apart at the cut. Judged by the feed, a block
    // whose trace the Newton iterates carry back and forth across the cut
    // would leap between the two at every iteration.
    const double reference =
        fluid.options.water_fraction_n >= 0.0 ? fluid.options.water_fraction_n : fluid.z(nc);
    const bool pure_water = fv.includewater != 0 && std::abs(reference - 1.0) < pure_water_band;
    return pure_water ? branch_pure_water : branch_muller;
  }
  work.z = fluid.z;
  onephasestability = flash_variables::Stabilityresults{};
  stability::checkstability(fluid, work.z, onephasestability);
  if (onephasestability.stable) {
    branch = branch_one_phase;
    converged = converged && onephasestability.converged;
  }
  return branch;
}

bool solvemultiphasicish(Fluid& fluid, int& branch, Flashresults& result) {
  auto& fv = flash_variables::state;
  const double t_one = fluid.state.temperature;
  if (!(t_one >= secant_from && t_one <= secant_to)) branch = branch_muller;

  // Every full flash of the search is kept in the bracket record, from
  // which the last stage starts.
  forget_bracket();
  bandbracketed = false;
  work.objective = fv.isenthalpicof;
  fv.isenthalpicof = recorded_objective;
  endpointresiduals[0] = full_flash_residual(fluid, t_low);
  record(t_low, endpointresiduals[0], work.scratch);
  endpointresiduals[1] = full_flash_residual(fluid, t_high);
  record(t_high, endpointresiduals[1], work.scratch);
  inverseslope = (t_high - t_low) / (endpointresiduals[1] - endpointresiduals[0]);
  // A target below the enthalpy of the coldest end or above that of the
  // hottest has no temperature in the range: the searches below would spend
  // a hundred full flashes each (a second a block) to end where this does,
  // unconverged, on a Newton iterate far from any state (a block's moles
  // 1e7 times its pore volume), and the step is repeated shorter either way.
  if (endpointresiduals[0] > 0.0 || endpointresiduals[1] < 0.0) {
    fv.isenthalpicof = work.objective;
    result = work.scratch;
    fluid.state.temperature = std::numeric_limits<double>::quiet_NaN();
    return false;
  }

  Singlesolver s = branch == branch_secant ? solveisenthalpicof(t_one, fv.isenthalpicof)
                                           : solveisenthalpicofmullermethod();
  const double miss = near_band * std::max(1.0, std::abs(globalenthalpy));
  auto placed = [&] { return s.converged && std::abs(s.fx) <= miss; };
  // A search that has closed on the target across a leap has met a band;
  // the other searches would only circle it.
  if (!s.converged && !bandbracketed) {
    // Close to the target (and at a temperature to start from): the secant
    // again from where the search stopped; otherwise, or when that fails
    // too, Muller's method from its own fixed points.
    const bool retry = std::isfinite(s.x) && std::abs(s.fx / globalenthalpy) < near_target;
    if (retry) s = solveisenthalpicof(s.x, fv.isenthalpicof);
    if (!s.converged) s = solveisenthalpicofmullermethod();
  }
  fv.isenthalpicof = work.objective;
  bandbracketed = false;
  // A search that stopped, or that met its temperature step while the
  // enthalpy still misses the target, has met a band too narrow for T.
  if (!placed()) {
    const bool full = fluid.options.fullflash;
    fluid.options.fullflash = true;  // no warm start: the bracket spans the phase changes
    const Band band = solveacrossband(fluid, result);
    fluid.options.fullflash = full;
    if (band == Band::lever) {
      branch = branch_band;
      return true;
    }
    if (band == Band::met) {
      result = phasesplit;
      return phasesplit.converged;
    }
  }
  result = phasesplit;
  fluid.state.temperature = s.x;
  return s.converged && phasesplit.converged;
}

bool solveisenthalpicwatertwophase(Fluid& fluid, Flashresults& result) {
  const Flashresults& saturated = flash_variables::state.flashsolution;
  const int nc = fluid.parameters.nc;
  const double p = fluid.state.pressure;
  work.feed = fluid.z;

  // The saturated pair at the equation of state's own boiling point, where
  // water with a trace of oil boils too; the correlation's Tsat lies up to a
  // kelvin off it. Near the critical point, where the cubic has one real
  // root, the correlation's pair as before.
  fluid.z.fill(absent_share);
  fluid.z(nc) = 1.0;
  clear_result(work.roots, nc);
  double t_sat = 0.0;
  double h_l = 0.0, h_v = 0.0;
  if (eossaturationtemperature(p, fluid, work.roots, t_sat)) {
    h_l = work.roots.phase(2).enthalpy;
    h_v = work.roots.phase(1).enthalpy;
    result.phase(2) = work.roots.phase(2);
    result.phase(1) = work.roots.phase(1);
  } else {
    cmp_waterenthalpy(p, 0.0, 2, h_l, h_v);  // the fluid is now pure water at (Tsat(p), p)
    t_sat = fluid.state.temperature;
    if (&result != &saturated) {
      result.phase(2) = saturated.phase(2);
      result.phase(1) = saturated.phase(1);
    }
  }
  for (int k = 1; k <= 2; ++k) result.phase(k).x = work.feed;
  for (int i = 1; i <= nc; ++i) {
    result.x(i, 1) = work.feed(i);
    result.x(i, 2) = work.feed(i);
  }

  // The vapour fraction of the saturated pair. Outside [0, 1] (or with a
  // single root, where the two enthalpies coincide) the enthalpy belongs to
  // the liquid or the vapour alone, away from Tsat.
  const double h = globalenthalpy;
  const double span = h_v - h_l;
  const double f = (h - h_l) / span;
  const bool no_span = std::abs(span) < tiny;
  int alone = 0;
  if (f < 0.0 || (no_span && h <= h_l)) {
    alone = 2;
  } else if (f > 1.0 || (no_span && h > h_l)) {
    alone = 1;
  }
  if (alone == 0) {
    result.phase(1).beta = f;
    result.phase(2).beta = 1.0 - f;
    result.beta(1) = f;
    result.beta(2) = 1.0 - f;
    result.beta(3) = 0.0;
    result.nphases = 2;
    fluid.z = work.feed;
    flash_variables::updatefluidstate(fluid, {t_sat, p});
    return true;
  }

  // One root: the secant search from Tsat(p) on that root's enthalpy.
  work.water_root = alone;
  clear_result(work.roots, nc);
  one_phase_split(fluid);
  const Singlesolver s = solveisenthalpicof(t_sat, water_root_residual);
  singlecomponentisoplethflash(p, s.x, fluid, work.roots);
  const int other = 3 - alone;
  result.phase(alone) = work.roots.phase(alone);
  result.phase(alone).x = work.feed;
  result.phase(alone).beta = 1.0;
  result.phase(other).beta = 0.0;
  result.beta(alone) = 1.0;
  result.beta(other) = 0.0;
  result.beta(3) = 0.0;
  result.nphases = 1;
  fluid.z = work.feed;
  flash_variables::updatefluidstate(fluid, {s.x, p});
  return s.converged;
}

int isenthalpicflash(double h, double p, const Array<double, 1>& z, Fluid& fluid,
                     Flashresults& result) {
  const int nc = fluid.parameters.nc;
  size_to(fluid.z, nc);
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) sum += z(i);
  for (int i = 1; i <= nc; ++i) fluid.z(i) = z(i) / sum;
  fluid.state.pressure = p;

  globalenthalpy = std::abs(h) < tiny ? 1e-10 : h;
  mixture = &fluid;
  auto& kwater = fluid.properties.kwater;
  size_to(kwater, nc);
  for (int i = 1; i < nc; ++i) kwater(i) = nc * trace;
  kwater(nc) = nc * (1.0 - (nc - 1) * trace);

  one_phase_split(fluid);
  clear_result(result, nc);

  bool converged = false;
  int branch = solveisenthalpiconephase(fluid, converged);
  switch (branch) {
    case branch_one_phase:
      result = phasesplit;
      break;
    case branch_pure_water:
      result.converged = solveisenthalpicwatertwophase(fluid, result);
      return branch;
    default:
      converged = solvemultiphasicish(fluid, branch, result);
      if (branch == branch_band) return branch;  // slots filled, not identified again
      break;
  }
  flash_variables::updatefluidstate(fluid, {fluid.state.temperature, p});
  phase_properties::setflashresults(fluid, result);
  result.converged = converged && result.converged;
  return branch;
}

EnthalpyRange cmp_isenthalpic_range(double p, const Array<double, 1>& z) {
  auto& fv = flash_variables::state;
  const int nc = fv.nc;
  Fluid& fluid = fv.oilmixture;
  // The feed as the entry flashes it: absent components at 1e-50, normalised.
  size_to(fluid.z, nc);
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) {
    fluid.z(i) = z(i) >= tiny ? z(i) : absent_share;
    sum += fluid.z(i);
  }
  for (int i = 1; i <= nc; ++i) fluid.z(i) /= sum;
  fluid.state.pressure = p;
  mixture = &fluid;
  globalenthalpy = 0.0;
  one_phase_split(fluid);
  return EnthalpyRange{isenthalpicofonephase(t_low), isenthalpicofonephase(t_high)};
}

bool cmp_isenthalpic(int /*id*/, double p, double& t, double h, const Array<double, 1>& z,
                     Array<double, 2>& x, Array<double, 1>& beta, Array<double, 1>& z_phase,
                     Array<double, 1>& hphase) {
  auto& fv = flash_variables::state;
  const int nc = fv.nc;
  // The package's components; entries past them (water, when it is not in
  // the flash) are not flashed.
  size_to(work.z, nc);
  for (int i = 1; i <= nc; ++i) work.z(i) = z(i);
  int error = 0;
  checkinput(t, p, work.z, 0, work.absent, error);
  beta.fill(0.0);
  z_phase.fill(0.0);
  x.fill(0.0);
  hphase.fill(0.0);

  Fluid& fluid = fv.oilmixture;
  Flashresults& result = fv.flashsolution;
  flash_variables::initializeflashresults(result, nc);
  fluid.state.temperature = t;
  const int branch = isenthalpicflash(h, p, work.z, fluid, result);
  t = fluid.state.temperature;

  getfluidsfromsolution(result, work.oil, work.gas, work.water);
  const Phaseresults* slots[3] = {&work.oil, &work.gas, &work.water};
  double sum = 0.0;
  for (int s = 1; s <= 3; ++s) {
    const Phaseresults& ph = *slots[s - 1];
    beta(s) = std::abs(ph.beta);
    sum += beta(s);
    z_phase(s) = ph.z;
    for (int i = 1; i <= nc; ++i) x(i, s) = ph.x(i);
  }
  if (sum > 0.0) {
    for (int s = 1; s <= 3; ++s) beta(s) /= sum;
  }

  if (branch == branch_pure_water || branch == branch_band) {
    // The roots of pure water, and the phases of the lever rule, carry their
    // enthalpies; the equation of state's own root choice could take the
    // other root (below its boiling point the liquid's) for a vapour of
    // nearly the feed's composition.
    for (int s = 1; s <= 3; ++s) hphase(s) = beta(s) >= tiny ? slots[s - 1]->enthalpy : 0.0;
  } else {
    double h_mixture = 0.0;
    phase_properties::calculatesystementhalpy(fluid, t, x, beta, hphase, h_mixture);
  }
  resetnonpresentcomponents(x, work.absent);
  dealwithnonpresentphases(z, beta, x, z_phase);
  return result.converged;
}

}  // namespace fimres::flash
