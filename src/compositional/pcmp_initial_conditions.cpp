// Initial state of a black-oil case, which runs as a pseudo-compositional
// case from here on: the pseudo-compositional tables, the gravity-capillary
// equilibrium (or the given arrays), then two pseudo-components OIL and GAS
// and water in every active block.
//
// The equilibrium is the one rule of a black-oil case
// (black_oil_equilibrium.hpp), with the phase densities this route gives a
// block: the flash of the block composition its start builds, so that the
// start is at rest in the route's own densities. It therefore follows the
// tables' construction (pcmp_pvt, which also turns the formation-volume
// columns from 1/B into B). Pressures in bar, densities in kg/m3.
#include <string>

#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/black_oil_equilibrium.hpp"
#include "compositional/blackoil_tables.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/initial_conditions.hpp"
#include "compositional/pseudo_compositional.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

// Mass density (kg/m3) of phase `phase` (1 oil, 2 gas, 3 water) of flow unit
// u at pressure p as this route evaluates it in a block at the start: the
// flash of the block composition pcmp_init_zo builds for oil alone (the
// oil saturated at p), for oil and gas together (the gas saturated at p,
// beside oil, as in a gas cap or a transition zone) or for water alone,
// and that phase's molar density and molar mass. The unit's first active
// block lends its level-n state to pcmp_init_zo; the block states set
// after the equilibrium overwrite it. The lines take each phase's density
// at its own pressure, where this route evaluates a block's phases at its
// oil pressure: the two differ by the phase's compressibility times the
// capillary pressure, some 1e-3 of a gas's gradient in a gas-oil
// transition of a few tenths of a bar, far below a step's tolerance.
double route_density(int u, int phase, double p) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int c = sha.idv(sha.funit_fbi(u));
  const double t = cmp.ltemperature(sha.id_i(c), sha.id_j(c), sha.id_k(c));
  if (phase == 3) {
    for (int n = 1; n <= cmp.nnoc; ++n) cmp.z_comp(n) = 0.0;
    cmp.z_comp(cmp.nnoc + 1) = 1.0;
  } else {
    sha.id = c;
    cmp.press_phase_n(1, c) = p;
    cmp.saturation_n(1, c) = phase == 1 ? 1.0 : 0.5;
    cmp.saturation_n(2, c) = phase == 1 ? 0.0 : 0.5;
    cmp.saturation_n(3, c) = 0.0;
    pcmp_init_zo();
  }
  isothermal_eos(u, p, t, cmp.z_comp, cmp.molar_fractions, cmp.phase_frac, cmp.zj_comp);
  double mw = 0.0;
  mol_weight(u, cmp.molar_fractions, phase, mw);
  return mol_den_mixture(p, t, cmp.zj_comp(phase)) * mw;
}

BlackOilRoute pseudo_compositional_route() {
  BlackOilRoute route;
  route.oil = [](int u, double p) { return route_density(u, 1, p); };
  route.gas = [](int u, double p) { return route_density(u, 2, p); };
  route.water = [](int u, double p) { return route_density(u, 3, p); };
  route.temperature = [](int i, int j, int k) { return cmp_variables.ltemperature(i, j, k); };
  return route;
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

  // From here on every step takes the compositional branch.
  sha.flowmodel = fixed_text("CMP", 20);
  cmp.eosmodel = fixed_text("PCMP", 20);
  pcmp_pvt();
  if (equilibrium) black_oil_equilibrium(pseudo_compositional_route());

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
