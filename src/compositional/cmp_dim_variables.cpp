/*
 * Sets up the storage and constants that the compositional model works on, and moves an accepted
 * step's state to the old time level. cmp_dim_variables derives four extents from the case data
 * and hands them to the allocation helpers, which fill the shared globals cmp_variables,
 * bom_variables, eos_variables, htm_variables and sha_variables. It therefore has to run after the
 * component, phase, cell, face and well counts are known and before the initial conditions write
 * to these arrays. cmp_update_solution relies on the level-k and level-n arrays having been
 * created here with equal shapes.
 */
#include "compositional/cmp_dim_variables.hpp"

#include "blackoil/bom_variables.hpp"
#include "common/allocate.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// Primary state at both levels and the cell properties.
void allocate_cell_state(int nc, int nfp, int nph, int nf) {
  // Component or phase comes first and the cell last, all counted from 1. With two hydrocarbons
  // and three fluid phases, mol_i_k is 3 x nf and mol_frac_k is 3 x 3 x nf.
  auto& cmp = cmp_variables;
  allocate_new(cmp.mol_i_k, "mol_i_k", nc, nf);
  allocate_new(cmp.mol_i_n, "mol_i_n", nc, nf);
  allocate_new(cmp.press_phase_k, "press_phase_k", nfp, nf);
  allocate_new(cmp.press_phase_n, "press_phase_n", nfp, nf);
  allocate_new(cmp.temperature_k, "temperature_k", nf);
  allocate_new(cmp.temperature_n, "temperature_n", nf);

  allocate_new(cmp.saturation_k, "saturation_k", nfp, nf);
  allocate_new(cmp.saturation_n, "saturation_n", nfp, nf);
  // Densities and amounts are sized by n_phases, their neighbours by numfluidphases. The initial
  // conditions write rows 1 to 3 of phase_mol_den_n, so n_phases must be at least 3 for them.
  allocate_new(cmp.phase_mol_den_k, "phase_mol_den_k", nph, nf);
  allocate_new(cmp.phase_mol_den_n, "phase_mol_den_n", nph, nf);
  allocate_new(cmp.phase_mol_k, "phase_mol_k", nph, nf);
  allocate_new(cmp.phase_mol_n, "phase_mol_n", nph, nf);
  allocate_new(cmp.mol_frac_k, "mol_frac_k", nc, nfp, nf);
  allocate_new(cmp.mol_frac_n, "mol_frac_n", nc, nfp, nf);
  allocate_new(cmp.phase_mw_k, "phase_mw_k", nfp, nf);
  allocate_new(cmp.phase_mw_n, "phase_mw_n", nfp, nf);
  allocate_new(cmp.phase_density_k, "phase_density_k", nfp, nf);
  allocate_new(cmp.phase_gradient_k, "phase_gradient_k", nfp, nf);
  allocate_new(cmp.phase_visc_k, "phase_visc_k", nfp, nf);
  allocate_new(cmp.relative_perm_k, "relative_perm_k", nfp, nf);
  allocate_new(cmp.phase_mobility_k, "phase_mobility_k", nfp, nf);
  allocate_new(cmp.fvfinv, "fvfinv", nfp, nf);
  allocate_new(cmp.sat_pressure, "sat_pressure", nf);
}

// The stored flash results that warm-start each cell's next flash.
void allocate_flash_store(int nf) {
  auto& cmp = cmp_variables;
  // K-values need a water row only when water takes part in the flash; otherwise isothermal_eos
  // passes the package the hydrocarbons alone. With nnoc = 2 that gives 3 rows or 2, so
  // includewater has to be settled before this point.
  const int rows = cmp.includewater != 0 ? cmp.nnoc + 1 : cmp.nnoc;
  allocate_new(cmp.kvalue1_k, "kvalue1_k", rows, nf);
  allocate_new(cmp.kvalue2_k, "kvalue2_k", rows, nf);
  allocate_new(cmp.numberofphases_k, "numberofphases_k", nf);
  allocate_new(cmp.numberofphases_n, "numberofphases_n", nf);
  allocate_new(cmp.phase_fraction_k, "phase_fraction_k", 2, nf);
}

// Perforation values and face flows per cell, and the per-cell arrays of
// other modules that the compositional route uses.
void allocate_cell_flows(int nc, int nfp, int nfaces, int nf) {
  auto& cmp = cmp_variables;
  // The perforation values are indexed by cell, not by well, so they have room for every cell
  // whether or not a well opens into it.
  allocate_new(cmp.phase_mol_rate_k, "phase_mol_rate_k", nfp, nf);
  allocate_new(cmp.phase_vol_rate_sc_k, "phase_vol_rate_sc_k", nfp, nf);
  allocate_new(cmp.phase_vol_rate_rc_k, "phase_vol_rate_rc_k", nfp, nf);
  allocate_new(cmp.phase_molden_perf_k, "phase_molden_perf_k", nfp, nf);
  allocate_new(cmp.phase_vol_frac_perf_k, "phase_vol_frac_perf_k", nfp, nf);
  allocate_new(cmp.molar_fractions_perf_k, "molar_fractions_perf_k", nc, nfp, nf);
  allocate_new(cmp.mol_comp_rate_k, "mol_comp_rate_k", nc, nf);
  allocate_new(cmp.mol_perphase_rate_k, "mol_perphase_rate_k", nc, nfp, nf);
  allocate_new(cmp.gen_comp_rate_k, "gen_comp_rate_k", nc, nf);

  allocate_new(cmp.ph_vflow_face_k, "ph_vflow_face_k", nfp, nfaces, nf);
  allocate_new(cmp.ph_flow_face_k, "ph_flow_face_k", nfp, nfaces, nf);
  allocate_new(cmp.cmp_darcy_velocity_k, "cmp_darcy_velocity_k", nfp, nfaces, nf);
  allocate_new(cmp.cmp_velocity, "cmp_velocity", nfp, nfaces, nf);
  allocate_new(cmp.mean_velocity, "mean_velocity", nfp, nf);
  allocate_new(cmp.darcy_velocity, "darcy_velocity", nfp, nf);

  auto& bom = bom_variables;
  // The initial conditions fill this porosity through phi_int_t and then multiply by it to turn
  // saturations into moles per bulk volume, so it must exist before they run.
  allocate_new(bom.fin, "fin", nf);
  allocate_new(bom.fik, "fik", nf);
  allocate_new(bom.kxk, "kxk", nf);
  allocate_new(bom.kyk, "kyk", nf);
  allocate_new(bom.kzk, "kzk", nf);
  allocate_new(bom.krogk, "krogk", nf);
  allocate_new(bom.krowk, "krowk", nf);
  allocate_new(bom.krgk, "krgk", nf);
  allocate_new(bom.krwk, "krwk", nf);
  allocate_new(bom.krok, "krok", nf);
  allocate_new(bom.gw, "gw", nf);
  allocate_new(bom.hwk, "hwk", nf);
  allocate_new(sha_variables.temp_shearrate, "temp_shearrate", nf);
}

// Reservoir totals in place and the per-well report values.
void allocate_totals(int nc, int nfp, int nwells) {
  auto& cmp = cmp_variables;
  allocate_new(cmp.mol_i_insitu_0, "mol_i_insitu_0", nc);
  allocate_new(cmp.mol_i_insitu_n, "mol_i_insitu_n", nc);
  allocate_new(cmp.mol_i_insitu_k, "mol_i_insitu_k", nc);
  allocate_new(cmp.phase_mol_insitu_0, "phase_mol_insitu_0", nfp);
  allocate_new(cmp.phase_mol_insitu_n, "phase_mol_insitu_n", nfp);
  allocate_new(cmp.phase_mol_insitu_k, "phase_mol_insitu_k", nfp);
  allocate_new(cmp.phase_vol_insiturc_0, "phase_vol_insiturc_0", nfp);
  allocate_new(cmp.phase_vol_insiturc_n, "phase_vol_insiturc_n", nfp);
  allocate_new(cmp.phase_vol_insiturc_k, "phase_vol_insiturc_k", nfp);
  allocate_new(cmp.phase_vol_insitusc_0, "phase_vol_insitusc_0", nfp);
  allocate_new(cmp.phase_vol_insitusc_n, "phase_vol_insitusc_n", nfp);
  allocate_new(cmp.phase_vol_insitusc_k, "phase_vol_insitusc_k", nfp);
  allocate_new(cmp.imb, "imb", nc);

  // From here the well is the first index, the reverse of the cell arrays, where the cell is last:
  // cm_well_rate(well, component), but mol_comp_rate_k(component, cell).
  allocate_new(cmp.bhfp, "bhfp", nwells);
  allocate_new(cmp.bhft, "bhft", nwells);
  allocate_new(cmp.cm_well_rate, "cm_well_rate", nwells, nc);
  allocate_new(cmp.cm_well_ac, "cm_well_ac", nwells, nc);
  allocate_new(cmp.ph_sc_well_rate, "ph_sc_well_rate", nwells, nfp);
  allocate_new(cmp.ph_sc_well_ac, "ph_sc_well_ac", nwells, nfp);
  allocate_new(cmp.ph_rc_well_rate, "ph_rc_well_rate", nwells, nfp);
  allocate_new(cmp.ph_rc_well_ac, "ph_rc_well_ac", nwells, nfp);
  allocate_new(cmp.cmperph_well_rate, "cmperph_well_rate", nwells, nc, nfp);
  allocate_new(cmp.stream_comp, "stream_comp", nwells, nc, nfp);
  allocate_new(cmp.api, "api", nwells, nfp);
  allocate_new(cmp.ph_visc_sc, "ph_visc_sc", nwells, nfp);
  allocate_new(cmp.ph_massden_sc, "ph_massden_sc", nwells, nfp);
}

// Working storage of the flash request, the cell and the faces under evaluation.
void allocate_working_values(int nc, int nfp, int nph, int nfaces) {
  auto& cmp = cmp_variables;
  // These hold one flash at a time. The next request overwrites them, so a caller that needs
  // several results, as the reference flashes do, must copy each one out first.
  allocate_new(cmp.z_comp, "z_comp", nc);
  // This is the shape the flash asks of its composition table, so a flash into it reuses the
  // storage. When water is kept out of the flash, isothermal_eos writes column 3 as pure water,
  // which needs numfluidphases to be at least 3.
  allocate_new(cmp.molar_fractions, "molar_fractions", nc, nfp);
  allocate_new(cmp.phase_frac, "phase_frac", nfp);
  allocate_new(cmp.zj_comp, "zj_comp", nfp);
  allocate_new(cmp.phase_molden_sc, "phase_molden_sc", nph);
  allocate_new(htm_variables.phase_enthalpy, "phase_enthalpy", nfp);
  // Work arrays of the first Peng-Robinson flash, present in every run.
  const int nnoc = cmp.nnoc;
  // Sized without a water row, because this flash splits only the hydrocarbons.
  allocate_new(eos_variables.alpha, "alpha", nnoc);
  allocate_new(eos_variables.apsum, "apsum", nnoc);
  allocate_new(eos_variables.aa, "aa", nnoc, nnoc);

  allocate_new(cmp.pressure, "pressure", nfp);
  allocate_new(cmp.mol_i, "mol_i", nc);
  // One fewer than the phases, since the oil pressure is the reference and each other phase
  // differs from it by one capillary pressure: two entries for three phases.
  allocate_new(cmp.capillarypressures, "capillarypressures", nfp - 1);
  allocate_new(cmp.saturation, "saturation", nfp);
  allocate_new(cmp.phase_mol_den, "phase_mol_den", nph);
  allocate_new(cmp.phase_mol, "phase_mol", nph);
  allocate_new(cmp.mol_frac, "mol_frac", nc, nfp);
  allocate_new(cmp.phase_mw, "phase_mw", nfp);
  allocate_new(cmp.phase_visc, "phase_visc", nfp);
  allocate_new(cmp.relative_perm, "relative_perm", nfp);
  allocate_new(cmp.mobility, "mobility", nfp);
  allocate_new(cmp.phase_gradient, "phase_gradient", nfp);
  allocate_new(cmp.phase_mol_rate, "phase_mol_rate", nfp);
  allocate_new(cmp.phase_molden_inj, "phase_molden_inj", nfp);
  allocate_new(cmp.molw, "molw", nfp);
  allocate_new(cmp.gen_comp_rate, "gen_comp_rate", nc);

  // The face arrays have no cell index: they serve the cell under evaluation and are reused for
  // the next one.
  allocate_new(cmp.ph_grad_face, "ph_grad_face", nfp, nfaces);
  allocate_new(cmp.ph_mob_face, "ph_mob_face", nfp, nfaces);
  allocate_new(cmp.ph_molden_face, "ph_molden_face", nfp, nfaces);
  allocate_new(cmp.ph_sat_face, "ph_sat_face", nfp, nfaces);
  allocate_new(cmp.molfrac_face, "molfrac_face", nc, nfp, nfaces);
  allocate_new(cmp.cm_flow_face, "cm_flow_face", nc, nfp, nfaces);
  allocate_new(cmp.ph_flow_face, "ph_flow_face", nph, nfaces);
}

}  // namespace

void cmp_dim_variables() {
  auto& cmp = cmp_variables;
  // For two hydrocarbons this is 4, one more than the three component amounts of a cell.
  cmp.neqcmp = cmp.nnoc + 2;
  // The literal is rounded to single precision before widening, so the stored value differs
  // slightly from the decimal one. Dropping the f suffix would shift every density in its last
  // digits; the same holds for p_sc and t_sc.
  cmp.rr = static_cast<double>(8.314472f);
  // The factor 1e-5 turns pascals into bar, so p / (Z r_un T) with p in bar gives mol/m3: 100 bar,
  // 300 K and Z = 1 give about 4009.
  cmp.r_un = cmp.rr * 1e-5;
  cmp.p_sc = static_cast<double>(1.01325f);
  cmp.t_sc = static_cast<double>(288.7f);

  const int nc = cmp.nnoc + 1;  // components, water last
  const int nfp = cmp.numfluidphases;
  const int nph = cmp.n_phases;
  const int nf = sha_variables.nf;

  allocate_cell_state(nc, nfp, nph, nf);
  // Without saved flash data these arrays are never created here, so code that reads them must
  // test the same flag.
  if (cmp.saveflashdata) allocate_flash_store(nf);
  allocate_cell_flows(nc, nfp, cmp.n_faces, nf);
  allocate_totals(nc, nfp, sha_variables.nwells);
  allocate_working_values(nc, nfp, nph, cmp.n_faces);
}

void cmp_conversion_factors() {
  const UnitFactors* f = unit_factors(sha_variables.workunits);
  if (f == nullptr) return;  // unknown system: the factors keep their values
  auto& cmp = cmp_variables;
  // All four factors come from the same entry, so they belong to one unit system.
  cmp.temperconv = f->temperconv;
  cmp.mwconv = f->mwconv;
  cmp.crivolconv = f->crivolconv;
  cmp.iftconv = f->iftconv;
}

void cmp_update_solution() {
  auto& cmp = cmp_variables;
  // Only the oil row: the gas and water pressures follow from it and the
  // capillary pressures when the next step's level-n properties are computed.
  for (int c = 1; c <= sha_variables.nf; ++c) cmp.press_phase_n(1, c) = cmp.press_phase_k(1, c);
  // Copies every component of every cell and leaves level k unchanged. Until this runs, level n
  // still holds the previous accepted state, so it must not be called for a step that may yet be
  // rejected.
  cmp.mol_i_n = cmp.mol_i_k;
  cmp.temperature_n = cmp.temperature_k;
}

}  // namespace fimres
