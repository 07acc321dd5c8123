// The one entry point of every phase split of the compositional model, and
// the small phase routines that go with it: phase molar density, phase molar
// mass, and the water compressibility factor from the water table.
//
// Phase order oil, gas, water; components are the nnoc hydrocarbons, then
// water. A flash fills (nnoc + 1) x numfluidphases compositions, one phase
// fraction, compressibility factor and molar enthalpy per fluid phase.
#pragma once

#include <string_view>

#include "common/array.hpp"
#include "compositional/cmp_variables.hpp"

namespace fimres {

// Flash of the overall composition z (mole fractions, water included) of
// flow unit `unit` at p (bar) by the thermal formulation `kind`: "IST"
// isothermal at t (K); "ISTH" isothermal, then the phase enthalpies and the
// total molar enthalpy h; "ISH" isenthalpic for h, t returned. mol_frac is
// given the shape (nnoc + 1, numfluidphases); an array that has it already is
// reused. Any other kind computes nothing. Returns false when the flash
// stopped at an iteration limit (its last iterate stands), true otherwise.
bool cmp_eos(int unit, double p, double& t, double& h, const Array<double, 1>& z,
             Array<double, 2>& mol_frac, Array<double, 1>& phase_frac, Array<double, 1>& phase_z,
             Array<double, 1>& phase_h, std::string_view kind);

// Isothermal split: the hydrocarbons by the pseudo-compositional flash
// ("PCMP") or the first Peng-Robinson flash, water as a pure water phase
// holding all the water, its Z from the water table. Returns as cmp_eos.
bool isothermal_eos(int unit, double p, double t, const Array<double, 1>& z,
                    Array<double, 2>& mol_frac, Array<double, 1>& phase_frac,
                    Array<double, 1>& phase_z);

// Water compressibility factor at p (bar), t (K) such that p / (Z r T) is
// the water molar density of the table, rho_w,sc / (B_w M_w). Method "LINEAR".
void water_eos(int unit, double p, double t, double& z_water, std::string_view method);

// Water formation volume factor at p (bar) from the unit's table, held at the
// end rows outside it; method "LINEAR" (any other writes nothing).
void cmp_bw_int(int unit, double p, double& bw, std::string_view method);

// Molar density p / (Z r T), mol/m3. Inline, as the molar mass below:
// every block evaluation takes them for each phase.
inline double mol_den_mixture(double p, double t, double z) {
  return p / (z * cmp_variables.r_un * t);
}
inline void mol_den_mixture(double p, double t, double z, double& rho) {
  rho = mol_den_mixture(p, t, z);
}

// Molar mass (kg/mol) of composition x (nnoc + 1 entries, water included),
// or of column `phase` of a composition table.
void mol_weight(int unit, const Array<double, 1>& x, double& mw);
inline void mol_weight(int unit, const Array<double, 2>& x, int phase, double& mw) {
  const auto& cmp = cmp_variables;
  const int n = cmp.nnoc + 1;
  const double* fraction = &x(1, phase);
  const double* weight = &cmp.mww(unit, 1);  // (unit, component): one unit's row
  const int stride = cmp.mww.size(1);
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += fraction[i] * weight[i * stride];
  mw = sum;
}

// Isenthalpic search over the steam quality of the water, by isothermal
// splits and the thermal model's enthalpies. No part of the simulator calls
// it; it needs the thermal model's steam table and enthalpies.
void isenthalpic(int unit, double p, double& t, double h, Array<double, 1>& composition,
                 Array<double, 2>& mol_frac, Array<double, 1>& phase_frac,
                 Array<double, 1>& phase_z, Array<double, 1>& phase_h);

}  // namespace fimres
