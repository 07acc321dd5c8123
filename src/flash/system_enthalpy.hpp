// Molar enthalpy of a flashed mixture of up to three phases (module
// phase_properties): the enthalpy of each phase slot and of the whole
// mixture, J/mol. The compositional model asks for it with the "ISTH"
// formulation on the second equation-of-state version; the isenthalpic flash
// uses it for its phase enthalpies and for every evaluation of its
// temperature search.
#pragma once

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres::phase_properties {

// hphase(p) is the molar enthalpy of slot p (0 for a slot whose fraction is
// below 2.2250738585072014e-300) and h the mixture's, sum beta(p) hphase(p).
// x holds at least nc rows (the fluid's component count) and three columns.
//
// The fluid's composition-independent properties must be current at
// (t, fluid pressure): the routine sets the fluid temperature to t and
// evaluates the alpha derivatives and ideal-gas enthalpies there itself.
//
// Saturated water: with water in the flash, exactly two present slots that
// are both pure water (water fraction within 1e-8 of 1) are the saturated
// liquid and vapour at t: hphase(2) the vapour's and hphase(3) the liquid's
// saturated enthalpy at t and its saturation pressure, h = beta(2) hphase(2) +
// beta(3) hphase(3). The fluid's state and feed are kept. Otherwise each
// present slot is evaluated by the equation of state (the root of lower Gibbs
// energy).
// reads: flash_variables::state.includewater  writes: fluid.properties.dalpha, daij, hideal
void calculatesystementhalpy(flash_variables::Fluid& fluid, double t, const Array<double, 2>& x,
                             const Array<double, 1>& beta, Array<double, 1>& hphase, double& h);

}  // namespace fimres::phase_properties
