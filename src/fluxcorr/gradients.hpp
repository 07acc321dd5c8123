// Cell and face coefficients of the phase heads, once per Newton iteration
// of a corner-point run with the flux correction on (rank 0).
//
// The cell fit applies each real cell's operator (least_squares.hpp) to its
// head stencil (pressure_stencil.hpp); the face interpolation carries the
// cell coefficients to the faces between the visited cells, weighted by
// distances between centroids, and writes both stored copies of each such
// face alike. Coefficients: K = 4 for "FIRST_ORDER" (head, gradient x, y, z),
// 10 for "SECOND_ORDER" (and the second derivatives xx, yy, zz, xy, xz, yz).
// The arrays are created by the first call with K from the switch and are
// then reused, zeroed at every call.
#pragma once

namespace fimres {

// cell_gradient of every real cell = its stencil_matrix_cell times its head
// stencil, phase by phase; ghost entries stay 0.
void cell_gradient_calculation_wls();

// face_gradient from cell_gradient by linear interpolation between the two
// cells of each face shared by a visited cell (padded 3..n-1 along every
// axis) and its neighbour towards k+1, j+1 or i+1. Every other face copy is
// 0, and so is every copy when an axis has three cells or fewer.
void notmachete_gradientaverage_cell_linint();

// Alternatives the Newton iteration does not use:
// - as the interpolation, with each cell's coefficients weighted by its volume;
void notmachete_gradientaverage_cell();
// - both copies of each face a visited cell shares with its neighbour towards
//   k-1, j-1 or i-1 replaced, in place, by their mean weighted by the volumes
//   of the cells that hold them;
void notmachete_gradientaverage();
// - cell_gradient of every real cell as the mean of its six face copies
//   (boundary faces included).
void cell_gradient_calculation();

}  // namespace fimres
