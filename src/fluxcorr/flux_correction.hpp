// Non-orthogonal flux correction on corner-point meshes: the switch, the
// correction state and the three steps the Newton iteration calls.
//
// The correction is on only with correction_type "FIRST_ORDER" or
// "SECOND_ORDER". Every other value (blank in a run without a corner-point
// mesh, "NONE", or any other word) switches it off: the flux arrays are kept
// at zero and the residual is left as assembled. With the switch on, the
// start-up builds the least-squares fits (least_squares.hpp) and the head
// stencil is gathered in every evaluation (pressure_stencil.hpp); the
// tangential and skew fluxes are not built yet, and a run that reaches them
// stops with a message.
#pragma once

#include <string>

#include "common/array.hpp"

namespace fimres {

struct flux_correction_t {
  std::string correction_type;       // text of 12: "FIRST_ORDER", "SECOND_ORDER", "NONE" or blank
  int num_cells = 0;                 // cells of the corner-point mesh (0 without one)
  int num_faces = 0;                 // faces of the mesh, 6 per cell; 10 when the switch is unknown
  Array<double, 2> tangential_flux;  // (num_faces, 3) tangential flux per face and phase
  Array<double, 2> skew_flux;        // (num_faces, 3) skew flux per face and phase
  Array<double, 3> face_mobility;    // (num_cells, 3, 6) phase mobility at each own face
  Array<double, 2> face_rs;          // (num_cells, 6) dissolved gas-oil ratio at each face
  Array<double, 2> face_rv;          // (num_cells, 6) vaporised oil-gas ratio at each face
};

inline flux_correction_t flux_correction;

// True for "FIRST_ORDER" and "SECOND_ORDER" (trailing blanks ignored).
bool correction_on();

// Rank 0, before the first time step of every pass: sizes the correction
// state (the first time) and zeroes the fluxes.
void init_correction_arrays();

// Rank 0, every Newton iteration before the assembly: zeroes the fluxes and,
// with the correction on, computes them.
void corrected_fluxes();

// Rank 0, each time the black-oil model has evaluated every block of a
// corner-point mesh at the current iterate: gathers the oil, gas and water
// heads (cell arrays) into the head stencil of the correction. Returns at
// once with the correction off.
void set_pressure_stencil(const Array<double, 1>& hon, const Array<double, 1>& hgn,
                          const Array<double, 1>& hwn);

// After each assembly of the main system: adds the corrections to the first
// three rows of every block of r (n = neq·nb values); with the correction off
// r is left as it is.
void correct_residual(int n, int neq, Array<double, 1>& r);

}  // namespace fimres

namespace fimres {

// Rank 0, in the black-oil material balance: the tangential-flux sum of
// component `phase` (1 oil, 2 gas, 3 water) of the active cell at padded
// position l, which the residual correction adds to that block's row. 0 with
// the correction off.
double block_tangential_flux(int l, int phase);

}  // namespace fimres
