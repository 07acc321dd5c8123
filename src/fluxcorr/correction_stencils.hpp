// State of the flux correction's least-squares reconstruction on a
// corner-point mesh: the fit operators built once at start-up, the phase
// heads gathered around every cell and the fitted coefficients of each
// Newton iteration.
//
// Padded arrays run 1..nx+2 (likewise y, z) with the mesh's real cells at
// 2..n+1, as in nomesh_variables. Every real cell fits its heads over a
// window of 3 x 3 x 3 cells (see stencil_window.hpp); slot s of the window is
// the same cell in the operators and in the gathered heads. Coefficients
// come in the order of the fit's basis: the head, its gradient along x, y, z
// and, for "SECOND_ORDER", its second derivatives xx, yy, zz, xy, xz, yz.
//
// Only the operators S are kept: the design rows and weights of a fit are
// rebuilt per cell in a reused buffer while the operator is solved, so a
// padded cell carries nb x 27 reals of operator (plus, for "SECOND_ORDER",
// six face operators and the two neighbour distances).
#pragma once

#include "common/array.hpp"

namespace fimres {

struct correction_stencils_t {
  int nb = 0;  // basis terms of the start-up fits: 4 "FIRST_ORDER", 10 "SECOND_ORDER"

  // Cell-centred fits, built at start-up.
  Array<int, 3> stencil_size_cell;       // (nx+2, ny+2, nz+2) slots of each fit: 27
  Array<double, 5> stencil_matrix_cell;  // (nx+2, ny+2, nz+2, nb, 27) g = S h about the cell
                                         // centroid; 0 in ghost cells

  // Face-centred fits ("SECOND_ORDER"), built at start-up.
  Array<int, 4> stencil_size;           // (6, nx+2, ny+2, nz+2) slots of each face fit: 27
  Array<double, 6> stencil_matrix;      // (nx+2, ny+2, nz+2, 6, nb, 27) g = S h about the face
                                        // centroid; 0 in ghost cells
  Array<double, 5> dist_to_neighbor_j;  // (nx+2, ny+2, nz+2, 6, 3) face centroid minus the
                                        // cell's centroid, m; 0 in ghost cells
  Array<double, 5> dist_to_neighbor_l;  // (nx+2, ny+2, nz+2, 6, 3) face centroid minus the
                                        // centroid across the face, m; 0 on boundary faces

  // Every Newton iteration.
  Array<double, 5> pressure_stencil;  // (nx+2, ny+2, nz+2, 27, 3) head of each slot per phase
                                      // (oil, gas, water), bar; ghost entries unused
  Array<double, 5> cell_gradient;     // (nx+2, ny+2, nz+2, K, 3) coefficients per real cell
  Array<double, 6> face_gradient;     // (nx+2, ny+2, nz+2, 6, K, 3) coefficients per own face
};

extern correction_stencils_t correction_stencils;

}  // namespace fimres
