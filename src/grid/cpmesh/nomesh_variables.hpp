// State of the corner-point mesh module: the mesh's cells, faces and nodes
// in metres, and the face geometry and two-point factors derived from them.
//
// Padded mesh arrays run 1..nx+2 (likewise y, z); mesh cell (i, j, k) of the
// file sits at padded position (i+1, j+1, k+1), and the outer layer of
// positions are ghosts. Mesh cell m = i + nx(j-1) + nx ny(k-1) (i, j, k from
// 1) owns faces 6m-5 .. 6m: top (towards k+1, the deeper one), bottom,
// north, south, east, west. Face normals are unit vectors pointing into the
// owning cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/array.hpp"

namespace fimres {

struct nomesh_variables_t {
  std::int64_t handle = 0;  // the mesh library's handle, 0 without a mesh
  int nx = 0;               // mesh cells per direction
  int ny = 0;
  int nz = 0;
  int num_cells = 0;            // nx ny nz
  int num_faces = 0;            // 6 num_cells
  int num_nodes = 0;            // (nx+1)(ny+1)(nz+1)
  std::string correction_type;  // text of 12: "FIRST_ORDER", "SECOND_ORDER", "NONE"

  // Cells, padded (nx+2, ny+2, nz+2); ghosts hold 0 (cell_centroid: the
  // mirror point of the boundary face they touch, see wf_calculation).
  Array<double, 3> cell_volume;        // m3
  Array<double, 4> cell_centroid;      // (.., 3) m
  Array<double, 4> cell_permeability;  // (.., 3) m2 along the cell's own i, j, k
  Array<int, 3> is_ghost;              // 1 on the outer layer of positions

  // Faces (num_faces).
  Array<double, 1> face_area;              // m2, never negative
  Array<double, 2> face_normal;            // (3, num_faces) unit, into the owning cell
  Array<double, 2> face_centroid;          // (3, num_faces) m
  Array<double, 2> face_tangential;        // (3, num_faces) unit tangent
  Array<double, 2> face_tangential_prime;  // (3, num_faces) second unit tangent
  Array<double, 2> node_coords;            // (3, num_nodes) work length unit, as in the file

  // Derived geometry.
  Array<double, 1> dx;  // padded cell number: distance between opposite face centroids, m
  Array<double, 1> dy;
  Array<double, 1> dz;
  Array<double, 2> centroid_dist;      // (3, num_faces) cell centroid minus the neighbour point, m
  Array<double, 2> face_permeability;  // (3, num_faces) m2 along each of the face's axes
  Array<double, 2> wf;                 // (3, num_faces) face permeability x normal x area, m4
  Array<int, 1> is_boundary_f;         // 1 on the outer boundary of the mesh box
  Array<double, 1> theta_f;            // (d.n)/|d|
  Array<double, 1> theta_w;            // (d.wf)/|d|
  double tol_angle = 0.0;              // degrees; the tangential correction's threshold
  Array<double, 1> alpha_f;            // two-point factor, m3: positive inside, 0 on the boundary
  Array<double, 1> beta_f;             // tangential factor (flux correction)
  Array<double, 1> beta_prime_f;       // zero
  Array<int, 1> idv;                   // (num_cells) padded cell number of each block
  Array<int, 1> idv_map;               // (padded cells) block number, 0 where none

  // The mesh file's own arrays, in its unit, for the ECLIPSE-format export.
  std::vector<double> coord;  // 6(nx+1)(ny+1): per pillar, i fastest, top x y z then bottom x y z
  std::vector<double> zcorn;  // 8 nx ny nz corner depths
  std::vector<int> actnum;    // nx ny nz, all 1 (empty when the file gives none)
};

extern nomesh_variables_t nomesh_variables;

}  // namespace fimres
