// Carrying cell coefficients to the faces: which face copies the
// interpolation writes (the faces between two inner cells, the same on every
// side of the mesh, and both copies of a face the same bits), the plain mean
// at a face midway between its centroids, nothing on meshes with fewer than
// three cells along an axis, and the three alternatives the Newton iteration
// does not use, against their formulas on an uneven mesh.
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

// The pairs of a cell and its neighbour towards k+1, j+1, i+1: the
// neighbour's offset, the cell's own face and the neighbour's.
constexpr int high_pairs[3][5] = {{0, 0, 1, 1, 2}, {0, 1, 0, 3, 4}, {1, 0, 0, 5, 6}};

// Calls visit(i, j, k, pair) for every face between two inner cells (padded
// 3..n along every axis), from its cell on the low side.
template <typename Visit>
void for_faces_between_inner_cells(Visit visit) {
  const auto& nm = nomesh_variables;
  for (int k = 3; k <= nm.nz; ++k) {
    for (int j = 3; j <= nm.ny; ++j) {
      for (int i = 3; i <= nm.nx; ++i) {
        for (const auto& pair : high_pairs) {
          if (i + pair[0] <= nm.nx && j + pair[1] <= nm.ny && k + pair[2] <= nm.nz) {
            visit(i, j, k, pair);
          }
        }
      }
    }
  }
}

// On boxes of equal cells, the faces between two inner cells get the mean
// of their two cells' coefficients in both copies, alike on the low and the
// high side of every axis; every other copy is 0, and so is every copy with
// fewer than three cells along an axis.
TEST_F(FaceCoefficients, FacesBetweenInnerCellsGetTheMeanOfTheirCells) {
  const struct {
    int nx, ny, nz;
    int faces;  // between two inner cells
  } boxes[] = {{4, 4, 4, 12}, {5, 4, 3, 7}, {3, 5, 5, 12}, {2, 4, 4, 0}};
  for (const auto& box : boxes) {
    read(uniform_box(box.nx, box.ny, box.nz, 20.0), "FIRST_ORDER");
    fill_cell_coefficients();
    correction_stencils.face_gradient.allocate(box.nx + 2, box.ny + 2, box.nz + 2, 6, 4, 3);
    correction_stencils.face_gradient = 3.0;
    notmachete_gradientaverage_cell_linint();
    const auto& cg = correction_stencils.cell_gradient;
    const auto& fg = correction_stencils.face_gradient;
    std::set<Copy> written;
    for_faces_between_inner_cells([&](int i, int j, int k, const int* pair) {
      const int in = i + pair[0], jn = j + pair[1], kn = k + pair[2];
      written.insert({i, j, k, pair[3]});
      written.insert({in, jn, kn, pair[4]});
      for (int p = 1; p <= 3; ++p) {
        for (int m = 1; m <= 4; ++m) {
          EXPECT_EQ(fg(i, j, k, pair[3], m, p), fg(in, jn, kn, pair[4], m, p));
          const double mean = 0.5 * (cg(i, j, k, m, p) + cg(in, jn, kn, m, p));
          // The weight is 1/2 to the rounding of centroids at 1000 m depth.
          EXPECT_NEAR(fg(i, j, k, pair[3], m, p), mean, 1e-12);
        }
      }
    });
    EXPECT_EQ(written.size(), 2u * static_cast<std::size_t>(box.faces))
        << box.nx << box.ny << box.nz;
    for (int k = 1; k <= box.nz + 2; ++k) {
      for (int j = 1; j <= box.ny + 2; ++j) {
        for (int i = 1; i <= box.nx + 2; ++i) {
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
}

TEST_F(FaceCoefficients, VolumeWeightedAlternative) {
  read(uneven_box(), "FIRST_ORDER");
  fill_cell_coefficients();
  notmachete_gradientaverage_cell();
  const auto& nm = nomesh_variables;
  const auto& cg = correction_stencils.cell_gradient;
  const auto& fg = correction_stencils.face_gradient;
  int checked = 0;
  for_faces_between_inner_cells([&](int i, int j, int k, const int* pair) {
    const int in = i + pair[0], jn = j + pair[1], kn = k + pair[2];
    const double vc = nm.cell_volume(i, j, k), vn = nm.cell_volume(in, jn, kn);
    for (int p = 1; p <= 3; ++p) {
      for (int m = 1; m <= 4; ++m) {
        const double expected = (vc * cg(i, j, k, m, p) + vn * cg(in, jn, kn, m, p)) / (vc + vn);
        EXPECT_NEAR(fg(i, j, k, pair[3], m, p), expected, 1e-14);
        EXPECT_EQ(fg(i, j, k, pair[3], m, p), fg(in, jn, kn, pair[4], m, p));
        ++checked;
      }
    }
  });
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
  for_faces_between_inner_cells([&](int i, int j, int k, const int* pair) {
    const int in = i + pair[0], jn = j + pair[1], kn = k + pair[2];
    averaged.insert({i, j, k, pair[3]});
    averaged.insert({in, jn, kn, pair[4]});
    const double vc = nm.cell_volume(i, j, k), vn = nm.cell_volume(in, jn, kn);
    for (int p = 1; p <= 3; ++p) {
      for (int m = 1; m <= 4; ++m) {
        const double expected =
            (vc * before(i, j, k, pair[3], m, p) + vn * before(in, jn, kn, pair[4], m, p)) /
            (vc + vn);
        EXPECT_NEAR(fg(i, j, k, pair[3], m, p), expected, 1e-14);
        EXPECT_EQ(fg(in, jn, kn, pair[4], m, p), fg(i, j, k, pair[3], m, p));
      }
    }
  });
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
