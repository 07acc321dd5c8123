// Three-phase flashes of the package (module three_phase_flash).
//
// The full three-phase flash splits the fluid into phases x, y and w with
// equal fugacities of every component in all three, iterating on the two
// log K-value sets ln(y/x) and ln(w/x): each evaluation of the fixed-point
// map solves the three-phase Rachford-Rice equation for the current K-values
// and returns ln phi_x - ln phi_y and ln phi_x - ln phi_w. Stages:
// substitution to tolequilibria(1) (a second run from the same K-values and
// other start fractions when the first is trivial or negative), the
// alternate secant to tolequilibria(2), and, when that ends with a negative
// phase, substitution from the stage-1 answer to tolequilibria(2), or, when
// it ends unconverged on a proper split, substitution from that split. When
// both later stages fall into the trivial solution the flash fails, so that
// its caller tries its next start. The accepted split is finished by
// Newton's method wherever its residual is not yet below tolequilibria(2).
//
// The free-water flash splits a fluid whose last component is water into a
// hydrocarbon liquid x, a vapour y (both may hold water) and a phase w of pure
// water. It iterates on u = (ln K_1 .. ln K_nc, -ln x_nc): the hydrocarbon
// split comes from the water-free Rachford-Rice equation, the water in the
// liquid from its equilibrium with pure water, and the free-water fraction
// from the water balance. Stages: coarse substitution (0.01, 20 passes),
// substitution to tolequilibria(1) (500 passes), the alternate secant to
// tolequilibria(2), which is kept only when it ends closer than stage 2.
//
// Phase-fraction order of the record, which differs between the two:
//   full flash        beta = (y, w, x)  — vapour-like, second, reference
//   free-water flash  beta = (V, L, W)  — vapour, hydrocarbon liquid, water
// The named slots below say which is which.
//
// Both flashes report in Materialbalance::converged whether the accepted
// split met tolequilibria(2); a stage that stopped on its pass limit is
// accepted (its answer is tested like a converged one) but not converged.
// They work on the module state below: one flash at a time.
#pragma once

#include <array>

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres::three_phase_flash {

// Slots of Materialbalance::beta after the full three-phase flash.
namespace full_slot {
inline constexpr int y = 1;  // phase of the first K-value set
inline constexpr int w = 2;  // phase of the second K-value set
inline constexpr int x = 3;  // the reference phase
}  // namespace full_slot

// Slots of Materialbalance::beta after the free-water flash.
namespace free_water_slot {
inline constexpr int vapour = 1;
inline constexpr int liquid = 2;
inline constexpr int water = 3;
}  // namespace free_water_slot

// Result codes of the free-water flash.
inline constexpr int three_phases = 0;     // liquid, vapour and free water
inline constexpr int no_hydrocarbon = 1;   // the liquid or the vapour vanished
inline constexpr int no_free_water = 2;    // no free-water split

struct three_phase_flash_t {
  flash_variables::Fluid* mixture = nullptr;  // the fluid being flashed
  int dim = 0;                                // nc of the full flash in progress
  std::array<double, 2> beta{};               // start fractions of the next 3-phase balance
  flash_variables::Materialbalance threephasemb;  // split of the last evaluation
  // Free-water flash: the pair (kw1, kw2) of the water-free Rachford-Rice
  // equation, the presence-test outcome of the last evaluation (0 or 2) and
  // ln phi of water in pure water at the fluid's state.
  std::array<double, 2> kw{};
  int errorcode = 0;
  double wwlogphimx = 0.0;
  // Work arrays, sized when nc changes.
  Array<double, 2> k;                      // (nc, 2) K-values of an evaluation
  Array<double, 1> kfw, zhc, khc;          // free-water map: K (nc + 1), feed and K of the hydrocarbons
  Array<double, 1> lambda0, lambda1, lambda2;  // iterates of the stages
  Array<double, 1> answer;                 // the iterate of the split accepted so far
  Array<double, 1> v, s;                   // substitution iterates
  Array<double, 1> x1, x2, g1, g2;         // the alternate secant's two points
  flash_variables::Eosresults eos_x, eos_y, eos_w;
};

extern three_phase_flash_t state;

// ---- Full three-phase flash -------------------------------------------------

// The split of `fluid` (at its state, feed fluid.z) from the start K-values
// k (nc, 2) — column 1 y/x, column 2 w/x — and the start fractions beta0 of
// y and w. failed = 1 when no non-trivial split with non-negative phases was
// found (result then holds the last stage-1 split, not normalised).
void solvethreephaseflash(flash_variables::Fluid& fluid, const Array<double, 2>& k,
                          const std::array<double, 2>& beta0,
                          flash_variables::Materialbalance& result, int& failed);

// The fixed-point map G(lambda), 2 nc entries: with K-value clipping (ln K
// above ln 1e150 gives 1e100, below the smallest normal double's log gives
// 1e-50), and without. Leave the split in state.threephasemb and its
// fractions in state.beta.
void calculatethreephaseflashfp(Array<double, 1>& g, const Array<double, 1>& lambda);
void calculatethreephaseflashof(Array<double, 1>& g, const Array<double, 1>& lambda);

// Successive substitution from lambda0 (at most max_iterations passes after
// the first evaluation); lambda is the last map value.
void threephaseflashssi(const Array<double, 1>& lambda0, double& error, int& iterations,
                        double tolerance, Array<double, 1>& lambda, int max_iterations = 50);

namespace solution_method {
// Alternate secant from lambda0 to tolequilibria(2) (pass counter 2..500);
// converged when the last tested residual was below it.
void threephaseflashalternatesecant(const Array<double, 1>& lambda0, double& error,
                                    int& iterations, Array<double, 1>& lambda, bool& converged);
}  // namespace solution_method

// Trivial: two of the three phases are one (a K set equal to 1 or the two
// sets equal, within flash_iteration::same_phase_lnk2 on the sum of squared
// logarithms, or two compositions alike); negative: trivial, or a negative
// phase that checkifcorrect does not accept.
void checksolution(const Array<double, 1>& lambda, int& trivial, int& negative);
// Normalises the compositions (positive sums only) and the fractions.
void finishflash(flash_variables::Materialbalance& result);
// The trivial flag of checksolution.
bool issolutiontrivial(const Array<double, 1>& lambda);

// ---- Free-water flash -------------------------------------------------------

// The free-water split of `fluid` (water its last component) from the start
// K-values k (nc, y/x, water last) and the start water fractions of the
// vapour, start[0], and of the liquid, start[1]. code: three_phases,
// no_hydrocarbon or no_free_water.
void solvethreephasefreewaterflash(flash_variables::Fluid& fluid, const Array<double, 1>& k,
                                   const std::array<double, 2>& start,
                                   flash_variables::Materialbalance& result, int& code);

// The free-water map G(u), nc + 1 entries, with the presence test (sets
// state.errorcode) and without it. Leave the split in state.threephasemb and
// the next pair in state.kw.
void calculatethreephasefreewaterflashfp(Array<double, 1>& g, const Array<double, 1>& u);
void calculatethreephasefreewaterflashfp2(Array<double, 1>& g, const Array<double, 1>& u);

// 0 when the entries of k straddle kwater (some but not all below it), else 2.
int checkpresenceaqueousphase(const Array<double, 1>& k, double kwater);

// Successive substitution of the free-water map from u0 (at most `passes`
// passes after the first evaluation); stops at once when an evaluation fails
// the presence test.
void threephaseflashfwssi(const Array<double, 1>& u0, double tolerance, int passes,
                          double& error, int& iterations, Array<double, 1>& u);

namespace free_water {
// Alternate secant of the free-water map without the presence test.
void threephaseflashalternatesecant(const Array<double, 1>& u0, double tolerance, double& error,
                                    int& iterations, Array<double, 1>& u);
}  // namespace free_water

// Result test of state.threephasemb: normalises x and y, sets the liquid and
// free-water fractions from the water balance, and raises code to
// no_free_water (free water the smallest fraction and negative) or
// no_hydrocarbon (liquid or vapour below the floor or NaN). A code of 2 or
// more is left alone.
void setflashresults(int& code);

}  // namespace fimres::three_phase_flash
