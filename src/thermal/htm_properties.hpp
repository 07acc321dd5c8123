// Bulk thermal conductivity of a block and the molar internal energies of its
// phases and rock: the conduction and accumulation terms of the energy
// balance.
//
// Per-phase values are passed as spans, entry p - 1 for phase p (oil, gas,
// water, then the rock), so a column of a (phase, cell) array can be handed
// over as it is stored.
#pragma once

#include <span>

namespace fimres {

// Bulk conductivity k, W/(m K), of a block of flow unit `unit` with phase
// saturations s (oil, gas, water) and porosity phi: the rock saturated by
// the liquids (conductivity So ko + Sw kw) and the rock saturated by gas,
// each by a geometric-mean law whose exponent falls with the porosity,
// blended by sqrt(So + Sw). Gas enters only through So + Sw; a phase
// conductivity of 0 gives a saturated-rock conductivity of 0.
// reads: htm.conduct_o, htm.conduct_g, htm.conduct_w, htm.conduct_r
void htm_conductivity(int unit, std::span<const double> s, double phi, double& k);

// Molar internal energies u (J/mol) of cell c: u = h - 1e5 p / rho for each
// fluid phase (at most three; p the oil-phase pressure in bar, rho the phase
// molar densities in mol/m3, h the phase molar enthalpies), heat_cap_r T /
// rock_mol_den for the rock at position numfluidphases + 1, copied to every
// further non-fluid position up to n_phases. A phase without molar density
// has no pressure-volume term, and rock without molar density no energy.
// reads: cmp.numfluidphases, cmp.n_phases, sha.funit, sha.rock_mol_den, htm.heat_cap_r
void htm_internal_energy(int c, double p, double t, std::span<const double> rho,
                         std::span<const double> h, std::span<double> u);

}  // namespace fimres
