// Fluid set-up of the phase-equilibrium package: the K-value set count and
// maximum phase count, the component data copied from flow unit 1 (water
// last, with its own interaction coefficients), the equation-of-state
// constants and m(omega), the symmetric attraction table, the properties at
// a state, the index and Tc extremes, the work arrays, and the fluid of a
// black-oil case, which has no critical data.
#include "flash/fluid_setup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "flash/flash_variables.hpp"

namespace fimres {
namespace {

using namespace flash_variables;

constexpr double gas_constant = 0.08314334310096;  // bar L/(mol K)

// Component tables of `nfunit` flow units for nnoc hydrocarbons and water,
// with values that tell unit, component and table apart:
// tc = 300 + 10 c + 100 (u - 1) K, pc = 40 + c bar, omega = 0.1 c,
// mww = (16 + 10 c) g/mol, S0 = 0.01 c, S1 = 0.001 c, CPk = k + c / 10,
// kin(u, i, j) = (i + j) / 100 off the diagonal, waterbip(c) = 0.5 + c / 100.
void set_components(int nnoc, int includewater = 0, int freewater = 0, int nfunit = 1,
                    const std::string& eosmodel = "PENGROBINSON") {
  cmp_variables = {};
  state = {};
  auto& cmp = cmp_variables;
  cmp.nnoc = nnoc;
  cmp.includewater = includewater;
  cmp.freewater = freewater;
  cmp.eosmodel = eosmodel;
  const int w = nnoc + 1;
  for (auto* t : {&cmp.tc, &cmp.pc, &cmp.wc, &cmp.zra, &cmp.s0, &cmp.s1, &cmp.cp1, &cmp.cp2,
                  &cmp.cp3, &cmp.cp4, &cmp.cp5}) {
    t->allocate(nfunit, w);
  }
  cmp.mww.allocate(nfunit, nnoc + 2);
  cmp.kin.allocate(nfunit, nnoc, nnoc);
  cmp.waterbip.allocate(nnoc);
  Array<double, 2>* cp[5] = {&cmp.cp1, &cmp.cp2, &cmp.cp3, &cmp.cp4, &cmp.cp5};
  for (int u = 1; u <= nfunit; ++u) {
    for (int c = 1; c <= w; ++c) {
      cmp.tc(u, c) = 300.0 + 10.0 * c + 100.0 * (u - 1);
      cmp.pc(u, c) = 40.0 + c;
      cmp.wc(u, c) = 0.1 * c;
      cmp.zra(u, c) = 0.25 + 0.001 * c;
      cmp.mww(u, c) = (16.0 + 10.0 * c) / 1000.0;
      cmp.s0(u, c) = 0.01 * c;
      cmp.s1(u, c) = 0.001 * c;
      for (int k = 1; k <= 5; ++k) (*cp[k - 1])(u, c) = k + c / 10.0;
    }
    for (int i = 1; i <= nnoc; ++i) {
      for (int j = 1; j <= nnoc; ++j) cmp.kin(u, i, j) = i == j ? 0.0 : (i + j) / 100.0;
    }
  }
  for (int c = 1; c <= nnoc; ++c) cmp.waterbip(c) = 0.5 + c / 100.0;
}

struct KValueCase {
  int read;          // numberOfKvalues of the case
  int includewater;  // water in the flash
  int expected;
  int phases;
};

class FlashFluidSetupKValues : public testing::TestWithParam<KValueCase> {};

TEST_P(FlashFluidSetupKValues, SetCountAndMaximumPhases) {
  const KValueCase& c = GetParam();
  set_components(3, c.includewater);
  state.numberofkvalues = c.read;
  initializemixture(state.oilmixture);
  EXPECT_EQ(state.numberofkvalues, c.expected);
  EXPECT_EQ(state.maximumnumberofphases, c.phases);
  EXPECT_EQ(state.initialkvalues.size(2), c.expected);
  EXPECT_EQ(state.tpdy.size(1), c.expected);
  for (const int flag : state.nontrivialtpd) EXPECT_EQ(flag, 1);
}

// Without water nc = 3, so more than six sets give nc + 4 = 7; with water
// every count gives 6 (the Wilson sets, the heaviest hydrocarbon, water) and
// up to three phases.
INSTANTIATE_TEST_SUITE_P(Cases, FlashFluidSetupKValues,
                         testing::Values(KValueCase{0, 0, 2, 2}, KValueCase{2, 0, 2, 2},
                                         KValueCase{3, 0, 4, 2}, KValueCase{4, 0, 4, 2},
                                         KValueCase{5, 0, 5, 2}, KValueCase{6, 0, 6, 2},
                                         KValueCase{7, 0, 7, 2}, KValueCase{12, 0, 7, 2},
                                         KValueCase{0, 1, 6, 3}, KValueCase{6, 1, 6, 3},
                                         KValueCase{12, 1, 6, 3}));

TEST(FlashFluidSetup, CopiesUnitOneWithoutWater) {
  set_components(3, 0, 1, /*nfunit=*/2);
  state.includefreewater = 0;
  initializemixture(state.oilmixture);
  const auto& par = state.oilmixture.parameters;
  EXPECT_EQ(state.nc, 3);
  EXPECT_EQ(state.includefreewater, 0);  // the free-water flag needs water in the flash
  ASSERT_EQ(par.nc, 3);
  EXPECT_EQ(par.r, gas_constant);
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(par.tc(c), 300.0 + 10.0 * c);  // unit 1, not unit 2
    EXPECT_EQ(par.pc(c), 40.0 + c);
    EXPECT_DOUBLE_EQ(par.mw(c), 16.0 + 10.0 * c);  // g/mol
    EXPECT_EQ(par.omega(c), 0.1 * c);
    EXPECT_EQ(par.cp(c, 4), 4.0 + c / 10.0);
  }
  EXPECT_EQ(par.kij(1, 3), 0.04);
  EXPECT_EQ(state.oilmixture.z.size(1), 3);
  EXPECT_EQ(state.flashsolution.phase(1).x.size(1), 3);
  EXPECT_EQ(state.oilmixture.properties.nc, 3);
  EXPECT_EQ(state.oilmixture.eos.eosname, fixed_text("PENGROBINSON", 20));
}

TEST(FlashFluidSetup, WaterIsTheLastComponentWithItsOwnInteractions) {
  set_components(3, 1, 1);
  initializemixture(state.oilmixture);
  const auto& par = state.oilmixture.parameters;
  EXPECT_EQ(state.nc, 4);
  EXPECT_EQ(state.includefreewater, 1);
  EXPECT_EQ(par.tc(4), 340.0);  // the water entries of the tables
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(par.kij(4, j), 0.5 + j / 100.0);
    EXPECT_EQ(par.kij(j, 4), 0.5 + j / 100.0);
  }
  EXPECT_EQ(par.kij(4, 4), 0.0);
}

TEST(FlashFluidSetup, FixedParametersOfPengRobinson) {
  set_components(2);
  initializemixture(state.oilmixture);
  const auto& par = state.oilmixture.parameters;
  const auto& eos = state.oilmixture.eos;
  EXPECT_EQ(eos.delta1, 2.414213562373095);
  EXPECT_EQ(eos.delta2, -0.41421356237309515);
  EXPECT_EQ(eos.omegaa, 0.457235);
  EXPECT_EQ(eos.omegab, 0.077796);
  for (int i = 1; i <= 2; ++i) {
    const double rtc = gas_constant * par.tc(i);
    EXPECT_DOUBLE_EQ(par.ac(i), rtc * rtc * 0.457235 / par.pc(i));
    EXPECT_DOUBLE_EQ(par.b(i), rtc * 0.077796 / par.pc(i));
    EXPECT_DOUBLE_EQ(par.s0(i), 0.01 * i * par.b(i));  // shift in volume units
    EXPECT_DOUBLE_EQ(par.s1(i), 0.001 * i * par.b(i));
    EXPECT_DOUBLE_EQ(par.dalphafactor(i), -eos.m(i) / std::sqrt(par.tc(i)));
  }
}

TEST(FlashFluidSetup, AttractionTableIsSymmetricFromTheLowerTriangle) {
  set_components(2);
  cmp_variables.kin(1, 2, 1) = 0.1;
  cmp_variables.kin(1, 1, 2) = 0.3;
  initializemixture(state.oilmixture);
  const auto& par = state.oilmixture.parameters;
  const double expected = 0.9 * std::sqrt(par.ac(1) * par.ac(2));
  EXPECT_DOUBLE_EQ(par.aijc(1, 2), expected);
  EXPECT_DOUBLE_EQ(par.aijc(2, 1), expected);
}

TEST(FlashFluidSetup, PengRobinsonMQuadraticUpToTheThreshold) {
  Eosparameters eos;
  eos.eosname = fixed_text("PR", 20);
  Array<double, 1> omega(2);
  omega(1) = 0.5215;
  omega(2) = 0.6;
  calculateeosparameters(eos, omega);
  EXPECT_DOUBLE_EQ(eos.m(1), 0.37464 + 1.54226 * 0.5215 - 0.26992 * 0.5215 * 0.5215);
  EXPECT_DOUBLE_EQ(eos.m(2), 0.379642 + 1.48503 * 0.6 - 0.164423 * 0.36 + 0.016666 * 0.216);
}

TEST(FlashFluidSetup, EquationOfStateNames) {
  Array<double, 1> omega(1);
  omega(1) = 0.2;
  Eosparameters srk;
  srk.eosname = fixed_text("SRK", 20);
  calculateeosparameters(srk, omega);
  EXPECT_EQ(srk.delta1, 1.0);
  EXPECT_EQ(srk.delta2, 0.0);
  EXPECT_EQ(srk.omegaa, 0.42747);
  EXPECT_DOUBLE_EQ(srk.m(1), 0.48 + 1.574 * 0.2 - 0.176 * 0.04);

  // Names are case-sensitive. Any other name would leave every constant at
  // zero and every later step dividing by it: the run stops naming it.
  for (const char* name : {"pr", "PengRobinson", "PCMP"}) {
    Eosparameters other;
    other.eosname = fixed_text(name, 20);
    try {
      calculateeosparameters(other, omega);
      ADD_FAILURE() << "accepted " << name;
    } catch (const RunStopped& stop) {
      EXPECT_NE(std::string(stop.what()).find('"' + std::string(name) + '"'), std::string::npos)
          << stop.what();
    }
  }
}

// Without water in the flash the package's last component is the heaviest
// hydrocarbon; the water fluid beside it holds the water entries, with the
// same equation of state.
TEST(FlashFluidSetup, PureWaterFluidFromTheWaterEntries) {
  for (const int includewater : {0, 1}) {
    set_components(3, includewater, 0, 1, "SRK");
    initializemixture(state.oilmixture);
    const Fluid& water = state.purewater;
    ASSERT_EQ(water.parameters.nc, 1);
    EXPECT_EQ(water.parameters.tc(1), 340.0);  // component nnoc + 1
    EXPECT_EQ(water.parameters.pc(1), 44.0);
    EXPECT_DOUBLE_EQ(water.parameters.mw(1), 56.0);
    EXPECT_EQ(water.parameters.cp(1, 2), 2.4);
    EXPECT_EQ(water.parameters.kij(1, 1), 0.0);
    EXPECT_EQ(water.eos.delta1, 1.0);
    EXPECT_DOUBLE_EQ(water.parameters.b(1), gas_constant * 340.0 * 0.08664 / 44.0);
    EXPECT_DOUBLE_EQ(water.parameters.s0(1), 0.04 * water.parameters.b(1));
    EXPECT_EQ(water.z.size(1), 1);
    EXPECT_EQ(state.purewatersolution.phase(1).x.size(1), 1);
  }
  EXPECT_EQ(state.oilmixture.parameters.tc(4), 340.0);  // with water in the flash
}

TEST(FlashFluidSetup, PropertiesAtTheCriticalPointAndShiftReference) {
  set_components(2);
  auto& fluid = state.oilmixture;
  initializemixture(fluid);
  const double tc2 = fluid.parameters.tc(2);
  const double pc2 = fluid.parameters.pc(2);
  updatefluidstate(fluid, Thermodynamicstate{tc2, pc2});
  EXPECT_EQ(fluid.state.temperature, tc2);
  EXPECT_DOUBLE_EQ(fluid.properties.kwilson(2), 1.0);
  EXPECT_DOUBLE_EQ(fluid.properties.alpha(2), 1.0);
  EXPECT_DOUBLE_EQ(fluid.properties.bi(2), pc2 * fluid.parameters.b(2) / (gas_constant * tc2));
  EXPECT_DOUBLE_EQ(fluid.properties.aij(2, 2), fluid.parameters.aijc(2, 2));
  EXPECT_DOUBLE_EQ(fluid.properties.aij(1, 2), fluid.properties.aij(2, 1));

  updatefluidstate(fluid, Thermodynamicstate{288.705555555556, 10.0});
  EXPECT_DOUBLE_EQ(fluid.properties.vshift(1), 0.01 * fluid.parameters.b(1));
}

TEST(FlashFluidSetup, IndexAndCriticalTemperatureExtremes) {
  set_components(3);
  cmp_variables.mww(1, 1) = 0.100;
  cmp_variables.mww(1, 2) = 0.016;
  cmp_variables.mww(1, 3) = 0.100;  // ties with component 1: the first wins
  initializemixture(state.oilmixture);
  EXPECT_EQ(state.idxheaviest, 1);
  EXPECT_EQ(state.idxlightest, 2);
  EXPECT_EQ(state.mintc, 310.0);
  EXPECT_EQ(state.maxtc, 330.0);
}

TEST(FlashFluidSetup, NoComponentsGiveEmptyExtremes) {
  set_components(0);
  initializemixture(state.oilmixture);
  EXPECT_EQ(state.idxheaviest, 0);
  EXPECT_EQ(state.idxlightest, 0);
  EXPECT_EQ(state.mintc, 1.7976931348623157e308);
  EXPECT_EQ(state.maxtc, -1.7976931348623157e308);
}

// A black-oil case runs the set-up with its two pseudo-components, which
// carry molecular weights only: the fluid is built, finite and unused.
TEST(FlashFluidSetup, PseudoCompositionalFluidHasNoCriticalData) {
  cmp_variables = {};
  state = {};
  auto& cmp = cmp_variables;
  cmp.nnoc = 2;
  cmp.eosmodel = "PCMP";
  for (auto* t : {&cmp.tc, &cmp.pc, &cmp.wc, &cmp.vc}) t->allocate(1, 3);
  cmp.mww.allocate(1, 4);
  cmp.mww(1, 1) = 0.144;
  cmp.mww(1, 2) = 0.023;
  initializemixture(state.oilmixture);
  const auto& par = state.oilmixture.parameters;
  const auto& eos = state.oilmixture.eos;
  ASSERT_EQ(eos.m.size(1), 2);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(eos.m(i), 0.0);
    EXPECT_EQ(par.ac(i), 0.0);
    EXPECT_EQ(par.b(i), 0.0);
    EXPECT_EQ(par.dalphafactor(i), 0.0);
    EXPECT_EQ(par.kij(i, 3 - i), 0.0);
  }
  EXPECT_DOUBLE_EQ(par.mw(1), 144.0);
}

}  // namespace
}  // namespace fimres
