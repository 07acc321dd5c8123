// The least-squares fits of the flux correction on GRDECL meshes: the
// windows and weights of the cell- and face-centred fits on a uniform grid
// (where they have closed forms), the operators' consistency, and the test
// that matters most: a head field linear in position (quadratic, for
// "SECOND_ORDER") is reproduced exactly, with its derivatives, by every
// cell fit, every face interpolation and every face fit, on uniform,
// unevenly spaced and sheared meshes. A window that cannot determine a fit
// stops the run naming the cell.
#include "fluxcorr/least_squares.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "common/stop.hpp"
#include "fluxcorr/gradients.hpp"
#include "fluxcorr/stencil_window.hpp"
#include "fluxcorr_fixture.hpp"
#include "head_fields.hpp"

namespace fimres::fluxcorr_test {
namespace {

using LeastSquares = CorrectionMesh;

constexpr double h = 20.0;  // m, spacing of the uniform grids

// Slot s of the window as offsets (-1, 0, +1) from the window centre.
void slot_steps(int s, int step[3]) {
  const int a = (s - 1) / 9, b = ((s - 1) / 3) % 3, c = (s - 1) % 3;
  step[0] = 1 - a;
  step[1] = 1 - b;
  step[2] = 1 - c;
}

TEST_F(LeastSquares, CellWindowsAndWeightsOnAUniformGrid) {
  read(uniform_box(4, 5, 6, h), "FIRST_ORDER");
  const auto& nm = nomesh_variables;
  FitRows rows;

  // Interior cell: 1/h^2, 1/(2h^2), 1/(3h^2) by the number of axes the slot
  // steps along, and 1 for the cell itself.
  cell_fit_rows(3, 4, 4, 4, rows);
  for (int s = 1; s <= 27; ++s) {
    int step[3];
    slot_steps(s, step);
    const int axes = std::abs(step[0]) + std::abs(step[1]) + std::abs(step[2]);
    const double expected = axes == 0 ? 1.0 : 1.0 / (axes * h * h);
    EXPECT_NEAR(rows.w[s - 1], expected, 1e-12 * expected) << "slot " << s;
    EXPECT_EQ(rows.m[s - 1][0], 1.0);
  }
  EXPECT_EQ(rows.w[13], 1.0);

  // Every weight of a boundary-class cell is 1.
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) {
        if (!stencil_window::boundary_class(i, j, k, nm.nx, nm.ny, nm.nz)) continue;
        cell_fit_rows(i, j, k, 4, rows);
        for (double w : rows.w) EXPECT_EQ(w, 1.0) << i << " " << j << " " << k;
      }
    }
  }

  // Corner cell (2, 2, 2): window centre (3, 3, 3), slot 1 is (4, 4, 4)
  // measured from the corner's centroid, and the cell itself is slot 27.
  cell_fit_rows(2, 2, 2, 4, rows);
  for (int a = 1; a <= 3; ++a) {
    EXPECT_EQ(rows.offset[0][a - 1], centroid(4, 4, 4, a) - centroid(2, 2, 2, a));
    EXPECT_NEAR(rows.offset[0][a - 1], 2.0 * h, 1e-9);
    EXPECT_EQ(rows.offset[26][a - 1], 0.0);
    EXPECT_EQ(rows.m[26][a], 0.0);
  }
}

TEST_F(LeastSquares, CellOperatorsAreConsistent) {
  for (const char* type : {"FIRST_ORDER", "SECOND_ORDER"}) {
    read(uniform_box(4, 5, 6, h), type);
    fill_mls_matrix_cell(&test_solver);
    const auto& nm = nomesh_variables;
    const auto& st = correction_stencils;
    const int nb = std::string(type) == "FIRST_ORDER" ? 4 : 10;
    ASSERT_EQ(st.stencil_matrix_cell.size(4), nb);
    for (int k = 1; k <= nm.nz + 2; ++k) {
      for (int j = 1; j <= nm.ny + 2; ++j) {
        for (int i = 1; i <= nm.nx + 2; ++i) {
          EXPECT_EQ(st.stencil_size_cell(i, j, k), 27);
          const bool ghost = nm.is_ghost(i, j, k) != 0;
          for (int t = 1; t <= nb; ++t) {
            double sum = 0.0;
            for (int s = 1; s <= 27; ++s) sum += st.stencil_matrix_cell(i, j, k, t, s);
            if (ghost) {
              for (int s = 1; s <= 27; ++s) EXPECT_EQ(st.stencil_matrix_cell(i, j, k, t, s), 0.0);
            } else if (t == 1) {
              EXPECT_NEAR(sum, 1.0, 1e-12) << type << " " << i << " " << j << " " << k;
            } else if (t <= 4) {
              EXPECT_NEAR(sum * h, 0.0, 1e-11) << type << " " << i << " " << j << " " << k;
            }
          }
        }
      }
    }
  }
}

TEST_F(LeastSquares, FaceWindowsWeightsAndDistancesOnAUniformGrid) {
  read(uniform_box(4, 5, 6, h), "SECOND_ORDER");
  init_correction_arrays();
  auto& fc = flux_correction;
  fc.face_rs = 7.0;
  fc.face_rv = 7.0;
  fill_mls_matrix(&test_solver);
  for (double v : fc.face_rs) EXPECT_EQ(v, 0.0);
  for (double v : fc.face_rv) EXPECT_EQ(v, 0.0);

  const auto& nm = nomesh_variables;
  const auto& st = correction_stencils;
  for (int k = 1; k <= nm.nz + 2; ++k) {
    for (int j = 1; j <= nm.ny + 2; ++j) {
      for (int i = 1; i <= nm.nx + 2; ++i) {
        for (int f = 1; f <= 6; ++f) EXPECT_EQ(st.stencil_size(f, i, j, k), 27);
        if (nm.is_ghost(i, j, k) != 0) continue;
        // Face 5 lies h/2 east of the centroid, face 1 h/2 deeper.
        const double east[3] = {h / 2, 0.0, 0.0}, deeper[3] = {0.0, 0.0, h / 2};
        for (int a = 1; a <= 3; ++a) {
          EXPECT_NEAR(st.dist_to_neighbor_j(i, j, k, 5, a), east[a - 1], 1e-9);
          EXPECT_NEAR(st.dist_to_neighbor_j(i, j, k, 1, a), deeper[a - 1], 1e-9);
          if (i <= nm.nx) {
            EXPECT_NEAR(st.dist_to_neighbor_l(i, j, k, 5, a), -east[a - 1], 1e-9);
          }
          if (k <= nm.nz) {
            EXPECT_NEAR(st.dist_to_neighbor_l(i, j, k, 1, a), -deeper[a - 1], 1e-9);
          }
        }
      }
    }
  }

  // Face 5 of an interior cell: 4/h^2 for the cell and its east neighbour,
  // 4/(5h^2) for the slots of those two i-layers one step off in j or k,
  // 4/(9h^2) for the west neighbour.
  FitRows rows;
  face_fit_rows(3, 4, 4, 5, 10, rows);
  auto weight = [&rows](int di, int dj, int dk) {
    return rows.w[9 * (1 - di) + 3 * (1 - dj) + (1 - dk)];
  };
  const double w4 = 4.0 / (h * h);
  for (const double w : {weight(0, 0, 0), weight(1, 0, 0)}) EXPECT_NEAR(w, w4, 1e-12 * w4);
  for (int di : {0, 1}) {
    for (const double w :
         {weight(di, 1, 0), weight(di, -1, 0), weight(di, 0, 1), weight(di, 0, -1)}) {
      EXPECT_NEAR(w, w4 / 5.0, 1e-12 * w4);
    }
  }
  EXPECT_NEAR(weight(-1, 0, 0), w4 / 9.0, 1e-12 * w4);
  // Every face of a boundary-class cell weighs its slots 1.
  for (int f = 1; f <= 6; ++f) {
    face_fit_rows(2, 4, 4, f, 10, rows);
    for (double w : rows.w) EXPECT_EQ(w, 1.0);
    face_fit_rows(5, 6, 7, f, 10, rows);
    for (double w : rows.w) EXPECT_EQ(w, 1.0);
  }
}

struct MeshCase {
  const char* name;
  std::function<PillarMesh()> mesh;
};

// The fits of a polynomial head field of the fits' own order: exact in every
// cell, at every written face copy and at every face centroid.
TEST_F(LeastSquares, PolynomialHeadsAreReproduced) {
  const MeshCase meshes[] = {{"uniform", [] { return uniform_box(4, 5, 6, h); }},
                             {"uneven", uneven_box},
                             {"sheared", sheared_box}};
  for (const auto& mesh_case : meshes) {
    for (const char* type : {"FIRST_ORDER", "SECOND_ORDER"}) {
      const std::string where = std::string(mesh_case.name) + " " + type;
      read(mesh_case.mesh(), type);
      const auto& nm = nomesh_variables;
      const auto& st = correction_stencils;
      const bool second = std::string(type) == "SECOND_ORDER";
      const int K = second ? 10 : 4;
      const double x0[3] = {centroid(3, 3, 3, 1), centroid(3, 3, 3, 2), centroid(3, 3, 3, 3)};
      const PhaseFields fields = second ? quadratic_fields(x0) : linear_fields(x0);
      fill_mls_matrix_cell(&test_solver);
      init_correction_arrays();
      fill_mls_matrix(&test_solver);
      const Array<double, 1> hon = heads_of(fields.phase[0]), hgn = heads_of(fields.phase[1]),
                             hwn = heads_of(fields.phase[2]);
      set_pressure_stencil(hon, hgn, hwn);
      cell_gradient_calculation_wls();
      notmachete_gradientaverage_cell_linint();

      double got[10], expected[10];
      for (int k = 2; k <= nm.nz + 1; ++k) {
        for (int j = 2; j <= nm.ny + 1; ++j) {
          for (int i = 2; i <= nm.nx + 1; ++i) {
            const double x[3] = {centroid(i, j, k, 1), centroid(i, j, k, 2), centroid(i, j, k, 3)};
            for (int p = 1; p <= 3; ++p) {
              fields.phase[p - 1].coefficients(x, expected);
              for (int m = 1; m <= K; ++m) got[m - 1] = st.cell_gradient(i, j, k, m, p);
              expect_coefficients(got, expected, K, 1e-10,
                                  where + " cell " + std::to_string(i) + "," + std::to_string(j) +
                                      "," + std::to_string(k));
            }
          }
        }
      }

      // Face interpolation of a linear field: the gradient in every written
      // copy (both copies of the faces between two inner cells, padded 3..n
      // along every axis).
      if (!second) {
        int written = 0;
        for (int k = 3; k <= nm.nz; ++k) {
          for (int j = 3; j <= nm.ny; ++j) {
            for (int i = 3; i <= nm.nx; ++i) {
              // Each pair of copies: the cell's towards k+1, j+1, i+1 and
              // its neighbour's back, where the neighbour is inner too.
              const int copies[6][4] = {{i, j, k, 1},     {i, j, k + 1, 2}, {i, j, k, 3},
                                        {i, j + 1, k, 4}, {i, j, k, 5},     {i + 1, j, k, 6}};
              for (const auto& c : copies) {
                const bool inner_pair =
                    (c[3] <= 2 ? k < nm.nz : (c[3] <= 4 ? j < nm.ny : i < nm.nx));
                if (!inner_pair) continue;
                ++written;
                for (int p = 1; p <= 3; ++p) {
                  for (int a = 1; a <= 3; ++a) {
                    EXPECT_NEAR(st.face_gradient(c[0], c[1], c[2], c[3], a + 1, p),
                                fields.phase[p - 1].grad[a - 1], 1e-10 * 0.1)
                        << where << " face copy " << c[0] << "," << c[1] << "," << c[2] << " "
                        << c[3];
                  }
                }
              }
            }
          }
        }
        EXPECT_GT(written, 0) << where;
      }

      // Face fits: the coefficients at every face centroid not on the outer
      // boundary; boundary faces keep 0.
      face_gradient_calculation();
      for (int k = 2; k <= nm.nz + 1; ++k) {
        for (int j = 2; j <= nm.ny + 1; ++j) {
          for (int i = 2; i <= nm.nx + 1; ++i) {
            for (int f = 1; f <= 6; ++f) {
              const int g = global_face(i, j, k, f);
              const double x[3] = {nm.face_centroid(1, g), nm.face_centroid(2, g),
                                   nm.face_centroid(3, g)};
              for (int p = 1; p <= 3; ++p) {
                for (int m = 1; m <= K; ++m) got[m - 1] = st.face_gradient(i, j, k, f, m, p);
                if (nm.is_boundary_f(g) != 0) {
                  for (int m = 0; m < K; ++m) EXPECT_EQ(got[m], 0.0);
                  continue;
                }
                fields.phase[p - 1].coefficients(x, expected);
                expect_coefficients(got, expected, K, 1e-10, where + " face " + std::to_string(g));
              }
            }
          }
        }
      }
    }
  }
}

// Centroids in one plane leave the fit undetermined: the run stops naming
// the first cell (or face) whose window shows it.
TEST_F(LeastSquares, UndeterminedFitStopsNamingTheCell) {
  const struct {
    const char* type;
    bool face_fit;
    const char* names;
  } cases[] = {{"FIRST_ORDER", false, "around mesh cell (1, 1, 1)"},
               {"SECOND_ORDER", false, "around mesh cell (1, 1, 1)"},
               {"FIRST_ORDER", true, "around face 1 (top) of mesh cell (1, 1, 1)"}};
  for (const auto& c : cases) {
    read(uniform_box(3, 3, 3, h), c.type);
    auto& centroids = nomesh_variables.cell_centroid;
    for (int k = 1; k <= 5; ++k) {
      for (int j = 1; j <= 5; ++j) {
        for (int i = 1; i <= 5; ++i) centroids(i, j, k, 3) = 1000.0;
      }
    }
    init_correction_arrays();
    testing::internal::CaptureStdout();
    try {
      if (c.face_fit) {
        fill_mls_matrix(&test_solver);
      } else {
        fill_mls_matrix_cell(&test_solver);
      }
      ADD_FAILURE() << c.type << " did not stop";
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.code(), exit_run_failed);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.names), std::string::npos) << out;
    EXPECT_NE(out.find("do not determine the fit"), std::string::npos) << out;
  }

  // A centroid that is not a number, in the middle of the mesh.
  read(uniform_box(3, 3, 3, h), "FIRST_ORDER");
  nomesh_variables.cell_centroid(3, 3, 3, 1) = std::nan("");
  testing::internal::CaptureStdout();
  EXPECT_THROW(fill_mls_matrix_cell(&test_solver), RunStopped);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("mesh cell (1, 1, 1)"), std::string::npos);
}

// Switched off, the set-ups build nothing; the face set-up still clears
// the face ratios.
TEST_F(LeastSquares, SwitchedOffBuildsNothing) {
  for (const char* type : {"NONE", "first_order", ""}) {
    read(uniform_box(3, 3, 3, h), type);
    init_correction_arrays();
    flux_correction.face_rs = 1.0;
    fill_mls_matrix_cell(&test_solver);
    fill_mls_matrix(&test_solver);
    const auto& st = correction_stencils;
    EXPECT_FALSE(st.stencil_matrix_cell.allocated()) << type;
    EXPECT_FALSE(st.stencil_size_cell.allocated()) << type;
    EXPECT_FALSE(st.stencil_matrix.allocated()) << type;
    EXPECT_FALSE(st.dist_to_neighbor_j.allocated()) << type;
    for (double v : flux_correction.face_rs) EXPECT_EQ(v, 0.0);
  }
}

}  // namespace
}  // namespace fimres::fluxcorr_test
