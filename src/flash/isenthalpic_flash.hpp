// The isenthalpic flash of the package (module flash): the temperature at
// which a feed at a given pressure has a given molar enthalpy, with the
// phase split there. The search goes in stages:
//   one phase   a secant search in T keeping the feed as one phase; a
//               temperature in range whose one-phase state is stable is the
//               answer (branch 0);
//   multiphase  a secant (branch 1) or Muller (branch 2) search over full
//               flashes, with fallbacks between the two; a search that does
//               not place the target (the enthalpy of water with traces of
//               oil leaps by its latent heat within a band narrower than T
//               resolves) ends in a bracketing search and the lever rule
//               between the two splits that bracket the target;
//   pure water  a feed of pure water that the one-phase search cannot place
//               lies on its saturation line (branch 3): liquid and vapour at
//               the equation of state's own boiling point in the proportion
//               the enthalpy asks for, or, when the enthalpy lies outside the
//               saturated pair, liquid or vapour alone at the temperature
//               where that root has it.
// Units: K, bar, J/mol. Package state throughout: one flash at a time.
#pragma once

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres::flash {

// Entry of the compositional model. z holds the overall mole fractions (at
// least nc entries, the package's components: hydrocarbons first, water last
// with water in the flash; further entries are not flashed). t holds any
// value on entry and the temperature found on return; x (rows as z, 3),
// beta, z_phase and hphase receive the phases in the slot order oil, gas,
// water, beta normalised to sum 1, absent phases filled as the isothermal
// entry fills them, rows of absent components zero. Returns false when the
// answer comes from a search that did not converge (it is still returned).
// Invalid input (P not positive, a negative fraction, all fractions zero) is
// reported and ends the run with status 1. id is not used.
bool cmp_isenthalpic(int id, double p, double& t, double h, const Array<double, 1>& z,
                     Array<double, 2>& x, Array<double, 1>& beta, Array<double, 1>& z_phase,
                     Array<double, 1>& hphase);

// The molar enthalpies (J/mol) of the feed z (as the entry takes it) at p
// (bar) as one phase at the lowest and at the highest temperature the
// searches span (isenthalpic_lowest_temperature and
// isenthalpic_highest_temperature): the ends of the one-phase search, and
// for pure water the liquid at the one and the vapour at the other, which
// bound the enthalpies its saturation line can place. A target outside has
// no temperature the flash can find. Changes the package fluid's state as a
// flash does.
struct EnthalpyRange {
  double low = 0.0;
  double high = 0.0;
};
EnthalpyRange cmp_isenthalpic_range(double p, const Array<double, 1>& z);

// Branch codes of the one-phase search.
inline constexpr int branch_one_phase = 0;
inline constexpr int branch_secant = 1;
inline constexpr int branch_muller = 2;
inline constexpr int branch_pure_water = 3;
// Not a branch of the one-phase search: the multiphase search ended on the
// lever rule between two splits at most 1e-10 T apart (see solvemultiphasicish).
inline constexpr int branch_band = 4;

// The driver: sets the fluid to p and the normalised feed z, finds the
// temperature (left in the fluid) and fills `result` (identified phases,
// except on the pure-water branch, whose slots are 1 vapour and 2 liquid).
// result.converged is false when the answer's search did not converge.
// Returns the branch taken.
int isenthalpicflash(double h, double p, const Array<double, 1>& z, flash_variables::Fluid& fluid,
                     flash_variables::Flashresults& result);

// The one-phase search; sets the fluid temperature; returns the branch for
// the next stage. `converged` is the search's verdict.
int solveisenthalpiconephase(flash_variables::Fluid& fluid, bool& converged);

// The multiphase search from the fluid temperature: result = the final
// split, fluid temperature its temperature. branch may change from 1 to 2,
// or to branch_band when the lever rule gave the answer (result's slots then
// filled as the entries read them, each phase with its enthalpy). Returns
// whether the search that gave the answer converged.
bool solvemultiphasicish(flash_variables::Fluid& fluid, int& branch,
                         flash_variables::Flashresults& result);

// Pure water at the fluid pressure (see branch 3 above). Returns whether the
// answer converged (a one-phase answer comes from a secant search).
bool solveisenthalpicwatertwophase(flash_variables::Fluid& fluid,
                                   flash_variables::Flashresults& result);

}  // namespace fimres::flash
