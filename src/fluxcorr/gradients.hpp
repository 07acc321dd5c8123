// Cell and face coefficients of the phase heads, once per Newton iteration
// of a corner-point run with the flux correction on (rank 0).
//
// The cell fit applies each real cell's operator (least_squares.hpp) to its
// head stencil (pressure_stencil.hpp); the face interpolation carries the
// cell coefficients to the faces between two inner cells, the cells on no
// first or last layer of any axis, whose windows are centred on themselves,
// weighted by distances between centroids, and writes both stored copies of
// each such face alike. Every other face copy is 0: the correction's reach
// is the same on every side of the mesh, one cell in from the outer
// boundary (DECISIONS 46). Visiting only the cells 3..n-1 and their
// neighbours towards k+1, j+1, i+1, as the face step did before, left out the
// faces of the last row and layer of inner cells: a problem the same along
// every row was answered differently in the last one.
//
// The faces beside the outer layer keep the two-point flux. Their cells'
// fits are extrapolations to the edge of a window that is not theirs, with
// every point weighed alike, and fed to the explicit correction they
// amplified small departures from rest: a settled gas cap against the top
// of the sheared example, at rest to 1e-11 with the faces between inner
// cells, left rest tenfold a day with the faces between cells of its top
// layer corrected; a gas cap not yet settled drifted 1e-6 in a year, against
// 2e-8, with the faces between the outer layer and the inner cells. Given
// the inner cell's own coefficients instead, those faces stopped Newton
// from converging beside the injectors of a line flood.
//
// Coefficients: K = 4 for "FIRST_ORDER" (head, gradient x, y, z), 10 for
// "SECOND_ORDER" (and the second derivatives xx, yy, zz, xy, xz, yz). The
// arrays are created by the first call with K from the switch and are then
// reused, zeroed at every call.
#pragma once

namespace fimres {

// cell_gradient of every real cell = its stencil_matrix_cell times its head
// stencil, phase by phase; ghost entries stay 0.
void cell_gradient_calculation_wls();

// face_gradient from cell_gradient by linear interpolation between the two
// cells of every face between two inner cells. Every other face copy is 0,
// and so is every copy when an axis has fewer than three cells (no fits).
void notmachete_gradientaverage_cell_linint();

// Alternatives the Newton iteration does not use:
// - as the interpolation, with each cell's coefficients weighted by its volume;
void notmachete_gradientaverage_cell();
// - both copies of every face between two inner cells replaced, in place, by
//   their mean weighted by the volumes of the cells that hold them;
void notmachete_gradientaverage();
// - cell_gradient of every real cell as the mean of its six face copies
//   (boundary faces included).
void cell_gradient_calculation();

}  // namespace fimres
