// The black-oil block residual: antisymmetric face fluxes on every grid
// kind, the separate phase balances without dissolution, the well sources
// by well type, the mean velocities and pressure differences, a column at
// hydrostatic equilibrium that stays there, and the forward-difference
// Jacobian of a small grid against central differences of the same residual.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "addons/com_variables.hpp"
#include "blackoil/bom_model.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "bom_case.hpp"
#include "box_mesh.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/model_steps.hpp"
#include "driver/residual_callbacks.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres {
namespace {

using bom_case::cell;
using bom_case::evaluate;

class BomResidual : public testing::Test {
 protected:
  void TearDown() override {
    nomesh::install(nullptr);
    test_support::reset_all_state();
  }
};

// Pressures, saturations and depths that differ from block to block, so
// that every face carries all three phases in one direction or the other.
void vary_state() {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    bom.pok(c) = bom.pon(c) = 212.0 + 9.7 * b - 2.3 * (b % 3);
    bom.sgk(c) = bom.sgn(c) = 0.12 + 0.011 * ((5 * b) % 7);
    bom.swk(c) = bom.swn(c) = 0.42 + 0.013 * ((3 * b) % 5);
    bom.pok(c) += 0.5;  // level k apart from level n
  }
}

TEST_F(BomResidual, FaceFluxesAreAntisymmetricOnEveryGridKind) {
  for (const char* kind : {"CART", "RADIAL", "CORNERPOINT"}) {
    const bool radial = std::string(kind) == "RADIAL";
    bom_case::make_grid({.meshtype = radial ? "RADIAL" : "CART",
                         .nx = 3,
                         .ny = 2,
                         .nz = 2,
                         .dx = 20.0,
                         .dy = radial ? bom_case::pi : 15.0,
                         .dz = 4.0});
    bom_case::set_tables();
    vary_state();
    bom_case::BoxMesh mesh;  // the box of the Cartesian grid
    if (std::string(kind) == "CORNERPOINT") {
      nomesh::install(&mesh);
      sha_variables.meshtype = fixed_text("CORNERPOINT", 20);
    }
    bom_time_n();
    bom_time_k();
    const auto& sha = sha_variables;
    constexpr int pair[7] = {0, 2, 1, 4, 3, 6, 5};
    int faces = 0;
    for (int b = 1; b <= sha.nb; ++b) {
      const int c = sha.idv(b);
      const auto own = evaluate(c);
      const int across[6] = {sha.le(c), sha.lw(c), sha.ln(c), sha.ls(c), sha.lt(c), sha.lb(c)};
      for (int f = 1; f <= 6; ++f) {
        const int n = across[f - 1];
        if (sha.lib(sha.id_i(n), sha.id_j(n), sha.id_k(n)) != 1) continue;
        const auto other = evaluate(n);
        for (int e = 1; e <= 3; ++e) {
          const double q = own.face(e, f);
          EXPECT_NEAR(q, -other.face(e, pair[f]), 1e-14 * std::fabs(q))
              << kind << ": block " << b << ", face " << f << ", equation " << e;
        }
        ++faces;
        EXPECT_NE(own.face(1, f), 0.0) << kind << ": every interior face carries oil";
      }
    }
    EXPECT_GT(faces, 0) << kind;
    nomesh::install(nullptr);
  }
}

TEST_F(BomResidual, WithoutDissolutionTheRowsArePhaseBalances) {
  bom_case::make_grid({.nx = 3});
  bom_case::Pvt dry;
  dry.rs = {0.0, 0.0, 0.0, 0.0};
  dry.rv = {0.0, 0.0, 0.0, 0.0};
  bom_case::set_tables(dry);
  vary_state();
  bom_time_n();
  bom_time_k();
  const int c = cell(3, 2, 2);
  const auto t = evaluate(c);
  const auto& bom = bom_variables;
  for (int f = 1; f <= 6; ++f) {
    EXPECT_EQ(t.face(1, f), bom.qo_face(c, f));
    EXPECT_EQ(t.face(2, f), bom.qg_face(c, f));
    EXPECT_EQ(t.face(3, f), bom.qw_face(c, f));
  }
  EXPECT_EQ(t.acc[0], bom.aok(c) - bom.aon(c));
  EXPECT_EQ(t.acc[1], bom.agk(c) - bom.agn(c));
  EXPECT_EQ(t.acc[2], bom.awk(c) - bom.awn(c));
  EXPECT_EQ(bom.qo_e(c), bom.qo_face(c, 1));
  EXPECT_EQ(bom.qw_b(c), bom.qw_face(c, 6));
}

// With the add-ons on, their properties step runs for every block at the
// iterate and their volume terms leave the water and oil accumulations;
// with them off neither is called.
TEST_F(BomResidual, AddOnsAreReachedThroughTheirStepsWhenActive) {
  bom_case::make_grid({.nx = 3});
  bom_case::set_tables();
  vary_state();
  bom_time_n();
  std::vector<int> property_cells;
  int volume_calls = 0;
  bom_add_on_steps.properties = [&](int c) { property_cells.push_back(c); };
  bom_add_on_steps.volume_to_bom = [&](double& vw, double& vo) {
    ++volume_calls;
    vw = 1e-6;  // m3/s
    vo = 2e-6;
  };
  const int c = cell(3, 2, 2);
  bom_time_k();
  const auto off = evaluate(c);
  EXPECT_TRUE(property_cells.empty());
  EXPECT_EQ(volume_calls, 0);

  com_variables.active_com = 1;
  bom_time_k();
  const auto on = evaluate(c);
  bom_add_on_steps = BomAddOnSteps{};
  EXPECT_EQ(property_cells.size(), 3u);
  EXPECT_EQ(volume_calls, 1);
  EXPECT_NEAR(on.acc[0], off.acc[0] - 2e-6, 1e-18);
  EXPECT_EQ(on.acc[1], off.acc[1]);
  EXPECT_NEAR(on.acc[2], off.acc[2] - 1e-6, 1e-18);
}

// Blocks at 200 bar: a producer at 150 bar, a shut producer, a shut
// injector, and a rate injector whose wellbore lies below its only block
// (a stalled well, whose perforation follows the linear law both ways).
TEST_F(BomResidual, WellSourcesByWellType) {
  bom_case::make_grid({.nx = 4});
  bom_case::set_tables();
  bom_case::set_state(200.0, 0.2, 0.45);
  const int c1 = cell(2, 2, 2), c2 = cell(3, 2, 2), c3 = cell(4, 2, 2), c4 = cell(5, 2, 2);
  bom_case::set_wells({{"PRODUCER", "BHFP", "OIL", 150.0, {c1}},
                       {"PRODUCER", "SHUT", "OIL", 0.0, {c2}},
                       {"INJECTOR", "SHUT", "WAT", 0.0, {c3}},
                       {"INJECTOR", "QWSC", "WAT", 1e-3, {c4}}});
  cmp_variables.pwfk(2) = cmp_variables.pwfk(3) = 150.0;
  cmp_variables.pwfk(4) = 120.0;
  bom_time_n();
  bom_time_k();
  const auto& bom = bom_variables;

  const auto producer = evaluate(c1);
  for (int e = 0; e < 3; ++e) EXPECT_LT(producer.src[e], 0.0) << "equation " << e + 1;
  EXPECT_DOUBLE_EQ(producer.src[2], bom.qpw(c1));
  for (const int c : {c2, c3}) {
    const auto shut = evaluate(c);
    for (int e = 0; e < 3; ++e) EXPECT_EQ(shut.src[e], 0.0) << "cell " << c;
    EXPECT_EQ(bom.qpo(c), 0.0);
  }
  // Block pressures above pwf + hwk at every perforation of a rate
  // injector: it is stalled, and takes fluid out, counted in its own
  // fluid's equation, until Newton raises its pressure.
  const auto injector = evaluate(c4);
  EXPECT_EQ(injector.src[0], 0.0);
  EXPECT_EQ(injector.src[1], 0.0);
  EXPECT_LT(injector.src[2], 0.0);
  const double total = bom.mo * (bom.po - 120.0 - bom.hwk(c4)) +
                       bom.mg * (bom.pg - 120.0 - bom.hwk(c4)) +
                       bom.mw * (bom.pw - 120.0 - bom.hwk(c4));
  EXPECT_NEAR(injector.src[2], -total * bom.gw(c4) * bom.bw, 1e-12 * std::fabs(injector.src[2]));
}

TEST_F(BomResidual, MeanVelocityAlongOneAxisAndTheAbsentPhase) {
  bom_case::make_grid({.nx = 3, .dx = 30.0, .dy = 20.0, .dz = 6.0});
  bom_case::set_tables();
  bom_case::set_state(200.0, 0.0, 0.45);  // no gas
  auto& bom = bom_variables;
  const int a = cell(2, 2, 2), b = cell(3, 2, 2), c = cell(4, 2, 2);
  bom.pok(a) = 240.0;
  bom.pok(c) = 230.0;
  bom_time_n();
  bom_time_k();
  evaluate(b);
  const double area = 20.0 * 6.0;  // m2
  EXPECT_DOUBLE_EQ(bom.vo_e(b), bom.qo_e(b) / (area * bom.bok(b)));
  EXPECT_DOUBLE_EQ(bom.vo_w(b), bom.qo_w(b) / (area * bom.bok(b)));
  const double expected =
      std::max(std::fabs(bom.vo_e(b)), std::fabs(bom.vo_w(b))) / (bom.fik(b) * bom.sok(b));
  EXPECT_DOUBLE_EQ(bom.velok(b), expected);
  EXPECT_GT(bom.velok(b), 0.0);
  EXPECT_EQ(bom.velgk(b), 0.0);  // no gas: no speed, and no 0/0

  // Negative oil saturation (unbounded here): no speed either.
  bom.sgk(b) = 0.7;
  bom_time_k();
  evaluate(b);
  EXPECT_EQ(bom.velok(b), 0.0);
}

TEST_F(BomResidual, PressureDifferencesIgnoreMissingNeighbours) {
  bom_case::make_grid({.nx = 3, .ny = 2, .inactive = {{3, 3, 2}}});
  auto& bom = bom_variables;
  const int a = cell(2, 2, 2), b = cell(3, 2, 2), c = cell(4, 2, 2);
  bom.pok(a) = 200.0;
  bom.pok(b) = 250.0;
  bom.pok(c) = 310.0;
  bom.pok(cell(2, 3, 2)) = 205.0;
  bom.pok(cell(4, 3, 2)) = 190.0;
  bom_gradient();
  // West and the ghosts take the block's own pressure.
  EXPECT_DOUBLE_EQ(bom.gradp(a), std::hypot(50.0, 5.0));
  // The northern neighbour of b is inactive.
  EXPECT_DOUBLE_EQ(bom.gradp(b), 110.0);
  EXPECT_DOUBLE_EQ(bom.gradp(c), std::hypot(60.0, 120.0));
}

// A closed column of ten layers whose oil pressures satisfy the discrete
// face equilibrium, p(k+1) - p(k) = gm_face * (z(k+1) - z(k)), no gas and
// water at connate saturation: every residual row vanishes to round-off
// against the scale of the accumulation, vb * porosity * b / dt.
TEST_F(BomResidual, ColumnAtEquilibriumStaysThere) {
  bom_case::make_grid({.nz = 10, .dx = 10.0, .dy = 10.0, .dz = 5.0});
  bom_case::set_tables();
  bom_case::set_state(250.0, 0.0, 0.2);
  auto& bom = bom_variables;
  const double gg = bom_case::gama * bom_case::gravity;
  // The face gradient weights both sides' densities by pore volume, and both
  // depend on the pressures: iterate the layer differences to a fixed point.
  double change = 1.0;  // bar
  for (int sweep = 0; sweep < 200 && change > 1e-12; ++sweep) {
    bom_time_k();
    change = 0.0;
    for (int k = 3; k <= 11; ++k) {
      const int up = cell(2, 2, k - 1), down = cell(2, 2, k);
      const double wu = sha_variables.vb(up) * bom.fik(up);
      const double wd = sha_variables.vb(down) * bom.fik(down);
      const double gm = (bom.dnok(down) * wd + bom.dnok(up) * wu) / (wd + wu) * gg;
      const double p = bom.pok(up) + gm * (sha_variables.z(down) - sha_variables.z(up));
      change = std::max(change, std::fabs(p - bom.pok(down)));
      bom.pok(down) = p;
    }
  }
  ASSERT_LE(change, 1e-12) << "the equilibrium pressures did not settle";
  for (int b = 1; b <= sha_variables.nb; ++b) {
    const int c = sha_variables.idv(b);
    bom.pon(c) = bom.pok(c);
  }
  bom_time_n();
  bom_time_k();
  for (int k = 2; k <= 11; ++k) {
    const int c = cell(2, 2, k);
    const auto t = evaluate(c);
    const double scale = sha_variables.vb(c) * bom.fik(c) * bom.bok(c) / sha_variables.dt;
    for (int e = 1; e <= 3; ++e) {
      EXPECT_LT(std::fabs(t.row(e)), 1e-12 * scale) << "layer " << k - 1 << ", equation " << e;
    }
  }
  // The column is not trivially still: the top and bottom differ by the head.
  EXPECT_GT(bom.pok(cell(2, 2, 11)) - bom.pok(cell(2, 2, 2)), 3.0);
}

// The residual of the whole grid at the unknowns y, as a run evaluates it:
// level k from y, the properties of every block, every block's rows.
std::vector<double> grid_residual(const std::vector<double>& y) {
  auto& yk = fdjr_type::state.mymain.yk;
  for (std::size_t i = 0; i < y.size(); ++i) yk(static_cast<int>(i) + 1) = y[i];
  bom_update_variables();
  bom_time_k();
  std::vector<double> r;
  for (int b = 1; b <= sha_variables.nb; ++b) {
    const auto t = evaluate(sha_variables.idv(b));
    for (int e = 1; e <= 3; ++e) r.push_back(t.row(e));
  }
  return r;
}

// 3x3x2 blocks with gravity, dissolved gas and vaporised oil, both capillary
// pressures and three mobile phases, states kept between table rows so that
// the residual is smooth where it is differenced.
TEST_F(BomResidual, ForwardDifferenceJacobianMatchesCentralDifferences) {
  bom_case::make_grid({.nx = 3, .ny = 3, .nz = 2, .dx = 30.0, .dy = 25.0, .dz = 6.0});
  bom_case::set_tables();
  bom_case::set_wells({});
  bom_case::init_jacobian();
  vary_state();
  bom_time_n();
  bom_define_variables();
  bom_time_k();
  auto& jac = fdjr_type::state.mymain;
  fdjr_type::fdjr(fcnr, fcnw);
  const int n = jac.n;
  const std::vector<double> y(jac.yk.data(), jac.yk.data() + n);

  std::map<std::pair<int, int>, double> fd;
  for (int k = 1; k <= jac.nnz; ++k) fd[{jac.rowind(k), jac.colind(k)}] += jac.acoo(k);
  for (int r = 1; r <= n; ++r) EXPECT_EQ(fd.count({r, r}), 1u) << "row " << r << " has no diagonal";

  const std::vector<double> r0 = grid_residual(y);
  for (int i = 1; i <= n; ++i)
    EXPECT_NEAR(jac.rk(i), r0[i - 1], 1e-14 * std::fabs(r0[i - 1]) + 1e-20);

  // Central differences, column by column: 1e-4 bar, 1e-6 in saturation.
  std::vector<std::vector<double>> cd(n + 1, std::vector<double>(n + 1, 0.0));
  for (int j = 1; j <= n; ++j) {
    const double h = (j - 1) % 3 == 0 ? 1e-4 : 1e-6;
    std::vector<double> up = y, down = y;
    up[j - 1] += h;
    down[j - 1] -= h;
    const auto ru = grid_residual(up);
    const auto rd = grid_residual(down);
    for (int i = 1; i <= n; ++i) cd[i][j] = (ru[i - 1] - rd[i - 1]) / (2.0 * h);
  }
  grid_residual(y);

  for (int i = 1; i <= n; ++i) {
    double largest = 0.0;
    for (int j = 1; j <= n; ++j) largest = std::max(largest, std::fabs(cd[i][j]));
    for (int j = 1; j <= n; ++j) {
      const auto it = fd.find({i, j});
      const double value = it == fd.end() ? 0.0 : it->second;
      EXPECT_NEAR(value, cd[i][j], 1e-6 * largest) << "row " << i << ", column " << j;
    }
  }
}

}  // namespace
}  // namespace fimres
