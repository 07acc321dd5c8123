// Viscosity of pure water from temperature and density: the IAPWS
// Formulation 2008 for the Viscosity of Ordinary Water Substance (IAPWS
// R12-08) without the critical enhancement (mu2 = 1). Module phase_properties,
// unit viscosity of the phase-equilibrium package.
#pragma once

#include <array>

namespace fimres::phase_properties {

// IAPWS R12-08 Table 1: H_0..H_3 of the dilute-gas term.
inline constexpr std::array<double, 4> coeff1 = {1.67752, 2.20462, 0.6366564, -0.241605};

// IAPWS R12-08 Table 2: H_ij of the residual term, coeff2[i][j], i the power
// of (1/Tr - 1), j the power of (rhor - 1), both 0..6; the row i = 6 is zero.
inline constexpr std::array<std::array<double, 7>, 7> coeff2 = {{
    {5.20094e-1, 2.22531e-1, -2.81378e-1, 1.61913e-1, -3.25372e-2, 0.0, 0.0},
    {8.50895e-2, 9.99115e-1, -9.06851e-1, 2.57399e-1, 0.0, 0.0, 0.0},
    {-1.08374, 1.88797, -7.72479e-1, 0.0, 0.0, 0.0, 0.0},
    {-2.89555e-1, 1.26613, -4.89837e-1, 0.0, 6.98452e-2, 0.0, -4.35673e-3},
    {0.0, 0.0, -2.57040e-1, 0.0, 0.0, 8.72102e-3, 0.0},
    {0.0, 1.20573e-1, 0.0, 0.0, 0.0, 0.0, -5.93264e-4},
    {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
}};

// Viscosity (bar*s) of water at temperature t (K) and density rho (kg/m3).
// No range of validity is enforced: outside the formulation's range the
// same expressions are evaluated.
double waterviscosity(double t, double rho);

}  // namespace fimres::phase_properties
