/*
 * Computes phase enthalpies and heat capacities from polynomial coefficients and the cubic
 * equation of state. A phase enthalpy is the mole-fraction sum of stored ideal-gas values plus a
 * departure, which is formed as a multiple of R T and then converted to joules. The departure
 * reads daij, so the derivatives, the Eosresults and the composition passed in must all belong to
 * the same fluid state.
 */
#include "flash/enthalpy.hpp"

#include <cmath>

namespace fimres::phase_properties {

namespace {

using flash_variables::Eosresults;
using flash_variables::Flashresults;
using flash_variables::Fluid;

// Presence threshold of the package: 10^8 times the smallest normal double.
constexpr double tiny = 2.2250738585072014e-300;
// 1 bar L = 100 J.
constexpr double joule_per_bar_litre = 100.0;

// Storage of the right size is kept with its old contents, so the caller must overwrite every
// entry.
void size_to(Array<double, 1>& a, int n) {
  if (!a.allocated() || a.size(1) != n) a.allocate(n);
}

// Departure of the phase as a multiple of R T: Z - 1 plus the cubic's
// residual-enthalpy term (T da/dT - a)/(b R T (delta2 - delta1)) ln(ratio).
double departure_over_rt(const Fluid& fluid, const Eosresults& eos, const Array<double, 1>& x) {
  const int nc = fluid.parameters.nc;
  const double t = fluid.state.temperature;
  const double p = fluid.state.pressure;
  const double r = fluid.parameters.r;
  const double d1 = fluid.eos.delta1;
  const double d2 = fluid.eos.delta2;
  const Array<double, 2>& daij = fluid.properties.daij;

  // s = da_mix/dT; daij holds twice d(a_ij)/dT.
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) {
    double column = 0.0;
    for (int j = 1; j <= nc; ++j) column += daij(j, i) * x(j);
    s += x(i) * column;
  }
  s *= 0.5;

  const double z = eos.z;
  const double a_dim = eos.amix;
  const double b_dim = eos.bmix;
  const double ratio = (z + d2 * b_dim) / (z + d1 * b_dim);
  double g = z - 1.0;
  // A ratio of 1 (B = 0) has no logarithmic term, and no division by B.
  if (!(std::abs(ratio - 1.0) < tiny)) {
    // T da/dT made dimensionless like A is T s P/(R T)^2, which shortens to s P/(R^2 T). delta1
    // and delta2 must differ.
    g += std::log(ratio) * (s * p / (r * r * t) - a_dim) / ((d2 - d1) * b_dim);
  }
  return g;
}

}  // namespace

// dalpha is sized here but daij is not, so daij must already be nc by nc. The first loop has to
// finish before the second, which reads dalpha(j) for j above i.
void updatealphaderivative(Fluid& fluid) {
  const int nc = fluid.parameters.nc;
  const double t = fluid.state.temperature;
  auto& prop = fluid.properties;
  size_to(prop.dalpha, nc);
  for (int i = 1; i <= nc; ++i) {
    prop.dalpha(i) = std::sqrt(prop.alpha(i) / t) * fluid.parameters.dalphafactor(i);
  }
  for (int i = 1; i <= nc; ++i) {
    const double ri = prop.dalpha(i) / prop.alpha(i);
    for (int j = i; j <= nc; ++j) {
      // With a_ij = 4 and relative derivatives -0.1 and -0.3 this gives -1.6, twice the true
      // derivative -0.8; departure_over_rt halves the sum.
      prop.daij(j, i) = prop.aij(j, i) * (ri + prop.dalpha(j) / prop.alpha(j));
      prop.daij(i, j) = prop.daij(j, i);
    }
  }
}

void calculatecp(double t, const Array<double, 2>& cp, Array<double, 1>& cp_i) {
  // An unallocated table counts as zero components.
  const int nc = cp.allocated() ? cp.size(1) : 0;
  size_to(cp_i, nc);
  for (int i = 1; i <= nc; ++i) {
    cp_i(i) = cp(i, 1) + t * (cp(i, 2) + t * (cp(i, 3) + t * (cp(i, 4) + t * cp(i, 5))));
  }
}

double calculatecpmx(double t, const Array<double, 2>& cp, const Flashresults& split) {
  const int nc = cp.allocated() ? cp.size(1) : 0;
  double total = 0.0;
  // A split without phases gives 0.
  for (int p = 1; p <= split.nphases && p <= 3; ++p) {
    double phase = 0.0;
    for (int i = 1; i <= nc; ++i) {
      const double cp_i =
          cp(i, 1) + t * (cp(i, 2) + t * (cp(i, 3) + t * (cp(i, 4) + t * cp(i, 5))));
      phase += split.x(i, p) * cp_i;
    }
    total += split.beta(p) * phase;
  }
  return total;
}

void calculateidealgasenthalpycomponent(double t, const Array<double, 2>& cp,
                                        Array<double, 1>& h) {
  const int nc = cp.allocated() ? cp.size(1) : 0;
  size_to(h, nc);
  for (int i = 1; i <= nc; ++i) {
    // Each power is divided by its new exponent. With CP1 = 1, CP2 = 2 and the rest 0, t = 10
    // gives 10·(1 + 10·1) = 110.
    h(i) = t * (cp(i, 1) +
                t * (cp(i, 2) / 2.0 + t * (cp(i, 3) / 3.0 + t * (cp(i, 4) / 4.0 + t * cp(i, 5) / 5.0))));
  }
}

double calculatedepartureenthalpy(const Fluid& fluid, const Eosresults& eos,
                                  const Array<double, 1>& x) {
  const double rt = fluid.parameters.r * fluid.state.temperature;
  return joule_per_bar_litre * rt * departure_over_rt(fluid, eos, x);
}

double calculatephaseenthalpy(const Fluid& fluid, const Eosresults& eos,
                              const Array<double, 1>& x) {
  const int nc = fluid.parameters.nc;
  double ideal = 0.0;
  for (int i = 1; i <= nc; ++i) ideal += fluid.properties.hideal(i) * x(i);
  return ideal + calculatedepartureenthalpy(fluid, eos, x);
}

}  // namespace fimres::phase_properties
