// The compositional equations of the cell under evaluation, handed to the
// Jacobian assembly as three pieces: the flow through each face, the source
// and the accumulation. The assembly forms each residual as
// sum of face flows + source - accumulation.
//
// Equations of a cell, in order:
//   1           volume balance: the fluid volume per unit bulk volume equals
//               the porosity (accumulation = fluid volume - porosity; no flow,
//               no source);
//   2..nnoc+2   mole balance of component i = 1..nnoc+1 (water last): face
//               flows plus well and generation sources equal the change of
//               the amount in place, all in mol/s.
// Face flows and sources are positive into the cell.
#pragma once

#include <span>

#include "common/array.hpp"

namespace fimres {

// Terms of the equations of cell sha_variables.id (well sha_variables.iw,
// 0 for none), its working values already loaded: flux (neqcmp, n_faces),
// src and acc (neqcmp). `mode` is the residual mode ('N', 'R' or 'W'); the
// face flows and velocities are stored only in mode 'N'. Also leaves the
// perforation's phase molar rates in phase_mol_rate and its well index in
// gwl.
void cmp_fcnr(char mode, Array<double, 2>& flux, std::span<double> src, std::span<double> acc);

}  // namespace fimres
