// Phase identification: which flash phase lands in which slot (slot 1 the
// vapour-like phase, unshifted; slots 2 and 3 the liquid-like ones, volume-
// shifted), for one, two and three phases of the reference fluid with and
// without water; the water-rich test sees no water when water is not in the
// flash; of two hydrocarbon phases the less dense is the vapour; the volume
// shift moves only the liquids' Z.
#include "flash/phase_properties.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "flash/fluid_setup.hpp"
#include "package_fluid.hpp"

namespace fimres {
namespace {

using flash_variables::Flashresults;
using flash_variables::Fluid;
using flash_variables::Thermodynamicstate;
using Column = std::vector<double>;

// The reference case's C1, C3, C6, C10, with or without its water.
Fluid& reference_fluid(bool water, double t, double p, double s0 = 0.0) {
  package_fluid::Setup s = package_fluid::spe5_oil();
  s.hydrocarbons.resize(4);
  s.kij.clear();
  s.includewater = water ? 1 : 0;
  s.waterbip = 0.5;
  s.s0 = s0;
  package_fluid::set_up(s);
  Fluid& fluid = flash_variables::state.oilmixture;
  fluid.z = package_fluid::values(water ? Column{0.2, 0.01, 0.03, 0.16, 0.6}
                                        : Column{0.5, 0.03, 0.07, 0.4});
  flash_variables::updatefluidstate(fluid, Thermodynamicstate{t, p});
  return fluid;
}

// A result of the given phases (columns in flash order) and fractions.
Flashresults result_of(const std::vector<Column>& columns, const std::vector<double>& beta) {
  const int n = static_cast<int>(columns.front().size());
  Flashresults r;
  flash_variables::initializeflashresults(r, n);
  r.nphases = static_cast<int>(columns.size());
  for (int p = 1; p <= r.nphases; ++p) {
    const Column& c = columns[static_cast<std::size_t>(p - 1)];
    for (int i = 1; i <= n; ++i) r.x(i, p) = c[static_cast<std::size_t>(i - 1)];
    r.beta(p) = beta[static_cast<std::size_t>(p - 1)];
  }
  for (int s = 1; s <= 3; ++s) r.phase(s).beta = -7.0;  // marks a slot left alone
  return r;
}

// Reference-fluid phases at standard conditions (water last).
const Column gas_w{0.917972, 0.048964, 0.017589, 0.000956, 0.014519};
const Column oil_w{0.0058052, 0.0074521, 0.129702, 0.856825, 0.00021598};
const Column water_w{0.0, 0.0, 0.0, 0.0, 1.0};
const Column brine_w{0.0, 0.005, 0.0, 0.0, 0.995};  // 18.15 g/mol
// Hydrocarbon phases of the fluid without water.
const Column c10{0.0, 0.0, 0.0, 1.0};
const Column c6{0.0, 0.0, 1.0, 0.0};
const Column light_17_3{0.99, 0.0, 0.0, 0.01};   // 17.3 g/mol
const Column light_17_9{0.985, 0.0, 0.0, 0.015}; // 17.9 g/mol
// A near-critical pair of the fluid without water at 160 F and 3192.5 psia
// (tests/flash/near_critical_reference.py): both test vapour-like, so the
// liquid-like test alone would put whichever comes first in slot 1.
const Column near_critical_dense{0.727075962499, 0.172876899771, 0.0364116379275,
                                 0.0636354998023};
const Column near_critical_light{0.751739005119, 0.165571000616, 0.0319986932532,
                                 0.050691301012};
constexpr double t160 = 619.67 * 5.0 / 9.0;                    // K
constexpr double p3192 = 3192.5 / package_fluid::psi_per_bar;  // bar

struct Case {
  std::string name;
  bool water;                    // water in the flash
  double t, p;                   // K, bar
  std::vector<Column> columns;   // flash order
  std::array<int, 3> phase_in;   // flash phase in slots 1..3; 0 = slot left alone
  bool prints_two_aqueous = false;
};

class FlashPhaseIdentification : public testing::TestWithParam<Case> {};

TEST_P(FlashPhaseIdentification, SlotsHoldTheRightPhases) {
  const Case& c = GetParam();
  const Fluid& fluid = reference_fluid(c.water, c.t, c.p);
  std::vector<double> beta{0.3, 0.5, 0.2};
  beta.resize(c.columns.size());
  Flashresults r = result_of(c.columns, beta);
  testing::internal::CaptureStdout();
  phase_properties::setflashresults(fluid, r);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, c.prints_two_aqueous ? " Two aqueous phases\n" : "");

  const int nc = fluid.z.size(1);
  for (int s = 1; s <= 3; ++s) {
    const auto& slot = r.phase(s);
    const int p = c.phase_in[static_cast<std::size_t>(s - 1)];
    SCOPED_TRACE("slot " + std::to_string(s));
    if (p == 0) {
      EXPECT_EQ(slot.beta, -7.0);
      continue;
    }
    EXPECT_EQ(slot.shifted, s != phase_properties::vapour_slot);
    if (p > r.nphases) {  // the empty column
      EXPECT_EQ(slot.beta, 0.0);
      EXPECT_EQ(slot.mw, 0.0);
      EXPECT_EQ(slot.z, 0.0);
      continue;
    }
    EXPECT_EQ(slot.beta, r.beta(p));
    double mw = 0.0;
    for (int i = 1; i <= nc; ++i) {
      EXPECT_EQ(slot.x(i), r.x(i, p));
      mw += fluid.parameters.mw(i) * r.x(i, p);
    }
    EXPECT_DOUBLE_EQ(slot.mw, mw);
    EXPECT_GT(slot.eos.z, 0.0);
    EXPECT_EQ(slot.z, slot.eos.z);  // no volume shift in this fluid
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlashPhaseIdentification,
    testing::Values(
        Case{"OneLiquid", true, 288.7, 1.01325, {oil_w}, {0, 1, 0}},
        Case{"OneVapour", true, 288.7, 1.01325, {gas_w}, {1, 0, 0}},
        Case{"OilAndGas", true, 288.7, 1.01325, {oil_w, gas_w}, {2, 1, 3}},
        Case{"GasWaterOil", true, 288.7, 1.01325, {gas_w, water_w, oil_w}, {1, 2, 3}},
        Case{"OilWaterGas", true, 288.7, 1.01325, {oil_w, water_w, gas_w}, {3, 1, 2}},
        // Oil and aqueous liquids without a vapour: the empty column is slot 1.
        Case{"OilAndWater", true, 288.7, 1.01325, {oil_w, water_w}, {3, 1, 2}},
        Case{"TwoAqueousHeavierIsVapour", true, 288.7, 1.01325, {water_w, brine_w}, {2, 1, 3},
             true},
        Case{"TwoHydrocarbonLiquidsLighterIsVapour", false, 288.7, 1.01325, {c10, c6},
             {2, 1, 3}},
        // Three liquids: the lightest that is not water-rich is the vapour.
        Case{"ThreeLiquids", true, 288.7, 1.01325, {water_w, oil_w, brine_w}, {2, 1, 3}},
        // Three water-rich liquids: the heaviest is the vapour, as with two.
        Case{"ThreeAqueous", true, 288.7, 1.01325, {water_w, brine_w, water_w}, {2, 1, 3}},
        // Water above its boiling point (Psat(383.15 K) = 1.4 bar > P) is a vapour,
        // below it a liquid.
        Case{"SteamIsVapour", true, 383.15, 1.01325, {water_w}, {1, 0, 0}},
        Case{"ColdWaterIsLiquid", true, 288.7, 1.01325, {water_w}, {0, 1, 0}},
        // Two dense methane-rich liquids of about 18 g/mol without water in the
        // flash are hydrocarbons: no aqueous message, the lighter is slot 1.
        Case{"NoWaterInTheFlashNoAqueousPhase", false, 288.7, 300.0, {light_17_3, light_17_9},
             {1, 2, 3}},
        // Two hydrocarbon phases barely apart: the less dense is the vapour,
        // in either column order.
        Case{"NearCriticalDenseFirst", false, t160, p3192,
             {near_critical_dense, near_critical_light}, {2, 1, 3}},
        Case{"NearCriticalLightFirst", false, t160, p3192,
             {near_critical_light, near_critical_dense}, {1, 2, 3}}),
    [](const auto& info) { return info.param.name; });

// Water-rich only with water in the flash: the 17.6 g/mol gas of the
// reference oil at 2000 psia and 160 F is not water, whatever its mass.
TEST(FlashPhaseIdentification, WaterRichOnlyWithWaterInTheFlash) {
  struct Row {
    int includewater;
    double mw;
    bool waterlike;
  };
  for (const Row& row : {Row{0, 17.6, false}, Row{0, 18.015, false}, Row{1, 17.6, true},
                         Row{1, 18.015, true}, Row{1, 16.2, false}, Row{1, 19.9, false}}) {
    flash_variables::state.includewater = row.includewater;
    EXPECT_EQ(phase_properties::iswaterlike(row.mw), row.waterlike)
        << row.includewater << " " << row.mw;
  }
}

// With a volume shift the liquid's Z moves by -P/(R T) sum x_i c_i and the
// vapour's stays the equation of state's.
TEST(FlashPhaseIdentification, VolumeShiftMovesOnlyTheLiquid) {
  const Fluid& fluid = reference_fluid(true, 288.7, 1.01325, /*s0=*/0.1);
  Flashresults r = result_of({oil_w, gas_w}, {0.4, 0.6});
  phase_properties::setflashresults(fluid, r);
  const auto& gas = r.phase(phase_properties::vapour_slot);
  const auto& oil = r.phase(phase_properties::first_liquid_slot);
  EXPECT_EQ(gas.z, gas.eos.z);
  double c = 0.0;
  for (int i = 1; i <= 5; ++i) c += oil.x(i) * fluid.properties.vshift(i);
  const double shift = fluid.state.pressure / (fluid.parameters.r * fluid.state.temperature) * c;
  EXPECT_GT(shift, 1e-4);
  EXPECT_NEAR(oil.z, oil.eos.z - shift, 1e-15);
}

}  // namespace
}  // namespace fimres
