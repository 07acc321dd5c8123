// The mesh module over GRDECL files: imports the mesh library's records into
// nomesh_variables (scaled to metres) and derives the face geometry and the
// two-point factors the flow models use.
#pragma once

#include "grid/cpmesh/nomesh.hpp"

namespace fimres {

class GrdeclCornerPointMesh final : public CornerPointMesh {
 public:
  bool create_mesh_int(std::string_view mesh_file, std::string_view print_location,
                       std::string_view vtk_file, double lengconv, Mesh_int& mesh,
                       std::string& failure) override;
  void set_correction_type(std::string_view correction_type) override;
  void set_dim(int& nx, int& ny, int& nz) override;
  void fill_cell_permeability(const Array<double, 3>& kx, const Array<double, 3>& ky,
                              const Array<double, 3>& kz) override;
  void compute_mesh_properties_approximation(Array<double, 1>& ldx, Array<double, 1>& ldy,
                                             Array<double, 1>& ldz, Array<double, 1>& lcx,
                                             Array<double, 1>& lcy, Array<double, 3>& top,
                                             Array<double, 3>& bot, Array<double, 3>& lcz,
                                             Array<int, 3>& lib) override;

  int num_cells() const override;
  int num_faces() const override;
  void init_mapping(const Array<int, 1>& idv) override;
  void set_deltas(Array<double, 1>& dx, Array<double, 1>& dy, Array<double, 1>& dz) const override;
  void set_volumes(Array<double, 1>& vb) const override;
  void shape_factors() override;
  void print_vtk(Mesh_int mesh, std::string_view print_location,
                 std::string_view output_file) const override;
  void well_drawing_lines(Array<double, 1>& xs, Array<double, 1>& ys, Array<double, 1>& dzs,
                          double& spacing) const override;

  int mapping(int cell) const override;
  const Array<double, 1>& alpha_f() const override;
  const Array<double, 1>& face_area() const override;

  // Steps of the import and of the derived geometry, in their order.
  static void cell_vector_to_multidimensional_ijk(const double* cells, double factor);
  static void fill_face_info(const double* faces, double factor);
  static void fill_node_info(const double* nodes);
  static void wf_calculation();
  static void compute_orthogonality_angle();
  static void boundary_faces_identification();
  static void alpha_shape_factor();

  // Tangential geometry of the flux correction (tangential_factors.cpp),
  // computed by shape_factors when the correction is on. A face is corrected
  // when it is not on the outer boundary and its non-orthogonality angle is
  // at least tol_angle.
  // face_tangential: the unit tangent t along n x (d x wf) of every
  // corrected face, 0 on every other face (and where d x wf vanishes).
  static void compute_face_tangential();
  // beta_f = alpha_f (d.t) - (wf.t) on corrected faces, 0 elsewhere, so that
  // wf = alpha_f d - beta_f t.
  static void beta_shape_factor();
  // beta_prime_f: 0 on every face.
  static void beta_prime_shape_factor();
};

namespace nomesh {

// Face permeability of one axis between a cell and its neighbour: the
// distance-weighted harmonic mean of the two, 0 when either is 0; when both
// distances are 0, the plain harmonic mean (the limit of equal distances).
double face_directional_permeability(double x_cell, double x_neighbour, double x_face,
                                     double k_cell, double k_neighbour);

// A mesh handle no longer refers to a mesh (the library keeps the mesh).
inline void delete_mesh_int(Mesh_int& mesh) {
  mesh = 0;
}

}  // namespace nomesh

}  // namespace fimres
