// Carrying cell coefficients to the faces: which face copies the
// interpolation writes (and that both copies of a face are the same bits),
// the plain mean at a face midway between its centroids, nothing on meshes
// with three cells or fewer along an axis, and the three alternatives the
// Newton iteration does not use, against their formulas on an uneven mesh.
#include "fluxcorr/gradients.hpp"

#include <cmath>
#include <set>
#include <tuple>

#include "fluxcorr_fixture.hpp"

namespace fimres::fluxcorr_test {
namespace {

using FaceCoefficients = CorrectionMesh;

// Distinct made-up coefficients in every real cell (K = 4).
void fill_cell_coefficients() {
  const auto& nm = nomesh_variables;
  auto& cg = correction_stencils.cell_gradient;
  cg.allocate(nm.nx + 2, nm.ny + 2, nm.nz + 2, 4, 3);
  for (int p = 1; p <= 3; ++p) {
    for (int m = 1; m <= 4; ++m) {
      for (int k = 2; k <= nm.nz + 1; ++k) {
        for (int j = 2; j <= nm.ny + 1; ++j) {
          for (int i = 2; i <= nm.nx + 1; ++i) {
            cg(i, j, k, m, p) = std::sin(1.0 * i + 2.1 * j + 3.3 * k + 0.7 * m + 5.0 * p);
          }
        }
      }
    }
  }
}

// Made-up coefficients in every face copy of every padded cell.
void fill_face_coefficients() {
  const auto& nm = nomesh_variables;
  auto& fg = correction_stencils.face_gradient;
  fg.allocate(nm.nx + 2, nm.ny + 2, nm.nz + 2, 6, 4, 3);
  int n = 0;
  for (double& v : fg) v = std::cos(0.37 * ++n);
}

using Copy = std::tuple<int, int, int, int>;  // padded i, j, k, own face

TEST_F(FaceCoefficients, FourCubedMeshWritesThreeFacesMidway) {
  read(uniform_box(4, 4, 4, 20.0), "FIRST_ORDER");
  fill_cell_coefficients();
  notmachete_gradientaverage_cell_linint();
  const auto& cg = correction_stencils.cell_gradient;
  const auto& fg = correction_stencils.face_gradient;
  // The visited cell (3, 3, 3) and its neighbours towards k+1, j+1, i+1.
  const struct {
    Copy own, other;
    int ni, nj, nk;
  } faces[3] = {{{3, 3, 3, 1}, {3, 3, 4, 2}, 3, 3, 4},
                {{3, 3, 3, 3}, {3, 4, 3, 4}, 3, 4, 3},
                {{3, 3, 3, 5}, {4, 3, 3, 6}, 4, 3, 3}};
  std::set<Copy> written;
  for (const auto& f : faces) {
    written.insert(f.own);
    written.insert(f.other);
    for (int p = 1; p <= 3; ++p) {
      for (int m = 1; m <= 4; ++m) {
        const auto [i, j, k, l] = f.own;
        const auto [i2, j2, k2, l2] = f.other;
        EXPECT_EQ(fg(i, j, k, l, m, p), fg(i2, j2, k2, l2, m, p));
        const double mean = 0.5 * (cg(3, 3, 3, m, p) + cg(f.ni, f.nj, f.nk, m, p));
        // The weight is 1/2 to the rounding of centroids at 1000 m depth.
        EXPECT_NEAR(fg(i, j, k, l, m, p), mean, 1e-12);
      }
    }
  }
  for (int k = 1; k <= 6; ++k) {
    for (int j = 1; j <= 6; ++j) {
      for (int i = 1; i <= 6; ++i) {
        for (int l = 1; l <= 6; ++l) {
          if (written.count({i, j, k, l}) != 0) continue;
          for (int p = 1; p <= 3; ++p) {
            for (int m = 1; m <= 4; ++m) EXPECT_EQ(fg(i, j, k, l, m, p), 0.0);
          }
        }
      }
    }
  }
}

TEST_F(FaceCoefficients, ThreeCellsOrFewerAlongAnAxisWriteNothing) {
  for (const auto& size : {std::tuple{4, 4, 3}, std::tuple{3, 5, 5}, std::tuple{5, 3, 4}}) {
    const auto [nx, ny, nz] = size;
    read(uniform_box(nx, ny, nz, 20.0), "SECOND_ORDER");
    fill_cell_coefficients();
    correction_stencils.face_gradient.allocate(nx + 2, ny + 2, nz + 2, 6, 4, 3);
    correction_stencils.face_gradient = 3.0;
    notmachete_gradientaverage_cell_linint();
    for (double v : correction_stencils.face_gradient) EXPECT_EQ(v, 0.0);
  }
}

TEST_F(FaceCoefficients, VolumeWeightedAlternative) {
  read(uneven_box(), "FIRST_ORDER");
  fill_cell_coefficients();
  notmachete_gradientaverage_cell();
  const auto& nm = nomesh_variables;
  const auto& cg = correction_stencils.cell_gradient;
  const auto& fg = correction_stencils.face_gradient;
  int checked = 0;
  for (int k = 3; k <= nm.nz - 1; ++k) {
    for (int j = 3; j <= nm.ny - 1; ++j) {
      for (int i = 3; i <= nm.nx - 1; ++i) {
        const int pairs[3][5] = {{i, j, k + 1, 1, 2}, {i, j + 1, k, 3, 4}, {i + 1, j, k, 5, 6}};
        for (const auto& n : pairs) {
          const double vc = nm.cell_volume(i, j, k), vn = nm.cell_volume(n[0], n[1], n[2]);
          for (int p = 1; p <= 3; ++p) {
            for (int m = 1; m <= 4; ++m) {
              const double expected =
                  (vc * cg(i, j, k, m, p) + vn * cg(n[0], n[1], n[2], m, p)) / (vc + vn);
              EXPECT_NEAR(fg(i, j, k, n[3], m, p), expected, 1e-14);
              EXPECT_EQ(fg(i, j, k, n[3], m, p), fg(n[0], n[1], n[2], n[4], m, p));
              ++checked;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 0);
}

TEST_F(FaceCoefficients, InPlaceVolumeAverageOfTheTwoCopies) {
  read(uneven_box(), "FIRST_ORDER");
  fill_face_coefficients();
  const Array<double, 6> before = correction_stencils.face_gradient;
  notmachete_gradientaverage();
  const auto& nm = nomesh_variables;
  const auto& fg = correction_stencils.face_gradient;
  std::set<Copy> averaged;
  for (int k = 3; k <= nm.nz - 1; ++k) {
    for (int j = 3; j <= nm.ny - 1; ++j) {
      for (int i = 3; i <= nm.nx - 1; ++i) {
        const int lows[3][5] = {{i, j, k - 1, 2, 1}, {i, j - 1, k, 4, 3}, {i - 1, j, k, 6, 5}};
        for (const auto& low : lows) {
          averaged.insert({i, j, k, low[3]});
          averaged.insert({low[0], low[1], low[2], low[4]});
          const double vc = nm.cell_volume(i, j, k), vl = nm.cell_volume(low[0], low[1], low[2]);
          for (int p = 1; p <= 3; ++p) {
            for (int m = 1; m <= 4; ++m) {
              const double expected = (vc * before(i, j, k, low[3], m, p) +
                                       vl * before(low[0], low[1], low[2], low[4], m, p)) /
                                      (vc + vl);
              EXPECT_NEAR(fg(i, j, k, low[3], m, p), expected, 1e-14);
              EXPECT_EQ(fg(low[0], low[1], low[2], low[4], m, p), fg(i, j, k, low[3], m, p));
            }
          }
        }
      }
    }
  }
  ASSERT_FALSE(averaged.empty());
  // Every other copy is as it was.
  for (int k = 1; k <= nm.nz + 2; ++k) {
    for (int j = 1; j <= nm.ny + 2; ++j) {
      for (int i = 1; i <= nm.nx + 2; ++i) {
        for (int l = 1; l <= 6; ++l) {
          if (averaged.count({i, j, k, l}) != 0) continue;
          for (int p = 1; p <= 3; ++p) {
            for (int m = 1; m <= 4; ++m) EXPECT_EQ(fg(i, j, k, l, m, p), before(i, j, k, l, m, p));
          }
        }
      }
    }
  }
}

TEST_F(FaceCoefficients, CellMeanOfTheSixFaces) {
  read(uneven_box(), "FIRST_ORDER");
  fill_face_coefficients();
  cell_gradient_calculation();
  const auto& nm = nomesh_variables;
  const auto& fg = correction_stencils.face_gradient;
  const auto& cg = correction_stencils.cell_gradient;
  for (int k = 1; k <= nm.nz + 2; ++k) {
    for (int j = 1; j <= nm.ny + 2; ++j) {
      for (int i = 1; i <= nm.nx + 2; ++i) {
        for (int p = 1; p <= 3; ++p) {
          for (int m = 1; m <= 4; ++m) {
            if (nm.is_ghost(i, j, k) != 0) {
              EXPECT_EQ(cg(i, j, k, m, p), 0.0);
              continue;
            }
            double sum = 0.0;
            for (int l = 1; l <= 6; ++l) sum += fg(i, j, k, l, m, p);
            EXPECT_NEAR(cg(i, j, k, m, p), sum / 6.0, 1e-15);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace fimres::fluxcorr_test
