// Grid set-up: sizing, block numbering and geometry of the case's grid.
//
// Run once on rank 0 right after the case is read, in the order
// dim_variables, num_mesh, mesh_properties. Everything they produce lives in
// sha_variables until the run ends.
#pragma once

namespace fimres {

// Sizes and zeroes the grid and topology arrays of sha_variables. The
// models' state is sized by the main program once the grid is built.
void dim_variables();

// Numbers the active blocks (grid order and flow-unit order), builds the
// neighbour lists of every cell and the row stencil of every block.
void num_mesh();

// Block sizes, depths, rock arrays, volumes and face areas by mesh kind.
void mesh_properties();

}  // namespace fimres
