// The package where steam meets oil: the thermal example's n-decane (Tc
// 617.7 K, Pc 20.96 bar, omega 0.4885) and water (interaction 0.5) at about
// 100 bar, the states a steam flood of oil passes through in the block it
// is injected into. Each case below once broke the isenthalpic flash there:
//
// - The oil phase leaving a water-rich feed (5e-4 of n-decane near 529 K):
//   none of the four Wilson trials nor the water trial reaches an oil of
//   80 % n-decane, so the stability test called the feed stable at 529 K
//   and unstable at 528 K, and the enthalpy of the flashed feed leapt
//   between them.
// - A trial that comes back to the feed: the ratio test of the stability
//   test divides zero by zero there and kept it as a phase of its own.
// - Steam carrying a little oil (3.5 % n-decane, below the boiling point of
//   pure water, as steam distils the last oil): the Wilson K-values call it
//   a liquid, so the entry put it in the oil or water slot.
// - Water with traces of oil, between its saturated liquid and vapour: its
//   enthalpy rises by the whole latent heat within a band of temperature of
//   a few 1e-4 K (1e-6 of n-decane) down to nothing (pure water), which the
//   temperature searches cannot resolve; pure water (within 1e-8) was placed
//   at the vapour-pressure correlation's Tsat, a kelvin above the equation
//   of state's own boiling point where water with 1e-7 of oil boils.
//
// The references are the equation of state's own equilibrium conditions,
// evaluated here apart from the package: equal fugacities of the liquid and
// vapour roots of pure water (Peng-Robinson's ln phi of one component), the
// material balance of every split and its enthalpy against the target.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flash/cubic_eos.hpp"
#include "flash/flash_entry.hpp"
#include "flash/fluid_setup.hpp"
#include "flash/isenthalpic_flash.hpp"
#include "flash/stability.hpp"
#include "flash/system_enthalpy.hpp"
#include "flash/water_saturation.hpp"
#include "package_fluid.hpp"

namespace fimres {
namespace {

using flash_variables::Fluid;
using package_fluid::values;

// The thermal example's n-decane, with a constant ideal-gas heat capacity
// near its value at 500 K, and the reference water (33.6 J/(mol K)).
Fluid& decane_and_water() {
  package_fluid::Setup s;
  s.hydrocarbons = {package_fluid::Component{617.7, 20.96, 0.4885, 142.29, 300.0}};
  s.includewater = 1;
  s.waterbip = 0.5;
  package_fluid::set_up(s);
  return flash_variables::state.oilmixture;
}

// One isenthalpic flash through the entry, slots oil, gas, water.
struct Answer {
  Array<double, 2> x = Array<double, 2>(2, 3);
  Array<double, 1> beta = Array<double, 1>(3), z = Array<double, 1>(3), h = Array<double, 1>(3);
  double t = 400.0;
  bool converged = false;

  Answer(double p, double target, double decane) {
    converged =
        flash::cmp_isenthalpic(0, p, t, target, values({decane, 1.0 - decane}), x, beta, z, h);
  }
  double enthalpy() const { return beta(1) * h(1) + beta(2) * h(2) + beta(3) * h(3); }
  // The largest miss of the material balance sum_p beta_p x_ip = z_i.
  double balance_miss(double decane) const {
    double miss = 0.0;
    const double feed[2] = {decane, 1.0 - decane};
    for (int i = 1; i <= 2; ++i) {
      double sum = 0.0;
      for (int s = 1; s <= 3; ++s) sum += beta(s) * x(i, s);
      miss = std::max(miss, std::abs(sum - feed[i - 1]));
    }
    return miss;
  }
};

// ln phi of pure water on one root (Z, A, B) of Peng-Robinson's cubic.
double ln_phi(double z, double a, double b) {
  const double s2 = std::sqrt(2.0);
  return z - 1.0 - std::log(z - b) -
         a / (2.0 * s2 * b) * std::log((z + (1.0 + s2) * b) / (z + (1.0 - s2) * b));
}

// The liquid and vapour enthalpies of pure water at the equation of state's
// own boiling point of p (J/mol), and that temperature.
struct Saturated {
  double t = 0.0, h_l = 0.0, h_v = 0.0;
};
Saturated saturated_water(double p) {
  Fluid& fluid = flash_variables::state.oilmixture;
  fluid.z = values({1e-50, 1.0});
  flash_variables::Flashresults roots;
  flash_variables::initializeflashresults(roots, 2);
  Saturated s;
  EXPECT_TRUE(flash::eossaturationtemperature(p, fluid, roots, s.t));
  s.h_v = roots.phase(1).enthalpy;
  s.h_l = roots.phase(2).enthalpy;
  return s;
}

TEST(FlashSteamFront, PureWaterBoilsWhereItsRootsHaveEqualFugacity) {
  decane_and_water();
  Fluid& fluid = flash_variables::state.oilmixture;
  for (const double p : {10.0, 50.0, 100.0, 150.0}) {  // bar
    const Saturated s = saturated_water(p);
    flash_variables::Flashresults roots;
    flash_variables::initializeflashresults(roots, 2);
    fluid.z = values({1e-50, 1.0});
    flash::singlecomponentisoplethflash(p, s.t, fluid, roots);
    const auto& v = roots.phase(1).eos;
    const auto& l = roots.phase(2).eos;
    ASSERT_GT(v.z, l.z) << p << " bar";
    EXPECT_NEAR(ln_phi(l.z, l.amix, l.bmix), ln_phi(v.z, v.amix, v.bmix), 1e-10) << p << " bar";
    // Within a kelvin or two of the correlation's (and IAPWS-IF97's) Tsat.
    const double correlation =
        flash::calculatesaturationtemperature(p, flash_variables::waterantoinecoefficients);
    EXPECT_NEAR(s.t, correlation, 2.0) << p << " bar";
  }
}

// Between its saturated liquid and vapour, water with traces of oil, from
// pure (within the flash's 1e-8) to 1.4e-6 of n-decane, holds the target
// enthalpy as liquid and steam at the boiling point of pure water (to the
// trace's own shift of it, below 0.01 K), with the vapour fraction the
// lever rule of pure water gives (to 1e-4), a closed material balance and
// the answer reported converged. Before, 4.7e-8 and 1.4e-6 ended on
// unconverged searches whose splits missed the target by up to the latent
// heat, and the pure feeds boiled a kelvin hotter.
TEST(FlashSteamFront, WaterWithTracesOfOilBoilsAtTheBoilingPointOfWater) {
  decane_and_water();
  const double p = 100.68;  // bar
  const Saturated s = saturated_water(p);
  for (const double share : {0.37, 0.04}) {
    const double target = s.h_l + share * (s.h_v - s.h_l);
    for (const double decane : {0.0, 1e-12, 1e-9, 4.67e-8, 1e-6, 1.4e-6}) {
      SCOPED_TRACE("n-decane " + std::to_string(decane) + ", steam share " + std::to_string(share));
      const Answer a(p, target, decane);
      EXPECT_TRUE(a.converged);
      EXPECT_NEAR(a.t, s.t, 0.01);
      EXPECT_NEAR(a.enthalpy(), target, 1e-7 * std::abs(target));
      EXPECT_NEAR(a.beta(2), share, 1e-4) << "steam";
      EXPECT_NEAR(a.beta(3), 1.0 - share, 1e-4) << "liquid water";
      EXPECT_EQ(a.beta(1), 0.0) << "no oil phase";
      EXPECT_LT(a.balance_miss(decane), 1e-12);
    }
  }
}

// Water with a trace of oil between its saturated liquid and vapour is
// liquid water and steam that carries the oil: the steam's n-decane
// fraction is the feed's over the steam share, and the pair boils where
// that fraction lowers the steam's water below pure water's boiling point,
// by y R T^2 / L (Raoult and Clausius-Clapeyron, L the latent heat of the
// equation of state's own saturated pair). The steam of 7e-8 of n-decane
// at a share of 0.1 holds 7e-7 of it and differs from the feed by less
// than 1e-6 in every mole fraction: the stability test called that trial
// "the feed again" and the two-phase flash called that split trivial, so
// below a share of about 0.07 the oil rode in the steam and above it the
// feed boiled as pure water at a temperature 1e-4 K higher, with both
// phases at the feed's composition, and a block's Newton iteration leapt
// between the two. The answer is now one function of the enthalpy and the
// trace, from just above the feeds the flash takes for pure water (within
// 1e-8) to 1e-6 of n-decane, steam shares 0.02 to 0.95.
TEST(FlashSteamFront, SteamCarriesTheTraceOfOilAndBoilsAtItsDewPoint) {
  decane_and_water();
  const double p = 100.68;  // bar
  const Saturated s = saturated_water(p);
  constexpr double r = 8.314334310096;  // J/(mol K), the package's gas constant
  const double lowering = r * s.t * s.t / (s.h_v - s.h_l);  // K per unit steam fraction
  for (const double share : {0.02, 0.1, 0.3, 0.6, 0.95}) {
    const double target = s.h_l + share * (s.h_v - s.h_l);
    for (const double decane : {1.5e-8, 7e-8, 3e-7, 1e-6}) {
      SCOPED_TRACE(::testing::Message() << "n-decane " << decane << ", steam share " << share);
      const Answer a(p, target, decane);
      EXPECT_TRUE(a.converged);
      EXPECT_NEAR(a.enthalpy(), target, 1e-9 * std::abs(target));
      EXPECT_LT(a.balance_miss(decane), 1e-12);
      EXPECT_NEAR(a.beta(2), share, 1e-4) << "steam";
      const double carried = decane / a.beta(2);
      EXPECT_NEAR(a.x(1, 2), carried, 0.01 * carried) << "n-decane in the steam";
      EXPECT_LT(a.x(1, 3), 1e-3 * decane) << "n-decane in the liquid water";
      // The bracketing search resolves T to 1e-10 of itself (6e-8 K).
      const double dew_point = s.t - carried * lowering;
      EXPECT_NEAR(a.t, dew_point, 0.02 * carried * lowering + 6e-8);
    }
  }
}

// The last oil leaving a water-rich block (5e-4 of n-decane at 100.69 bar):
// the stability test finds the oil phase at every temperature of 526-532 K
// (its heaviest-hydrocarbon trial), so the enthalpy of the flashed feed
// rises smoothly, about 101 J/mol per kelvin (water's 33.6 of ideal gas and
// the cubic's departure), without the leap a missed oil phase made between
// 528 and 529 K; the isenthalpic flash of each of those enthalpies returns
// its temperature and an oil phase.
TEST(FlashSteamFront, TheLastOilOfAWaterRichBlockIsKept) {
  Fluid& fluid = decane_and_water();
  const double p = 100.69;
  const double decane = 4.96e-4;
  Array<double, 2> x(2, 3);
  Array<double, 1> beta(3), z(3), hphase(3);
  std::vector<double> enthalpies;
  for (double t = 526.0; t <= 532.0; t += 1.0) {
    flash::cmp_isothermal(0, p, t, values({decane, 1.0 - decane}), x, beta, z);
    EXPECT_GT(beta(1), 0.9 * decane) << "an oil phase at " << t << " K";
    EXPECT_GT(x(1, 1), 0.5) << "of mostly n-decane at " << t << " K";
    double h = 0.0;
    phase_properties::calculatesystementhalpy(fluid, t, x, beta, hphase, h);
    enthalpies.push_back(h);

    Array<double, 1> feed = values({decane, 1.0 - decane});
    flash_variables::updatefluidstate(fluid, {t, p});
    flash_variables::Stabilityresults test;
    stability::checkstability(fluid, feed, test);
    EXPECT_FALSE(test.stable) << t << " K";
  }
  for (std::size_t k = 1; k < enthalpies.size(); ++k) {
    const double rise = enthalpies[k] - enthalpies[k - 1];
    EXPECT_GT(rise, 95.0) << "J/mol per kelvin, from " << 525 + k << " K";
    EXPECT_LT(rise, 110.0) << "J/mol per kelvin, from " << 525 + k << " K";
  }
  for (std::size_t k = 0; k < enthalpies.size(); ++k) {
    const Answer a(p, enthalpies[k], decane);
    EXPECT_TRUE(a.converged);
    EXPECT_NEAR(a.t, 526.0 + static_cast<double>(k), 1e-6);
    EXPECT_GT(a.beta(1), 0.9 * decane) << "oil";
  }
}

// Trials that come back to the feed are trivial: water with 4.67e-8 of
// n-decane just below its boiling point, whose Wilson and water trials end
// on the feed (the ratio test divided zero by zero there and kept them with
// TPDs of a few 1e-16); the trial of steam distilling the oil is the one
// selected, and the feed is unstable.
TEST(FlashSteamFront, TrialsBackAtTheFeedAreTrivial) {
  Fluid& fluid = decane_and_water();
  Array<double, 1> feed = values({4.67e-8, 1.0 - 4.67e-8});
  flash_variables::updatefluidstate(fluid, {583.5523, 100.68});
  flash_variables::Stabilityresults test;
  stability::checkstability(fluid, feed, test);
  const auto& fv = flash_variables::state;
  ASSERT_EQ(fv.numberofkvalues, 6);
  int at_feed = 0;
  for (int k = 1; k <= fv.numberofkvalues; ++k) {
    const double total = fv.molenumbers(1, k) + fv.molenumbers(2, k);
    if (std::abs(fv.molenumbers(1, k) / total - feed(1)) > 1e-6) continue;
    ++at_feed;
    EXPECT_EQ(fv.nontrivialtpd(k), 0) << "trial " << k;
    EXPECT_EQ(fv.tpdy(k), 0.0) << "trial " << k;
  }
  EXPECT_GE(at_feed, 3);
  EXPECT_FALSE(test.stable);
  EXPECT_LT(test.tpd1, -1e-3);
  EXPECT_GT(test.kvalue1(1), 1e3) << "the steam trial carries the n-decane";
}

// Steam carrying 3.5 % of n-decane below the boiling point of pure water
// (steam distilling the last oil, 1.5e-6 of the feed) is the gas, and the
// rest liquid water: no oil slot. The Wilson K-values called it a liquid,
// and the entry put the liquid water in the oil slot and the steam in the
// water slot.
TEST(FlashSteamFront, SteamCarryingOilIsTheGas) {
  decane_and_water();
  Array<double, 2> x(2, 3);
  Array<double, 1> beta(3), z(3);
  flash::cmp_isothermal(0, 100.58, 579.73, values({1.474e-6, 1.0 - 1.474e-6}), x, beta, z);
  EXPECT_EQ(beta(1), 0.0) << "oil";
  EXPECT_GT(beta(2), 1e-5) << "steam";
  EXPECT_NEAR(x(1, 2), 0.035, 0.005) << "n-decane in the steam";
  EXPECT_GT(beta(3), 0.999) << "liquid water";
  EXPECT_GT(x(2, 3), 0.999999);
  EXPECT_GT(z(2), 5.0 * z(3)) << "the gas on the vapour root";
}

// Water with a trace of oil, as a block holds it once the hot water ahead of
// a steam front has swept its oil (312 K, 102 bar): n-decane dissolves in
// the water to about 1e-35 on this equation of state, so every trace above
// that is an oil phase of its own, of the trace over the oil's n-decane
// fraction (0.99936) in amount. The split is one function of the trace from
// 1e-15 to 1e-6 (a trace below 1e-16 of the feed stays in the water, a leap
// below the rounding of a block's balances), and the isenthalpic flash of
// its enthalpy returns its temperature and that oil. Below a trace of about 1e-10 the two-phase
// material balance took the split for one phase (its residual was the trace
// alone, under the tolerance), and a block whose trace sat there leapt
// between one phase and an oil of 1.6e-9 saturation at every Newton
// iteration, until the run stopped.
TEST(FlashSteamFront, ATraceOfOilInWaterIsAPhaseOfItsOwn) {
  Fluid& fluid = decane_and_water();
  const double p = 102.02, t = 312.11;  // bar, K
  const double per_trace = 1.0 / 0.9993633;  // oil moles per mole of n-decane
  for (const double decane : {1e-15, 1e-12, 8.1e-11, 1.2e-10, 3e-10, 1e-6}) {
    SCOPED_TRACE(::testing::Message() << "n-decane " << decane);
    Array<double, 2> x(2, 3);
    Array<double, 1> beta(3), z(3), hphase(3);
    flash::cmp_isothermal(0, p, t, values({decane, 1.0 - decane}), x, beta, z);
    EXPECT_NEAR(beta(1) / decane, per_trace, 1e-6) << "oil";
    EXPECT_GT(x(1, 1), 0.999) << "n-decane in the oil";
    double h = 0.0;
    phase_properties::calculatesystementhalpy(fluid, t, x, beta, hphase, h);
    const Answer a(p, h, decane);
    EXPECT_TRUE(a.converged);
    EXPECT_NEAR(a.t, t, 1e-6);
    EXPECT_NEAR(a.beta(1) / decane, per_trace, 1e-6) << "oil";
    EXPECT_LT(a.balance_miss(decane), 1e-12);
  }
}

// Water with a trace of oil between its saturated liquid and vapour, flashed
// as a block whose last accepted state held oil (so not judged pure water):
// from 2.4e-12 to 1e-8 of n-decane the steam takes the target's share and
// the pair boils at the steam's dew point, continuous in the trace. The
// steam's n-decane (the trace over the steam share) crossed 1e-8 on the way
// across the band, where the split was priced as pure water in the other
// slots' order, a leap the band search bracketed: 1e-10 at a share of 0.3
// came back with 0.074 of steam, reported converged.
TEST(FlashSteamFront, SteamOfAnOilBearingBlockCarriesItsTraceAcrossTheBand) {
  Fluid& fluid = decane_and_water();
  const double p = 102.58;  // bar
  const Saturated s = saturated_water(p);
  for (const double share : {0.05, 0.3}) {
    const double target = s.h_l + share * (s.h_v - s.h_l);
    for (const double decane : {2.4e-12, 1e-11, 1e-10, 1e-9, 1e-8}) {
      SCOPED_TRACE(::testing::Message() << "n-decane " << decane << ", steam share " << share);
      fluid.options.water_fraction_n = 0.99;
      const Answer a(p, target, decane);
      fluid.options.water_fraction_n = -1.0;
      EXPECT_TRUE(a.converged);
      EXPECT_NEAR(a.enthalpy(), target, 1e-9 * std::abs(target));
      EXPECT_NEAR(a.beta(2), share, 1e-6) << "steam";
      EXPECT_EQ(a.beta(1), 0.0) << "no oil phase";
      EXPECT_LT(a.t, s.t) << "below the boiling point of pure water";
      EXPECT_GT(a.t, s.t - 1e-4);
    }
  }
}

// The enthalpies the isenthalpic flash can place in a block of the steam
// flood of the thermal example, whose case gives water no ideal-gas heat
// capacity (watprop.CP zero: Peng-Robinson's departure alone), filled with
// water and the trace of n-decane (3e-24) a water-filled block holds: from
// the liquid at 100 K to the vapour at 1000 K, the ends of the flash's
// searches, as flash::cmp_isenthalpic_range gives them. Newton iterates of
// the steam front asked for -63794 J/mol at 102.64 bar (colder than water
// at 100 K) and for +13966 J/mol at 103.54 bar (steam hotter than 1000 K;
// without a heat capacity its enthalpy rises towards 0 only), where no
// temperature has them: the flash reported them unconverged and the blocks'
// equations lost their derivatives. The update limit keeps iterates a
// thousandth of the span inside the range, where the flash places every
// enthalpy at a temperature of the range.
TEST(FlashSteamFront, TheRangeHoldsEveryEnthalpyTheFlashPlaces) {
  package_fluid::Setup s;
  s.hydrocarbons = {package_fluid::Component{617.7, 20.96, 0.4885, 142.29, 300.0}};
  s.includewater = 1;
  s.waterbip = 0.5;
  s.water.cp1 = 0.0;
  package_fluid::set_up(s);
  Fluid& fluid = flash_variables::state.oilmixture;
  const double trace = 3.0314375649950328e-24;
  struct Iterate {
    double p;       // bar
    double target;  // J/mol, asked for by a Newton iterate of the front
  };
  for (const Iterate it : {Iterate{102.63644708669754, -63794.032784914285},
                           Iterate{103.54233183305359, 13965.946374232006}}) {
    SCOPED_TRACE(::testing::Message() << it.p << " bar");
    const flash::EnthalpyRange range = flash::cmp_isenthalpic_range(it.p, values({trace, 1.0}));
    // The liquid root of pure water at 100 K and its vapour root at 1000 K.
    flash_variables::Flashresults roots;
    flash_variables::initializeflashresults(roots, 2);
    fluid.z = values({1e-50, 1.0});
    flash::singlecomponentisoplethflash(it.p, 100.0, fluid, roots);
    EXPECT_NEAR(range.low, roots.phase(2).enthalpy, 1e-9 * std::abs(range.low));
    fluid.z = values({1e-50, 1.0});
    flash::singlecomponentisoplethflash(it.p, 1000.0, fluid, roots);
    EXPECT_NEAR(range.high, roots.phase(1).enthalpy, 1e-9 * std::abs(range.high));
    ASSERT_LT(range.low, range.high);

    EXPECT_TRUE(it.target < range.low || it.target > range.high);
    EXPECT_FALSE(Answer(it.p, it.target, trace).converged) << "no temperature has it";
    for (const double share : {1e-3, 0.3, 0.5, 0.9, 1.0 - 1e-3}) {
      const double target = range.low + share * (range.high - range.low);
      const Answer a(it.p, target, trace);
      EXPECT_TRUE(a.converged) << "share " << share;
      EXPECT_GE(a.t, 100.0) << "share " << share;
      EXPECT_LE(a.t, 1000.0) << "share " << share;
      EXPECT_NEAR(a.enthalpy(), target, 1e-7 * std::abs(target)) << "share " << share;
    }
  }
}

}  // namespace
}  // namespace fimres
