// The thermal quantities of every block at the Newton iterate: internal
// energies, bulk conductivity, the heat lost to the rock above and below the
// reservoir, and the enthalpy rates of the perforations.
//
// Heat loss (Vinsome and Westerveld, 1980): the temperature disturbance in
// the unbounded rock beside a block of the first or last active layer is
// taken as T(z) = (theta + p z + q z^2) exp(-z / d), z the distance from the
// contact and d = sqrt(alpha (t - t_s)) / 2 its penetration depth. Each step
// updates p and q from the block's temperature rise theta at the start and
// the end of the step so that the profile satisfies the conduction equation
// in the mean and keeps the heat it held; the flux at the contact,
// -k dT/dz = k (theta / d - p), is the loss.
#include "thermal/htm_heat_loss.hpp"

#include <cmath>
#include <span>

#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_properties.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

template <typename T>
std::span<T> cell_column(Array<T, 2>& a, int cell) {
  return {&a(1, cell), static_cast<std::size_t>(a.size(1))};
}

}  // namespace

void htm_time_k() {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    htm_internal_energy(c, cmp.press_phase_k(1, c), cmp.temperature_k(c),
                        cell_column(cmp.phase_mol_den_k, c), cell_column(htm.mol_ph_h_k, c),
                        cell_column(htm.mol_ph_u_k, c));
    htm_conductivity(sha.funit(c), cell_column(cmp.saturation_k, c), bom_variables.fik(c),
                     htm.conductivity_total_k(c));
    if (htm.heat_losses != 0) htm_block_heat_loss(c);
  }
  htm_operating_constraints();
}

void htm_block_heat_loss(int c) {
  const auto& sha = sha_variables;
  auto& htm = htm_variables;
  const int k = sha.id_k(c);
  double& loss = htm.heat_loss_ob_k(c);
  double& slope = htm.heat_loss_ob_slope_k(c);
  slope = 0.0;
  if (sha.nk == 3) {
    // One active layer, both first and last: it loses through its top and
    // its bottom alike, both counted with the overburden's rock.
    if (htm.heat_loss_ob_on == 0) return;
    htm_heat_loss_ob(c, loss, slope);
    loss *= 2.0;
    slope *= 2.0;
  } else if (k == 2) {
    if (htm.heat_loss_ob_on != 0) htm_heat_loss_ob(c, loss, slope);
  } else if (k == sha.nk - 1) {
    if (htm.heat_loss_ub_on != 0) htm_heat_loss_ob(c, loss, slope);
  }
}

void htm_heat_loss_ob(int c, double& loss, double& slope) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  const bool overburden = sha.id_k(c) == 2;
  const double k = overburden ? htm.conduct_ob : htm.conduct_ub;
  const double heat_cap = overburden ? htm.heat_cap_ob : htm.heat_cap_ub;
  const double area = overburden ? sha.area(5, c) : sha.area(6, c);
  const double alpha = k / heat_cap;  // m2/s

  // Temperature rises above the surroundings at the iterate and at the start
  // of the step.
  const double theta = cmp.temperature_k(c) - htm.ob_temperature_ini(c);
  const double theta_n = cmp.temperature_n(c) - htm.ob_temperature_ini(c);

  slope = 0.0;
  if (!(sha.dt > 0.0)) {
    // No step to lose heat over (the evaluation of the state a run starts
    // from): the rate of the rock's profile as it stands, nothing started.
    const double d = 0.5 * std::sqrt(alpha * (sha.time - htm.ob_starttime(c)));
    if (htm.ob_lossing_n(c) != 0 && d > 0.0) loss = -k * area * (theta_n / d - htm.ob_p_n(c));
    return;
  }
  if (theta >= htm.ob_min_grad && htm.ob_lossing_n(c) == 0) {
    htm.ob_lossing_k(c) = 1;
    htm.ob_starttime(c) = sha.time;
  } else if (htm.ob_lossing_k(c) == 0) {
    return;
  }

  const double elapsed = sha.time - htm.ob_starttime(c);
  const double d0 = 0.5 * std::sqrt(alpha * elapsed);             // depth at the step start, m
  const double d1 = 0.5 * std::sqrt(alpha * (elapsed + sha.dt));  // at its end, m
  const double a = alpha * sha.dt;                                // m2
  const double rise = theta - theta_n;

  const double p = (d0 * d0 * htm.ob_p_n(c) + theta_n * d0 + 2.0 * htm.ob_q_n(c) * d0 * d0 * d0 +
                    a * theta / d1 - d1 * d1 * d1 * rise / a) /
                   (3.0 * d1 * d1 + a);
  htm.ob_p_k(c) = p;
  htm.ob_q_k(c) = (2.0 * p * d1 - theta + rise * d1 * d1 / a) / (2.0 * d1 * d1);
  loss = -k * area * (theta / d1 - p);
  // p is linear in theta, so the loss is too: its slope from dp/dtheta.
  const double dp = (a / d1 - d1 * d1 * d1 / a) / (3.0 * d1 * d1 + a);
  const double change = -k * area * (1.0 / d1 - dp);
  slope = std::isfinite(change) ? change : 0.0;
}

void htm_operating_constraints() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  htm.phase_enthalpy_rate_k.fill(0.0);
  for (int w = 1; w <= sha.nw; ++w) {
    if (keyword_is(sha.wsop(w), "SHUT")) continue;
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      for (int p = 1; p <= cmp.numfluidphases; ++p) {
        htm.phase_enthalpy_rate_k(p, c) = htm.mol_ph_h_perf_k(p, c) * cmp.phase_mol_rate_k(p, c);
      }
    }
  }
}

void htm_update_heat_loss_ob() {}

}  // namespace fimres
