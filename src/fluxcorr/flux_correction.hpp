// Non-orthogonal flux correction on corner-point meshes: the switch, the
// correction state and the three steps the Newton iteration calls.
//
// The correction is on only with correction_type "FIRST_ORDER" or
// "SECOND_ORDER". Every other value (blank in a run without a corner-point
// mesh, "NONE", or any other word) switches it off: the flux arrays are kept
// at zero and the residual is left as assembled. With the switch on, the
// start-up builds the least-squares fits (least_squares.hpp), the black-oil
// evaluation gathers the head stencil (pressure_stencil.hpp), and every
// Newton iteration fits the heads, carries their coefficients to the faces
// (gradients.hpp) and computes per face and phase
// - the tangential flux T = (grad h . t) beta_f lambda, the part of the
//   flux through a face along its tangent t that the two-point flux
//   (alpha_f along the line between the centroids) misses, and
// - for "SECOND_ORDER" the skew flux S = alpha_f/2 (Q(dj) - Q(dl)) lambda,
//   Q(d) = d^T H d with H the fitted second derivatives and dj, dl the
//   offsets of the face centroid from the two centroids: the second-order
//   error of the two-point difference of a curved head, which S cancels.
// Both are added to the residual only (an explicit correction): the Jacobian
// never sees them. Component sums per face: oil T_o + rv T_g, gas
// T_g + rs T_o, water T_w.
//
// At rest the correction moves nothing (DECISIONS 46). The heads a cell
// fits are made from the potential differences that the two-point flux
// carries between the cells of its window (set_pressure_stencil,
// StencilHeads::along_faces): in a state where no two-point flux flows
// every window is flat, whatever the densities, contacts and capillary
// pressures, and no face of any phase receives a corrected flux. Beyond a
// contact, where a phase cannot flow and its pressure is the other phase's,
// its potential no longer leans the fit of the cells where it flows. The
// corrected faces are those between two cells whose windows are centred on
// themselves (gradients.hpp): the same reach on every side of the mesh, one
// cell in from its outer boundary.
//
// The mobility lambda of a phase on a corrected face is that of the upstream
// side of the phase's whole flux through the face, the two-point part plus
// the correction (DECISIONS 38): a cell with no mobile oil sends no oil
// through any face, however the fitted heads lean. The black-oil evaluation
// hands over both sides' mobilities and the two-point drive of every face;
// the correction adds its own drive (the tangential and skew fluxes per unit
// mobility), picks the side, and the black-oil face terms pick the same side
// for the two-point part (correction_drive).
#pragma once

#include <string>

#include "common/array.hpp"

namespace fimres {

struct flux_correction_t {
  std::string correction_type;       // text of 12: "FIRST_ORDER", "SECOND_ORDER", "NONE" or blank
  int num_cells = 0;                 // cells of the corner-point mesh (0 without one)
  int num_faces = 0;                 // faces of the mesh, 6 per cell; 10 when the switch is unknown
  Array<double, 2> tangential_flux;  // (num_faces, 3) tangential flux per face and phase, surface
                                     // m3/s into the owning cell
  Array<double, 2> skew_flux;        // (num_faces, 3) skew flux per face and phase, likewise
  bool fluxes_zero = false;          // tangential_flux and skew_flux hold zeros since
                                     // corrected_fluxes last zeroed them without a correction
  Array<double, 3> face_mobility;    // (num_cells, 3, 6) phase mobility at each own face, b kr/mu,
                                     // of the face's upstream side: by the two-point flux as the
                                     // black-oil evaluation writes it, by the whole flux once
                                     // corrected_fluxes has run
  // What the black-oil evaluation hands over for the choice of that side,
  // per cell, phase and own face, at the current iterate: the mobility with
  // the cell's own relative permeability and with the neighbour's (surface
  // m3/(bar s)), and the two-point drive alpha_f dPhi, the potential
  // difference towards the neighbour times the two-point factor (bar m3).
  Array<double, 3> face_mobility_own;
  Array<double, 3> face_mobility_across;
  Array<double, 3> face_two_point;
  // For the heads the correction fits (set_pressure_stencil): per cell,
  // phase and own face, at the same iterate, the potential difference
  // towards the neighbour, dPhi = (p_n - p) - rho_f gama g (z_n - z) with the
  // face density rho_f of the two-point flux (bar).
  Array<double, 3> face_potential_difference;
  // (num_faces, 3) the tangential and ("SECOND_ORDER") skew fluxes per unit
  // mobility, into the owning cell (bar m3): T = tangential_drive lambda,
  // S = skew_drive lambda.
  Array<double, 2> tangential_drive;
  Array<double, 2> skew_drive;
  Array<double, 2> face_rs;  // (num_cells, 6) dissolved gas-oil ratio at each face
  Array<double, 2> face_rv;  // (num_cells, 6) vaporised oil-gas ratio at each face

  // Cell diagnostics for the VTK files (cell_diagnostics.hpp), by padded
  // linear position; ghost positions hold 0.
  Array<double, 1> av_cell_theta;       // mean non-orthogonality angle of the six faces, degrees
  Array<double, 2> av_cell_theta_w;     // (.., 6) angle between d and wf per own face, degrees
  Array<double, 1> av_cell_alpha;       // mean alpha_f, m3
  Array<double, 1> av_cell_beta;        // mean beta_f, m4
  Array<double, 1> av_cell_beta_prime;  // mean beta_prime_f (0)
  Array<double, 2> av_cell_tang_flux;   // (.., 3) mean tangential flux per component, oil, gas,
                                        // water, surface m3/s
  Array<double, 4> av_cell_wf;          // (nx+2, ny+2, nz+2, 3) mean wf of faces 1, 3, 5, m4
};

extern flux_correction_t flux_correction;

// True for "FIRST_ORDER" and "SECOND_ORDER" (trailing blanks ignored).
bool correction_on();

// Rank 0, before the first time step of every pass: sizes the correction
// state (the first time) and zeroes the fluxes.
void init_correction_arrays();

// Rank 0, every Newton iteration after the property evaluation and before
// the assembly: zeroes the fluxes and, with the correction on, computes the
// cell diagnostics, the cell and face coefficients of the heads, the
// tangential fluxes, their cell means and, for "SECOND_ORDER", the skew
// fluxes.
void corrected_fluxes();

// Called by corrected_fluxes: the tangential drive of every face (0 on
// faces not corrected); and the skew drive of every face for
// "SECOND_ORDER". corrected_fluxes then picks every face's upstream
// mobility and turns the drives into T and S.
void non_ortho_flux_correction();
void skew_flux_correction();

// The drive the correction adds to the two-point flux of global face f
// (1..num_faces) for phase p, into the owning cell, bar m3: tangential plus
// skew drive of the last corrected_fluxes; 0 with the correction off. The
// black-oil face terms add it to the two-point drive to choose the upstream
// side of the whole flux, as corrected_fluxes did for face_mobility.
double correction_drive(int f, int p);

// The upstream side of a phase's flux into a cell through a face, whose
// drive (two-point plus correction) is `whole`: the neighbour when it is
// positive (the flux enters the cell), else the cell itself (a tie
// included), as the two-point flux chooses. True for the neighbour.
inline bool neighbour_upstream(double whole) {
  return whole > 0.0;
}

// How set_pressure_stencil fills the windows.
enum class StencilHeads {
  // Every point of a window holds the head at its own position, as given
  // (tests of the fit, benchmarks).
  as_given,
  // The heads of the two-point flux (DECISIONS 46). A face passes on the
  // potential difference its two-point flux carries, measured at the larger
  // of its two mobilities: dPhi lambda_up / max(lambda_own, lambda_across)
  // (face_potential_difference, face_mobility_own and _across), with
  // lambda_up the mobility of the side the two-point flux comes from; 0 on
  // a face that conducts nothing (alpha_f 0). A point of a window holds the
  // cell's own head plus these differences summed along the faces from the
  // cell to the point, averaged over every shortest path through the
  // window. Where both sides of every face are equally mobile the sums are
  // the heads' differences (with one density, each point holds its own
  // head). Where the phase cannot flow out of a cell (no mobility there) the
  // difference across its faces, which its two-point flux does not carry,
  // is 0: a point beyond a contact, where the phase's pressure is the other
  // phase's, drives nothing. At rest no face carries a two-point flux, so
  // every window is flat, whatever the densities, contacts and capillary
  // pressures.
  along_faces,
};

// Rank 0, each time the black-oil model has evaluated every block of a
// corner-point mesh at the current iterate: gathers the oil, gas and water
// heads h = p - rho gama g z (cell arrays, bar) into the head stencil of the
// correction, as `how` says. Returns at once with the correction off.
void set_pressure_stencil(const Array<double, 1>& hon, const Array<double, 1>& hgn,
                          const Array<double, 1>& hwn, StencilHeads how = StencilHeads::as_given);

// Every process, after each assembly of the main system and before the
// solve: adds the tangential (and skew) component sums of every mesh cell c
// to rows 1..3 of block c of r (n values, neq per block); rows 4 and above
// are untouched. With the correction off (always so on ranks other than 0,
// which do not hold the switch) r is left as it is. Stops the run when r has
// no room for every mesh cell's block (the corner-point blocks must be the
// mesh cells in mesh order) or neq < 3.
void correct_residual(int n, int neq, Array<double, 1>& r);

// Rank 0, in the black-oil material balance: the tangential-flux sum of
// component `phase` (1 oil, 2 gas, 3 water; 0 for any other) of the cell at
// padded position l, which the residual correction adds to that block's
// row. 0 with the correction off. A position that holds no mesh cell stops
// the run with a message naming it.
double block_tangential_flux(int l, int phase);

}  // namespace fimres
