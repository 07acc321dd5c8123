// The three ways a compositional case builds its initial cell state, and the
// inversions of the capillary-pressure curves of the described interface.
//
// The two equilibrium routes take their pressures and saturations from the
// column rule of every equilibrium start (core/equilibrium_column.hpp), with
// the capillary curves of rock-fluid system 1 and phase densities from
// flashes of the unit's compositions at each depth's pressure and
// temperature, as the model evaluates its blocks.
//
// Pressures are in bar, depths in m (positive downwards), temperatures in K;
// the phase pressure gradient of a phase of molar density rho (mol/m3) and
// molar mass M (kg/mol) is rho M g 1e-5 bar per metre of depth. Phases run
// oil, gas, water; components are the hydrocarbons, then water.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/initial_conditions.hpp"
#include "compositional/initial_state_check.hpp"
#include "compositional/rock_fluid.hpp"
#include "core/equilibrium_column.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

// The capillary curves of rock-fluid system 1 of flow unit h as the model
// reads them, over the saturations of their tables ("TAB") or between the
// Corey end points: irreducible water to 1 - residual oil for the
// water-oil curve, no gas to 1 - irreducible water - residual oil for the
// gas-oil curve.
void unit_curves(int h, CapillaryCurve& water_oil, CapillaryCurve& gas_oil) {
  const auto& cmp = cmp_variables;
  water_oil.pc = [h](double sw) {
    const double s[3] = {1.0 - sw, 0.0, sw};  // oil, gas, water
    double pc = 0.0;
    cmp_pcow(h, 1, 0.0, 0.0, s, pc);
    return pc;
  };
  gas_oil.pc = [h](double sg) {
    const double s[3] = {1.0 - sg, sg, 0.0};
    double pc = 0.0;
    cmp_pcgo(h, 1, 0.0, 0.0, s, pc);
    return pc;
  };
  if (keyword_is(cmp.kr_type(1), "TAB")) {
    water_oil.s_low = cmp.rf_satw_ow(h, 1, 1);
    water_oil.s_high = cmp.rf_satw_ow(h, 1, cmp.rf_points_ow(h, 1));
    gas_oil.s_low = cmp.rf_satg_go(h, 1, 1);
    gas_oil.s_high = cmp.rf_satg_go(h, 1, cmp.rf_points_og(h, 1));
  } else {
    water_oil.s_low = cmp.corey_swir_wo(h, 1);
    water_oil.s_high = 1.0 - cmp.corey_sor_wo(h, 1);
    gas_oil.s_low = 0.0;
    gas_oil.s_high = 1.0 - cmp.corey_swir_wo(h, 1) - cmp.corey_sor_go(h, 1);
  }
}

// The temperature of flow unit h at a depth.
double unit_temperature(int h, double depth) {
  const auto& sha = sha_variables;
  return sha.reft(h) + (depth - sha.refd(h)) * sha.tgrd(h);
}

// The cell of the first active block of flow unit h, where its reference
// flashes are made; 0 for a unit without active blocks.
int reference_cell(int h) {
  const auto& sha = sha_variables;
  const int first = sha.funit_fbi(h);
  return first > 0 ? sha.idv(first) : 0;
}

// z_comp := (scale * table(h, 1..nnoc), water).
void request_composition(const Array<double, 2>& table, int h, double scale, double water) {
  auto& cmp = cmp_variables;
  for (int i = 1; i <= cmp.nnoc; ++i) cmp.z_comp(i) = table(h, i) * scale;
  cmp.z_comp(cmp.nnoc + 1) = water;
}

// z_comp := pure water.
void request_water() {
  auto& cmp = cmp_variables;
  for (int i = 1; i <= cmp.nnoc; ++i) cmp.z_comp(i) = 0.0;
  cmp.z_comp(cmp.nnoc + 1) = 1.0;
}

double pressure_gradient(double rho, double mw) {
  return rho * mw * sha_variables.g * 1e-5;
}

// Flash of the requested z_comp at the reference pressure and temperature of
// flow unit h, made in the unit's reference cell once the reference state is
// found within what the fluid description covers.
// writes: sha.id, cmp.molar_fractions, cmp.phase_frac, cmp.zj_comp
void reference_flash(int h) {
  check_equilibrium_reference(h);
  sha_variables.id = reference_cell(h);
  cmp_initial_flash_request(h, sha_variables.refp(h), sha_variables.reft(h));
}

// Phase j of flow unit h at its reference conditions: molar density from the
// compressibility factor zj_comp(j), molar mass from the phase compositions
// x, and the pressure gradient of the two.
// reads: cmp.zj_comp  writes: cmp.phase_mol_den(j), cmp.phase_mw(j), cmp.phase_gradient(j)
void reference_phase(int h, int j, const Array<double, 2>& x) {
  auto& cmp = cmp_variables;
  cmp.phase_mol_den(j) = mol_den_mixture(sha_variables.refp(h), sha_variables.reft(h), cmp.zj_comp(j));
  mol_weight(h, x, j, cmp.phase_mw(j));
  cmp.phase_gradient(j) = pressure_gradient(cmp.phase_mol_den(j), cmp.phase_mw(j));
}

// Molar density of the whole hydrocarbon of the last flash, from its oil and
// gas split and the phase densities rho_o, rho_g; 0 when it had no
// hydrocarbon.
double hydrocarbon_density(double rho_o, double rho_g) {
  const auto& cmp = cmp_variables;
  const double b_o = cmp.phase_frac(1);
  const double b_g = cmp.phase_frac(2);
  const double sum = b_o + b_g;
  if (!(sum > 0.0)) return 0.0;
  return 1.0 / ((b_o / sum) / rho_o + (b_g / sum) / rho_g);
}

// Mole fraction of water in a cell of water saturation s_w whose hydrocarbon
// and water have the molar densities rho_hc and rho_w. Without hydrocarbon
// the cell holds water only.
double water_fraction(double rho_hc, double rho_w, double s_w) {
  const double moles = rho_hc * (1.0 - s_w) + rho_w * s_w;
  if (!(moles > 0.0)) return 1.0;
  return rho_w * s_w / moles;
}

// Phase molar densities of cell c at oil pressure p and temperature t from
// the compressibility factors in zj_comp.
void phase_densities(int c, double p, double t) {
  auto& cmp = cmp_variables;
  for (int j = 1; j <= 3; ++j) {
    cmp.phase_mol_den_n(j, c) = mol_den_mixture(p, t, cmp.zj_comp(j));
  }
}

// The phases of the last flash fill the pore volume of cell c: phase amounts
// and saturations from the split.
void fill_pores_from_split(int c) {
  auto& cmp = cmp_variables;
  double volume = 0.0;  // pore volume per mole of fluid
  for (int j = 1; j <= 3; ++j) volume += cmp.phase_frac(j) / cmp.phase_mol_den_n(j, c);
  if (!(volume > 0.0)) return;
  const double moles = bom_variables.fin(c) / volume;
  for (int j = 1; j <= 3; ++j) {
    cmp.phase_mol_n(j, c) = cmp.phase_frac(j) * moles;
    // The same as (phase_mol_n / rho) / sum over the phases, and defined in
    // a cell without pore volume too.
    cmp.saturation_n(j, c) = (cmp.phase_frac(j) / cmp.phase_mol_den_n(j, c)) / volume;
  }
}

// Phase compositions x (components, phases) of cell c and its component
// moles per bulk volume from its saturations, porosity and phase densities.
void moles_from_phases(int c, const Array<double, 2>& x) {
  auto& cmp = cmp_variables;
  const double phi = bom_variables.fin(c);
  for (int i = 1; i <= cmp.nnoc + 1; ++i) {
    double moles = 0.0;
    for (int j = 1; j <= 3; ++j) {
      cmp.mol_frac_n(i, j, c) = x(i, j);
      moles += cmp.saturation_n(j, c) * phi * cmp.phase_mol_den_n(j, c) * x(i, j);
    }
    cmp.mol_i_n(i, c) = moles;
  }
}

// A cell whose composition with depth gives a negative amount of a
// component cannot start a run: every such component of the cell is
// reported, then the run stops as a case error.
void check_negative_moles(int c) {
  const auto& cmp = cmp_variables;
  std::string report;
  for (int i = 1; i <= cmp.nnoc + 1; ++i) {
    if (cmp.mol_i_n(i, c) < 0.0) {
      if (!report.empty()) report += '\n';
      report += ff::list_directed({"Negative Composition at Cm: ", i, " Block: ", c});
    }
  }
  if (!report.empty()) stop_run(exit_case_error, report);
}

void write_saturations(int c, double s_o, double s_g, double s_w) {
  auto& cmp = cmp_variables;
  cmp.saturation_n(1, c) = s_o;
  cmp.saturation_n(2, c) = s_g;
  cmp.saturation_n(3, c) = s_w;
}

}  // namespace

void cmp_initial_conditions_gravcapequ_wog() {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  const int nnoc = cmp.nnoc;

  for (int h = 1; h <= sha.nfunit; ++h) {
    const double refp = sha.refp(h);
    const double refd = sha.refd(h);
    const double dgoc = sha.dgoc(h);
    const double dwoc = sha.dwoc(h);

    // Reference flashes: the oil-zone and gas-cap compositions and pure
    // water, each for the compressibility factor of its own phase.
    request_composition(cmp.zo_initial, h, 1.0, 0.0);
    reference_flash(h);
    const double z_oil = cmp.zj_comp(1);
    request_composition(cmp.zg_initial, h, 1.0, 0.0);
    reference_flash(h);
    const double z_gas = cmp.zj_comp(2);
    request_water();
    reference_flash(h);
    const double z_water = cmp.zj_comp(3);
    // The phase compositions every cell of the unit gets: the given oil and
    // gas compositions, and the water phase of the water flash.
    Array<double, 2> x = cmp.molar_fractions;
    for (int i = 1; i <= nnoc; ++i) {
      x(i, 1) = cmp.zo_initial(h, i);
      x(i, 2) = cmp.zg_initial(h, i);
    }
    double molar_mass[3] = {};
    for (int j = 1; j <= 3; ++j) mol_weight(h, x, j, molar_mass[j - 1]);

    // Compressibility factor of phase j of its zone's composition flashed at
    // (p, t) for cell `cell` (the one an unconverged flash is reported for).
    auto zone_factor = [h](int j, double p, double t, int cell) {
      auto& c = cmp_variables;
      if (j == 3) {
        request_water();
      } else {
        request_composition(j == 1 ? c.zo_initial : c.zg_initial, h, 1.0, 0.0);
      }
      sha_variables.id = cell;
      cmp_initial_flash_request(h, p, t);
      return c.zj_comp(j);
    };
    auto density = [&, h](int j) {
      return [&, h, j](double p, double depth) {
        const double t = unit_temperature(h, depth);
        return mol_den_mixture(p, t, zone_factor(j, p, t, reference_cell(h))) * molar_mass[j - 1];
      };
    };

    ColumnDescription d;
    d.reference_phase = refd >= dwoc   ? ColumnPhase::water
                        : dgoc <= refd ? ColumnPhase::oil
                                       : ColumnPhase::gas;
    d.refd = refd;
    d.refp = refp;
    d.dgoc = dgoc;
    d.dwoc = dwoc;
    d.oil_free_gas_cap = keyword_is(sha.gzso(h), "NOT");
    d.oil_free_water_zone = keyword_is(sha.wzso(h), "NOT");
    d.gravity = sha.g * 1e-5;
    d.oil = density(1);
    d.gas = density(2);
    d.water = density(3);
    unit_curves(h, d.water_oil, d.gas_oil);
    unit_depth_range(h, d.top, d.bottom);
    d.highest_pressure = 2.0 * fluid_pressure_limit(h);
    const EquilibriumColumn column(d);

    for (int k = sha.funit_krange(h, 1); k <= sha.funit_krange(h, 2); ++k) {
      for (int j = 2; j <= sha.nj - 1; ++j) {
        for (int i = 2; i <= sha.ni - 1; ++i) {
          const int c = sha.idm(i, j, k);
          sha.id = c;
          const double depth = sha.lcz(i, j, k);
          const double t = unit_temperature(h, depth);
          cmp.temperature_n(c) = t;
          if (std::isnan(depth)) continue;  // a depth that is not a number

          const ColumnBlock b = column.block(depth);
          const double p_o = b.p_o;
          write_saturations(c, b.s_o, b.s_g, b.s_w);
          cmp.press_phase_n(1, c) = p_o;
          cmp.press_phase_n(2, c) = p_o + d.gas_oil.pc(b.s_g);
          cmp.press_phase_n(3, c) = p_o - d.water_oil.pc(b.s_w);
          const bool active = sha.lib(i, j, k) != 0;
          if (active) check_equilibrium_block(h, i, j, k, p_o, t);

          phi_int_t(h, c, p_o, t, bom.fin(c));
          // Every phase at the oil pressure: an active block's zone
          // compositions flashed there, as its first flash will see them;
          // an inactive one's with the reference factors.
          for (int ph = 1; ph <= 3; ++ph) {
            const double reference[3] = {z_oil, z_gas, z_water};
            const double z = active ? zone_factor(ph, p_o, t, c) : reference[ph - 1];
            cmp.phase_mol_den_n(ph, c) = mol_den_mixture(p_o, t, z);
          }
          sha.id = c;
          moles_from_phases(c, x);
        }
      }
    }
  }
}

void cmp_initial_conditions_compdepth() {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;

  for (int h = 1; h <= sha.nfunit; ++h) {
    const double refp = sha.refp(h);
    const double refd = sha.refd(h);
    const double dwoc = sha.dwoc(h);

    // The unit's hydrocarbon at the reference conditions: its overall molar
    // density, which with the water's sets the water's share of a block.
    request_composition(cmp.zo_initial, h, 1.0, 0.0);
    reference_flash(h);
    for (int j = 1; j <= 3; ++j) reference_phase(h, j, cmp.molar_fractions);
    const double rho_hc = hydrocarbon_density(cmp.phase_mol_den(1), cmp.phase_mol_den(2));
    // Water at the reference conditions.
    request_water();
    reference_flash(h);
    reference_phase(h, 3, cmp.molar_fractions);
    const double rho_w = cmp.phase_mol_den(3);

    // The oil of the unit's hydrocarbon, and water, flashed at each depth's
    // pressure and temperature.
    auto density = [h](int j) {
      return [h, j](double p, double depth) {
        auto& c = cmp_variables;
        if (j == 3) {
          request_water();
        } else {
          request_composition(c.zo_initial, h, 1.0, 0.0);
        }
        const double t = unit_temperature(h, depth);
        sha_variables.id = reference_cell(h);
        cmp_initial_flash_request(h, p, t);
        double mw = 0.0;
        mol_weight(h, c.molar_fractions, j, mw);
        return mol_den_mixture(p, t, c.zj_comp(j)) * mw;
      };
    };

    ColumnDescription d;
    d.reference_phase = refd >= dwoc ? ColumnPhase::water : ColumnPhase::oil;
    d.refd = refd;
    d.refp = refp;
    d.dwoc = dwoc;
    d.gas_contact = false;  // free gas only where a block's flash gives it
    d.oil_free_water_zone = keyword_is(sha.wzso(h), "NOT");
    d.gravity = sha.g * 1e-5;
    d.oil = density(1);
    d.water = density(3);
    unit_curves(h, d.water_oil, d.gas_oil);
    unit_depth_range(h, d.top, d.bottom);
    d.highest_pressure = 2.0 * fluid_pressure_limit(h);
    const EquilibriumColumn column(d);

    for (int k = sha.funit_krange(h, 1); k <= sha.funit_krange(h, 2); ++k) {
      for (int j = 2; j <= sha.nj - 1; ++j) {
        for (int i = 2; i <= sha.ni - 1; ++i) {
          if (sha.lib(i, j, k) == 0) continue;
          const int c = sha.idm(i, j, k);
          sha.id = c;
          const double depth = sha.lcz(i, j, k);
          const double t = unit_temperature(h, depth);
          cmp.temperature_n(c) = t;
          if (std::isnan(depth)) {
            check_negative_moles(c);  // a depth that is not a number
            continue;
          }

          const ColumnBlock b = column.block(depth);
          const double p_o = b.p_o;
          const double s_w = b.s_w;
          cmp.press_phase_n(1, c) = p_o;
          cmp.press_phase_n(3, c) = p_o - d.water_oil.pc(s_w);
          // In the water zone the saturations stand; elsewhere the flash's
          // split of the block sets them.
          if (b.water_zone) write_saturations(c, b.s_o, 0.0, s_w);
          check_equilibrium_block(h, i, j, k, p_o, t);
          phi_int_t(h, c, p_o, t, bom.fin(c));

          // The reference hydrocarbon and water in the proportion the water
          // saturation gives, split by a flash at the cell's own conditions.
          const double z_w = water_fraction(rho_hc, rho_w, s_w);
          request_composition(cmp.zo_initial, h, 1.0 - z_w, z_w);
          cmp_initial_flash_request(h, p_o, t);
          phase_densities(c, p_o, t);
          if (!b.water_zone) fill_pores_from_split(c);
          moles_from_phases(c, cmp.molar_fractions);
          check_negative_moles(c);
        }
      }
    }
  }
}

void cmp_initial_conditions_proparray() {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  const int nnoc = cmp.nnoc;

  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        const int c = sha.idm(i, j, k);
        const int u = sha.funit(c);
        if (u < 1) continue;  // a position outside every flow unit
        sha.id = c;
        const double p_o = sha.lpo(i, j, k);
        const double t = cmp.ltemperature(i, j, k);
        const double s_w = sha.lsw(i, j, k);
        cmp.press_phase_n(1, c) = p_o;
        cmp.temperature_n(c) = t;
        cmp.saturation_n(3, c) = s_w;
        phi_int_t(u, c, p_o, t, bom.fin(c));

        // The given hydrocarbon, then water, at the cell's conditions.
        for (int n = 1; n <= nnoc; ++n) cmp.z_comp(n) = cmp.lzi(i, j, k, n);
        cmp.z_comp(nnoc + 1) = 0.0;
        cmp_initial_flash_request(u, p_o, t);
        const double rho_hc = hydrocarbon_density(mol_den_mixture(p_o, t, cmp.zj_comp(1)),
                                                  mol_den_mixture(p_o, t, cmp.zj_comp(2)));
        request_water();
        cmp_initial_flash_request(u, p_o, t);
        const double rho_w = mol_den_mixture(p_o, t, cmp.zj_comp(3));

        // Both in the proportion of the given water saturation, split by
        // one flash; the saturations that result are the flash's.
        const double z_w = water_fraction(rho_hc, rho_w, s_w);
        for (int n = 1; n <= nnoc; ++n) cmp.z_comp(n) = cmp.lzi(i, j, k, n) * (1.0 - z_w);
        cmp.z_comp(nnoc + 1) = z_w;
        cmp_initial_flash_request(u, p_o, t);
        phase_densities(c, p_o, t);
        fill_pores_from_split(c);
        moles_from_phases(c, cmp.molar_fractions);
      }
    }
  }
}

void cmp_sw_int(int unit, double pc, double& S_w, std::string_view kind) {
  const auto& cmp = cmp_variables;
  if (keyword_is(kind, "COREY")) {
    const double pc_max = cmp.corey_pcowmax_wo(unit, 1);
    const double swir = cmp.corey_swir_wo(unit, 1);
    const double soir = cmp.corey_soir_wo(unit, 1);
    const double n = cmp.corey_exppc_wo(unit, 1);
    // Inverse of Pc = Pcmax ((1 - soir - Sw) / (1 - swir - soir))^n.
    if (pc_max > 0.0 && pc < pc_max) {
      S_w = 1.0 - soir - std::pow(pc / pc_max, 1.0 / n) * (1.0 - swir - soir);
    } else if (pc >= pc_max) {
      S_w = swir;
    } else if (pc == 0.0) {
      S_w = 1.0 - soir;
    }
    if (!(S_w >= 0.0)) S_w = 0.0;
  } else if (keyword_is(kind, "TAB")) {
    int idx = 0;
    linear_interpolation(pc, cmp.rf_points_ow(unit, 1), table_row(cmp.rf_pc_ow, unit, 1),
                         table_row(cmp.rf_satw_ow, unit, 1), 0, idx, S_w);
  }
}

void cmp_sg_int(int unit, double pc, double& S_g, std::string_view kind) {
  const auto& cmp = cmp_variables;
  if (keyword_is(kind, "COREY")) {
    const double pc_max = cmp.corey_pcgomax_go(unit, 1);
    const double sgir = cmp.corey_sgir_go(unit, 1);
    const double slir = cmp.corey_slir_go(unit, 1);
    const double n = cmp.corey_exppc_go(unit, 1);
    // Inverse of Pc = Pcmax ((Sg - sgir) / (1 - sgir - slir))^n.
    if (pc_max > 0.0 && pc < pc_max) {
      S_g = sgir + std::pow(pc / pc_max, 1.0 / n) * (1.0 - sgir - slir);
    } else if (pc >= pc_max) {
      S_g = 1.0 - slir;
    } else if (pc == 0.0) {
      S_g = sgir;
    }
    if (!(S_g >= 0.0)) S_g = 0.0;
  } else if (keyword_is(kind, "TAB")) {
    int idx = 0;
    linear_interpolation(pc, cmp.rf_points_og(unit, 1), table_row(cmp.rf_pc_og, unit, 1),
                         table_row(cmp.rf_satg_go, unit, 1), 0, idx, S_g);
  }
}

}  // namespace fimres
