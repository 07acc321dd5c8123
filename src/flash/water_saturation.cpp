/*
 * Computes the saturation line of pure water from a correlation and the matching liquid and vapour
 * states from the cubic equation of state. For wet steam, control runs from cmp_watereos through
 * cmp_waterenthalpy to singlecomponentisoplethflash, which writes both roots into a result record
 * that cmp_watereos then reads back. Fluid and record are module state picked by one switch, so a
 * call overwrites that fluid's composition, temperature and pressure. eossaturationtemperature
 * stands beside this path: it starts from the correlation and repeats the same flash until both
 * roots have equal fugacity.
 */
#include "flash/water_saturation.hpp"

#include <cmath>
#include <string>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "flash/cubic_eos.hpp"
#include "flash/enthalpy.hpp"
#include "flash/fluid_setup.hpp"

namespace fimres::flash {

namespace {

using flash_variables::Flashresults;
using flash_variables::Fluid;
using flash_variables::Phaseresults;

constexpr double water_molar_mass = 18.015;  // g/mol
// Too small to change a sum near 1 in double precision, so normalising pure water with such
// entries leaves it as it was.
constexpr double absent = 1e-50;             // mole fraction of a component left out
// Serves both Newton tests: on ln p, where 1e-8 is about 1e-6 bar at 100 bar, and on the step in
// K.
constexpr double newton_tolerance = 1e-8;
constexpr int newton_evaluations = 99;
constexpr int eos_saturation_steps = 30;
constexpr double eos_saturation_tolerance = 1e-13;  // relative step of T that ends it
constexpr double joule_per_bar_litre = 100.0;

// The fluid whose last component is water, and the result record that goes
// with it.
Fluid& water_fluid() {
  auto& fv = flash_variables::state;
  return fv.includewater != 0 ? fv.oilmixture : fv.purewater;
}

// Must test the same switch as water_fluid, or the roots of one fluid would land in the record of
// the other.
Flashresults& water_result() {
  auto& fv = flash_variables::state;
  return fv.includewater != 0 ? fv.flashsolution : fv.purewatersolution;
}

// The saturation states need water's critical data; without them the cubic
// has no meaning and every value would be NaN.
void require_water_data(const Fluid& fluid) {
  const auto& par = fluid.parameters;
  const int nc = par.nc;
  // The count is tested first so that entry nc of an empty fluid is not read; a NaN fails the
  // comparisons and also reaches the stop.
  if (nc >= 1 && par.tc(nc) > 0.0 && par.pc(nc) > 0.0) return;
  stop_run(exit_case_error,
           " The saturation states of water need its critical temperature and pressure (the "
           "water component of flow unit 1)");
}

// Copies fluid.z as it stands, so the composition must be normalised before; the enthalpy is
// filled later from the eos values stored here.
void set_root(Phaseresults& slot, const Fluid& fluid, double z, double a, double b) {
  slot.x = fluid.z;
  slot.z = z;
  slot.eos.z = z;
  slot.eos.amix = a;
  slot.eos.bmix = b;
  slot.mw = water_molar_mass;
}

}  // namespace

double calculatelogpsat(double t, const Watercoefficients& c) {
  const int n = static_cast<int>(c[6]);  // the exponent is a whole number
  return c[0] + c[1] / (c[2] + t) + c[3] * t + c[4] * std::log(t) + c[5] * std::pow(t, n);
}

// The sign is that of the derivative of ln p - ln Psat(t), the Newton residual. The factor is c[6]
// itself but the exponent is n, so this matches calculatelogpsat only for a whole c[6].
double dpdt(double t, const Watercoefficients& c) {
  const int n = static_cast<int>(c[6]);
  const double shifted = c[2] + t;
  return c[1] / (shifted * shifted) - c[6] * c[5] * std::pow(t, n - 1) - c[4] / t - c[3];
}

double calculatesaturationpressure(double t, const Watercoefficients& c) {
  return std::exp(calculatelogpsat(t, c));
}

double calculatesaturationtemperature(double p, const Watercoefficients& c) {
  const double y = std::log(p);
  double t = 0.5 * (c[7] + c[8]);
  int counter = newton_evaluations;
  for (;;) {
    const double f = y - calculatelogpsat(t, c);
    if (std::abs(f) < newton_tolerance) return t;
    const double step = f / dpdt(t, c);
    if (std::abs(step) < newton_tolerance) return t;
    // The last allowed evaluation returns its t without taking the step.
    if (--counter == 0) return t;
    t -= step;
  }
}

void singlecomponentisoplethflash(double p, double t, Fluid& fluid, Flashresults& result) {
  const int nc = fluid.parameters.nc;
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) sum += fluid.z(i);
  for (int i = 1; i <= nc; ++i) fluid.z(i) /= sum;

  flash_variables::updatefluidstate(fluid, flash_variables::Thermodynamicstate{t, p});

  // Water alone: its own a and b.
  const double rt = fluid.parameters.r * t;
  // Dimensionless A and B from the last component's own entries, so the traces of other components
  // do not enter the cubic.
  const double a = fluid.properties.aij(nc, nc) * p / (rt * rt);
  const double b = fluid.parameters.b(nc) * p / rt;
  std::array<double, 4> c{};
  eos::constructcubicpolynomial(c, {a, b, fluid.eos.delta1, fluid.eos.delta2});
  std::array<double, 3> roots{};
  int three_roots = 0;
  eos::findrootsz(c, roots, three_roots);

  set_root(result.phase(1), fluid, roots[0], a, b);
  if (three_roots == 1) {
    set_root(result.phase(2), fluid, roots[2], a, b);
  } else {
    // Equal Z in both slots is how eossaturationtemperature recognises a single real root.
    result.phase(2) = result.phase(1);
  }

  phase_properties::updatealphaderivative(fluid);
  phase_properties::calculateidealgasenthalpycomponent(t, fluid.parameters.cp,
                                                       fluid.properties.hideal);
  for (int k = 1; k <= 2; ++k) {
    result.phase(k).enthalpy =
        phase_properties::calculatephaseenthalpy(fluid, result.phase(k).eos, fluid.z);
  }
}

bool eossaturationtemperature(double p, Fluid& fluid, Flashresults& roots, double& t) {
  const double d1 = fluid.eos.delta1;
  const double d2 = fluid.eos.delta2;
  // 1 bar litre is 1e5 Pa times 1e-3 m3, or 100 J; the enthalpies below are in J/mol.
  const double r = fluid.parameters.r * joule_per_bar_litre;  // J/(mol K)
  // ln phi of pure water on one root of its cubic.
  auto ln_phi = [&](const Phaseresults& root) {
    const double z = root.eos.z;
    const double a = root.eos.amix;
    const double b = root.eos.bmix;
    return z - 1.0 - std::log(z - b) - a / (b * (d1 - d2)) * std::log((z + d1 * b) / (z + d2 * b));
  };
  t = calculatesaturationtemperature(p, flash_variables::waterantoinecoefficients);
  for (int k = 0; k < eos_saturation_steps; ++k) {
    singlecomponentisoplethflash(p, t, fluid, roots);
    const Phaseresults& vapour = roots.phase(1);
    const Phaseresults& liquid = roots.phase(2);
    // Written as a negation so that a NaN Z ends the search too.
    if (!(vapour.eos.z > liquid.eos.z)) return false;  // one real root: near the critical point
    // d(ln phi_L - ln phi_V)/dT = (h_V - h_L)/(R T^2).
    const double f = ln_phi(liquid) - ln_phi(vapour);
    const double slope = (vapour.enthalpy - liquid.enthalpy) / (r * t * t);
    const double step = f / slope;
    if (!std::isfinite(step)) return false;
    // Above the boiling point the liquid has the higher fugacity, so f and the step are positive
    // and t falls.
    t -= step;
    if (std::abs(step) < eos_saturation_tolerance * t) {
      // The stored roots belong to t before this step, so they are computed again at the returned
      // t.
      singlecomponentisoplethflash(p, t, fluid, roots);
      return roots.phase(1).eos.z > roots.phase(2).eos.z;
    }
  }
  return false;
}

void cmp_waterenthalpy(double p, double t, int mode, double& h_l, double& h_v) {
  const auto& coefficients = flash_variables::waterantoinecoefficients;
  h_l = 0.0;
  h_v = 0.0;
  if (mode == 1) {
    // p and t are this function's own copies, so cmp_watereos works out the saturation value for
    // its caller itself.
    p = calculatesaturationpressure(t, coefficients);
  } else {
    t = calculatesaturationtemperature(p, coefficients);
  }

  Fluid& fluid = water_fluid();
  Flashresults& result = water_result();
  require_water_data(fluid);
  const int nc = fluid.parameters.nc;
  fluid.z.fill(absent);
  fluid.z(nc) = 1.0;
  flash_variables::initializeflashresults(result, nc);
  singlecomponentisoplethflash(p, t, fluid, result);
  h_l = result.phase(2).enthalpy;
  h_v = result.phase(1).enthalpy;
}

void cmp_watereos(std::string_view mode, double& p, double& t, double quality, double& h,
                  Array<double, 2>& x, Array<double, 1>& beta, Array<double, 1>& z,
                  Array<double, 1>& h_phase) {
  const auto& coefficients = flash_variables::waterantoinecoefficients;
  h_phase.fill(0.0);
  z.fill(0.0);
  beta.fill(0.0);
  x.fill(0.0);
  h = 0.0;

  double h_l = 0.0;
  double h_v = 0.0;
  if (keyword_is(mode, "P")) {
    t = calculatesaturationtemperature(p, coefficients);
    cmp_waterenthalpy(p, 0.0, 0, h_l, h_v);
  } else if (keyword_is(mode, "T")) {
    p = calculatesaturationpressure(t, coefficients);
    cmp_waterenthalpy(0.0, t, 1, h_l, h_v);
  } else {
    stop_run(exit_run_failed, " The wet-steam state of water was asked for with the mode \"" +
                                  std::string(mode) + "\"; the modes are \"P\" and \"T\"");
  }

  // Holds this state's roots only after the cmp_waterenthalpy call above.
  const Flashresults& result = water_result();
  h_phase(1) = 0.0;
  h_phase(2) = h_v;
  h_phase(3) = h_l;
  z(1) = 1.0;  // the empty oil slot
  z(2) = result.phase(1).z;
  z(3) = result.phase(2).z;
  beta(1) = 0.0;
  beta(2) = quality;
  beta(3) = 1.0 - quality;
  // With quality 0.8 this gives 0.8 hV + 0.2 hL; the oil slot adds nothing.
  for (int k = 1; k <= 3; ++k) h += h_phase(k) * beta(k);

  // The caller's rows are the compositional components, water last.
  const int water = x.size(1);
  for (int k = 1; k <= 3; ++k) {
    for (int i = 1; i < water; ++i) x(i, k) = absent;
    x(water, k) = 1.0;
  }
}

}  // namespace fimres::flash
