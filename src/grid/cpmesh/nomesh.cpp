/*
 * Keeps the one pointer that layer() follows to the mesh layer in use; it is never null.
 */
#include "grid/cpmesh/nomesh.hpp"

#include "grid/cpmesh/nomesh_grdecl.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"
#include "grid/cpmesh/tessgrid.hpp"

namespace fimres::nomesh {

namespace {

GrdeclCornerPointMesh grdecl_layer;
CornerPointMesh* installed_layer = &grdecl_layer;

}  // namespace

CornerPointMesh& layer() {
  return *installed_layer;
}

void install(CornerPointMesh* mesh_layer) {
  installed_layer = mesh_layer != nullptr ? mesh_layer : &grdecl_layer;
}

void reset() {
  installed_layer = &grdecl_layer;
  // install() alone leaves this shared state and the tessgrid data untouched.
  nomesh_variables = {};
  tessgrid::clear();
}

}  // namespace fimres::nomesh
