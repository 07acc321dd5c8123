// Equation-of-state dispatch: a block without hydrocarbons, the Peng-Robinson
// split with its water phase (fractions summing to 1, water only in the water
// phase, its Z from the water table), an unknown formulation, storage reuse
// of the composition table, the phase density and molar mass, the bubble
// point of the reference compositional fluid, versions "1" and "2" and water
// in the flash, and the enthalpy routes of version "2": isothermal flash and
// enthalpy, then the isenthalpic flash back to the same state, and pure
// water on its saturation line.
#include "compositional/cmp_eos.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "../test_cases.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "compositional/peng_robinson_flash.hpp"
#include "compositional/viscosity.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_variables.hpp"
#include "flash/flash_entry.hpp"
#include "flash/fluid_setup.hpp"
#include "flash/isenthalpic_flash.hpp"
#include "flash/system_enthalpy.hpp"
#include "flash/water_saturation.hpp"
#include "json_case/json_document.hpp"
#include "json_case/sections.hpp"
#include "pr_fluid.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using pr_fluid::composition;

constexpr double r_un = 8.31447219848633e-05;  // bar m3/(mol K)
constexpr double mw_water = 0.018015;          // kg/mol, as pr_fluid sets it

// C1/nC4 with a water table: Bw 1.02 at 10 bar falling to 1.00 at 210 bar,
// water 1000 kg/m3 at standard conditions.
void set_up_fluid_with_water() {
  pr_fluid::set_up({pr_fluid::methane, pr_fluid::n_butane});
  auto& sha = sha_variables;
  sha.npvt.allocate(1);
  sha.npvt(1) = 2;
  sha.vpr.allocate(1, 2);
  sha.vbw.allocate(1, 2);
  sha.vpr(1, 1) = 10.0;
  sha.vpr(1, 2) = 210.0;
  sha.vbw(1, 1) = 1.02;
  sha.vbw(1, 2) = 1.00;
  sha.dwsc.allocate(1);
  sha.dwsc(1) = 1000.0;
}

// Z of water such that p / (Z r T) = rho_sc / (Bw Mw).
double water_z(double p, double t, double bw) {
  return p * mw_water / ((1000.0 / bw) * r_un * t);
}

struct Flash {
  Array<double, 2> mol_frac;
  Array<double, 1> frac = Array<double, 1>(3);
  Array<double, 1> z = Array<double, 1>(3);
  Array<double, 1> h = Array<double, 1>(3);
  double t = 350.0;  // K
  double enthalpy = 0.0;
  bool converged = false;

  void run(double p, const Array<double, 1>& feed, std::string_view kind = "IST") {
    converged = cmp_eos(1, p, t, enthalpy, feed, mol_frac, frac, z, h, kind);
  }
};

TEST(CmpEosDispatch, BlockWithoutHydrocarbonsIsAllWater) {
  for (const char* model : {"PENGROBINSON", "PCMP"}) {
    set_up_fluid_with_water();
    cmp_variables.eosmodel = model;
    cmp_variables.l_mol = 0.7;
    Flash f;
    f.run(110.0, composition({0.0, 0.0, 1.0}));
    EXPECT_TRUE(f.converged);
    EXPECT_EQ(f.frac(1), 0.0) << model;
    EXPECT_EQ(f.frac(2), 0.0);
    EXPECT_EQ(f.frac(3), 1.0);
    EXPECT_EQ(f.z(1), 1.0);
    EXPECT_EQ(f.z(2), 1.0);
    EXPECT_DOUBLE_EQ(f.z(3), water_z(110.0, 350.0, 1.01));
    EXPECT_EQ(cmp_variables.l_mol, 0.0);
    EXPECT_EQ(f.mol_frac(3, 3), 1.0);
    EXPECT_EQ(f.mol_frac(1, 1), 0.0);
    EXPECT_EQ(f.mol_frac(3, 1), 0.0);
  }
}

TEST(CmpEosDispatch, PengRobinsonSplitWithItsWaterPhase) {
  set_up_fluid_with_water();
  // 60 % of the moles are C1/nC4 at 0.3/0.7 (two-phase at 350 K, 50 bar).
  const Array<double, 1> feed = composition({0.18, 0.42, 0.4});
  Flash f;
  f.run(50.0, feed);
  EXPECT_TRUE(f.converged);
  const double l = cmp_variables.l_mol;
  ASSERT_GT(l, 0.0);
  ASSERT_LT(l, 1.0);
  EXPECT_NEAR(f.frac(1) + f.frac(2) + f.frac(3), 1.0, 1e-14);
  EXPECT_DOUBLE_EQ(f.frac(1), 0.6 * l);
  EXPECT_EQ(f.frac(3), 0.4);
  EXPECT_DOUBLE_EQ(f.z(3), water_z(50.0, 350.0, 1.02 - 0.02 * 40.0 / 200.0));
  EXPECT_LT(f.z(1), f.z(2));
  // Water lives in the water phase only; each hydrocarbon phase sums to 1.
  EXPECT_EQ(f.mol_frac(3, 1), 0.0);
  EXPECT_EQ(f.mol_frac(3, 2), 0.0);
  EXPECT_EQ(f.mol_frac(1, 3), 0.0);
  EXPECT_EQ(f.mol_frac(3, 3), 1.0);
  EXPECT_NEAR(f.mol_frac(1, 1) + f.mol_frac(2, 1), 1.0, 1e-12);
  EXPECT_NEAR(f.mol_frac(1, 2) + f.mol_frac(2, 2), 1.0, 1e-12);
  // Component balance over the three phases.
  for (int c = 1; c <= 3; ++c) {
    double total = 0.0;
    for (int ph = 1; ph <= 3; ++ph) total += f.frac(ph) * f.mol_frac(c, ph);
    EXPECT_NEAR(total, feed(c), 1e-12);
  }
}

TEST(CmpEosDispatch, CompositionTableStorageIsReused) {
  set_up_fluid_with_water();
  Flash f;
  f.run(50.0, composition({0.18, 0.42, 0.4}));
  const double* storage = f.mol_frac.data();
  f.run(30.0, composition({0.5, 0.3, 0.2}));
  EXPECT_EQ(f.mol_frac.data(), storage);
  EXPECT_EQ(f.mol_frac.size(1), 3);
  EXPECT_EQ(f.mol_frac.size(2), 3);
}

TEST(CmpEosDispatch, UnknownFormulationComputesNothing) {
  set_up_fluid_with_water();
  Flash f;
  f.frac.fill(-1.0);
  f.z.fill(-1.0);
  f.run(50.0, composition({0.18, 0.42, 0.4}), "XYZ");
  EXPECT_TRUE(f.converged);
  ASSERT_TRUE(f.mol_frac.allocated());
  EXPECT_EQ(f.mol_frac.size(1), 3);
  EXPECT_EQ(f.mol_frac(1, 1), 0.0);
  EXPECT_EQ(f.frac(1), -1.0);
  EXPECT_EQ(f.z(3), -1.0);
}

TEST(CmpEosPhaseRoutines, DensityMolarMassAndWaterTable) {
  set_up_fluid_with_water();
  EXPECT_DOUBLE_EQ(mol_den_mixture(100.0, 400.0, 0.8), 100.0 / (0.8 * r_un * 400.0));
  double rho = 0.0;
  mol_den_mixture(100.0, 400.0, 0.8, rho);
  EXPECT_EQ(rho, mol_den_mixture(100.0, 400.0, 0.8));

  double mw = 0.0;
  mol_weight(1, composition({0.25, 0.25, 0.5}), mw);
  EXPECT_DOUBLE_EQ(mw, 0.25 * 0.016043 + 0.25 * 0.058123 + 0.5 * mw_water);
  Array<double, 2> x(3, 3);
  x(3, 3) = 1.0;
  mol_weight(1, x, 3, mw);
  EXPECT_DOUBLE_EQ(mw, mw_water);

  // Bw is held at the end rows outside the table; other methods write nothing.
  double bw = -1.0;
  cmp_bw_int(1, 1.0, bw, "LINEAR");
  EXPECT_EQ(bw, 1.02);
  cmp_bw_int(1, 500.0, bw, "LINEAR");
  EXPECT_EQ(bw, 1.00);
  cmp_bw_int(1, 100.0, bw, "SPLINE");
  EXPECT_EQ(bw, 1.00);
  double zw = 0.0;
  water_eos(1, 500.0, 350.0, zw, "LINEAR");
  EXPECT_DOUBLE_EQ(mol_den_mixture(500.0, 350.0, zw), 1000.0 / (1.00 * mw_water));
}

// Loads the reference compositional fluid (cases/
// compositional-gas-injection) and sizes the compositional state for it.
void load_reference_fluid() {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  sha.flowmodel = fixed_text("CMP", 20);
  sha.workunits = fixed_text("FIELD", 20);
  sha.consoleprint = fixed_text("NOT", 20);
  sha.nfunit = 1;
  sha.mw_rock = 0.06008;
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  const std::filesystem::path file = test_cases::reference_case("compositional-gas-injection");
  JsonDocument json;
  json.load_file(file.string());
  ASSERT_FALSE(json.failed()) << json.error_message();
  int err = 0;
  testing::internal::CaptureStdout();
  json_pvtmodel(json, err);
  const std::string lines = testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0) << lines;
  ASSERT_EQ(cmp_variables.nnoc, 4);

  sha.nf = 1;
  sha.nwells = 0;
  cmp_variables.numfluidphases = 3;
  cmp_variables.n_phases = 4;
  cmp_dim_variables();
  eos_invariableproperties();
}

// The reference compositional fluid (cases/compositional-gas-injection:
// SPE5 reduced to C1, C3, C6, C10 with 0.5, 0.03, 0.07, 0.4) at 160 F has its
// bubble point near 2190 psia by an independent Peng-Robinson estimate (the
// case folder's README). Bisection on the stability verdict of the flash;
// 1 % covers the estimate's rounding.
TEST(CmpEosReferenceFluid, BubblePointAt160F) {
  ASSERT_NO_FATAL_FAILURE(load_reference_fluid());

  const Array<double, 1> z = composition({0.5, 0.03, 0.07, 0.4});
  EXPECT_NEAR(pr_fluid::bubble_point_psia_at_160f(z), 2190.0, 0.01 * 2190.0);
}

// The case's component data give the Lohrenz-Bray-Clark correlation
// viscosities of the right size: the reservoir oil at 4000 psia and 160 F
// (one liquid phase) and the injected gas (C1 0.77, C3 0.20, C6 0.03) at the
// same conditions. Light oils of this kind lie near 0.2-0.5 cP and such a gas
// near 0.02-0.03 cP (McCain, "The Properties of Petroleum Fluids", 2nd ed.,
// 1990); the bounds are a factor of about 2-3 around that, tight enough to
// catch a critical volume given per mole where the correlation takes it per
// unit mass (which gives 1e30 cP).
TEST(CmpEosReferenceFluid, LohrenzBrayClarkViscositiesOfOilAndInjectedGas) {
  ASSERT_NO_FATAL_FAILURE(load_reference_fluid());
  constexpr double psi_per_bar = 14.50377368927002;
  constexpr double bar_s_per_cp = 1e-8;
  const double p = 4000.0 / psi_per_bar;  // bar
  const double t = 619.67 * 5.0 / 9.0;    // K (160 F)
  struct Phase {
    const char* name;
    std::vector<double> z;
    double low_cp, high_cp;
  };
  const Phase phases[] = {{"reservoir oil", {0.5, 0.03, 0.07, 0.4}, 0.1, 1.0},
                          {"injected gas", {0.77, 0.20, 0.03, 0.0}, 0.01, 0.06}};
  for (const Phase& ph : phases) {
    const Array<double, 1> z = composition(ph.z);
    Array<double, 1> x, y, zp(3);
    double l = 0.0;
    ASSERT_TRUE(pengrobinson(1, p, t, z, x, y, l, zp)) << ph.name;
    ASSERT_TRUE(l == 0.0 || l == 1.0) << ph.name << " is one phase";
    const Array<double, 1>& comp = l == 1.0 ? x : y;
    const double zf = l == 1.0 ? zp(1) : zp(2);
    std::vector<double> xs(5, 0.0);  // with water, which is absent
    for (int i = 1; i <= 4; ++i) xs[static_cast<std::size_t>(i - 1)] = comp(i);
    double mw = 0.0;
    mol_weight(1, composition(xs), mw);
    const double rho = mol_den_mixture(p, t, zf) * mw;  // kg/m3
    double mu = 0.0;
    cmp_viscosity(1, l == 1.0 ? 1 : 2, p, t, rho, xs, mu);
    EXPECT_GT(mu, ph.low_cp * bar_s_per_cp) << ph.name << ", density " << rho << " kg/m3";
    EXPECT_LT(mu, ph.high_cp * bar_s_per_cp) << ph.name << ", density " << rho << " kg/m3";
  }
}

// The reference fluid through "IST" with version "2" (the phase-equilibrium
// package) and version "1" (the first Peng-Robinson flash) at 160 F. At 4000
// psia one liquid with the same Z: both form A and B with the package's gas
// constant, so only the first flash's single-precision constants of the
// cubic part them. At 1000 psia both splits agree.
TEST(CmpEosReferenceFluid, VersionsOneAndTwoAgree) {
  ASSERT_NO_FATAL_FAILURE(load_reference_fluid());
  constexpr double psi_per_bar = 14.50377368927002;
  const Array<double, 1> feed = composition({0.5, 0.03, 0.07, 0.4, 0.0});
  Flash v1, v2;
  v1.t = v2.t = 619.67 * 5.0 / 9.0;  // K (160 F)
  for (const double p_psia : {4000.0, 1000.0}) {
    cmp_variables.eosversion = fixed_text("1", 20);
    v1.run(p_psia / psi_per_bar, feed);
    cmp_variables.eosversion = fixed_text("2", 20);
    v2.run(p_psia / psi_per_bar, feed);
    ASSERT_TRUE(v1.converged);
    ASSERT_TRUE(v2.converged);
    if (p_psia == 4000.0) {
      EXPECT_EQ(v2.frac(1), 1.0);
      EXPECT_NEAR(v2.z(1), 1.20102, 1e-5);
      EXPECT_NEAR(v1.z(1), v2.z(1), 1e-7);
      continue;
    }
    for (int ph = 1; ph <= 2; ++ph) {
      EXPECT_NEAR(v2.frac(ph), v1.frac(ph), 5e-4 * v1.frac(ph)) << ph;
      for (int i = 1; i <= 4; ++i) {
        EXPECT_NEAR(v2.mol_frac(i, ph), v1.mol_frac(i, ph), 5e-4 * v1.mol_frac(i, ph))
            << ph << " " << i;
      }
    }
  }
}

// With water in the flash the package splits the whole feed: at 4000 psia
// and 160 F the oil holds 0.217 % water and the water 6e-6 C1; the absent
// gas slot holds the oil's composition and Z.
TEST(CmpEosReferenceFluid, WaterInTheFlash) {
  ASSERT_NO_FATAL_FAILURE(load_reference_fluid());
  cmp_variables.eosversion = fixed_text("2", 20);
  cmp_variables.includewater = 1;
  flash_variables::state.flashsolution = {};  // sized for the fluid without water
  flash_variables::initializemixture(flash_variables::state.oilmixture);
  constexpr double psi_per_bar = 14.50377368927002;
  const double w = 0.58792;
  const Array<double, 1> feed =
      composition({0.5 * (1 - w), 0.03 * (1 - w), 0.07 * (1 - w), 0.4 * (1 - w), w});
  Flash f;
  f.t = 619.67 * 5.0 / 9.0;  // K (160 F)
  f.run(4000.0 / psi_per_bar, feed);
  ASSERT_TRUE(f.converged);
  EXPECT_NEAR(f.frac(1), 0.412972, 1e-6);
  EXPECT_EQ(f.frac(2), 0.0);
  EXPECT_NEAR(f.frac(3), 0.587028, 1e-6);
  EXPECT_NEAR(f.mol_frac(5, 1), 0.00217, 1e-5);
  EXPECT_NEAR(f.mol_frac(1, 3), 6.0e-6, 0.1e-6);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(f.mol_frac(i, 2), f.mol_frac(i, 1));
  EXPECT_EQ(f.z(2), f.z(1));
}

// ---------------------------------------------------------------------------
// Enthalpy routes of version "2"

// Version "2" with water in the flash, the package set up afresh for it.
void put_water_in_the_flash() {
  cmp_variables.eosversion = fixed_text("2", 20);
  cmp_variables.includewater = 1;
  flash_variables::state.flashsolution = {};
  flash_variables::initializemixture(flash_variables::state.oilmixture);
}

// Flash at T0 = 344.2611 K, take the enthalpy of that split, then flash at
// that enthalpy from 300 K: the temperature and the split come back. The
// hydrocarbons alone (one liquid at 4000 psia, liquid and gas at 1000 psia)
// through the package's entry points; the fluid with water (oil and water at
// 4000 psia) through "ISTH" and "ISH" of cmp_eos.
TEST(CmpEosReferenceFluid, IsenthalpicRoundTrips) {
  constexpr double psi_per_bar = 14.50377368927002;
  constexpr double t0 = 344.2611;  // K
  const double w = 0.58792;
  struct Row {
    const char* what;
    double p_psia;
    bool water;
    std::vector<double> z;
    int phases;
  };
  const Row rows[] = {
      {"hydrocarbons, one phase", 4000.0, false, {0.5, 0.03, 0.07, 0.4}, 1},
      {"hydrocarbons, two phases", 1000.0, false, {0.5, 0.03, 0.07, 0.4}, 2},
      {"with water", 4000.0, true,
       {0.5 * (1 - w), 0.03 * (1 - w), 0.07 * (1 - w), 0.4 * (1 - w), w}, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_NO_FATAL_FAILURE(load_reference_fluid());
    const double p = r.p_psia / psi_per_bar;
    const Array<double, 1> z = composition(r.z);
    Flash at_t, at_h;
    if (r.water) {
      put_water_in_the_flash();
      at_t.t = t0;
      at_t.run(p, z, "ISTH");
      at_h.enthalpy = at_t.enthalpy;
      at_h.t = 300.0;
      at_h.run(p, z, "ISH");
    } else {
      const int n = static_cast<int>(r.z.size());
      at_t.mol_frac.allocate(n, 3);
      at_h.mol_frac.allocate(n, 3);
      at_t.converged = flash::cmp_isothermal(0, p, t0, z, at_t.mol_frac, at_t.frac, at_t.z);
      phase_properties::calculatesystementhalpy(flash_variables::state.oilmixture, t0,
                                                at_t.mol_frac, at_t.frac, at_t.h, at_t.enthalpy);
      at_h.t = 300.0;
      at_h.converged = flash::cmp_isenthalpic(0, p, at_h.t, at_t.enthalpy, z, at_h.mol_frac,
                                              at_h.frac, at_h.z, at_h.h);
    }
    ASSERT_TRUE(at_t.converged);
    EXPECT_TRUE(at_h.converged);
    int present = 0;
    for (int ph = 1; ph <= 3; ++ph) present += at_t.frac(ph) > 0.0 ? 1 : 0;
    EXPECT_EQ(present, r.phases);
    EXPECT_NEAR(at_h.t, t0, 1e-6);
    for (int ph = 1; ph <= 3; ++ph) {
      EXPECT_NEAR(at_h.frac(ph), at_t.frac(ph), 1e-6) << ph;
      EXPECT_NEAR(at_h.h(ph), at_t.h(ph), 1e-3) << ph;
    }
  }
}

// Pure water on its saturation line, through "ISH" with water in the flash
// and the hydrocarbons absent. Water boils at the equation of state's own
// boiling point (equal fugacity of its two roots), where water carrying
// traces of oil boils too, not at the vapour-pressure correlation's Tsat.
// At 10 bar, 30 % of the way from the correlation's saturated liquid to its
// vapour: within 0.1 K of IAPWS-IF97's 453.0356 K, about 30 % vapour, the
// two phases' enthalpies adding up to the asked one by the lever rule. At 1
// atm and 100 J/mol above the correlation's saturated vapour (373.17 K):
// the vapour alone, just above the cubic's boiling point there (374.51 K),
// with exactly the asked enthalpy.
TEST(CmpEosReferenceFluid, PureWaterOnItsSaturationLine) {
  ASSERT_NO_FATAL_FAILURE(load_reference_fluid());
  put_water_in_the_flash();
  const Array<double, 1> water = composition({0.0, 0.0, 0.0, 0.0, 1.0});
  double h_l = 0.0, h_v = 0.0;

  flash::cmp_waterenthalpy(10.0, 0.0, 2, h_l, h_v);
  Flash wet;
  wet.enthalpy = 0.7 * h_l + 0.3 * h_v;
  wet.run(10.0, water, "ISH");
  EXPECT_TRUE(wet.converged);
  EXPECT_NEAR(wet.t, 453.0356, 0.1);
  EXPECT_EQ(wet.frac(1), 0.0);
  EXPECT_NEAR(wet.frac(2), 0.3, 1e-3);
  EXPECT_NEAR(wet.frac(2) + wet.frac(3), 1.0, 1e-14);
  EXPECT_EQ(wet.h(1), 0.0);
  EXPECT_GT(wet.h(2) - wet.h(3), 0.9 * (h_v - h_l)) << "the latent heat between the phases";
  EXPECT_NEAR(wet.frac(2) * wet.h(2) + wet.frac(3) * wet.h(3), wet.enthalpy,
              1e-9 * std::abs(wet.enthalpy));
  for (int ph = 2; ph <= 3; ++ph) EXPECT_EQ(wet.mol_frac(5, ph), 1.0);

  flash::cmp_waterenthalpy(1.01325, 0.0, 2, h_l, h_v);
  Flash steam;
  steam.enthalpy = h_v + 100.0;
  steam.run(1.01325, water, "ISH");
  EXPECT_TRUE(steam.converged);
  EXPECT_EQ(steam.frac(1), 0.0);
  EXPECT_EQ(steam.frac(2), 1.0);
  EXPECT_EQ(steam.frac(3), 0.0);
  EXPECT_NEAR(steam.h(2), steam.enthalpy, 1e-6);
  EXPECT_GT(steam.t, 374.5);
  EXPECT_LT(steam.t, 378.0);
  EXPECT_GT(steam.z(2), 0.9) << "the vapour root";
}

}  // namespace
}  // namespace fimres
