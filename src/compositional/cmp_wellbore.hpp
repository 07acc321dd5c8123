// The compositional wellbore: the hydrostatic head from each well's
// reference depth to every perforation (once per time step), and at the
// current iterate the stream that passes each perforation and the
// perforation rates with their shares of the well targets.
//
// Perforation values are indexed by the perforated cell (a cell is opened by
// at most one well). Rates are positive for injection, negative for
// production.
//
// One direction rule holds for every perforation term of the model: the cell
// residual's well source, the rates of the well equation, and the perforation
// rates that the target shares, the well totals and the material balance are
// built from. All three take the drawdown through cmp_perforation_drawdown,
// which applies the rule of core/well_direction.hpp (the black-oil
// equations follow the same rule).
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
// - A rate-controlled well whose target is 0 is shut (cmp_well_shut): its
//   cells take no source from it, its perforation rates are 0, and its
//   equation fixes its bottom-hole pressure at the oil pressure of its first
//   perforated cell, the pressure a "SHUT" well is given. Under the rule
//   alone the equation of a zero target holds wherever no perforation flows,
//   which is where the well is stalled, so Newton would go round between
//   the two.
// The stalled test reads only the stored iterate, so every evaluation of one
// Jacobian assembly, perturbed or not, sees the same rule.
#pragma once

#include <array>
#include <string_view>

#include "common/array.hpp"

namespace fimres {

// The phases (oil, gas, water) whose reservoir rates a rate-controlled
// producer's well equation counts: those of its mode, unless none of them is
// mobile in any of its perforated cells at the stored iterate (a gas target
// at standard conditions met by the gas an undersaturated oil releases at the
// surface), when it counts every fluid phase. The shares scale every phase by
// one factor, so both forms hold exactly when the target is met; the second
// keeps the well's row of the Jacobian from being empty.
// reads: sha.wsop, sha.nbpw, sha.idbp, cmp.phase_mobility_k, bom.gw
std::array<bool, 3> cmp_counted_phases(int w);

// What current well w delivers at the stored iterate in the quantity that
// rate mode `mode` sums (m3/s at standard or reservoir conditions, the
// mode's phases, an injector's own phase at standard conditions; positive),
// from its perforation rates as the last
// evaluation stored them: the rate of a "BHFP" well (whose rates are its
// own, not a target's shares) in the measure of the rate it was scheduled
// at. 0 for a mode that is not a rate mode.
// reads: sha.nbpw, sha.idbp, cmp.phase_vol_rate_sc_k, cmp.phase_vol_rate_rc_k
double cmp_controlled_rate(int w, std::string_view mode);

// True when current well w moves nothing: it is in "SHUT", or it is
// rate-controlled with a target of 0 (core/well_direction.hpp).
// reads: sha.wsop, sha.vsop
bool cmp_well_shut(int w);

// True when current well w is rate-controlled with a target other than 0
// and, at the stored iterate, no perforation both has its drawdown in the
// well's direction and conducts the phases its equation counts
// (cmp_counted_phases for a producer, the injected phase for an injector).
// reads: sha.typew, sha.wsop, sha.vsop, sha.injf, sha.nbpw, sha.idbp, cmp.press_phase_k,
// cmp.pwfk, cmp.phase_mobility_k, cmp.phase_vol_frac_perf_k, bom.hwk, bom.gw
bool cmp_well_stalled(int w);

// The drawdown that a perforation of current well w with drawdown
// `drawdown` (oil pressure - pwf - head, bar) acts on under the direction
// rule above: the drawdown itself when it points in the well's direction or
// the well is stalled, else 0. A well of another type, or a shut well,
// moves nothing (0).
double cmp_perforation_drawdown(int w, double drawdown);

// The stream an injector sends through one perforation, per fluid phase
// (oil, gas, water): its mole fraction of the stream, molar density
// (mol/m3), molecular weight (kg/mol), volume fraction, composition x(k, p)
// and, with the thermal model, molar enthalpy; and the stream's temperature.
// The injected fluid is flashed at the bottom-hole pressure: at the
// perforation's cell temperature, or with the thermal model at the injection
// temperature (steam: the saturation temperature of the pressure). A stream
// that is one phase goes into the slot of the well's injected fluid, whatever
// the flash calls it, so that a gas injector's single-phase stream is gas
// even where the flash names it a liquid.
struct InjectedStream {
  double temperature = 0.0;          // K
  std::array<double, 3> fraction{};  // mole fraction of the stream
  std::array<double, 3> molden{};    // mol/m3
  std::array<double, 3> molw{};      // kg/mol
  std::array<double, 3> vol_frac{};  // volume fraction, summing to 1
  std::array<double, 3> enthalpy{};  // thermal model only
  Array<double, 2> x;                // (nnoc + 1, numfluidphases)

  // Moles of stream per m3 of it at bottom-hole conditions (the sum of
  // vol_frac x molden); 0 when it has no density.
  double moles_per_volume() const;
};

// The stream of injector w at the perforation in cell c for the
// bottom-hole pressure pwf (bar). The well sweep stores it per perforation
// (phase_molden_perf_k, ...); the cell residual and the well equation of a
// Newton evaluation take it through here at the evaluation's pwf, so that the
// Jacobian sees how the injected stream's density changes with pwf. At the
// stored iterate's pwf it is the stored stream itself, without a new flash.
// The result lives until the next call.
// reads: sha.vifc, sha.injf, sha.funit, sha.injt, sha.qlty, cmp.pwfk, cmp.twfk,
// cmp.temperature_k, the stored perforation stream   writes: flash scratch
const InjectedStream& cmp_perforation_stream(int w, int c, double pwf);

// For every perforation of every current well, at the current iterate: the
// perforation stream (phase_molden_perf_k, molar_fractions_perf_k,
// phase_vol_frac_perf_k; with the thermal model mol_ph_h_perf_k). A
// producer's stream is the perforated cell's fluid; an injector's is its
// injected fluid flashed at the bottom-hole pressure. Sets twfk of producers
// and thermal injectors.
void cmp_perforation_streams();

// Builds the wellbore column of every current well from the evaluated state
// (core/wellbore_column.hpp) and sets the heads hwk of its perforations,
// which then hold until the next call, once per time step. A producer's
// segments hold the moles of the components its perforations below deliver
// (mol_comp_rate_k, as cmp_operating_constrains left them at the heads the
// state was solved with) or would deliver at the onset of flow, flashed at
// the segment's wellbore pressure and the temperature of the perforation
// below it; an injector's hold its injected fluid at the wellbore pressure.
void cmp_hydrostatic_gradient();

// For every perforation of every current well: the well index gw, the phase
// rates at reservoir and standard conditions, the phase molar rates and the
// component rates (per phase and in total), under the direction rule above.
// The reservoir and standard rates of a rate-controlled well are then scaled,
// all phases of all perforations by one factor, so that the phases its mode
// covers sum to |vsop|: these are the perforations' shares of the target. A
// stalled well's reservoir and standard rates are those of one bar of
// drawdown in its direction before the scaling, while its molar rates are
// those of its actual drawdowns. A shut well gets zero rates: one in "SHUT"
// (which has no unknown) the oil pressure of its first perforated cell as
// pwfk, a zero-target rate well the pwfk its equation sets there. A "BHFP"
// well gets its target pressure.
void cmp_operating_constrains();

}  // namespace fimres
