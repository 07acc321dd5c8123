// The thermal form of a perforation's rate relation: a producer's stored
// rates equal the inflow relation's at the pressures they were taken at; an
// injector of pure water whose quality lies outside [0, 1] is flashed at its
// injection temperature (hot water, the steam table's saturated liquid),
// not put on the saturation line; a well of another type is left alone.
#include "thermal/htm_well_terms.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "../compositional/pr_fluid.hpp"
#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_steam_table.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

constexpr int cell = 1;

// Propane and water (Bw 1.0, 1000 kg/m3 at standard conditions), the steam
// table, one perforated cell at 120 bar and a well at 100 bar with a head of
// 5 bar: a drawdown of 15 bar.
void set_well(const char* type) {
  pr_fluid::set_up({pr_fluid::propane});
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  for (auto* a : {&cmp.cp1, &cmp.cp2, &cmp.cp3, &cmp.cp4, &cmp.cp5}) a->allocate(1, 2);
  sha.npvt.allocate(1);
  sha.npvt(1) = 2;
  sha.vpr.allocate(1, 2);
  sha.vbw.allocate(1, 2);
  sha.vpr(1, 1) = 1.0;
  sha.vpr(1, 2) = 300.0;
  sha.vbw = 1.0;
  sha.dwsc.allocate(1);
  sha.dwsc(1) = 1000.0;
  htm_steam_properties_initialization();
  htm_variables.active_thermal = 1;

  sha.nf = 1;
  sha.id = cell;
  sha.iw = 1;
  sha.funit.allocate(1);
  sha.funit = 1;
  sha.typew.allocate(1);
  sha.typew(1) = type;
  sha.qlty.allocate(1);
  sha.injt.allocate(1);
  sha.injt(1) = 400.0;  // K
  sha.vifc.allocate(1, 2);
  sha.vifc(1, 2) = 1.0;  // pure water
  bom.pwf = 100.0;
  bom.gwl = 2.0e-12;  // m3
  bom.hwk.allocate(1);
  bom.hwk(cell) = 5.0;
  cmp.pressure.allocate(3);
  cmp.pressure(1) = 120.0;
  cmp.mobility.allocate(3);
  for (int p = 1; p <= 3; ++p) cmp.mobility(p) = 1.0e3 * p;  // 1/(bar s)
  for (auto* a : {&cmp.phase_mol_rate_k, &cmp.phase_molden_perf_k, &cmp.phase_vol_rate_rc_k,
                  &cmp.phase_vol_frac_perf_k}) {
    a->allocate(3, 1);
  }
  cmp.z_comp.allocate(2);
  cmp.phase_frac.allocate(3);
  cmp.zj_comp.allocate(3);
  cmp.phase_molden_inj.allocate(3);
  htm_variables.phase_enthalpy.allocate(3);
}

TEST(HtmWellTerms, ProducerRatesAgreeWithTheInflowRelation) {
  set_well("PRODUCER");
  auto& cmp = cmp_variables;
  double expected = 0.0;
  for (int p = 1; p <= 3; ++p) {
    cmp.phase_molden_perf_k(p, cell) = 1.0e4 * p;  // mol/m3
    // The stored rate of the inflow relation at these pressures.
    cmp.phase_mol_rate_k(p, cell) = -cmp.mobility(p) * 2.0e-12 * 15.0 * 1.0e4 * p;
    expected += cmp.phase_mol_rate_k(p, cell);
  }
  double q1 = 0.0, q2 = 0.0;
  htm_fcnw(q1, q2);
  EXPECT_NEAR(q1, expected, 1e-15);
  EXPECT_NEAR(q2, q1, 1e-12 * std::abs(q1));
}

TEST(HtmWellTerms, HotWaterOutsideTheQualityRangeIsFlashed) {
  for (double quality : {-1.0, 1.5}) {
    set_well("INJECTOR");
    auto& sha = sha_variables;
    auto& cmp = cmp_variables;
    const auto& htm = htm_variables;
    sha.qlty(1) = quality;
    for (int p = 1; p <= 3; ++p) {
      cmp.phase_vol_rate_rc_k(p, cell) = 1.0e-4 * p;
      cmp.phase_vol_frac_perf_k(p, cell) = p == 3 ? 1.0 : 0.0;
    }
    double q1 = 0.0, q2 = 0.0;
    htm_fcnw(q1, q2);

    // All liquid water at 400 K: the steam table's saturated liquid there.
    double hl = 0.0, hv = 0.0, hmix = 0.0;
    htm_water_enthalpy('T', 400.0, 0.0, 0.0, hl, hv, hmix);
    EXPECT_EQ(cmp.phase_frac(3), 1.0) << quality;
    EXPECT_EQ(cmp.phase_frac(2), 0.0) << quality;
    EXPECT_NEAR(htm.phase_enthalpy(3), hl, 1e-9 * hl) << quality;
    EXPECT_NEAR(htm.total_enthalpy, hl, 1e-9 * hl) << quality;
    EXPECT_EQ(sha.injt(1), 400.0);  // the well's temperature is not touched
    EXPECT_NEAR(cmp.phase_molden_inj(3), mol_den_mixture(100.0, 400.0, cmp.zj_comp(3)), 1e-9);
    EXPECT_NEAR(cmp.phase_molden_inj(3), 1000.0 / 0.018015, 1e-6);  // Bw 1: 55509 mol/m3

    EXPECT_NEAR(q1, 6.0e-4, 1e-18);
    EXPECT_NEAR(q2, -15.0 * 6.0e3 * 2.0e-12, 1e-22);  // dP x total mobility x gwl
  }
}

TEST(HtmWellTerms, OtherWellTypesLeaveBothSides) {
  set_well("OBSERVER");
  double q1 = 7.0, q2 = 8.0;
  htm_fcnw(q1, q2);
  EXPECT_EQ(q1, 7.0);
  EXPECT_EQ(q2, 8.0);
}

}  // namespace
}  // namespace fimres
