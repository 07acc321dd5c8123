// The corner-point mesh layer and module on small GRDECL meshes, judged by
// analytic geometry: face areas, centroids and normals, cell volumes, the
// two-point factors alpha_f, the padded arrays the readers get, the block
// mapping, unit scaling and the case errors of meshes the module cannot take.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "common/stop.hpp"
#include "grdecl_fixture.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "grid/cpmesh/nomesh_grdecl.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"

namespace fimres {
namespace {

using grid_test::PillarMesh;

constexpr double mD = 9.869233e-16;         // m2 per mD
constexpr double ft = 0.30480000376701355;  // m per ft, the FIELD length factor

class CornerPointLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::reset_all_state();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() / (std::string("fimres_cpmesh_") + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    test_support::reset_all_state();
    std::filesystem::remove_all(dir_);
  }

  std::string write(const std::string& text, const std::string& name = "mesh.grdecl") {
    return grid_test::write_text(dir_ / name, text).string();
  }

  // Reads `text` as the reader does; false with the failure line when the
  // layer refuses it.
  bool create(const std::string& text, double lengconv = 1.0) {
    path_ = write(text);
    return nomesh::layer().create_mesh_int(path_, dir_.string() + "/", "grid", lengconv, mesh_,
                                           failure_);
  }

  // The reader's steps after creation, with one permeability per cell (m2,
  // mesh order i fastest; one value for all cells) along i, j and k, each
  // times its factor in `along`, then the shape factors.
  void derive(const std::vector<double>& perm, const std::array<double, 3>& along = {1, 1, 1}) {
    CornerPointMesh& layer = nomesh::layer();
    layer.set_correction_type("NONE");
    int nx = 0, ny = 0, nz = 0;
    layer.set_dim(nx, ny, nz);
    std::array<Array<double, 3>, 3> k;
    for (int a = 0; a < 3; ++a) {
      k[a].allocate(nx + 2, ny + 2, nz + 2);
      int m = 0;
      for (int kk = 2; kk <= nz + 1; ++kk) {
        for (int j = 2; j <= ny + 1; ++j) {
          for (int i = 2; i <= nx + 1; ++i) {
            k[a](i, j, kk) =
                along[a] * (perm.size() == 1 ? perm[0] : perm[static_cast<std::size_t>(m)]);
            ++m;
          }
        }
      }
      // Ghost input is ignored.
      k[a](1, 1, 1) = 7.0;
    }
    layer.fill_cell_permeability(k[0], k[1], k[2]);
    layer.compute_mesh_properties_approximation(ldx, ldy, ldz, lcx, lcy, top, bot, lcz, lib);
    layer.shape_factors();
  }

  std::filesystem::path dir_;
  std::string path_;
  Mesh_int mesh_ = 0;
  std::string failure_;
  Array<double, 1> ldx, ldy, ldz, lcx, lcy;
  Array<double, 3> top, bot, lcz;
  Array<int, 3> lib;
};

// Unit cubes side by side in x on vertical pillars, depths 0..1.
PillarMesh two_cubes() {
  PillarMesh mesh;
  mesh.x_lines = {0.0, 1.0, 2.0};
  mesh.y_lines = {0.0, 1.0};
  mesh.depth = grid_test::flat_layers(0.0, {1.0});
  return mesh;
}

double dot3(const Array<double, 2>& a, const Array<double, 2>& b, int g) {
  return a(1, g) * b(1, g) + a(2, g) * b(2, g) + a(3, g) * b(3, g);
}

TEST_F(CornerPointLayer, TwoCubesShareOneFaceWithTheHarmonicFactor) {
  ASSERT_TRUE(create(grid_test::grdecl_text(two_cubes()))) << failure_;
  derive({100.0 * mD, 300.0 * mD});
  const auto& nm = nomesh_variables;
  ASSERT_EQ(nm.num_cells, 2);
  ASSERT_EQ(nm.num_faces, 12);
  EXPECT_EQ(nm.num_nodes, 12);

  // East face of cell 1 (face 5) and west face of cell 2 (face 12).
  for (const int g : {5, 12}) {
    SCOPED_TRACE("face " + std::to_string(g));
    EXPECT_DOUBLE_EQ(nm.face_area(g), 1.0);
    EXPECT_DOUBLE_EQ(nm.face_centroid(1, g), 1.0);
    EXPECT_DOUBLE_EQ(nm.face_centroid(2, g), 0.5);
    EXPECT_DOUBLE_EQ(nm.face_centroid(3, g), 0.5);
    EXPECT_DOUBLE_EQ(nm.theta_f(g), 1.0);
    EXPECT_EQ(nm.is_boundary_f(g), 0);
    // 2 k1 k2 / (k1 + k2) = 150 mD times area / distance = 1 m.
    EXPECT_NEAR(nm.alpha_f(g), 1.480385e-13, 1e-19);
    EXPECT_NEAR(nm.alpha_f(g), 150.0 * mD, 1e-12 * 150.0 * mD);
  }
  EXPECT_EQ(nm.alpha_f(5), nm.alpha_f(12));
  // The normal points into its cell: -x for cell 1, +x for cell 2.
  EXPECT_EQ(nm.face_normal(1, 5), -1.0);
  EXPECT_EQ(nm.face_normal(1, 12), 1.0);

  // Every other face lies on the boundary, carries no factor, and its ghost
  // position holds the mirror image of the cell centroid in it.
  for (int g = 1; g <= 12; ++g) {
    if (g == 5 || g == 12) continue;
    SCOPED_TRACE("face " + std::to_string(g));
    EXPECT_EQ(nm.is_boundary_f(g), 1);
    EXPECT_EQ(nm.alpha_f(g), 0.0);
    EXPECT_GT(dot3(nm.centroid_dist, nm.face_normal, g), 0.0);
  }
  const int mirror_of[12][3] = {{2, 2, 3}, {2, 2, 1}, {2, 3, 2}, {2, 1, 2}, {0, 0, 0}, {1, 2, 2},
                                {3, 2, 3}, {3, 2, 1}, {3, 3, 2}, {3, 1, 2}, {4, 2, 2}, {0, 0, 0}};
  for (int g = 1; g <= 12; ++g) {
    const auto [i, j, k] = mirror_of[g - 1];
    if (i == 0) continue;
    const int cell_i = g <= 6 ? 2 : 3;
    for (int a = 1; a <= 3; ++a) {
      EXPECT_DOUBLE_EQ(nm.cell_centroid(i, j, k, a),
                       2.0 * nm.face_centroid(a, g) - nm.cell_centroid(cell_i, 2, 2, a))
          << "face " << g << " axis " << a;
    }
  }
  EXPECT_EQ(nm.cell_permeability(1, 1, 1, 1), 0.0);
}

// A single cell over a 100 x 200 m rectangle on vertical pillars with a
// non-planar top (corners 1000, 1010, 1040, 1020 m going round) and a flat
// bottom at 1050 m: the volume is the area times the mean thickness.
TEST_F(CornerPointLayer, NonPlanarTopGivesAreaTimesMeanThickness) {
  PillarMesh mesh;
  mesh.x_lines = {0.0, 100.0};
  mesh.y_lines = {0.0, 200.0};
  mesh.depth = [](int I, int J, int K) {
    if (K == 2) return 1050.0;
    const double corner[2][2] = {{1000.0, 1020.0}, {1010.0, 1040.0}};  // [I-1][J-1]
    return corner[I - 1][J - 1];
  };
  ASSERT_TRUE(create(grid_test::grdecl_text(mesh))) << failure_;
  derive({1.0 * mD});
  EXPECT_NEAR(nomesh_variables.cell_volume(2, 2, 2), 650000.0, 650000.0 * 1e-13);
  EXPECT_NEAR(nomesh_variables.cell_volume(2, 2, 2), 100.0 * 200.0 * (1050.0 - 1017.5), 1e-7);
}

// Two cells of dx dy dz = 2 x 3 x 4 m on pillars inclined by 0.5 in x per
// unit depth (a lean of atan 0.5), level layers whose node depths rise by
// `slope` per metre of x when it is not 0.
PillarMesh sheared_pair(double slope = 0.0) {
  PillarMesh mesh;
  mesh.x_lines = {0.0, 2.0, 4.0};  // dx = 2 m
  mesh.y_lines = {0.0, 3.0};       // dy = 3 m
  mesh.shear = 0.5;
  const std::vector<double> x_lines = mesh.x_lines;
  mesh.depth = [slope, x_lines](int I, int, int K) {
    return 100.0 + 4.0 * (K - 1) + slope * x_lines[static_cast<std::size_t>(I - 1)];
  };
  return mesh;
}

// Parallelepipeds of dx dy dz: the shared face leans away from the line
// between the centroids, so theta_f = cos(atan 0.5). The centroids and the
// face centroid lie at one depth, and the face takes the whole permeability
// of its two cells along its normal: wf = k n |A| with |A| = dy dz / cos, so
// alpha_f = k dy dz / (dx cos^2) = 1.25 k dy dz / dx.
TEST_F(CornerPointLayer, ShearedCellsKeepVolumeAndTwoPointFactor) {
  ASSERT_TRUE(create(grid_test::grdecl_text(sheared_pair()))) << failure_;
  const double k = 50.0 * mD;
  derive({k});
  const auto& nm = nomesh_variables;
  EXPECT_NEAR(nm.cell_volume(2, 2, 2), 24.0, 24.0 * 1e-12);
  EXPECT_NEAR(nm.cell_volume(3, 2, 2), 24.0, 24.0 * 1e-12);
  for (const int g : {5, 12}) {
    EXPECT_NEAR(nm.theta_f(g), 1.0 / std::sqrt(1.25), 1e-12);
    EXPECT_NEAR(nm.theta_f(g), 0.894427, 1e-6);
    EXPECT_NEAR(nm.face_area(g), 12.0 * std::sqrt(1.25), 1e-12);
    EXPECT_NEAR(nm.alpha_f(g), 1.25 * k * 3.0 * 4.0 / 2.0, 1e-12 * k * 7.5);
    for (int a = 1; a <= 3; ++a) {
      EXPECT_NEAR(nm.wf(a, g), k * nm.face_normal(a, g) * nm.face_area(g), 1e-12 * k * 14.0)
          << "face " << g << " axis " << a;
    }
    EXPECT_NEAR(std::fabs(nm.face_normal(3, g)), 1.0 / std::sqrt(5.0), 1e-12);
  }
  EXPECT_EQ(nm.face_area(5), nm.face_area(12));
  for (int a = 1; a <= 3; ++a) {
    EXPECT_EQ(nm.face_centroid(a, 5), nm.face_centroid(a, 12));
    EXPECT_EQ(nm.face_normal(a, 5), -nm.face_normal(a, 12));
    // Both tangents are unit vectors in the face's plane.
  }
  for (const int g : {5, 12}) {
    EXPECT_NEAR(dot3(nm.face_tangential, nm.face_normal, g), 0.0, 1e-15);
    EXPECT_NEAR(dot3(nm.face_tangential_prime, nm.face_normal, g), 0.0, 1e-15);
    EXPECT_NEAR(dot3(nm.face_tangential, nm.face_tangential, g), 1.0, 1e-15);
    EXPECT_NEAR(dot3(nm.face_tangential_prime, nm.face_tangential_prime, g), 1.0, 1e-15);
  }
}

// The factor of the level pair is the limit of the tilted pair's as the
// tilt goes to 0: with one permeability and with two (whose face value is
// then the harmonic mean on every axis, the cells being of equal width).
// The tilted pair's points lie apart in depth, so its factor comes from the
// distances; the level pair's from the limit. A tilt of 1e-5 degrees moves
// depths by 3.5e-7 m over the pair; the factor may move by that order, not
// by the 1/cos^2 = 1.25 of a dropped depth component.
TEST_F(CornerPointLayer, LevelLayersTakeTheLimitOfTiltedOnes) {
  const struct {
    const char* name;
    double k1, k2;  // mD, the two cells (isotropic)
  } cases[] = {{"one permeability", 50.0, 50.0}, {"two permeabilities", 100.0, 300.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double face_k = 2.0 * c.k1 * c.k2 / (c.k1 + c.k2) * mD;
    auto alpha_at = [&](double degrees) {
      const double slope = std::tan(degrees * 3.14159265358979323846 / 180.0);
      EXPECT_TRUE(create(grid_test::grdecl_text(sheared_pair(slope)))) << failure_;
      derive({c.k1 * mD, c.k2 * mD});
      return nomesh_variables.alpha_f(5);
    };
    const double level = alpha_at(0.0);
    EXPECT_NEAR(level, 1.25 * face_k * 12.0 / 2.0, 1e-12 * level);
    for (int a = 1; a <= 3; ++a) {
      const auto& nm = nomesh_variables;
      EXPECT_NEAR(nm.wf(a, 5), face_k * nm.face_normal(a, 5) * nm.face_area(5), 1e-12 * level)
          << "axis " << a;
    }
    const struct {
      double degrees, bound;
    } tilts[] = {{1e-3, 1e-4}, {1e-5, 1e-6}};
    for (const auto& t : tilts) {
      const double tilted = alpha_at(t.degrees);
      EXPECT_NEAR(tilted, level, t.bound * level) << t.degrees << " degrees";
      EXPECT_NE(tilted, level) << t.degrees << " degrees";
    }
  }
}

// Two columns of two layers on vertical pillars, 10 x 10 m cells 4 m thick
// whose layers dip by `degrees` along x (deeper to the east). Permeabilities
// along the cells' own axes: 100 mD along i and j, along k 1 mD in the top
// layer and 3 mD in the bottom one (kz much below kx, as in most layered
// reservoirs). Each cell's tensor is diagonal in its own axes: i along the
// dip, k normal to the layers. So the face between the layers carries the
// two cells' permk in series along its normal (their harmonic mean, the
// half thicknesses being equal) and nothing of permi: wf = 1.5 mD n |A|.
// (Taken as components in x, y, z, the tensor gave that face kz cos^2 +
// kx sin^2 of the dip, four times its permk at 10 degrees.) The vertical face
// between the columns, whose normal lies a dip away from the cells' i axis,
// carries the tilted tensor: wf = |A| (kx (n.i) i + kz (n.k) k), whose part
// along the face's tangent the flux correction takes. Without a dip the
// axes are the mesh's own, and every component of wf is the one axis's
// series rule times the normal's component, to the last bit.
TEST_F(CornerPointLayer, DippingLayersTakePermkAcrossThemAndTheTiltedTensorAlong) {
  for (const double degrees : {0.0, 10.0}) {
    SCOPED_TRACE(std::to_string(degrees) + " degrees");
    const double dip = degrees * 3.14159265358979323846 / 180.0;
    PillarMesh mesh;
    mesh.x_lines = {0.0, 10.0, 20.0};
    mesh.y_lines = {0.0, 10.0};
    mesh.nz = 2;
    const std::vector<double> x_lines = mesh.x_lines;
    mesh.depth = [dip, x_lines](int I, int, int K) {
      return 100.0 + 4.0 * (K - 1) + std::tan(dip) * x_lines[static_cast<std::size_t>(I - 1)];
    };
    ASSERT_TRUE(create(grid_test::grdecl_text(mesh))) << failure_;
    // Per cell (i fastest): the layers' permk 1 and 3 mD, permi = permj = 100 mD.
    derive({1.0 * mD, 1.0 * mD, 3.0 * mD, 3.0 * mD}, {100.0, 100.0, 1.0});
    const auto& nm = nomesh_variables;
    const double kx = 100.0 * mD;

    // The face of cell 1 towards the layer below (own face 1).
    const int layer_face = 1;
    const double kz_face = 1.5 * mD;  // 2 k1 k2 / (k1 + k2)
    EXPECT_NEAR(nm.face_area(layer_face), 100.0 / std::cos(dip), 1e-9);
    const double k_top[3] = {100.0 * mD, 100.0 * mD, 1.0 * mD};
    const double k_bottom[3] = {300.0 * mD, 300.0 * mD, 3.0 * mD};
    for (int a = 1; a <= 3; ++a) {
      const double n = nm.face_normal(a, layer_face);
      const double area = nm.face_area(layer_face);
      EXPECT_NEAR(nm.wf(a, layer_face), kz_face * n * area, 1e-12 * kx * 100.0) << "axis " << a;
      if (degrees != 0.0) continue;
      // The level box: the mesh's own axes, each component as before.
      const double along = nomesh::face_directional_permeability(
          nm.cell_centroid(2, 2, 2, a), nm.cell_centroid(2, 2, 3, a),
          nm.face_centroid(a, layer_face), k_top[a - 1], k_bottom[a - 1]);
      EXPECT_EQ(nm.wf(a, layer_face), along * n * area) << "axis " << a;
    }

    // The face of cell 1 towards the column to the east (own face 5).
    const int column_face = 5;
    const double i_axis[3] = {std::cos(dip), 0.0, std::sin(dip)};
    const double k_axis[3] = {-std::sin(dip), 0.0, std::cos(dip)};
    double n_i = 0.0, n_k = 0.0;
    for (int a = 1; a <= 3; ++a) {
      n_i += nm.face_normal(a, column_face) * i_axis[a - 1];
      n_k += nm.face_normal(a, column_face) * k_axis[a - 1];
    }
    const double area = nm.face_area(column_face);
    for (int a = 1; a <= 3; ++a) {
      const double expected = area * (kx * n_i * i_axis[a - 1] + 1.0 * mD * n_k * k_axis[a - 1]);
      EXPECT_NEAR(nm.wf(a, column_face), expected, 1e-12 * kx * area) << "axis " << a;
    }
    // Both copies of each shared face carry opposite weighting vectors.
    for (const auto& [own, other] : {std::pair{layer_face, 14}, std::pair{column_face, 12}}) {
      for (int a = 1; a <= 3; ++a) EXPECT_EQ(nm.wf(a, own), -nm.wf(a, other)) << own;
      EXPECT_EQ(nm.alpha_f(own), nm.alpha_f(other)) << own;
    }
  }
}

TEST_F(CornerPointLayer, SingleCellFillsEveryPaddedPositionAndMapsOnlyItsBlock) {
  PillarMesh mesh;
  mesh.x_lines = {0.0, 10.0};
  mesh.y_lines = {0.0, 20.0};
  mesh.depth = grid_test::flat_layers(1000.0, {5.0});
  ASSERT_TRUE(create(grid_test::grdecl_text(mesh))) << failure_;
  derive({1.0 * mD});
  const auto& nm = nomesh_variables;
  for (int g = 1; g <= 6; ++g) {
    EXPECT_EQ(nm.is_boundary_f(g), 1);
    EXPECT_EQ(nm.alpha_f(g), 0.0);
  }
  Array<double, 1> dx, dy, dz, vb;
  nomesh::layer().set_deltas(dx, dy, dz);
  nomesh::layer().set_volumes(vb);
  ASSERT_EQ(dx.size(1), 27);
  for (int k = 1; k <= 3; ++k) {
    for (int j = 1; j <= 3; ++j) {
      for (int i = 1; i <= 3; ++i) {
        const int c = i + 3 * (j - 1) + 9 * (k - 1);
        EXPECT_DOUBLE_EQ(dx(c), 10.0) << c;
        EXPECT_DOUBLE_EQ(dy(c), 20.0) << c;
        EXPECT_DOUBLE_EQ(dz(c), 5.0) << c;
        // Tops are the shallower face, bottoms the deeper one.
        EXPECT_DOUBLE_EQ(top(i, j, k), 1000.0) << c;
        EXPECT_DOUBLE_EQ(bot(i, j, k), 1005.0) << c;
        EXPECT_EQ(lib(i, j, k), c == 14 ? 1 : 0) << c;
        EXPECT_EQ(vb(c), c == 14 ? nm.cell_volume(2, 2, 2) : 0.0) << c;
      }
    }
  }
  EXPECT_DOUBLE_EQ(vb(14), 1000.0);
  EXPECT_DOUBLE_EQ(lcz(2, 2, 2), 1002.5);

  Array<int, 1> idv(1);
  idv(1) = 14;  // (nx+2)(ny+3)+2, the first interior cell
  nomesh::layer().init_mapping(idv);
  EXPECT_EQ(nomesh::mapping(14), 1);
  for (const int ghost : {1, 13, 15, 27, 0, 28}) {
    try {
      nomesh::mapping(ghost);
      ADD_FAILURE() << "cell " << ghost << " was mapped";
    } catch (const RunStopped& stop) {
      EXPECT_NE(stop.code(), 0);
      EXPECT_NE(std::string(stop.what()).find(std::to_string(ghost)), std::string::npos);
    }
  }
  // A numbering that leaves mesh cells without a block is refused.
  Array<int, 1> none;
  EXPECT_THROW(nomesh::layer().init_mapping(none), RunStopped);
}

// Work length unit feet: the geometry reaches the module in metres, the
// nodes stay as the file gives them; a correction switch is kept as 12
// characters; a GRIDUNIT must name the work unit.
TEST_F(CornerPointLayer, FieldUnitsScaleGeometryButNotNodes) {
  ASSERT_TRUE(create(grid_test::grdecl_text(two_cubes(), "GRIDUNIT\n'FEET' /\n"), ft)) << failure_;
  nomesh::layer().set_correction_type("FIRST_ORDER");
  EXPECT_EQ(nomesh_variables.correction_type, "FIRST_ORDER ");
  const auto& nm = nomesh_variables;
  EXPECT_DOUBLE_EQ(nm.cell_volume(2, 2, 2), ft * ft * ft);
  EXPECT_DOUBLE_EQ(nm.face_area(5), ft * ft);
  EXPECT_DOUBLE_EQ(nm.face_centroid(1, 5), ft);
  EXPECT_DOUBLE_EQ(nm.cell_centroid(3, 2, 2, 1), 1.5 * ft);
  EXPECT_EQ(nm.node_coords(1, 3), 2.0);
  EXPECT_EQ(nm.node_coords(3, 12), 1.0);
  EXPECT_EQ(nm.face_normal(1, 5), -1.0);

  EXPECT_FALSE(create(grid_test::grdecl_text(two_cubes(), "GRIDUNIT\nMETRES /\n"), ft));
  EXPECT_NE(failure_.find("GRIDUNIT METRES"), std::string::npos) << failure_;
  EXPECT_NE(failure_.find("FEET"), std::string::npos) << failure_;
}

// The COORD and ZCORN of the file stay available as read.
TEST_F(CornerPointLayer, KeepsTheFileArraysAndSkipsOtherKeywords) {
  const PillarMesh mesh = two_cubes();
  ASSERT_TRUE(create("NOECHO /\n" + grid_test::grdecl_text(mesh, "MAPAXES\n 0 1 0 0 1 0 /\n") +
                     "ACTNUM\n 2*1 /\n"))
      << failure_;
  EXPECT_EQ(nomesh_variables.coord, mesh.coord());
  EXPECT_EQ(nomesh_variables.zcorn, mesh.zcorn());
  EXPECT_EQ(nomesh_variables.actnum, (std::vector<int>{1, 1}));
}

// Meshes the module cannot take: each refusal names the file and the cell
// or the line.
TEST_F(CornerPointLayer, MeshesThatCannotBeTakenAreCaseErrors) {
  // The second cell drops by half a metre along the fault between the two.
  std::vector<double> thrown = two_cubes().zcorn();
  for (const int corner : {2, 3, 6, 7, 10, 11, 14, 15}) thrown[corner] += 0.5;
  PillarMesh inverted = two_cubes();
  inverted.depth = [](int I, int, int K) { return I == 1 ? 1.0 - (K - 1) : (K - 1) * 1.0; };
  const std::string cubes = grid_test::grdecl_text(two_cubes());
  std::string short_zcorn = cubes;
  short_zcorn.replace(short_zcorn.find("ZCORN\n") + 6, 2, "");  // drops the first value
  std::string bad_number = cubes;
  bad_number.replace(bad_number.find("ZCORN\n") + 6, 1, "x");
  PillarMesh flat_pillar = two_cubes();
  flat_pillar.pillar_bottom = 0.0;
  PillarMesh no_thickness = two_cubes();
  no_thickness.depth = [](int, int, int) { return 0.0; };
  // A repeat count far beyond the grid: refused by its count, never expanded.
  const std::string repeated = cubes.substr(0, cubes.find("ZCORN")) + "ZCORN\n1000000000*8345 /\n";
  PillarMesh pinched = two_cubes();  // two wedges meeting on a line
  pinched.depth = [](int I, int, int K) { return K == 1 || I == 2 ? 0.0 : 1.0; };

  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> said;
  };
  const std::vector<Case> cases = {
      {"fault throw",
       grid_test::grdecl_text(2, 1, 1, two_cubes().coord(), thrown),
       {"cell (1, 1, 1)", "(2, 1, 1)", "fault throw"}},
      {"inactive cell",
       grid_test::grdecl_text(two_cubes(), "ACTNUM\n1 0 /\n"),
       {"cell (2, 1, 1)", "ACTNUM 0"}},
      {"inverted cell", grid_test::grdecl_text(inverted), {"cell (1, 1, 1)", "inverted"}},
      {"count mismatch", short_zcorn, {"line 16", "ZCORN holds 15 values", "16"}},
      {"not a number", bad_number, {"line 13", "\"x", "not a number"}},
      {"flat pillar", grid_test::grdecl_text(flat_pillar), {"cell (1, 1, 1)", "same depth"}},
      {"no volume", grid_test::grdecl_text(no_thickness), {"cell (1, 1, 1)", "volume of 0"}},
      {"pinched face",
       grid_test::grdecl_text(pinched),
       {"cell (1, 1, 1)", "face of zero area", "towards (2, 1, 1)"}},
      {"no ZCORN", cubes.substr(0, cubes.find("ZCORN")), {"no ZCORN keyword"}},
      {"INCLUDE", "INCLUDE\n 'other.grdecl' /\n" + cubes, {"line 1", "INCLUDE"}},
      {"two reservoirs", "SPECGRID\n2 1 1 2 F /\n", {"line 1", "one reservoir"}},
      {"a repeat far beyond SPECGRID",
       repeated,
       {"ZCORN holds 1000000000 values where 16 were expected"}},
      {"a grid too large to number",
       "SPECGRID\n2000 2000 2000 /\n",
       {"line 1", "SPECGRID 2000 x 2000 x 2000", "8000000000 blocks", "at most 238609294"}},
      {"unclosed keyword", "SPECGRID\n2 1 1\n", {"no closing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(create(c.text));
    EXPECT_NE(failure_.find(path_), std::string::npos) << failure_;
    for (const std::string& part : c.said) {
      EXPECT_NE(failure_.find(part), std::string::npos) << failure_;
    }
  }
  failure_.clear();
  EXPECT_FALSE(nomesh::layer().create_mesh_int((dir_ / "absent.grdecl").string(), "", "grid", 1.0,
                                               mesh_, failure_));
  EXPECT_NE(failure_.find("absent.grdecl cannot be opened"), std::string::npos) << failure_;
}

}  // namespace
}  // namespace fimres
