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

// Fits exist when every axis has three cells or more.
bool faces_visited() {
  const auto& nm = nomesh_variables;
  return nm.nx >= 3 && nm.ny >= 3 && nm.nz >= 3;
}

// An inner cell: on no first or last layer of any axis, so its window is
// centred on itself (stencil_window.hpp).
bool inner(int i, int j, int k) {
  const auto& nm = nomesh_variables;
  return !stencil_window::boundary_class(i, j, k, nm.nx, nm.ny, nm.nz);
}

// The three pairs of a cell (i, j, k) and its neighbour towards k+1, j+1
// and i+1: the neighbour, the cell's own face and the neighbour's.
struct Pair {
  int di, dj, dk;
  int own_face, neighbour_face;
};
constexpr Pair high_pairs[3] = {{0, 0, 1, 1, 2}, {0, 1, 0, 3, 4}, {1, 0, 0, 5, 6}};

int cell_number(int i, int j, int k) {
  const auto& nm = nomesh_variables;
  return (i - 1) + nm.nx * (j - 2) + nm.nx * nm.ny * (k - 2);
}

// Visits every corrected face once, from its cell on the low side: the
// faces between two inner cells, the cells k outermost, i innermost, then
// the pairs towards k+1, j+1, i+1.
template <typename Visit>
void for_corrected_faces(Visit visit) {
  const auto& nm = nomesh_variables;
  for (int k = 3; k <= nm.nz; ++k) {
    for (int j = 3; j <= nm.ny; ++j) {
      for (int i = 3; i <= nm.nx; ++i) {
        for (const Pair& pair : high_pairs) {
          if (inner(i + pair.di, j + pair.dj, k + pair.dk)) visit(i, j, k, pair);
        }
      }
    }
  }
}

// Writes v = a·(cell's coefficients) + (1-a)·(neighbour's), with a from
// `weight`(cell, neighbour, global face of the cell), into both copies of
// every corrected face.
template <typename Weight>
void interpolate_to_faces(Weight weight) {
  auto& st = correction_stencils;
  const int K = st.face_gradient.size(5);
  for_corrected_faces([&](int i, int j, int k, const Pair& pair) {
    const int c = cell_number(i, j, k);
    const int in = i + pair.di, jn = j + pair.dj, kn = k + pair.dk;
    const double a = weight(i, j, k, in, jn, kn, 6 * (c - 1) + pair.own_face);
    for (int p = 1; p <= 3; ++p) {
      for (int m = 1; m <= K; ++m) {
        const double v =
            a * st.cell_gradient(i, j, k, m, p) + (1.0 - a) * st.cell_gradient(in, jn, kn, m, p);
        st.face_gradient(i, j, k, pair.own_face, m, p) = v;
        st.face_gradient(in, jn, kn, pair.neighbour_face, m, p) = v;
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
  for_corrected_faces([&](int i, int j, int k, const Pair& pair) {
    const int in = i + pair.di, jn = j + pair.dj, kn = k + pair.dk;
    const double v_cell = nm.cell_volume(i, j, k);
    const double v_high = nm.cell_volume(in, jn, kn);
    for (int p = 1; p <= 3; ++p) {
      for (int m = 1; m <= K; ++m) {
        double& g_cell = fg(i, j, k, pair.own_face, m, p);
        double& g_high = fg(in, jn, kn, pair.neighbour_face, m, p);
        const double v = (v_cell * g_cell + v_high * g_high) / (v_cell + v_high);
        g_cell = v;
        g_high = v;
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
