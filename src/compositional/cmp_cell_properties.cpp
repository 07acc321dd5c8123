#include "compositional/cmp_cell_properties.hpp"

#include <cstring>
#include <span>
#include <vector>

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
#include "flash/flash_variables.hpp"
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

// On the pseudo-compositional route the oil and gas viscosities are read
// from the unit's black-oil table (pcmp_table_entry says where), the water
// viscosity at the water pressure.
void pcmp_table_viscosities(int unit) {
  auto& cmp = cmp_variables;
  const PcmpTableEntry entry = pcmp_table_entry(unit, cmp.pressure(1));
  pcmp_hydrocarbon_viscosities(unit, entry, cmp.phase_visc(1), cmp.phase_visc(2));
  uw_int(unit, cmp.pressure(3), cmp.phase_visc(3), "LINEAR");
}


// Properties of perforated cells kept within one Newton iteration. One
// assembly evaluates a perforated cell at its iterate and at each perturbed
// unknown for its own rows, then again, with the very same working values,
// for its well's residual and derivatives. The evaluation is a function of
// the cell's working values alone while the stored iterate stays (the flash
// of the cell starts from that iterate's data), so a repeated evaluation
// takes the numbers the first one produced. Only the plain compositional
// model qualifies: with thermal, species or foam models other state enters.
struct PropertyMemo {
  struct Entry {
    int cell = 0;
    std::vector<double> key;     // pressure(1), temperature, mol_i(1..ncomp)
    std::vector<double> values;  // every output, in the order of memo_values()
  };
  std::vector<Entry> entries;
  std::size_t next = 0;  // slot the next new entry takes once the memo is full
};

PropertyMemo property_memo;

// Perturbations of one cell (its unknowns) plus its iterate, for a few wells'
// cells at a time: the well part runs well by well.
constexpr std::size_t memo_capacity = 64;

bool memo_applies() {
  const auto& sha = sha_variables;
  return sha.iw != 0 && !fdjr_type::state.reference_assembly &&
         htm_variables.active_thermal == 0 && spc_variables.active_spc == 0 &&
         com_variables.active_com == 0 && com_variables.active_foam == 0;
}

void memo_key(std::vector<double>& key) {
  const auto& cmp = cmp_variables;
  key.clear();
  key.push_back(cmp.pressure(1));
  key.push_back(cmp.temperature);
  for (int i = 1; i <= cmp.nnoc + 1; ++i) key.push_back(cmp.mol_i(i));
}

// Bit-for-bit equality: a memo entry is taken only for the identical input.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return false;
  }
  return true;
}

// Every value cmp_properties_block writes (plain compositional model):
// visits each with `f(double&)`, in a fixed order.
template <typename F>
void memo_values(F&& f) {
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  for (auto* a : {&cmp.z_comp, &cmp.phase_frac, &cmp.zj_comp, &cmp.phase_mol, &cmp.phase_mol_den,
                  &cmp.phase_mw, &cmp.phase_gradient, &cmp.phase_visc, &cmp.saturation,
                  &cmp.relative_perm, &cmp.capillarypressures, &cmp.mobility}) {
    for (double& v : *a) f(v);
  }
  for (double& v : cmp.molar_fractions) f(v);
  for (double& v : cmp.mol_frac) f(v);
  f(cmp.pressure(2));
  f(cmp.pressure(3));
  f(cmp.l_mol);
  for (double* v : {&bom.fi, &bom.kx, &bom.ky, &bom.kz}) f(*v);
}

// True when the memo held the cell's properties for its present working
// values, which are then restored.
bool memo_restore(std::vector<double>& key) {
  memo_key(key);
  const int id = sha_variables.id;
  for (auto& e : property_memo.entries) {
    if (e.cell != id || !same_bits(e.key, key)) continue;
    std::size_t k = 0;
    bool fits = true;
    memo_values([&](double& v) {
      if (k < e.values.size()) v = e.values[k];
      else fits = false;
      ++k;
    });
    return fits && k == e.values.size();
  }
  return false;
}

void memo_store(std::vector<double>& key) {
  auto& memo = property_memo;
  PropertyMemo::Entry* e = nullptr;
  if (memo.entries.size() < memo_capacity) {
    e = &memo.entries.emplace_back();
  } else {
    e = &memo.entries[memo.next];
    memo.next = (memo.next + 1) % memo_capacity;
  }
  e->cell = sha_variables.id;
  e->key.swap(key);
  e->values.clear();
  memo_values([&](double& v) { e->values.push_back(v); });
}

}  // namespace

void cmp_forget_property_memo() {
  property_memo.entries.clear();
  property_memo.next = 0;
}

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

  const bool memo = memo_applies();
  static std::vector<double> key;
  if (memo && memo_restore(key)) {
    // The flash options end as the evaluation would leave them.
    cmp_flash_warm_start(id);
    flash_variables::state.oilmixture.options.fullflash = true;
    return;
  }

  // Overall composition, water included.
  double total = 0.0;
  for (int i = 1; i <= ncomp; ++i) total += cmp.mol_i(i);
  for (int i = 1; i <= ncomp; ++i) cmp.z_comp(i) = cmp.mol_i(i) / total;
  if (thermal) htm.total_enthalpy = htm.total_h / total;

  // Phase split at the oil pressure. An unconverged flash keeps its last
  // iterate; the sweep over the stored iterate reports such cells.
  cmp_flash_warm_start(id);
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
  if (memo) memo_store(key);
}

}  // namespace fimres
