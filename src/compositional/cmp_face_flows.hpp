// What crosses the six faces of the cell under evaluation: the geometric
// factor of each face, the gravity term and the upstream phase properties
// at each face, the phase and component molar flows, and the stored face
// flows and velocities that the thermal, species and foam models read.
//
// Faces f = 1..6 are east, west, north, south, top, bottom, towards the
// neighbours idface(f). Every flow and velocity is positive into the cell
// under evaluation. The cell enters with its working properties
// (cmp_cell_properties.hpp), each neighbour with its stored iterate.
//
// The forward-difference assembly evaluates each cell once at the current
// iterate (mode 'N') and once per perturbed unknown of the cell (mode 'R').
// Between the two, nothing on the neighbours' side of the cell's faces
// changes: their stored iterate stays, and so do the cell's geometric
// factors while its permeabilities do. The evaluation at the iterate keeps
// those face data per cell (cmp_face_base), and a perturbed evaluation
// computes only the cell's own side with them, by the same operations in
// the same order, so its face flows are the same numbers the full face
// procedures below give.
#pragma once

#include <cstdint>
#include <vector>

#include "common/array.hpp"

namespace fimres {

// Face data of each padded cell that hold while one of its unknowns is
// perturbed, taken by its evaluation at the current iterate. State of the
// assembly on rank 0; cmp_forget_face_base clears it whenever the stored
// iterate changes.
struct cmp_face_base_t {
  Array<int, 1> valid;         // (nf) 1 once the cell's entry belongs to the current iterate
  Array<double, 2> kxyz;       // (3, nf) the cell's own permeabilities behind g_face (m2)
  Array<double, 2> g_face;     // (6, nf) geometric factor of each face (m3)
  Array<double, 2> pore;       // (6, nf) neighbour's porosity × bulk volume (m3)
  Array<double, 2> dz;         // (6, nf) neighbour's depth less the cell's (m)
  Array<double, 3> grad_pore;  // (nfp, 6, nf) neighbour's phase gradient × bulk volume × porosity (bar m2)
  // Taken by cmp_iterate_face_flows, for the block across each face:
  Array<double, 3> delta;  // (nfp, 6, nf) phase potential difference across each face (bar)
  Array<double, 3> flow;   // (nnoc+1, 6, nf) component flow into the cell through each face (mol/s)
  std::vector<std::uint64_t> shared;  // (nf + 1) assembly whose block evaluation wrote delta, flow
};

extern cmp_face_base_t cmp_face_base;

// Stores the face data of cell sha_variables.id after its evaluation at the
// current iterate (g_face set, sha_variables.idface its neighbours).
// reads: sha.idface, sha.vb, sha.z, sha.g_face, bom.fik, bom.kx..kz, cmp.phase_gradient_k
void cmp_store_face_base();

// Marks every cell's face data stale (the stored iterate changed).
void cmp_forget_face_base();

// True when the cell under evaluation may take its face terms from
// cmp_perturbed_face_flows: its face data belong to the current iterate,
// the incremental assembly is on (fdjr_type::state.reference_assembly
// false), and no thermal or species model reads the face arrays that the
// short path leaves unwritten.
bool cmp_face_base_usable();

// Component flows into the cell under evaluation through each face,
// flux(i + 1, f) for component i, from the cell's working properties and
// its stored face data: the numbers cmp_geometric_factors,
// cmp_properties_faces and cmp_flow_faces followed by the sum over phases
// give, without the per-face working arrays.
void cmp_perturbed_face_flows(Array<double, 2>& flux);

// g_face(1..6) of sha_variables (m3), by mesh type: two-point harmonic
// factors on "CART" and "CORE" grids, ring factors on "RADIAL" grids, the
// mesh's own two-point factors on "CORNERPOINT" meshes. A face towards a
// neighbour without permeability (ghost or inactive cell) gets exactly 0.
// Another mesh type leaves g_face as it was.
void cmp_geometric_factors();

// Face gravity terms (pore-volume-weighted mean of the two cells'
// gradients) and upwinding by the phase potential difference: the cell
// itself is upstream when the difference is not positive.
void cmp_properties_faces();

// Phase molar flows ph_flow_face and component flows cm_flow_face.
void cmp_flow_faces();

// Stores the cell's face flows and Darcy and interstitial velocities, and
// its mean velocities; only in mode 'N' (the unperturbed state).
void cmp_velocities(char mode);

// cmp_properties_faces, cmp_flow_faces and cmp_velocities(mode) in turn,
// with each phase's potential difference across each face computed once:
// the same numbers. The straightforward assembly
// (fdjr_type::state.reference_assembly) calls the three.
void cmp_face_terms(char mode);

// True when the cell under evaluation at the iterate (mode 'N') may take its
// face terms from cmp_iterate_face_flows: the incremental assembly is on and
// no thermal or species model reads the per-face working arrays, which that
// path leaves unwritten.
bool cmp_iterate_face_flows_usable();

// Mode 'N' on the incremental assembly: the component flows into the cell
// through each face, flux(i + 1, f), and the cell's face data (as
// cmp_store_face_base), g_face set; with the foam model on, which reads
// them, also the stored face flows and velocities (as cmp_velocities('N')).
// No other model reads those on this path, so without foam they are not
// stored. The numbers are those of
// cmp_face_terms followed by the sum over phases. With `share` (the
// properties of every block at the iterate are its stored iterate, so the
// two sides of a face compute the same flows with opposite signs) a face
// towards a block evaluated before in the same assembly takes that block's
// potential differences and component flows with their signs turned
// instead of computing them again.
// reads: sha.id, sha.idface, sha.le .. sha.lb, sha.vb, sha.z, sha.area, the
// working properties of the cell, the neighbours' stored iterate
// writes: sha.ide .. sha.idb, the velocity arrays of the cell, cmp_face_base
void cmp_iterate_face_flows(Array<double, 2>& flux, bool share);

// Face flows and velocities of every active block at the current iterate.
void cmp_recalculate_velocities();

}  // namespace fimres
