// Grid set-up: sizing, block numbering and geometry of the case's grid.
#pragma once

namespace fimres {

void dim_variables();    // sizes and zeroes the grid and topology arrays
void num_mesh();         // numbers the active blocks and fills the neighbour lists
void mesh_properties();  // block sizes, volumes, depths and rock arrays

}  // namespace fimres
