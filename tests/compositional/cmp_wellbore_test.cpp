// The compositional wellbore: the perforation streams; heads from the first
// listed perforation down the column (a producer's segments holding the
// moles entering below them, an injector's its injected fluid, both at the
// column's own pressure), no head where nothing is held; then the perforation
// rates and the sharing of rate targets among perforations, shut and
// fixed-pressure wells, and the direction rule: no back-flow while a well
// flows, a stalled rate well still demanding its target, a cross-flowing
// perforation moving nothing, a rate well at a target of 0 shut.
#include "compositional/cmp_wellbore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "cmp_grid_case.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_time_levels.hpp"
#include "compositional/cmp_unknowns.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/cmp_well_index.hpp"
#include "compositional/eos_variables.hpp"
#include "compositional/peng_robinson_flash.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_variables.hpp"
#include "flash/fluid_setup.hpp"
#include "flash/water_saturation.hpp"
#include "thermal/htm_steam_table.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using cmp_grid_case::gravity;

// Well 1 of type `type` in mode `mode`, perforating `cells` in that order.
void set_well(const char* type, const char* mode, const std::vector<int>& cells,
              const char* fluid = "GAS") {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int n = static_cast<int>(cells.size());
  sha.nw = 1;
  for (auto* a : {&sha.typew, &sha.wsop, &sha.injf}) a->allocate(1);
  for (auto* a : {&sha.rwell, &sha.skin, &sha.vsop, &sha.qlty, &sha.injt}) a->allocate(1);
  sha.well.allocate(1);
  sha.nbpw.allocate(1);
  sha.idbp.allocate(1, n);
  sha.idbw.allocate(1, n);
  sha.vifc.allocate(1, cmp.nnoc + 1);
  cmp.pwfk.allocate(1);
  cmp.twfk.allocate(1);
  sha.typew(1) = fixed_text(type, 8);
  sha.wsop(1) = fixed_text(mode, 4);
  sha.injf(1) = fixed_text(fluid, 3);
  sha.well(1) = 1;
  sha.nbpw(1) = n;
  sha.rwell(1) = 0.1;  // m
  for (int j = 1; j <= n; ++j) {
    const int c = cells[static_cast<std::size_t>(j - 1)];
    sha.idbp(1, j) = c;
    sha.idbw(1, j) = sha.idr(sha.id_i(c), sha.id_j(c), sha.id_k(c));
  }
}

// The active blocks of a grid, shallowest first.
std::vector<int> cells_by_depth() {
  const auto& sha = sha_variables;
  std::vector<int> cells;
  for (int b = 1; b <= sha.nb; ++b) cells.push_back(sha.idv(b));
  std::sort(cells.begin(), cells.end(), [&](int a, int b) { return sha.z(a) < sha.z(b); });
  return cells;
}

// ---------------------------------------------------------------------------
// Streams and heads

// A column of three 10 x 10 x 5 m cells with hand-set properties at the
// iterate: per cell and phase a mobility (1/(bar s)), a molecular weight
// (kg/mol) and a molar density (mol/m3).
class CmpWellboreHead : public testing::Test {
 protected:
  std::vector<int> cells;  // top, middle, bottom
  void SetUp() override {
    cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 3, {}, {}}, 10.0, 10.0, 5.0});
    cells = cells_by_depth();
    auto& cmp = cmp_variables;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const int c = cells[k];
      const double s = 1.0 + static_cast<double>(k);
      for (int p = 1; p <= 3; ++p) {
        cmp.phase_mobility_k(p, c) = 1e9 * s * p;
        cmp.phase_mw_k(p, c) = 0.1 / p + 0.01 * s;
        cmp.phase_mol_den_k(p, c) = 8000.0 / p + 100.0 * s;
        cmp.saturation_k(p, c) = p / 6.0;
        for (int i = 1; i <= 3; ++i) cmp.mol_frac_k(i, p, c) = 0.1 * i + 0.01 * p + 0.001 * s;
      }
      cmp.temperature_k(c) = 340.0 + 5.0 * s;  // K
    }
  }
};

// A producer's perforation stream is its cell's fluid, and its bottom-hole
// temperature that of its first listed perforation's cell.
TEST_F(CmpWellboreHead, ProducerStreamIsTheCellsFluid) {
  const int top = cells[0], middle = cells[1], bottom = cells[2];
  set_well("PRODUCER", "BHFP", {middle, bottom, top});
  cmp_perforation_streams();
  const auto& cmp = cmp_variables;
  EXPECT_EQ(cmp.twfk(1), cmp.temperature_k(middle));
  for (int c : cells) {
    for (int p = 1; p <= 3; ++p) {
      EXPECT_EQ(cmp.phase_molden_perf_k(p, c), cmp.phase_mol_den_k(p, c));
      EXPECT_EQ(cmp.phase_vol_frac_perf_k(p, c), cmp.saturation_k(p, c));
      for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(cmp.molar_fractions_perf_k(i, p, c), cmp.mol_frac_k(i, p, c));
      }
    }
  }
}

// Nothing flows and nothing is mobile: the column holds nothing and no
// perforation has a head.
TEST_F(CmpWellboreHead, ImmobileColumnHasNoHead) {
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  for (int c : cells) {
    for (int p = 1; p <= 3; ++p) cmp.phase_mobility_k(p, c) = 0.0;
    for (int i = 1; i <= 3; ++i) cmp.mol_comp_rate_k(i, c) = 0.0;
    bom.hwk(c) = 1.0;
  }
  set_well("PRODUCER", "QOSC", {cells[0], cells[1], cells[2]});
  cmp_hydrostatic_gradient();
  for (int c : cells) EXPECT_EQ(bom.hwk(c), 0.0) << "cell " << c;
}

// The density of moles `z` (methane, n-butane, water) flashed at p (bar)
// and t (K), kg/m3: each phase's mass over its volume, summed.
double flashed_density(std::array<double, 3> moles, double p, double t) {
  Array<double, 1> z(3), beta(3), phase_z(3), h(3);
  Array<double, 2> x;
  const double total = moles[0] + moles[1] + moles[2];
  for (int k = 1; k <= 3; ++k) z(k) = moles[static_cast<std::size_t>(k - 1)] / total;
  double enthalpy = 0.0;
  EXPECT_TRUE(cmp_eos(1, p, t, enthalpy, z, x, beta, phase_z, h, "IST"));
  double mass = 0.0, volume = 0.0;
  for (int ph = 1; ph <= 3; ++ph) {
    if (!(beta(ph) > 0.0)) continue;
    double mw = 0.0;
    mol_weight(1, x, ph, mw);
    mass += beta(ph) * mw;
    volume += beta(ph) / mol_den_mixture(p, t, phase_z(ph));
  }
  return mass / volume;
}

// A producer's segment holds the moles of the streams entering below it,
// flashed at the wellbore pressure halfway down it and the temperature of
// the perforation below it: here a gas enters at the top, a liquid of
// methane and n-butane in the middle and water at the bottom, and the
// segment above the middle perforation holds the liquid and the water, never
// the gas of the top.
TEST(CmpWellboreColumn, ProducerSegmentsHoldWhatEntersBelowThem) {
  cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 3, {}, {}}, 10.0, 10.0, 5.0});
  cmp_grid_case::set_fluid();
  auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const std::vector<int> cells = cells_by_depth();
  const std::array<std::array<double, 3>, 3> entering = {{
      {-2.0, -0.01, 0.0},  // mol/s: methane, n-butane, water
      {-0.5, -1.5, 0.0},
      {0.0, 0.0, -3.0},
  }};
  for (std::size_t k = 0; k < 3; ++k) {
    cmp.temperature_k(cells[k]) = 350.0 + 10.0 * static_cast<double>(k);  // K
    for (int i = 1; i <= 3; ++i) {
      cmp.mol_comp_rate_k(i, cells[k]) = entering[k][static_cast<std::size_t>(i - 1)];
    }
  }
  set_well("PRODUCER", "BHFP", {cells[0], cells[1], cells[2]});
  cmp.pwfk(1) = 150.0;  // bar
  cmp_hydrostatic_gradient();

  auto segment = [&](std::array<double, 3> moles, double p, double t) {
    const double first = flashed_density(moles, p, t);
    return flashed_density(moles, p + first * gravity * 2.5e-5, t) * gravity * 5e-5;  // bar
  };
  const double middle = segment({0.5, 1.5, 3.0}, 150.0, 360.0);
  const double bottom = middle + segment({0.0, 0.0, 3.0}, 150.0 + middle, 370.0);
  EXPECT_EQ(bom.hwk(cells[0]), 0.0);
  EXPECT_NEAR(bom.hwk(cells[1]), middle, 1e-12 * middle);
  EXPECT_NEAR(bom.hwk(cells[2]), bottom, 1e-12 * bottom);
  EXPECT_GT(middle, 300.0 * gravity * 5e-5) << "a liquid column, not the gas of the top";
}

// Methane injected at 100 bar into cells at 350 K: every perforation's
// stream is the injected gas at bottom-hole conditions, its volume
// fractions sum to 1, and the column holds that gas at the column's own
// pressure, p M / (Z R T).
TEST(CmpWellboreInjector, InjectedFluidColumn) {
  cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 3, {}, {}}, 10.0, 10.0, 5.0});
  cmp_grid_case::set_fluid();
  auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const std::vector<int> cells = cells_by_depth();
  for (int c : cells) cmp.temperature_k(c) = 350.0;
  set_well("INJECTOR", "QGSC", {cells[0], cells[2]});
  sha_variables.vifc(1, 1) = 1.0;
  cmp.pwfk(1) = 100.0;  // bar
  cmp.twfk(1) = -1.0;
  cmp_perforation_streams();
  cmp_hydrostatic_gradient();

  // The same flash, by hand.
  Array<double, 1> z(3), beta(3), phase_z(3), h(3);
  Array<double, 2> x;
  z(1) = 1.0;
  double t = 350.0, enthalpy = 0.0;
  ASSERT_TRUE(cmp_eos(1, 100.0, t, enthalpy, z, x, beta, phase_z, h, "IST"));
  const int gas = beta(2) > 0.5 ? 2 : 1;
  ASSERT_NEAR(beta(gas), 1.0, 1e-12);
  const double molar_density = 100.0 / (phase_z(gas) * 8.31447219848633e-05 * 350.0);  // mol/m3

  for (int c : {cells[0], cells[2]}) {
    double sum = 0.0;
    for (int p = 1; p <= 3; ++p) sum += cmp.phase_vol_frac_perf_k(p, c);
    EXPECT_NEAR(sum, 1.0, 1e-15);
    EXPECT_NEAR(cmp.phase_vol_frac_perf_k(gas, c), 1.0, 1e-12);
    EXPECT_NEAR(cmp.phase_molden_perf_k(gas, c), molar_density, 1e-9 * molar_density);
    EXPECT_NEAR(cmp.molar_fractions_perf_k(1, gas, c), 1.0, 1e-12);
  }
  EXPECT_EQ(bom.hwk(cells[0]), 0.0);
  // 10 m down, the gas taken at the pressure halfway down.
  const double first = flashed_density({1.0, 0.0, 0.0}, 100.0, 350.0);
  const double head = flashed_density({1.0, 0.0, 0.0}, 100.0 + first * gravity * 5e-5, 350.0) *
                      gravity * 10.0 * 1e-5;  // bar
  EXPECT_NEAR(first, molar_density * pr_fluid::methane.mw, 1e-9 * first);
  EXPECT_NEAR(bom.hwk(cells[2]), head, 1e-9 * head);
  EXPECT_EQ(cmp.twfk(1), -1.0) << "without the thermal model twfk is not touched";
}

// A saturated-steam injector passes wet steam at the saturation temperature
// of its bottom-hole pressure, pure water in every phase, the vapour carrying
// the latent heat.
TEST(CmpWellboreInjector, SteamInjectorPassesWetSteam) {
  cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 1, {}, {}}, 10.0, 10.0, 5.0});
  cmp_grid_case::set_fluid();
  auto& cmp = cmp_variables;
  cmp.tc(1, 3) = 647.1;  // K, water
  cmp.pc(1, 3) = 220.64;  // bar
  cmp.wc(1, 3) = 0.344;
  flash_variables::initializemixture(flash_variables::state.oilmixture);
  const int c = sha_variables.idv(1);
  set_well("INJECTOR", "QWSC", {c}, "WAT");
  sha_variables.vifc(1, 3) = 1.0;
  sha_variables.qlty(1) = 0.7;
  sha_variables.injt(1) = 500.0;  // K
  cmp.pwfk(1) = 30.0;             // bar
  auto& htm = htm_variables;
  htm.active_thermal = 1;
  htm.phase_enthalpy.allocate(3);
  htm.mol_ph_h_perf_k.allocate(3, sha_variables.nf);
  htm_steam_properties_initialization();  // the injected steam's enthalpies come from the table
  cmp_perforation_streams();

  EXPECT_EQ(cmp.twfk(1),
            flash::calculatesaturationtemperature(30.0, flash_variables::waterantoinecoefficients));
  EXPECT_NEAR(cmp.twfk(1), 507.0, 1.0);
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(cmp.molar_fractions_perf_k(3, p, c), 1.0);
  EXPECT_GT(htm.mol_ph_h_perf_k(2, c) - htm.mol_ph_h_perf_k(3, c), 30000.0);  // J/mol
  htm_variables = {};
}

// ---------------------------------------------------------------------------
// Perforation rates and targets

// n-decane in place of n-butane, so that the produced stream splits into a
// stock-tank oil and a gas at standard conditions. Critical data from Poling,
// Prausnitz and O'Connell (2001), Appendix A.
void methane_decane() {
  auto& cmp = cmp_variables;
  constexpr pr_fluid::Component decane{617.7, 21.10, 0.490, 624.0, 0.142285};
  cmp.tc(1, 2) = decane.tc;
  cmp.pc(1, 2) = decane.pc;
  cmp.wc(1, 2) = decane.omega;
  cmp.vc(1, 2) = decane.vc;
  cmp.mww(1, 2) = decane.mw;
  cmp.vc_visc(1, 2) = 624e-6 / decane.mw;  // m3/kg
  eos_variables = {};
  eos_variables.alpha.allocate(2);
  eos_variables.apsum.allocate(2);
  eos_variables.aa.allocate(2, 2);
  flash_variables::state = {};
  eos_invariableproperties();
}

// Two 10 x 10 x 5 m cells one above the other, C1/nC10/water at 60 bar and
// 350 K (oil, gas and water all mobile), the well perforating both.
class CmpOperatingTwoPerforations : public testing::Test {
 protected:
  std::vector<int> cells;
  void SetUp() override {
    cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 2, {}, {}}, 10.0, 10.0, 5.0});
    cmp_grid_case::set_fluid();
    methane_decane();
    cells = cells_by_depth();
    auto& cmp = cmp_variables;
    const double amounts[] = {2000.0, 1500.0, 4000.0};  // mol/m3
    for (int c : cells) {
      cmp.press_phase_k(1, c) = 60.0;  // bar
      cmp.temperature_k(c) = 350.0;    // K
      for (int i = 1; i <= 3; ++i) cmp.mol_i_k(i, c) = amounts[i - 1];
    }
  }

  void run(const char* type, const char* mode, double vsop, double pwf, const char* fluid = "GAS") {
    set_well(type, mode, cells, fluid);
    sha_variables.vsop(1) = vsop;
    sha_variables.vifc(1, 1) = 1.0;  // an injector's methane
    cmp_variables.pwfk(1) = pwf;
    cmp_time_k();
  }

  // Drawdown of the perforation in cell c, bar.
  static double drawdown(int c) {
    return cmp_variables.press_phase_k(1, c) - cmp_variables.pwfk(1) - bom_variables.hwk(c);
  }
};

// Which phases each mode's target sums, at which conditions.
struct TargetCase {
  const char* mode;
  std::array<bool, 3> phases;
  bool standard;
};

void PrintTo(const TargetCase& c, std::ostream* os) {
  *os << c.mode;
}

class CmpOperatingTargets : public CmpOperatingTwoPerforations,
                            public testing::WithParamInterface<TargetCase> {};

// The covered phases of both perforations sum to the target exactly; every
// phase of every perforation is scaled by the one factor |vsop / mp1|, so a
// perforation keeps its reservoir rates -lambda_p gw d in proportion, and the
// molar rates stay unscaled.
TEST_P(CmpOperatingTargets, ProducerSharesItsTarget) {
  const TargetCase& tc = GetParam();
  constexpr double target = 1e-4;  // m3/s
  run("PRODUCER", tc.mode, target, 50.0);
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const auto& rates = tc.standard ? cmp.phase_vol_rate_sc_k : cmp.phase_vol_rate_rc_k;
  double sum = 0.0;
  for (int c : cells) {
    for (int p = 1; p <= 3; ++p) {
      if (tc.phases[static_cast<std::size_t>(p - 1)]) sum += rates(p, c);
    }
  }
  EXPECT_NEAR(sum, -target, 1e-14 * target) << "production is negative";

  const double factor = std::abs(target / bom.mp1);
  for (int c : cells) {
    ASSERT_GT(drawdown(c), 0.0);
    for (int p = 1; p <= 3; ++p) {
      const double unscaled = -cmp.phase_mobility_k(p, c) * bom.gw(c) * drawdown(c);
      EXPECT_NEAR(cmp.phase_vol_rate_rc_k(p, c), factor * unscaled,
                  1e-13 * std::abs(factor * unscaled));
      EXPECT_NEAR(cmp.phase_mol_rate_k(p, c), unscaled * cmp.phase_mol_den_k(p, c),
                  1e-13 * std::abs(unscaled * cmp.phase_mol_den_k(p, c)));
    }
  }

  // Twice the target: twice every share, standard-condition gas included;
  // the molar rates do not follow the target.
  Array<double, 2> rc = cmp.phase_vol_rate_rc_k, sc = cmp.phase_vol_rate_sc_k;
  Array<double, 2> moles = cmp.phase_mol_rate_k;
  sha_variables.vsop(1) = 2.0 * target;
  cmp_operating_constrains();
  for (int c : cells) {
    for (int p = 1; p <= 3; ++p) {
      EXPECT_NEAR(cmp.phase_vol_rate_rc_k(p, c), 2.0 * rc(p, c), 1e-14 * std::abs(rc(p, c)));
      EXPECT_NEAR(cmp.phase_vol_rate_sc_k(p, c), 2.0 * sc(p, c), 1e-14 * std::abs(sc(p, c)));
      EXPECT_EQ(cmp.phase_mol_rate_k(p, c), moles(p, c));
      EXPECT_LT(cmp.phase_vol_rate_sc_k(p, c), 0.0) << "every phase flows, phase " << p;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CmpOperatingTargets,
                         testing::Values(TargetCase{"QOSC", {true, false, false}, true},
                                         TargetCase{"QORC", {true, false, false}, false},
                                         TargetCase{"QGSC", {false, true, false}, true},
                                         TargetCase{"QWRC", {false, false, true}, false},
                                         TargetCase{"QLSC", {true, false, true}, true},
                                         TargetCase{"QTRC", {true, true, true}, false}),
                         [](const auto& info) { return std::string(info.param.mode); });

// The perforation rates carry the components of each phase: per phase and
// component the phase molar rate times the stream composition, and their
// sum per component.
TEST_F(CmpOperatingTwoPerforations, ComponentRatesSumThePhases) {
  run("PRODUCER", "QOSC", 1e-4, 50.0);
  const auto& cmp = cmp_variables;
  for (int c : cells) {
    for (int i = 1; i <= 3; ++i) {
      double sum = 0.0;
      for (int p = 1; p <= 3; ++p) {
        const double expected = cmp.molar_fractions_perf_k(i, p, c) * cmp.phase_mol_rate_k(p, c);
        EXPECT_EQ(cmp.mol_perphase_rate_k(i, p, c), expected);
        sum += expected;
      }
      EXPECT_NEAR(cmp.mol_comp_rate_k(i, c), sum, 1e-14 * std::abs(sum));
    }
  }
}

// A gas injector's target is met by its gas at standard conditions, with the
// injected methane entering both perforations.
TEST_F(CmpOperatingTwoPerforations, InjectorSharesItsTarget) {
  constexpr double target = 2e-3;  // m3/s
  run("INJECTOR", "QGSC", target, 70.0);
  const auto& cmp = cmp_variables;
  double sum = 0.0;
  for (int c : cells) {
    ASSERT_LT(drawdown(c), 0.0);
    sum += cmp.phase_vol_rate_sc_k(2, c);
    EXPECT_GT(cmp.mol_comp_rate_k(1, c), 0.0);
  }
  EXPECT_NEAR(sum, target, 1e-14 * target) << "injection is positive";
}

// The rate-controlled well's equation, as the assembly builds it from the
// perforation pieces: the sum over the perforations of q_model - q_share at
// the bottom-hole pressure `pwf` (the shares are those of the stored
// iterate).
double well_equation(const std::vector<int>& perforations, double pwf) {
  double sum = 0.0;
  for (int c : perforations) {
    sha_variables.id = c;
    sha_variables.iw = 1;
    cmp_variable_selection({}, 1, c, 'N');
    bom_variables.pwf = pwf;
    std::array<double, 1> share{}, model{};
    cmp_fcnw(share, model);
    sum += model[0] - share[0];
  }
  return sum;
}

// Newton on the well equation alone, the cells held: each iteration
// refreshes the iterate (heads, streams, rates, shares) and moves pwf by the
// equation's slope, as the reservoir Newton does for the well's row.
void solve_well_equation(const std::vector<int>& perforations, int iterations = 8) {
  auto& cmp = cmp_variables;
  for (int n = 0; n < iterations; ++n) {
    cmp_time_k();
    const double pwf = cmp.pwfk(1);
    const double r = well_equation(perforations, pwf);
    const double slope = (well_equation(perforations, pwf + 1e-3) - r) / 1e-3;  // per bar
    ASSERT_NE(slope, 0.0) << "the well's row is never empty";
    cmp.pwfk(1) = pwf - r / slope;
  }
  cmp_time_k();
}

// A rate well whose only perforation points against its direction (a
// producer's wellbore above the cell pressure, an injector's below it) is
// stalled: its target is still shared out, in its direction, and the well
// equation still demands it, so Newton moves pwf to where the perforation
// moves the target, unscaled, into or out of the cell.
struct StalledCase {
  const char* type;
  const char* mode;
  double target;  // m3/s
  double pwf;     // bar, against the direction
};

void PrintTo(const StalledCase& c, std::ostream* os) {
  *os << c.type;
}

class CmpOperatingStalled : public CmpOperatingTwoPerforations,
                            public testing::WithParamInterface<StalledCase> {};

TEST_P(CmpOperatingStalled, WrongSideStillDemandsTheTarget) {
  const StalledCase& sc = GetParam();
  const bool producer = keyword_is(sc.type, "PRODUCER");
  const std::vector<int> only = {cells[0]};
  set_well(sc.type, sc.mode, only);
  sha_variables.vsop(1) = sc.target;
  sha_variables.vifc(1, 1) = 1.0;
  cmp_variables.pwfk(1) = sc.pwf;
  cmp_time_k();
  const auto& cmp = cmp_variables;
  const int c = cells[0];
  ASSERT_LT(producer ? drawdown(c) : -drawdown(c), 0.0) << "against the well's direction";
  EXPECT_TRUE(cmp_well_stalled(1));

  // The share points in the well's direction and covers the whole target.
  const double share = producer ? cmp.phase_vol_rate_rc_k(1, c) : cmp.phase_vol_rate_sc_k(2, c);
  EXPECT_NEAR(share, producer ? -sc.target : sc.target, 1e-12 * sc.target);
  // The perforation's molar rates are its back-flow at the actual drawdown.
  EXPECT_GT(producer ? cmp.phase_mol_rate_k(1, c) : -cmp.phase_mol_rate_k(2, c), 0.0);
  // The equation is not satisfied where the well stands.
  EXPECT_GT(std::abs(well_equation(only, sc.pwf)), 0.0);

  solve_well_equation(only);
  EXPECT_FALSE(cmp_well_stalled(1));
  ASSERT_GT(producer ? drawdown(c) : -drawdown(c), 0.0) << "moved to the flowing side";
  // mp1 holds the unscaled rate the perforation now moves.
  EXPECT_NEAR(bom_variables.mp1, producer ? -sc.target : sc.target, 1e-9 * sc.target);
}

INSTANTIATE_TEST_SUITE_P(Wells, CmpOperatingStalled,
                         testing::Values(StalledCase{"PRODUCER", "QORC", 1e-4, 70.0},
                                         StalledCase{"INJECTOR", "QGSC", 2e-3, 50.0}),
                         [](const auto& info) { return std::string(info.param.type); });

// Two perforations, the lower one cross-flowing (its cell below the wellbore
// pressure): the cells receive exactly the target. The cross-flowing
// perforation moves nothing and the equation counts nothing for it, so the
// flowing perforation does not make up for a back-flow that never happens.
TEST_F(CmpOperatingTwoPerforations, CrossFlowingPerforationMovesExactlyTheTarget) {
  auto& cmp = cmp_variables;
  cmp.press_phase_k(1, cells[1]) = 45.0;  // the lower cell, below pwf
  constexpr double target = 1e-4;         // m3/s of oil at reservoir conditions
  run("PRODUCER", "QORC", target, 50.0);
  solve_well_equation(cells);
  ASSERT_GT(drawdown(cells[0]), 0.0);
  ASSERT_LT(drawdown(cells[1]), 0.0) << "still cross-flowing";
  double oil = 0.0;  // m3/s at reservoir conditions, from the molar rates the cells receive
  for (int c : cells) oil += cmp.phase_mol_rate_k(1, c) / cmp.phase_mol_den_k(1, c);
  EXPECT_NEAR(oil, -target, 1e-9 * target);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(cmp.mol_comp_rate_k(i, cells[1]), 0.0);
  EXPECT_NEAR(well_equation(cells, cmp.pwfk(1)), 0.0, 1e-9 * target);
}

// A rate well at a target of 0 is shut. Its two perforations point opposite
// ways at its pwf, so under the direction rule alone one of them flows its
// well's way and the equation holds only where neither does, which is where
// the well is stalled and both cross-flow: Newton would go round between the
// two. Shut, the well moves nothing, is never stalled, and its equation
// fixes pwf at the oil pressure of its first perforated cell, the pressure a
// "SHUT" well is given.
struct ZeroTargetCase {
  const char* type;
  const char* mode;
};

void PrintTo(const ZeroTargetCase& c, std::ostream* os) {
  *os << c.type << " " << c.mode;
}

class CmpOperatingZeroTarget : public CmpOperatingTwoPerforations,
                               public testing::WithParamInterface<ZeroTargetCase> {};

TEST_P(CmpOperatingZeroTarget, MovesNothingAndTakesTheFirstCellsPressure) {
  const ZeroTargetCase& zc = GetParam();
  auto& cmp = cmp_variables;
  cmp.press_phase_k(1, cells[1]) = 45.0;  // bar: the lower cell, below pwf
  run(zc.type, zc.mode, /*vsop=*/0.0, /*pwf=*/50.0);
  ASSERT_GT(drawdown(cells[0]), 0.0);
  ASSERT_LT(drawdown(cells[1]), 0.0) << "one perforation each way";
  EXPECT_TRUE(cmp_well_shut(1));
  EXPECT_FALSE(cmp_well_stalled(1));
  for (double d : {-5.0, 5.0}) EXPECT_EQ(cmp_perforation_drawdown(1, d), 0.0);

  auto expect_no_rates = [&](const char* when) {
    for (int c : cells) {
      for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(cmp.phase_vol_rate_rc_k(p, c), 0.0) << when;
        EXPECT_EQ(cmp.phase_vol_rate_sc_k(p, c), 0.0) << when;
        EXPECT_EQ(cmp.phase_mol_rate_k(p, c), 0.0) << when;
      }
      for (int i = 1; i <= 3; ++i) EXPECT_EQ(cmp.mol_comp_rate_k(i, c), 0.0) << when;
    }
  };
  expect_no_rates("at the start");
  EXPECT_EQ(cmp.pwfk(1), 50.0) << "its unknown, left to its equation";

  // pwf - p (bar) of the first perforated cell, whatever the others hold.
  EXPECT_NEAR(well_equation(cells, 50.0), 50.0 - 60.0, 1e-12);
  solve_well_equation(cells, 2);
  EXPECT_NEAR(cmp.pwfk(1), 60.0, 1e-9);
  expect_no_rates("at the solution");
}

INSTANTIATE_TEST_SUITE_P(Wells, CmpOperatingZeroTarget,
                         testing::Values(ZeroTargetCase{"PRODUCER", "QOSC"},
                                         ZeroTargetCase{"PRODUCER", "QWRC"},
                                         ZeroTargetCase{"INJECTOR", "QGSC"}),
                         [](const auto& info) {
                           return std::string(info.param.type) + "_" + info.param.mode;
                         });

// One perforation above the wellbore pressure, one below: the producer takes
// its whole target from the one that flows.
TEST_F(CmpOperatingTwoPerforations, TargetFromTheFlowingPerforation) {
  auto& cmp = cmp_variables;
  cmp.press_phase_k(1, cells[1]) = 45.0;  // the lower cell, below pwf
  run("PRODUCER", "QOSC", 1e-4, 50.0);
  ASSERT_GT(drawdown(cells[0]), 0.0);
  ASSERT_LT(drawdown(cells[1]), 0.0);
  EXPECT_NEAR(cmp.phase_vol_rate_sc_k(1, cells[0]), -1e-4, 1e-18);
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(cmp.phase_vol_rate_sc_k(p, cells[1]), 0.0);
}

// A gas injector's target is a volume at standard conditions, that is a
// fixed number of moles, while the stream's density at the perforation grows
// with pwf. The well equation's slope in pwf follows the moles the cell
// receives (the stream is flashed anew at a perturbed pwf), so Newton on the
// equation converges quadratically: from 3 bar off, three iterations meet
// the target to a few 1e-9 (the forward difference's step limits it). A
// slope that held the stream of the iterate would be off by about the
// drawdown over the pressure (some 5 % here) and leave an error near 1e-4.
TEST_F(CmpOperatingTwoPerforations, InjectorEquationFollowsTheStreamDensity) {
  constexpr double target = 2.0;  // m3/s at standard conditions
  const std::vector<int> only = {cells[0]};
  set_well("INJECTOR", "QGSC", only);
  sha_variables.vsop(1) = target;
  sha_variables.vifc(1, 1) = 1.0;  // methane
  cmp_variables.pwfk(1) = 64.0;    // bar
  solve_well_equation(only, 12);
  const double solution = cmp_variables.pwfk(1);
  ASSERT_LT(drawdown(cells[0]), -1.0) << "a drawdown of a few bar";

  cmp_variables.pwfk(1) = solution + 3.0;  // bar
  solve_well_equation(only, 3);
  EXPECT_NEAR(cmp_variables.pwfk(1), solution, 1e-6);  // bar
  // mp1: the unscaled standard-condition gas of the moles the cell receives.
  EXPECT_NEAR(bom_variables.mp1, target, 1e-7 * target);
}

// A producer on a gas target at standard conditions whose cells hold no free
// gas (an undersaturated oil: its gas is all dissolved) still has a well
// equation with a slope in pwf, and Newton meets the target from the gas the
// oil releases at the surface.
TEST_F(CmpOperatingTwoPerforations, GasTargetWithoutFreeGasKeepsItsRow) {
  auto& cmp = cmp_variables;
  const double amounts[] = {800.0, 3500.0, 2000.0};  // mol/m3: methane, n-decane, water
  for (int c : cells) {
    cmp.press_phase_k(1, c) = 150.0;  // bar
    for (int i = 1; i <= 3; ++i) cmp.mol_i_k(i, c) = amounts[i - 1];
  }
  constexpr double target = 1e-3;  // m3/s of gas at standard conditions
  run("PRODUCER", "QGSC", target, 140.0);
  for (int c : cells) ASSERT_EQ(cmp.phase_mobility_k(2, c), 0.0) << "no free gas";
  const double r = well_equation(cells, cmp.pwfk(1));
  const double slope = (well_equation(cells, cmp.pwfk(1) + 1e-3) - r) / 1e-3;
  EXPECT_NE(slope, 0.0) << "the well's row is never empty";
  solve_well_equation(cells);
  double gas = 0.0;
  for (int c : cells) gas += cmp.phase_vol_rate_sc_k(2, c);
  EXPECT_NEAR(gas, -target, 1e-9 * target);
  EXPECT_NEAR(bom_variables.mp1, -target, 1e-6 * target) << "the rates the cells give";
}

// A single-phase injected stream goes into the slot of the injected fluid,
// whatever the flash calls it: n-butane below its critical temperature is a
// liquid to the flash, at the perforation and at standard conditions, yet a
// "GAS" injector of it injects gas and meets a gas target; methane, a vapour
// to the flash, injected as "OIL" meets an oil target. Both versions of the
// equation of state (version "2": the package's phase identification).
struct SlotCase {
  const char* fluid;
  const char* mode;
  int component;  // 1 methane, 2 n-butane
  int slot;       // phase of the injected fluid
  const char* eosversion = "1";
};

void PrintTo(const SlotCase& c, std::ostream* os) {
  *os << c.fluid;
}

class CmpInjectedSlot : public testing::TestWithParam<SlotCase> {};

// Two 10 x 10 x 5 m cells of C1/nC4/water at 60 bar and 350 K, the injector
// at 100 bar perforating both.
TEST_P(CmpInjectedSlot, SinglePhaseStreamIsTheInjectedFluid) {
  const SlotCase& sc = GetParam();
  cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 2, {}, {}}, 10.0, 10.0, 5.0});
  cmp_grid_case::set_fluid();
  const std::vector<int> cells = cells_by_depth();
  auto& cmp = cmp_variables;
  cmp.eosversion = fixed_text(sc.eosversion, 20);
  const double amounts[] = {2000.0, 1500.0, 4000.0};  // mol/m3
  for (int c : cells) {
    cmp.press_phase_k(1, c) = 60.0;  // bar
    cmp.temperature_k(c) = 350.0;    // K
    for (int i = 1; i <= 3; ++i) cmp.mol_i_k(i, c) = amounts[i - 1];
  }
  constexpr double target = 1e-3;  // m3/s at standard conditions
  set_well("INJECTOR", sc.mode, cells, sc.fluid);
  sha_variables.vsop(1) = target;
  sha_variables.vifc(1, sc.component) = 1.0;
  cmp.pwfk(1) = 100.0;  // bar
  cmp_time_k();
  double sum = 0.0;
  for (int c : cells) {
    ASSERT_LT(cmp.press_phase_k(1, c) - cmp.pwfk(1) - bom_variables.hwk(c), 0.0);
    for (int p = 1; p <= 3; ++p) {
      const double expected = p == sc.slot ? 1.0 : 0.0;
      EXPECT_EQ(cmp.phase_vol_frac_perf_k(p, c), expected) << "phase " << p;
      if (p != sc.slot) {
        EXPECT_EQ(cmp.phase_mol_rate_k(p, c), 0.0) << "phase " << p;
      }
    }
    EXPECT_EQ(cmp.molar_fractions_perf_k(sc.component, sc.slot, c), 1.0);
    EXPECT_GT(cmp.phase_mol_rate_k(sc.slot, c), 0.0);
    sum += cmp.phase_vol_rate_sc_k(sc.slot, c);
  }
  EXPECT_NEAR(sum, target, 1e-12 * target);
}

INSTANTIATE_TEST_SUITE_P(Fluids, CmpInjectedSlot,
                         testing::Values(SlotCase{"GAS", "QGSC", 2, 2},
                                         SlotCase{"OIL", "QOSC", 1, 1},
                                         SlotCase{"GAS", "QGSC", 2, 2, "2"},
                                         SlotCase{"OIL", "QOSC", 1, 1, "2"}),
                         [](const auto& info) {
                           return std::string(info.param.fluid) + "_version_" +
                                  info.param.eosversion;
                         });

// "SHUT": zero rates everywhere and the oil pressure of the first listed
// perforation; "BHFP": its target pressure.
TEST_F(CmpOperatingTwoPerforations, ShutAndFixedPressureWells) {
  auto& cmp = cmp_variables;
  cmp.press_phase_k(1, cells[1]) = 61.5;
  set_well("PRODUCER", "SHUT", {cells[1], cells[0]});
  cmp.pwfk(1) = 10.0;
  for (auto* a : {&cmp.phase_vol_rate_rc_k, &cmp.phase_vol_rate_sc_k, &cmp.phase_mol_rate_k,
                  &cmp.mol_comp_rate_k}) {
    *a = 7.0;
  }
  cmp.mol_perphase_rate_k = 7.0;
  cmp_time_k();
  EXPECT_EQ(cmp.pwfk(1), 61.5);
  for (int c : cells) {
    for (int p = 1; p <= 3; ++p) {
      EXPECT_EQ(cmp.phase_vol_rate_rc_k(p, c), 0.0);
      EXPECT_EQ(cmp.phase_vol_rate_sc_k(p, c), 0.0);
      EXPECT_EQ(cmp.phase_mol_rate_k(p, c), 0.0);
      for (int i = 1; i <= 3; ++i) EXPECT_EQ(cmp.mol_perphase_rate_k(i, p, c), 0.0);
    }
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(cmp.mol_comp_rate_k(i, c), 0.0);
  }

  run("PRODUCER", "BHFP", 45.0, 10.0);
  EXPECT_EQ(cmp.pwfk(1), 45.0);
  EXPECT_LT(cmp.phase_vol_rate_sc_k(1, cells[0]), 0.0);
}

// Pseudo-compositional route: each phase's standard-condition rate is the
// molar rate of its pseudo-component over that phase's standard molar
// density.
TEST(CmpOperatingPseudo, StandardRatesFromThePseudoComponents) {
  cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 1, {}, {}}, 10.0, 10.0, 5.0, 2, "BOM"});
  cmp_grid_case::set_pseudo_fluid();
  auto& cmp = cmp_variables;
  const int c = sha_variables.idv(1);
  cmp.press_phase_k(1, c) = 60.0;
  cmp.temperature_k(c) = 350.0;
  const double amounts[] = {3000.0, 2000.0, 4000.0};  // oil, gas, water pseudo-components
  for (int i = 1; i <= 3; ++i) cmp.mol_i_k(i, c) = amounts[i - 1];
  set_well("PRODUCER", "BHFP", {c});
  sha_variables.vsop(1) = 50.0;
  cmp.pwfk(1) = 50.0;
  cmp_time_k();
  for (int p = 1; p <= 3; ++p) {
    const double expected = cmp.mol_comp_rate_k(p, c) / cmp.phase_mol_den_sc(1, p);
    EXPECT_EQ(cmp.phase_vol_rate_sc_k(p, c), expected) << "phase " << p;
  }
  EXPECT_LT(cmp.phase_vol_rate_sc_k(1, c), 0.0);
}

}  // namespace
}  // namespace fimres
