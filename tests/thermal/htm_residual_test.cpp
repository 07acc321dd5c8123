// The energy residual of one block: conduction factors against hand values
// (a box face, a radial ring face, a face toward a ghost or inactive block,
// none on a corner-point mesh), the upstream enthalpy of a face, and the
// terms htm_fcnr hands to the assembly for a water-filled block: face flows,
// storage, wells and reaction heat, and the heat-loss slots of the faces
// toward the ghost layers.
#include "thermal/htm_residual.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "../reset_all_state.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_unknowns.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

constexpr int block = 1;  // the block under evaluation; cells 2..7 are its face neighbours

// Block 1 with one neighbour cell per face (cell f + 1 across face f), all
// of them ghosts (no conductivity) until a test gives one a value; three
// fluid phases and the rock.
void set_block(const char* meshtype) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  sha.nf = 7;
  sha.nb = 1;
  sha.id = block;
  sha.meshtype = fixed_text(meshtype, 20);
  for (int f = 1; f <= 6; ++f) sha.idface(f) = f + 1;
  for (auto* a :
       {&sha.dx, &sha.dy, &sha.dz, &sha.z, &sha.r, &sha.rl, &sha.rm, &sha.vb, &sha.mol_rock}) {
    a->allocate(sha.nf);
  }
  sha.area.allocate(6, sha.nf);
  sha.id_k.allocate(sha.nf);
  sha.funit.allocate(sha.nf);
  sha.funit = 1;
  sha.nk = 5;
  sha.id_k(block) = 3;  // a middle layer
  cmp.numfluidphases = 3;
  cmp.n_phases = 4;
  cmp.n_faces = 6;
  cmp.press_phase_k.allocate(3, sha.nf);
  cmp.temperature_k.allocate(sha.nf);
  cmp.pressure.allocate(3);
  cmp.ph_grad_face.allocate(3, 6);
  cmp.ph_flow_face.allocate(4, 6);
  htm.active_thermal = 1;
  htm_dim_variables();
}

TEST(HtmResidual, BoxFacesInSeriesAndClosedTowardGhosts) {
  set_block("CART");
  auto& sha = sha_variables;
  auto& htm = htm_variables;
  // Block 10 m x 5 m x 10 m (face 1 and 2 areas 50 m2), conductivity 3;
  // its east neighbour 20 m long, face area 50 m2, conductivity 2.
  sha.dx(block) = 10.0;
  sha.dx(2) = 20.0;
  sha.area(1, block) = 50.0;
  sha.area(2, block) = 50.0;
  sha.area(2, 2) = 50.0;
  htm.conductivity_total = 3.0;       // W/(m K)
  htm.conductivity_total_k(2) = 2.0;  // W/(m K)
  htm.conductivity_total_k(3) = 0.0;  // the west one is a ghost
  htm_geometric_factors();
  // 2 / (20 / (50 x 2) + 10 / (50 x 3)) = 2 / (0.2 + 1/15) = 7.5 W/K
  EXPECT_NEAR(htm.gt_face(1), 7.5, 1e-12);
  for (int f = 2; f <= 6; ++f) EXPECT_EQ(htm.gt_face(f), 0.0) << "face " << f;
}

TEST(HtmResidual, RadialRingFace) {
  set_block("RADIAL");
  auto& sha = sha_variables;
  auto& htm = htm_variables;
  // A full ring (2 pi) of centre radius 1 m and outer face 2 m; the next
  // ring's centre at 4 m; both 1 m thick, conductivity 1.
  sha.dy(block) = 2.0 * std::numbers::pi;
  sha.r(block) = 1.0;
  sha.rl(block) = 2.0;
  sha.r(2) = 4.0;
  sha.dz(block) = 1.0;
  sha.dz(2) = 1.0;
  htm.conductivity_total = 1.0;
  htm.conductivity_total_k(2) = 1.0;
  htm_geometric_factors();
  // 2 pi / (ln(4/2) + ln(2/1)) = pi / ln 2
  EXPECT_NEAR(htm.gt_face(1), std::numbers::pi / std::numbers::ln2, 1e-12);
}

TEST(HtmResidual, CornerPointMeshHasNoConduction) {
  set_block("CORNERPOINT");
  auto& htm = htm_variables;
  htm.gt_face.fill(5.0);
  htm.conductivity_total = 1.0;
  htm.conductivity_total_k.fill(1.0);
  htm_geometric_factors();
  for (int f = 1; f <= 6; ++f) EXPECT_EQ(htm.gt_face(f), 0.0);
}

TEST(HtmResidual, UpstreamEnthalpyOfAFace) {
  struct Case {
    double neighbour_pressure;  // bar
    double expected;            // J/mol
  };
  const Case cases[] = {
      {100.0, 1000.0},         // equal potentials: the block's own
      {99.0, 1000.0},          // flow out: the block's own
      {101.0, 2000.0},         // flow in: the neighbour's
      {std::nan(""), 2000.0},  // a potential that is not a number: the neighbour's
  };
  for (const auto& c : cases) {
    set_block("CART");
    auto& cmp = cmp_variables;
    auto& htm = htm_variables;
    for (int p = 1; p <= 3; ++p) {
      cmp.pressure(p) = 100.0;
      htm.mol_ph_h(p) = 1000.0;
      for (int m = 2; m <= 7; ++m) {
        cmp.press_phase_k(p, m) = c.neighbour_pressure;
        htm.mol_ph_h_k(p, m) = 2000.0;
      }
    }
    htm_properties_faces();
    for (int f = 1; f <= 6; ++f) {
      for (int p = 1; p <= 3; ++p) EXPECT_EQ(htm.h_ph_face(p, f), c.expected);
    }
  }
}

// The whole energy row of a water-filled block at 360 K in a middle layer
// (or the only layer), its old level at 350 K, 1 m3, dt 100 s; east
// neighbour at 370 K with a conduction factor of 7.5 W/K (as above) and
// 0.01 mol/s of water flowing in through that face at 2000 J/mol.
struct Terms {
  double flux[6];
  double src;
  double acc;
};

Terms evaluate() {
  Array<double, 2> flux(1, 6);
  std::vector<double> src(1), acc(1);
  htm_fcnr(flux, src, acc);
  Terms t{};
  for (int f = 0; f < 6; ++f) t.flux[f] = flux(1, f + 1);
  t.src = src[0];
  t.acc = acc[0];
  return t;
}

void set_water_block() {
  set_block("CART");
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  auto& htm = htm_variables;
  sha.dx(block) = 10.0;
  sha.dx(2) = 20.0;
  sha.area(1, block) = 50.0;
  sha.area(2, 2) = 50.0;
  sha.vb(block) = 1.0;
  sha.mol_rock(block) = 20000.0;  // mol/m3
  sha.rock_mol_den = 25000.0;     // mol/m3
  sha.dt = 100.0;
  sha.wsop.allocate(1);
  sha.typew.allocate(1);
  cmp.temperature = 360.0;
  cmp.temperature_k(2) = 370.0;
  for (auto* a : {&cmp.phase_mol_den, &cmp.phase_mol, &cmp.saturation}) a->allocate(4);
  cmp.phase_mol_n.allocate(4, sha.nf);
  cmp.phase_mol_rate.allocate(3);
  for (int p = 1; p <= 3; ++p) cmp.pressure(p) = 100.0;
  cmp.phase_mol_den(3) = 55000.0;
  cmp.phase_mol(3) = 11000.0;
  cmp.phase_mol_n(3, block) = 11000.0;
  cmp.saturation(3) = 1.0;
  cmp.press_phase_k(3, 2) = 101.0;
  cmp.ph_flow_face(3, 1) = 0.01;  // mol/s into the block
  bom.fi = 0.2;
  htm.conduct_o.allocate(1);
  htm.conduct_g.allocate(1);
  htm.conduct_w.allocate(1);
  htm.conduct_r.allocate(1);
  htm.heat_cap_r.allocate(1);
  htm.conduct_w = 3.0;
  htm.conduct_r = 3.0;  // water and rock alike: the bulk conductivity is 3
  htm.heat_cap_r = 2.4e6;
  htm.conductivity_total_k(2) = 2.0;
  htm.mol_ph_h(3) = 6000.0;
  htm.mol_ph_h_k(3, 2) = 2000.0;
  htm.mol_ph_u_n(3, block) = 5000.0;
  htm.mol_ph_u_n(4, block) = 2.4e6 * 350.0 / 25000.0;
  htm.heat_loss_ob_k(block) = -40.0;  // W
}

TEST(HtmResidual, TermsOfAWaterBlock) {
  set_water_block();
  const Terms t = evaluate();
  EXPECT_NEAR(t.flux[0], 0.01 * 2000.0 + 7.5 * 10.0, 1e-9);  // carried + conducted
  for (int f = 1; f < 6; ++f) EXPECT_EQ(t.flux[f], 0.0);
  // Water u = h - 1e5 p / rho; rock u = heat_cap_r T / rock_mol_den.
  const double u_water = 6000.0 - 1e5 * 100.0 / 55000.0;
  const double storage = 11000.0 * (u_water - 5000.0) + 20000.0 * 2.4e6 * 10.0 / 25000.0;
  EXPECT_NEAR(t.acc, storage / 100.0, 1e-9 * storage);
  EXPECT_EQ(t.src, 0.0);
}

TEST(HtmResidual, WellAndReactionSources) {
  struct Case {
    int iw;
    const char* type;
    const char* mode;
    double expected;  // W
  };
  // 2 mol/s of water at the block's 6000 J/mol or the stream's 9000 J/mol,
  // and 1.5 W/m3 of reaction heat in a block of 2 m3.
  const Case cases[] = {
      {0, "PRODUCER", "BHFP", 3.0},                  // no well: reactions only
      {1, "PRODUCER", "SHUT", 3.0},                  // a shut well: reactions only
      {1, "PRODUCER", "BHFP", -2.0 * 6000.0 + 3.0},  // produced at the block's enthalpy
      {1, "INJECTOR", "QWSC", 2.0 * 9000.0 + 3.0},   // injected at the stream's
  };
  for (const auto& c : cases) {
    set_water_block();
    auto& sha = sha_variables;
    auto& cmp = cmp_variables;
    auto& htm = htm_variables;
    sha.vb(block) = 2.0;  // m3: the reaction heat is per unit bulk volume
    htm.htm_rxn_heat = 1.5;
    sha.iw = c.iw;
    sha.typew(1) = c.type;
    sha.wsop(1) = c.mode;
    cmp.phase_mol_rate(3) = keyword_is(c.type, "PRODUCER") ? -2.0 : 2.0;
    htm.mol_ph_h_inj(3) = 9000.0;
    EXPECT_NEAR(evaluate().src, c.expected, 1e-9) << c.type << " " << c.mode;
  }
}

TEST(HtmResidual, HeatLossTakesTheFacesTowardTheGhostLayers) {
  struct Case {
    int k, nk;
    double face5, face6;  // W
  };
  const Case cases[] = {
      {2, 5, 0.0, -40.0},    // first active layer: the face toward k - 1
      {4, 5, -40.0, 0.0},    // last active layer: the face toward k + 1
      {2, 3, -20.0, -20.0},  // the only layer: half on each
  };
  for (const auto& c : cases) {
    set_water_block();
    sha_variables.id_k(block) = c.k;
    sha_variables.nk = c.nk;
    const Terms t = evaluate();
    EXPECT_EQ(t.flux[4], c.face5) << c.k << " of " << c.nk;
    EXPECT_EQ(t.flux[5], c.face6) << c.k << " of " << c.nk;
  }
}

}  // namespace
}  // namespace fimres
