// Phase viscosities of the compositional model: oil and gas by the
// Lohrenz-Bray-Clark correlation from their compositions, water from the
// water viscosity column of the PVT table ("P") or the IAPWS correlation of
// the phase-equilibrium package ("PT"); and the Lee-Gonzalez-Eakin gas
// viscosity. Results in bar*s; the correlations work in cP (1 cP = 1e-8
// bar*s).
#pragma once

#include <span>
#include <string_view>

namespace fimres {

// Viscosity mu (bar*s) of phase `phase` (1 oil, 2 gas, 3 water) of flow unit
// `unit` at P (bar) and T (K), with mass density rho (kg/m3) and phase mole
// fractions x (hydrocarbons x[0..nnoc-1], as passed, not renormalised).
// Phase 3 by cmp_uw with water_viscositymodel; a gas phase without
// hydrocarbons (sum of x at most 1e-10, pure steam) by the water correlation;
// otherwise, with hc_viscositymodel "LBC", the Lohrenz-Bray-Clark
// correlation (another model leaves mu as it came). A hydrocarbon result that
// is not a number (an all-zero composition) becomes 1.
void cmp_viscosity(int unit, int phase, double P, double T, double rho, std::span<const double> x,
                   double& mu);

// Water viscosity (bar*s) by the model text, compared on its first two
// characters: "P" the PVT table's vuw against P (end rows held), "PT"
// phase_properties::waterviscosity(T, rho). Any other text leaves mu.
void cmp_uw(int unit, double P, double T, double rho, double& mu, std::string_view model);

// Lohrenz-Bray-Clark viscosity (bar*s) of composition x of flow unit `unit`
// at T (K) and mass density rho (kg/m3), with the coefficients
// visc_lbc_coefficients.
double lbc_viscosity(int unit, double T, double rho, std::span<const double> x);

// Lee-Gonzalez-Eakin gas viscosity (bar*s) at T (degrees Rankine), density
// rho (kg/m3; overwritten with its value in lb/ft3) and molar mass M
// (lb/lbmol).
double viscolee(double T, double& rho, double M);

}  // namespace fimres
