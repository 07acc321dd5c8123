// The compositional initial state: the route chosen by initcond (in
// cmp_equilibrium.cpp), then the flash of every active block from its own
// moles, the totals in place and their report, and the first Newton iterate.
#include "compositional/initial_conditions.hpp"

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
#include "compositional/initial_state_check.hpp"
#include "compositional/peng_robinson_flash.hpp"
#include "compositional/rock_fluid.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

enum class Route { wog, compdepth, proparray };

// The route named by initcond; any other name cannot give a state.
Route initial_route() {
  const auto& sha = sha_variables;
  if (keyword_is(sha.initcond, "GRAVCAPEQU_WOG")) return Route::wog;
  if (keyword_is(sha.initcond, "GRAVCAPEQU_COMPDEPTH")) return Route::compdepth;
  if (keyword_is(sha.initcond, "PROPARRAY")) return Route::proparray;
  stop_run(exit_case_error, " Initial conditions: the method \"" + std::string(trim(sha.initcond)) +
                                "\" is not one of GRAVCAPEQU_WOG, GRAVCAPEQU_COMPDEPTH, PROPARRAY");
}

// The line of one phase: its name (5 characters) and its volumes at standard
// and at reservoir conditions in the work unit of liquid volumes.
std::string volume_line(int phase) {
  const auto& cmp = cmp_variables;
  const double unit = sha_variables.qlscconv;
  return "     ==      " + fixed_characters(cmp.ph_name(phase), 5) + std::string(12, ' ') +
         ff::edit_f(cmp.phase_vol_insitusc_0(phase) / unit, 15, 3) + std::string(14, ' ') +
         ff::edit_f(cmp.phase_vol_insiturc_0(phase) / unit, 15, 3) + std::string(9, ' ') + "==";
}

}  // namespace

void cmp_initial_flash_request(int unit, double p, double t) {
  auto& cmp = cmp_variables;
  double h = 0.0;
  const bool converged = cmp_eos(unit, p, t, h, cmp.z_comp, cmp.molar_fractions, cmp.phase_frac,
                                 cmp.zj_comp, htm_variables.phase_enthalpy, "IST");
  // A state outside the fluid description's range (a pressure above twice
  // its top, or a pressure or temperature that is not a positive number) is
  // refused by the initial-state check that follows, with a line naming the
  // block, the value and its keys; a warning for it here would only come
  // first and mislead.
  if (!converged && state_within_range(unit, p, t)) {
    ff::print_list(
        {"Warning: the flash of the initial state did not converge; block:", sha_variables.id});
  }
}

void cmp_initial_conditions() {
  const Route route = initial_route();
  if (cmp_variables.numfluidphases != 3) {
    stop_run(exit_case_error,
             " Initial conditions: the compositional methods need the three fluid phases oil, "
             "gas and water");
  }

  eos_invariableproperties();
  switch (route) {
    case Route::wog:
      cmp_initial_conditions_gravcapequ_wog();
      break;
    case Route::compdepth:
      cmp_initial_conditions_compdepth();
      break;
    case Route::proparray:
      cmp_initial_conditions_proparray();
      break;
  }

  cmp_initial_flash();
  cmp_initial_totals();
  cmp_print_initial_volumes();

  // The first Newton iterate: the primary state of level n; its properties
  // follow in the driver's level-k update.
  auto& cmp = cmp_variables;
  cmp.press_phase_k = cmp.press_phase_n;
  cmp.mol_i_k = cmp.mol_i_n;
  cmp.temperature_k = cmp.temperature_n;
}

void cmp_initial_flash() {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  const int nc = cmp.nnoc + 1;

  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const int u = sha.funit(c);
    sha.id = c;
    const double p = cmp.press_phase_n(1, c);
    const double t = cmp.temperature_n(c);

    double moles = 0.0;
    for (int i = 1; i <= nc; ++i) moles += cmp.mol_i_n(i, c);
    for (int j = cmp.numfluidphases + 1; j <= cmp.n_phases; ++j) {
      cmp.phase_mol_n(j, c) = sha.mol_rock(c);
    }
    phi_int_t(u, c, p, t, bom.fin(c));
    if (!(moles > 0.0)) {
      // A block without fluid (no pore volume): no phase amounts; its
      // saturations stay as the route set them.
      for (int j = 1; j <= 3; ++j) cmp.phase_mol_n(j, c) = 0.0;
      continue;
    }

    for (int i = 1; i <= nc; ++i) cmp.z_comp(i) = cmp.mol_i_n(i, c) / moles;
    cmp_initial_flash_request(u, p, t);
    double volume = 0.0;
    for (int j = 1; j <= 3; ++j) {
      cmp.phase_mol_n(j, c) = moles * cmp.phase_frac(j);
      cmp.phase_mol_den_n(j, c) = mol_den_mixture(p, t, cmp.zj_comp(j));
      volume += cmp.phase_mol_n(j, c) / cmp.phase_mol_den_n(j, c);
    }
    for (int j = 1; j <= 3; ++j) {
      cmp.saturation_n(j, c) = (cmp.phase_mol_n(j, c) / cmp.phase_mol_den_n(j, c)) / volume;
    }
  }
}

void cmp_initial_totals() {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const int nc = cmp.nnoc + 1;

  // Sums over every cell of the state arrays, weighted by the bulk volume.
  cmp.pore_volume_0 = 0.0;
  cmp.mol_i_insitu_0.fill(0.0);
  cmp.phase_mol_insitu_0.fill(0.0);
  cmp.phase_vol_insiturc_0.fill(0.0);
  cmp.phase_vol_insitusc_0.fill(0.0);
  for (int c = 1; c <= sha.nf; ++c) {
    const double vb = sha.vb(c);
    cmp.pore_volume_0 += bom.fin(c) * vb;
    for (int i = 1; i <= nc; ++i) cmp.mol_i_insitu_0(i) += cmp.mol_i_n(i, c) * vb;
    for (int j = 1; j <= 3; ++j) {
      cmp.phase_vol_insiturc_0(j) += bom.fin(c) * cmp.saturation_n(j, c) * vb;
      cmp.phase_mol_insitu_0(j) += cmp.phase_mol_n(j, c) * vb;
    }
  }

  // Volumes at standard conditions: all the fluid in place flashed there
  // with the fluid of the last active block's flow unit.
  double moles = 0.0;
  for (int i = 1; i <= nc; ++i) moles += cmp.mol_i_insitu_0(i);
  if (!(moles > 0.0)) return;
  for (int i = 1; i <= nc; ++i) cmp.z_comp(i) = cmp.mol_i_insitu_0(i) / moles;
  const int unit = sha.nb > 0 ? sha.funit(sha.idv(sha.nb)) : 1;
  cmp_initial_flash_request(unit, cmp.p_sc, cmp.t_sc);
  for (int j = 1; j <= 3; ++j) {
    cmp.phase_molden_sc(j) = mol_den_mixture(cmp.p_sc, cmp.t_sc, cmp.zj_comp(j));
    cmp.phase_vol_insitusc_0(j) = moles * cmp.phase_frac(j) / cmp.phase_molden_sc(j);
  }
}

void cmp_print_initial_volumes() {
  const std::string& units = sha_variables.workunits;
  ff::print_list({""});
  ff::print_list({"    ======================= INITIAL VOLUMES IN PLACE ====================="});
  ff::print_list({""});
  ff::print_list({"    ==      PHASE             VOLUME(SC)             VOLUME(RC)         =="});
  if (keyword_is(units, "FIELD")) {
    ff::print_list({"    ==      NAME                 [bbl]                  [bbl]           =="});
  } else if (keyword_is(units, "SI")) {
    ff::print_list({"    ==      NAME                 [m3]                    [m3]            =="});
  } else if (keyword_is(units, "LAB") || keyword_is(units, "LABUN")) {
    ff::print_list({"    ==      NAME                 [cm3]                  [cm3]           =="});
  }
  for (int j = 1; j <= 3; ++j) ff::print("(A)", {volume_line(j)});
  ff::print_list({"    ======================================================================"});
}

void unit_depth_range(int h, double& top, double& bottom) {
  const auto& sha = sha_variables;
  top = std::numeric_limits<double>::max();
  bottom = -std::numeric_limits<double>::max();
  for (int k = sha.funit_krange(h, 1); k <= sha.funit_krange(h, 2); ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        const double z = sha.lcz(i, j, k);
        if (!std::isfinite(z)) continue;
        top = std::min(top, z);
        bottom = std::max(bottom, z);
      }
    }
  }
  if (top > bottom) top = bottom = sha.refd(h);
}

}  // namespace fimres
