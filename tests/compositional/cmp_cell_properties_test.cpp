// Properties of the cell under evaluation: a two-phase C1/nC4 cell with
// water checked quantity by quantity against the routines it is built from
// (flash, density, molar mass, viscosity, porosity, rock-fluid functions),
// the warm-start rules of the flash options, and the table viscosities of
// the pseudo-compositional route (which abscissa and which column, the water
// at the water pressure).
#include "compositional/cmp_cell_properties.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <span>
#include <string>

#include "blackoil/bom_variables.hpp"
#include "cmp_grid_case.hpp"
#include "compositional/blackoil_tables.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/pseudo_compositional.hpp"
#include "compositional/rock_fluid.hpp"
#include "compositional/viscosity.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_variables.hpp"

namespace fimres {
namespace {

constexpr double r_un = 8.31447219848633e-05;  // bar m3/(mol K)

std::span<const double> column(const Array<double, 2>& a, int col) {
  return {&a(1, col), static_cast<std::size_t>(a.size(1))};
}

// Working values of the one block of a 10 x 10 x 5 m grid: oil pressure,
// amounts (mol/m3; water last) and temperature.
int load_cell(double p_oil, std::array<double, 3> amounts, double temperature) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int c = sha.idv(1);
  sha.id = c;
  cmp.pressure(1) = p_oil;
  for (int i = 1; i <= 3; ++i) cmp.mol_i(i) = amounts[i - 1];
  cmp.temperature = temperature;
  return c;
}

class CmpCellProperties : public testing::Test {
 protected:
  static constexpr double p_oil = 60.0;    // bar
  static constexpr double t = 350.0;       // K
  static constexpr double total = 7500.0;  // mol/m3
  int c = 0;

  void SetUp() override {
    cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 1, {}, {}}, 10.0, 10.0, 5.0});
    cmp_grid_case::set_fluid();
    c = load_cell(p_oil, {2000.0, 1500.0, 4000.0}, t);
    cmp_properties_block();
  }
};

TEST_F(CmpCellProperties, FlashAndPhaseAmounts) {
  const auto& cmp = cmp_variables;
  EXPECT_GT(cmp.phase_frac(1), 0.0) << "an oil phase";
  EXPECT_GT(cmp.phase_frac(2), 0.0) << "a gas phase";
  EXPECT_DOUBLE_EQ(cmp.phase_frac(3), 4000.0 / total);
  EXPECT_DOUBLE_EQ(cmp.z_comp(1), 2000.0 / total);
  EXPECT_DOUBLE_EQ(cmp.z_comp(3), 4000.0 / total);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_DOUBLE_EQ(cmp.phase_mol(p), total * cmp.phase_frac(p));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(cmp.mol_frac(i, p), cmp.molar_fractions(i, p));
  }
  // The same split as a flash of the overall composition.
  Array<double, 2> x;
  Array<double, 1> beta(3), z(3), h(3);
  double temperature = t, enthalpy = 0.0;
  cmp_eos(1, p_oil, temperature, enthalpy, cmp.z_comp, x, beta, z, h, "IST");
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(cmp.phase_frac(p), beta(p));
    EXPECT_EQ(cmp.zj_comp(p), z(p));
  }
}

TEST_F(CmpCellProperties, DensitiesGradientsAndViscositiesAtTheOilPressure) {
  const auto& cmp = cmp_variables;
  for (int p = 1; p <= 3; ++p) {
    EXPECT_DOUBLE_EQ(cmp.phase_mol_den(p), p_oil / (cmp.zj_comp(p) * r_un * t)) << "phase " << p;
    double mw = 0.0;
    for (int i = 1; i <= 3; ++i) mw += cmp.mol_frac(i, p) * cmp.mww(1, i);
    EXPECT_DOUBLE_EQ(cmp.phase_mw(p), mw);
    const double rho = cmp.phase_mol_den(p) * cmp.phase_mw(p);  // kg/m3
    EXPECT_DOUBLE_EQ(cmp.phase_gradient(p), rho * cmp_grid_case::gravity * 1e-5);
    double mu = 0.0;
    cmp_viscosity(1, p, p_oil, t, rho, column(cmp.mol_frac, p), mu);
    EXPECT_EQ(cmp.phase_visc(p), mu);
    EXPECT_GT(mu, 0.0);
  }
  // The rock phase.
  EXPECT_EQ(cmp.phase_mol_den(4), sha_variables.rock_mol_den);
  EXPECT_EQ(cmp.phase_mol(4), sha_variables.mol_rock(c));
}

TEST_F(CmpCellProperties, SaturationsFromFluidVolumesOnly) {
  const auto& cmp = cmp_variables;
  double volume = 0.0;
  for (int p = 1; p <= 3; ++p) volume += cmp.phase_mol(p) / cmp.phase_mol_den(p);
  double sum = 0.0;
  for (int p = 1; p <= 3; ++p) {
    EXPECT_DOUBLE_EQ(cmp.saturation(p), cmp.phase_mol(p) / cmp.phase_mol_den(p) / volume);
    EXPECT_GT(cmp.saturation(p), 0.0);
    sum += cmp.saturation(p);
  }
  EXPECT_NEAR(sum, 1.0, 1e-15);
}

TEST_F(CmpCellProperties, RockRelativePermeabilitiesAndPhasePressures) {
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const auto& sha = sha_variables;
  EXPECT_DOUBLE_EQ(bom.fi, sha.fib(c) * (1.0 + 1e-5 * (p_oil - 100.0)));
  EXPECT_EQ(bom.kx, sha.kxb(c));
  EXPECT_EQ(bom.ky, sha.kyb(c));
  EXPECT_EQ(bom.kz, sha.kzb(c));

  std::array<double, 3> kr{};
  std::array<double, 2> pc{};
  cmp_relative_permeability(1, p_oil, t, cmp.molar_fractions,
                            std::span<const double>(cmp.saturation.data(), 3),
                            std::span<const double>(cmp.phase_mol_den.data(), 4), kr, pc);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(cmp.relative_perm(p), kr[p - 1]) << "phase " << p;
    EXPECT_DOUBLE_EQ(cmp.mobility(p), kr[p - 1] / cmp.phase_visc(p));
  }
  EXPECT_EQ(cmp.capillarypressures(1), pc[0]);
  EXPECT_EQ(cmp.capillarypressures(2), pc[1]);
  EXPECT_GT(pc[0], 0.0);
  EXPECT_GT(pc[1], 0.0);
  EXPECT_EQ(cmp.pressure(1), p_oil);
  EXPECT_EQ(cmp.pressure(2), p_oil + pc[0]);
  EXPECT_EQ(cmp.pressure(3), p_oil - pc[1]);
  // No species model: nothing is generated.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(cmp.gen_comp_rate(i), 0.0);
}

// ---------------------------------------------------------------------------
// Warm start of the flash

struct WarmStartCase {
  const char* name;
  bool saveflashdata;
  int stored_phases;  // numberofphases_k of the cell
  int iter;           // Newton iteration; countertosaveflashdata is 3
  bool fullflash;     // expected options afterwards
  int nphases;        // 9: left as it was
  bool stored_data;   // K-values and phase fractions copied
};

void PrintTo(const WarmStartCase& c, std::ostream* os) {
  *os << c.name;
}

const WarmStartCase warm_start_cases[] = {
    {"not_saved_left_alone", false, 1, 5, true, 9, false},
    {"single_phase_from_the_first_iteration", true, 1, 1, false, 1, false},
    {"two_phases_before_the_counter", true, 2, 3, true, 9, false},
    {"two_phases_past_the_counter", true, 2, 4, false, 2, true},
    {"three_phases_past_the_counter", true, 3, 7, false, 3, true},
};

class CmpCellWarmStart : public testing::TestWithParam<WarmStartCase> {};

TEST_P(CmpCellWarmStart, OptionsFromTheStoredFlash) {
  const WarmStartCase& wc = GetParam();
  cmp_grid_case::make_cmp_grid(
      {{"CART", 1, 1, 1, {}, {}}, 10.0, 10.0, 5.0, 2, "CMP", /*saveflashdata=*/true});
  auto& cmp = cmp_variables;
  const int c = sha_variables.idv(1);
  cmp.saveflashdata = wc.saveflashdata;
  cmp.countertosaveflashdata = 3;
  sha_variables.iter = wc.iter;
  cmp.numberofphases_k(c) = wc.stored_phases;
  cmp.phase_fraction_k(1, c) = 0.3;
  cmp.phase_fraction_k(2, c) = 0.6;
  ASSERT_EQ(cmp.kvalue1_k.size(1), 2) << "hydrocarbons only without water in the flash";
  for (int i = 1; i <= 2; ++i) {
    cmp.kvalue1_k(i, c) = 2.0 * i;
    cmp.kvalue2_k(i, c) = 5.0 * i;
  }
  auto& options = flash_variables::state.oilmixture.options;
  options.fullflash = true;
  options.nphases = 9;
  options.beta = {-1.0, -1.0};

  cmp_flash_warm_start(c);

  EXPECT_EQ(options.fullflash, wc.fullflash);
  EXPECT_EQ(options.nphases, wc.nphases);
  if (wc.stored_data) {
    EXPECT_EQ(options.beta[0], 0.3);
    EXPECT_EQ(options.beta[1], 0.6);
    ASSERT_EQ(options.kvalue1.size(), 2u);
    ASSERT_EQ(options.kvalue2.size(), 2u);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(options.kvalue1(i), 2.0 * i);
      EXPECT_EQ(options.kvalue2(i), 5.0 * i);
    }
  } else {
    EXPECT_EQ(options.beta[0], -1.0);
    EXPECT_FALSE(options.kvalue1.allocated());
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, CmpCellWarmStart, testing::ValuesIn(warm_start_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the warm start set, the next flash is a full one again.
TEST(CmpCellWarmStartReset, FullFlashAfterTheCall) {
  cmp_grid_case::make_cmp_grid(
      {{"CART", 1, 1, 1, {}, {}}, 10.0, 10.0, 5.0, 2, "CMP", /*saveflashdata=*/true});
  cmp_grid_case::set_fluid();
  const int c = load_cell(60.0, {2000.0, 1500.0, 4000.0}, 350.0);
  cmp_variables.numberofphases_k(c) = 1;
  auto& options = flash_variables::state.oilmixture.options;
  cmp_flash_warm_start(c);
  ASSERT_FALSE(options.fullflash);
  cmp_properties_block();
  EXPECT_TRUE(options.fullflash);
  EXPECT_EQ(options.nphases, 1);
}

// ---------------------------------------------------------------------------
// Pseudo-compositional route: oil and gas viscosities from the black-oil table

struct TableViscosityCase {
  const char* name;
  double zh_oil;  // OIL fraction of the hydrocarbons
  double p_oil;   // bar; 0: at the mixture's saturation pressure
  double l_mol;   // expected liquid fraction of the flash
  enum { oil_pressure, saturation_pressure } abscissa;
};

void PrintTo(const TableViscosityCase& c, std::ostream* os) {
  *os << c.name;
}

// The saturated liquid holds 0.47 .. 1 OIL over 200 .. 10 bar, the saturated
// vapour 0.991 .. 0.9991 GAS (condensate table of cmp_grid_case.hpp). A
// mixture left one-phase above its saturation pressure is read at that
// pressure (its bubble or dew point), as the black-oil equations read
// undersaturated oil at its bubble point; at the bubble point itself the two
// readings are one.
const TableViscosityCase table_cases[] = {
    {"two_phases_at_the_oil_pressure", 0.5, 50.0, -1.0, TableViscosityCase::oil_pressure},
    {"undersaturated_liquid_at_its_bubble_point", 0.7, 150.0, 1.0,
     TableViscosityCase::saturation_pressure},
    {"mixture_at_its_bubble_point", 0.7, 0.0, 1.0, TableViscosityCase::oil_pressure},
    {"undersaturated_vapour_at_its_dew_point", 0.001, 100.0, 0.0,
     TableViscosityCase::saturation_pressure},
};

class CmpCellTableViscosities : public testing::TestWithParam<TableViscosityCase> {};

TEST_P(CmpCellTableViscosities, ReadAtTheirPressure) {
  const TableViscosityCase& tc = GetParam();
  cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 1, {}, {}}, 10.0, 10.0, 5.0, 2, "BOM"});
  cmp_grid_case::set_pseudo_fluid();
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const double hydrocarbons = 3000.0;  // mol/m3
  const std::array<double, 3> amounts = {tc.zh_oil * hydrocarbons, (1.0 - tc.zh_oil) * hydrocarbons,
                                         1000.0};
  Array<double, 1> z(3);
  for (int i = 1; i <= 3; ++i) z(i) = amounts[i - 1] / 4000.0;
  double p_oil = tc.p_oil;
  if (p_oil == 0.0) {
    pcmp_satpressure(1, 200.0, z, p_oil);
    ASSERT_GT(p_oil, 50.0);
    ASSERT_LT(p_oil, 100.0);
  }
  load_cell(p_oil, amounts, 350.0);

  cmp_properties_block();

  // At the bubble point itself the flash may find the last trace of gas by
  // rounding: one phase or two, the table is read at that one pressure.
  if (tc.l_mol >= 0.0 && tc.p_oil == 0.0) {
    ASSERT_NEAR(cmp.l_mol, tc.l_mol, 1e-12);
  } else if (tc.l_mol >= 0.0) {
    ASSERT_EQ(cmp.l_mol, tc.l_mol);
  }
  double p = p_oil;
  if (tc.abscissa == TableViscosityCase::saturation_pressure) {
    pcmp_satpressure(1, p_oil, z, p);
    EXPECT_LT(p, p_oil - 1.0) << "the case must tell the pressures apart";
  }
  int idx = 0;
  double uo = 0.0, ug = 0.0, uw = 0.0, uw_at_oil = 0.0;
  linear_interpolation(p, 4, table_row(sha.vpr, 1), table_row(sha.vuo, 1), 0, idx, uo);
  linear_interpolation(p, 4, table_row(sha.vpr, 1), table_row(sha.vug, 1), 0, idx, ug);
  EXPECT_NEAR(cmp.phase_visc(1), uo, 1e-15 * uo);
  EXPECT_NEAR(cmp.phase_visc(2), ug, 1e-15 * ug);

  // Water at the water pressure, below the oil pressure by Pcow.
  ASSERT_GT(cmp.capillarypressures(2), 0.0);
  uw_int(1, cmp.pressure(3), uw, "LINEAR");
  uw_int(1, p_oil, uw_at_oil, "LINEAR");
  EXPECT_EQ(cmp.phase_visc(3), uw);
  EXPECT_NE(uw, uw_at_oil);
}

INSTANTIATE_TEST_SUITE_P(Cases, CmpCellTableViscosities, testing::ValuesIn(table_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fimres
