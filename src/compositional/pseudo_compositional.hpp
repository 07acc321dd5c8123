// The pseudo-compositional fluid of a black-oil case: two hydrocarbon
// pseudo-components, "OIL" (stock-tank oil) and "GAS" (surface gas), whose
// phase behaviour is read from tables built once per flow unit from the
// black-oil PVT table, at the one fluid temperature of 350 K.
#pragma once

#include "common/array.hpp"
#include "core/linear_interpolation.hpp"

namespace fimres {

// Builds the pseudo-compositional tables of every flow unit from its
// black-oil table (whose formation-volume columns hold 1/B on entry), the
// standard-condition molar densities, and then turns vbo, vbg and vbw into
// the factors B. Runs once; a second call stops the run.
void pcmp_pvt();

// Pseudo flash of the hydrocarbon mixture z (OIL, GAS; summing to 1) of flow
// unit `unit` at p (bar): oil-phase composition x, gas-phase composition y
// (2 entries each), liquid mole fraction l, and the oil and gas
// compressibility factors z_phase(1), z_phase(2).
void pcmp_eos(int unit, double p, const Array<double, 1>& z, Array<double, 1>& x,
              Array<double, 1>& y, double& l, Array<double, 1>& z_phase);

// Saturation pressure (bar) of the hydrocarbon part of z (normalised here;
// entries past nnoc are ignored): the bubble point of a liquid, the dew point
// of a vapour, p itself for a two-phase mixture.
void pcmp_satpressure(int unit, double p, const Array<double, 1>& z, double& psat);

// Where the hydrocarbon fraction x (not NaN) lies in the first npvt(unit)
// rows of the unit's composition column `column` (cmp_variables.vz_oilcomp
// or vz_gascomp), as linear_interpolation finds it without a hint. The
// flash, the saturation pressure and the viscosities of one evaluation read
// their columns at the same fraction; the place is kept for the incremental
// assembly in progress (fdjr_type::incremental_assembly), keyed by unit,
// column and the fraction bit for bit, and found again outside one.
TablePlace pcmp_composition_place(int unit, double x, const Array<double, 2>& column);

}  // namespace fimres
