// Face-centred least-squares operators of the flux correction: one fit per
// own face of every real cell about the face's centroid, over the cell's
// window, with the neighbour distances the skew flux reads. Built at
// start-up on rank 0 for "SECOND_ORDER"; the face fit applies them.
#include <cmath>
#include <stdexcept>

#include "common/allocate.hpp"
#include "fluxcorr/correction_stencils.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "fluxcorr/least_squares.hpp"
#include "fluxcorr/stencil_window.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"

namespace fimres {

namespace {

using stencil_window::Position;
using stencil_window::slot_cell;
using stencil_window::slots;

// Global face of own face f of the real cell at padded (i, j, k).
int global_face(int i, int j, int k, int f) {
  const auto& nm = nomesh_variables;
  const int c = (i - 1) + nm.nx * (j - 2) + nm.nx * nm.ny * (k - 2);
  return 6 * (c - 1) + f;
}

// The cell across own face f (top, bottom, north, south, east, west).
Position across(int i, int j, int k, int f) {
  switch (f) {
    case 1:
      return {i, j, k + 1};
    case 2:
      return {i, j, k - 1};
    case 3:
      return {i, j + 1, k};
    case 4:
      return {i, j - 1, k};
    case 5:
      return {i + 1, j, k};
    default:
      return {i - 1, j, k};
  }
}

// Offsets of the window centred at (ci, cj, ck) from the centroid of own
// face f of (i, j, k), and their basis terms.
void face_window_rows(int i, int j, int k, int f, int ci, int cj, int ck, int nb, FitRows& rows) {
  const auto& nm = nomesh_variables;
  const int g = global_face(i, j, k, f);
  rows.nb = nb;
  for (int s = 1; s <= slots; ++s) {
    const Position p = slot_cell(s, ci, cj, ck);
    double* d = rows.offset[s - 1];
    for (int a = 0; a < 3; ++a)
      d[a] = nm.cell_centroid(p.i, p.j, p.k, a + 1) - nm.face_centroid(a + 1, g);
    stencil_window::basis_terms(d[0], d[1], d[2], nb, rows.m[s - 1]);
  }
}

void require_three_cells() {
  const auto& nm = nomesh_variables;
  if (nm.nx < 3 || nm.ny < 3 || nm.nz < 3) {
    throw std::logic_error("the face-centred fits need three cells in every direction");
  }
}

}  // namespace

void corner_stencil_modification(int i, int j, int k, int f, int nb, FitRows& rows) {
  const auto& nm = nomesh_variables;
  face_window_rows(i, j, k, f, stencil_window::centre(i, nm.nx), stencil_window::centre(j, nm.ny),
                   stencil_window::centre(k, nm.nz), nb, rows);
  for (double& w : rows.w) w = 1.0;
}

void face_fit_rows(int i, int j, int k, int f, int nb, FitRows& rows) {
  const auto& nm = nomesh_variables;
  if (stencil_window::boundary_class(i, j, k, nm.nx, nm.ny, nm.nz)) {
    corner_stencil_modification(i, j, k, f, nb, rows);
    return;
  }
  face_window_rows(i, j, k, f, i, j, k, nb, rows);
  // No slot centroid lies on a face centroid of a valid mesh; one that did
  // would make the fit undetermined, and the solve says so.
  for (int s = 0; s < slots; ++s) {
    const double r = std::hypot(rows.offset[s][0], rows.offset[s][1], rows.offset[s][2]);
    rows.w[s] = 1.0 / (r * r);
  }
}

void set_stencil_size() {
  const auto& nm = nomesh_variables;
  auto& st = correction_stencils;
  allocate_new(st.stencil_size, "stencil_size", 6, nm.nx + 2, nm.ny + 2, nm.nz + 2);
  st.stencil_size = slots;
}

void fill_mls_matrix(DenseSolve solver) {
  auto& fc = flux_correction;
  fc.face_rs = 0.0;
  fc.face_rv = 0.0;
  const int nb = stencil_window::basis_size(fc.correction_type);
  if (nb == 0) return;
  require_three_cells();
  const auto& nm = nomesh_variables;
  auto& st = correction_stencils;
  const int ni = nm.nx + 2, nj = nm.ny + 2, nk = nm.nz + 2;
  st.nb = nb;
  allocate_new(st.dist_to_neighbor_j, "dist_to_neighbor_j", ni, nj, nk, 6, 3);
  allocate_new(st.dist_to_neighbor_l, "dist_to_neighbor_l", ni, nj, nk, 6, 3);
  set_stencil_size();
  allocate_new(st.stencil_matrix, "stencil_matrix", ni, nj, nk, 6, nb, slots);

  // Neighbour distances; a face on the outer boundary has no neighbour and
  // keeps 0 in dist_to_neighbor_l.
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) {
        for (int f = 1; f <= 6; ++f) {
          const int g = global_face(i, j, k, f);
          const Position n = across(i, j, k, f);
          const bool real_neighbour = nm.is_ghost(n.i, n.j, n.k) == 0;
          for (int a = 1; a <= 3; ++a) {
            st.dist_to_neighbor_j(i, j, k, f, a) =
                nm.face_centroid(a, g) - nm.cell_centroid(i, j, k, a);
            if (real_neighbour) {
              st.dist_to_neighbor_l(i, j, k, f, a) =
                  nm.face_centroid(a, g) - nm.cell_centroid(n.i, n.j, n.k, a);
            }
          }
        }
      }
    }
  }

  FitRows rows;
  least_squares_detail::FitSolve fit(nb);
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) {
        for (int f = 1; f <= 6; ++f) {
          face_fit_rows(i, j, k, f, nb, rows);
          fit.solve(rows, solver, i, j, k, f);
          for (int s = 1; s <= slots; ++s) {
            for (int t = 1; t <= nb; ++t) st.stencil_matrix(i, j, k, f, t, s) = fit.s()(t, s);
          }
        }
      }
    }
  }
}

void face_gradient_calculation() {
  const auto& nm = nomesh_variables;
  auto& st = correction_stencils;
  const int nb = st.nb;
  if (!st.face_gradient.allocated()) {
    allocate_new(st.face_gradient, "face_gradient", nm.nx + 2, nm.ny + 2, nm.nz + 2, 6, nb, 3);
  }
  const int K = st.face_gradient.size(5);
  st.face_gradient = 0.0;
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) {
        for (int l = 1; l <= 6; ++l) {
          if (nm.is_boundary_f(global_face(i, j, k, l)) != 0) continue;
          for (int p = 1; p <= 3; ++p) {
            for (int s = 1; s <= st.stencil_size(l, i, j, k); ++s) {
              const double h = st.pressure_stencil(i, j, k, s, p);
              for (int m = 1; m <= K; ++m) {
                st.face_gradient(i, j, k, l, m, p) += st.stencil_matrix(i, j, k, l, m, s) * h;
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace fimres
