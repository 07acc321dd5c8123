#include "grid/grid_setup.hpp"

#include "common/stop.hpp"

namespace fimres {

void dim_variables() { not_built("grid sizing (dim_variables)"); }
void num_mesh() { not_built("block numbering (num_mesh)"); }
void mesh_properties() { not_built("grid geometry (mesh_properties)"); }

}  // namespace fimres
