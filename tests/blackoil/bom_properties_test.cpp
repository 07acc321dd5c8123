// Black-oil block and face properties: the level-n and level-k evaluation of
// every block against hand computations from the tables of bom_case.hpp,
// the geometric factors of the Cartesian, radial and corner-point grids,
// and the face values where a side has no pore volume or the potential
// difference vanishes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "blackoil/bom_model.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "bom_case.hpp"
#include "box_mesh.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "grid/cpmesh/nomesh.hpp"

namespace fimres {
namespace {

using bom_case::cell;
using bom_case::evaluate;

class BomProperties : public testing::Test {
 protected:
  void TearDown() override {
    nomesh::install(nullptr);
    test_support::reset_all_state();
  }
};

TEST_F(BomProperties, OldLevelOnFlatTables) {
  bom_case::make_grid({.nx = 2});
  bom_case::Pvt flat;
  flat.bw = {1 / 1.02, 1 / 1.02, 1 / 1.02, 1 / 1.02};
  flat.bo = {0.8, 0.8, 0.8, 0.8};
  bom_case::set_tables(flat);
  bom_case::set_state(250.0, 0.1, 0.3);
  const int c = cell(3, 2, 2);
  bom_variables.sgn(c) = 0.2;
  bom_variables.swn(c) = 0.45;
  bom_time_n();
  const auto& bom = bom_variables;
  EXPECT_DOUBLE_EQ(bom.bwn(c), 1.0 / 1.02);
  EXPECT_DOUBLE_EQ(bom.son(c), 1.0 - 0.2 - 0.45);
  EXPECT_DOUBLE_EQ(bom.bon(c), 0.8);
  EXPECT_DOUBLE_EQ(bom.fin(c), 0.25 * (1.0 + 5e-5 * (250.0 - 200.0)));
  // Gas pressure from the gas-oil capillary pressure at sg 0.2 (0.10 bar),
  // water pressure from the oil-water one at sw 0.45 (0.7 bar).
  EXPECT_NEAR(bom.pgn(c), 250.10, 1e-12);
  EXPECT_NEAR(bom.pwn(c), 249.30, 1e-12);
}

// Three blocks along x at table rows (and one between rows), worked by hand.
TEST_F(BomProperties, CurrentLevelAgainstHandComputation) {
  bom_case::make_grid({.nx = 3});
  bom_case::set_tables();
  const int c1 = cell(2, 2, 2), c2 = cell(3, 2, 2), c3 = cell(4, 2, 2);
  auto& bom = bom_variables;
  const double state[3][3] = {{200.0, 0.1, 0.4}, {300.0, 0.3, 0.2}, {150.0, 0.0, 0.6}};
  const int cells[3] = {c1, c2, c3};
  for (int b = 0; b < 3; ++b) {
    bom.pok(cells[b]) = state[b][0];
    bom.sgk(cells[b]) = state[b][1];
    bom.swk(cells[b]) = state[b][2];
  }
  bom_time_k();

  const double z = 1002.5;  // m, centre of the first layer
  const double gg = bom_case::gama * bom_case::gravity;
  const struct {
    int c;
    double dnok;  // (dosc + rs dgsc) bo
    double krok;  // Stone II with krowc = 0.8
  } cases[] = {
      // po 200: bo 1/1.15, rs 80. krg .05, krog .6, krw .1, krow .4:
      // 0.8 ((0.4/0.8 + 0.1)(0.6/0.8 + 0.05) - 0.15) = 0.264
      {c1, (850.0 + 80.0 * 0.9) / 1.15, 0.264},
      // po 300: bo 1/1.20, rs 110. krg .3, krog .25, krw 0, krow .8:
      // 0.8 ((1 + 0)(0.3125 + 0.3) - 0.3) = 0.25
      {c2, (850.0 + 110.0 * 0.9) / 1.20, 0.25},
      // po 150, halfway between rows: bo (1/1.10 + 1/1.15)/2, rs 60.
      // krg 0, krog .8, krw .3, krow .1: 0.8 ((0.125 + 0.3)(1 + 0) - 0.3) = 0.1
      {c3, (850.0 + 60.0 * 0.9) * (1.0 / 1.10 + 1.0 / 1.15) / 2.0, 0.1},
  };
  for (const auto& e : cases) {
    EXPECT_NEAR(bom.dnok(e.c), e.dnok, 1e-10) << "cell " << e.c;
    EXPECT_NEAR(bom.hon(e.c), bom.pok(e.c) - e.dnok * gg * z, 1e-10) << "cell " << e.c;
    EXPECT_NEAR(bom.krok(e.c), e.krok, 1e-14) << "cell " << e.c;
  }
  // Gas at 200.05 bar (pcgo 0.05): bg 150 + 0.05 * 0.6, rv 2e-5 + 0.05 * 2e-7.
  const double bg = 150.03, rv = 2.001e-5;
  EXPECT_NEAR(bom.bgk(c1), bg, 1e-10);
  EXPECT_NEAR(bom.dngk(c1), (850.0 * rv + 0.9) * bg, 1e-10);
  // Water at 199.2 bar (pcow 0.8), between the b factors of the first two rows.
  EXPECT_NEAR(bom.bwk(c1), 1.0 / 1.030 + 0.992 * (1.0 / 1.025 - 1.0 / 1.030), 1e-12);
  EXPECT_NEAR(bom.hwn(c1), 199.2 - 1020.0 * bom.bwk(c1) * gg * z, 1e-10);
  EXPECT_DOUBLE_EQ(bom.sok(c3), 0.4);
  // Ghost cells keep their zeros.
  EXPECT_EQ(bom.bok(cell(1, 2, 2)), 0.0);
  EXPECT_EQ(bom.kxk(cell(5, 2, 2)), 0.0);
}

TEST_F(BomProperties, CartesianFactorsAndTheClosedBoundary) {
  bom_case::make_grid({.nx = 2, .dx = 10.0, .dy = 1.0, .dz = 1.0});
  bom_case::set_tables();
  auto& sha = sha_variables;
  for (int c = 1; c <= sha.nf; ++c) sha.kxb(c) = sha.kyb(c) = sha.kzb(c) = 1e-12;  // m2
  bom_case::set_state(200.0, 0.1, 0.3);
  bom_time_k();
  evaluate(cell(2, 2, 2));
  EXPECT_NEAR(bom_variables.g_e, 1e-13, 1e-25);  // m3
  EXPECT_EQ(sha.g_face(1), bom_variables.g_e);
  // Every other face meets a ghost cell, whose permeability at level k is 0.
  for (const double g : {bom_variables.g_w, bom_variables.g_n, bom_variables.g_s, bom_variables.g_t,
                         bom_variables.g_b}) {
    EXPECT_EQ(g, 0.0);
  }
  // A ghost of zero size closes the face as well, without 0/0.
  sha.dx(cell(1, 2, 2)) = 0.0;
  evaluate(cell(2, 2, 2));
  EXPECT_EQ(bom_variables.g_w, 0.0);
}

// Rings of the "LOG" model, two sectors of pi, two layers: every face of
// the middle ring of the upper layer against the factor worked from the
// ring radii. kx = 1e-13 i, ky = 2e-13 j, kz = 3e-14 k (padded indices).
TEST_F(BomProperties, RadialFactorsAgainstHandComputation) {
  bom_case::make_grid({.meshtype = "RADIAL",
                       .nx = 3,
                       .ny = 2,
                       .nz = 2,
                       .dy = bom_case::pi,
                       .dz = 4.0,
                       .ri = 0.1,
                       .re = 100.0});
  bom_case::set_tables();
  bom_case::set_state(200.0, 0.1, 0.3);
  bom_time_k();
  const auto& sha = sha_variables;
  const int c = cell(3, 2, 2);
  const int e = cell(4, 2, 2), w = cell(2, 2, 2), n = cell(3, 3, 2), t = cell(3, 2, 3);
  evaluate(c);
  const auto& bom = bom_variables;
  const double dy = bom_case::pi, dz = 4.0;
  const double kx = 3e-13, kx_e = 4e-13, kx_w = 2e-13, ky = 4e-13, ky_n = 6e-13, kz = 6e-14,
               kz_t = 9e-14;
  const double r = sha.r(c), rl = sha.rl(c), rl_w = sha.rl(w);
  const struct {
    const char* face;
    double factor, expected;
  } cases[] = {
      {"east", bom.g_e,
       dy / (std::log(sha.r(e) / rl) / (dz * kx_e) + std::log(rl / r) / (dz * kx))},
      {"west", bom.g_w,
       dy / (std::log(rl_w / sha.r(w)) / (dz * kx_w) + std::log(r / rl_w) / (dz * kx))},
      {"north", bom.g_n, 2.0 * std::log(rl / rl_w) / (dy / (dz * ky_n) + dy / (ky * dz))},
      {"south (the other sector again)", bom.g_s,
       2.0 * std::log(rl / rl_w) / (dy / (dz * ky_n) + dy / (ky * dz))},
      {"top", bom.g_t, dy * (sha.rm(c) - sha.rm(w)) / (dz / kz_t + dz / kz)},
      {"bottom (ghost)", bom.g_b, 0.0},
  };
  for (const auto& k : cases) EXPECT_NEAR(k.factor, k.expected, 1e-12 * k.expected) << k.face;
  EXPECT_GT(bom.g_t, 0.0);
  ASSERT_EQ(sha.ln(c), n);
  ASSERT_EQ(sha.lt(c), t);

  // The innermost ring's west face meets the ghost ring: closed.
  evaluate(w);
  EXPECT_EQ(bom.g_w, 0.0);
}

// The box seen as a corner-point mesh: the factors are the mesh's own, and
// with the correction on (whose face arrays are made only then) the
// correction's face arrays hold the mobilities of the matching faces.
TEST_F(BomProperties, CornerPointBoxMatchesTheCartesianBox) {
  bom_case::make_grid({.nx = 3, .ny = 2, .nz = 2, .dx = 20.0, .dy = 15.0, .dz = 4.0});
  bom_case::set_tables();
  bom_case::set_state(200.0, 0.1, 0.3);
  auto& sha = sha_variables;
  auto& bom = bom_variables;
  // Varied states, so that face values differ from the block values.
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    bom.pok(c) = 180.0 + 7.0 * b;
    bom.sgk(c) = 0.02 * b;
    bom.swk(c) = 0.25 + 0.01 * b;
  }
  bom_time_k();
  std::vector<std::array<double, 6>> cartesian(sha.nb + 1);
  for (int b = 1; b <= sha.nb; ++b) {
    evaluate(sha.idv(b));
    for (int f = 1; f <= 6; ++f) cartesian[b][f - 1] = sha.g_face(f);
  }

  bom_case::BoxMesh mesh;
  nomesh::install(&mesh);
  sha.meshtype = fixed_text("CORNERPOINT", 20);
  flux_correction.num_cells = sha.nb;
  flux_correction.num_faces = 6 * sha.nb;
  // No drive yet: the upstream sides are those of the two-point flux.
  flux_correction.correction_type = fixed_text("FIRST_ORDER", 12);
  init_correction_arrays();
  bom_time_k();
  const auto& fc = flux_correction;
  for (int b = 1; b <= sha.nb; ++b) {
    evaluate(sha.idv(b));
    for (int f = 1; f <= 6; ++f) {
      const double expected = cartesian[b][f - 1];
      EXPECT_NEAR(sha.g_face(f), expected, 1e-12 * expected) << "block " << b << " face " << f;
    }
    // Mesh faces top, bottom, north, south, east, west.
    const double oil[6] = {bom.mo_t * bom.bo_t, bom.mo_b * bom.bo_b, bom.mo_n * bom.bo_n,
                           bom.mo_s * bom.bo_s, bom.mo_e * bom.bo_e, bom.mo_w * bom.bo_w};
    const double gas[6] = {bom.mg_t * bom.bg_t, bom.mg_b * bom.bg_b, bom.mg_n * bom.bg_n,
                           bom.mg_s * bom.bg_s, bom.mg_e * bom.bg_e, bom.mg_w * bom.bg_w};
    const double wat[6] = {bom.mw_t * bom.bw_t, bom.mw_b * bom.bw_b, bom.mw_n * bom.bw_n,
                           bom.mw_s * bom.bw_s, bom.mw_e * bom.bw_e, bom.mw_w * bom.bw_w};
    const double rs[6] = {bom.rs_face(5), bom.rs_face(6), bom.rs_face(3),
                          bom.rs_face(4), bom.rs_face(1), bom.rs_face(2)};
    for (int f = 1; f <= 6; ++f) {
      EXPECT_DOUBLE_EQ(fc.face_mobility(b, 1, f), oil[f - 1]) << "block " << b << " face " << f;
      EXPECT_DOUBLE_EQ(fc.face_mobility(b, 2, f), gas[f - 1]) << "block " << b << " face " << f;
      EXPECT_DOUBLE_EQ(fc.face_mobility(b, 3, f), wat[f - 1]) << "block " << b << " face " << f;
      EXPECT_DOUBLE_EQ(fc.face_rs(b, f), rs[f - 1]) << "block " << b << " face " << f;
    }
  }
}

// With the flux correction on, a face's relative permeability is that of the
// upstream side of the phase's whole flux: the two-point drive alpha dPhi at
// the evaluated state plus the correction's drive of the iteration. The
// level-k pass hands both sides' mobilities and the two-point drive to the
// correction (the same face seen from its two blocks: the same mobilities,
// opposite drives). Each case sets the correction's drive of every face of
// one block to a multiple of the face's two-point drive: 0 and -0.5 leave
// the side as the two-point flux has it, -2 turns the whole flux around (the
// other side), -1 ties it (the block itself); with the correction off the
// drive is not read.
TEST_F(BomProperties, CorrectedFaceTakesTheUpstreamSideOfTheWholeFlux) {
  bom_case::make_grid({.nx = 3, .ny = 3, .nz = 3, .dx = 20.0, .dy = 15.0, .dz = 4.0});
  bom_case::set_tables();
  bom_case::set_state(200.0, 0.1, 0.3);
  auto& sha = sha_variables;
  auto& bom = bom_variables;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    bom.pok(c) = 180.0 + 7.0 * ((5 * b) % 11);
    bom.sgk(c) = 0.01 * ((3 * b) % 7);
    bom.swk(c) = 0.25 + 0.02 * ((7 * b) % 9);
  }
  bom_case::BoxMesh mesh;
  nomesh::install(&mesh);
  sha.meshtype = fixed_text("CORNERPOINT", 20);
  auto& fc = flux_correction;
  fc.num_cells = sha.nb;
  fc.num_faces = 6 * sha.nb;
  fc.correction_type = fixed_text("FIRST_ORDER", 12);
  init_correction_arrays();
  bom_time_k();

  // Mesh faces top, bottom, north, south, east, west; the copy of own face
  // f seen from the neighbour is f + 1 for odd f, f - 1 for even f.
  auto neighbour_of = [&](int c, int f) {
    const int n[6] = {sha.lt(c), sha.lb(c), sha.ln(c), sha.ls(c), sha.le(c), sha.lw(c)};
    return n[f - 1];
  };
  auto active = [&](int n) { return sha.lib(sha.id_i(n), sha.id_j(n), sha.id_k(n)) == 1; };
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    for (int f = 1; f <= 6; ++f) {
      const int n = neighbour_of(c, f);
      if (!active(n)) continue;
      const int bn = nomesh::mapping(n), fn = f % 2 == 1 ? f + 1 : f - 1;
      for (int p = 1; p <= 3; ++p) {
        const double tp = fc.face_two_point(b, p, f);
        EXPECT_EQ(fc.face_mobility(b, p, f),
                  tp > 0.0 ? fc.face_mobility_across(b, p, f) : fc.face_mobility_own(b, p, f));
        EXPECT_NEAR(fc.face_mobility_own(b, p, f), fc.face_mobility_across(bn, p, fn),
                    1e-14 * fc.face_mobility_own(b, p, f));
        EXPECT_NEAR(tp, -fc.face_two_point(bn, p, fn), 1e-12 * std::fabs(tp));
      }
    }
  }

  // The block at the centre of the box: all six neighbours are blocks.
  const int c = cell(3, 3, 3);
  const int b = nomesh::mapping(c);
  using B = bom_variables_t;
  // Named faces east .. bottom and their mesh faces.
  const struct {
    int mesh_face;
    double B::*kr[3];
  } faces[6] = {{5, {&B::kro_e, &B::krg_e, &B::krw_e}}, {6, {&B::kro_w, &B::krg_w, &B::krw_w}},
                {3, {&B::kro_n, &B::krg_n, &B::krw_n}}, {4, {&B::kro_s, &B::krg_s, &B::krw_s}},
                {1, {&B::kro_t, &B::krg_t, &B::krw_t}}, {2, {&B::kro_b, &B::krg_b, &B::krw_b}}};
  const struct {
    const char* name;
    const char* type;
    double factor;  // correction drive / two-point drive
  } cases[] = {{"no_correction_drive", "FIRST_ORDER", 0.0},
               {"correction_against_but_weaker", "FIRST_ORDER", -0.5},
               {"whole_flux_turned_around", "FIRST_ORDER", -2.0},
               {"whole_flux_tied", "FIRST_ORDER", -1.0},
               {"correction_off", "NONE", -2.0}};
  int turned = 0;
  for (const auto& k : cases) {
    fc.correction_type = fixed_text(k.type, 12);
    fc.tangential_drive = 0.0;
    for (int f = 1; f <= 6; ++f) {
      for (int p = 1; p <= 3; ++p) {
        fc.tangential_drive(6 * (b - 1) + f, p) = k.factor * fc.face_two_point(b, p, f);
      }
    }
    evaluate(c);
    for (const auto& face : faces) {
      const int f = face.mesh_face;
      const int n = neighbour_of(c, f);
      const double own_kr[3] = {bom.kro, bom.krg, bom.krw};
      const double nb_kr[3] = {bom.krok(n), bom.krgk(n), bom.krwk(n)};
      for (int p = 1; p <= 3; ++p) {
        const double tp = fc.face_two_point(b, p, f);
        const double whole = keyword_is(k.type, "NONE") ? tp : (1.0 + k.factor) * tp;
        const double expected = whole > 0.0 ? nb_kr[p - 1] : own_kr[p - 1];
        EXPECT_EQ(bom.*face.kr[p - 1], expected)
            << k.name << " mesh face " << f << " phase " << p;
        if ((whole > 0.0) != (tp > 0.0) && nb_kr[p - 1] != own_kr[p - 1]) ++turned;
      }
    }
  }
  EXPECT_GT(turned, 6) << "the cases turn the upstream side of some faces";
}

TEST_F(BomProperties, FaceValuesWithoutPotentialDifferenceOrPoreVolume) {
  bom_case::make_grid({.nx = 3, .inactive = {{4, 2, 2}}});
  bom_case::set_tables();
  bom_case::set_state(200.0, 0.1, 0.3);
  auto& bom = bom_variables;
  const int a = cell(2, 2, 2), b = cell(3, 2, 2);
  // Same oil pressure and depth, different water saturations: no oil
  // potential difference, different oil relative permeabilities.
  bom.swk(b) = 0.5;
  bom_time_k();
  ASSERT_NE(bom.krok(a), bom.krok(b));
  evaluate(a);
  EXPECT_EQ(bom.kro_e, bom.krok(a));
  EXPECT_EQ(bom.kro_face(1), bom.krok(a));
  evaluate(b);
  EXPECT_EQ(bom.kro_w, bom.krok(b));

  // Block b's east neighbour is inactive (no pore volume): b's own values.
  EXPECT_EQ(bom.bo_e, bom.bo);
  EXPECT_EQ(bom.bg_e, bom.bg);
  EXPECT_EQ(bom.bw_e, bom.bw);
  EXPECT_EQ(bom.uo_e, bom.uo);
  EXPECT_EQ(bom.ug_e, bom.ug);
  EXPECT_EQ(bom.uw_e, bom.uw);
  EXPECT_EQ(bom.rs_face(1), bom.rs);
  EXPECT_EQ(bom.rv_face(1), bom.rv);
  const double gg = bom_case::gama * bom_case::gravity;
  EXPECT_EQ(bom.gmo_e, bom.dno * gg);
  EXPECT_EQ(bom.gmw_e, bom.dnw * gg);

  // No pore volume on either side: still finite values.
  sha_variables.fib(b) = 0.0;
  evaluate(b);
  for (const double v : {bom.bo_e, bom.uo_e, bom.gmg_e, bom.mo_e, bom.mg_e, bom.mw_e}) {
    EXPECT_TRUE(std::isfinite(v));
  }
  EXPECT_EQ(bom.bo_e, bom.bo);
}

// Oil carries across a face the dissolved gas of its upstream side's oil,
// whichever side holds more pore volume. Dead oil injected into saturated
// oil leaves a block whose oil holds less gas than its neighbour's (a
// negative gas unknown): a ratio weighted by the pore volumes would carry
// the neighbour's gas out with the block's own oil, and drain the block of
// gas faster than its oil leaves it. Saturated oil likewise carries its own
// ratio, that of its pressure.
TEST_F(BomProperties, DissolvedGasLeavesABlockWithItsOil) {
  bom_case::make_grid({.nx = 2});
  bom_case::set_tables();
  auto& bom = bom_variables;
  const int a = cell(2, 2, 2), b = cell(3, 2, 2);
  for (const double sg_a : {-0.2, 0.1}) {  // undersaturated, saturated
    for (const double pb : {260.0, 240.0}) {
      bom_case::set_state(250.0, 0.1, 0.3);
      sha_variables.fib(b) = 3.0 * sha_variables.fib(a);  // b holds more pore volume
      bom.sgk(a) = sg_a;
      bom.pok(b) = pb;
      bom_time_k();
      ASSERT_NE(bom.rsfk(a), bom.rsfk(b));
      // Oil flows from b into a when b's pressure is higher, else from a.
      const double expected = pb > 250.0 ? bom.rsfk(b) : bom.rsfk(a);
      evaluate(a);
      EXPECT_EQ(bom.rs_face(1), expected) << "a's east face, Sg(a) " << sg_a << ", b at " << pb;
      evaluate(b);
      EXPECT_EQ(bom.rs_face(2), expected) << "b's west face, Sg(a) " << sg_a << ", b at " << pb;
    }
  }
}

}  // namespace
}  // namespace fimres
