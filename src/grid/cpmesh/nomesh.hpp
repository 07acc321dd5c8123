// The corner-point mesh layer, as the case readers see it.
//
// A "CORNERPOINT" grid is not built by the readers: the mesh layer reads the
// mesh file, tells the grid size, keeps the cell permeabilities and the flux
// correction switch, and delivers the padded geometry arrays in metres. The
// readers reach it through nomesh::layer(), so that a test can put a fake
// layer in its place (nomesh::install) and check what the readers hand over.
//
// The default layer reads GRDECL mesh files (src/grid/cpmesh/grdecl.hpp) and
// keeps the mesh in nomesh_variables (src/grid/cpmesh/nomesh_variables.hpp),
// where the flux correction and the ECLIPSE-format export (COORD, ZCORN)
// find it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/array.hpp"

namespace fimres {

// Handle of one corner-point mesh held by the mesh layer.
using Mesh_int = std::int64_t;

class CornerPointMesh {
 public:
  virtual ~CornerPointMesh() = default;

  // Reads the mesh file. The names come without trailing blanks; the VTK
  // file name is the base name, without ".vtk". Lengths in the file are in
  // the case's work unit and are multiplied by `lengconv` to give metres.
  // Returns true with the handle in `mesh`; on failure returns false with one
  // line saying what went wrong in `failure`.
  virtual bool create_mesh_int(std::string_view mesh_file, std::string_view print_location,
                               std::string_view vtk_file, double lengconv, Mesh_int& mesh,
                               std::string& failure) = 0;

  // Flux-correction switch, a text of 12: "FIRST_ORDER", "SECOND_ORDER" or "NONE".
  virtual void set_correction_type(std::string_view correction_type) = 0;

  // The mesh's own number of blocks in i, j and k.
  virtual void set_dim(int& nx, int& ny, int& nz) = 0;

  // Permeabilities along each cell's own i, j and k directions (m2), padded
  // arrays (nx+2, ny+2, nz+2); the layer keeps a copy of their interior
  // values. A cell's tensor is diagonal in its own axes.
  virtual void fill_cell_permeability(const Array<double, 3>& kx, const Array<double, 3>& ky,
                                      const Array<double, 3>& kz) = 0;

  // Creates the nine padded arrays, which must be absent on entry: spacings
  // ldx(nx+2), ldy(ny+2), ldz(nz+2), centre coordinates lcx(nx+2), lcy(ny+2),
  // and top, bot, lcz (nx+2, ny+2, nz+2) in metres, all zero outside the
  // interior; lib (nx+2, ny+2, nz+2) is 1 in every interior cell, 0 elsewhere.
  virtual void compute_mesh_properties_approximation(Array<double, 1>& ldx, Array<double, 1>& ldy,
                                                     Array<double, 1>& ldz, Array<double, 1>& lcx,
                                                     Array<double, 1>& lcy, Array<double, 3>& top,
                                                     Array<double, 3>& bot, Array<double, 3>& lcz,
                                                     Array<int, 3>& lib) = 0;

  // The mesh's counts (0 without a mesh).
  virtual int num_cells() const { return 0; }
  virtual int num_faces() const { return 0; }

  // Block number of every padded cell number from the grid numbering's idv
  // (blocks in flow-unit order, which on a fully active mesh with ascending
  // units is the mesh order). nb must equal the mesh's cell count.
  virtual void init_mapping(const Array<int, 1>& /*idv*/) { no_geometry(); }
  // Replaces dx, dy, dz (m) by the distances between opposite face
  // centroids of every mesh cell (ghosts: see
  // compute_mesh_properties_approximation); nf entries each.
  virtual void set_deltas(Array<double, 1>& /*dx*/, Array<double, 1>& /*dy*/,
                          Array<double, 1>& /*dz*/) const {
    no_geometry();
  }
  // Replaces vb (m3) by the mesh cell volumes, 0 on ghost cells.
  virtual void set_volumes(Array<double, 1>& /*vb*/) const { no_geometry(); }
  // The two-point factors alpha_f of every face; the tangential factors too
  // when the flux correction is on.
  virtual void shape_factors() { no_geometry(); }
  // Writes the grid part of the VTK file print_location + output_file (names
  // without trailing blanks): header, points, cells, cell types.
  virtual void print_vtk(Mesh_int /*mesh*/, std::string_view /*print_location*/,
                         std::string_view /*output_file*/) const {
    no_geometry();
  }
  // Where the wells are drawn in the VTK files: the mean cell-centroid x of
  // every i-line (nx+2), the mean y of every j-line (ny+2), the mean
  // thickness of every layer (nz+2), ghosts 0, and the smallest spacing in
  // x and y, all in metres.
  virtual void well_drawing_lines(Array<double, 1>& /*xs*/, Array<double, 1>& /*ys*/,
                                  Array<double, 1>& /*dzs*/, double& /*spacing*/) const {
    no_geometry();
  }

  // What the flow models read of the mesh geometry. Mesh faces come six per
  // mesh block m, at 6m-5 .. 6m, in the order top, bottom, north, south,
  // east, west. A layer without a mesh has none of them.
  // The mesh block of padded cell number `cell`.
  virtual int mapping(int /*cell*/) const { no_geometry(); }
  // Two-point geometric factor of every mesh face (m3): positive on interior
  // faces, 0 on boundary faces.
  virtual const Array<double, 1>& alpha_f() const { no_geometry(); }
  // Area of every mesh face (m2).
  virtual const Array<double, 1>& face_area() const { no_geometry(); }

 private:
  [[noreturn]] static void no_geometry() {
    throw std::logic_error("the corner-point mesh geometry was read without a mesh");
  }
};

namespace nomesh {

// The layer the readers call.
CornerPointMesh& layer();

// Puts `mesh_layer` in place of the current layer (it must outlive its use);
// nullptr restores the default layer.
void install(CornerPointMesh* mesh_layer);

// Back to the default layer with no mesh read (tests).
void reset();

// The mesh block of padded cell number `cell`, and the per-face factors and
// areas of the mesh (see CornerPointMesh).
inline int mapping(int cell) {
  return layer().mapping(cell);
}
inline const Array<double, 1>& alpha_f() {
  return layer().alpha_f();
}
inline const Array<double, 1>& face_area() {
  return layer().face_area();
}

}  // namespace nomesh

}  // namespace fimres
