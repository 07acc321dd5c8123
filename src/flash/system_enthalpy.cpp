#include "flash/system_enthalpy.hpp"

#include <cmath>

#include "flash/cubic_eos.hpp"
#include "flash/enthalpy.hpp"
#include "flash/fluid_setup.hpp"
#include "flash/water_saturation.hpp"

namespace fimres::phase_properties {

namespace {

using flash_variables::Fluid;

constexpr double tiny = 2.2250738585072014e-300;
constexpr double pure_water_band = 1e-8;

// Working values, kept between calls so that an evaluation allocates nothing.
struct Work {
  Array<double, 1> column;
  flash_variables::Eosresults eos;
  flash_variables::Thermodynamicstate saved_state;
  Array<double, 1> saved_z;
};
Work work;

void size_to(Array<double, 1>& a, int n) {
  if (!a.allocated() || a.size(1) != n) a.allocate(n);
}

}  // namespace

void calculatesystementhalpy(Fluid& fluid, double t, const Array<double, 2>& x,
                             const Array<double, 1>& beta, Array<double, 1>& hphase, double& h) {
  const int nc = fluid.parameters.nc;
  for (int p = 1; p <= 3; ++p) hphase(p) = 0.0;
  h = 0.0;

  fluid.state.temperature = t;
  updatealphaderivative(fluid);
  calculateidealgasenthalpycomponent(t, fluid.parameters.cp, fluid.properties.hideal);

  bool present[3];
  int npresent = 0;
  for (int p = 1; p <= 3; ++p) {
    present[p - 1] = beta(p) >= tiny;
    npresent += present[p - 1] ? 1 : 0;
  }

  // Two slots of pure water, both at one composition, are its saturated
  // liquid and vapour: on the equation of state's own root choice the two
  // would be priced alike. Only with water in the flash is the last
  // component water. Steam carrying a trace of oil beside liquid water is
  // two phases of different compositions, each priced on its own root as
  // any split is: judged by its water fraction alone, the pair leapt to the
  // correlation's saturated states (priced in the other slots' order) as
  // the steam's trace crossed 1e-8 across the boiling band.
  if (flash_variables::state.includewater != 0 && npresent == 2) {
    bool pure_water = true;
    int first = 0;
    for (int p = 1; p <= 3; ++p) {
      if (!present[p - 1]) continue;
      if (!(std::abs(x(nc, p) - 1.0) < pure_water_band)) pure_water = false;
      if (first == 0) {
        first = p;
        continue;
      }
      for (int i = 1; i <= nc; ++i) {
        if (x(i, p) != x(i, first)) pure_water = false;
      }
    }
    if (pure_water) {
      // The saturation states move the fluid to pure water at (t, Psat(t));
      // the caller's fluid (pressure and feed) is put back, since a search
      // evaluates its next temperature at the fluid's pressure.
      work.saved_state = fluid.state;
      work.saved_z = fluid.z;
      double h_l = 0.0, h_v = 0.0;
      flash::cmp_waterenthalpy(0.0, t, 1, h_l, h_v);
      fluid.z = work.saved_z;
      flash_variables::updatefluidstate(fluid, work.saved_state);
      updatealphaderivative(fluid);
      hphase(3) = h_l;
      hphase(2) = h_v;
      h = hphase(2) * beta(2) + beta(3) * hphase(3);
      return;
    }
  }

  size_to(work.column, nc);
  for (int p = 1; p <= 3; ++p) {
    if (!present[p - 1]) continue;
    for (int i = 1; i <= nc; ++i) work.column(i) = x(i, p);
    eos::cubiceos(fluid, work.column, work.eos);
    hphase(p) = calculatephaseenthalpy(fluid, work.eos, work.column);
  }
  h = (beta(1) * hphase(1) + beta(2) * hphase(2)) + beta(3) * hphase(3);
}

}  // namespace fimres::phase_properties
