// Phase identification and phase results (module phase_properties): after a
// flash, decides which of its phases is vapour-like and which are
// liquid-like, evaluates the equation of state once per phase, shifts the
// liquids' Z by the volume shift and writes the slots of the result:
//   slot 1  the vapour-like phase, unshifted;
//   slots 2 and 3  the liquid-like phases, volume-shifted.
// The mapping of the slots onto oil, gas and water is the entry point's.
//
// A phase is liquid-like when the Rachford-Rice function of its own
// composition at vapour fraction one half, with the Wilson K-values at the
// fluid's state, is negative. A water-rich phase (molar mass within 10 % of
// 18.015 g/mol) takes water's vapour pressure instead of its Wilson K-value.
// Only a fluid with water in the flash (includewater 1) has a water-rich
// phase: without it the last component is a hydrocarbon, and a light gas of
// about 18 g/mol is just a gas. A phase more than half water is liquid or
// steam as its own root of the cubic says (the identification parameter
// below): the Wilson K-values call steam that carries a little oil a liquid,
// and the vapour-pressure correlation lies a kelvin off the equation of
// state's own boiling point.
#pragma once

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres::phase_properties {

// Slots of Flashresults::phase after identification.
inline constexpr int vapour_slot = 1;
inline constexpr int first_liquid_slot = 2;
inline constexpr int second_liquid_slot = 3;

// Normalises the columns of result.x (positive sums only), identifies the
// result.nphases phases (1 to 3) and writes the slots they go to; of two or
// more hydrocarbon phases the least dense (by mass) takes the vapour slot,
// whatever the liquid-like test says. Slots a
// one-phase result does not write keep their content; nphases and beta are
// not changed. Prints " Two aqueous phases" when two water-rich liquids are
// found. The fluid's properties must be current at its state.
void setflashresults(const flash_variables::Fluid& fluid, flash_variables::Flashresults& result);

// The record of one phase: Z (shifted when `shifted`), fraction, molar mass,
// composition and equation-of-state record, into `out`.
void assignphaseresults(const flash_variables::Fluid& fluid, const Array<double, 1>& x,
                        double beta, double mw, bool shifted,
                        const flash_variables::Eosresults& eos, flash_variables::Phaseresults& out);

// z := z - P/(R T) sum x_i c_i at the fluid's state.
void shiftcompressibilityfactor(const flash_variables::Fluid& fluid, const Array<double, 1>& x,
                                double& z);

// sum z_i t_i / (1 + t_i/2) < 0: liquid-like for t_i = K_i - 1.
bool determinephasestate(const Array<double, 1>& z, const Array<double, 1>& t);

// A phase of molar mass mw (g/mol) is water-rich: water in the flash and mw
// within 10 % of 18.015.
bool iswaterlike(double mw);

// The phase identification parameter of Venkatarathnam and Oellrich (2011)
// of composition x on the root of its cubic that `eos` holds, at the fluid's
// state (its properties current there): above 1 a liquid, below 1 a vapour.
double identificationparameter(const flash_variables::Fluid& fluid, const Array<double, 1>& x,
                               const flash_variables::Eosresults& eos);

}  // namespace fimres::phase_properties
