// Properties at the two time levels: the sweep at the iterate stores what
// the cell-property chain gives for the cell under evaluation, stores the
// flash data that warm-start the next flashes (phase count of the phases
// actually present, K-values, phase fractions), and leaves the flash options
// as it found them; the old level gives the same phase amounts, saturations,
// porosity and phase pressures for the same state.
#include "compositional/cmp_time_levels.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>

#include "blackoil/bom_variables.hpp"
#include "cmp_grid_case.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_cell_properties.hpp"
#include "compositional/cmp_unknowns.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/pseudo_compositional.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_entry.hpp"
#include "flash/flash_variables.hpp"
#include "flash/fluid_setup.hpp"

namespace fimres {
namespace {

// One 10 x 10 x 5 m block of C1/nC4/water at `p` bar and 350 K with the
// amounts (mol/m3, water last) at the iterate and at the old level.
int one_cell(double p, std::array<double, 3> amounts, bool saveflashdata) {
  cmp_grid_case::CmpGrid grid{{"CART", 1, 1, 1, {}, {}}, 10.0, 10.0, 5.0};
  grid.saveflashdata = saveflashdata;
  cmp_grid_case::make_cmp_grid(grid);
  cmp_grid_case::set_fluid();
  auto& cmp = cmp_variables;
  const int c = sha_variables.idv(1);
  cmp.press_phase_k(1, c) = cmp.press_phase_n(1, c) = p;
  cmp.temperature_k(c) = cmp.temperature_n(c) = 350.0;
  for (int i = 1; i <= 3; ++i) cmp.mol_i_k(i, c) = cmp.mol_i_n(i, c) = amounts[i - 1];
  return c;
}

// ---------------------------------------------------------------------------
// Stored flash data

struct FlashDataCase {
  const char* name;
  double p;                       // bar
  std::array<double, 3> amounts;  // mol/m3: C1, nC4, water
  int hydrocarbon_phases;         // the split the flash finds
};

void PrintTo(const FlashDataCase& c, std::ostream* os) {
  *os << c.name;
}

// Water takes no part in the first Peng-Robinson flash: the stored count is
// that of the hydrocarbon phases, whether water is present or not.
const FlashDataCase flash_data_cases[] = {
    {"two_phase_with_water", 60.0, {2000.0, 1500.0, 4000.0}, 2},
    {"two_phase_without_water", 60.0, {2000.0, 1500.0, 0.0}, 2},
    {"gas_with_water", 60.0, {2000.0, 50.0, 4000.0}, 1},
    {"gas_without_water", 60.0, {2000.0, 50.0, 0.0}, 1},
};

class CmpTimeFlashData : public testing::TestWithParam<FlashDataCase> {};

TEST_P(CmpTimeFlashData, StoredPhaseCountKValuesAndFractions) {
  const FlashDataCase& fc = GetParam();
  const int c = one_cell(fc.p, fc.amounts, true);
  const auto& cmp = cmp_variables;
  cmp_time_k();

  const double total = fc.amounts[0] + fc.amounts[1] + fc.amounts[2];
  const double beta1 = cmp.phase_mol_k(1, c) / total, beta2 = cmp.phase_mol_k(2, c) / total;
  ASSERT_EQ((beta1 > 0.0) + (beta2 > 0.0), fc.hydrocarbon_phases) << "the case's split";
  EXPECT_EQ(cmp.numberofphases_k(c), fc.hydrocarbon_phases);
  if (fc.hydrocarbon_phases == 2) {
    // K = y / x over the hydrocarbons; fractions of the hydrocarbons alone.
    for (int i = 1; i <= 2; ++i) {
      EXPECT_DOUBLE_EQ(cmp.kvalue1_k(i, c), cmp.mol_frac_k(i, 2, c) / cmp.mol_frac_k(i, 1, c));
    }
    EXPECT_GT(cmp.kvalue1_k(1, c), 1.0) << "methane favours the vapour";
    EXPECT_LT(cmp.kvalue1_k(2, c), 1.0) << "butane favours the liquid";
    EXPECT_DOUBLE_EQ(cmp.phase_fraction_k(1, c), beta1 / (beta1 + beta2));
    EXPECT_DOUBLE_EQ(cmp.phase_fraction_k(2, c), beta2 / (beta1 + beta2));
    EXPECT_DOUBLE_EQ(cmp.phase_fraction_k(1, c) + cmp.phase_fraction_k(2, c), 1.0);
  } else {
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(cmp.kvalue1_k(i, c), 0.0);
  }

  // The old level counts the same way.
  cmp_time_n();
  EXPECT_EQ(cmp.numberofphases_n(c), fc.hydrocarbon_phases);
}

INSTANTIATE_TEST_SUITE_P(Cells, CmpTimeFlashData, testing::ValuesIn(flash_data_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// With water in the flash (version "2") a two-phase cell stores its
// hydrocarbon fraction first and its water fraction second, so that the
// stored second fraction is positive exactly when one of the two phases is
// water: the free-water warm start chooses its Rachford-Rice solver by it.
TEST(CmpTimeFlashData, WaterInTheFlashStoresTheWaterFractionSecond) {
  struct Row {
    const char* what;
    double p;                       // bar
    std::array<double, 3> amounts;  // mol/m3: C1, nC4, water
    int present_slot;               // the hydrocarbon slot present: 1 oil, 2 gas
    bool water;
  };
  const Row rows[] = {{"liquid and free water", 250.0, {1000.0, 3000.0, 4000.0}, 1, true},
                      {"liquid and vapour", 60.0, {2000.0, 1500.0, 0.0}, 0, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const int c = one_cell(r.p, r.amounts, true);
    auto& cmp = cmp_variables;
    // Water's critical data (K, bar) and the package with water in the flash.
    cmp.tc(1, 3) = 647.3;
    cmp.pc(1, 3) = 220.89;
    cmp.wc(1, 3) = 0.344;
    cmp.eosversion = fixed_text("2", 20);
    cmp.includewater = 1;
    // The stored K-values hold water too, as the sizing gives them with water.
    cmp.kvalue1_k.allocate(3, cmp.kvalue1_k.size(2));
    cmp.kvalue2_k.allocate(3, cmp.kvalue2_k.size(2));
    flash_variables::state.flashsolution = {};
    flash_variables::initializemixture(flash_variables::state.oilmixture);
    cmp_time_k();
    ASSERT_EQ(cmp.numberofphases_k(c), 2);
    const double total = r.amounts[0] + r.amounts[1] + r.amounts[2];
    const double water = cmp.phase_mol_k(3, c) / total;
    if (r.water) {
      EXPECT_GT(cmp.phase_fraction_k(2, c), 0.0);
      EXPECT_NEAR(cmp.phase_fraction_k(2, c), water, 1e-12);
      EXPECT_NEAR(cmp.phase_fraction_k(1, c), cmp.phase_mol_k(r.present_slot, c) / total,
                  1e-12);
    } else {
      EXPECT_EQ(cmp.phase_fraction_k(2, c), 0.0);
      EXPECT_NEAR(cmp.phase_fraction_k(1, c), 1.0, 1e-12);
    }
  }
}

// With water in the flash every present phase counts.
TEST(CmpTimePhaseCount, WaterInTheFlashCountsWater) {
  one_cell(60.0, {2000.0, 1500.0, 4000.0}, true);
  auto& cmp = cmp_variables;
  Array<double, 1> beta(3);
  beta(1) = 0.3;
  beta(2) = 0.2;
  beta(3) = 0.5;
  EXPECT_EQ(cmp_phase_count(beta), 2);
  cmp.includewater = 1;
  EXPECT_EQ(cmp_phase_count(beta), 3);
  beta(1) = 0.0;
  EXPECT_EQ(cmp_phase_count(beta), 2);
  cmp.includewater = 0;
  EXPECT_EQ(cmp_phase_count(beta), 1);
}

// Without flash data nothing is stored, and the sweep leaves the flash
// options as the cell-property chain expects them: full flash, stability
// test on.
TEST(CmpTimeFlashOptions, NoFlashDataAndOptionsLeftFull) {
  one_cell(60.0, {2000.0, 1500.0, 4000.0}, false);
  sha_variables.iter = 5;
  auto& options = flash_variables::state.oilmixture.options;
  options.fullflash = false;
  cmp_time_k();
  EXPECT_FALSE(cmp_variables.numberofphases_k.allocated());
  EXPECT_TRUE(options.fullflash);
  EXPECT_FALSE(options.skipstability);

  one_cell(60.0, {2000.0, 1500.0, 4000.0}, true);
  cmp_variables.countertosaveflashdata = 1;
  sha_variables.iter = 2;  // past the counter: the sweep may skip stability tests
  cmp_time_n();
  cmp_time_k();
  EXPECT_FALSE(flash_variables::state.oilmixture.options.skipstability);
}

// ---------------------------------------------------------------------------
// Stored iterate against the cell under evaluation

// The sweep stores, for every block, what the cell-property chain gives for
// that block as the cell under evaluation: the neighbours of a face see
// exactly what the cell itself would compute.
TEST(CmpTimeIterate, StoredValuesMatchTheCellUnderEvaluation) {
  cmp_grid_case::make_cmp_grid({{"CART", 2, 1, 2, {}, {}}, 10.0, 10.0, 5.0});
  cmp_grid_case::set_fluid();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    cmp.press_phase_k(1, c) = 55.0 + 3.0 * b;  // bar
    cmp.temperature_k(c) = 345.0 + b;          // K
    cmp.mol_i_k(1, c) = 1800.0 + 100.0 * b;    // mol/m3
    cmp.mol_i_k(2, c) = 1500.0;
    cmp.mol_i_k(3, c) = 3000.0 + 500.0 * b;
  }
  cmp_time_k();

  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    sha.id = c;
    cmp_variable_selection({}, 0, c, 'N');
    cmp_properties_block();
    double saturation = 0.0;
    for (int p = 1; p <= 3; ++p) {
      EXPECT_DOUBLE_EQ(cmp.phase_mol_k(p, c), cmp.phase_mol(p)) << "block " << b;
      EXPECT_DOUBLE_EQ(cmp.phase_mol_den_k(p, c), cmp.phase_mol_den(p));
      EXPECT_DOUBLE_EQ(cmp.phase_mw_k(p, c), cmp.phase_mw(p));
      EXPECT_DOUBLE_EQ(cmp.phase_gradient_k(p, c), cmp.phase_gradient(p));
      EXPECT_DOUBLE_EQ(cmp.phase_density_k(p, c), cmp.phase_mol_den(p) * cmp.phase_mw(p));
      EXPECT_DOUBLE_EQ(cmp.phase_visc_k(p, c), cmp.phase_visc(p));
      EXPECT_DOUBLE_EQ(cmp.saturation_k(p, c), cmp.saturation(p));
      EXPECT_DOUBLE_EQ(cmp.relative_perm_k(p, c), cmp.relative_perm(p));
      EXPECT_DOUBLE_EQ(cmp.phase_mobility_k(p, c), cmp.mobility(p));
      EXPECT_DOUBLE_EQ(cmp.press_phase_k(p, c), cmp.pressure(p));
      for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(cmp.mol_frac_k(i, p, c), cmp.mol_frac(i, p));
      saturation += cmp.saturation_k(p, c);
    }
    EXPECT_NEAR(saturation, 1.0, 1e-15);
    EXPECT_GT(cmp.saturation_k(1, c), 0.0);
    EXPECT_GT(cmp.saturation_k(2, c), 0.0);
    EXPECT_DOUBLE_EQ(cmp.phase_mol_den_k(4, c), sha.rock_mol_den) << "the rock";
    EXPECT_DOUBLE_EQ(bom.fik(c), bom.fi);
    EXPECT_DOUBLE_EQ(bom.kxk(c), bom.kx);
    EXPECT_DOUBLE_EQ(bom.kyk(c), bom.ky);
    EXPECT_DOUBLE_EQ(bom.kzk(c), bom.kz);
  }

  // The fluid in place at standard conditions: a gas close to ideal,
  // p_sc / (R t_sc) = 42.2 mol/m3.
  const double ideal = cmp.p_sc / (8.31447219848633e-05 * cmp.t_sc);
  const int gas = cmp.phase_frac(2) > 0.0 ? 2 : 1;
  EXPECT_NEAR(cmp.phase_molden_sc(gas), ideal, 0.05 * ideal);
}

// ---------------------------------------------------------------------------
// Old level

// The same state at the old level gives the same amounts, densities,
// saturations, porosity and phase pressures as at the iterate.
TEST(CmpTimeOld, SameStateSameProperties) {
  const int c = one_cell(60.0, {2000.0, 1500.0, 4000.0}, false);
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  cmp_time_k();
  cmp_time_n();
  for (int p = 1; p <= 4; ++p) {
    EXPECT_DOUBLE_EQ(cmp.phase_mol_n(p, c), cmp.phase_mol_k(p, c)) << "phase " << p;
    EXPECT_DOUBLE_EQ(cmp.phase_mol_den_n(p, c), cmp.phase_mol_den_k(p, c)) << "phase " << p;
  }
  for (int p = 1; p <= 3; ++p) {
    EXPECT_DOUBLE_EQ(cmp.saturation_n(p, c), cmp.saturation_k(p, c));
    EXPECT_DOUBLE_EQ(cmp.press_phase_n(p, c), cmp.press_phase_k(p, c));
  }
  EXPECT_DOUBLE_EQ(bom.fin(c), bom.fik(c));
  EXPECT_DOUBLE_EQ(bom.fin(c), 0.25 * (1.0 + 1e-5 * (60.0 - 100.0)));
  EXPECT_GT(cmp.press_phase_n(2, c), cmp.press_phase_n(1, c)) << "gas above oil";
  EXPECT_LT(cmp.press_phase_n(3, c), cmp.press_phase_n(1, c)) << "water below oil";
}

// Pseudo-compositional route: the old level keeps the saturation pressure
// of each cell's composition.
TEST(CmpTimeOld, PseudoCompositionalSaturationPressure) {
  cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 1, {}, {}}, 10.0, 10.0, 5.0, 2, "BOM"});
  cmp_grid_case::set_pseudo_fluid();
  auto& cmp = cmp_variables;
  const int c = sha_variables.idv(1);
  cmp.press_phase_n(1, c) = 60.0;
  cmp.temperature_n(c) = 350.0;
  const double amounts[] = {3000.0, 2000.0, 4000.0};
  for (int i = 1; i <= 3; ++i) cmp.mol_i_n(i, c) = amounts[i - 1];
  cmp_time_n();
  Array<double, 1> z(3);
  for (int i = 1; i <= 3; ++i) z(i) = amounts[i - 1] / 9000.0;
  double psat = 0.0;
  pcmp_satpressure(1, 60.0, z, psat);
  EXPECT_DOUBLE_EQ(cmp.sat_pressure(c), psat);
  EXPECT_GT(psat, 0.0);
}

// ---------------------------------------------------------------------------
// Unconverged flashes

// A non-finite iterate (a Newton update gone wrong) leaves the flashes of
// its blocks at their iteration limits: the sweep says so in one line with
// their number and the first block, and goes on; a sound sweep says nothing.
TEST(CmpTimeUnconvergedFlashes, OneWarningLinePerSweep) {
  cmp_grid_case::make_cmp_grid({{"CART", 3, 1, 1, {}, {}}, 10.0, 10.0, 5.0});
  cmp_grid_case::set_fluid();
  auto& cmp = cmp_variables;
  for (int b = 1; b <= 3; ++b) {
    const int c = sha_variables.idv(b);
    cmp.press_phase_k(1, c) = 60.0;
    cmp.temperature_k(c) = 350.0;
    cmp.mol_i_k(1, c) = 2000.0;
    cmp.mol_i_k(2, c) = 1500.0;
    cmp.mol_i_k(3, c) = 4000.0;
  }
  sha_variables.iter = 3;
  testing::internal::CaptureStdout();
  cmp_time_k();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  for (int b : {2, 3}) cmp.press_phase_k(1, sha_variables.idv(b)) = std::nan("");
  testing::internal::CaptureStdout();
  cmp_time_k();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string line =
      " WARNING: 2 flash(es) did not converge at Newton iteration 3; the first in block (2, 1, "
      "1)\n";
  EXPECT_NE(out.find(line), std::string::npos) << out;
  EXPECT_EQ(out.find("WARNING"), out.rfind("WARNING")) << "one line per sweep";
}

// Flashes of the phase-equilibrium package that failed their result check
// over a step attempt: one line with their count and the worst, then the
// count starts again. (A fluid that failed in every block printed a block of
// lines per flash, 67 054 reports in 240 s without simulating a day.)
TEST(CmpTimeFlashProblems, OneLinePerStepAttempt) {
  cmp_grid_case::make_cmp_grid({{"CART", 3, 1, 1, {}, {}}, 10.0, 10.0, 5.0});
  flash::flash_problems = {};
  testing::internal::CaptureStdout();
  cmp_report_flash_problems();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  using Result = flash::FlashProblems::Result;
  for (int b = 1; b <= 3; ++b) {
    flash::FlashProblems one{
        1, 0.5 * b, sha_variables.idv(b), Result::phase_fraction, 2, 0, -0.5 * b, 100.0 + b, 350.0};
    for (int n = 0; n < 1000; ++n) flash::flash_problems.merge(one);
  }
  testing::internal::CaptureStdout();
  cmp_report_flash_problems();
  cmp_report_flash_problems();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " WARNING: 3000 flash(es) gave results outside their ranges at this step attempt; "
            "the worst in block (3, 1, 1) at 1.030000E+02 bar and 3.500000E+02 K: gas phase "
            "fraction -1.5\n");
}

// ---------------------------------------------------------------------------
// Phase fractions outside [0, 1]

// A fraction that leaves [0, 1] by rounding alone is the bound; one further
// out is left as it is and named with its phase.
TEST(CmpPhaseFractions, RoundingIsTheBoundAndBeyondIsReported) {
  struct Case {
    const char* name;
    std::array<double, 3> beta;
    bool in_range;
    std::array<double, 3> kept;  // beta after the check
    int phase;                   // the first fraction outside, when one is
  };
  const double ulp = 2.220446049250313e-16;
  const Case cases[] = {
      {"inside", {0.25, 0.75, 0.0}, true, {0.25, 0.75, 0.0}, 0},
      {"an_ulp_above_one", {1.0 + ulp, 0.0, 0.0}, true, {1.0, 0.0, 0.0}, 0},
      {"rounding_below_zero", {0.4, -1e-13, 0.6}, true, {0.4, 0.0, 0.6}, 0},
      {"negative_water", {0.7, 0.3, -1.25e-3}, false, {0.7, 0.3, -1.25e-3}, 3},
      {"gas_above_one", {-0.2, 1.2, 0.0}, false, {-0.2, 1.2, 0.0}, 1},
      {"not_a_number", {0.5, std::nan(""), 0.5}, false, {0.5, std::nan(""), 0.5}, 2},
  };
  for (const Case& c : cases) {
    Array<double, 1> beta(3);
    for (int p = 1; p <= 3; ++p) beta(p) = c.beta[p - 1];
    int phase = 0;
    double value = 0.0;
    EXPECT_EQ(cmp_phase_fractions_in_range(beta, 3, phase, value), c.in_range) << c.name;
    for (int p = 1; p <= 3; ++p) {
      if (std::isnan(c.kept[p - 1])) continue;
      EXPECT_EQ(beta(p), c.kept[p - 1]) << c.name << " phase " << p;
    }
    if (c.in_range) continue;
    EXPECT_EQ(phase, c.phase) << c.name;
    EXPECT_EQ(std::isnan(value), std::isnan(c.beta[c.phase - 1])) << c.name;
  }
}

// Black-oil cases run on the pseudo-compositional route, and a block of
// undersaturated oil without water holds one liquid phase: its hydrocarbon
// share of the feed, the sum of the two rounded fractions N_i / N, may come
// out an ulp above 1. That is rounding, not a fraction outside [0, 1]: the
// sweep reports nothing. A block whose iterate holds a negative amount of
// water has a water fraction below 0: one warning line per sweep names the
// count, the first block and its fraction and says that Newton goes on, and
// the Newton tests see the count.
TEST(CmpTimeOutOfRangeFractions, RoundingIsSilentAndOneLinePerIteration) {
  cmp_grid_case::make_cmp_grid({{"CART", 3, 1, 1, {}, {}}, 10.0, 10.0, 5.0, 2, "BOM"});
  cmp_grid_case::set_pseudo_fluid();
  auto& cmp = cmp_variables;
  const double p = 190.0;  // bar: oil that holds this much gas is undersaturated
  // Amounts (mol/m3) whose two fractions add up to more than 1 in floating point.
  double oil = 3000.0, gas = 0.0;
  for (double g = 1000.0; g < 1200.0; g += 1e-3) {
    if (oil / (oil + g) + g / (oil + g) > 1.0) {
      gas = g;
      break;
    }
  }
  ASSERT_GT(gas, 0.0);
  {
    Array<double, 1> z(2), x(2), y(2), zf(2);
    z(1) = oil / (oil + gas);
    z(2) = gas / (oil + gas);
    double l = 0.0;
    pcmp_eos(1, p, z, x, y, l, zf);
    ASSERT_EQ(l, 1.0) << "a single liquid phase";
  }
  for (int b = 1; b <= 3; ++b) {
    const int c = sha_variables.idv(b);
    cmp.press_phase_k(1, c) = p;
    cmp.temperature_k(c) = 350.0;
    cmp.mol_i_k(1, c) = oil;
    cmp.mol_i_k(2, c) = gas;
    cmp.mol_i_k(3, c) = 0.0;
  }
  sha_variables.iter = 2;
  testing::internal::CaptureStdout();
  cmp_time_k();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(cmp_out_of_range_fractions_k, 0);
  for (int b = 1; b <= 3; ++b) {
    const int c = sha_variables.idv(b);
    EXPECT_EQ(cmp.saturation_k(1, c), 1.0) << "block " << b;
    EXPECT_LE(cmp.phase_mol_k(1, c), oil + gas) << "block " << b;
  }

  for (int b : {2, 3}) cmp.mol_i_k(3, sha_variables.idv(b)) = -5.0;
  const double water = -5.0 / (oil + gas - 5.0);
  const std::string line =
      " Warning: 2 block(s) with a phase fraction outside [0, 1] at Newton iteration 3; the "
      "first in block (2, 1, 1), water fraction " +
      std::string(trim(ff::edit_es(water, 16, 6))) +
      "; such an iterate is not accepted, and Newton goes on\n";
  sha_variables.iter = 3;
  testing::internal::CaptureStdout();
  cmp_time_k();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, line);
  EXPECT_EQ(cmp_out_of_range_fractions_k, 2);
  EXPECT_LT(cmp.saturation_k(3, sha_variables.idv(2)), 0.0);

  // The next iteration reports again.
  sha_variables.iter = 4;
  testing::internal::CaptureStdout();
  cmp_time_k();
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Warning: 2 block(s) with a phase fraction"), std::string::npos) << out;
  EXPECT_NE(out.find("at Newton iteration 4"), std::string::npos) << out;
}

}  // namespace
}  // namespace fimres
