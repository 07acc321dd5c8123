// Corner-point meshes for the flux-correction tests, written as GRDECL files
// and read through the mesh layer as a run reads them, with the correction
// switch set; and a plain dense solver in place of the PETSc one, which
// needs an MPI start.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../grid/grdecl_fixture.hpp"
#include "../reset_all_state.hpp"
#include "common/array.hpp"
#include "common/text.hpp"
#include "fluxcorr/correction_stencils.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"

namespace fimres::fluxcorr_test {

using grid_test::PillarMesh;

// Evenly spaced lines 0, h, 2h, ...
inline std::vector<double> even_lines(int cells, double h) {
  std::vector<double> lines;
  for (int n = 0; n <= cells; ++n) lines.push_back(h * n);
  return lines;
}

// A box of nx x ny x nz cells of spacing h (m), flat layers, straight pillars.
inline PillarMesh uniform_box(int nx, int ny, int nz, double h) {
  PillarMesh mesh;
  mesh.x_lines = even_lines(nx, h);
  mesh.y_lines = even_lines(ny, h);
  mesh.nz = nz;
  mesh.depth = grid_test::flat_layers(1000.0, std::vector<double>(nz, h));
  return mesh;
}

// Uneven spacing along every axis (5 x 4 x 4 cells).
inline PillarMesh uneven_box() {
  PillarMesh mesh;
  mesh.x_lines = {0.0, 10.0, 25.0, 31.0, 50.0, 72.0};
  mesh.y_lines = {0.0, 7.0, 20.0, 26.0, 40.0};
  mesh.nz = 4;
  mesh.depth = grid_test::flat_layers(2000.0, {3.0, 5.0, 2.0, 6.0});
  return mesh;
}

// The uneven box with its pillars inclined in x: the faces between layers
// are no longer orthogonal to the line between the centroids.
inline PillarMesh sheared_box() {
  PillarMesh mesh = uneven_box();
  mesh.shear = 0.6;
  return mesh;
}

// Dense solve of a x = b by Gaussian elimination with partial pivoting.
inline void test_solver(int n, int m, const Array<double, 2>& a, const Array<double, 2>& b,
                        Array<double, 2>& x) {
  Array<double, 2> lu(n, n), rhs(n, m);
  for (int c = 1; c <= n; ++c) {
    for (int r = 1; r <= n; ++r) lu(r, c) = a(r, c);
  }
  for (int c = 1; c <= m; ++c) {
    for (int r = 1; r <= n; ++r) rhs(r, c) = b(r, c);
  }
  for (int p = 1; p <= n; ++p) {
    int best = p;
    for (int r = p + 1; r <= n; ++r) {
      if (std::fabs(lu(r, p)) > std::fabs(lu(best, p))) best = r;
    }
    for (int c = 1; c <= n; ++c) std::swap(lu(p, c), lu(best, c));
    for (int c = 1; c <= m; ++c) std::swap(rhs(p, c), rhs(best, c));
    for (int r = p + 1; r <= n; ++r) {
      const double f = lu(r, p) / lu(p, p);
      for (int c = p; c <= n; ++c) lu(r, c) -= f * lu(p, c);
      for (int c = 1; c <= m; ++c) rhs(r, c) -= f * rhs(p, c);
    }
  }
  for (int c = 1; c <= m; ++c) {
    for (int r = n; r >= 1; --r) {
      double v = rhs(r, c);
      for (int q = r + 1; q <= n; ++q) v -= lu(r, q) * x(q, c);
      x(r, c) = v / lu(r, r);
    }
  }
}

// Every state reset before and after; `read` puts a mesh in place.
class CorrectionMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::reset_all_state();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("fimres_fluxcorr_") + info->test_suite_name() + "_" + info->name() + "_" +
            std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override {
    test_support::reset_all_state();
    std::filesystem::remove_all(dir_);
  }

  // Reads the mesh with the switch `type` and permeabilities kx, ky, kz
  // (m2, every cell), derives its face geometry (not the shape factors,
  // which a test asks for), and hands the switch and counts to the
  // correction state, as the start-up does.
  void read(const PillarMesh& mesh, const std::string& type, double kx = 1e-13, double ky = 1e-13,
            double kz = 1e-14) {
    test_support::reset_all_state();
    const std::string path =
        grid_test::write_text(dir_ / "mesh.grdecl", grid_test::grdecl_text(mesh)).string();
    CornerPointMesh& layer = nomesh::layer();
    Mesh_int handle = 0;
    std::string failure;
    ASSERT_TRUE(layer.create_mesh_int(path, dir_.string() + "/", "grid", 1.0, handle, failure))
        << failure;
    layer.set_correction_type(type);
    int nx = 0, ny = 0, nz = 0;
    layer.set_dim(nx, ny, nz);
    Array<double, 3> k1(nx + 2, ny + 2, nz + 2), k2(nx + 2, ny + 2, nz + 2),
        k3(nx + 2, ny + 2, nz + 2);
    k1 = kx;
    k2 = ky;
    k3 = kz;
    layer.fill_cell_permeability(k1, k2, k3);
    Array<double, 1> ldx, ldy, ldz, lcx, lcy;
    Array<double, 3> top, bot, lcz;
    Array<int, 3> lib;
    layer.compute_mesh_properties_approximation(ldx, ldy, ldz, lcx, lcy, top, bot, lcz, lib);
    auto& fc = flux_correction;
    fc.correction_type = nomesh_variables.correction_type;
    fc.num_cells = layer.num_cells();
    fc.num_faces = layer.num_faces();
  }

  std::filesystem::path dir_;
};

// Padded linear position of (i, j, k).
inline int linear_position(int i, int j, int k) {
  const auto& nm = nomesh_variables;
  return i + (nm.nx + 2) * (j - 1) + (nm.nx + 2) * (nm.ny + 2) * (k - 1);
}

// Global face of own face f of the real cell at padded (i, j, k).
inline int global_face(int i, int j, int k, int f) {
  const auto& nm = nomesh_variables;
  const int c = (i - 1) + nm.nx * (j - 2) + nm.nx * nm.ny * (k - 2);
  return 6 * (c - 1) + f;
}

inline double centroid(int i, int j, int k, int a) {
  return nomesh_variables.cell_centroid(i, j, k, a);
}

}  // namespace fimres::fluxcorr_test
