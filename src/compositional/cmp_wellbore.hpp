// The compositional wellbore at the current iterate: the hydrostatic head
// from each well's reference depth down to every perforation, the stream
// that passes each perforation, and the perforation rates with their shares
// of the well targets.
//
// Perforation values are indexed by the perforated cell (a cell is opened by
// at most one well). Rates are positive for injection, negative for
// production.
//
// One flow rule holds for every perforation term of the model (the cell
// residual's well source, the well equation and the perforation rates read
// by the well totals and the material balance): a producer perforation only
// takes fluid out of its cell (drawdown > 0) and an injector perforation only
// puts its stream in (drawdown < 0). Against that direction a perforation
// carries nothing: a producer has no fluid of its own to push back, and an
// injector would draw reservoir fluid up a wellbore full of injected fluid.
#pragma once

#include <string_view>

#include "common/array.hpp"

namespace fimres {

// The drawdown d = oil pressure - pwf - head of a perforation of a well of
// type `typew` when the perforation flows in its well's direction, else 0.
// Every perforation term is proportional to it.
double cmp_flowing_drawdown(std::string_view typew, double drawdown);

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
// component rates (per phase and in total). The reservoir and standard rates
// of a rate-controlled well are then scaled, all phases of all perforations by
// one factor, so that the phases its mode covers sum to |vsop|: these are the
// perforations' shares of the target. A "SHUT" well gets zero rates and the
// oil pressure of its first perforated cell as pwfk, a "BHFP" well its target
// pressure.
void cmp_operating_constrains();

namespace flash {

// Wet steam of pure water at pressure p (mode "P": t becomes the saturation
// temperature of p) or at temperature t (mode "T": p becomes the saturation
// pressure of t) with steam quality `quality`: compositions x (nnoc + 1, 3),
// phase fractions beta, compressibility factors z and phase enthalpies
// h_phase in the order oil, gas, water, and the total molar enthalpy h.
// Belongs to the phase-equilibrium package; until that is built a steam
// injector stops the run.
void cmp_watereos(std::string_view mode, double& p, double& t, double quality, double& h,
                  Array<double, 2>& x, Array<double, 1>& beta, Array<double, 1>& z,
                  Array<double, 1>& h_phase);

}  // namespace flash

}  // namespace fimres
