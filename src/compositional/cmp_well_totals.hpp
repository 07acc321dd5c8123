// Per-well results of an accepted time step: the perforation rates of the
// current wells summed per well, their cumulatives, the composition of each
// produced phase stream, the bottom-hole pressure and temperature and, from a
// flash of the well stream at standard conditions, each phase's mass density,
// API gravity and viscosity. Rank 0, once per converged step.
#pragma once

namespace fimres {

// Fills the well results of cmp_variables, indexed by well number (all wells
// of the schedule). Rates and standard-condition properties are rebuilt at
// every call, so a well outside the current control interval reports zeros;
// cumulatives (m3, mol) grow by |rate| * dt and a well keeps them, with its
// last bottom-hole pressure and temperature, while it is not current. Every
// rate is a magnitude: injection and production are both positive.
//
// Per current well i (number w = well(i)):
//   cm_well_rate(w, k), cmperph_well_rate(w, k, p), ph_sc_well_rate(w, p),
//     ph_rc_well_rate(w, p): sums of |perforation rate| (mol/s, m3/s)
//   stream_comp(w, k, p) = cmperph_well_rate(w, k, p) / its phase total (0
//     for a phase that carries nothing)
//   bhfp(w) = pwfk(i) (bar), bhft(w) = twfk(i) (K)
// Unless eosmodel is "PCMP", a well with a non-zero stream is flashed at
// p_sc, t_sc with the fluid of flow unit 1; each phase with a mole fraction of
// at least 1e-20 gets its mass density (kg/m3), API gravity
// 141.5 / (density / 999.016) - 131.5 (999.016 kg/m3: water at standard
// conditions) and viscosity (bar*s). The gas phase (2) reports no API gravity.
void cmp_total_well_rate();

}  // namespace fimres
