// The corner-point mesh layer, as the case readers see it.
//
// A "CORNERPOINT" grid is not built by the readers: the mesh layer reads the
// mesh file, tells the grid size, keeps the cell permeabilities and the flux
// correction switch, and delivers the padded geometry arrays in metres. The
// readers reach it through nomesh::layer(), so that a test can put a fake
// layer in its place (nomesh::install) and check what the readers hand over.
//
// Until a layer that reads mesh files is installed, the default one reads no
// mesh: create_mesh_int fails with "corner-point meshes are not built yet",
// which the reader reports as a case error.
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

  // Permeabilities in i, j and k (m2), padded arrays (nx+2, ny+2, nz+2); the
  // layer keeps a copy of their interior values.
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
