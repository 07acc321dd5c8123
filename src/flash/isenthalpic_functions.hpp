// The temperature solvers of the isenthalpic flash (module flash, with its
// companion unit isenthalpic_functions): the enthalpy residual
// R(T) = H(T) - H* of the feed at the fluid pressure, where H(T) is the
// molar enthalpy of the feed split at T (phase_properties::
// calculatesystementhalpy) and H* the target, and two scalar searches that
// drive it to zero: a secant search whose first step uses the heat capacity,
// and a bracketing search followed by Muller's method. Both keep T within
// 100-1000 K where they can and fall back on the inverse slope dT/dH.
// Units: K, bar, J/mol.
//
// The module data below are shared with the isenthalpic flash
// (isenthalpic_flash.hpp) and overwritten by every isenthalpic flash; the
// objectives move the fluid to the temperature they evaluate and leave the
// split of their last evaluation in `phasesplit`. One search at a time.
#pragma once

#include <array>

#include "flash/flash_variables.hpp"

namespace fimres::flash {

// The temperatures the searches span, K: a block's enthalpy is placed at a
// temperature between them.
inline constexpr double isenthalpic_lowest_temperature = 100.0;
inline constexpr double isenthalpic_highest_temperature = 1000.0;

// Target molar enthalpy H* of the current isenthalpic flash, J/mol.
inline double globalenthalpy = 0.0;
// The fluid being flashed (the package fluid in every call).
inline flash_variables::Fluid* mixture = nullptr;
// Current estimate of dT/dH, K mol/J, from two end-point evaluations.
inline double inverseslope = 0.0;
// Phase split of the latest objective evaluation (one phase in the one-phase
// search), columns and fractions in the order the flash found them.
extern flash_variables::Flashresults phasesplit;
// Stability test of the one-phase answer; the free-water objective also sets
// up its K-value sets here.
extern flash_variables::Stabilityresults onephasestability;
// Set by the multiphase search of the isenthalpic flash when its
// evaluations have closed on the target across a leap of the enthalpy (a
// band narrower than the searches resolve); the secant and Muller searches
// then stop, not converged, and leave it to the bracketing stage.
inline bool bandbracketed = false;
// H - H* of full flashes at 100 K and at 1000 K.
inline std::array<double, 2> endpointresiduals{0.0, 0.0};

// Objectives T -> H(T) - H* (J/mol) at the fluid pressure and feed.
// The full flash (flash::isothermalflash, honouring the warm-start options).
double isenthalpicoffull(double temperature);
// The free-water flash from the Wilson K-values (water's from its critical
// point) and the water-rich set Compositionindependentproperties::kwater.
double isenthalpicoffreewater(double temperature);
// The split held in `phasesplit`, at the fluid moved to the temperature.
double isenthalpicofonephase(double temperature);

// Secant search from t0 on `objective`: at most 50 iterations, converged when
// |R| <= 1e-10 (or |R(t0)| <= 1e-8 at once, or two iterates within 1e-10 K).
// x is the last temperature, fx the last residual evaluated.
iteration::Singlesolver solveisenthalpicof(double t0, flash_variables::Isenthalpicof objective);

// Bracketing from (100, 1000, 550) K with endpointresiduals, then Muller's
// method on flash_variables::state.isenthalpicof; at most 100 counted
// iterations, converged unless that limit is reached.
iteration::Singlesolver solveisenthalpicofmullermethod();

// The inverse slope (t(2) - t(1))/(r(2) - r(1)) and the residuals r at the two
// temperatures t: with the split of `phasesplit` kept (fixed_split) or with a
// full isothermal flash into a scratch result.
void calculateinverseslope(flash_variables::Fluid& fluid, const std::array<double, 2>& t,
                           bool fixed_split, double& slope, std::array<double, 2>& r);

// H(t) - H* of `split` at the fluid, which must be at (t, pressure).
double enthalpyresidual(flash_variables::Fluid& fluid, double t,
                        const flash_variables::Flashresults& split);

}  // namespace fimres::flash
