#include "flash/isenthalpic_flash.hpp"

#include <cmath>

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
constexpr double t_low = 100.0;           // K, below this a one-phase answer is refused
constexpr double t_high = 1000.0;         // K
constexpr double secant_from = 300.0;     // K, the secant search's range starts here
constexpr double secant_to = 1000.0;      // K
constexpr double pure_water_band = 1e-8;  // |z_water - 1| of a pure-water feed
constexpr double near_target = 0.2;       // |R/H*| below which a failed search is retried
constexpr double trace = 1e-15;           // trial fraction of each non-water component

// Working values of the entry and the searches, kept between flashes.
struct Work {
  Array<double, 1> z, feed;
  Array<int, 1> absent;
  Phaseresults oil, gas, water;
  Flashresults scratch, roots;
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

  const double t = s.x;
  converged = s.converged;
  if (std::isfinite(t)) {
    flash_variables::updatefluidstate(fluid, {t, p});
  } else {
    fluid.state.temperature = t;
  }
  if (!(t >= t_low) || !s.converged) {
    // Pure water needs water in the flash: otherwise the last component is
    // a hydrocarbon.
    const bool pure_water = fv.includewater != 0 && std::abs(fluid.z(nc) - 1.0) < pure_water_band;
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
  const auto& fv = flash_variables::state;
  const double t_one = fluid.state.temperature;
  if (!(t_one >= secant_from && t_one <= secant_to)) branch = branch_muller;

  endpointresiduals[0] = full_flash_residual(fluid, t_low);
  endpointresiduals[1] = full_flash_residual(fluid, t_high);
  inverseslope = (t_high - t_low) / (endpointresiduals[1] - endpointresiduals[0]);

  Singlesolver s = branch == branch_secant ? solveisenthalpicof(t_one, fv.isenthalpicof)
                                           : solveisenthalpicofmullermethod();
  if (!s.converged) {
    // Close to the target (and at a temperature to start from): the secant
    // again from where the search stopped; otherwise, or when that fails
    // too, Muller's method from its own fixed points.
    const bool retry = std::isfinite(s.x) && std::abs(s.fx / globalenthalpy) < near_target;
    if (retry) s = solveisenthalpicof(s.x, fv.isenthalpicof);
    if (!s.converged) s = solveisenthalpicofmullermethod();
  }
  result = phasesplit;
  fluid.state.temperature = s.x;
  return s.converged && phasesplit.converged;
}

bool solveisenthalpicwatertwophase(Fluid& fluid, Flashresults& result) {
  const Flashresults& saturated = flash_variables::state.flashsolution;
  const int nc = fluid.parameters.nc;
  const double p = fluid.state.pressure;
  double h_l = 0.0, h_v = 0.0;
  cmp_waterenthalpy(p, 0.0, 2, h_l, h_v);  // the fluid is now pure water at (Tsat(p), p)
  if (&result != &saturated) {
    result.phase(2) = saturated.phase(2);
    result.phase(1) = saturated.phase(1);
  }
  for (int i = 1; i <= nc; ++i) {
    result.x(i, 1) = fluid.z(i);
    result.x(i, 2) = fluid.z(i);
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
    flash_variables::updatefluidstate(fluid, {fluid.state.temperature, p});
    return true;
  }

  // One root: the secant search from Tsat(p) on that root's enthalpy.
  work.water_root = alone;
  clear_result(work.roots, nc);
  one_phase_split(fluid);
  const Singlesolver s = solveisenthalpicof(fluid.state.temperature, water_root_residual);
  singlecomponentisoplethflash(p, s.x, fluid, work.roots);
  const int other = 3 - alone;
  result.phase(alone) = work.roots.phase(alone);
  result.phase(alone).beta = 1.0;
  result.phase(other).beta = 0.0;
  result.beta(alone) = 1.0;
  result.beta(other) = 0.0;
  result.beta(3) = 0.0;
  result.nphases = 1;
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
      break;
  }
  flash_variables::updatefluidstate(fluid, {fluid.state.temperature, p});
  phase_properties::setflashresults(fluid, result);
  result.converged = converged && result.converged;
  return branch;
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

  if (branch == branch_pure_water) {
    // The roots of pure water carry their enthalpies; the equation of
    // state's own root choice could take the other root (below its boiling
    // point the liquid's) for a vapour found above the saturated pair.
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
