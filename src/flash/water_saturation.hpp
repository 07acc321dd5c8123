// Pure water on its saturation line (module flash): the vapour pressure at a
// temperature and the saturation temperature at a pressure from the
// package's correlation (flash_variables::waterantoinecoefficients), the
// saturated liquid and vapour roots of the cubic equation of state at such a
// pair with their molar enthalpies, and the wet-steam state a steam injector
// asks for. Units: K, bar, J/mol.
//
// Which fluid is water: with water in the flash (includewater 1) the
// package fluid, whose last component is water; otherwise the one-component
// water fluid the set-up keeps beside it (flash_variables::state.purewater),
// so that a fluid without water never lends its heaviest hydrocarbon. In the
// second case the package fluid and its result record are not touched.
#pragma once

#include <array>
#include <string_view>

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres::flash {

using Watercoefficients = std::array<double, 11>;

// ln Psat(t) of the correlation, bar.
double calculatelogpsat(double t, const Watercoefficients& c);
// -d(ln Psat)/dT at t, 1/K.
double dpdt(double t, const Watercoefficients& c);
// Psat(t), bar.
double calculatesaturationpressure(double t, const Watercoefficients& c);
// Tsat(p), K: Newton's method on ln p - ln Psat(T) from the middle of the
// correlation's range, at most 99 evaluations.
double calculatesaturationtemperature(double p, const Watercoefficients& c);

// The roots of the cubic of pure water (the fluid's last component) at (p, t):
// slot 1 of `result` the vapour (largest) root, slot 2 the liquid (smallest)
// root, or a copy of slot 1 when the cubic has one real root; each with its
// composition (the fluid's, normalised), Z, A, B, molar mass 18.015 and molar
// enthalpy. Moves the fluid to (t, p).
void singlecomponentisoplethflash(double p, double t, flash_variables::Fluid& fluid,
                                  flash_variables::Flashresults& result);

// The equation of state's own boiling point of pure water at p: t where the
// liquid and vapour roots of its cubic have equal fugacity (Newton's method
// from the correlation's Tsat(p), which lies up to a kelvin off it), with the
// two roots at (p, t) in `roots` as singlecomponentisoplethflash leaves them.
// The fluid's composition must be pure water. Returns false when the cubic
// has a single real root there (near the critical point) or Newton fails.
bool eossaturationtemperature(double p, flash_variables::Fluid& fluid,
                              flash_variables::Flashresults& roots, double& t);

// Saturated-liquid and saturated-vapour enthalpies (J/mol): mode 1 at
// temperature t (p not read), any other mode at pressure p (t not read).
void cmp_waterenthalpy(double p, double t, int mode, double& h_l, double& h_v);

// Wet steam of quality `quality` (vapour mole fraction): mode "P" replaces t
// by Tsat(p), mode "T" replaces p by Psat(t). Slots in the order oil, gas,
// water: h_phase = (0, hV, hL), z = (1, Z vapour, Z liquid), beta = (0,
// quality, 1 - quality), h = their beta-weighted sum; every column of x
// (nnoc + 1 rows, water last) is pure water, 1 for water and 1e-50 for the
// rest.
void cmp_watereos(std::string_view mode, double& p, double& t, double quality, double& h,
                  Array<double, 2>& x, Array<double, 1>& beta, Array<double, 1>& z,
                  Array<double, 1>& h_phase);

}  // namespace fimres::flash
