// Grid set-up: sizing, block numbering and geometry of the case's grid.
//
// Run once on rank 0 right after the case is read, in the order
// dim_variables, num_mesh, mesh_properties. Everything they produce lives in
// sha_variables (and the models' state modules) until the run ends.
#pragma once

namespace fimres {

// Which state a black-oil case ("BOM") is sized for. A fresh black-oil run,
// and one resumed from a restart file written on the pseudo-compositional
// route (tag flowmodel=CMP), runs as a compositional case with two
// pseudo-components; a run resumed from a file written by the black-oil
// equations (tag flowmodel=BOM, or a blank tag line) keeps those equations.
// The driver reads the restart file's tag before sizing and says which.
enum class BlackOilSizing {
  pseudo_compositional,  // pcmp_dim_variables, then the compositional state
  black_oil_equations,   // bom_dim_variables: three unknowns per block
};

// Sizes and zeroes the grid and topology arrays of sha_variables, then the
// state of the active models. `black_oil` matters only for flowmodel "BOM".
void dim_variables(BlackOilSizing black_oil = BlackOilSizing::pseudo_compositional);

// Numbers the active blocks (grid order and flow-unit order), builds the
// neighbour lists of every cell and the row stencil of every block.
void num_mesh();

// Block sizes, depths, rock arrays, volumes and face areas by mesh kind; hands
// the grid lines to the VTK writer.
void mesh_properties();

}  // namespace fimres
