// The compositional wellbore at the current iterate: the hydrostatic head
// from each well's reference depth down to every perforation, the stream
// that passes each perforation, and the perforation rates with their shares
// of the well targets.
//
// Perforation values are indexed by the perforated cell (a cell is opened by
// at most one well). Rates are positive for injection, negative for
// production.
//
// One direction rule holds for every perforation term of the model: the cell
// residual's well source, the rates of the well equation, and the perforation
// rates that the target shares, the well totals and the material balance are
// built from. All three take the drawdown through cmp_perforation_drawdown.
//
// - A perforation flows only in its well's direction: a producer perforation
//   takes fluid out of its cell (drawdown > 0), an injector perforation puts
//   its stream in (drawdown < 0). Against that direction it carries nothing:
//   a producer has no fluid of its own to push back, and an injector would
//   draw reservoir fluid up a wellbore full of injected fluid. The well
//   equation counts these same flows, so what it adds up is exactly what the
//   cells receive, and a cross-flowing perforation cannot make the flowing
//   ones move more than the target.
// - A rate-controlled well none of whose perforations carries its target's
//   phases in its direction at the current iterate (a Newton iterate put its
//   bottom-hole pressure on the wrong side of every perforation) is "stalled":
//   for that iterate every perforation of the well follows the linear law on
//   both sides of zero drawdown, in all three places alike, and its target is
//   shared by the rates the perforations give per bar of drawdown in the
//   well's direction (mobility times well index). The well equation thus
//   always demands the target and keeps a slope in pwf, and Newton's next
//   step moves the pressure back to where the well flows. A converged state
//   is never stalled (its rates would point against the target).
// The stalled test reads only the stored iterate, so every evaluation of one
// Jacobian assembly, perturbed or not, sees the same rule.
#pragma once

#include <string_view>

#include "common/array.hpp"

namespace fimres {

// True when current well w is rate-controlled and, at the stored iterate, no
// perforation both has its drawdown in the well's direction and conducts the
// phases of the well's target (the phases of its mode for a producer, the
// injected phase for an injector).
// reads: sha.typew, sha.wsop, sha.injf, sha.nbpw, sha.idbp, cmp.press_phase_k,
// cmp.pwfk, cmp.phase_mobility_k, cmp.phase_vol_frac_perf_k, bom.hwk, bom.gw
bool cmp_well_stalled(int w);

// The drawdown that a perforation of current well w with drawdown
// `drawdown` (oil pressure - pwf - head, bar) acts on under the direction
// rule above: the drawdown itself when it points in the well's direction or
// the well is stalled, else 0. A well of another type moves nothing (0).
double cmp_perforation_drawdown(int w, double drawdown);

// For every perforation of every current well: the head hwk (bar) from the
// depth of the well's first perforation, with the density of the column
// gathered from the first perforation down to this one, and the perforation
// stream (phase_molden_perf_k, molar_fractions_perf_k,
// phase_vol_frac_perf_k; with the thermal model mol_ph_h_perf_k). A
// producer's stream is the perforated cell's fluid and its column weighs the
// cells' phases by mobility; an injector's stream is its injected fluid
// flashed at the bottom-hole pressure. Sets twfk of producers and thermal
// injectors. A column with no mobile fluid so far has no defined density and
// gets head 0.
void cmp_hydrostatic_gradient();

// For every perforation of every current well: the well index gw, the phase
// rates at reservoir and standard conditions, the phase molar rates and the
// component rates (per phase and in total), under the direction rule above.
// The reservoir and standard rates of a rate-controlled well are then scaled,
// all phases of all perforations by one factor, so that the phases its mode
// covers sum to |vsop|: these are the perforations' shares of the target. A
// stalled well's reservoir and standard rates are those of one bar of
// drawdown in its direction before the scaling, while its molar rates are
// those of its actual drawdowns. A "SHUT" well gets zero rates and the
// oil pressure of its first perforated cell as pwfk, a "BHFP" well its target
// pressure.
void cmp_operating_constrains();

}  // namespace fimres
