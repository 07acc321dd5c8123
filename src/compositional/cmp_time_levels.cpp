#include "compositional/cmp_time_levels.hpp"

#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/blackoil_tables.hpp"
#include "compositional/cmp_cell_properties.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_face_flows.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/cmp_wellbore.hpp"
#include "compositional/pcmp_viscosity.hpp"
#include "compositional/pseudo_compositional.hpp"
#include "compositional/rock_fluid.hpp"
#include "compositional/viscosity.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_entry.hpp"
#include "flash/flash_variables.hpp"
#include "linear/block_partition.hpp"
#include "linear/fdjr_assembly.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// Column `cell` of a per-cell (entry, cell) table, contiguous in
// column-major order.
template <typename T>
std::span<T> cell_column(Array<T, 2>& a, int cell) {
  return {&a(1, cell), static_cast<std::size_t>(a.size(1))};
}
std::span<const double> phase_column(const Array<double, 2>& a, int phase) {
  return {&a(1, phase), static_cast<std::size_t>(a.size(1))};
}
std::span<double> all(Array<double, 1>& a) {
  return {a.data(), a.size()};
}

// A K-value of two phase compositions; a component absent from the
// reference phase has none.
double k_value(double numerator, double denominator) {
  return denominator != 0.0 ? numerator / denominator : 0.0;
}

// Flashes of one sweep that stopped at their iteration limit. They keep
// their last iterate; the Newton tests judge the result.
struct UnconvergedFlashes {
  int count = 0;
  int first_block = INT_MAX;  // active-block position of the first

  void add(bool converged, int b) {
    if (converged) return;
    if (count == 0) first_block = b;
    ++count;
  }

  // The flashes of every process: each counted its own blocks.
  void add_up_processes() {
    count = partition::sum_over_processes(count);
    first_block = partition::min_over_processes(first_block);
  }

  // One line per sweep, naming the first block (grid indices without the
  // ghost layer); `when` says which sweep.
  void report(const std::string& when) const {
    if (count == 0) return;
    const auto& sha = sha_variables;
    const int cell = sha.idv(first_block);
    const auto i = [](int v) { return ff::edit_i(v, 0); };
    ff::print_list({"WARNING: " + i(count) + " flash(es) did not converge " + when +
                    "; the first in block (" + i(sha.id_i(cell) - 1) + ", " +
                    i(sha.id_j(cell) - 1) + ", " + i(sha.id_k(cell) - 1) + ")"});
  }
};

// Blocks of one sweep whose flash gave a phase fraction outside [0, 1]. The
// iteration goes on with them; the Newton tests refuse to converge on them.
struct OutOfRangeFractions {
  int count = 0;
  int first_block = INT_MAX;  // active-block position of the first
  int first_phase = 0;
  double first_value = 0.0;

  // Checks the flash just made for block b (rounding is set to the bound);
  // false when a fraction is out of range.
  bool check(Array<double, 1>& beta, int nfp, int b) {
    int phase = 0;
    double value = 0.0;
    if (cmp_phase_fractions_in_range(beta, nfp, phase, value)) return true;
    if (count == 0) {
      first_block = b;
      first_phase = phase;
      first_value = value;
    }
    ++count;
    return false;
  }

  // The blocks of every process: each checked its own; the first block's
  // phase and fraction come from the process that owns it.
  void add_up_processes() {
    const int own_first = first_block;
    count = partition::sum_over_processes(count);
    first_block = partition::min_over_processes(first_block);
    std::array<double, 2> first{0.0, 0.0};
    if (own_first == first_block && first_block != INT_MAX) first = {static_cast<double>(first_phase), first_value};
    partition::sum_over_processes(std::span<double>(first));
    first_phase = static_cast<int>(first[0]);
    first_value = first[1];
  }

  // One line per sweep: the count, the first block (grid indices without
  // the ghost layer) and its fraction, and what the run does with such an
  // iterate (a warning: Newton goes on, the step is not stopped). A
  // Newton iteration sweeps once, and once more only after an update that
  // passed its tests, which needs a sweep without such a block: at most one
  // line per iteration.
  void report(const std::string& when) const {
    if (count == 0) return;
    const auto& sha = sha_variables;
    constexpr const char* phases[3] = {"oil", "gas", "water"};
    const auto i = [](int v) { return ff::edit_i(v, 0); };
    const int first_cell = sha.idv(first_block);
    ff::print_list({"Warning: " + i(count) + " block(s) with a phase fraction outside [0, 1] " +
                    when + "; the first in block (" + i(sha.id_i(first_cell) - 1) + ", " +
                    i(sha.id_j(first_cell) - 1) + ", " + i(sha.id_k(first_cell) - 1) + "), " +
                    phases[first_phase - 1] + " fraction " + ff::scientific(first_value, 6) +
                    "; such an iterate is not accepted, and Newton goes on"});
  }
};

// The flash results of cell c that warm-start its next flashes: phase
// count, K-values and phase fractions. beta(1..3) are the liquid, vapour and
// water fractions, x(:, p) the phase compositions.
void store_flash_data(int c) {
  auto& cmp = cmp_variables;
  const auto& beta = cmp.phase_frac;
  const auto& x = cmp.molar_fractions;
  const int n = cmp_phase_count(beta);
  cmp.numberofphases_k(c) = n;
  if (cmp.includewater == 0) {
    // The hydrocarbon split: vapour over liquid, fractions of the
    // hydrocarbons alone.
    if (n == 2) {
      for (int i = 1; i <= cmp.nnoc; ++i) cmp.kvalue1_k(i, c) = k_value(x(i, 2), x(i, 1));
      const double hydrocarbons = beta(1) + beta(2);
      cmp.phase_fraction_k(1, c) = beta(1) / hydrocarbons;
      cmp.phase_fraction_k(2, c) = beta(2) / hydrocarbons;
    }
    return;
  }
  const int ncomp = cmp.nnoc + 1;
  if (n == 2) {
    for (int i = 1; i <= ncomp; ++i) {
      double k = 0.0;
      if (beta(1) <= 0.0) {
        k = k_value(x(i, 2), x(i, 3));  // vapour and water
      } else if (beta(2) <= 0.0) {
        k = k_value(x(i, 1), x(i, 3));  // liquid and water
      } else {
        k = k_value(x(i, 1), x(i, 2));  // liquid and vapour
      }
      cmp.kvalue1_k(i, c) = k;
    }
    // Hydrocarbons, then water: the second fraction is positive exactly
    // when a water phase is present, which the free-water warm start reads.
    cmp.phase_fraction_k(1, c) = beta(1) + beta(2);
    cmp.phase_fraction_k(2, c) = beta(3);
  } else if (n == 3) {
    for (int i = 1; i <= ncomp; ++i) {
      cmp.kvalue1_k(i, c) = k_value(x(i, 2), x(i, 1));
      cmp.kvalue2_k(i, c) = k_value(x(i, 3), x(i, 1));
    }
    cmp.phase_fraction_k(1, c) = beta(2);
    cmp.phase_fraction_k(2, c) = beta(3);
  }
}

// Pseudo-compositional route: viscosities and formation volume factors of
// cell c from the black-oil table of its flow unit, where pcmp_table_entry
// says: the oil's at the oil pressure and the gas's at the gas pressure, or
// both at the mixture's saturation pressure; Bo and Bg the reciprocals of
// the b factors read linear in pressure, as the black-oil equations read
// them. Read after the cell's gas and water pressures are updated, so the
// water viscosity is the one the cell's own evaluation reads at the same
// iterate (cmp_properties_block): the mobility stored here is then the one
// the cell's residual uses, and a face's water flow is the same number seen
// from either of its blocks.
//
// Each pressure is placed in the table once for the columns read there, and
// where neighbouring blocks' pressures fall in the same interval of the
// table the place is not searched again (pvt_lookup): the numbers of the
// single lookups, and a pressure that is not a number is reported by each.
fdjr_type::KeptTablePlace water_table_places;
fdjr_type::KeptTablePlace oil_table_places;
fdjr_type::KeptTablePlace gas_table_places;

void pseudo_table_values(int c, int unit) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const double p_oil = cmp.press_phase_k(1, c);
  const double p_water = cmp.press_phase_k(3, c);
  const PcmpTableEntry entry = pcmp_table_entry(unit, p_oil);

  cmp.phase_visc_k(3, c) = pvt_lookup(water_table_places, unit, p_water, sha.vuw);
  pcmp_hydrocarbon_viscosities(unit, entry, cmp.phase_visc_k(1, c), cmp.phase_visc_k(2, c));

  const double p_o = entry.at_saturation ? entry.pressure : p_oil;
  const double p_g = entry.at_saturation ? entry.pressure : cmp.press_phase_k(2, c);
  const double b_oil = pvt_lookup(oil_table_places, unit, p_o, cmp.v_oil_b);
  const double b_gas = pvt_lookup(gas_table_places, unit, p_g, cmp.v_gas_b);
  cmp.fvfinv(1, c) = 1.0 / b_oil;
  cmp.fvfinv(2, c) = 1.0 / b_gas;
  cmp.fvfinv(3, c) = pvt_lookup(water_table_places, unit, p_water, sha.vbw);
}

// Properties of block c at the current iterate, from the flash just made.
void store_iterate_properties(int c, int unit, double total) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  auto& htm = htm_variables;
  const int nfp = cmp.numfluidphases;
  const bool pseudo = keyword_is(cmp.eosmodel, "PCMP");
  const double p_oil = cmp.press_phase_k(1, c);
  const double t = cmp.temperature_k(c);

  double fluid_volume = 0.0;
  for (int p = 1; p <= nfp; ++p) {
    cmp.phase_mol_k(p, c) = total * cmp.phase_frac(p);
    cmp.phase_mol_den_k(p, c) = mol_den_mixture(p_oil, t, cmp.zj_comp(p));
    mol_weight(unit, cmp.molar_fractions, p, cmp.phase_mw_k(p, c));
    cmp.phase_density_k(p, c) = cmp.phase_mol_den_k(p, c) * cmp.phase_mw_k(p, c);  // kg/m3
    cmp.phase_gradient_k(p, c) = cmp.phase_density_k(p, c) * sha.g * 1e-5;         // bar/m
    if (!pseudo) {
      cmp_viscosity(unit, p, p_oil, t, cmp.phase_density_k(p, c),
                    phase_column(cmp.molar_fractions, p), cmp.phase_visc_k(p, c));
    }
    fluid_volume += cmp.phase_mol_k(p, c) / cmp.phase_mol_den_k(p, c);
  }
  // The non-fluid phases are the rock.
  for (int p = nfp + 1; p <= cmp.n_phases; ++p) {
    cmp.phase_mol_den_k(p, c) = sha.rock_mol_den;
    cmp.phase_mol_k(p, c) = sha.mol_rock(c);
  }
  for (int p = 1; p <= nfp; ++p) {
    cmp.saturation_k(p, c) = (cmp.phase_mol_k(p, c) / cmp.phase_mol_den_k(p, c)) / fluid_volume;
  }

  phi_int_t(unit, c, p_oil, t, bom.fik(c));
  k_t(c, bom.fik(c), bom.kxk(c), bom.kyk(c), bom.kzk(c));
  cmp_relative_permeability(unit, p_oil, t, cmp.molar_fractions, cell_column(cmp.saturation_k, c),
                            cell_column(cmp.phase_mol_den_k, c),
                            cell_column(cmp.relative_perm_k, c), all(cmp.capillarypressures));
  cmp.press_phase_k(2, c) = p_oil + cmp.capillarypressures(1);  // gas
  cmp.press_phase_k(3, c) = p_oil - cmp.capillarypressures(2);  // water
  if (pseudo) pseudo_table_values(c, unit);

  // Chemical species (and foam riding on them) may change the rock, the
  // relative permeabilities and the viscosities.
  if (spc_variables.active_spc != 0) {
    spc_properties('K', unit, c, cell_column(cmp.saturation_k, c),
                   cell_column(cmp.relative_perm_k, c), bom.krogk(c), bom.krowk(c), bom.kxk(c),
                   bom.kyk(c), bom.kzk(c), bom.fik(c), cell_column(cmp.phase_visc_k, c), p_oil, t,
                   cmp.molar_fractions, cell_column(cmp.phase_mol_k, c), all(cmp.gen_comp_rate),
                   htm.htm_rxn_heat);
    if (com_variables.active_foam != 0) {
      foam_modificators(c, cmp.phase_visc_k(2, c), cmp.relative_perm_k(2, c));
    }
  }

  for (int p = 1; p <= nfp; ++p) {
    cmp.phase_mobility_k(p, c) = cmp.relative_perm_k(p, c) / cmp.phase_visc_k(p, c);
  }
  if (htm.active_thermal != 0) {
    for (int p = 1; p <= nfp; ++p) htm.mol_ph_h_k(p, c) = htm.phase_enthalpy(p);
  }
}

// The fluid in place flashed at standard conditions, with the data of flow
// unit `unit`: phase_molden_sc.
void standard_condition_densities(int unit) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  const int ncomp = cmp.nnoc + 1;
  double all_moles = 0.0;
  for (int i = 1; i <= ncomp; ++i) {
    double moles = 0.0;
    for (int b = 1; b <= sha.nb; ++b) {
      const int c = sha.idv(b);
      moles += cmp.mol_i_k(i, c) * sha.vb(c);
    }
    cmp.z_comp(i) = moles;
    all_moles += moles;
  }
  if (!(all_moles > 0.0)) return;
  for (int i = 1; i <= ncomp; ++i) cmp.z_comp(i) /= all_moles;
  double t_sc = cmp.t_sc;
  cmp_eos(unit, cmp.p_sc, t_sc, htm.total_enthalpy, cmp.z_comp, cmp.molar_fractions, cmp.phase_frac,
          cmp.zj_comp, htm.phase_enthalpy, "IST");
  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    cmp.phase_molden_sc(p) = mol_den_mixture(cmp.p_sc, cmp.t_sc, cmp.zj_comp(p));
  }
}

// ---- Properties kept from one evaluation to the next ------------------------------
//
// A cell's properties at the iterate are a function of its oil pressure and
// component amounts (and the stability choice of its flash): evaluated at
// the same state they come out the same. So a cell whose state has not moved
// since this process last evaluated it keeps them: the sweep of an accepted
// state, the old level at the start of the next step and that step's first
// iterate are one state, evaluated once. Not with the thermal, species and
// add-on models, whose properties read more.

bool properties_kept() {
  return htm_variables.active_thermal == 0 && spc_variables.active_spc == 0 &&
         com_variables.active_com == 0;
}

void size_kept_state() {
  auto& cmp = cmp_variables;
  const int rows = cmp.nnoc + 2;
  const int cells = cmp.mol_i_k.size(2);
  if (cmp.iterate_state.allocated() && cmp.iterate_state.size(1) == rows && cmp.iterate_state.size(2) == cells) {
    return;
  }
  cmp.iterate_state.allocate(rows, cells);
  cmp.iterate_kept.allocate(cells);
}

// True when the kept state of cell c is oil pressure p and the amounts of
// column c of `moles`, bit for bit.
bool same_state(int c, double p, const Array<double, 2>& moles) {
  const auto& cmp = cmp_variables;
  const double* kept = &cmp.iterate_state(1, c);
  if (std::memcmp(kept, &p, sizeof p) != 0) return false;
  return std::memcmp(kept + 1, &moles(1, c), sizeof(double) * static_cast<std::size_t>(cmp.nnoc + 1)) == 0;
}

void keep_state(int c, bool skipped_stability, bool converged, int phases) {
  auto& cmp = cmp_variables;
  cmp.iterate_state(1, c) = cmp.press_phase_k(1, c);
  for (int i = 1; i <= cmp.nnoc + 1; ++i) cmp.iterate_state(1 + i, c) = cmp.mol_i_k(i, c);
  cmp.iterate_kept(c) = KeptEvaluation{true, skipped_stability, converged, phases};
}

// The old level of cell c from its properties at the iterate, kept at the
// same state by a full flash: what cmp_time_n computes, the same numbers.
void old_level_from_iterate(int c, int unit, double total) {
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  if (cmp.saveflashdata) cmp.numberofphases_n(c) = cmp.iterate_kept(c).phases;
  for (int p = 1; p <= cmp.n_phases; ++p) {
    cmp.phase_mol_n(p, c) = cmp.phase_mol_k(p, c);
    cmp.phase_mol_den_n(p, c) = cmp.phase_mol_den_k(p, c);
  }
  for (int p = 1; p <= cmp.numfluidphases; ++p) cmp.saturation_n(p, c) = cmp.saturation_k(p, c);
  bom.fin(c) = bom.fik(c);
  cmp.press_phase_n(2, c) = cmp.press_phase_k(2, c);
  cmp.press_phase_n(3, c) = cmp.press_phase_k(3, c);
  if (keyword_is(cmp.eosmodel, "PCMP")) {
    for (int i = 1; i <= cmp.nnoc + 1; ++i) cmp.z_comp(i) = cmp.mol_i_n(i, c) / total;
    pcmp_satpressure(unit, cmp.press_phase_n(1, c), cmp.z_comp, cmp.sat_pressure(c));
  }
}

}  // namespace

bool cmp_phase_fractions_in_range(Array<double, 1>& beta, int nfp, int& phase, double& value) {
  for (int p = 1; p <= nfp && p <= beta.size(1); ++p) {
    double& b = beta(p);
    if (b >= 0.0 && b <= 1.0) continue;
    if (b >= -phase_fraction_rounding && b < 0.0) {
      b = 0.0;
    } else if (b > 1.0 && b <= 1.0 + phase_fraction_rounding) {
      b = 1.0;
    } else {
      phase = p;
      value = b;
      return false;
    }
  }
  return true;
}

int cmp_phase_count(const Array<double, 1>& beta) {
  const auto& cmp = cmp_variables;
  const int counted = cmp.includewater != 0 ? cmp.numfluidphases : 2;
  int n = 0;
  for (int p = 1; p <= counted && p <= beta.size(1); ++p) {
    if (beta(p) > 0.0) ++n;
  }
  return n;
}

void cmp_time_k() {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  auto& options = flash_variables::state.oilmixture.options;
  const bool thermal = htm.active_thermal != 0;
  const int ncomp = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;
  // The cells' face data of the last assembly belong to the old iterate.
  cmp_forget_face_base();

  // Past the save counter, a cell that was multiphase at the old level skips
  // the stability test of its full flash. Each cell decides from its own
  // state alone (DECISIONS 43), never from the cell flashed before it, so a
  // cell's properties do not depend on which cells a process evaluates.
  options.fullflash = true;
  const bool skip_after_save = cmp.saveflashdata && sha.iter > cmp.countertosaveflashdata;

  const bool kept = properties_kept();
  if (kept) size_kept_state();
  UnconvergedFlashes unconverged;
  OutOfRangeFractions out_of_range;
  // A block's flash and its table entry read the same values at its pressure.
  std::optional<fdjr_type::KeptValuesSweep> keeping;
  keeping.emplace();
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    if (!partition::evaluates(b)) {
      // Another process's block: what it holds here comes from the owner.
      if (kept) cmp.iterate_kept(c).kept = false;
      continue;
    }
    const int unit = sha.funit(c);
    const bool skip_stability = skip_after_save && cmp.numberofphases_n(c) > 1;
    if (kept && cmp.iterate_kept(c).kept && cmp.iterate_kept(c).skipped_stability == skip_stability &&
        same_state(c, cmp.press_phase_k(1, c), cmp.mol_i_k)) {
      unconverged.add(cmp.iterate_kept(c).converged, b);
      continue;
    }

    double total = 0.0;
    for (int i = 1; i <= ncomp; ++i) total += cmp.mol_i_k(i, c);
    for (int i = 1; i <= ncomp; ++i) cmp.z_comp(i) = cmp.mol_i_k(i, c) / total;
    if (thermal) {
      htm.total_enthalpy = htm.total_h_k(c) / total;
      htm.total_molar_enth_k(c) = htm.total_enthalpy;
    }
    options.skipstability = skip_stability;

    // The flash writes the temperature back for the isenthalpic form.
    const flash::FlashOfCell of_cell(c);
    const FlashWaterOfCell water_of_cell(c);
    const bool converged = cmp_eos(unit, cmp.press_phase_k(1, c), cmp.temperature_k(c),
                                   htm.total_enthalpy, cmp.z_comp, cmp.molar_fractions,
                                   cmp.phase_frac, cmp.zj_comp, htm.phase_enthalpy, sha.model_form);
    unconverged.add(converged, b);
    const bool in_range = out_of_range.check(cmp.phase_frac, nfp, b);
    // A block whose fractions left [0, 1] is flashed again at every sweep,
    // so that every sweep counts it.
    if (kept && in_range) keep_state(c, skip_stability, converged, cmp_phase_count(cmp.phase_frac));
    if (kept && !in_range) cmp.iterate_kept(c).kept = false;
    for (int p = 1; p <= nfp; ++p) {
      for (int i = 1; i <= ncomp; ++i) cmp.mol_frac_k(i, p, c) = cmp.molar_fractions(i, p);
    }
    if (cmp.saveflashdata) store_flash_data(c);
    if (thermal && keyword_is(sha.model_form, "ISTH")) {
      htm.total_molar_enth_k(c) = htm.total_enthalpy;
    }
    store_iterate_properties(c, unit, total);
  }
  options.skipstability = false;
  keeping.reset();
  partition::exchange(cmp_iterate_fields());
  unconverged.add_up_processes();
  out_of_range.add_up_processes();
  cmp_unconverged_flashes_k = unconverged.count;
  cmp_out_of_range_fractions_k = out_of_range.count;
  unconverged.report("at Newton iteration " + ff::edit_i(sha.iter, 0));
  out_of_range.report("at Newton iteration " + ff::edit_i(sha.iter, 0));

  // With the data of the last block's flow unit.
  if (sha.nb >= 1) standard_condition_densities(sha.funit(sha.idv(sha.nb)));
  cmp_perforation_streams();
  // The wellbore columns, once per time step, from the rates of the state
  // the step starts at under the heads it was solved with; every evaluation
  // then shares the targets with the new heads.
  if (bom_variables.hold_columns) {
    cmp_operating_constrains();
    cmp_hydrostatic_gradient();
    bom_variables.hold_columns = false;
  }
  cmp_operating_constrains();
}

void cmp_report_flash_problems() {
  const flash::FlashProblems problems = partition::merge_over_processes(flash::flash_problems);
  flash::flash_problems = {};
  if (problems.count == 0) return;
  const auto& sha = sha_variables;
  const auto i = [](int v) { return ff::edit_i(v, 0); };
  std::string where =
      "a flash of no one block (a well stream, standard conditions, the initial state)";
  if (problems.block >= 1) {
    const int cell = problems.block;
    where = "block (" + i(sha.id_i(cell) - 1) + ", " + i(sha.id_j(cell) - 1) + ", " +
            i(sha.id_k(cell) - 1) + ")";
  }
  ff::print_list({"WARNING: " + i(problems.count) +
                  " flash(es) gave results outside their ranges at this step attempt; the worst "
                  "in " +
                  where + " at " + ff::scientific(problems.p, 6) + " bar and " +
                  ff::scientific(problems.t, 6) +
                  " K: " + problems.worst_result()});
}

void cmp_time_n() {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  auto& htm = htm_variables;
  const bool thermal = htm.active_thermal != 0;
  const int ncomp = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;

  const bool kept = properties_kept();
  if (kept) size_kept_state();
  UnconvergedFlashes unconverged;
  OutOfRangeFractions out_of_range;
  std::optional<fdjr_type::KeptValuesSweep> keeping;
  keeping.emplace();
  for (int b = 1; b <= sha.nb; ++b) {
    if (!partition::evaluates(b)) continue;
    const int c = sha.idv(b);
    const int unit = sha.funit(c);

    double total = 0.0;
    for (int i = 1; i <= ncomp; ++i) total += cmp.mol_i_n(i, c);
    if (kept) {
      const KeptEvaluation& at_iterate = cmp.iterate_kept(c);
      if (at_iterate.kept && !at_iterate.skipped_stability &&
          same_state(c, cmp.press_phase_n(1, c), cmp.mol_i_n)) {
        unconverged.add(at_iterate.converged, b);
        old_level_from_iterate(c, unit, total);
        continue;
      }
      // The flash below writes the cell's relative permeabilities of the
      // iterate with those of the old level.
      cmp.iterate_kept(c).kept = false;
    }
    for (int i = 1; i <= ncomp; ++i) cmp.z_comp(i) = cmp.mol_i_n(i, c) / total;
    if (thermal) {
      htm.total_enthalpy = htm.total_h_n(c) / total;
      htm.total_molar_enth_n(c) = htm.total_enthalpy;
    }

    const flash::FlashOfCell of_cell(c);
    const bool converged = cmp_eos(unit, cmp.press_phase_n(1, c), cmp.temperature_n(c),
                                   htm.total_enthalpy, cmp.z_comp, cmp.molar_fractions,
                                   cmp.phase_frac, cmp.zj_comp, htm.phase_enthalpy, sha.model_form);
    unconverged.add(converged, b);
    out_of_range.check(cmp.phase_frac, nfp, b);
    if (cmp.saveflashdata) cmp.numberofphases_n(c) = cmp_phase_count(cmp.phase_frac);
    if (thermal && keyword_is(sha.model_form, "ISTH")) {
      htm.total_molar_enth_n(c) = htm.total_enthalpy;
    }

    // Amounts and densities at the oil pressure, for every fluid phase.
    const double p_oil = cmp.press_phase_n(1, c);
    const double t = cmp.temperature_n(c);
    double fluid_volume = 0.0;
    for (int p = 1; p <= nfp; ++p) {
      cmp.phase_mol_n(p, c) = total * cmp.phase_frac(p);
      cmp.phase_mol_den_n(p, c) = mol_den_mixture(p_oil, t, cmp.zj_comp(p));
      fluid_volume += cmp.phase_mol_n(p, c) / cmp.phase_mol_den_n(p, c);
    }
    for (int p = nfp + 1; p <= cmp.n_phases; ++p) {
      cmp.phase_mol_den_n(p, c) = sha.rock_mol_den;
      cmp.phase_mol_n(p, c) = sha.mol_rock(c);
    }
    for (int p = 1; p <= nfp; ++p) {
      cmp.saturation_n(p, c) = (cmp.phase_mol_n(p, c) / cmp.phase_mol_den_n(p, c)) / fluid_volume;
    }

    // Porosity and phase pressures; the relative permeabilities of the old
    // level are not kept (the next sweep at the iterate rewrites them).
    phi_int_t(unit, c, p_oil, t, bom.fin(c));
    cmp_relative_permeability(unit, p_oil, t, cmp.molar_fractions, cell_column(cmp.saturation_n, c),
                              cell_column(cmp.phase_mol_den_n, c),
                              cell_column(cmp.relative_perm_k, c), all(cmp.capillarypressures));
    cmp.press_phase_n(2, c) = p_oil + cmp.capillarypressures(1);  // gas
    cmp.press_phase_n(3, c) = p_oil - cmp.capillarypressures(2);  // water

    if (keyword_is(cmp.eosmodel, "PCMP")) {
      pcmp_satpressure(unit, p_oil, cmp.z_comp, cmp.sat_pressure(c));
    }
    if (thermal) {
      for (int p = 1; p <= nfp; ++p) htm.mol_ph_h_n(p, c) = htm.phase_enthalpy(p);
    }
  }
  keeping.reset();
  partition::exchange(cmp_old_level_fields());
  unconverged.add_up_processes();
  out_of_range.add_up_processes();
  unconverged.report("at the start of the time step");
  out_of_range.report("at the start of the time step");
}

void cmp_forget_kept_properties() {
  auto& kept = cmp_variables.iterate_kept;
  if (kept.allocated()) kept.fill(KeptEvaluation{});
}

std::vector<partition::CellField> cmp_iterate_fields() {
  using partition::cell_field;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  auto& htm = htm_variables;
  std::vector<partition::CellField> fields = {
      cell_field(cmp.press_phase_k),    cell_field(cmp.mol_frac_k),       cell_field(cmp.phase_mol_k),
      cell_field(cmp.phase_mol_den_k),  cell_field(cmp.phase_mw_k),       cell_field(cmp.phase_density_k),
      cell_field(cmp.phase_gradient_k), cell_field(cmp.phase_visc_k),     cell_field(cmp.saturation_k),
      cell_field(cmp.relative_perm_k),  cell_field(cmp.phase_mobility_k), cell_field(bom.fik),
      cell_field(bom.kxk),              cell_field(bom.kyk),              cell_field(bom.kzk)};
  if (keyword_is(cmp.eosmodel, "PCMP")) fields.push_back(cell_field(cmp.fvfinv));
  if (cmp.saveflashdata) {
    for (auto f : {cell_field(cmp.numberofphases_k), cell_field(cmp.kvalue1_k), cell_field(cmp.kvalue2_k),
                   cell_field(cmp.phase_fraction_k)}) {
      fields.push_back(f);
    }
  }
  if (htm.active_thermal != 0) {
    for (auto f : {cell_field(cmp.temperature_k), cell_field(htm.total_molar_enth_k), cell_field(htm.mol_ph_h_k)}) {
      fields.push_back(f);
    }
  }
  return fields;
}

std::vector<partition::CellField> cmp_old_level_fields() {
  using partition::cell_field;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  std::vector<partition::CellField> fields = {cell_field(cmp.press_phase_n), cell_field(cmp.phase_mol_n),
                                              cell_field(cmp.phase_mol_den_n), cell_field(cmp.saturation_n),
                                              cell_field(bom_variables.fin)};
  if (keyword_is(cmp.eosmodel, "PCMP")) fields.push_back(cell_field(cmp.sat_pressure));
  if (cmp.saveflashdata) fields.push_back(cell_field(cmp.numberofphases_n));
  if (htm.active_thermal != 0) {
    for (auto f : {cell_field(cmp.temperature_n), cell_field(htm.total_molar_enth_n), cell_field(htm.mol_ph_h_n)}) {
      fields.push_back(f);
    }
  }
  return fields;
}

}  // namespace fimres
