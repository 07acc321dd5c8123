#include "compositional/cmp_cell_properties.hpp"

#include <cmath>
#include <span>

#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/array.hpp"
#include "common/text.hpp"
#include "compositional/blackoil_tables.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/pcmp_viscosity.hpp"
#include "compositional/pseudo_compositional.hpp"
#include "compositional/rock_fluid.hpp"
#include "compositional/viscosity.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_entry.hpp"
#include "flash/flash_variables.hpp"
#include "linear/fdjr_assembly.hpp"
#include "linear/fdjr_type.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

std::span<double> all(Array<double, 1>& a) {
  return {a.data(), a.size()};
}
// Column `col` of a (rows, columns) table: contiguous in column-major order.
std::span<const double> column(const Array<double, 2>& a, int col) {
  return {&a(1, col), static_cast<std::size_t>(a.size(1))};
}

// Copies column `cell` of a stored (entry, cell) table into `to`, sized to
// the stored length.
void copy_column(const Array<double, 2>& from, int cell, Array<double, 1>& to) {
  const int n = from.size(1);
  if (!to.allocated() || to.size(1) != n) to.allocate(n);
  for (int i = 1; i <= n; ++i) to(i) = from(i, cell);
}

// The water viscosity at the water pressure p of one flow unit, kept for
// the keeping pass in progress (fdjr_type::keeping_pass):
// the perturbations of a block's component amounts read it again at the
// same water pressure wherever the capillary pressure does not follow them.
// The kept value is the result of the same lookup; none is kept outside a
// keeping pass or for a pressure that is not a number (whose lookup
// reports it every time).
struct KeptWaterViscosity {
  fdjr_type::KeptKey key;
  double visc = 0.0;
};

KeptWaterViscosity kept_water_viscosity;

// The last place of the water pressure in the table.
fdjr_type::KeptTablePlace water_pressure_places;

void water_viscosity(int unit, double p, double& visc) {
  auto& kept = kept_water_viscosity;
  const auto key = fdjr_type::kept_key(unit, p);
  if (key && kept.key == *key) {
    visc = kept.visc;
    return;
  }
  visc = pvt_lookup(water_pressure_places, unit, p, sha_variables.vuw);
  if (key) kept = KeptWaterViscosity{*key, visc};
}

// On the pseudo-compositional route the oil and gas viscosities are read
// from the unit's black-oil table (pcmp_table_entry says where), the water
// viscosity at the water pressure.
void pcmp_table_viscosities(int unit) {
  auto& cmp = cmp_variables;
  const PcmpTableEntry entry = pcmp_table_entry(unit, cmp.pressure(1));
  pcmp_hydrocarbon_viscosities(unit, entry, cmp.phase_visc(1), cmp.phase_visc(2));
  water_viscosity(unit, cmp.pressure(3), cmp.phase_visc(3));
}

}  // namespace

void cmp_flash_warm_start(int cell) {
  const auto& cmp = cmp_variables;
  if (!cmp.saveflashdata) return;
  auto& options = flash_variables::state.oilmixture.options;
  const int phases = cmp.numberofphases_k(cell);
  if (phases == 1) {
    // A single-phase cell skips the split search from the first iteration on.
    options.fullflash = false;
    options.nphases = 1;
  } else if (sha_variables.iter > cmp.countertosaveflashdata) {
    options.fullflash = false;
    options.nphases = phases;
    options.beta = {cmp.phase_fraction_k(1, cell), cmp.phase_fraction_k(2, cell)};
    copy_column(cmp.kvalue1_k, cell, options.kvalue1);
    copy_column(cmp.kvalue2_k, cell, options.kvalue2);
  }
}

FlashWaterOfCell::FlashWaterOfCell(int cell) {
  const auto& cmp = cmp_variables;
  double& reference = flash_variables::state.oilmixture.options.water_fraction_n;
  reference = -1.0;
  // Only the isenthalpic flash reads it.
  if (!keyword_is(sha_variables.model_form, "ISH")) return;
  const int w = cmp.nnoc + 1;
  if (!cmp.mol_i_n.allocated() || cmp.mol_i_n.size(1) < w || cell > cmp.mol_i_n.size(2)) return;
  double total = 0.0;
  for (int i = 1; i <= w; ++i) total += cmp.mol_i_n(i, cell);
  if (total > 0.0 && std::isfinite(total)) reference = cmp.mol_i_n(w, cell) / total;
}

FlashWaterOfCell::~FlashWaterOfCell() {
  flash_variables::state.oilmixture.options.water_fraction_n = -1.0;
}

bool cmp_iterate_properties_block() {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  // Other routes flash with the stored split as a warm start, which the sweep
  // did not; the thermal and species models add to the cell's properties.
  if (fdjr_type::state.reference_assembly || !keyword_is(cmp.eosmodel, "PCMP") ||
      htm_variables.active_thermal != 0 || spc_variables.active_spc != 0) {
    return false;
  }
  const int id = sha.id;
  const int ncomp = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;

  double total = 0.0;
  for (int i = 1; i <= ncomp; ++i) total += cmp.mol_i(i);
  for (int i = 1; i <= ncomp; ++i) cmp.z_comp(i) = cmp.mol_i(i) / total;
  if (!cmp.mol_frac.allocated() || cmp.mol_frac.size(1) != ncomp || cmp.mol_frac.size(2) != nfp) {
    cmp.mol_frac.allocate(ncomp, nfp);
  }
  for (int p = 1; p <= nfp; ++p) {
    for (int i = 1; i <= ncomp; ++i) cmp.mol_frac(i, p) = cmp.mol_frac_k(i, p, id);
    cmp.phase_mw(p) = cmp.phase_mw_k(p, id);
    cmp.phase_gradient(p) = cmp.phase_gradient_k(p, id);
    cmp.saturation(p) = cmp.saturation_k(p, id);
    cmp.relative_perm(p) = cmp.relative_perm_k(p, id);
    cmp.phase_visc(p) = cmp.phase_visc_k(p, id);
    cmp.mobility(p) = cmp.phase_mobility_k(p, id);
  }
  for (int p = 1; p <= cmp.n_phases; ++p) {
    cmp.phase_mol(p) = cmp.phase_mol_k(p, id);
    cmp.phase_mol_den(p) = cmp.phase_mol_den_k(p, id);
  }
  bom.fi = bom.fik(id);
  bom.kx = bom.kxk(id);
  bom.ky = bom.kyk(id);
  bom.kz = bom.kzk(id);
  cmp.pressure(2) = cmp.press_phase_k(2, id);
  cmp.pressure(3) = cmp.press_phase_k(3, id);
  return true;
}

void cmp_properties_block() {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  auto& htm = htm_variables;
  const int id = sha.id;
  const int unit = sha.funit(id);
  const int ncomp = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;
  const bool thermal = htm.active_thermal != 0;
  const bool pseudo = keyword_is(cmp.eosmodel, "PCMP");

  // Overall composition, water included.
  double total = 0.0;
  for (int i = 1; i <= ncomp; ++i) total += cmp.mol_i(i);
  for (int i = 1; i <= ncomp; ++i) cmp.z_comp(i) = cmp.mol_i(i) / total;
  if (thermal) htm.total_enthalpy = htm.total_h / total;

  // Phase split at the oil pressure. An unconverged flash keeps its last
  // iterate; the sweep over the stored iterate reports such cells.
  cmp_flash_warm_start(id);
  const flash::FlashOfCell of_cell(id);
  const FlashWaterOfCell water_of_cell(id);
  cmp_eos(unit, cmp.pressure(1), cmp.temperature, htm.total_enthalpy, cmp.z_comp,
          cmp.molar_fractions, cmp.phase_frac, cmp.zj_comp, htm.phase_enthalpy, sha.model_form);
  cmp.mol_frac = cmp.molar_fractions;
  flash_variables::state.oilmixture.options.fullflash = true;

  // Amounts, densities, gradients and viscosities of the fluid phases; the
  // fluid volume per unit bulk volume sums their volumes.
  double fluid_volume = 0.0;
  for (int p = 1; p <= nfp; ++p) {
    cmp.phase_mol(p) = total * cmp.phase_frac(p);
    mol_den_mixture(cmp.pressure(1), cmp.temperature, cmp.zj_comp(p), cmp.phase_mol_den(p));
    mol_weight(unit, cmp.mol_frac, p, cmp.phase_mw(p));
    const double mass_density = cmp.phase_mol_den(p) * cmp.phase_mw(p);  // kg/m3
    cmp.phase_gradient(p) = mass_density * sha.g * 1e-5;                 // bar/m
    if (!pseudo) {
      cmp_viscosity(unit, p, cmp.pressure(1), cmp.temperature, mass_density,
                    column(cmp.mol_frac, p), cmp.phase_visc(p));
    }
    fluid_volume += cmp.phase_mol(p) / cmp.phase_mol_den(p);
  }
  // The non-fluid phases are the rock (read by the thermal model).
  for (int p = nfp + 1; p <= cmp.n_phases; ++p) {
    cmp.phase_mol_den(p) = sha.rock_mol_den;
    cmp.phase_mol(p) = sha.mol_rock(id);
  }
  for (int p = 1; p <= nfp; ++p) {
    cmp.saturation(p) = (cmp.phase_mol(p) / cmp.phase_mol_den(p)) / fluid_volume;
  }

  // Rock at the cell's pressure and temperature, then the rock-fluid
  // functions and the phase pressures.
  phi_int_t(unit, id, cmp.pressure(1), cmp.temperature, bom.fi);
  k_t(id, bom.fi, bom.kx, bom.ky, bom.kz);
  cmp_relative_permeability(unit, cmp.pressure(1), cmp.temperature, cmp.molar_fractions,
                            all(cmp.saturation), all(cmp.phase_mol_den), all(cmp.relative_perm),
                            all(cmp.capillarypressures));
  cmp.pressure(2) = cmp.pressure(1) + cmp.capillarypressures(1);  // gas
  cmp.pressure(3) = cmp.pressure(1) - cmp.capillarypressures(2);  // water

  if (pseudo) pcmp_table_viscosities(unit);

  // Chemical species (and foam riding on them) may change the rock, the
  // relative permeabilities and the viscosities, and generate components.
  if (spc_variables.active_spc != 0) {
    spc_properties('I', unit, id, all(cmp.saturation), all(cmp.relative_perm), bom.krog, bom.krow,
                   bom.kx, bom.ky, bom.kz, bom.fi, all(cmp.phase_visc), cmp.pressure(1),
                   cmp.temperature, cmp.molar_fractions, all(cmp.phase_mol), all(cmp.gen_comp_rate),
                   htm.htm_rxn_heat);
    if (com_variables.active_foam != 0) {
      foam_modificators(id, cmp.phase_visc(2), cmp.relative_perm(2));
    }
  }

  for (int p = 1; p <= nfp; ++p) cmp.mobility(p) = cmp.relative_perm(p) / cmp.phase_visc(p);

  if (thermal) htm.mol_ph_h = htm.phase_enthalpy;
}

}  // namespace fimres
