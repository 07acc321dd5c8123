// Well totals of an accepted step: perforation rates summed per well number
// as magnitudes, cumulatives over the step, stream compositions, the
// bottom-hole values, and the standard-condition flash of the well stream
// (densities, API gravities, viscosities).
#include "compositional/cmp_well_totals.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cmp_grid_case.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"

namespace fimres {
namespace {

constexpr int nnoc = 2;  // methane, n-butane, then water
constexpr int ncomp = nnoc + 1;
constexpr int nfp = 3;
constexpr int nwells = 4;
constexpr double dt = 86400.0;  // s

// One perforation's rates, as the operating constraints leave them
// (positive into the reservoir).
struct PerforationRates {
  double comp[ncomp];           // mol/s
  double perphase[ncomp][nfp];  // mol/s, component by phase
  double sc[nfp];               // m3/s at standard conditions
  double rc[nfp];               // m3/s at reservoir conditions
};

// A 3 x 2 x 1 grid with the methane / n-butane / water fluid and result
// arrays for wells 1..4 (cumulatives of 10 everywhere, bottom-hole values
// of an earlier interval). Current wells: number 3 perforating cells of
// blocks 1 and 2, number 1 perforating block 4.
void set_up() {
  cmp_grid_case::make_cmp_grid({{"CART", 3, 2, 1, {}, {}}, 10.0, 10.0, 5.0, nnoc});
  cmp_grid_case::set_fluid();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  sha.nwells = nwells;
  sha.dt = dt;
  sha.consoleprint = fixed_text("NOT", 20);
  for (auto* a : {&cmp.bhfp, &cmp.bhft}) a->allocate(nwells);
  for (auto* a : {&cmp.cm_well_rate, &cmp.cm_well_ac}) a->allocate(nwells, ncomp);
  for (auto* a : {&cmp.ph_sc_well_rate, &cmp.ph_sc_well_ac, &cmp.ph_rc_well_rate,
                  &cmp.ph_rc_well_ac, &cmp.api, &cmp.ph_visc_sc, &cmp.ph_massden_sc}) {
    a->allocate(nwells, nfp);
  }
  for (auto* a : {&cmp.cmperph_well_rate, &cmp.stream_comp}) a->allocate(nwells, ncomp, nfp);
  cmp.cm_well_ac.fill(10.0);
  cmp.ph_sc_well_ac.fill(10.0);
  cmp.ph_rc_well_ac.fill(10.0);
  cmp.bhfp.fill(77.0);
  cmp.bhft.fill(333.0);
  // Values of an earlier step that must not survive.
  for (auto* a : {&cmp.cm_well_rate, &cmp.ph_sc_well_rate, &cmp.ph_rc_well_rate, &cmp.api,
                  &cmp.ph_visc_sc, &cmp.ph_massden_sc}) {
    a->fill(5.0);
  }
  cmp.cmperph_well_rate.fill(5.0);
  cmp.stream_comp.fill(0.5);

  sha.nw = 2;
  sha.well.allocate(2);
  sha.nbpw.allocate(2);
  sha.idbp.allocate(2, 2);
  sha.well(1) = 3;
  sha.nbpw(1) = 2;
  sha.idbp(1, 1) = sha.idv(1);
  sha.idbp(1, 2) = sha.idv(2);
  sha.well(2) = 1;
  sha.nbpw(2) = 1;
  sha.idbp(2, 1) = sha.idv(4);
  cmp.pwfk.allocate(2);
  cmp.twfk.allocate(2);
  cmp.pwfk(1) = 120.0;  // bar
  cmp.pwfk(2) = 180.0;
  cmp.twfk(1) = 350.0;  // K
  cmp.twfk(2) = 300.0;
}

void set_rates(int cell, const PerforationRates& r) {
  auto& cmp = cmp_variables;
  for (int k = 1; k <= ncomp; ++k) {
    cmp.mol_comp_rate_k(k, cell) = r.comp[k - 1];
    for (int p = 1; p <= nfp; ++p) cmp.mol_perphase_rate_k(k, p, cell) = r.perphase[k - 1][p - 1];
  }
  for (int p = 1; p <= nfp; ++p) {
    cmp.phase_vol_rate_sc_k(p, cell) = r.sc[p - 1];
    cmp.phase_vol_rate_rc_k(p, cell) = r.rc[p - 1];
  }
}

// Producer perforations (negative rates): methane and butane in the oil and
// gas phases, water in the water phase.
const PerforationRates producer_a{{-3.0, -1.0, -2.0},
                                  {{-1.0, -2.0, 0.0}, {-0.75, -0.25, 0.0}, {0.0, 0.0, -2.0}},
                                  {-1e-4, -2e-2, -4e-5},
                                  {-1.2e-4, -1e-4, -4.1e-5}};
const PerforationRates producer_b{{-1.0, -1.0, 0.0},
                                  {{-0.5, -0.5, 0.0}, {-0.25, -0.75, 0.0}, {0.0, 0.0, 0.0}},
                                  {-2e-4, -1e-2, 0.0},
                                  {-2.2e-4, -5e-5, 0.0}};
// An injector of methane (positive rates) through the gas phase.
const PerforationRates injector{{4.0, 0.0, 0.0},
                                {{0.0, 4.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
                                {0.0, 0.1, 0.0},
                                {0.0, 5e-4, 0.0}};

// Rates of well 3 (two producing perforations) and of the injecting well 1
// are summed as magnitudes; the cumulatives grow by |rate| * dt; wells 2 and
// 4, not current, report zero rates and keep cumulatives and bottom-hole
// values.
TEST(CmpWellTotals, RatesAndCumulativesByWellNumber) {
  set_up();
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  set_rates(sha.idv(1), producer_a);
  set_rates(sha.idv(2), producer_b);
  set_rates(sha.idv(4), injector);

  cmp_total_well_rate();

  struct Expected {
    int well;
    double comp[ncomp];
    double perphase[ncomp][nfp];
    double sc[nfp], rc[nfp];
  };
  const Expected expected[] = {
      {3,
       {4.0, 2.0, 2.0},
       {{1.5, 2.5, 0.0}, {1.0, 1.0, 0.0}, {0.0, 0.0, 2.0}},
       {3e-4, 3e-2, 4e-5},
       {3.4e-4, 1.5e-4, 4.1e-5}},
      {1,
       {4.0, 0.0, 0.0},
       {{0.0, 4.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
       {0.0, 0.1, 0.0},
       {0.0, 5e-4, 0.0}},
      {2, {}, {}, {}, {}},
      {4, {}, {}, {}, {}},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.well);
    const int w = e.well;
    for (int k = 1; k <= ncomp; ++k) {
      EXPECT_DOUBLE_EQ(cmp.cm_well_rate(w, k), e.comp[k - 1]) << "component " << k;
      EXPECT_DOUBLE_EQ(cmp.cm_well_ac(w, k), 10.0 + e.comp[k - 1] * dt) << "component " << k;
      for (int p = 1; p <= nfp; ++p) {
        EXPECT_DOUBLE_EQ(cmp.cmperph_well_rate(w, k, p), e.perphase[k - 1][p - 1])
            << "component " << k << " phase " << p;
      }
    }
    for (int p = 1; p <= nfp; ++p) {
      EXPECT_DOUBLE_EQ(cmp.ph_sc_well_rate(w, p), e.sc[p - 1]) << "phase " << p;
      EXPECT_DOUBLE_EQ(cmp.ph_rc_well_rate(w, p), e.rc[p - 1]) << "phase " << p;
      EXPECT_DOUBLE_EQ(cmp.ph_sc_well_ac(w, p), 10.0 + e.sc[p - 1] * dt) << "phase " << p;
      EXPECT_DOUBLE_EQ(cmp.ph_rc_well_ac(w, p), 10.0 + e.rc[p - 1] * dt) << "phase " << p;
    }
  }
  EXPECT_EQ(cmp.bhfp(3), 120.0);
  EXPECT_EQ(cmp.bhft(3), 350.0);
  EXPECT_EQ(cmp.bhfp(1), 180.0);
  EXPECT_EQ(cmp.bhft(1), 300.0);
  for (int w : {2, 4}) {
    EXPECT_EQ(cmp.bhfp(w), 77.0) << "well " << w;
    EXPECT_EQ(cmp.bhft(w), 333.0) << "well " << w;
    for (int p = 1; p <= nfp; ++p) {
      EXPECT_EQ(cmp.api(w, p), 0.0) << "well " << w;
      EXPECT_EQ(cmp.ph_massden_sc(w, p), 0.0) << "well " << w;
      EXPECT_EQ(cmp.ph_visc_sc(w, p), 0.0) << "well " << w;
      for (int k = 1; k <= ncomp; ++k) EXPECT_EQ(cmp.stream_comp(w, k, p), 0.0) << "well " << w;
    }
  }

  // A second step adds to the cumulatives again.
  cmp_total_well_rate();
  EXPECT_DOUBLE_EQ(cmp.cm_well_ac(3, 1), 10.0 + 2.0 * 4.0 * dt);
  EXPECT_DOUBLE_EQ(cmp.ph_sc_well_ac(1, 2), 10.0 + 2.0 * 0.1 * dt);
  EXPECT_DOUBLE_EQ(cmp.cm_well_rate(3, 1), 4.0);
}

// Stream compositions: each phase's component rates over the phase total; a
// phase that carries nothing gives 0 for every component.
TEST(CmpWellTotals, StreamCompositionsPerPhase) {
  set_up();
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  set_rates(sha.idv(1), producer_a);
  set_rates(sha.idv(2), producer_b);
  set_rates(sha.idv(4), injector);

  cmp_total_well_rate();

  // Well 3: oil 1.5, 1.0 (of 2.5); gas 2.5, 1.0 (of 3.5); water 2 of 2.
  const double well3[ncomp][nfp] = {{0.6, 2.5 / 3.5, 0.0}, {0.4, 1.0 / 3.5, 0.0}, {0.0, 0.0, 1.0}};
  // Well 1: pure methane gas; no oil or water stream.
  const double well1[ncomp][nfp] = {{0.0, 1.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  for (int k = 1; k <= ncomp; ++k) {
    for (int p = 1; p <= nfp; ++p) {
      EXPECT_DOUBLE_EQ(cmp.stream_comp(3, k, p), well3[k - 1][p - 1]) << k << ", " << p;
      EXPECT_EQ(cmp.stream_comp(1, k, p), well1[k - 1][p - 1]) << k << ", " << p;
    }
  }
}

// A current well whose perforations carry no flow: zero rates, unchanged
// cumulatives, no stream composition and no flash.
TEST(CmpWellTotals, WellWithoutFlowIsNotFlashed) {
  set_up();
  const auto& cmp = cmp_variables;

  cmp_total_well_rate();

  for (int w : {1, 3}) {
    for (int k = 1; k <= ncomp; ++k) {
      EXPECT_EQ(cmp.cm_well_rate(w, k), 0.0);
      EXPECT_EQ(cmp.cm_well_ac(w, k), 10.0);
      for (int p = 1; p <= nfp; ++p) EXPECT_EQ(cmp.stream_comp(w, k, p), 0.0);
    }
    for (int p = 1; p <= nfp; ++p) {
      EXPECT_EQ(cmp.ph_sc_well_ac(w, p), 10.0);
      EXPECT_EQ(cmp.ph_massden_sc(w, p), 0.0);
      EXPECT_EQ(cmp.ph_visc_sc(w, p), 0.0);
      EXPECT_EQ(cmp.api(w, p), 0.0);
    }
  }
  for (int p = 1; p <= nfp; ++p) EXPECT_EQ(cmp.phase_frac(p), 0.0);
}

// Standard-condition properties from the flash of the well stream.
struct FlashCase {
  const char* name;
  double methane, butane, water;  // mol/s produced by the one perforation of well 1
  const char* eosmodel;
  double water_density_sc;  // kg/m3, the table's water density at standard conditions
  // Expected per phase (oil, gas, water); a negative density: the phase is absent.
  double density[nfp];
  double api[nfp];
  double tolerance;  // relative, on the densities
};

void PrintTo(const FlashCase& c, std::ostream* os) {
  *os << c.name;
}

// API of a liquid of density rho (kg/m3) against water of 999.016 kg/m3.
constexpr double api_of(double rho) {
  return 141.5 / (rho / 999.016) - 131.5;
}

// Methane at 1.01325 bar and 288.7 K is nearly ideal: 0.016043 kg/mol *
// 101325 Pa / (8.314472 J/(mol K) * 288.7 K) = 0.6772 kg/m3, Z = 0.998 from
// the Peng-Robinson equation, hence 0.679 within 0.5 %. Water takes the
// table's density at standard conditions over Bw (1 here), so 999.016 kg/m3
// gives an API gravity of 10.
const FlashCase flash_cases[] = {
    {"methane_gas_has_no_api",
     1.0,
     0.0,
     0.0,
     "PENGROBINSON",
     999.016,
     {-1, 0.679, -1},
     {0, 0, 0},
     5e-3},
    {"water_at_999_016_has_api_10",
     0.0,
     0.0,
     2.0,
     "PENGROBINSON",
     999.016,
     {-1, -1, 999.016},
     {0, 0, 10.0},
     1e-12},
    {"lighter_water",
     0.0,
     0.0,
     2.0,
     "PENGROBINSON",
     980.0,
     {-1, -1, 980.0},
     {0, 0, api_of(980.0)},
     1e-12},
    {"pseudo_compositional_reports_no_properties",
     1.0,
     0.5,
     2.0,
     "PCMP",
     999.016,
     {-1, -1, -1},
     {0, 0, 0},
     0.0},
};

class CmpWellTotalsFlash : public testing::TestWithParam<FlashCase> {};

TEST_P(CmpWellTotalsFlash, DensityApiAndViscosityAtStandardConditions) {
  const FlashCase& c = GetParam();
  set_up();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  cmp.eosmodel = c.eosmodel;
  sha.vbw(1, 1) = sha.vbw(1, 2) = 1.0;
  sha.dwsc(1) = c.water_density_sc;
  const int cell = sha.idv(4);
  const double gas[ncomp] = {c.methane, c.butane, 0.0};
  cmp.mol_comp_rate_k(1, cell) = -c.methane;
  cmp.mol_comp_rate_k(2, cell) = -c.butane;
  cmp.mol_comp_rate_k(3, cell) = -c.water;
  for (int k = 1; k <= nnoc; ++k) cmp.mol_perphase_rate_k(k, 2, cell) = -gas[k - 1];
  cmp.mol_perphase_rate_k(3, 3, cell) = -c.water;

  cmp_total_well_rate();

  const int w = 1;
  for (int p = 1; p <= nfp; ++p) {
    SCOPED_TRACE(p);
    if (c.density[p - 1] < 0.0) {
      EXPECT_EQ(cmp.ph_massden_sc(w, p), 0.0);
      EXPECT_EQ(cmp.ph_visc_sc(w, p), 0.0);
      EXPECT_EQ(cmp.api(w, p), 0.0);
      continue;
    }
    EXPECT_NEAR(cmp.ph_massden_sc(w, p), c.density[p - 1], c.density[p - 1] * c.tolerance);
    EXPECT_NEAR(cmp.api(w, p), c.api[p - 1], 1e-9);
    EXPECT_GT(cmp.ph_visc_sc(w, p), 0.0);
  }
  // Well 3 has no stream and is not flashed.
  for (int p = 1; p <= nfp; ++p) EXPECT_EQ(cmp.ph_massden_sc(3, p), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CmpWellTotalsFlash, testing::ValuesIn(flash_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Viscosities at standard conditions: the water phase from the water table
// (0.5 cP at its first row, held below it), methane gas by Lohrenz-Bray-
// Clark near the dilute-gas value of about 0.011 cP.
TEST(CmpWellTotals, ViscositiesAtStandardConditions) {
  set_up();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int cell = sha.idv(4);
  cmp.mol_comp_rate_k(1, cell) = -1.0;
  cmp.mol_comp_rate_k(3, cell) = -1.0;
  cmp.mol_perphase_rate_k(1, 2, cell) = -1.0;
  cmp.mol_perphase_rate_k(3, 3, cell) = -1.0;

  cmp_total_well_rate();

  constexpr double cp = 1e-8;  // bar*s
  EXPECT_DOUBLE_EQ(cmp.ph_visc_sc(1, 3), 0.5 * cp);
  EXPECT_GT(cmp.ph_visc_sc(1, 2), 0.008 * cp);
  EXPECT_LT(cmp.ph_visc_sc(1, 2), 0.014 * cp);
  EXPECT_EQ(cmp.ph_visc_sc(1, 1), 0.0);
}

}  // namespace
}  // namespace fimres
