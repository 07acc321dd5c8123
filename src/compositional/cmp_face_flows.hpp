// What crosses the six faces of the cell under evaluation: the geometric
// factor of each face, the gravity term and the upstream phase properties
// at each face, the phase and component molar flows, and the stored face
// flows and velocities that the thermal, species and foam models read.
//
// Faces f = 1..6 are east, west, north, south, top, bottom, towards the
// neighbours idface(f). Every flow and velocity is positive into the cell
// under evaluation. The cell enters with its working properties
// (cmp_cell_properties.hpp), each neighbour with its stored iterate.
#pragma once

namespace fimres {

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

// Face flows and velocities of every active block at the current iterate.
void cmp_recalculate_velocities();

}  // namespace fimres
