// Faces of the cell under evaluation: geometric factors on Cartesian, core,
// radial and corner-point grids (ghost and inactive neighbours closing their
// face exactly), the face gravity term, upwinding phase by phase, phase and
// component flows, the stored velocities of mode "N", and the recalculation
// sweep conserving what crosses each face.
#include "compositional/cmp_face_flows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "blackoil/bom_variables.hpp"
#include "cmp_grid_case.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_cell_properties.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "grid/cpmesh/nomesh.hpp"

namespace fimres {
namespace {

using cmp_grid_case::CmpGrid;
using cmp_grid_case::millidarcy;

constexpr double k100 = 100.0 * millidarcy;  // m2

// The cell under evaluation and its six neighbours, as the block callback
// sets them.
void evaluate_cell(int c) {
  auto& sha = sha_variables;
  sha.id = c;
  sha.ide = sha.idface(1) = sha.le(c);
  sha.idw = sha.idface(2) = sha.lw(c);
  sha.idn = sha.idface(3) = sha.ln(c);
  sha.ids = sha.idface(4) = sha.ls(c);
  sha.idt = sha.idface(5) = sha.lt(c);
  sha.idb = sha.idface(6) = sha.lb(c);
}

// Every active block (and the cell under evaluation) gets permeability k in
// all directions; ghost and inactive cells keep 0.
void set_permeability(double k) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    bom.kxk(c) = bom.kyk(c) = bom.kzk(c) = k;
  }
  bom.kx = bom.ky = bom.kz = k;
}

// ---------------------------------------------------------------------------
// Geometric factors

class CmpFaceTwoBlocks : public testing::TestWithParam<const char*> {};

// Two 10 x 20 x 5 m blocks side by side in x, 100 mD: the east face of the
// first is 2 / (2 * 10 m / (100 m2 * k)) = 10 m * k = 9.869233e-13 m3; its
// other faces border ghost cells and are closed exactly.
TEST_P(CmpFaceTwoBlocks, EastFactorAndGhosts) {
  cmp_grid_case::make_cmp_grid({{GetParam(), 2, 1, 1, {}, {}}, 10.0, 20.0, 5.0});
  set_permeability(k100);
  const auto& sha = sha_variables;
  evaluate_cell(sha.idm(2, 2, 2));
  cmp_geometric_factors();
  EXPECT_NEAR(sha.g_face(1), 9.869233e-13, 1e-27);
  for (int f = 2; f <= 6; ++f) EXPECT_EQ(sha.g_face(f), 0.0) << "face " << f;

  // The second block sees the same face from the other side.
  evaluate_cell(sha.idm(3, 2, 2));
  cmp_geometric_factors();
  EXPECT_NEAR(sha.g_face(2), 9.869233e-13, 1e-27);
  EXPECT_EQ(sha.g_face(1), 0.0);
}

INSTANTIATE_TEST_SUITE_P(MeshTypes, CmpFaceTwoBlocks, testing::Values("CART", "CORE"));

// Harmonic mean of unequal halves, each with its own cell's face area and
// length: 2 / (dx/(A k1) + dx/(A k2)); in y and z likewise.
TEST(CmpFaceBoxFactors, UnequalPermeabilitiesHarmonic) {
  cmp_grid_case::make_cmp_grid({{"CART", 2, 2, 2, {}, {}}, 10.0, 20.0, 5.0});
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  set_permeability(k100);
  const int c = sha.idm(2, 2, 2);
  bom.kx = 50.0 * millidarcy;
  bom.ky = 200.0 * millidarcy;
  bom.kz = 10.0 * millidarcy;
  evaluate_cell(c);
  cmp_geometric_factors();
  const double ax = 20.0 * 5.0, ay = 10.0 * 5.0, az = 10.0 * 20.0;  // m2
  EXPECT_DOUBLE_EQ(sha.g_face(1), 2.0 / (10.0 / (ax * k100) + 10.0 / (ax * bom.kx)));
  EXPECT_DOUBLE_EQ(sha.g_face(3), 2.0 / (20.0 / (ay * k100) + 20.0 / (ay * bom.ky)));
  EXPECT_DOUBLE_EQ(sha.g_face(5), 2.0 / (5.0 / (az * k100) + 5.0 / (az * bom.kz)));
  EXPECT_EQ(sha.g_face(2), 0.0);
  EXPECT_EQ(sha.g_face(4), 0.0);
  EXPECT_EQ(sha.g_face(6), 0.0);
}

TEST(CmpFaceBoxFactors, InactiveNeighbourClosesTheFace) {
  cmp_grid_case::make_cmp_grid({{"CART", 3, 1, 1, {{3, 2, 2}}, {}}, 10.0, 20.0, 5.0});
  set_permeability(k100);
  const auto& sha = sha_variables;
  evaluate_cell(sha.idm(2, 2, 2));
  cmp_geometric_factors();
  EXPECT_EQ(sha.g_face(1), 0.0);
  evaluate_cell(sha.idm(4, 2, 2));
  cmp_geometric_factors();
  EXPECT_EQ(sha.g_face(2), 0.0);
}

TEST(CmpFaceBoxFactors, OtherMeshTypeLeavesFactors) {
  cmp_grid_case::make_cmp_grid({{"CART", 2, 1, 1, {}, {}}, 10.0, 20.0, 5.0});
  set_permeability(k100);
  auto& sha = sha_variables;
  sha.meshtype = fixed_text("HEXAGONAL", 20);
  evaluate_cell(sha.idm(2, 2, 2));
  sha.g_face = 3.5;
  cmp_geometric_factors();
  for (int f = 1; f <= 6; ++f) EXPECT_EQ(sha.g_face(f), 3.5) << "face " << f;
}

// Rings from ri = 0.1 m to re = 100 m in three steps (ratio 10): centre radii
// r2 = ln 10 / 9 m, r3 = 10 r2, r4 = 100 r2, outer face radii 1, 10 and 100 m.
// Two sectors of pi radians close the ring; two layers 4 m thick; 100 mD.
// For the middle ring, by hand:
//   radial faces: dtheta dz k / ln(r4/r3) = pi * 4 * k / ln 10 (either side);
//   sector faces: 2 ln(rl3/rl2) / (2 dtheta / (dz k)) = ln 10 * 4 * k / pi;
//   layer face:   (rm3 - rm2) dtheta / (2 dz / k), with the log-mean squared
//                 radii rm = r^2 (100 - 1) / (2 ln 10), so
//                 rm3 - rm2 = 99 * 99 * r2^2 / (2 ln 10) = 9801 ln 10 / 162 m2.
class CmpFaceRadialFactors : public testing::Test {
 protected:
  static constexpr double dtheta = 3.141592653589793;  // rad
  static constexpr double dz = 4.0;                    // m

  void SetUp() override {
    cmp_grid_case::make_cmp_grid({{"RADIAL", 3, 2, 2, {}, {}}, 1.0, dtheta, dz});
    set_permeability(k100);
  }
  int cell(int i) const { return sha_variables.idm(i, 2, 2); }
};

TEST_F(CmpFaceRadialFactors, MiddleRingByHand) {
  const auto& sha = sha_variables;
  evaluate_cell(cell(3));
  cmp_geometric_factors();
  const double ln10 = std::log(10.0);
  const double radial = dtheta * dz * k100 / ln10;
  EXPECT_NEAR(sha.g_face(1), radial, 1e-14 * radial);
  EXPECT_NEAR(sha.g_face(2), radial, 1e-14 * radial);
  const double sector = ln10 * dz * k100 / dtheta;
  EXPECT_NEAR(sha.g_face(3), sector, 1e-14 * sector);
  EXPECT_NEAR(sha.g_face(4), sector, 1e-14 * sector);
  const double layer = (9801.0 * ln10 / 162.0) * dtheta / (2.0 * dz / k100);
  EXPECT_NEAR(sha.g_face(5), layer, 1e-13 * layer);
  EXPECT_EQ(sha.g_face(6), 0.0) << "the bottom neighbour is a ghost layer";
}

TEST_F(CmpFaceRadialFactors, WellSideAndOuterBoundaryClosed) {
  const auto& sha = sha_variables;
  evaluate_cell(cell(2));
  cmp_geometric_factors();
  EXPECT_EQ(sha.g_face(2), 0.0) << "inside the first ring lies the well";
  EXPECT_GT(sha.g_face(1), 0.0);
  evaluate_cell(cell(4));
  cmp_geometric_factors();
  EXPECT_EQ(sha.g_face(1), 0.0) << "nothing beyond re";
  EXPECT_GT(sha.g_face(2), 0.0);
}

// A mesh layer holding the factors and areas of a two-block mesh, faces
// numbered top, bottom, north, south, east, west per block.
class TwoBlockMesh final : public CornerPointMesh {
 public:
  Array<double, 1> factors = Array<double, 1>(12);
  Array<double, 1> areas = Array<double, 1>(12);
  int block = 2;

  bool create_mesh_int(std::string_view, std::string_view, std::string_view, double, Mesh_int&,
                       std::string&) override {
    return false;
  }
  void set_correction_type(std::string_view) override {}
  void set_dim(int&, int&, int&) override {}
  void fill_cell_permeability(const Array<double, 3>&, const Array<double, 3>&,
                              const Array<double, 3>&) override {}
  void compute_mesh_properties_approximation(Array<double, 1>&, Array<double, 1>&,
                                             Array<double, 1>&, Array<double, 1>&,
                                             Array<double, 1>&, Array<double, 3>&,
                                             Array<double, 3>&, Array<double, 3>&,
                                             Array<int, 3>&) override {}
  int mapping(int) const override { return block; }
  const Array<double, 1>& alpha_f() const override { return factors; }
  const Array<double, 1>& face_area() const override { return areas; }
};

class CmpFaceCornerPoint : public testing::Test {
 protected:
  TwoBlockMesh mesh;
  void SetUp() override {
    cmp_grid_case::make_cmp_grid({{"CART", 2, 1, 1, {}, {}}, 10.0, 20.0, 5.0});
    sha_variables.meshtype = fixed_text("CORNERPOINT", 20);
    nomesh::install(&mesh);
    for (int g = 1; g <= 12; ++g) mesh.factors(g) = 1e-13 * g;
    evaluate_cell(sha_variables.idm(3, 2, 2));
  }
  void TearDown() override { nomesh::install(nullptr); }
};

// Block 2 owns mesh faces 7..12 (top, bottom, north, south, east, west); the
// cell's faces east .. bottom are 11, 12, 9, 10, 7, 8. No permeability is
// applied: the mesh's factors hold it.
TEST_F(CmpFaceCornerPoint, MeshFactorsInFaceOrder) {
  bom_variables.kx = bom_variables.ky = bom_variables.kz = 0.0;
  cmp_geometric_factors();
  const int mesh_face[6] = {11, 12, 9, 10, 7, 8};
  for (int f = 1; f <= 6; ++f) {
    EXPECT_EQ(sha_variables.g_face(f), mesh.factors(mesh_face[f - 1])) << "face " << f;
  }
}

// Darcy velocities divide by the areas of the mesh's own faces.
TEST_F(CmpFaceCornerPoint, VelocitiesOverMeshFaceAreas) {
  auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  const int c = sha.id;
  for (int g = 1; g <= 12; ++g) mesh.areas(g) = 10.0 * g;  // m2
  bom_variables.fik(c) = 0.2;
  cmp_geometric_factors();
  cmp.pressure(1) = 100.0;                      // bar
  cmp.press_phase_k(1, sha.idface(2)) = 101.0;  // the west block, at the same depth
  cmp.ph_grad_face = 0.0;
  cmp.ph_mob_face = 1e7;  // 1/(bar s)
  cmp.ph_sat_face = 0.5;
  cmp_velocities('N');
  const double flow = 1.0 * 1e7 * mesh.factors(12);  // m3/s through the west face
  EXPECT_DOUBLE_EQ(cmp.ph_vflow_face_k(1, 2, c), flow);
  EXPECT_DOUBLE_EQ(cmp.cmp_darcy_velocity_k(1, 2, c), flow / mesh.areas(12));
  EXPECT_DOUBLE_EQ(cmp.cmp_velocity(1, 2, c), flow / mesh.areas(12) / (0.5 * 0.2));
}

// A negative factor means the mesh layer took a normal the wrong way round;
// the test build refuses it rather than let fluid flow uphill.
TEST_F(CmpFaceCornerPoint, NegativeFactorRefusedInTestBuild) {
#ifdef FIMRES_CHECK_BOUNDS
  mesh.factors(11) = -2e-13;
  EXPECT_THROW(cmp_geometric_factors(), RunStopped);
#else
  GTEST_SKIP() << "checked only in the test build";
#endif
}

// ---------------------------------------------------------------------------
// Face properties and flows in a two-cell column

// Two 10 x 10 x 5 m blocks, one above the other: the cell under evaluation
// (k = 2, centre 1002.5 m) and its top-face neighbour (k = 3, 1007.5 m deep).
// Values are powers of two or their small multiples, so that the hydrostatic
// balance holds exactly in floating point.
class CmpFaceColumn : public testing::Test {
 protected:
  static constexpr double gradient[3] = {0.0625, 0.015625, 0.09375};  // bar/m: oil, gas, water
  static constexpr double p_oil = 100.0;                              // bar
  int c = 0, m = 0;

  void SetUp() override {
    cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 2, {}, {}}, 10.0, 10.0, 5.0});
    set_permeability(k100);
    auto& sha = sha_variables;
    auto& cmp = cmp_variables;
    auto& bom = bom_variables;
    c = sha.idm(2, 2, 2);
    m = sha.idm(2, 2, 3);
    ASSERT_EQ(sha.z(m) - sha.z(c), 5.0);
    evaluate_cell(c);
    bom.fi = 0.25;
    bom.fik(c) = 0.25;
    bom.fik(m) = 0.25;
    cmp.pressure(1) = p_oil;
    cmp.pressure(2) = p_oil + 0.5;  // Pcgo 0.5 bar
    cmp.pressure(3) = p_oil - 2.0;  // Pcow 2 bar
    for (int p = 1; p <= 3; ++p) {
      cmp.phase_gradient(p) = gradient[p - 1];
      cmp.phase_gradient_k(p, m) = gradient[p - 1];
      // Hydrostatic neighbour: its pressures lie lower by the head.
      cmp.press_phase_k(p, m) = cmp.pressure(p) + 5.0 * gradient[p - 1];
      // The two cells differ in every upstream property.
      cmp.mobility(p) = 1e7 * p;  // 1/(bar s)
      cmp.phase_mobility_k(p, m) = 3e7 * p;
      cmp.phase_mol_den(p) = 1000.0 * p;  // mol/m3
      cmp.phase_mol_den_k(p, m) = 2000.0 * p;
      cmp.saturation(p) = 0.1 * p;
      cmp.saturation_k(p, m) = 0.2 * p;
      for (int i = 1; i <= 3; ++i) {
        cmp.mol_frac(i, p) = 0.1 * i + 0.01 * p;
        cmp.mol_frac_k(i, p, m) = 0.2 * i + 0.01 * p;
      }
    }
    cmp_geometric_factors();
  }
};

TEST_F(CmpFaceColumn, HydrostaticColumnExchangesNothing) {
  const auto& cmp = cmp_variables;
  cmp_properties_faces();
  cmp_flow_faces();
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(cmp.ph_grad_face(p, 5), gradient[p - 1]) << "phase " << p;
    EXPECT_EQ(cmp.ph_flow_face(p, 5), 0.0) << "phase " << p;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(cmp.cm_flow_face(i, p, 5), 0.0);
    // A tie takes the cell itself upstream.
    EXPECT_EQ(cmp.ph_mob_face(p, 5), cmp.mobility(p));
    EXPECT_EQ(cmp.ph_molden_face(p, 5), cmp.phase_mol_den(p));
    EXPECT_EQ(cmp.ph_sat_face(p, 5), cmp.saturation(p));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(cmp.molfrac_face(i, p, 5), cmp.mol_frac(i, p));
  }
  EXPECT_GT(sha_variables.g_face(5), 0.0);
}

// Oil flows out of the cell while water flows in through the same face:
// each phase carries its upstream cell's mobility, density and composition.
TEST_F(CmpFaceColumn, EachPhaseUpwindedOnItsOwn) {
  auto& cmp = cmp_variables;
  cmp.press_phase_k(1, m) -= 0.5;   // oil potential lower in the neighbour
  cmp.press_phase_k(3, m) += 0.25;  // water potential higher in the neighbour
  cmp_properties_faces();
  cmp_flow_faces();
  const double g = sha_variables.g_face(5);

  EXPECT_EQ(cmp.ph_mob_face(1, 5), cmp.mobility(1));
  EXPECT_DOUBLE_EQ(cmp.ph_flow_face(1, 5), cmp.phase_mol_den(1) * g * cmp.mobility(1) * -0.5);
  EXPECT_LT(cmp.ph_flow_face(1, 5), 0.0) << "out of the cell";
  EXPECT_EQ(cmp.ph_mob_face(3, 5), cmp.phase_mobility_k(3, m));
  EXPECT_DOUBLE_EQ(cmp.ph_flow_face(3, 5),
                   cmp.phase_mol_den_k(3, m) * g * cmp.phase_mobility_k(3, m) * 0.25);
  EXPECT_GT(cmp.ph_flow_face(3, 5), 0.0) << "into the cell";
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(cmp.molfrac_face(i, 1, 5), cmp.mol_frac(i, 1));
    EXPECT_EQ(cmp.molfrac_face(i, 3, 5), cmp.mol_frac_k(i, 3, m));
    EXPECT_DOUBLE_EQ(cmp.cm_flow_face(i, 3, 5), cmp.ph_flow_face(3, 5) * cmp.mol_frac_k(i, 3, m));
  }
  EXPECT_EQ(cmp.ph_flow_face(2, 5), 0.0) << "gas stays in balance";
}

// The gravity term weighs the two gradients by pore volume; a neighbour
// without pores (here the ghost layer below, and a neighbour of zero
// porosity) leaves the cell's own gradient.
TEST_F(CmpFaceColumn, GravityTermWeightedByPoreVolume) {
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  cmp.phase_gradient_k(1, m) = 0.125;
  bom.fik(m) = 0.75;  // three times the cell's pore volume
  cmp_properties_faces();
  EXPECT_DOUBLE_EQ(cmp.ph_grad_face(1, 5), (0.125 * 3.0 + 0.0625) / 4.0);
  EXPECT_EQ(cmp.ph_grad_face(1, 6), 0.0625);
  bom.fik(m) = 0.0;
  cmp_properties_faces();
  EXPECT_EQ(cmp.ph_grad_face(1, 5), 0.0625);
}

// Mode "N" stores the volumetric and molar flows, the Darcy velocity (flow
// over the 100 m2 face) and the interstitial velocity (over upstream
// saturation and the cell's porosity), and the magnitude over the faces.
TEST_F(CmpFaceColumn, VelocitiesStoredInModeN) {
  auto& cmp = cmp_variables;
  cmp.press_phase_k(1, m) -= 0.5;
  cmp.saturation(2) = 0.0;          // no gas upstream: no interstitial gas velocity
  cmp.press_phase_k(2, m) -= 0.25;  // gas would leave the cell
  cmp_properties_faces();
  cmp_flow_faces();

  for (const char mode : {'R', 'W'}) {
    cmp_velocities(mode);
    EXPECT_EQ(cmp.ph_vflow_face_k(1, 5, c), 0.0) << "mode " << mode << " stores nothing";
  }
  cmp_velocities('N');

  const double g = sha_variables.g_face(5);
  const double vflow = -0.5 * cmp.mobility(1) * g;  // m3/s
  EXPECT_DOUBLE_EQ(cmp.ph_vflow_face_k(1, 5, c), vflow);
  EXPECT_DOUBLE_EQ(cmp.ph_flow_face_k(1, 5, c), cmp.phase_mol_den(1) * vflow);
  EXPECT_DOUBLE_EQ(cmp.cmp_darcy_velocity_k(1, 5, c), vflow / 100.0);
  EXPECT_DOUBLE_EQ(cmp.cmp_velocity(1, 5, c), vflow / 100.0 / (0.1 * 0.25));
  EXPECT_DOUBLE_EQ(cmp.mean_velocity(1, c), std::abs(cmp.cmp_velocity(1, 5, c)));
  EXPECT_DOUBLE_EQ(cmp.darcy_velocity(1, c), cmp.mean_velocity(1, c) * 0.25);

  EXPECT_LT(cmp.cmp_darcy_velocity_k(2, 5, c), 0.0);
  EXPECT_EQ(cmp.cmp_velocity(2, 5, c), 0.0);
  EXPECT_EQ(cmp.mean_velocity(2, c), 0.0);
  EXPECT_EQ(cmp.mean_velocity(3, c), 0.0) << "water in balance";
  for (int f : {1, 2, 3, 4, 6}) EXPECT_EQ(cmp.ph_vflow_face_k(1, f, c), 0.0) << "face " << f;
}

// ---------------------------------------------------------------------------
// The recalculation sweep

// With the stored iterate of every block consistent with its own properties
// (as the sweep over the iterate leaves it), what leaves one block through a
// face enters its neighbour: the stored flows of the two sides cancel.
TEST(CmpFaceRecalculation, FlowsConservedAcrossEveryFace) {
  cmp_grid_case::make_cmp_grid({{"CART", 2, 1, 2, {}, {}}, 10.0, 10.0, 5.0});
  cmp_grid_case::set_fluid();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  const int nfp = cmp.numfluidphases;
  // Gas-rich above, oil-rich below, pressures out of equilibrium.
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const bool deep = sha.id_k(c) == 3;
    cmp.temperature_k(c) = 350.0;  // K
    cmp.press_phase_k(1, c) = 60.0 + 2.0 * b;
    cmp.mol_i_k(1, c) = deep ? 1500.0 : 2500.0;
    cmp.mol_i_k(2, c) = deep ? 2500.0 : 1200.0;
    cmp.mol_i_k(3, c) = 3000.0;
  }
  // Stand-in for the sweep over the iterate: each block's properties stored.
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    evaluate_cell(c);
    cmp.pressure(1) = cmp.press_phase_k(1, c);
    cmp.temperature = cmp.temperature_k(c);
    for (int i = 1; i <= 3; ++i) cmp.mol_i(i) = cmp.mol_i_k(i, c);
    cmp_properties_block();
    bom.fik(c) = bom.fi;
    bom.kxk(c) = bom.kx;
    bom.kyk(c) = bom.ky;
    bom.kzk(c) = bom.kz;
    for (int p = 1; p <= nfp; ++p) {
      cmp.press_phase_k(p, c) = cmp.pressure(p);
      cmp.phase_gradient_k(p, c) = cmp.phase_gradient(p);
      cmp.phase_mobility_k(p, c) = cmp.mobility(p);
      cmp.phase_mol_den_k(p, c) = cmp.phase_mol_den(p);
      cmp.saturation_k(p, c) = cmp.saturation(p);
      for (int i = 1; i <= 3; ++i) cmp.mol_frac_k(i, p, c) = cmp.mol_frac(i, p);
    }
  }

  cmp_recalculate_velocities();

  const int opposite[6] = {2, 1, 4, 3, 6, 5};
  int interior_faces = 0;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const int neighbours[6] = {sha.le(c), sha.lw(c), sha.ln(c), sha.ls(c), sha.lt(c), sha.lb(c)};
    for (int f = 1; f <= 6; ++f) {
      const int n = neighbours[f - 1];
      if (sha.idr(sha.id_i(n), sha.id_j(n), sha.id_k(n)) == 0) {
        for (int p = 1; p <= nfp; ++p) EXPECT_EQ(cmp.ph_flow_face_k(p, f, c), 0.0);
        continue;
      }
      ++interior_faces;
      for (int p = 1; p <= nfp; ++p) {
        const double here = cmp.ph_flow_face_k(p, f, c);
        const double there = cmp.ph_flow_face_k(p, opposite[f - 1], n);
        EXPECT_NEAR(here, -there, 1e-12 * std::abs(here) + 1e-300)
            << "block " << b << " face " << f << " phase " << p;
      }
    }
  }
  EXPECT_EQ(interior_faces, 8);  // 2 x 2 blocks, each with two active neighbours
  double moving = 0.0;
  for (int p = 1; p <= nfp; ++p) moving += cmp.mean_velocity(p, sha.idv(1));
  EXPECT_GT(moving, 0.0);
}

}  // namespace
}  // namespace fimres
