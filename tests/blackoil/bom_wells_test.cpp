// Black-oil wells: the well index by mesh kind (Peaceman's radius worked by
// hand), the sharing of rate targets among the perforations, the direction
// of a perforation's flow (block sources, well equations and perforation
// rates alike; stalled and zero-rate wells), the heads of the wellbore
// column, and the well totals of a converged step.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "blackoil/bom_model.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "bom_case.hpp"
#include "compositional/blackoil_tables.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/residual_callbacks.hpp"

namespace fimres {
namespace {

using bom_case::cell;
using bom_case::evaluate;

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

TEST_F(BomTargets, ProducerWithoutInflowSharesPerBarOrNotAtAll) {
  // No gas and the well at the oil pressure: nothing flows at the well
  // pressure, so the well is stalled and shares its target by what each
  // perforation gives per bar of drawdown out of its block.
  bom_case::set_state(200.0, 0.0, 0.2);
  bom_case::set_wells({{"PRODUCER", "QOSC", "OIL", 2e-3, {c1}}});
  cmp_variables.pwfk(1) = 200.0;
  bom_time_k();
  EXPECT_TRUE(bom_well_stalled(1));
  EXPECT_DOUBLE_EQ(bom_variables.qok(c1), -2e-3);
  EXPECT_EQ(bom_variables.qwk(c1), 0.0);  // water at its first table row does not move

  // A water target where the water cannot move: nothing to scale up.
  bom_case::set_wells({{"PRODUCER", "QWSC", "OIL", 2e-3, {c1}}});
  cmp_variables.pwfk(1) = 150.0;
  bom_time_k();
  EXPECT_EQ(bom_variables.mp1, 0.0);
  EXPECT_EQ(bom_variables.qok(c1), 0.0);
  EXPECT_EQ(bom_variables.qwk(c1), 0.0);
}

TEST_F(BomTargets, InjectorSharesAmongTheBlocksBelowItsPressure) {
  auto& bom = bom_variables;
  // The wellbore at 100 bar lies below every block: no perforation can take
  // water, the well is stalled, and its target is shared by what each
  // perforation would take per bar of drawdown into its block (total
  // mobility times well index times bw).
  bom_case::set_wells({{"INJECTOR", "QWSC", "WAT", 1e-3, {c1, c2}}});
  cmp_variables.pwfk(1) = 100.0;
  bom.qwk(c1) = bom.injk(c1) = 0.7;
  bom_time_k();
  EXPECT_TRUE(bom_well_stalled(1));
  auto per_bar = [&](int c) {
    return (bom.krok(c) / bom.uok(c) + bom.krgk(c) / bom.ugk(c) + bom.krwk(c) / bom.uwk(c)) *
           bom.gw(c) * bom.bwk(c);
  };
  EXPECT_NEAR(bom.injk(c1) / bom.injk(c2), per_bar(c1) / per_bar(c2), 1e-12);
  EXPECT_NEAR(bom.qwk(c1) + bom.qwk(c2), 1e-3, 1e-18);
  EXPECT_GT(bom.qwk(c2), 0.0);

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

// ---- The direction of a perforation's flow --------------------------------
//
// A column of three layers at 260, 250 and 240 bar (top to bottom), with
// oil, gas and water mobile in each and capillary pressures of about 1 bar
// between the phases, and no gravity, so that the wellbore pressure is pwf
// at every perforation. A well perforated in all three layers at 245 bar
// has every phase's drawdown pointing into the bottom block and out of the
// two upper ones.
class BomDirection : public BomWells {
 protected:
  void SetUp() override {
    bom_case::make_grid({.nz = 3, .dx = 50.0, .dy = 50.0, .dz = 5.0});
    sha_variables.g = 0.0;
    bom_case::set_tables();
    bom_case::set_state(250.0, 0.2, 0.4);
    cells = {cell(2, 2, 2), cell(2, 2, 3), cell(2, 2, 4)};
    const double pressure[3] = {260.0, 250.0, 240.0};  // bar
    for (int j = 0; j < 3; ++j) {
      bom_variables.pok(cells[j]) = bom_variables.pon(cells[j]) = pressure[j];
    }
    bom_time_n();
  }
  void install(const char* type, const char* mode, const char* fluid, double value, double pwf) {
    bom_case::set_wells({{type, mode, fluid, value, cells}});
    auto& sha = sha_variables;
    sha.vsop1.allocate(1);
    sha.vsop2.allocate(1);
    sha.vsop1(1) = sha.vsop2(1) = value;
    cmp_variables.pwfk(1) = pwf;
    bom_time_k();
  }
  // The well equation's model rates q2 of the perforation in cell c, as the
  // assembly evaluates them at the stored iterate.
  static std::array<double, 3> model_rates(int c) {
    const auto& bom = bom_variables;
    const bool bhfp = keyword_is(sha_variables.wsop(1), "BHFP");
    const bool producer = keyword_is(sha_variables.typew(1), "PRODUCER");
    // A pressure well's unknowns are its rates: three for a producer, the
    // injected one for an injector; any other well's its pressure.
    std::vector<double> x = {cmp_variables.pwfk(1)};
    if (bhfp && producer) x = {bom.qok(c), bom.qgk(c), bom.qwk(c)};
    if (bhfp && !producer) x = {bom.qwk(c)};
    std::array<double, 3> q1{}, q2{};
    fcnw('W', c, 1, x, q1, q2);
    return q2;
  }
  std::vector<int> cells;
};

// At 245 bar each perforation carries fluid only where its drawdown points
// its well's way; elsewhere its block source, its model rates and its
// perforation rates are all 0. The well equation's rates are the block
// sources, and so are the perforation rates (the well tables' values): a
// rate well's shares at the target its flows meet, a pressure well's rates
// as its start gives them.
TEST_F(BomDirection, EachPerforationFlowsOnlyItsWellsWay) {
  const struct {
    const char* type;
    const char* mode;
    const char* fluid;
    std::array<bool, 3> flows;  // top to bottom
  } wells[] = {
      {"INJECTOR", "QWSC", "WAT", {false, false, true}},
      {"INJECTOR", "BHFP", "WAT", {false, false, true}},
      {"PRODUCER", "QOSC", "OIL", {true, true, false}},
      {"PRODUCER", "BHFP", "OIL", {true, true, false}},
  };
  for (const auto& w : wells) {
    const bool bhfp = std::string(w.mode) == "BHFP";
    const bool producer = std::string(w.type) == "PRODUCER";
    const std::string what = std::string(w.type) + " " + w.mode;
    install(w.type, w.mode, w.fluid, bhfp ? 245.0 : 1e-3, 245.0);
    EXPECT_FALSE(bom_well_stalled(1)) << what;

    std::vector<bom_case::BlockTerms> terms;
    double target = 0.0;  // what the flowing perforations carry of the controlled rate
    for (int j = 0; j < 3; ++j) {
      const int c = cells[j];
      terms.push_back(evaluate(c));
      const auto& src = terms.back().src;
      const auto& bom = bom_variables;
      const std::array<double, 3> qp{bom.qpo(c), bom.qpg(c), bom.qpw(c)};
      const std::array<double, 3> q2 = model_rates(c);
      if (!w.flows[j]) {
        for (int e = 0; e < 3; ++e) {
          EXPECT_EQ(src[e], 0.0) << what << ", layer " << j + 1 << ", equation " << e + 1;
          EXPECT_EQ(qp[e], 0.0) << what << ", layer " << j + 1;
        }
        EXPECT_EQ(q2[0], 0.0) << what << ", layer " << j + 1;
        continue;
      }
      if (producer) {
        for (int e = 0; e < 3; ++e) EXPECT_LT(src[e], 0.0) << what << ", equation " << e + 1;
        const int rows = bhfp ? 3 : 1;  // "QOSC" counts the oil row
        for (int e = 0; e < rows; ++e) {
          EXPECT_NEAR(q2[e], src[e], 1e-14 * std::fabs(src[e])) << what << ", row " << e + 1;
        }
        target -= src[0];
      } else {
        EXPECT_GT(src[2], 0.0) << what;
        EXPECT_EQ(src[0], 0.0) << what;
        EXPECT_NEAR(q2[0], src[2], 1e-14 * src[2]) << what;
        target += src[2];
      }
      EXPECT_NEAR(qp[2], src[2], 1e-14 * std::fabs(src[2])) << what;
    }

    // The perforation rates: a rate well's shares at the target its flows
    // meet, a pressure well's start rates (no heads without gravity).
    if (bhfp) {
      bom_well_initialization();
    } else {
      sha_variables.vsop(1) = target;
      bom_operating_constrains();
    }
    const auto& bom = bom_variables;
    for (int j = 0; j < 3; ++j) {
      const int c = cells[j];
      const std::array<double, 3> rates{bom.qok(c), bom.qgk(c), bom.qwk(c)};
      for (int e = 0; e < 3; ++e) {
        const double src = terms[static_cast<std::size_t>(j)].src[e];
        EXPECT_NEAR(rates[e], src, 1e-12 * std::fabs(src) + 1e-20)
            << what << ", layer " << j + 1 << ", phase " << e + 1;
      }
    }
  }
}

// A rate well whose pressure lies on the wrong side of every perforation is
// stalled: every perforation follows the linear law both ways (an injector
// below every block draws fluid in, a producer above every block pushes it
// out), so that its equation keeps a slope in pwf and Newton's next step
// moves the pressure back; its target is shared with its direction's sign.
// A pressure well is never stalled: it carries nothing there.
TEST_F(BomDirection, StalledRateWellFollowsTheLinearLaw) {
  const struct {
    const char* type;
    const char* mode;
    const char* fluid;
    double pwf;  // bar
  } wells[] = {
      {"INJECTOR", "QWSC", "WAT", 200.0},
      {"PRODUCER", "QOSC", "OIL", 300.0},
      {"INJECTOR", "BHFP", "WAT", 200.0},
      {"PRODUCER", "BHFP", "OIL", 300.0},
  };
  for (const auto& w : wells) {
    const bool bhfp = std::string(w.mode) == "BHFP";
    const bool producer = std::string(w.type) == "PRODUCER";
    const std::string what = std::string(w.type) + " " + w.mode;
    install(w.type, w.mode, w.fluid, bhfp ? w.pwf : 1e-3, w.pwf);
    EXPECT_EQ(bom_well_stalled(1), !bhfp) << what;
    const auto& bom = bom_variables;
    double share = 0.0;
    double rate = 0.0;
    for (const int c : cells) {
      const auto terms = evaluate(c);
      const double src = terms.src[producer ? 0 : 2];
      if (bhfp) {
        EXPECT_EQ(src, 0.0) << what;
        continue;
      }
      // Against the well's direction: out of an injector's blocks, into a
      // producer's.
      EXPECT_GT(producer ? src : -src, 0.0) << what;
      share += producer ? bom.qok(c) : bom.qwk(c);
      rate += model_rates(c)[0];
    }
    if (bhfp) continue;
    EXPECT_NEAR(share, producer ? -1e-3 : 1e-3, 1e-15) << what;
    // One bar towards the well's direction changes the well's model rate.
    cmp_variables.pwfk(1) += producer ? -1.0 : 1.0;
    double moved = 0.0;
    for (const int c : cells) moved += model_rates(c)[0];
    EXPECT_GT(producer ? rate - moved : moved - rate, 0.0) << what;
  }
}

// A rate well with a target of 0 moves nothing: its blocks take no source,
// its perforation rates are 0, and its row is the shut well's, which holds
// its bottom-hole pressure at the oil pressure of its first perforation's
// block (the direction rule alone would leave every pressure beyond its
// blocks' a solution): pwf - po there, nothing at the other perforations.
TEST_F(BomDirection, RateWellAtZeroIsShut) {
  for (const char* type : {"INJECTOR", "PRODUCER"}) {
    install(type, "QWSC", "WAT", 0.0, 245.0);
    EXPECT_TRUE(bom_well_shut(1)) << type;
    const auto& bom = bom_variables;
    for (const int c : cells) {
      const auto terms = evaluate(c);
      for (int e = 0; e < 3; ++e) EXPECT_EQ(terms.src[e], 0.0) << type;
      EXPECT_EQ(bom.qwk(c), 0.0) << type;
      const double shut_row = c == cells[0] ? 245.0 - bom.pok(c) : 0.0;
      EXPECT_NEAR(model_rates(c)[0], shut_row, 1e-12) << type;
    }
  }
}

// A column of three layers, 5 m each, their centres 5 m apart.
class BomHeads : public BomWells {
 protected:
  void make(const bom_case::Pvt& pvt = {}) {
    bom_case::make_grid({.nz = 3, .dx = 50.0, .dy = 50.0, .dz = 5.0});
    bom_case::set_tables(pvt);
    bom_case::set_state(250.0, 0.2, 0.4);
    bom_time_n();
  }
  // Builds the columns at the current state, as the first evaluation of a
  // time step does.
  static void hold_columns() {
    bom_variables.hold_columns = true;
    bom_time_k();
  }
  const double gg = bom_case::gama * bom_case::gravity;
};

// An injector's column holds its water at the column's own pressures,
// from the first listed perforation (head 0) down; the heads hold over the
// step's evaluations, whatever the bottom-hole pressure does.
TEST_F(BomHeads, InjectorColumnIsItsWaterFromTheFirstListedPerforation) {
  make();
  const int a = cell(2, 2, 2), b = cell(2, 2, 3), c = cell(2, 2, 4);
  auto& bom = bom_variables;
  auto water = [&](double p) { return gg * 1020.0 * bom_water_b(1, p); };  // bar/m
  bom_case::set_wells({{"INJECTOR", "BHFP", "WAT", 270.0, {b, a, c}}});
  cmp_variables.pwfk(1) = 270.0;
  hold_columns();
  EXPECT_EQ(bom.hwk(b), 0.0);
  // Each segment at the pressure halfway along it, walking away from b.
  const double down = water(270.0 + water(270.0) * 2.5) * 5.0;
  const double up = -water(270.0 - water(270.0) * 2.5) * 5.0;
  EXPECT_NEAR(bom.hwk(c), down, 1e-13);
  EXPECT_NEAR(bom.hwk(a), up, 1e-13);
  const double held = bom.hwk(c);
  sha_variables.vsop(1) = 300.0;
  bom_time_k();
  EXPECT_EQ(cmp_variables.pwfk(1), 300.0);
  EXPECT_EQ(bom.hwk(c), held);
}

// A producer's segment holds the oil, gas and water entering below it, in
// proportion to their surface rates, as reservoir volumes at the segment's
// pressure against their mass (a dead oil: nothing dissolves). Where nothing
// flows, what the perforations below would deliver per bar at the onset.
TEST_F(BomHeads, ProducerSegmentsHoldWhatEntersBelowThem) {
  bom_case::Pvt dead;
  dead.rs = {0.0, 0.0, 0.0, 0.0};
  dead.rv = {0.0, 0.0, 0.0, 0.0};
  make(dead);
  const int a = cell(2, 2, 2), b = cell(2, 2, 3), c = cell(2, 2, 4);
  auto& bom = bom_variables;
  using Stream = std::array<double, 3>;  // surface m3/s of oil, gas, water
  auto density = [&](const Stream& q, double p) {
    double bo = 0.0, bg = 0.0;
    bo_int(c, p, bo, "LINEAR");
    bg_int(c, p, bg, "LINEAR");
    const double volume = q[0] / bo + q[1] / bg + q[2] / bom_water_b(1, p);
    return (q[0] * 850.0 + q[1] * 0.9 + q[2] * 1020.0) / volume;
  };
  auto sum = [](const Stream& x, const Stream& y) {
    return Stream{x[0] + y[0], x[1] + y[1], x[2] + y[2]};
  };
  // The heads of b and c below a at bottom-hole pressure pwf.
  auto heads = [&](const Stream& below_a, const Stream& below_b, double pwf) {
    auto segment = [&](const Stream& q, double p) {
      return density(q, p + density(q, p) * gg * 2.5) * gg * 5.0;
    };
    const double hb = segment(below_a, pwf);
    return std::array<double, 2>{hb, hb + segment(below_b, pwf + hb)};
  };

  // Every perforation flows at 200 bar (heads of 0 before the first column).
  bom_case::set_wells({{"PRODUCER", "BHFP", "OIL", 200.0, {a, b, c}}});
  cmp_variables.pwfk(1) = 200.0;
  bom_time_k();
  auto delivered = [](int cell_of) {
    const auto q = bom_delivered_rates(1, cell_of);
    return Stream{-q[0], -q[1], -q[2]};
  };
  const Stream qb = delivered(b), qc = delivered(c);
  for (double q : qc) EXPECT_GT(q, 0.0);
  hold_columns();
  auto expected = heads(sum(qb, qc), qc, 200.0);
  EXPECT_EQ(bom.hwk(a), 0.0);
  EXPECT_NEAR(bom.hwk(b), expected[0], 1e-12);
  EXPECT_NEAR(bom.hwk(c), expected[1], 1e-12);

  // None flows at 260 bar: each segment holds what the blocks below would
  // deliver per bar, every phase by its mobility.
  cmp_variables.pwfk(1) = 260.0;
  hold_columns();
  auto onset = [&](int cell_of) {
    return Stream{bom.gw(cell_of) * bom.krok(cell_of) / bom.uok(cell_of) * bom.bok(cell_of),
                  bom.gw(cell_of) * bom.krgk(cell_of) / bom.ugk(cell_of) * bom.bgk(cell_of),
                  bom.gw(cell_of) * bom.krwk(cell_of) / bom.uwk(cell_of) * bom.bwk(cell_of)};
  };
  expected = heads(sum(onset(b), onset(c)), onset(c), 260.0);
  EXPECT_NEAR(bom.hwk(b), expected[0], 1e-12);
  EXPECT_NEAR(bom.hwk(c), expected[1], 1e-12);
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
