// The thermal model's form of a perforation's rate relation: the two sides
// q1 (the stored rates) and q2 (the rates from the inflow relation at the
// current pressures) whose difference a well residual takes. The live
// injected-fluid enthalpies of the energy residual come from the
// compositional injector evaluation instead; nothing in a run calls this.
#pragma once

namespace fimres {

// For the current well sha.iw and perforated cell sha.id, with the drawdown
// dP = pressure(1) - pwf - hwk(id):
//   producer: q1 = sum_p phase_mol_rate_k(p, id),
//             q2 = -sum_p mobility(p) gwl dP phase_molden_perf_k(p, id) (mol/s);
//   injector: the injected stream is evaluated at pwf (saturated water and
//             steam of the well's quality when it is pure water with a
//             quality in [0, 1], else an "ISTH" flash at injt) into the flash
//             scratch and phase_molden_inj; then
//             q1 = sum_p phase_vol_rate_rc_k(p, id),
//             q2 = -sum_p phase_vol_frac_perf_k(p, id) dP (sum_p mobility) gwl (m3/s).
// Any other well type leaves q1 and q2 as they are. The well's injection
// temperature is not changed.
// reads: sha.iw, sha.id, sha.typew, sha.vifc, sha.qlty, sha.injt, sha.funit, bom.pwf, bom.gwl,
//        bom.hwk, cmp.pressure, cmp.mobility, the stored perforation arrays
// writes: cmp.z_comp, cmp.molar_fractions, cmp.phase_frac, cmp.zj_comp, cmp.phase_molden_inj,
//         htm.total_enthalpy, htm.phase_enthalpy
void htm_fcnw(double& q1, double& q2);

// The enthalpies of a wet-steam stream of `quality` at its saturation
// pressure p (bar), left in the flash scratch by flash::cmp_watereos (slot 2
// steam, slot 3 liquid water): with the first equation-of-state package,
// whose water enthalpies are the steam table's, they are taken from the same
// table at p, so that the stream's energy and the reservoir's are measured
// from one reference; the second package keeps its own.
// reads: cmp.eosversion, the steam table   writes: htm.phase_enthalpy(2:3), htm.total_enthalpy
void htm_steam_enthalpies(double p, double quality);

}  // namespace fimres
