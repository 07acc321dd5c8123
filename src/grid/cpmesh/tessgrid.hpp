// The corner-point mesh library: reads a GRDECL mesh file, measures every
// cell and face, and writes the grid part of a VTK file.
//
// It stands in for an outside mesh library and keeps that library's calls:
// create_mesh_int hands back flat record arrays, the count functions tell
// their sizes, print_vtk writes the grid. Lengths stay in the unit of the
// file (the case's work unit); the mesh module nomesh scales them to metres.
//
// Records (64-bit reals, record after record):
//   cell (7):  i, j, k counted from 0, volume, centroid x, y, z
//   face (13): area, normal x y z, centroid x y z, tangent x y z,
//              second tangent x y z
//   node (3):  x, y, z
// Cells come in k-j-i order (i fastest). Cell m (from 1) owns faces
// 6m-5 .. 6m: top (towards k+1, the deeper one: k counts layers downward),
// bottom (k-1), north (j+1), south (j-1), east (i+1), west (i-1).
//
// Geometry of a cell, from its eight corners on the pillars:
// - a face's area vector is half the cross product of its two diagonals;
// - face centroids, cell volumes and cell centroids come from the four
//   triangles around each face's vertex mean (for cells, tetrahedra from
//   those triangles to the cell's vertex mean); on vertical pillars with
//   bilinear top and bottom surfaces the volume is exact;
// - a face shared by two cells is measured once: its two copies have the
//   same area and centroid, bit for bit, and opposite normals;
// - normals are unit vectors pointing into the owning cell, so that the
//   vector from a neighbour's centroid to the cell's has a positive
//   component along them on every interior face;
// - the two tangents are unit vectors in the face's plane.
//
// Nodes are numbered p = (i-1) + (nx+1)(j-1) + (nx+1)(ny+1)(k-1) over the
// (nx+1)(ny+1)(nz+1) corners of the grid, as the structured VTK grids are.
//
// A mesh the records cannot describe is refused with a MeshFileError that
// names the file and the cell (i, j, k): an inactive cell (ACTNUM 0), a
// pillar whose two points have the same depth, a corner whose bottom lies
// above its top, neighbours that do not share their corners (a fault throw
// or a gap between layers), a cell of non-positive volume, an interior face
// of zero area or whose normal does not point from the neighbour's centroid
// towards the cell's.
#pragma once

#include <cstdint>
#include <string>

#include "grid/cpmesh/grdecl.hpp"

namespace fimres::tessgrid {

using Handle = std::int64_t;  // 0 is no mesh

inline constexpr int cell_record = 7;
inline constexpr int face_record = 13;
inline constexpr int node_record = 3;

// Reads and measures the mesh in `mesh_file`; `vtk_directory` and `vtk_file`
// are kept but nothing is written. The three pointers receive the record
// arrays, which stay valid until release_records or clear. Throws
// grdecl::MeshFileError.
Handle create_mesh_int(const char* mesh_file, const char* vtk_directory, const char* vtk_file,
                       double** cells, double** faces, double** nodes);

int get_num_cells(Handle mesh);
int get_num_faces(Handle mesh);
int get_num_nodes(Handle mesh);
int get_NX(Handle mesh);
int get_NY(Handle mesh);
int get_NZ(Handle mesh);

// Writes directory + file_name as a legacy ASCII VTK unstructured grid:
// header, title, POINTS (the nodes, in the file's unit), CELLS (every cell
// in k-j-i order, its eight point numbers in VTK hexahedron order) and
// CELL_TYPES (12), and nothing after them. Throws std::runtime_error when
// the file cannot be written.
void print_vtk(Handle mesh, const char* directory, const char* file_name);

// The mesh file as read: COORD, ZCORN, ACTNUM and the grid unit.
const grdecl::GrdeclFile& grid_file(Handle mesh);

// Frees the cell and face records once they have been copied.
void release_records(Handle mesh);

// Forgets every mesh.
void clear();

}  // namespace fimres::tessgrid
