#include "grid/cpmesh/nomesh.hpp"

#include <stdexcept>

namespace fimres::nomesh {

namespace {

// The layer of a build that reads no mesh files: every case that asks for a
// corner-point mesh gets a case error from create_mesh_int. The readers call
// nothing else without a mesh, so the other calls are faults of the caller.
class UnbuiltCornerPointMesh final : public CornerPointMesh {
 public:
  bool create_mesh_int(std::string_view, std::string_view, std::string_view, double, Mesh_int&,
                       std::string& failure) override {
    failure = "corner-point meshes are not built yet";
    return false;
  }
  void set_correction_type(std::string_view) override { no_mesh(); }
  void set_dim(int&, int&, int&) override { no_mesh(); }
  void fill_cell_permeability(const Array<double, 3>&, const Array<double, 3>&,
                              const Array<double, 3>&) override {
    no_mesh();
  }
  void compute_mesh_properties_approximation(Array<double, 1>&, Array<double, 1>&,
                                             Array<double, 1>&, Array<double, 1>&,
                                             Array<double, 1>&, Array<double, 3>&,
                                             Array<double, 3>&, Array<double, 3>&,
                                             Array<int, 3>&) override {
    no_mesh();
  }

 private:
  [[noreturn]] static void no_mesh() {
    throw std::logic_error("the corner-point mesh layer was called without a mesh");
  }
};

UnbuiltCornerPointMesh unbuilt_layer;
CornerPointMesh* installed_layer = &unbuilt_layer;

}  // namespace

CornerPointMesh& layer() {
  return *installed_layer;
}

void install(CornerPointMesh* mesh_layer) {
  installed_layer = mesh_layer != nullptr ? mesh_layer : &unbuilt_layer;
}

}  // namespace fimres::nomesh
