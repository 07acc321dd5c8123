// The ties between a compositional well and the reservoir: the well index of
// a perforated cell for each mesh type, and the two values per perforation
// from which the Jacobian assembly builds a rate-controlled well's equation,
// sum over perforations of q_model(pwf) = sum of q_share.
//
// Rates are positive into the reservoir (injection), negative out of it.
#pragma once

#include <span>

namespace fimres {

// Well index (m3) of the perforation of current well iw in cell id with x and
// y permeabilities kx, ky (m2):
//   "RADIAL"               2 pi sqrt(kx ky) dz / (ln(r / rw) + s)
//   "CART", "CORNERPOINT"  2 pi sqrt(kx ky) dz / (ln(ro / rw) + s), with
//                          Peaceman's equivalent radius ro for anisotropic
//                          permeability
//   "CORE"                 2 dy dz kx / dx (centre to face; no rw, skin, ky)
// Another mesh type leaves `index` as it was. A cell without permeability
// has index 0. A logarithm term that is not positive (a wellbore radius not
// below the equivalent radius, uncompensated by the skin) stops the run with
// a message naming the well.
void cmp_well_model(int iw, int id, double kx, double ky, double& index);

// The perforation of well sha_variables.iw in cell sha_variables.id, with the
// working values already loaded: out1 receives its share of the well's target
// (m3/s at reservoir conditions), out2 the rate the current bottom-hole
// pressure gives. A producer's target covers the phases of its mode (or,
// when none of them is mobile at its perforations, every phase:
// cmp_counted_phases); an injector's the phase it injects, carried by the
// cell's total mobility. The
// rate the pressure gives is what the cell's well source moves: it follows
// the direction rule of the wellbore (cmp_perforation_drawdown), so the sum
// over the perforations is what the cells receive, and a stalled well keeps
// a slope in pwf on either side of the cell pressures. A rate well at a
// target of 0 is shut (cmp_well_shut): out1 is 0, and out2 is pwf minus the
// cell's oil pressure (bar) at its first perforation and 0 at the others, so
// its equation fixes its bottom-hole pressure as a "SHUT" well's.
void cmp_fcnw(std::span<double> out1, std::span<double> out2);

}  // namespace fimres
