// Block routines of the species rows, shared by the coupled residual
// (spc_fcnr) and the sequential one.
#pragma once

#include "common/array.hpp"

namespace fimres {

// Concentrations of the equilibrium phases of species s in the block under
// evaluation (from its reference phase by the partition coefficients), and
// for a degradable polymer its degradation rate deg(s, 3), a rate of gain
// per unit bulk volume (negative). `sequential` 0 for the coupled system, 1
// for a sequential one.
void spc_properties_block(int s, Array<double, 2>& deg, int sequential);
// Upstream amount per mole of phase of species s at every face of the block,
// for the fluid phases: x_spc_face(s, ·, ·).
void spc_properties_faces(int s, int sequential);

// Work arrays of the block residual, kept between calls so the assembly
// allocates nothing once the sizes are known.
struct spc_residual_work_t {
  Array<double, 2> deg;  // (species, phase) degradation rates of the block
};
extern spc_residual_work_t spc_residual_work;

}  // namespace fimres
