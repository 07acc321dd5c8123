// Rock-fluid properties of a compositional block: relative permeabilities
// and capillary pressures from one or two rock-fluid systems per flow unit,
// each in Corey form ("COREY") or as tables ("TAB"), two systems blended by
// the gas-oil interfacial tension, the temperature or a fixed value; the oil
// relative permeability of three-phase flow by Stone's second model; the
// porosity at pressure and temperature and the permeabilities at a porosity.
//
// Phases run oil, gas, water: saturations S = (So, Sg, Sw), relative
// permeabilities kr = (kro, krg, krw), capillary pressures pc = (Pcgo, Pcow)
// in bar. The rock-fluid data are those of cmp_variables, indexed
// (unit, system) and (unit, system, row).
#pragma once

#include <span>

#include "common/array.hpp"

namespace fimres {

// kr (3) and pc (2) of a block of flow unit `unit` at temperature T (K) with
// saturations S (3 or more), phase compositions x (components, phases;
// column 1 oil, column 2 gas) and phase molar densities rho (mol/m3; oil and
// gas read). P is not used. x and rho are read only for an "IFT" blend.
void cmp_relative_permeability(int unit, double P, double T, const Array<double, 2>& x,
                               std::span<const double> S, std::span<const double> rho,
                               std::span<double> kr, std::span<double> pc);

// Relative permeabilities of one system at the saturations S. krocw is the
// oil relative permeability at connate water; a kr_type other than "COREY"
// and "TAB" gives zeros and leaves krocw as it was.
void cmp_kgo(int unit, int system, std::span<const double> S, double& krog, double& krg);
void cmp_kow(int unit, int system, std::span<const double> S, double& krocw, double& krow,
             double& krw);
// Capillary pressures (bar) of one system at the saturations S; P and T are
// not used.
void cmp_pcgo(int unit, int system, double P, double T, std::span<const double> S, double& pcgo);
void cmp_pcow(int unit, int system, double P, double T, std::span<const double> S, double& pcow);

// The Corey curves of one side of a system, written once for the model and
// for the case reader that tabulates a Corey description. Relative
// permeabilities are capped at their end-point values and raised to 0 when
// negative; capillary pressures in the unit of the largest one.
struct CoreyWaterOil {
  double swr = 0.0, swir = 0.0, sor = 0.0, soir = 0.0;
  double kromax = 0.0, krwmax = 0.0, expw = 0.0, expo = 0.0;
  double pcowmax = 0.0, exppc = 0.0;
};
// The gas-liquid side: the liquid end points hold the irreducible water of
// the water-oil side, slr = sor + swir and slir = soir + swir.
struct CoreyGasOil {
  double sgr = 0.0, sgir = 0.0, slr = 0.0, slir = 0.0;
  double kromax = 0.0, krgmax = 0.0, expg = 0.0, expo = 0.0;
  double pcgomax = 0.0, exppc = 0.0;
};
double corey_krw(const CoreyWaterOil& c, double sw);
double corey_krow(const CoreyWaterOil& c, double sw);
double corey_pcow(const CoreyWaterOil& c, double sw);
double corey_krg(const CoreyGasOil& c, double sg);
double corey_krog(const CoreyGasOil& c, double sg);
double corey_pcgo(const CoreyGasOil& c, double sg);

// Stone's second model clipped below at 0 only (0 when krocw = 0).
void cmp_ko_stone(double krocw, double krg, double krog, double krw, double krow, double& kro);

// The gas-oil curve's oil relative permeability `krog` put on the scale of
// the oil-water curve's end point: krog * krocw / krog_no_gas, where krocw is
// the oil relative permeability at connate water (the oil-water curve's end
// point) and krog_no_gas the gas-oil curve's value at no gas. Stone's second
// model divides both two-phase oil curves by krocw and so reduces to each of
// them on its own edge (no gas: krow; connate water: krog) only where the
// gas-oil curve starts at krocw. Curves whose end points differ (a gas-oil
// curve measured to 1.0 beside an oil-water curve to 0.8) would otherwise give
// oil at no gas krow / krocw * krog_no_gas plus a share of krw that stays
// above 0 below the residual oil saturation, so that the water front drives
// the oil saturation negative. Normalised so, each curve is read against its
// own end point: the model gives krow at no gas and the gas-oil curve scaled
// to krocw at connate water, and equal end points leave krog as it is. A
// gas-oil curve without oil at no gas (krog_no_gas 0) is left as it is.
double krog_on_oil_water_scale(double krog, double krog_no_gas, double krocw);

// Gas-oil interfacial tension by the parachor rule, in the case's unit
// (iftconv): s = sum_i parachor(u, i) (x(i, 1) rho(1) - x(i, 2) rho(2)) 1e-6
// over the hydrocarbons; sigma = iftconv * s^4 when s > 0, else 0.
void cmp_ift_og(int unit, const Array<double, 2>& x, std::span<const double> rho, double& sigma);

// Permeabilities (m2) of the cell at porosity phi: the base values, scaled
// with the thermal model on by (phi/phi_b)^3 ((1 - phi_b)/(1 - phi))^2
// (Kozeny-Carman), phi_b = fib(block).
void k_t(int block, double phi, double& kx, double& ky, double& kz);

// Porosity of the cell at P (bar) and T (K): fib (1 + cp (P - prp)), less
// (T - trp(unit)) bpt(unit) with the thermal model on.
void phi_int_t(int unit, int block, double P, double T, double& phi);

}  // namespace fimres
