// Two-phase flash of the package (module two_phase_flash): the split at the
// fluid's temperature and pressure at which every component has equal
// fugacities in both phases, found from start K-values in the variables
// ln K. One evaluation of the fixed-point map solves the material balance
// for K, builds both phases and returns ln phi_x - ln phi_y. Stages:
// substitution to tolequilibria(1) from up to four starts, the alternate
// secant to tolequilibria(2), restarts from the Wilson K-values and a last
// substitution to the tight tolerance; the one-phase answer when all fail.
//
// The result says whether it met tolequilibria(2) (Materialbalance::
// converged): not when the accepting stage ended on its limit, and never for
// the one-phase fallback. The flash works on the module state below: one
// flash at a time.
#pragma once

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres::two_phase_flash {

struct two_phase_flash_t {
  flash_variables::Fluid* mixture = nullptr;  // the fluid being flashed, during a flash
  flash_variables::Materialbalance twophasemb;  // x, y and beta of the last map evaluation
  // Work arrays, sized to nc when it changes.
  Array<double, 2> lnk0;                        // (nc, 2) start sets: given K, Wilson K
  Array<double, 1> kvalues;                     // K of the last evaluation
  Array<double, 1> start, v, s, lnk;            // substitution iterates
  Array<double, 1> x1, x2, g1, g2;              // the alternate secant's two points
  flash_variables::Eosresults eos_x, eos_y;     // the two phases of the last evaluation
  flash_variables::Eosresults eos_z;            // the feed as one phase, for the Gibbs test
  flash_variables::Materialbalance kept;        // an unconverged split, while later stages run
};

extern two_phase_flash_t state;

// The whole flash of `fluid` (at its state, feed fluid.z) from the start
// K-values k (nc entries); result receives a copy of the final split, with
// beta(1) the fraction of y and beta(2) that of x. A stage's split is the
// answer only when it converges (by itself or by Newton's finish) and its
// Gibbs energy lies below the feed's as one phase (by more than a margin per
// mole of its lesser phase); an unconverged split is the answer (reported as
// such) only when no later stage gives one.
void solvetwophaseflashbfgs(flash_variables::Fluid& fluid, const Array<double, 1>& k,
                            flash_variables::Materialbalance& result);

// The fixed-point map: out = ln phi(x) - ln phi(y) of the split that the
// material balance gives for K = exp(lnk); leaves that split in
// state.twophasemb. Needs state.mixture.
void calculatetwophaseflashfp(Array<double, 1>& out, const Array<double, 1>& lnk);

// Successive substitution from lnk0 to the tolerance tol (at most 500
// passes): lnk is the last map value; converged when error < tol.
void twophaseflashssi(const Array<double, 1>& lnk0, double tol, double& error, int& iterations,
                      Array<double, 1>& lnk);

// Substitution from lnk0(:,1), -lnk0(:,1), -lnk0(:,2), lnk0(:,2) until one
// passes the acceptance check; failed when none does, converged when the
// accepted run met tol.
void solveusingssi(const Array<double, 2>& lnk0, double tol, Array<double, 1>& lnk, double& error,
                   bool& failed, bool& converged);

// Accelerated substitution from lnk0 to tolequilibria(2) (at most 500
// iterates); converged when the last residual was below it.
void twophaseflashalternatesecant(const Array<double, 1>& lnk0, double& error, int& iterations,
                                  Array<double, 1>& lnk, bool& converged);

// The acceptance check of lnk and of the split in state.twophasemb:
// trivial when lnk is, or when the two phases have the same mole fractions.
void checksolution(const Array<double, 1>& lnk, bool& trivial, bool& failed);

// G/RT of the split in state.twophasemb less that of the feed as one phase,
// per mole of feed (state.eos_z must hold the feed's equation of state).
double gibbs_change();

// Empty, a NaN first entry, or the sum of (ln K)^2 so small that the two
// phases are one (flash_iteration::same_phase_lnk2); a genuine split close
// to a critical point, all K near 1, is not trivial.
bool issolutiontrivial(const Array<double, 1>& lnk);

}  // namespace fimres::two_phase_flash
