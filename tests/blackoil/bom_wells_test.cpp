// Black-oil wells: the well index by mesh kind (Peaceman's radius worked by
// hand), the sharing of rate targets among the perforations, the heads of
// the wellbore column, and the well totals of a converged step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "blackoil/bom_model.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "bom_case.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"

namespace fimres {
namespace {

using bom_case::cell;

class BomWells : public testing::Test {
 protected:
  void TearDown() override { test_support::reset_all_state(); }
};

// Expected values: 2 pi sqrt(kx ky) dz / (ln(req / rw) + skin), with
// Peaceman's req = 0.28 sqrt(sqrt(ky/kx) dx^2 + sqrt(kx/ky) dy^2) /
// ((ky/kx)^(1/4) + (kx/ky)^(1/4)), worked to seven figures.
TEST_F(BomWells, WellIndexByMeshKind) {
  const struct {
    const char* name;
    const char* meshtype;
    double dx, dy, kx, ky, skin;
    double req;  // m, 0 where no equivalent radius is used
    double wi;   // m3
  } cases[] = {
      {"isotropic", "CART", 100.0, 100.0, 1e-13, 1e-13, 0.0, 19.79899, 1.188148e-12},
      {"isotropic with skin 2", "CART", 100.0, 100.0, 1e-13, 1e-13, 2.0, 19.79899, 8.621020e-13},
      {"anisotropic", "CART", 100.0, 50.0, 1e-13, 4e-13, 0.0, 19.24116, 2.389209e-12},
      {"anisotropic corner point", "CORNERPOINT", 100.0, 50.0, 1e-13, 4e-13, 0.0, 19.24116,
       2.389209e-12},
      // Linear flow over half the block: 2 kx dy dz / dx, no radius, no skin.
      {"core", "CORE", 100.0, 50.0, 1e-13, 4e-13, 5.0, 0.0, 2.0 * 1e-13 * 50.0 * 10.0 / 100.0},
  };
  for (const auto& k : cases) {
    bom_case::make_grid({.dx = k.dx, .dy = k.dy, .dz = 10.0});
    sha_variables.meshtype = fixed_text(k.meshtype, 20);
    const int c = cell(2, 2, 2);
    bom_case::set_wells({{"PRODUCER", "BHFP", "OIL", 100.0, {c}, 0.1, k.skin}});
    double wi = 0.0;
    bom_well_model(1, c, k.kx, k.ky, wi);
    EXPECT_NEAR(wi, k.wi, 1e-6 * k.wi) << k.name;
    if (k.req > 0.0) {
      const double req =
          0.1 * std::exp(2.0 * bom_case::pi * std::sqrt(k.kx * k.ky) * 10.0 / wi - k.skin);
      EXPECT_NEAR(req, k.req, 1e-6 * k.req) << k.name;
    }
  }

  // A radial ring: the ring radius takes the place of Peaceman's.
  bom_case::make_grid({.meshtype = "RADIAL", .nx = 4, .dy = 2.0 * bom_case::pi, .dz = 6.0});
  const int c = cell(3, 2, 2);
  bom_case::set_wells({{"PRODUCER", "BHFP", "OIL", 100.0, {c}, 0.1, 1.5}});
  double wi = 0.0;
  bom_well_model(1, c, 2e-13, 8e-13, wi);
  const double expected =
      2.0 * bom_case::pi * 4e-13 * 6.0 / (std::log(sha_variables.r(c) / 0.1) + 1.5);
  EXPECT_NEAR(wi, expected, 1e-12 * expected);
}

TEST_F(BomWells, WellIndexRefusesANonPositiveLogarithmTerm) {
  bom_case::make_grid({.dx = 100.0, .dy = 100.0, .dz = 10.0});
  const int c = cell(2, 2, 2);
  // ln(19.8 / 0.1) = 5.29: a skin of -6 leaves no drawdown to speak of.
  bom_case::set_wells({{"INJECTOR", "QWSC", "WAT", 1e-3, {c}, 0.1, -6.0, 7}});
  double wi = 0.0;
  try {
    bom_well_model(1, c, 1e-13, 1e-13, wi);
    FAIL() << "no stop";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.code(), exit_case_error);
    const std::string text = stop.what();
    EXPECT_NE(text.find("Well 7"), std::string::npos) << text;
    EXPECT_NE(text.find("ln(req/rw) + skin"), std::string::npos) << text;
  }
}

// Three blocks along x at 200, 250 and 300 bar with three mobile phases.
class BomTargets : public BomWells {
 protected:
  void SetUp() override {
    bom_case::make_grid({.nx = 3, .dx = 50.0, .dy = 50.0, .dz = 10.0});
    c1 = cell(2, 2, 2);
    c2 = cell(3, 2, 2);
    c3 = cell(4, 2, 2);
    bom_case::set_tables();
    bom_case::set_state(200.0, 0.2, 0.4);
    bom_variables.pok(c2) = 250.0;
    bom_variables.pok(c3) = 300.0;
  }
  // Model surface rates of the perforation in cell c, positive out of the
  // block, at bottom-hole pressure pwf and the block's current head.
  static void model_rates(int c, double pwf, double& qo, double& qg, double& qw) {
    const auto& b = bom_variables;
    const double lo = b.krok(c) / b.uok(c), lg = b.krgk(c) / b.ugk(c), lw = b.krwk(c) / b.uwk(c);
    const double dpo = b.pok(c) - pwf - b.hwk(c), dpg = b.pgk(c) - pwf - b.hwk(c),
                 dpw = b.pwk(c) - pwf - b.hwk(c);
    qo = b.gw(c) * (lo * b.bok(c) * dpo + b.rvk(c) * lg * b.bgk(c) * dpg);
    qg = b.gw(c) * (b.rsk(c) * lo * b.bok(c) * dpo + lg * b.bgk(c) * dpg);
    qw = b.gw(c) * lw * b.bwk(c) * dpw;
  }
  int c1 = 0, c2 = 0, c3 = 0;
};

TEST_F(BomTargets, RateProducerMeetsItsTargetInTheModelsRatio) {
  bom_case::set_wells({{"PRODUCER", "QOSC", "OIL", 2e-3, {c1, c2}}});
  cmp_variables.pwfk(1) = 150.0;
  bom_time_k();
  bom_operating_constrains();  // again, at the heads the first pass left
  const auto& bom = bom_variables;
  EXPECT_NEAR(bom.qok(c1) + bom.qok(c2), -2e-3, 1e-15);
  for (const int c : {c1, c2}) {
    double qo, qg, qw;
    model_rates(c, 150.0, qo, qg, qw);
    EXPECT_NEAR(bom.qgk(c) / bom.qok(c), qg / qo, 1e-12 * qg / qo);
    EXPECT_NEAR(bom.qwk(c) / bom.qok(c), qw / qo, 1e-12 * std::fabs(qw / qo));
  }
  EXPECT_GT(bom.qok(c1), bom.qok(c2));  // the block at higher pressure gives more
}

TEST_F(BomTargets, ProducerWithoutInflowGetsNoShares) {
  // No gas and the well at the oil pressure: nothing flows at the well
  // pressure, so there is nothing to scale up to the target.
  bom_case::set_state(200.0, 0.0, 0.2);
  bom_case::set_wells({{"PRODUCER", "QOSC", "OIL", 2e-3, {c1}}});
  cmp_variables.pwfk(1) = 200.0;
  bom_time_k();
  EXPECT_EQ(bom_variables.mp1, 0.0);
  EXPECT_EQ(bom_variables.qok(c1), 0.0);
  EXPECT_EQ(bom_variables.qgk(c1), 0.0);
}

TEST_F(BomTargets, InjectorSharesAmongTheBlocksBelowItsPressure) {
  auto& bom = bom_variables;
  // The wellbore at 100 bar lies below every block: no perforation takes.
  bom_case::set_wells({{"INJECTOR", "QWSC", "WAT", 1e-3, {c1, c2}}});
  cmp_variables.pwfk(1) = 100.0;
  bom.qwk(c1) = bom.injk(c1) = 0.7;
  bom_time_k();
  for (const int c : {c1, c2}) {
    EXPECT_EQ(bom.qwk(c), 0.0);
    EXPECT_EQ(bom.injk(c), 0.0);
  }

  // At 260 bar only the 200-bar block takes water. Its reservoir-rate target
  // is met at reservoir conditions: surface rate = target * bw of the block.
  bom_case::set_wells({{"INJECTOR", "QWRC", "WAT", 1e-3, {c1, c3}}});
  cmp_variables.pwfk(1) = 260.0;
  bom_time_k();
  EXPECT_DOUBLE_EQ(bom.injk(c1), 1.0);
  EXPECT_DOUBLE_EQ(bom.qwk(c1), 1e-3 * bom.bwk(c1));
  EXPECT_EQ(bom.qok(c1), 0.0);
  EXPECT_EQ(bom.qwk(c3), 0.0);

  // The surface-rate mode takes the target as it stands.
  bom_case::set_wells({{"INJECTOR", "QWSC", "WAT", 1e-3, {c1, c3}}});
  cmp_variables.pwfk(1) = 260.0;
  bom_time_k();
  EXPECT_DOUBLE_EQ(bom.qwk(c1), 1e-3);
}

TEST_F(BomTargets, ShutProducerCarriesNoRates) {
  auto& bom = bom_variables;
  // The rate producer first leaves its scale in mp1; the shut producer after
  // it must not pick it up.
  bom_case::set_wells(
      {{"PRODUCER", "QOSC", "OIL", 2e-3, {c1}}, {"PRODUCER", "SHUT", "OIL", 0.0, {c3}}});
  cmp_variables.pwfk(1) = 150.0;
  cmp_variables.pwfk(2) = 150.0;
  bom.qok(c3) = bom.qgk(c3) = bom.qwk(c3) = -1.0;
  bom_time_k();
  EXPECT_EQ(bom.qok(c3), 0.0);
  EXPECT_EQ(bom.qgk(c3), 0.0);
  EXPECT_EQ(bom.qwk(c3), 0.0);
  EXPECT_NE(bom.qok(c1), 0.0);
}

// A column of three layers, 5 m each, the first centre 2.5 m below the top.
class BomHeads : public BomWells {
 protected:
  void make(const bom_case::Pvt& pvt = {}) {
    bom_case::make_grid({.nz = 3, .dx = 50.0, .dy = 50.0, .dz = 5.0});
    bom_case::set_tables(pvt);
    bom_case::set_state(250.0, 0.2, 0.4);
  }
  const double gg = bom_case::gama * bom_case::gravity;
};

TEST_F(BomHeads, NoFlowAtOrBelowAPerforationMeansNoGradient) {
  make();
  const int a = cell(2, 2, 2), b = cell(2, 2, 3), c = cell(2, 2, 4);
  bom_case::set_wells({{"PRODUCER", "BHFP", "OIL", 200.0, {a, b, c}}});
  cmp_variables.pwfk(1) = 200.0;
  auto& bom = bom_variables;
  bom.qok(a) = -1e-3;  // only the top perforation flows
  bom_hydrostatic_gradient();
  EXPECT_GT(bom.hwk(a), 0.0);
  EXPECT_EQ(bom.hwk(b), bom.hwk(a));
  EXPECT_EQ(bom.hwk(c), bom.hwk(a));
}

TEST_F(BomHeads, ShutWellColumnIsGas) {
  make();
  const int a = cell(2, 2, 2), b = cell(2, 2, 3);
  bom_case::set_wells({{"PRODUCER", "SHUT", "OIL", 0.0, {a, b}}});
  cmp_variables.pwfk(1) = 200.0;  // a table row: bg 150, rv 2e-5
  auto& bom = bom_variables;
  bom.qok(a) = -1e-3;  // left over; the column of a shut well is gas anyway
  bom_hydrostatic_gradient();
  const double gmg = gg * 150.0 * (0.9 + 2e-5 * 850.0);
  EXPECT_NEAR(bom.hwk(a), gmg * 2.5, 1e-14);
  // The second segment at the pressure halfway down it.
  const double p = 200.0 + bom.hwk(a) / 2.0;
  const double gmg2 =
      gg * (150.0 + (p - 200.0) * 0.6) * (0.9 + (2e-5 + (p - 200.0) * 2e-7) * 850.0);
  EXPECT_NEAR(bom.hwk(b) - bom.hwk(a), gmg2 * 5.0, 1e-13);
}

TEST_F(BomHeads, MixtureWeightsThePhasesByReservoirVolume) {
  bom_case::Pvt no_solution;
  no_solution.rs = {0.0, 0.0, 0.0, 0.0};
  no_solution.rv = {0.0, 0.0, 0.0, 0.0};
  make(no_solution);
  const int a = cell(2, 2, 2);
  bom_case::set_wells({{"PRODUCER", "BHFP", "OIL", 200.0, {a}}});
  cmp_variables.pwfk(1) = 200.0;  // bo 1/1.15, bg 150
  auto& bom = bom_variables;
  const double volume = 1e-4;  // m3/s of each phase at reservoir conditions
  bom.qok(a) = -volume / 1.15;
  bom.qgk(a) = -volume * 150.0;
  bom_hydrostatic_gradient();
  const double gmo = gg * 850.0 / 1.15, gmg = gg * 150.0 * 0.9;
  EXPECT_NEAR(bom.gwm, 0.5 * (gmo + gmg), 1e-12 * gmo);
  EXPECT_NEAR(bom.hwk(a), 0.5 * (gmo + gmg) * 2.5, 1e-12);
}

TEST_F(BomWells, TotalsAreSumsOfThePerforationsOverTheStep) {
  bom_case::make_grid({.nx = 3, .nwells = 5});
  const int a = cell(2, 2, 2), b = cell(3, 2, 2), c = cell(4, 2, 2);
  bom_case::set_wells({{"PRODUCER", "BHFP", "OIL", 150.0, {a, b}, 0.1, 0.0, 2},
                       {"INJECTOR", "QWSC", "WAT", 1e-3, {c}, 0.1, 0.0, 5}});
  auto& bom = bom_variables;
  auto& cmp = cmp_variables;
  bom.qok(a) = -1e-3;
  bom.qok(b) = -2e-3;
  bom.qgk(a) = -0.1;
  bom.qwk(b) = 5e-4;  // a producer perforation taking water back
  bom.qwk(a) = -2e-4;
  bom.qwk(c) = 1e-3;
  cmp.pwfk(1) = 150.0;
  cmp.pwfk(2) = 260.0;
  bom.qoac(3) = 7.0;  // well 3 is not in this interval
  bom.qosc(3) = 1.0;
  const double dt = sha_variables.dt;
  bom_total_well_rate();
  bom_total_well_rate();  // a second converged step of the same length
  EXPECT_DOUBLE_EQ(bom.qosc(2), 3e-3);
  EXPECT_DOUBLE_EQ(bom.qgsc(2), 0.1);
  EXPECT_DOUBLE_EQ(bom.qwsc(2), 3e-4);
  EXPECT_DOUBLE_EQ(bom.qoac(2), 2.0 * 3e-3 * dt);
  EXPECT_DOUBLE_EQ(bom.qwac(5), 2.0 * 1e-3 * dt);
  EXPECT_EQ(cmp.bhfp(2), 150.0);
  EXPECT_EQ(cmp.bhfp(5), 260.0);
  EXPECT_EQ(bom.qosc(3), 0.0);
  EXPECT_EQ(bom.qoac(3), 7.0);
}

}  // namespace
}  // namespace fimres
