#include "fluxcorr/gradients.hpp"

#include <cmath>

#include "common/allocate.hpp"
#include "fluxcorr/correction_stencils.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "fluxcorr/stencil_window.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"

namespace fimres {

namespace {

// Coefficients per phase for the switch.
int coefficients() {
  return stencil_window::basis_size(flux_correction.correction_type);
}

void create_cell_gradient() {
  const auto& nm = nomesh_variables;
  auto& cg = correction_stencils.cell_gradient;
  if (!cg.allocated()) {
    allocate_new(cg, "cell_gradient", nm.nx + 2, nm.ny + 2, nm.nz + 2, coefficients(), 3);
  }
  cg = 0.0;
}

void create_face_gradient() {
  const auto& nm = nomesh_variables;
  auto& fg = correction_stencils.face_gradient;
  if (!fg.allocated()) {
    allocate_new(fg, "face_gradient", nm.nx + 2, nm.ny + 2, nm.nz + 2, 6, coefficients(), 3);
  }
  fg = 0.0;
}

// Faces between padded layers 3..n-1 exist to be visited only when every
// axis has more than three cells.
bool faces_visited() {
  const auto& nm = nomesh_variables;
  return nm.nx > 3 && nm.ny > 3 && nm.nz > 3;
}

// The three pairs of a visited cell (i, j, k) and its neighbour towards k+1,
// j+1 and i+1: the neighbour, the cell's own face and the neighbour's.
struct Pair {
  int di, dj, dk;
  int own_face, neighbour_face;
};
constexpr Pair high_pairs[3] = {{0, 0, 1, 1, 2}, {0, 1, 0, 3, 4}, {1, 0, 0, 5, 6}};
constexpr Pair low_pairs[3] = {{0, 0, -1, 2, 1}, {0, -1, 0, 4, 3}, {-1, 0, 0, 6, 5}};

int cell_number(int i, int j, int k) {
  const auto& nm = nomesh_variables;
  return (i - 1) + nm.nx * (j - 2) + nm.nx * nm.ny * (k - 2);
}

// Visits the cells padded 3..n-1 along every axis, k outermost, i innermost.
template <typename Visit>
void for_visited_cells(Visit visit) {
  const auto& nm = nomesh_variables;
  for (int k = 3; k <= nm.nz - 1; ++k) {
    for (int j = 3; j <= nm.ny - 1; ++j) {
      for (int i = 3; i <= nm.nx - 1; ++i) visit(i, j, k);
    }
  }
}

// Writes v = a·(cell's coefficients) + (1-a)·(neighbour's), with a from
// `weight`(cell, neighbour, global face of the cell), into both face copies.
template <typename Weight>
void interpolate_to_faces(Weight weight) {
  auto& st = correction_stencils;
  const int K = st.face_gradient.size(5);
  for_visited_cells([&](int i, int j, int k) {
    const int c = cell_number(i, j, k);
    for (int p = 1; p <= 3; ++p) {
      for (const Pair& pair : high_pairs) {
        const int in = i + pair.di, jn = j + pair.dj, kn = k + pair.dk;
        const double a = weight(i, j, k, in, jn, kn, 6 * (c - 1) + pair.own_face);
        for (int m = 1; m <= K; ++m) {
          const double v =
              a * st.cell_gradient(i, j, k, m, p) + (1.0 - a) * st.cell_gradient(in, jn, kn, m, p);
          st.face_gradient(i, j, k, pair.own_face, m, p) = v;
          st.face_gradient(in, jn, kn, pair.neighbour_face, m, p) = v;
        }
      }
    }
  });
}

}  // namespace

void cell_gradient_calculation_wls() {
  const auto& nm = nomesh_variables;
  auto& st = correction_stencils;
  create_cell_gradient();
  const int K = st.cell_gradient.size(4);
  // The cells innermost: the arrays keep i fastest, so every operand is read
  // along i. Each coefficient still sums its slots in ascending order.
  for (int p = 1; p <= 3; ++p) {
    for (int s = 1; s <= stencil_window::slots; ++s) {
      for (int m = 1; m <= K; ++m) {
        for (int k = 2; k <= nm.nz + 1; ++k) {
          for (int j = 2; j <= nm.ny + 1; ++j) {
            for (int i = 2; i <= nm.nx + 1; ++i) {
              if (s > st.stencil_size_cell(i, j, k)) continue;
              st.cell_gradient(i, j, k, m, p) +=
                  st.stencil_matrix_cell(i, j, k, m, s) * st.pressure_stencil(i, j, k, s, p);
            }
          }
        }
      }
    }
  }
}

void notmachete_gradientaverage_cell_linint() {
  create_face_gradient();
  if (!faces_visited()) return;
  const auto& nm = nomesh_variables;
  // The share of the cell's own coefficients: the distance from the face
  // centroid to the neighbour's centroid over the distance between the
  // two centroids (1/2 for a face midway between them).
  interpolate_to_faces([&nm](int, int, int, int in, int jn, int kn, int g) {
    const double to_neighbour =
        std::hypot(nm.face_centroid(1, g) - nm.cell_centroid(in, jn, kn, 1),
                   nm.face_centroid(2, g) - nm.cell_centroid(in, jn, kn, 2),
                   nm.face_centroid(3, g) - nm.cell_centroid(in, jn, kn, 3));
    const double between =
        std::hypot(nm.centroid_dist(1, g), nm.centroid_dist(2, g), nm.centroid_dist(3, g));
    return to_neighbour / between;
  });
}

void notmachete_gradientaverage_cell() {
  create_face_gradient();
  if (!faces_visited()) return;
  const auto& nm = nomesh_variables;
  interpolate_to_faces([&nm](int i, int j, int k, int in, int jn, int kn, int) {
    const double v_cell = nm.cell_volume(i, j, k);
    return v_cell / (v_cell + nm.cell_volume(in, jn, kn));
  });
}

void notmachete_gradientaverage() {
  if (!faces_visited()) return;
  const auto& nm = nomesh_variables;
  auto& fg = correction_stencils.face_gradient;
  const int K = fg.size(5);
  for_visited_cells([&](int i, int j, int k) {
    for (int p = 1; p <= 3; ++p) {
      for (int m = 1; m <= K; ++m) {
        for (const Pair& pair : low_pairs) {
          const int il = i + pair.di, jl = j + pair.dj, kl = k + pair.dk;
          const double v_cell = nm.cell_volume(i, j, k);
          const double v_low = nm.cell_volume(il, jl, kl);
          double& g_cell = fg(i, j, k, pair.own_face, m, p);
          double& g_low = fg(il, jl, kl, pair.neighbour_face, m, p);
          const double v = (v_cell * g_cell + v_low * g_low) / (v_cell + v_low);
          g_cell = v;
          g_low = v;
        }
      }
    }
  });
}

void cell_gradient_calculation() {
  const auto& nm = nomesh_variables;
  auto& st = correction_stencils;
  create_cell_gradient();
  const int K = st.cell_gradient.size(4);
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) {
        for (int p = 1; p <= 3; ++p) {
          for (int m = 1; m <= K; ++m) {
            double sum = 0.0;
            for (int f = 1; f <= 6; ++f) sum += st.face_gradient(i, j, k, f, m, p);
            st.cell_gradient(i, j, k, m, p) = sum / 6.0;
          }
        }
      }
    }
  }
}

}  // namespace fimres
