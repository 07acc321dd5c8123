// Pseudo-compositional fluid of a black-oil case: the tables built from the
// black-oil reference case (formation-volume columns turned back into
// factors, bubble- and dew-point columns equal to the saturated phases'
// compositions), a table with a dissolved-gas-free row and vaporised oil,
// the three branches of the pseudo flash with their material balance, the
// black-oil values the flash's phases hold between rows whatever the oil's
// molecular weight, the saturation pressure, the standard-condition densities with and without a
// rock phase column, and the one-time rule.
#include "compositional/pseudo_compositional.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "compositional/pcmp_dim_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/sections.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"
#include "../test_cases.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;

constexpr double r_un = 8.31447219848633e-05;  // bar m3/(mol K), single-precision 8.314472 * 1e-5

void reset_modules() {
  test_support::reset_all_state();
}

// Sizes the black-oil case on a 1 x 1 x 1 grid (padded 3 x 3 x 3) with oil,
// gas and water and `n_phases` - 3 non-fluid phases.
void size_black_oil_case(int n_phases) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  sha.ni = sha.nj = sha.nk = 3;
  sha.nf = 27;
  sha.nwells = 0;
  sha.denm = 2650.0;      // kg/m3
  sha.mw_rock = 0.06008;  // kg/mol, SiO2
  cmp.numfluidphases = 3;
  cmp.n_phases = n_phases;
  cmp.n_faces = 6;
  pcmp_dim_variables();
}

// The PVT table of cases/blackoil-waterflood (SPE1 after Odeh 1981),
// read by the case reader in FIELD units.
void load_reference_case() {
  reset_modules();
  auto& sha = sha_variables;
  sha.flowmodel = fixed_text("BOM", 20);
  sha.workunits = fixed_text("FIELD", 20);
  sha.consoleprint = fixed_text("NOT", 20);
  sha.nfunit = 1;
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  const fs::path file = test_cases::reference_case("blackoil-waterflood");
  JsonDocument json;
  json.load_file(file.string());
  ASSERT_FALSE(json.failed()) << json.error_message();
  int err = 0;
  testing::internal::CaptureStdout();
  json_pvtmodel(json, err);
  const std::string lines = testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0) << lines;
  size_black_oil_case(4);
}

// A small condensate table in internal units: row 1 has no dissolved gas,
// every row some vaporised oil. Columns hold 1/B as the case reader leaves them.
struct Row {
  double p;   // bar
  double rs;  // sm3/sm3
  double rv;  // sm3/sm3
  double bo, bg, bw;
};

const std::vector<Row> condensate_rows = {{10.0, 0.0, 1e-5, 1.05, 0.1, 1.02},
                                          {50.0, 20.0, 5e-5, 1.10, 0.02, 1.015},
                                          {100.0, 45.0, 1e-4, 1.20, 0.01, 1.01},
                                          {200.0, 100.0, 2e-4, 1.40, 0.005, 1.005}};

void load_table(const std::vector<Row>& rows, int n_phases = 4) {
  reset_modules();
  auto& sha = sha_variables;
  const int n = static_cast<int>(rows.size());
  sha.nfunit = 1;
  sha.npvt.allocate(1);
  sha.npvt(1) = n;
  for (auto* t : {&sha.vpr, &sha.vrs, &sha.vrv, &sha.vbo, &sha.vbg, &sha.vbw}) t->allocate(1, n);
  for (int r = 1; r <= n; ++r) {
    const Row& row = rows[static_cast<std::size_t>(r - 1)];
    sha.vpr(1, r) = row.p;
    sha.vrs(1, r) = row.rs;
    sha.vrv(1, r) = row.rv;
    sha.vbo(1, r) = 1.0 / row.bo;
    sha.vbg(1, r) = 1.0 / row.bg;
    sha.vbw(1, r) = 1.0 / row.bw;
  }
  for (auto* t : {&sha.dosc, &sha.dgsc, &sha.dwsc}) t->allocate(1);
  sha.dosc(1) = 800.0;  // kg/m3
  sha.dgsc(1) = 0.9;
  sha.dwsc(1) = 1000.0;
  sha.mw_oil = 0.2;  // kg/mol
  sha.mw_gas = 0.02;
  sha.mw_wat = 0.018;
  size_black_oil_case(n_phases);
}

Array<double, 1> values(const std::vector<double>& v) {
  Array<double, 1> a(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
  return a;
}

TEST(PcmpTables, ReferenceCaseFactorsAndSaturatedCompositions) {
  load_reference_case();
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const int n = sha.npvt(1);
  ASSERT_EQ(n, 10);
  const Array<double, 2> bo = sha.vbo, bg = sha.vbg, bw = sha.vbw;  // 1/B as read

  pcmp_pvt();

  const double rho_o = sha.dosc(1) / sha.mw_oil;
  const double rho_g = sha.dgsc(1) / sha.mw_gas;
  const double rho_w = sha.dwsc(1) / sha.mw_wat;
  for (int r = 1; r <= n; ++r) {
    EXPECT_DOUBLE_EQ(sha.vbo(1, r), 1.0 / bo(1, r));
    EXPECT_DOUBLE_EQ(sha.vbg(1, r), 1.0 / bg(1, r));
    EXPECT_DOUBLE_EQ(sha.vbw(1, r), 1.0 / bw(1, r));
    // The b factors the flash reads stay as read.
    EXPECT_EQ(cmp.v_oil_b(1, r), bo(1, r));
    EXPECT_EQ(cmp.v_gas_b(1, r), bg(1, r));
    // A black-oil unit has no vaporised oil: the gas is pure GAS.
    EXPECT_EQ(cmp.v_y_gas(1, r), 1.0);
    EXPECT_NEAR(cmp.vz_oilcomp(1, r), cmp.v_x_oil(1, r), 1e-12);
    EXPECT_NEAR(cmp.vz_gascomp(1, r), cmp.v_y_gas(1, r), 1e-12);
    // Oil density: stock-tank oil plus dissolved gas over Bo (moles of the phase).
    const double rs = sha.vrs(1, r) * rho_g / rho_o;
    const double x_o = 1.0 / (1.0 + rs);
    EXPECT_DOUBLE_EQ(cmp.v_x_oil(1, r), x_o);
    const double mw_oil = x_o * sha.mw_oil + (1.0 - x_o) * sha.mw_gas;
    EXPECT_NEAR(cmp.v_oil_mol_den(1, r),
                (sha.dosc(1) + sha.vrs(1, r) * sha.dgsc(1)) * bo(1, r) / mw_oil,
                1e-9 * cmp.v_oil_mol_den(1, r));
    EXPECT_DOUBLE_EQ(cmp.v_wat_mol_den(1, r), rho_w * bw(1, r));
    EXPECT_NEAR(cmp.vzfactorgas(1, r), sha.vpr(1, r) / (cmp.v_gas_mol_den(1, r) * r_un * 350.0),
                1e-12 * cmp.vzfactorgas(1, r));
  }
  // Standard-condition densities of oil, gas, water, and the rock's.
  EXPECT_DOUBLE_EQ(cmp.phase_mol_den_sc(1, 1), rho_o);
  EXPECT_DOUBLE_EQ(cmp.phase_mol_den_sc(1, 2), rho_g);
  EXPECT_DOUBLE_EQ(cmp.phase_mol_den_sc(1, 3), rho_w);
  EXPECT_DOUBLE_EQ(cmp.phase_mol_den_sc(1, 4), 2650.0 / 0.06008);
  EXPECT_DOUBLE_EQ(cmp.phase_molden_sc(2), rho_g);
}

// The table's bubble- and dew-point columns stay the saturated compositions
// when a row has no dissolved gas (where the equilibrium ratio of GAS is not
// defined) and the gas carries oil.
TEST(PcmpTables, RowWithoutDissolvedGasKeepsEveryRowExact) {
  load_table(condensate_rows);
  pcmp_pvt();
  const auto& cmp = cmp_variables;
  EXPECT_EQ(cmp.v_x_oil(1, 1), 1.0);
  for (int r = 1; r <= 4; ++r) {
    EXPECT_NEAR(cmp.vz_oilcomp(1, r), cmp.v_x_oil(1, r), 1e-12);
    EXPECT_NEAR(cmp.vz_gascomp(1, r), cmp.v_y_gas(1, r), 1e-12);
    EXPECT_TRUE(std::isfinite(cmp.vzfactoroil(1, r)));
    EXPECT_LT(cmp.v_y_gas(1, r), 1.0);
  }
}

TEST(PcmpTables, NoRockColumnWithoutANonFluidPhase) {
  load_table(condensate_rows, /*n_phases=*/3);
  EXPECT_NO_THROW(pcmp_pvt());
  EXPECT_EQ(cmp_variables.phase_mol_den_sc.size(2), 3);
  EXPECT_DOUBLE_EQ(cmp_variables.phase_mol_den_sc(1, 1), 800.0 / 0.2);
}

TEST(PcmpTables, SecondBuildStopsTheRun) {
  load_table(condensate_rows);
  pcmp_pvt();
  testing::internal::CaptureStdout();
  EXPECT_THROW(pcmp_pvt(), RunStopped);
  testing::internal::GetCapturedStdout();
}

// ---- Pseudo flash -----------------------------------------------------------

// Saturated compositions of the condensate table at 50 bar (row 2).
struct Saturated {
  double x1, y2;
};

Saturated row_two() {
  return {cmp_variables.v_x_oil(1, 2), cmp_variables.v_y_gas(1, 2)};
}

// A liquid keeps the density of its bubble point: the pressure at which the
// table's Rs, linear in pressure, is the liquid's own ratio of gas to oil.
// z_1 = 0.9 holds 1/9 mol of GAS per mol of OIL, Rs = (1/9) / 0.01125 =
// 9.877 sm3/sm3 with the standard-condition molar densities 4000 (oil) and
// 45 mol/m3 (gas): between rows 1 (Rs 0, 10 bar) and 2 (Rs 20, 50 bar).
TEST(PcmpFlash, UndersaturatedLiquidKeepsTheDensityOfItsBubblePoint) {
  load_table(condensate_rows);
  pcmp_pvt();
  const Array<double, 1> z = values({0.9, 0.1});
  Array<double, 1> x(2), y(2), zp(3);
  double l = -1.0;
  pcmp_eos(1, 50.0, z, x, y, l, zp);
  EXPECT_EQ(l, 1.0);
  EXPECT_EQ(x(1), 0.9);
  EXPECT_EQ(y(2), 0.1);
  const double rs = (0.1 / 0.9) / (45.0 / 4000.0);  // sm3/sm3
  const double w = rs / 20.0;
  const double p_bubble = 10.0 + w * 40.0;
  const double b_oil = 1.0 / 1.05 + w * (1.0 / 1.10 - 1.0 / 1.05);
  const double density = b_oil * 4000.0 / 0.9;  // mol/m3: its stock-tank oil over its OIL fraction
  EXPECT_NEAR(mol_den_mixture(50.0, 350.0, zp(1)), density, 1e-12 * density);
  EXPECT_EQ(zp(2), zp(1));
  double psat = 0.0;
  pcmp_satpressure(1, 50.0, values({0.45, 0.05, 0.5}), psat);  // water ignored
  EXPECT_NEAR(psat, p_bubble, 1e-12);
}

// A vapour takes the compressibility factor of its dew point, where the
// table's Rv is its own ratio of oil to gas: 1e-3/0.999 mol of OIL per mol
// of GAS, Rv = 1.126e-5 sm3/sm3, between rows 1 (1e-5) and 2 (5e-5).
TEST(PcmpFlash, VapourTakesItsDewPointFactor) {
  load_table(condensate_rows);
  pcmp_pvt();
  const Array<double, 1> z = values({0.001, 0.999});
  Array<double, 1> x(2), y(2), zp(3);
  double l = -1.0;
  pcmp_eos(1, 50.0, z, x, y, l, zp);
  EXPECT_EQ(l, 0.0);
  EXPECT_EQ(x(2), 0.999);
  EXPECT_EQ(y(2), 0.999);
  const double rv = (0.001 / 0.999) * (45.0 / 4000.0);  // sm3/sm3
  const double w = (rv - 1e-5) / 4e-5;
  const double p_dew = 10.0 + w * 40.0;
  const double b_gas = 1.0 / 0.1 + w * (1.0 / 0.02 - 1.0 / 0.1);
  const double dew_density = b_gas * 45.0 / 0.999;  // mol/m3
  EXPECT_NEAR(zp(2), p_dew / (dew_density * r_un * 350.0), 1e-12 * zp(2));
  EXPECT_EQ(zp(1), zp(2));
  double psat = 0.0;
  pcmp_satpressure(1, 50.0, z, psat);
  EXPECT_NEAR(psat, p_dew, 1e-12);
  EXPECT_GT(psat, 10.0);
  EXPECT_LT(psat, 50.0);
}

// The flash reads the table as the black-oil equations read it: Rs, Rv,
// 1/Bo and 1/Bg linear in pressure between rows. At pressures between rows
// the phases it returns hold, in surface volumes, the table's Rs and Rv at
// that pressure, and weigh (dosc + Rs dgsc)/Bo and (dgsc + Rv dosc)/Bg per
// volume; a liquid whose bubble point lies between rows has that point's Rs
// and b factor. None of it depends on the molecular weight of the oil
// pseudo-component, which no black-oil table holds. (A composition linear
// between rows, as the tables were read before, misses Rs in the middle of
// the 100 .. 200 bar interval by 2.4, 6.5 and 11.6 % at 0.05, 0.2 and
// 1 kg/mol.)
struct BlackOilReadingCase {
  double mw_oil;  // kg/mol
  double p;       // bar, between rows
};

class PcmpFlashReading : public testing::TestWithParam<BlackOilReadingCase> {};

TEST_P(PcmpFlashReading, PhasesHoldTheBlackOilValuesBetweenRows) {
  const BlackOilReadingCase& tc = GetParam();
  load_table(condensate_rows);
  sha_variables.mw_oil = tc.mw_oil;
  cmp_variables.mww(1, 1) = tc.mw_oil;
  pcmp_pvt();
  const double dosc = 800.0, dgsc = 0.9;    // kg/m3
  const double mw_gas = 0.02;               // kg/mol
  const double rho_o = dosc / tc.mw_oil;    // mol/m3 at standard conditions
  const double rho_g = dgsc / mw_gas;
  const double t = 350.0;                   // K

  // The black-oil values: linear between rows in Rs, Rv, 1/Bo, 1/Bg.
  std::vector<double> p_rows, rs_rows, rv_rows, b_oil_rows, b_gas_rows;
  for (const Row& row : condensate_rows) {
    p_rows.push_back(row.p);
    rs_rows.push_back(row.rs);
    rv_rows.push_back(row.rv);
    b_oil_rows.push_back(1.0 / row.bo);
    b_gas_rows.push_back(1.0 / row.bg);
  }
  auto at = [&](double p, const std::vector<double>& column) {
    int idx = 0;
    double y = 0.0;
    linear_interpolation(p, 4, std::span<const double>(p_rows), std::span<const double>(column), 0,
                         idx, y);
    return y;
  };

  // Two phases at p: 0.1 OIL lies between the gas's and the oil's share in
  // every case.
  Array<double, 1> x(2), y(2), zp(3);
  double l = -1.0;
  pcmp_eos(1, tc.p, values({0.1, 0.9}), x, y, l, zp);
  ASSERT_GT(l, 0.0);
  ASSERT_LT(l, 1.0);
  const double rs = at(tc.p, rs_rows), rv = at(tc.p, rv_rows);
  EXPECT_NEAR(x(2) / x(1) * rho_o / rho_g, rs, 1e-12 * rs);
  EXPECT_NEAR(y(1) / y(2) * rho_g / rho_o, rv, 1e-12 * rv);
  const double oil_mass = mol_den_mixture(tc.p, t, zp(1)) * (x(1) * tc.mw_oil + x(2) * mw_gas);
  const double gas_mass = mol_den_mixture(tc.p, t, zp(2)) * (y(1) * tc.mw_oil + y(2) * mw_gas);
  const double oil_expected = (dosc + rs * dgsc) * at(tc.p, b_oil_rows);  // kg/m3
  const double gas_expected = (dgsc + rv * dosc) * at(tc.p, b_gas_rows);
  EXPECT_NEAR(oil_mass, oil_expected, 1e-12 * oil_expected);
  EXPECT_NEAR(gas_mass, gas_expected, 1e-12 * gas_expected);

  // The oil saturated at p, compressed to twice p: a liquid whose bubble
  // point is p, of the oil's density there.
  const Array<double, 1> oil = values({x(1), x(2)});
  pcmp_eos(1, 2.0 * tc.p, oil, x, y, l, zp);
  EXPECT_EQ(l, 1.0);
  const double liquid_mass =
      mol_den_mixture(2.0 * tc.p, t, zp(1)) * (oil(1) * tc.mw_oil + oil(2) * mw_gas);
  EXPECT_NEAR(liquid_mass, oil_expected, 1e-12 * oil_expected);
  double psat = 0.0;
  pcmp_satpressure(1, 2.0 * tc.p, oil, psat);
  EXPECT_NEAR(psat, tc.p, 1e-12 * tc.p);
}

const BlackOilReadingCase reading_cases[] = {
    {0.2, 30.0}, {0.2, 75.0}, {0.2, 150.0}, {0.05, 150.0}, {1.0, 150.0}, {1.0, 30.0},
};

INSTANTIATE_TEST_SUITE_P(MolecularWeightsAndPressures, PcmpFlashReading,
                         testing::ValuesIn(reading_cases));

TEST(PcmpFlash, TwoPhaseSplitClosesTheBalance) {
  load_table(condensate_rows);
  pcmp_pvt();
  const auto& cmp = cmp_variables;
  const Array<double, 1> z = values({0.5, 0.5});
  Array<double, 1> x(2), y(2), zp(3);
  double l = -1.0;
  pcmp_eos(1, 50.0, z, x, y, l, zp);
  const Saturated s = row_two();
  EXPECT_GT(l, 0.0);
  EXPECT_LT(l, 1.0);
  EXPECT_DOUBLE_EQ(x(1), s.x1);
  EXPECT_DOUBLE_EQ(y(2), s.y2);
  for (int i = 1; i <= 2; ++i) EXPECT_NEAR(l * x(i) + (1.0 - l) * y(i), z(i), 1e-12);
  EXPECT_DOUBLE_EQ(zp(1), cmp.vzfactoroil(1, 2));
  EXPECT_DOUBLE_EQ(zp(2), cmp.vzfactorgas(1, 2));
  double psat = 0.0;
  pcmp_satpressure(1, 50.0, z, psat);
  EXPECT_EQ(psat, 50.0);
}

// Above the last row (200 bar) the phases are the last row's: its saturated
// compositions and its densities, as the black-oil equations hold its
// formation volume factors and ratios. The compressibility factors grow in
// proportion to the pressure. The oil of a mixture with more gas than the
// last row's oil holds, and the liquid just short of it, have that one
// density, so a block passing between the two keeps its volume (held
// factors instead gave the two-phase oil 2.5 times the liquid's density at
// 500 bar).
TEST(PcmpFlash, PressureBeyondTheTableTakesTheLastRow) {
  load_table(condensate_rows);
  pcmp_pvt();
  const auto& cmp = cmp_variables;
  const double p = 500.0;  // bar
  const double t = 350.0;  // K, the pseudo fluid's temperature
  const Array<double, 1> z = values({0.3, 0.7});  // more gas than the last row's oil holds
  Array<double, 1> x(2), y(2), zp(3);
  double l = -1.0;
  pcmp_eos(1, p, z, x, y, l, zp);
  EXPECT_LT(l, 1.0);
  EXPECT_DOUBLE_EQ(x(1), cmp.v_x_oil(1, 4));
  EXPECT_DOUBLE_EQ(y(2), cmp.v_y_gas(1, 4));
  EXPECT_NEAR(mol_den_mixture(p, t, zp(1)), cmp.v_oil_mol_den(1, 4), 1e-9 * cmp.v_oil_mol_den(1, 4));
  EXPECT_NEAR(mol_den_mixture(p, t, zp(2)), cmp.v_gas_mol_den(1, 4), 1e-9 * cmp.v_gas_mol_den(1, 4));

  const double oil_two_phase = mol_den_mixture(p, t, zp(1));
  const Array<double, 1> liquid = values({cmp.v_x_oil(1, 4) * (1.0 + 1e-12),
                                          1.0 - cmp.v_x_oil(1, 4) * (1.0 + 1e-12)});
  pcmp_eos(1, p, liquid, x, y, l, zp);
  EXPECT_EQ(l, 1.0);
  EXPECT_NEAR(mol_den_mixture(p, t, zp(1)), oil_two_phase, 1e-9 * oil_two_phase);
}

// Through the dispatcher: the hydrocarbons split by the pseudo flash and a
// water phase whose molar density is the table's (vbw holds Bw by then).
TEST(PcmpFlash, DispatcherAddsTheWaterPhaseOfTheTable) {
  load_table(condensate_rows);
  pcmp_pvt();
  auto& cmp = cmp_variables;
  cmp.eosmodel = "PCMP";
  cmp.eosversion = fixed_text("1", 20);
  const Array<double, 1> feed = values({0.25, 0.25, 0.5});
  Array<double, 2> mol_frac;
  Array<double, 1> frac(3), zp(3), h(3);
  double t = 350.0, enthalpy = 0.0;
  EXPECT_TRUE(cmp_eos(1, 50.0, t, enthalpy, feed, mol_frac, frac, zp, h, "IST"));
  EXPECT_EQ(frac(3), 0.5);
  EXPECT_NEAR(frac(1) + frac(2), 0.5, 1e-15);
  EXPECT_DOUBLE_EQ(frac(1), 0.5 * cmp.l_mol);
  EXPECT_DOUBLE_EQ(mol_frac(1, 1), cmp.v_x_oil(1, 2));
  EXPECT_DOUBLE_EQ(mol_den_mixture(50.0, t, zp(3)), cmp.v_wat_mol_den(1, 2));
  EXPECT_DOUBLE_EQ(zp(1), cmp.vzfactoroil(1, 2));
}

}  // namespace
}  // namespace fimres
