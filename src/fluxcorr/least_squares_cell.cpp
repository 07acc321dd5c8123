// Cell-centred least-squares operators of the flux correction: one fit per
// real cell about its own centroid, built at start-up on rank 0.
#include <cmath>
#include <stdexcept>
#include <string>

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

// Offsets of the slots of the window centred at (ci, cj, ck) from `origin`,
// and their basis terms.
void window_rows(int ci, int cj, int ck, const double origin[3], int nb, FitRows& rows) {
  const auto& centroid = nomesh_variables.cell_centroid;
  rows.nb = nb;
  for (int s = 1; s <= slots; ++s) {
    // Slot s must mean the same window cell here as in the head stencil, because the finished
    // operator multiplies heads by slot number; both take it from slot_cell.
    const Position p = slot_cell(s, ci, cj, ck);
    double* d = rows.offset[s - 1];
    for (int a = 0; a < 3; ++a) d[a] = centroid(p.i, p.j, p.k, a + 1) - origin[a];
    stencil_window::basis_terms(d[0], d[1], d[2], nb, rows.m[s - 1]);
  }
}

void cell_origin(int i, int j, int k, double origin[3]) {
  for (int a = 0; a < 3; ++a) origin[a] = nomesh_variables.cell_centroid(i, j, k, a + 1);
}

}  // namespace

// The window moves inward but the offsets still start at the cell's own centroid, so the
// coefficients belong to the cell itself and its zero offset falls on a slot away from the
// window's middle.
void corner_stencil_modification_cell(int i, int j, int k, int nb, FitRows& rows) {
  const auto& nm = nomesh_variables;
  double origin[3];
  cell_origin(i, j, k, origin);
  window_rows(stencil_window::centre(i, nm.nx), stencil_window::centre(j, nm.ny),
              stencil_window::centre(k, nm.nz), origin, nb, rows);
  // Every weight of a boundary-class cell is r^0 = 1, its own slot included.
  for (double& w : rows.w) w = 1.0;
}

void cell_fit_rows(int i, int j, int k, int nb, FitRows& rows) {
  const auto& nm = nomesh_variables;
  if (stencil_window::boundary_class(i, j, k, nm.nx, nm.ny, nm.nz)) {
    corner_stencil_modification_cell(i, j, k, nb, rows);
    return;
  }
  double origin[3];
  cell_origin(i, j, k, origin);
  window_rows(i, j, k, origin, nb, rows);
  for (int s = 0; s < slots; ++s) {
    const double r = std::hypot(rows.offset[s][0], rows.offset[s][1], rows.offset[s][2]);
    // The cell's own slot has offset exactly 0, which would divide by zero. Lengths are in metres:
    // an offset of (30, 40, 0) gives r = 50 and weight 0.0004, so the own head, at weight 1,
    // dominates the fit. A centroid that is not a number passes into the weight and is stopped in
    // the solve.
    rows.w[s] = r == 0.0 ? 1.0 : 1.0 / (r * r);
  }
}

void fill_mls_matrix_cell(DenseSolve solver) {
  const int nb = stencil_window::basis_size(flux_correction.correction_type);
  if (nb == 0) return;
  const auto& nm = nomesh_variables;
  // Tested after the switch, so a small mesh with the correction off returns quietly instead of
  // throwing.
  if (nm.nx < 3 || nm.ny < 3 || nm.nz < 3) {
    throw std::logic_error("the cell-centred fits need three cells in every direction");
  }
  auto& st = correction_stencils;
  // One ghost layer on each side: real cells sit at 2..n+1, the range of the loops below.
  const int ni = nm.nx + 2, nj = nm.ny + 2, nk = nm.nz + 2;
  st.nb = nb;
  allocate_new(st.stencil_size_cell, "stencil_size_cell", ni, nj, nk);
  st.stencil_size_cell = slots;
  allocate_new(st.stencil_matrix_cell, "stencil_matrix_cell", ni, nj, nk, nb, slots);

  FitRows rows;
  least_squares_detail::FitSolve fit(nb);
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) {
        cell_fit_rows(i, j, k, nb, rows);
        // Face 0 marks a cell fit, so a failure message names the cell alone.
        fit.solve(rows, solver, i, j, k, 0);
        for (int s = 1; s <= slots; ++s) {
          // The solve reuses one result buffer, so the operator has to be copied out before the
          // next cell overwrites it.
          for (int t = 1; t <= nb; ++t) st.stencil_matrix_cell(i, j, k, t, s) = fit.s()(t, s);
        }
      }
    }
  }
}

}  // namespace fimres
