// Heat loss to the rock around the reservoir and the thermal iterate step:
// the profile method's first iterate against its closed form, the start rule
// (a rise of exactly ob_min_grad starts the loss, a lower one leaves the rate
// untouched, a started loss keeps running), the side chosen by the layer
// and its switch, the doubling for a single active layer, and the enthalpy
// rates of the perforations.
#include "thermal/htm_heat_loss.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "../reset_all_state.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_unknowns.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

constexpr int cell = 2;  // the block under test; cells 1..3

// Three cells, the surroundings at 300 K; cell 2 at 400 K now and 390 K at
// the start of the step, in the layer `k` of a grid of `nk` layers (ghosts
// included).
void set_state(int k, int nk) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  sha.nf = 3;
  sha.nb = 3;
  sha.nk = nk;
  sha.idv.allocate(3);
  sha.id_k.allocate(3);
  sha.area.allocate(6, 3);
  for (int c = 1; c <= 3; ++c) {
    sha.idv(c) = c;
    sha.id_k(c) = k;
    for (int f = 1; f <= 6; ++f) sha.area(f, c) = 10.0 * f;  // m2: face 5 50, face 6 60
  }
  sha.time = 86400.0 * 20.0;  // s
  sha.dt = 86400.0 * 5.0;     // s
  cmp.numfluidphases = 3;
  cmp.n_phases = 4;
  cmp.n_faces = 6;
  cmp.temperature_k.allocate(3);
  cmp.temperature_n.allocate(3);
  cmp.temperature_k(cell) = 400.0;
  cmp.temperature_n(cell) = 390.0;
  htm.active_thermal = 1;
  htm_dim_variables();
  htm.conduct_ob = 2.0;     // W/(m K)
  htm.heat_cap_ob = 2.5e6;  // J/(m3 K)
  htm.conduct_ub = 1.5;
  htm.heat_cap_ub = 2.0e6;
  htm.heat_losses = 1;
  htm.heat_loss_ob_on = 1;
  htm.heat_loss_ub_on = 1;
  htm.ob_min_grad = 5.0;  // K
  htm.ob_temperature_ini.fill(300.0);
}

// The first iterate of a loss (t = t_s, so d0 = 0), written out from the
// method's closed form.
double first_iterate_loss(double k, double heat_cap, double area) {
  const double alpha = k / heat_cap;
  const double dt = sha_variables.dt;
  const double theta = 100.0, theta_n = 90.0;
  const double d1 = 0.5 * std::sqrt(alpha * dt);
  const double a = alpha * dt;
  const double p = (a * theta / d1 - d1 * d1 * d1 * (theta - theta_n) / a) / (3.0 * d1 * d1 + a);
  return -k * area * (theta / d1 - p);
}

TEST(HtmHeatLoss, FirstIterateOfEachSideMatchesTheClosedForm) {
  struct Case {
    int k, nk;
    double conduct, heat_cap, area;
  };
  const Case cases[] = {
      {2, 5, 2.0, 2.5e6, 50.0},  // first active layer: overburden, face 5
      {4, 5, 1.5, 2.0e6, 60.0},  // last active layer: underburden, face 6
  };
  for (const auto& c : cases) {
    set_state(c.k, c.nk);
    auto& htm = htm_variables;
    double loss = 0.0, slope = 0.0;
    htm_heat_loss_ob(cell, loss, slope);
    EXPECT_NEAR(loss, first_iterate_loss(c.conduct, c.heat_cap, c.area), 1e-12 * std::abs(loss))
        << "layer " << c.k;
    EXPECT_LT(loss, 0.0);  // heat leaves the block
    EXPECT_EQ(htm.ob_lossing_k(cell), 1);
    EXPECT_EQ(htm.ob_starttime(cell), sha_variables.time);
  }
}

TEST(HtmHeatLoss, StartRule) {
  struct Case {
    double temperature;  // K, at the iterate
    int running_k;       // ob_lossing_k before the call
    bool computed;
  };
  const Case cases[] = {
      {305.0, 0, true},     // a rise of exactly ob_min_grad starts the loss
      {304.999, 0, false},  // just below: nothing, the rate untouched
      {300.0, 1, true},     // a started loss keeps running whatever the rise
  };
  for (const auto& c : cases) {
    set_state(2, 5);
    auto& htm = htm_variables;
    cmp_variables.temperature_k(cell) = c.temperature;
    htm.ob_lossing_k(cell) = c.running_k;
    htm.ob_starttime(cell) = c.running_k != 0 ? 86400.0 * 10.0 : 0.0;
    double loss = 123.0;  // sentinel
    double slope = 7.0;   // left from an earlier iterate
    htm_heat_loss_ob(cell, loss, slope);
    EXPECT_EQ(loss != 123.0, c.computed) << c.temperature;
    // A running loss grows with the block's rise; one not started has no slope.
    EXPECT_TRUE(c.computed ? slope < 0.0 : slope == 0.0) << c.temperature << ": " << slope;
    EXPECT_EQ(htm.ob_lossing_k(cell), c.computed ? 1 : 0);
  }
}

TEST(HtmHeatLoss, RunningLossKeepsItsHistory) {
  // Ten days into a loss with a profile p, q from the last step: the update
  // is the general form of the method.
  set_state(2, 5);
  auto& htm = htm_variables;
  const auto& sha = sha_variables;
  htm.ob_lossing_n(cell) = 1;
  htm.ob_lossing_k(cell) = 1;
  htm.ob_starttime(cell) = sha.time - 86400.0 * 10.0;
  htm.ob_p_n(cell) = -80.0;
  htm.ob_q_n(cell) = 30.0;
  double loss = 0.0, slope = 0.0;
  htm_heat_loss_ob(cell, loss, slope);

  const double alpha = 2.0 / 2.5e6;
  const double d0 = 0.5 * std::sqrt(alpha * 86400.0 * 10.0);
  const double d1 = 0.5 * std::sqrt(alpha * 86400.0 * 15.0);
  const double a = alpha * sha.dt;
  const double p = (d0 * d0 * -80.0 + 90.0 * d0 + 2.0 * 30.0 * d0 * d0 * d0 + a * 100.0 / d1 -
                    d1 * d1 * d1 * 10.0 / a) /
                   (3.0 * d1 * d1 + a);
  EXPECT_NEAR(htm.ob_p_k(cell), p, 1e-12 * std::abs(p));
  EXPECT_NEAR(htm.ob_q_k(cell), (2.0 * p * d1 - 100.0 + 10.0 * d1 * d1 / a) / (2.0 * d1 * d1),
              1e-9);
  EXPECT_NEAR(loss, -2.0 * 50.0 * (100.0 / d1 - p), 1e-12 * std::abs(loss));
  EXPECT_EQ(htm.ob_starttime(cell), sha.time - 86400.0 * 10.0);
}

TEST(HtmHeatLoss, StateARunStartsFromHasNoStepToLoseOver) {
  // Without a step (dt 0, the evaluation before the first step) nothing
  // starts and a fresh block reports no loss; a loss carried over from a
  // restart file reports the rate of its profile: k A (theta / d - p).
  set_state(2, 5);
  auto& htm = htm_variables;
  auto& sha = sha_variables;
  sha.dt = 0.0;
  double loss = 0.0, slope = 0.0;
  htm_heat_loss_ob(cell, loss, slope);
  EXPECT_EQ(loss, 0.0);
  EXPECT_EQ(htm.ob_lossing_k(cell), 0);

  htm.ob_lossing_n(cell) = 1;
  htm.ob_starttime(cell) = sha.time - 86400.0 * 10.0;
  htm.ob_p_n(cell) = 50.0;
  htm_heat_loss_ob(cell, loss, slope);
  const double d = 0.5 * std::sqrt(2.0 / 2.5e6 * 86400.0 * 10.0);
  EXPECT_NEAR(loss, -2.0 * 50.0 * (90.0 / d - 50.0), 1e-9 * std::abs(loss));
  EXPECT_TRUE(std::isfinite(loss));
  EXPECT_EQ(slope, 0.0);  // no step for the loss to follow the block over
}

TEST(HtmHeatLoss, LayerAndSwitchChooseTheLoss) {
  struct Case {
    int k, nk;
    int ob_on, ub_on;
    double factor;  // of the overburden's first-iterate loss through face 5; 0 none
  };
  const Case cases[] = {
      {2, 3, 1, 1, 2.0},  // one active layer: top and bottom, both with the overburden
      {2, 3, 0, 1, 0.0},  // ... whose side is off: nothing (not a loss from missing data)
      {2, 5, 0, 1, 0.0},  // first layer, overburden off
      {3, 5, 1, 1, 0.0},  // a middle layer loses nothing
  };
  for (const auto& c : cases) {
    set_state(c.k, c.nk);
    auto& htm = htm_variables;
    htm.heat_loss_ob_on = c.ob_on;
    htm.heat_loss_ub_on = c.ub_on;
    htm_block_heat_loss(cell);
    EXPECT_NEAR(htm.heat_loss_ob_k(cell), c.factor * first_iterate_loss(2.0, 2.5e6, 50.0), 1e-6)
        << c.k << " of " << c.nk << ", switches " << c.ob_on << c.ub_on;
    EXPECT_TRUE(std::isfinite(htm.heat_loss_ob_k(cell)));
  }
}

// The slope the residual moves the iterate's loss along is the loss's own
// change with the block's temperature (the loss is linear in it once the
// profile of the last step is given): before, the residual held the loss
// at the iterate, the Jacobian missed its dependence on the block, and
// Newton converged only linearly (a steam line with heat loss took 45-60 %
// more Newton iterations). Zero where the block loses nothing.
TEST(HtmHeatLoss, SlopeIsTheChangeOfTheLossWithTheBlocksTemperature) {
  struct Case {
    int k, nk, ob_on;
    bool running;  // ten days into a loss with a profile from the last step
    bool loses;
  };
  const Case cases[] = {
      {2, 5, 1, false, true},  // first active layer, first iterate of its loss
      {2, 5, 1, true, true},   // ... with its history
      {4, 5, 1, true, true},   // last active layer: the underburden's rock
      {2, 3, 1, true, true},   // one active layer: top and bottom
      {2, 5, 0, true, false},  // its side off
      {3, 5, 1, true, false},  // a middle layer
  };
  for (const auto& c : cases) {
    set_state(c.k, c.nk);
    auto& htm = htm_variables;
    htm.heat_loss_ob_on = c.ob_on;
    if (c.running) {
      htm.ob_lossing_n(cell) = 1;
      htm.ob_lossing_k(cell) = 1;
      htm.ob_starttime(cell) = sha_variables.time - 86400.0 * 10.0;
      htm.ob_p_n(cell) = -80.0;
      htm.ob_q_n(cell) = 30.0;
    }
    htm_block_heat_loss(cell);
    const double at_400 = htm.heat_loss_ob_k(cell);
    const double slope = htm.heat_loss_ob_slope_k(cell);
    cmp_variables.temperature_k(cell) = 402.5;
    htm_block_heat_loss(cell);
    const double change = htm.heat_loss_ob_k(cell) - at_400;
    EXPECT_NEAR(slope * 2.5, change, 1e-9 * std::abs(at_400)) << c.k << " of " << c.nk;
    EXPECT_EQ(slope < 0.0, c.loses) << c.k << " of " << c.nk;  // hotter loses more
  }
}

TEST(HtmHeatLoss, PerforationEnthalpyRatesFollowOpenWellsOnly) {
  set_state(3, 5);
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  sha.nw = 2;
  sha.wsop.allocate(2);
  sha.wsop(1) = "BHFP";
  sha.wsop(2) = "SHUT";
  sha.nbpw.allocate(2);
  sha.nbpw = 1;
  sha.idbp.allocate(2, 1);
  sha.idbp(1, 1) = 1;
  sha.idbp(2, 1) = 3;
  cmp.phase_mol_rate_k.allocate(3, 3);
  for (int c = 1; c <= 3; ++c) {
    for (int p = 1; p <= 3; ++p) {
      cmp.phase_mol_rate_k(p, c) = -2.0 * p;   // mol/s, produced
      htm.mol_ph_h_perf_k(p, c) = 1000.0 * p;  // J/mol
    }
  }
  htm.phase_enthalpy_rate_k.fill(7.0);  // stale values are cleared
  htm_operating_constraints();
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(htm.phase_enthalpy_rate_k(p, 1), -2000.0 * p * p);
    EXPECT_EQ(htm.phase_enthalpy_rate_k(p, 2), 0.0);
    EXPECT_EQ(htm.phase_enthalpy_rate_k(p, 3), 0.0);  // shut well
  }
}

}  // namespace
}  // namespace fimres
