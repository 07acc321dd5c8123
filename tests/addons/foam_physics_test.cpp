// Foam physics of one block and of the cells at the current iterate: the
// kinetic laws "KOV", "KAM" and "KAMROSSEN" against hand values, the
// Leverett capillary pressure, the three residual pieces (upstream faces,
// producer well term, storage), the per-cell rates and pressure differences
// of foam_time_k, and the mobility effect of foam_modificators.
//
// Hand values: the laws evaluated independently in Python 3 (math.erf,
// math.tanh) with the models' single-precision constants converted through
// struct.pack('f') (0.33 -> 0.33000001311302185, 1e-6, 5e-5, 0.022, 0.165,
// 0.12, 1e-5, √2 -> 1.4142135381698608).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../reset_all_state.hpp"
#include "addons/foam_variables.hpp"
#include "addons/foam_physics.hpp"
#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"

namespace fimres {
namespace {

constexpr double a_k = 0.33000001311302185;  // 0.33 in single precision

// Three cells in a line (1 - 2 - 3), each an active block of 2 m3, with
// ghost cell 4 beyond both ends; porosity 0.25, permeability 1e-12 m2, a
// step of 10 s. Kinetic parameters: kg 2, kc 3, Pc,max 0.5 bar, reference
// foamer 1e-3, surface tension 30 mN/m, swc 0.2, gradpo 3 bar.
void set_up(const char* model = "KOV") {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  auto& foam = foam_variables;
  const int nf = 4;
  sha.nf = nf;
  sha.nb = 3;
  sha.dt = 10.0;
  sha.idv.allocate(3);
  for (int b = 1; b <= 3; ++b) sha.idv(b) = b;
  sha.vb.allocate(nf);
  sha.vb = 2.0;
  for (Array<int, 1>* a : {&sha.le, &sha.lw, &sha.ln, &sha.ls, &sha.lt, &sha.lb}) {
    a->allocate(nf);
    a->fill(4);
  }
  sha.le(1) = 2;
  sha.le(2) = 3;
  sha.lw(2) = 1;
  sha.lw(3) = 2;
  cmp.n_faces = 6;
  cmp.saturation_k.allocate(3, nf);
  cmp.saturation_n.allocate(3, nf);
  cmp.ph_vflow_face_k.allocate(3, 6, nf);
  cmp.phase_vol_rate_rc_k.allocate(3, nf);
  cmp.mean_velocity.allocate(3, nf);
  cmp.press_phase_k.allocate(3, nf);
  for (Array<double, 1>* a : {&bom.fik, &bom.fin, &bom.kxk}) a->allocate(nf);
  bom.fik = 0.25;
  bom.fin = 0.25;
  bom.kxk = 1e-12;
  for (Array<double, 1>* a : {&foam.ftextk, &foam.ftextn, &foam.velfk, &foam.velfn, &foam.x_trapk,
                              &foam.x_flowk, &foam.xfoamer, &foam.df_genk, &foam.df_coak,
                              &foam.qfgk}) {
    a->allocate(nf);
  }
  foam.x_flowk = 1.0;
  foam.foammodel = model;
  foam.kg_k = 2.0;
  foam.kc_k = 3.0;
  foam.pccr_max = 0.5;
  foam.ref_foamer = 1e-3;
  foam.surten = 30.0;
  foam.swc_k = 0.2;
  foam.gradpo = 3.0;
  foam.a_k = a_k;
  foam.b_k = 1.0;
  foam.c_k = a_k;
  for (int c = 1; c <= nf; ++c) {
    cmp.saturation_k(3, c) = 0.4;
    cmp.saturation_k(2, c) = 0.5;
  }
}

// Block 2 under evaluation with its neighbours as the driver sets them.
void evaluate_block(int id, int iw = 0) {
  auto& sha = sha_variables;
  sha.id = id;
  sha.iw = iw;
  sha.idface(1) = sha.le(id);
  sha.idface(2) = sha.lw(id);
  sha.idface(3) = sha.ln(id);
  sha.idface(4) = sha.ls(id);
  sha.idface(5) = sha.lt(id);
  sha.idface(6) = sha.lb(id);
}

struct KineticsCase {
  const char* what;
  const char* model;
  double xf, sw, uf, uw, gradp;  // foamer, water saturation, foam and water velocity [m/s], bar
  double g, c;                   // hand values of G and C
};

TEST(FoamKinetics, LawsOfEachModelAgainstHandValues) {
  const KineticsCase cases[] = {
      {"KOV with foamer", "KOV", 2e-3, 0.4, 1e-4, 2e-5, 0.0, 1.9145201380636143e-06,
       2.8059752600471584e-05},
      {"KOV at rest coalesces at the floor velocity 1e-6", "KOV", 2e-3, 0.4, 0.0, 2e-5, 0.0, 0.0,
       2.8059752529627516e-07},
      {"KOV below the floor velocity", "KOV", 2e-3, 0.4, 5e-7, 2e-5, 0.0, 3.3321152186804272e-07,
       2.8059752529627516e-07},
      {"KOV below 5e-5 foamer: the 1e8 factor", "KOV", 1e-5, 0.4, 1e-4, 2e-5, 0.0,
       1.9145201380636143e-06, 32844.951517253612},
      {"KOV without foamer at rest: no floor, no coalescence", "KOV", 0.0, 0.4, 0.0, 2e-5, 0.0,
       0.0, 0.0},
      {"KOV below Leverett's 0.165 water saturation stays finite", "KOV", 2e-3, 0.1, 1e-4, 2e-5,
       0.0, 1.9145201380636143e-06, 0.29305643826328587},
      {"KAM at gradpo", "KAM", 2e-3, 0.4, 1e-4, 2e-5, 3.0, 0.99730020439182687,
       11.181108423202849},
      {"KAM past gradpo: erf of (gradp - gradpo)/√2", "KAM", 2e-3, 0.4, 1e-4, 2e-5, 4.5,
       1.8636858085039085, 11.181108423202849},
      {"KAMROSSEN only carries foam", "KAMROSSEN", 2e-3, 0.4, 1e-4, 2e-5, 4.5, 0.0, 0.0},
      {"an unknown model only carries foam", "OTHER", 2e-3, 0.4, 1e-4, 2e-5, 4.5, 0.0, 0.0},
  };
  for (const KineticsCase& k : cases) {
    set_up(k.model);
    auto& foam = foam_variables;
    bom_variables.gradp.allocate(sha_variables.nf);
    bom_variables.gradp(2) = k.gradp;
    foam.xfoamer(2) = k.xf;
    cmp_variables.saturation_k(3, 2) = k.sw;
    foam.velfk(2) = k.uf;
    cmp_variables.mean_velocity(3, 2) = k.uw;
    evaluate_block(2);
    foam_kinetics();
    EXPECT_NEAR(foam.df_gen, k.g, 1e-12 * std::abs(k.g)) << k.what;
    EXPECT_NEAR(foam.df_coa, k.c, 1e-12 * std::abs(k.c)) << k.what;
    EXPECT_TRUE(std::isfinite(foam.df_coa)) << k.what;
  }
}

TEST(FoamKinetics, KamGenerationTendsToItsLimitForALargePressureDifference) {
  set_up("KAM");
  auto& foam = foam_variables;
  bom_variables.gradp.allocate(sha_variables.nf);
  bom_variables.gradp(2) = 1e3;  // bar
  foam.xfoamer(2) = 2e-3;
  evaluate_block(2);
  foam_kinetics();
  const double limit = 0.5 * foam.kg_k * (1.0 + std::erf(foam.gradpo / std::sqrt(2.0)));
  EXPECT_NEAR(foam.df_gen / limit, 1.0, 1e-9);
}

TEST(FoamKinetics, LeverettCapillaryPressure) {
  // 30 mN/m, porosity 0.25, 1e-12 m2: sqrt(k/phi) = 2e-6 m.
  EXPECT_NEAR(leverett_funtion(0.25, 1e-12, 0.4, 30.0), 0.11288957297373219, 1e-15);
  for (double sw : {0.1, 0.165, 0.16500000655651093, 0.0}) {
    const double pc = leverett_funtion(0.25, 1e-12, sw, 30.0);
    EXPECT_TRUE(std::isfinite(pc)) << sw;
    EXPECT_GT(pc, 0.0) << sw;
  }
  // The capillary pressure falls as the rock takes up water.
  EXPECT_GT(leverett_funtion(0.25, 1e-12, 0.2, 30.0), leverett_funtion(0.25, 1e-12, 0.5, 30.0));
}

TEST(FoamKinetics, ThomeerReturnsAndStoresItsValue) {
  double stored = 0.0;
  // 10^(1.90309 - 0.26 / ln(0.5)) * 0.0689476 * 0.111978464 * 1.4209963, single-precision constants.
  const double expected = std::pow(10.0, 1.903090000152588 - 0.25999999046325684 / std::log(0.5)) *
                          0.06894759833812714 * 0.11197846382856369 * 1.4209963083267212;
  EXPECT_NEAR(thomeer_funtion(0.5, stored), expected, 1e-12 * expected);
  EXPECT_EQ(stored, thomeer_funtion(0.5, stored));
}

// ---- Residual pieces --------------------------------------------------------

struct Pieces {
  Array<double, 2> flux{1, 6};
  double src = -1.0, acc = -1.0;
  void evaluate() {
    foam_fcnr(flux, std::span<double>(&src, 1), std::span<double>(&acc, 1));
  }
};

TEST(FoamResidual, FacesCarryTheUpstreamTexture) {
  set_up("KAMROSSEN");
  auto& foam = foam_variables;
  auto& cmp = cmp_variables;
  foam.ftextk(1) = 10.0;
  foam.ftextk(3) = 30.0;
  foam.ftextk(4) = 99.0;  // the ghost: no flow through the boundary faces
  foam.ftext = 20.0;      // block 2's trial texture
  cmp.ph_vflow_face_k(2, 1, 2) = 0.5;   // gas enters from block 3 (east)
  cmp.ph_vflow_face_k(2, 2, 2) = -0.7;  // gas leaves towards block 1 (west)
  cmp.ph_vflow_face_k(2, 3, 2) = std::numeric_limits<double>::quiet_NaN();
  evaluate_block(2);
  Pieces p;
  p.evaluate();
  EXPECT_DOUBLE_EQ(foam.ftext_face(1), 30.0);
  EXPECT_DOUBLE_EQ(foam.ftext_face(2), 20.0);
  EXPECT_DOUBLE_EQ(foam.ftext_face(3), 20.0);  // not a number: not entering
  EXPECT_DOUBLE_EQ(foam.ftext_face(5), 20.0);
  EXPECT_DOUBLE_EQ(p.flux(1, 1), 30.0 * 0.5);
  EXPECT_DOUBLE_EQ(p.flux(1, 2), -20.0 * 0.7);
  EXPECT_DOUBLE_EQ(p.flux(1, 4), 0.0);
  EXPECT_DOUBLE_EQ(p.src, 0.0);  // no well
  // Storage without kinetics: vb/dt (phi Sg N - phi_n Sg_n N_n), N_n = 0.
  EXPECT_DOUBLE_EQ(p.acc, 2.0 / 10.0 * (0.25 * 0.5 * 20.0));
}

// Its texture is held at zero: at zero texture the storage is the old
// content only, and the storage still grows with the texture, so the foam
// system has no empty row.
TEST(FoamResidual, BlockWithoutGasHasNoFaceTermsAndOnlyItsOldFoam) {
  set_up("KOV");
  auto& foam = foam_variables;
  auto& cmp = cmp_variables;
  cmp.saturation_k(2, 2) = 0.0;
  cmp.saturation_n(2, 2) = 0.3;
  foam.ftextn(2) = 8.0;
  foam.ftextk(1) = 10.0;
  foam.ftext = 0.0;
  foam.xfoamer(2) = 2e-3;
  foam.velfk(2) = 1e-4;
  cmp.ph_vflow_face_k(2, 2, 2) = 0.4;
  evaluate_block(2);
  Pieces p;
  p.evaluate();
  for (int f = 1; f <= 6; ++f) EXPECT_EQ(p.flux(1, f), 0.0) << f;
  EXPECT_DOUBLE_EQ(p.acc, -2.0 / 10.0 * 0.25 * 0.3 * 8.0);
  foam.ftext = 5.0;
  Pieces q;
  q.evaluate();
  EXPECT_NEAR(q.acc - p.acc, 2.0 / 10.0 * 0.25 * 5.0, 1e-15);
}

TEST(FoamResidual, StorageCountsGenerationAndCoalescence) {
  set_up("KOV");
  auto& foam = foam_variables;
  auto& cmp = cmp_variables;
  foam.ftext = 4.0;
  foam.ftextn(2) = 3.0;
  cmp.saturation_n(2, 2) = 0.5;
  foam.xfoamer(2) = 2e-3;
  cmp.mean_velocity(2, 2) = 0.5e-4;
  foam.x_flowk(2) = 0.5;  // the foam velocity is 1e-4 m/s
  cmp.mean_velocity(3, 2) = 2e-5;
  evaluate_block(2);
  Pieces p;
  p.evaluate();
  EXPECT_DOUBLE_EQ(foam.velfk(2), 1e-4);
  const double g = 1.9145201380636143e-06, c = 2.8059752600471584e-05;
  const double expected = 2.0 / 10.0 * (0.25 * 0.5 * 4.0 - 0.25 * 0.5 * 3.0) -
                          2.0 * 0.25 * 0.5 * (g - c * 4.0);
  EXPECT_NEAR(p.acc, expected, 1e-14);
}

TEST(FoamResidual, WellTermOfProducerAndInjector) {
  struct Case {
    const char* type;
    double expected;
  };
  for (const Case& w : {Case{"PRODUCER", 6.0 * -0.25}, Case{"INJECTOR", 0.0}}) {
    set_up("KAMROSSEN");
    auto& sha = sha_variables;
    sha.nw = 1;
    sha.typew.allocate(1);
    sha.typew(1) = w.type;
    // The gas rate at reservoir conditions, negative out of the block.
    cmp_variables.phase_vol_rate_rc_k(2, 3) = -0.25;
    foam_variables.ftext = 6.0;
    evaluate_block(3, /*iw=*/1);
    Pieces p;
    p.evaluate();
    EXPECT_DOUBLE_EQ(p.src, w.expected) << w.type;
  }
}

// ---- Rates at the current iterate ------------------------------------------

TEST(FoamTimeK, ProducerRatesAndCellRatesOfTheResidualLaws) {
  set_up("KOV");
  auto& sha = sha_variables;
  auto& foam = foam_variables;
  auto& cmp = cmp_variables;
  sha.nw = 2;
  sha.typew.allocate(2);
  sha.typew(1) = "INJECTOR";
  sha.typew(2) = "PRODUCER";
  sha.nbpw.allocate(2);
  sha.nbpw = 1;
  sha.idbp.allocate(2, 1);
  sha.idbp(1, 1) = 1;
  sha.idbp(2, 1) = 3;
  cmp.phase_vol_rate_rc_k(2, 1) = 0.3;
  cmp.phase_vol_rate_rc_k(2, 3) = -0.2;
  foam.ftextk = 5.0;
  foam.qfgk(2) = 7.0;  // left over from a well of an earlier interval
  for (int c = 1; c <= 3; ++c) {
    foam.xfoamer(c) = 2e-3;
    foam.velfk(c) = 1e-4;
    cmp.mean_velocity(3, c) = 2e-5;
  }
  cmp.saturation_k(3, 3) = 0.1;  // below Leverett's 0.165
  foam.velfk(2) = 0.0;
  foam_time_k();
  EXPECT_EQ(foam.qfgk(1), 0.0);
  EXPECT_EQ(foam.qfgk(2), 0.0);
  EXPECT_DOUBLE_EQ(foam.qfgk(3), -0.2 * 5.0);
  EXPECT_NEAR(foam.df_genk(1), 1.9145201380636143e-06, 1e-18);
  EXPECT_NEAR(foam.df_coak(1), 2.8059752600471584e-05, 1e-17);
  EXPECT_NEAR(foam.df_coak(2), 2.8059752529627516e-07, 1e-19);  // the residual's floor velocity
  EXPECT_NEAR(foam.df_coak(3), 0.29305643826328587, 1e-12);
}

TEST(FoamTimeK, KamPressureDifferencesAndRatesKamrossenNone) {
  set_up("KAM");
  auto& foam = foam_variables;
  auto& cmp = cmp_variables;
  cmp.press_phase_k(1, 1) = 100.0;
  cmp.press_phase_k(1, 2) = 110.0;
  cmp.press_phase_k(1, 3) = 130.0;
  cmp.press_phase_k(1, 4) = -1e6;  // the ghost's value never counts
  foam.xfoamer = 2e-3;
  foam_time_k();
  const auto& gradp = bom_variables.gradp;
  EXPECT_DOUBLE_EQ(gradp(1), 10.0);  // 110 - 100: the block stands in for its west ghost
  EXPECT_DOUBLE_EQ(gradp(2), 30.0);  // 130 - 100
  EXPECT_DOUBLE_EQ(gradp(3), 20.0);  // 130 - 110
  const double g = 0.5 * 2.0 *
                   (std::erf(3.0 / 1.4142135381698608) + std::erf((30.0 - 3.0) / 1.4142135381698608));
  EXPECT_NEAR(foam.df_genk(2), g, 1e-14);
  EXPECT_NEAR(foam.df_coak(2), 11.181108423202849, 1e-12);

  set_up("KAMROSSEN");
  foam_variables.df_genk = 1.0;
  foam_variables.df_coak = 1.0;
  foam_variables.xfoamer = 2e-3;
  foam_variables.velfk = 1e-4;
  foam_time_k();
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(foam_variables.df_genk(c), 0.0) << c;
    EXPECT_EQ(foam_variables.df_coak(c), 0.0) << c;
  }
}

// ---- Mobility effect --------------------------------------------------------

struct MobilityCase {
  const char* what;
  double n, uf, xt_max;   // texture, foam velocity [m/s], largest trapped fraction
  double mu, kr, x_trap;  // expected gas viscosity [bar*s], kr and trapped fraction
};

TEST(FoamModificators, ViscosityAndTrappedGas) {
  // alfa 1e-9 bar*s, beta 0.5, Corey exponent 2; gas viscosity 2e-7 bar*s, kr 0.6.
  const double uf = 1e-4;
  const double added = 1e-9 * 4.0 / std::pow(uf, a_k);
  const MobilityCase cases[] = {
      {"no foam", 0.0, uf, 0.8, 2e-7, 0.6, 0.0},
      {"foam at 1e-4 m/s", 4.0, uf, 0.8, 2e-7 + added, 0.6 * std::pow(1.0 - 0.8 * 2.0 / 3.0, 2),
       0.8 * 2.0 / 3.0},
      {"foam at 5e-8 m/s adds no viscosity", 4.0, 5e-8, 0.8, 2e-7,
       0.6 * std::pow(1.0 - 0.8 * 2.0 / 3.0, 2), 0.8 * 2.0 / 3.0},
      {"foam at rest adds no viscosity", 1e12, 0.0, 0.8, 2e-7, 0.6 * std::pow(0.2, 2), 0.8},
  };
  for (const MobilityCase& m : cases) {
    set_up();
    auto& foam = foam_variables;
    foam.alfa_k = 1e-9;
    foam.beta_k = 0.5;
    foam.foam_corey = 2.0;
    foam.xt_max = m.xt_max;
    foam.ftextk(2) = m.n;
    foam.velfk(2) = m.uf;
    double mu = 2e-7, kr = 0.6;
    foam_modificators(2, mu, kr);
    EXPECT_NEAR(mu, m.mu, 1e-12 * m.mu) << m.what;
    EXPECT_NEAR(kr, m.kr, 1e-9 * m.kr + 1e-15) << m.what;
    EXPECT_NEAR(foam.x_trapk(2), m.x_trap, 1e-9) << m.what;
    EXPECT_DOUBLE_EQ(foam.x_flowk(2), 1.0 - foam.x_trapk(2)) << m.what;
  }
}

TEST(FoamModificators, FullTrappingStopsTheGas) {
  set_up();
  auto& foam = foam_variables;
  foam.beta_k = 0.5;
  foam.foam_corey = 1.5;
  foam.xt_max = 1.0;
  double last = 1.0;
  for (double n : {1.0, 1e3, 1e6, 1e9}) {
    foam.ftextk(2) = n;
    double mu = 2e-7, kr = 0.6;
    foam_modificators(2, mu, kr);
    EXPECT_LT(kr, last) << n;
    last = kr;
  }
  EXPECT_LT(last, 1e-12);
  EXPECT_NEAR(foam.x_trapk(2), 1.0, 1e-8);
}

}  // namespace
}  // namespace fimres
