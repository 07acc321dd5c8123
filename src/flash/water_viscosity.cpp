// Water viscosity, IAPWS R12-08 without the critical enhancement.
#include "flash/water_viscosity.hpp"

#include <cmath>

namespace fimres::phase_properties {

double waterviscosity(double t, double rho) {
  // Reference constants of the formulation: critical temperature and density.
  const double tr = t / 647.096;
  const double rhor = rho / 322.0;

  // Dilute-gas term, muPa*s.
  double sum0 = 0.0;
  for (int i = 0; i < 4; ++i) sum0 += coeff1[i] / std::pow(tr, i);
  const double mu0 = 100.0 * std::sqrt(tr) / sum0;

  // Residual term.
  const double a = 1.0 / tr - 1.0;
  const double b = rhor - 1.0;
  double sum1 = 0.0;
  double ai = 1.0;  // a^i
  for (int i = 0; i < 7; ++i) {
    double bj = 1.0;  // b^j
    for (int j = 0; j < 7; ++j) {
      sum1 += coeff2[i][j] * ai * bj;
      bj *= b;
    }
    ai *= a;
  }
  const double mu1 = std::exp(rhor * sum1);

  // muPa*s -> Pa*s -> bar*s.
  return mu0 * mu1 * 1e-6 * 1e-5;
}

}  // namespace fimres::phase_properties
