// The thermal steps of the time-step and Newton loops: the old level's
// internal energies at the start of a step, the convergence test of the
// energy unknowns, the limits of a Newton update of them, and the roll-over
// of the accepted state.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/convergence_measures.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_variables.hpp"
#include "flash/isenthalpic_flash.hpp"
#include "flash/water_saturation.hpp"
#include "core/update_limits.hpp"
#include "linear/fdjr_type.hpp"
#include "thermal/htm_properties.hpp"
#include "thermal/htm_steam_table.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

constexpr std::size_t report_width = 2000;
// K below the correlation's boiling point of its pressure within which a
// block's water boils (the equation of state's own lies up to a kelvin lower).
constexpr double boiling_margin = 2.0;
// Share of the span of the enthalpies the isenthalpic flash can place by
// which a limited update stays inside their ends.
constexpr double range_inset = 1e-3;

// A block whose water fraction lies this close to 1 holds water alone.
constexpr double water_block = 1e-6;

// The overall composition the enthalpy limit prices its range at.
Array<double, 1> range_feed;

enum class Formulation { temperature, enthalpy, none };

Formulation formulation() {
  const std::string& form = sha_variables.model_form;
  if (keyword_is(form, "ISTH")) return Formulation::temperature;
  if (keyword_is(form, "ISH")) return Formulation::enthalpy;
  return Formulation::none;
}

template <typename T>
std::span<T> cell_column(Array<T, 2>& a, int cell) {
  return {&a(1, cell), static_cast<std::size_t>(a.size(1))};
}

// Position in the main system's vectors of the energy unknown of active
// block b.
int energy_position(int b) {
  return (b - 1) * fdjr_type::state.mymain.neq + cmp_variables.neqcmp + 1;
}

// Where the water's enthalpy bends: liquid below the boiling band, wet
// steam across it, steam above it.
int boiling_region(double t, const BoilingBand& band) {
  if (!(t > band.start)) return 0;
  return t <= band.end ? 1 : 2;
}

// A Newton step of the temperature that crosses an edge of the boiling band
// of its block's water (at the block's updated pressure) is stopped just
// past that edge, where the next Jacobian sees the enthalpy's slope on the
// far side. The slopes on the two sides of an edge differ by up to three
// orders of magnitude (the latent heat taken up over one kelvin), so a step
// predicted by one side's slope would overshoot the other side's range and
// come back, cycling until the step is cut. Returns the blocks held.
// reads: mymain.yk, mymain.dk, the steam table   writes: mymain.dk
int hold_steps_at_boiling_edges() {
  const auto& sha = sha_variables;
  auto& jac = fdjr_type::state.mymain;
  // How far past an edge a held step ends: well above the Jacobian's
  // perturbations of a temperature (about 1e-5 K), well below the band.
  constexpr double past_edge = 1e-3 * vaporisation_band;  // K
  int held = 0;
  for (int b = 1; b <= sha.nb; ++b) {
    const int s = energy_position(b);
    const int pressure = (b - 1) * jac.neq + 1;
    const double t0 = jac.yk(s);
    const double t1 = t0 + jac.dk(s);
    if (!std::isfinite(t1)) continue;  // refused by the checks that follow
    const BoilingBand band = htm_boiling_band(jac.yk(pressure) + jac.dk(pressure));
    const int from = boiling_region(t0, band);
    const int to = boiling_region(t1, band);
    if (from == to) continue;
    const double edge = to > from ? (from == 0 ? band.start : band.end)
                                  : (from == 2 ? band.end : band.start);
    jac.dk(s) = edge + (to > from ? past_edge : -past_edge) - t0;
    ++held;
  }
  return held;
}

// The share in (0, 1] of a block's amount and energy steps, taken together,
// that moves its molar enthalpy h = H/N by at most `limit` and keeps it
// within [low, high] when it starts inside. Scaled by a, the steps dN and dH
// move it to h + a (dH - h dN) / (N + a dN), monotonically in a until the
// moles vanish, so the share that meets the nearest bound ahead is exact.
// 1 when the whole step stays within them, or when the block holds no moles.
double enthalpy_update_share(double moles, double moles_step, double enthalpy,
                             double enthalpy_step, double limit, double low, double high) {
  if (!(moles > 0.0)) return 1.0;
  const double h = enthalpy / moles;
  const double drive = enthalpy_step - h * moles_step;
  if (!std::isfinite(drive) || drive == 0.0) return 1.0;
  double bound = drive > 0.0 ? h + limit : h - limit;
  if (drive > 0.0 && high > h) bound = std::min(bound, high);
  if (drive < 0.0 && low < h) bound = std::max(bound, low);
  const double move = bound - h;
  const double share = move * moles / (drive - move * moles_step);
  return share > 0.0 && share < 1.0 ? share : 1.0;
}

// "ISH": scales block b's amount and energy steps together so that its
// molar enthalpy, the isenthalpic flash's target, moves by at most maxenth
// and stays within the enthalpies the flash can place at the updated
// pressure and composition (flash::cmp_isenthalpic_range, pulled in by a
// thousandth of its span). The molar enthalpy is the energy over the moles:
// a step of the energy alone cannot hold it while the moles move (where a
// block's steam condenses or its water boils, Newton moves the moles by half
// and more), and an iterate beyond the flash's range (colder than any water,
// or steam hotter than the searches reach) has no temperature, so its flash
// fails and leaves the block's equations without derivatives in its
// enthalpy. True when the steps were scaled.
// reads: mymain.yk, mymain.dk, cmp.neqcmp, htm.maxenth   writes: mymain.dk
bool limit_enthalpy_update(int b) {
  const auto& cmp = cmp_variables;
  auto& jac = fdjr_type::state.mymain;
  const int first = (b - 1) * jac.neq;
  const int s = energy_position(b);
  const int ncomp = cmp.neqcmp - 1;
  double moles = 0.0, moles_step = 0.0;
  for (int i = 1; i <= ncomp; ++i) {
    moles += jac.yk(first + 1 + i);
    moles_step += jac.dk(first + 1 + i);
  }
  const double enthalpy = jac.yk(s);
  const double enthalpy_step = jac.dk(s);
  if (!std::isfinite(moles_step) || !std::isfinite(enthalpy_step)) return false;
  const double maxenth = htm_variables.maxenth;
  const double infinite = std::numeric_limits<double>::infinity();
  double share = enthalpy_update_share(moles, moles_step, enthalpy, enthalpy_step, maxenth,
                                       -infinite, infinite);
  // The range at the state that share reaches (amounts driven below zero
  // taken at the bound the unpacking of the update sets).
  Array<double, 1>& z = range_feed;
  if (!z.allocated() || z.size(1) != ncomp) z.allocate(ncomp);
  double updated = 0.0;
  for (int i = 1; i <= ncomp; ++i) {
    z(i) = std::max(jac.yk(first + 1 + i) + share * jac.dk(first + 1 + i), cmp_clipped_amount);
    updated += z(i);
  }
  for (int i = 1; i <= ncomp; ++i) z(i) /= updated;
  const double pressure = jac.yk(first + 1) + jac.dk(first + 1);
  double low = -infinite, high = infinite;
  if (std::isfinite(pressure) && pressure > 0.0) {
    const flash::EnthalpyRange range = flash::cmp_isenthalpic_range(pressure, z);
    const double inset = range_inset * (range.high - range.low);
    if (std::isfinite(inset) && inset > 0.0) {
      low = range.low + inset;
      high = range.high - inset;
      share = std::min(share, enthalpy_update_share(moles, moles_step, enthalpy, enthalpy_step,
                                                    maxenth, low, high));
    }
  }
  // The range moves with the block's pressure: a block of water whose molar
  // enthalpy lies beyond it at the updated state (one that started beyond
  // it, or one the pressure step carried past it) takes the energy step that
  // puts it on the range's near end, with its amounts' steps as scaled. For
  // pure water the range is the flash's whole reach; a mixture's multiphase
  // states may lie beyond its one-phase ends, and are left where they are.
  const double updated_moles = moles + share * moles_step;
  double energy_step = share * enthalpy_step;
  bool projected = false;
  if (updated_moles > 0.0 && z(ncomp) > 1.0 - water_block) {
    const double h = (enthalpy + energy_step) / updated_moles;
    const double inside = std::clamp(h, low, high);
    if (std::isfinite(inside) && inside != h) {
      energy_step = inside * updated_moles - enthalpy;
      projected = true;
    }
  }
  if (!(share < 1.0) && !projected) return false;
  jac.dk(s) = energy_step;
  for (int i = 1; i <= ncomp; ++i) jac.dk(first + 1 + i) *= share;
  return true;
}

}  // namespace

void htm_time_n() {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    htm_internal_energy(c, cmp.press_phase_n(1, c), cmp.temperature_n(c),
                        cell_column(cmp.phase_mol_den_n, c), cell_column(htm.mol_ph_h_n, c),
                        cell_column(htm.mol_ph_u_n, c));
  }
}

void htm_errorbyvariable(bool& converged, std::string& report) {
  const auto& sha = sha_variables;
  const Formulation form = formulation();
  if (sha.iter < sha.itmin) {
    converged = false;
    return;
  }
  if (form == Formulation::none) return;
  const Tolvariable& tol = sha.htmerror;
  if (tol.measure == nullptr) {
    stop_run(exit_run_failed,
             " The tolerance of the thermal unknowns has no convergence measure "
             "(kind \"" +
                 std::string(trim_right(tol.kind)) + "\").");
  }
  const auto& jac = fdjr_type::state.mymain;
  const int first = energy_position(1);
  auto view = [&](const Array<double, 1>& v) { return StridedView{&v(first), sha.nb, jac.neq}; };
  const StridedView dk = view(jac.dk), yk = view(jac.yk);
  // A step or unknown that is not a number never passes.
  double error = 0.0;
  bool finite = true;
  for (int i = 1; i <= sha.nb && finite; ++i) finite = std::isfinite(dk(i)) && std::isfinite(yk(i));
  error = finite ? tol.measure(dk, yk, view(jac.rk), view(jac.rk0), view(jac.rk1), view(jac.rk2),
                               sha.nb)
                 : std::nan("");
  // An update held at the boiling band is no Newton step: the iterate is
  // not a solution whatever the measure says.
  const int held = htm_variables.boiling_steps_held;
  if (error <= tol.value && held == 0) return;
  converged = false;
  if (sha.iter >= sha.itmax) {
    const std::string label =
        form == Formulation::temperature ? ", Temperature with error: " : ", Enthalpy with error: ";
    std::string text(trim_right(report));
    if (error <= tol.value) {
      text += ", Temperature steps held at the boiling band in " + std::to_string(held) +
              (held == 1 ? " block" : " blocks");
    } else {
      text += label + std::string(trim(ff::edit_f(error, 10, 3)));
    }
    report = fixed_text(text, report_width);
  }
}

void htm_timestep_control() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  auto& repeat = bom_variables.repeat_dt;
  auto& htm = htm_variables;
  htm.boiling_steps_held = 0;
  htm_limited_updates_k = 0;
  if (repeat) return;
  const Formulation form = formulation();
  if (form == Formulation::none) return;
  auto& jac = fdjr_type::state.mymain;
  if (form == Formulation::temperature && keyword_is(cmp.eosversion, "1")) {
    htm.boiling_steps_held = hold_steps_at_boiling_edges();
  }

  // An energy update beyond the limits of one update is scaled back, block
  // by block, and the iteration goes on (DECISIONS 67): a temperature change
  // to maxtem, a molar-enthalpy change to maxenth.
  for (int b = 1; b <= sha.nb; ++b) {
    const int s = energy_position(b);
    const double change = jac.dk(s);
    if (!std::isfinite(change)) continue;  // the driver refuses the update
    if (form == Formulation::temperature) {
      const double factor = update_factor(change, htm.maxtem);
      if (factor < 1.0) {
        jac.dk(s) = change * factor;
        ++htm_limited_updates_k;
      }
    } else if (limit_enthalpy_update(b)) {
      ++htm_limited_updates_k;
    }
  }
  if (form != Formulation::temperature) return;
  for (int b = 1; b <= sha.nb; ++b) {
    const int s = energy_position(b);
    const double updated = jac.yk(s) + jac.dk(s);
    if (updated < 0.0) {
      ff::print_list(
          {"Temperature change will result in negative temperature: ", updated / cmp.temperconv});
      repeat = true;
      return;
    }
  }
}

void htm_update_solution() {
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  cmp.temperature_n = cmp.temperature_k;
  htm.total_h_n = htm.total_h_k;
  htm.ob_lossing_n = htm.ob_lossing_k;
  htm.ob_p_n = htm.ob_p_k;
  htm.ob_q_n = htm.ob_q_k;
}

}  // namespace fimres

namespace fimres {

BoilingBlock htm_boiling_block() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  BoilingBlock found;
  if (htm_variables.active_thermal == 0 || formulation() != Formulation::temperature ||
      !keyword_is(cmp.eosversion, "2") || !cmp.temperature_n.allocated() ||
      !cmp.saturation_n.allocated() || cmp.numfluidphases < 3) {
    return found;
  }
  double closest = -boiling_margin;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const double p = cmp.press_phase_n(1, c);
    const double t = cmp.temperature_n(c);
    if (!(cmp.saturation_n(3, c) > 0.0) || !(p > 0.0) || !std::isfinite(t)) continue;
    const double above =
        t - flash::calculatesaturationtemperature(p, flash_variables::waterantoinecoefficients);
    if (above > closest) {
      closest = above;
      found = {b, t, p};
    }
  }
  return found;
}

}  // namespace fimres
