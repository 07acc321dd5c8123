// The pseudo-compositional fluid of a black-oil case: two hydrocarbon
// pseudo-components, "OIL" (stock-tank oil) and "GAS" (surface gas), whose
// phase behaviour is read from tables built once per flow unit from the
// black-oil PVT table, at the one fluid temperature of 350 K.
#pragma once

#include "common/array.hpp"

namespace fimres {

// Builds the pseudo-compositional tables of every flow unit from its
// black-oil table (whose formation-volume columns hold 1/B on entry), the
// standard-condition molar densities, and then turns vbo, vbg and vbw into
// the factors B. Runs once; a second call stops the run.
void pcmp_pvt();

// Pseudo flash of the hydrocarbon mixture z (OIL, GAS; summing to 1) of flow
// unit `unit` at p (bar): oil-phase composition x, gas-phase composition y
// (2 entries each), liquid mole fraction l, and the oil and gas
// compressibility factors z_phase(1), z_phase(2). A two-phase mixture splits
// into the saturated phases at p (pcmp_saturated_phases); a liquid keeps the
// molar density of its bubble point, the oil whose table Rs is the liquid's
// own ratio of GAS to OIL, as the black-oil equations keep undersaturated
// oil's b factor; a vapour takes the compressibility factor of its dew point.
void pcmp_eos(int unit, double p, const Array<double, 1>& z, Array<double, 1>& x,
              Array<double, 1>& y, double& l, Array<double, 1>& z_phase);

// Saturation pressure (bar) of the hydrocarbon part of z (normalised here;
// entries past nnoc are ignored): the bubble point of a liquid, the dew point
// of a vapour, p itself for a two-phase mixture.
void pcmp_satpressure(int unit, double p, const Array<double, 1>& z, double& psat);

// The saturated oil and gas of flow unit `unit` at p (bar), from the unit's
// black-oil table read as the black-oil equations read it: Rs, Rv, 1/Bo and
// 1/Bg linear in pressure between two rows, held beyond the table's ends.
// The flash splits a two-phase mixture into these phases; the black-oil
// start fills its blocks with them.
struct PcmpSaturatedPhases {
  double x_oil = 0.0;        // OIL fraction of the oil phase
  double y_gas = 0.0;        // GAS fraction of the gas phase
  double oil_mol_den = 0.0;  // mol/m3, the oil phase's molar density
  double gas_mol_den = 0.0;  // mol/m3, the gas phase's molar density
};
// reads: sha.npvt, sha.vpr, sha.vrs, sha.vrv, cmp.v_oil_b, cmp.v_gas_b, cmp.phase_mol_den_sc
PcmpSaturatedPhases pcmp_saturated_phases(int unit, double p);

}  // namespace fimres
