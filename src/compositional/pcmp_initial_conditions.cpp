// Initial state of a black-oil case, which runs as a pseudo-compositional
// case from here on: the gravity-capillary equilibrium from the black-oil
// tables (or the given arrays), then two pseudo-components OIL and GAS and
// water in every active block.
//
// The equilibrium reads the formation-volume-factor columns as the case
// reader leaves them, b = 1/B; pcmp_pvt turns them into B, so the
// equilibrium comes first. Pressures in bar, depths in m, densities in
// kg/m3; the gradient of a phase of density rho is rho gama g bar/m.
#include <string>

#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/blackoil_tables.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/initial_conditions.hpp"
#include "compositional/initial_state_check.hpp"
#include "compositional/pseudo_compositional.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

// Oil saturation of a zone whose contact is sharp ("NOT").
constexpr double sharp_contact_oil = 1e-10;

// End points of the rock-fluid tables of flow unit u.
struct TableEndPoints {
  double swc;       // connate water, first row of the water-oil table
  double pcow_max;  // bar, capillary pressure of that row
  double sorw;      // oil left in the water zone
  double pcgo_max;  // bar, capillary pressure of the last gas-oil row
  double sorg;      // oil left in the gas cap
};

// Residual oil is read where the oil relative permeability first reaches 0;
// a table whose oil stays mobile throughout leaves no residual oil.
TableEndPoints table_end_points(int u) {
  const auto& sha = sha_variables;
  TableEndPoints e{};
  e.swc = sha.vsw1(u, 1);
  e.pcow_max = sha.vpcow1(u, 1);
  e.sorw = 0.0;
  for (int r = 1; r <= sha.nkrwo1(u); ++r) {
    if (sha.vkrow1(u, r) == 0.0) {
      e.sorw = 1.0 - sha.vsw1(u, r);
      break;
    }
  }
  if (keyword_is(sha.wzso(u), "NOT")) e.sorw = sharp_contact_oil;

  e.pcgo_max = sha.vpcgo1(u, sha.nkrgo1(u));
  double liquid = e.swc;  // liquid saturation at which the oil stops flowing
  for (int r = 1; r <= sha.nkrgo1(u); ++r) {
    if (sha.vkrog1(u, r) == 0.0) {
      liquid = 1.0 - sha.vsg1(u, r);
      break;
    }
  }
  e.sorg = liquid - e.swc;
  if (keyword_is(sha.gzso(u), "NOT")) e.sorg = sharp_contact_oil;
  return e;
}

// Oil, gas and water of unit u at pressure p: b factor, ratio, reservoir
// density and gradient, in the working scalars of bom_variables. `block`
// names the unit's table.
void oil_at(int block, int u, double p) {
  auto& bom = bom_variables;
  const auto& sha = sha_variables;
  bo_int(block, p, bom.bo, "LINEAR");
  rs_int(block, p, bom.rs, "LINEAR");
  bom.dno = (sha.dgsc(u) * bom.rs + sha.dosc(u)) * bom.bo;
  bom.gmo = bom.dno * sha.gama * sha.g;
}

void gas_at(int block, int u, double p) {
  auto& bom = bom_variables;
  const auto& sha = sha_variables;
  bg_int(block, p, bom.bg, "LINEAR");
  rv_int(block, p, bom.rv, "LINEAR");
  bom.dng = (sha.dosc(u) * bom.rv + sha.dgsc(u)) * bom.bg;
  bom.gmg = bom.dng * sha.gama * sha.g;
}

void water_at(int u, double p) {
  auto& bom = bom_variables;
  const auto& sha = sha_variables;
  bw_int(u, p, bom.bw, "LINEAR");
  bom.dnw = sha.dwsc(u) * bom.bw;
  bom.gmw = bom.dnw * sha.gama * sha.g;
}

// Top of a transition zone; equal gradients leave it no height.
double transition_top(double contact, double pc_max, double gradient_difference) {
  if (gradient_difference == 0.0) return contact;
  return contact + pc_max / gradient_difference;
}

std::string depth_text(double metres) {
  return std::string(trim(ff::edit_f(metres / sha_variables.lengconv, 0, 2)));
}

// Oil pressure and gas and water saturations of every position of each flow
// unit's layers (active or not) into lpo, lsg, lsw.
void black_oil_equilibrium() {
  auto& sha = sha_variables;
  const auto& bom = bom_variables;

  for (int u = 1; u <= sha.nfunit; ++u) {
    if (sha.funit_fbi(u) == 0) continue;  // a unit without active blocks starts nothing
    const TableEndPoints e = table_end_points(u);
    const int ref = sha.idv(sha.funit_fbi(u));
    const double d = sha.refd(u);
    const double p_ref = sha.refp(u);
    const double dgoc = sha.dgoc(u);
    const double dwoc = sha.dwoc(u);

    // Contact pressures through the phase that holds the reference depth.
    double p_goc = 0.0;
    double p_woc = 0.0;
    if (sha.top(u) <= d && d <= dgoc) {  // gas zone
      gas_at(ref, u, p_ref);
      p_goc = p_ref + bom.gmg * (dgoc - d);
      oil_at(ref, u, p_goc);
      p_woc = p_goc + bom.gmo * (dwoc - dgoc);
      water_at(u, p_woc);
    } else if (dgoc < d && d < dwoc) {  // oil zone
      oil_at(ref, u, p_ref);
      p_goc = p_ref + bom.gmo * (dgoc - d);
      p_woc = p_ref + bom.gmo * (dwoc - d);
      gas_at(ref, u, p_goc);
      water_at(u, p_woc);
    } else if (dwoc <= d && d <= sha.bottom(u)) {  // water zone
      water_at(u, p_ref);
      p_woc = p_ref + bom.gmw * (dwoc - d);
      oil_at(ref, u, p_woc);
      p_goc = p_woc + bom.gmo * (dgoc - dwoc);
      gas_at(ref, u, p_goc);
    } else {
      stop_run(exit_case_error,
               " Initial conditions of flow unit " + std::to_string(u) + ": the reference depth " +
                   depth_text(d) + " (" + equilibrium_key(u, "refd") +
                   ") lies in none of its zones (gas zone from the unit top " +
                   depth_text(sha.top(u)) + " (" + depth_keys() + ") to the gas-oil contact " +
                   depth_text(dgoc) + " (" + equilibrium_key(u, "dgoc") +
                   "), oil zone between the contacts, water zone from the water-oil contact " +
                   depth_text(dwoc) + " (" + equilibrium_key(u, "dwoc") + ") to the unit bottom " +
                   depth_text(sha.bottom(u)) + ")");
    }

    const double top_go = transition_top(dgoc, e.pcgo_max, bom.gmg - bom.gmo);
    const double top_wo = transition_top(dwoc, e.pcow_max, bom.gmo - bom.gmw);
    // The gas cap and the water zone start at rest: the oil pressure differs
    // from the continuous phase's by the capillary pressure at the zone's own
    // saturation, which is what the block's phase pressures are taken from.
    const double s_g_cap = 1.0 - e.sorg - e.swc;
    const double s_w_zone = 1.0 - e.sorw;
    double pc_gas_cap = 0.0;
    double pc_water_zone = 0.0;
    pcgo_int(ref, s_g_cap, pc_gas_cap, "LINEAR");
    pcow_int(ref, s_w_zone, pc_water_zone, "LINEAR");

    for (int k = sha.funit_krange(u, 1); k <= sha.funit_krange(u, 2); ++k) {
      for (int j = 2; j <= sha.nj - 1; ++j) {
        for (int i = 2; i <= sha.ni - 1; ++i) {
          const double v = sha.lcz(i, j, k);
          if (v <= top_go) {  // gas cap
            const double p_g = p_goc + bom.gmg * (v - dgoc);
            sha.lpo(i, j, k) = p_g - pc_gas_cap;
            sha.lsg(i, j, k) = s_g_cap;
            sha.lsw(i, j, k) = e.swc;
          } else if (top_go < v && v < dgoc) {  // gas-oil transition
            const double p_g = p_goc + bom.gmg * (v - dgoc);
            const double p_o = p_goc + bom.gmo * (v - dgoc);
            sha.lpo(i, j, k) = p_o;
            sg_int(ref, p_g - p_o, sha.lsg(i, j, k), "LINEAR");
            sha.lsw(i, j, k) = e.swc;
          } else if (dgoc <= v && v <= top_wo) {  // oil zone
            sha.lpo(i, j, k) = p_goc + bom.gmo * (v - dgoc);
            sha.lsg(i, j, k) = 0.0;
            sha.lsw(i, j, k) = e.swc;
          } else if (top_wo < v && v < dwoc) {  // water-oil transition
            const double p_o = p_woc + bom.gmo * (v - dwoc);
            const double p_w = p_woc + bom.gmw * (v - dwoc);
            sha.lpo(i, j, k) = p_o;
            sha.lsg(i, j, k) = 0.0;
            sw_int(ref, p_o - p_w, sha.lsw(i, j, k), "LINEAR");
          } else if (v >= dwoc) {  // water zone
            const double p_w = p_woc + bom.gmw * (v - dwoc);
            sha.lpo(i, j, k) = p_w + pc_water_zone;
            sha.lsg(i, j, k) = 0.0;
            sha.lsw(i, j, k) = s_w_zone;
          }
          if (sha.lib(i, j, k) != 0) {
            check_equilibrium_block(u, i, j, k, sha.lpo(i, j, k),
                                    cmp_variables.ltemperature(i, j, k));
          }
        }
      }
    }
  }
}

// Level n of the active block in cell c from the oil pressure and the
// saturations of its position.
void block_state(int c, int i, int j, int k) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  const int u = sha.funit(c);
  const int nfp = cmp.numfluidphases;
  sha.id = c;

  const double p = sha.lpo(i, j, k);
  const double t = cmp.ltemperature(i, j, k);
  cmp.press_phase_n(1, c) = p;
  cmp.temperature_n(c) = t;
  pcow_int(c, sha.lsw(i, j, k), bom.pcow, "LINEAR");
  cmp.saturation_n(2, c) = sha.lsg(i, j, k);
  cmp.saturation_n(3, c) = sha.lsw(i, j, k);
  cmp.press_phase_n(3, c) = p - bom.pcow;
  cmp.saturation_n(1, c) = 1.0 - sha.lsw(i, j, k) - sha.lsg(i, j, k);
  phi_int(c, p, bom.fin(c));
  const double phi = bom.fin(c);

  pcmp_init_zo();
  isothermal_eos(u, p, t, cmp.z_comp, cmp.molar_fractions, cmp.phase_frac, cmp.zj_comp);
  for (int ph = 1; ph <= nfp; ++ph) {
    for (int n = 1; n <= cmp.nnoc + 1; ++n) {
      cmp.mol_frac_n(n, ph, c) = cmp.molar_fractions(n, ph);
    }
    cmp.phase_mol_den_n(ph, c) = mol_den_mixture(p, t, cmp.zj_comp(ph));
  }

  // The hydrocarbons fill the pores the water leaves, split as the flash
  // says; the water amount follows the water saturation.
  const double s_w = cmp.saturation_n(3, c);
  const double hc_volume =
      cmp.phase_frac(1) / cmp.phase_mol_den_n(1, c) + cmp.phase_frac(2) / cmp.phase_mol_den_n(2, c);
  const double n_hc = hc_volume > 0.0 ? (1.0 - s_w) * phi / hc_volume : 0.0;
  cmp.phase_mol_n(1, c) = cmp.phase_frac(1) * n_hc;
  cmp.phase_mol_n(2, c) = cmp.phase_frac(2) * n_hc;
  cmp.phase_mol_n(3, c) = s_w * cmp.phase_mol_den_n(3, c) * phi;

  // Saturations from the amounts (a block without pore volume keeps the
  // given ones).
  double volume = 0.0;
  for (int ph = 1; ph <= nfp; ++ph) volume += cmp.phase_mol_n(ph, c) / cmp.phase_mol_den_n(ph, c);
  if (volume > 0.0) {
    for (int ph = 1; ph <= nfp; ++ph) {
      cmp.saturation_n(ph, c) = (cmp.phase_mol_n(ph, c) / cmp.phase_mol_den_n(ph, c)) / volume;
    }
  }

  for (int n = 1; n <= cmp.nnoc + 1; ++n) {
    double moles = 0.0;
    for (int ph = 1; ph <= nfp; ++ph) {
      moles +=
          cmp.saturation_n(ph, c) * phi * cmp.phase_mol_den_n(ph, c) * cmp.mol_frac_n(n, ph, c);
    }
    cmp.mol_i_n(n, c) = moles;
  }

  pcgo_int(c, cmp.saturation_n(2, c), bom.pcgo, "LINEAR");
  cmp.press_phase_n(2, c) = p + bom.pcgo;
}

}  // namespace

void pcmp_initial_conditions() {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;

  const bool equilibrium = keyword_is(sha.initcond, "GRAVCAPEQU");
  if (!equilibrium && !keyword_is(sha.initcond, "PROPARRAY")) {
    stop_run(exit_case_error, " Initial conditions: the method \"" +
                                  std::string(trim(sha.initcond)) +
                                  "\" of a black-oil case is not one of GRAVCAPEQU, PROPARRAY");
  }

  cmp.eosmodel = fixed_text("PCMP", 20);
  if (equilibrium) black_oil_equilibrium();
  // From here on every step takes the compositional branch.
  sha.flowmodel = fixed_text("CMP", 20);
  cmp.eosmodel = fixed_text("PCMP", 20);
  pcmp_pvt();

  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        if (sha.lib(i, j, k) == 1) block_state(sha.idm(i, j, k), i, j, k);
      }
    }
  }

  // The first Newton iterate is the old level. The saturation pressure
  // starts at the oil pressure; the level updates of the driver's
  // initialization, which follow, compute it and every other property.
  cmp.press_phase_k = cmp.press_phase_n;
  cmp.mol_i_k = cmp.mol_i_n;
  for (int c = 1; c <= sha.nf; ++c) cmp.sat_pressure(c) = cmp.press_phase_k(1, c);
  cmp.mol_frac_k = cmp.mol_frac_n;
  cmp.saturation_k = cmp.saturation_n;
  cmp.phase_mol_den_k = cmp.phase_mol_den_n;
  cmp.phase_mol_k = cmp.phase_mol_n;
  bom.fik = bom.fin;
  cmp.temperature_k = cmp.temperature_n;
}

void pcmp_init_zo() {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int c = sha.id;
  const int u = sha.funit(c);
  const double p = cmp.press_phase_n(1, c);

  // Saturated phases at p, as the flash reads them (Rs, Rv, 1/Bo and 1/Bg
  // linear in pressure between rows): the oil holds x_o of OIL, the gas y_g
  // of GAS. The rows' compositions taken linear in pressure would hold less
  // gas between rows than the table: the oil would start undersaturated, and
  // release less gas than the black-oil equations' start as its pressure falls.
  const PcmpSaturatedPhases saturated = pcmp_saturated_phases(u, p);
  const double x_o = saturated.x_oil;
  const double y_g = saturated.y_gas;
  const double x_g = 1.0 - x_o;
  const double y_o = 1.0 - y_g;
  const double rho_o = saturated.oil_mol_den;
  const double rho_g = saturated.gas_mol_den;

  // Moles of OIL and GAS per pore volume of the oil and gas present.
  const double s_o = cmp.saturation_n(1, c);
  const double s_g = cmp.saturation_n(2, c);
  const double n_oil = x_o * rho_o * s_o + y_o * rho_g * s_g;
  const double n_gas = x_g * rho_o * s_o + y_g * rho_g * s_g;
  const double n_hc = n_oil + n_gas;
  if (n_hc > 0.0) {
    cmp.z_comp(1) = n_oil / n_hc;
    cmp.z_comp(2) = n_gas / n_hc;
  } else {
    // No hydrocarbon: the oil saturated at p, which the flash keeps liquid.
    cmp.z_comp(1) = x_o;
    cmp.z_comp(2) = x_g;
  }
  cmp.z_comp(3) = 0.0;  // the flash that follows splits the hydrocarbons
}

}  // namespace fimres
