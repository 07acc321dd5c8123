/*
 * Gives each active block its level n enthalpies and internal energies by flashing its component
 * amounts, then resets the heat-loss state for all blocks. The steam table is built before the
 * first flash, and a block's phase enthalpies are stored before the internal energies are computed
 * from them. Each flash overwrites the same shared work arrays, so results are copied out per
 * block.
 */
#include "thermal/htm_initial_conditions.hpp"

#include <span>

#include "common/fortran_format.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_entry.hpp"
#include "thermal/htm_properties.hpp"
#include "thermal/htm_steam_table.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// A view of one cell's column, not a copy, so a callee can write straight into the array. It
// relies on the first index being contiguous in memory.
template <typename T>
std::span<T> cell_column(Array<T, 2>& a, int cell) {
  return {&a(1, cell), static_cast<std::size_t>(a.size(1))};
}

}  // namespace

void htm_initial_conditions() {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  const int ncomp = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;

  htm_steam_properties_initialization();

  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    sha.id = c;
    double moles = 0.0;
    for (int i = 1; i <= ncomp; ++i) moles += cmp.mol_i_n(i, c);
    // Guards the division: amounts 2 and 6 give fractions 0.25 and 0.75, but an empty block has no
    // composition to flash.
    if (moles > 0.0) {
      for (int i = 1; i <= ncomp; ++i) cmp.z_comp(i) = cmp.mol_i_n(i, c) / moles;
      double t = cmp.temperature_n(c);
      const flash::FlashOfCell of_cell(c);
      const bool converged =
          cmp_eos(sha.funit(c), cmp.press_phase_n(1, c), t, htm.total_enthalpy, cmp.z_comp,
                  cmp.molar_fractions, cmp.phase_frac, cmp.zj_comp, htm.phase_enthalpy, "ISTH");
      // A failed flash only warns; its enthalpies are still stored below.
      if (!converged) {
        ff::print_list(
            {"Warning: the flash of the initial thermal state did not converge; block:", c});
      }
      for (int p = 1; p <= nfp; ++p) htm.mol_ph_h_n(p, c) = htm.phase_enthalpy(p);
    } else {
      // A block without fluid holds no fluid enthalpy.
      htm.total_enthalpy = 0.0;
      for (int p = 1; p <= nfp; ++p) htm.mol_ph_h_n(p, c) = 0.0;
    }
    htm.total_molar_enth_n(c) = htm.total_enthalpy;
    htm.total_h_n(c) = moles * htm.total_enthalpy;
    htm_internal_energy(c, cmp.press_phase_n(1, c), cmp.temperature_n(c),
                        cell_column(cmp.phase_mol_den_n, c), cell_column(htm.mol_ph_h_n, c),
                        cell_column(htm.mol_ph_u_n, c));
  }
  htm.total_h_k = htm.total_h_n;

  // No block has started losing heat.
  htm.ob_lossing_n.fill(0);
  // Both levels must agree, because htm_heat_loss_ob tests the level n flag to start a loss and
  // the level k flag to continue one.
  htm.ob_lossing_k = htm.ob_lossing_n;
  if (htm.initial_tob != 0.0) {
    htm.ob_temperature_ini.fill(htm.initial_tob);
  } else {
    // The temperature rise seen by htm_heat_loss_ob then starts at zero in every active block.
    htm.ob_temperature_ini = cmp.temperature_n;
  }
  htm.ob_p_n.fill(0.0);
  htm.ob_q_n.fill(0.0);
  htm.ob_starttime.fill(0.0);
}

void htm_pcmp_initial_conditions() {}

}  // namespace fimres
