// Two-phase flash: the SPE5 oil at 160 F and 1500 psia against an independent
// Peng-Robinson calculation (vapour fraction and K-values), equal fugacities
// and the material balance of the answer from two starts; the reference oil
// against the first Peng-Robinson flash of the compositional model; trivial
// starts and the one-phase fallback.
#include "flash/two_phase_flash.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "../compositional/pr_fluid.hpp"
#include "flash/cubic_eos.hpp"
#include "flash/fluid_setup.hpp"
#include "flash/stability.hpp"
#include "package_fluid.hpp"

namespace fimres {
namespace {

using flash_variables::Eosresults;
using flash_variables::Materialbalance;
using flash_variables::Thermodynamicstate;
using package_fluid::psi_per_bar;

// The package fluid at (t, p psia) with feed z.
flash_variables::Fluid& fluid_at(double t, double p_psia, const std::vector<double>& z) {
  auto& fluid = flash_variables::state.oilmixture;
  fluid.z = package_fluid::values(z);
  flash_variables::updatefluidstate(fluid, Thermodynamicstate{t, p_psia / psi_per_bar});
  return fluid;
}

// Vapour fraction and vapour/liquid K-values of a split, whichever slot holds
// the vapour (the one richer in methane).
struct Split {
  double beta_v;
  Array<double, 1> k;
};

Split vapour_liquid(const Materialbalance& mb) {
  const bool y_vapour = mb.y(1) > mb.x(1);
  const Array<double, 1>& v = y_vapour ? mb.y : mb.x;
  const Array<double, 1>& l = y_vapour ? mb.x : mb.y;
  Split s{y_vapour ? mb.beta(1) : mb.beta(2), Array<double, 1>(v.size(1))};
  for (int i = 1; i <= v.size(1); ++i) s.k(i) = v(i) / l(i);
  return s;
}

enum class Start { stability, wilson };

class FlashTwoPhaseSpe5 : public testing::TestWithParam<Start> {};

TEST_P(FlashTwoPhaseSpe5, EqualFugacitiesAt1500Psia) {
  package_fluid::set_up(package_fluid::spe5_oil());
  auto& fluid = fluid_at(package_fluid::spe5_temperature, 1500.0, package_fluid::spe5_feed);
  Array<double, 1> k;
  if (GetParam() == Start::stability) {
    Array<double, 1> z = fluid.z;
    flash_variables::Stabilityresults st;
    stability::checkstability(fluid, z, st);
    ASSERT_FALSE(st.stable);
    k = st.kvalue1;
  } else {
    k = fluid.properties.kwilson;
  }
  Materialbalance mb;
  two_phase_flash::solvetwophaseflashbfgs(fluid, k, mb);
  EXPECT_TRUE(mb.converged);

  const Split s = vapour_liquid(mb);
  EXPECT_NEAR(s.beta_v, 0.219684, 1e-6);
  const double k_ref[] = {2.66733, 0.484336, 0.0662067, 0.00613177, 4.52122e-4, 3.17447e-5};
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(s.k(i), k_ref[i - 1], 1e-5 * k_ref[i - 1]) << i;

  Eosresults ex, ey;
  eos::cubiceos(fluid, mb.x, ex);
  eos::cubiceos(fluid, mb.y, ey);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_LT(std::abs(std::log(mb.x(i)) + ex.lnphi(i) - std::log(mb.y(i)) - ey.lnphi(i)), 1e-10);
    EXPECT_NEAR(mb.beta(1) * mb.y(i) + mb.beta(2) * mb.x(i), fluid.z(i), 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, FlashTwoPhaseSpe5,
                         testing::Values(Start::stability, Start::wilson),
                         [](const auto& info) {
                           return info.param == Start::stability ? "Stability" : "Wilson";
                         });

// The reference oil at 160 F and 1000 psia by both packages. Their gas
// constants differ (8.314334310096 and 8.314472198486328 J/(mol K)), which
// moves Z by about 1e-5.
TEST(FlashTwoPhase, AgreesWithTheFirstPengRobinsonFlash) {
  pr_fluid::set_up(pr_fluid::spe5_fluid());
  const std::vector<double> feed{0.5, 0.03, 0.07, 0.4};
  const double t = package_fluid::spe5_temperature;
  auto& fluid = fluid_at(t, 1000.0, feed);
  Materialbalance mb;
  two_phase_flash::solvetwophaseflashbfgs(fluid, fluid.properties.kwilson, mb);
  ASSERT_TRUE(mb.converged);
  const Split s = vapour_liquid(mb);
  EXPECT_NEAR(s.beta_v, 0.330374, 1e-6);

  Array<double, 1> x, y, z_phase(3);
  double l = 0.0;
  ASSERT_TRUE(pengrobinson(1, 1000.0 / psi_per_bar, t, package_fluid::values(feed), x, y, l,
                           z_phase));
  EXPECT_NEAR(1.0 - l, s.beta_v, 5e-4 * s.beta_v);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(y(i) / x(i), s.k(i), 5e-4 * s.k(i)) << i;
  }
}

// K = 1 everywhere is trivial: the flash goes on to the other starts and
// stages and still finds the split.
TEST(FlashTwoPhase, TrivialStartMovesOn) {
  package_fluid::set_up(package_fluid::spe5_oil());
  auto& fluid = fluid_at(package_fluid::spe5_temperature, 1500.0, package_fluid::spe5_feed);
  Array<double, 1> ones(6);
  ones.fill(1.0);
  EXPECT_TRUE(two_phase_flash::issolutiontrivial(Array<double, 1>(6)));
  Materialbalance mb;
  two_phase_flash::solvetwophaseflashbfgs(fluid, ones, mb);
  EXPECT_TRUE(mb.converged);
  EXPECT_NEAR(vapour_liquid(mb).beta_v, 0.219684, 1e-6);
}

// Above the bubble point every start collapses onto the feed: the flash
// returns the one-phase answer and says it is not an equilibrium split.
TEST(FlashTwoPhase, OnePhaseFallbackIsNotConverged) {
  package_fluid::set_up(package_fluid::spe5_oil());
  auto& fluid = fluid_at(package_fluid::spe5_temperature, 4000.0, package_fluid::spe5_feed);
  Materialbalance mb;
  mb.converged = true;
  two_phase_flash::solvetwophaseflashbfgs(fluid, fluid.properties.kwilson, mb);
  EXPECT_FALSE(mb.converged);
  EXPECT_EQ(mb.beta(1), 1.0);
  EXPECT_EQ(mb.beta(2), 0.0);
  EXPECT_EQ(mb.beta(3), 0.0);
  ASSERT_EQ(mb.x.size(1), 6);
  ASSERT_EQ(mb.y.size(1), 6);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(mb.x(i), 0.0);
    EXPECT_NEAR(mb.y(i), package_fluid::spe5_feed[static_cast<std::size_t>(i - 1)], 1e-15);
  }
}

}  // namespace
}  // namespace fimres
