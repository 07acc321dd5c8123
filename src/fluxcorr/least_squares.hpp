// Start-up of the flux correction's least-squares fits on a corner-point
// mesh (rank 0), and the face fit that applies the face-centred operators.
//
// Each real cell fits a polynomial of each phase head over the 27 cells of
// its window (stencil_window.hpp) by weighted least squares. The fit is
// solved once for every possible set of heads: the operator
// S = (M^T W M)^-1 M^T W turns the 27 heads, in slot order, into the fit's
// coefficients, so a Newton iteration needs one product per cell and phase.
// M holds the basis terms at each slot's offset and W the slot weights:
// - cell-centred fits (one per cell) take offsets from the cell's centroid
//   and weigh a slot 1/r^2 in an interior cell (r the offset's length; 1 for
//   the cell itself), 1 in a cell on a first or last layer of any axis;
// - face-centred fits (one per own face, "SECOND_ORDER") take offsets from
//   the face's centroid and weigh 1/r^2 in an interior cell, 1 elsewhere.
// Every fit is solved through the dense solver handed in (the program's
// correctionsolver), equilibrated to a unit diagonal first. A window whose
// centroids cannot determine the fit (coplanar ones, a centroid that is not
// a number) stops the run naming the mesh cell and, for a face fit, the face.
//
// Meshes need at least three cells in every direction (the start-up turns
// the correction off otherwise); the routines stop with an internal error
// when called on a smaller one.
#pragma once

#include "common/array.hpp"

namespace fimres {

// Solves a(1:n,1:n)·x = b(1:n,1:m) (correctionsolver's signature).
using DenseSolve = void (*)(int n, int m, const Array<double, 2>& a, const Array<double, 2>& b,
                            Array<double, 2>& x);

// Design rows and weights of one fit.
struct FitRows {
  int nb = 0;              // basis terms
  double m[27][10]{};      // row s: the basis terms at the offset of slot s
  double w[27]{};          // weight of slot s
  double offset[27][3]{};  // offset of slot s, m
};

// Rows of the cell-centred fit of real padded cell (i, j, k): the interior
// rows, or those of corner_stencil_modification_cell on a first or last layer.
void cell_fit_rows(int i, int j, int k, int nb, FitRows& rows);

// Rows of a cell on a first or last layer of at least one axis: its shifted
// window, offsets from its own centroid, every weight 1.
void corner_stencil_modification_cell(int i, int j, int k, int nb, FitRows& rows);

// Builds stencil_size_cell and stencil_matrix_cell (correction_stencils.hpp)
// when the switch is "FIRST_ORDER" or "SECOND_ORDER"; otherwise does nothing.
void fill_mls_matrix_cell(DenseSolve solver);

// Rows of the face-centred fit of own face f (1..6) of real padded cell
// (i, j, k): interior rows, or corner_stencil_modification's.
void face_fit_rows(int i, int j, int k, int f, int nb, FitRows& rows);

// Rows of face f of a cell on a first or last layer: the cell's shifted
// window, offsets from the face centroid, every weight 1.
void corner_stencil_modification(int i, int j, int k, int f, int nb, FitRows& rows);

// Creates stencil_size with 27 slots for every face of every padded cell.
void set_stencil_size();

// Clears face_rs and face_rv of the correction state (whatever the switch);
// then, with the correction on, builds the face-centred operators and the
// neighbour distances dist_to_neighbor_j and dist_to_neighbor_l.
void fill_mls_matrix(DenseSolve solver);

// The face fit: face_gradient of every face not on the outer boundary from
// the face-centred operators and the head stencil; boundary faces keep 0.
void face_gradient_calculation();

namespace least_squares_detail {

// Buffers of one solve, reused from fit to fit.
class FitSolve {
 public:
  explicit FitSolve(int nb);
  // S of the fit into s(1..nb, 1..27); stops the run naming the mesh cell
  // of padded (i, j, k) and own face `face` (0 for a cell fit) when the fit
  // is not determined.
  void solve(const FitRows& rows, DenseSolve solver, int i, int j, int k, int face);
  const Array<double, 2>& s() const { return x_; }

 private:
  int nb_;
  Array<double, 2> a_, b_, x_;
  double scale_[10]{};
};

}  // namespace least_squares_detail

}  // namespace fimres
