// The first Peng-Robinson flash: splits a hydrocarbon mixture into a liquid
// (oil) and a vapour (gas) phase. A flash is Wilson K-values, a tangent-plane
// stability test with a liquid-like and a vapour-like trial phase, and, for an
// unstable feed, successive substitution on the K-values with an adaptive step
// factor; each step solves the Rachford-Rice equation and the cubic of both
// phases, the root chosen by Gibbs energy. Water never enters it.
//
// Pressures are in bar at the interfaces and in Pa inside the mixing rules;
// compositions have nnoc entries. The work arrays live in eos_variables, so a
// flash allocates nothing once the first one has sized them.
#pragma once

#include "common/array.hpp"

namespace fimres {

// Kind of a trial phase, and the root a cubic was solved for.
enum class Phaselike { liquid, vapour };

// Start-up, once per run: sets the phase-equilibrium package's fluid up and
// copies its m-factors, co-volumes (m3/mol) and cross attraction parameters
// (Pa m6/mol2) into lambda, bp and aa_factor for every flow unit. A second
// call stops the run.
void eos_invariableproperties();

// Mixing rules for composition x at t (K) and p (bar): writes alpha and aa of
// eos_variables, and b_m, B, A, a_m and apsum.
void eos_parameters(int unit, double t, double p, const Array<double, 1>& x, double& bm, double& b,
                    double& a, double& am, Array<double, 1>& apsum);

// The mixing rules, then the compressibility factor z of the cubic, the root
// chosen by Gibbs energy (`root` tells which).
void z_compressibility(int unit, double t, double p, const Array<double, 1>& x, double& z,
                       Phaselike& root, double& bm, double& b, double& a, double& am,
                       Array<double, 1>& apsum);

// Root of Z^3 + c2 Z^2 + c1 Z + c0 = 0: the single real root, or of two or
// three real roots the one of lower Gibbs energy. `root` is left unchanged
// when there is one real root.
void z_root_selection(double c2, double c1, double c0, double a, double b, double& z,
                      Phaselike& root);

// Component fugacities f (bar; sized to nnoc) of composition x with
// compressibility factor z at p (bar), from the mixing-rule values of x.
void fugacities(int unit, const Array<double, 1>& x, double z, double p, Array<double, 1>& f,
                double bm, double b, double a, double am, const Array<double, 1>& apsum);

// Wilson K-values at t (K) and p (bar), into k (sized to nnoc).
void wilson_ki_correlation(int unit, double t, double p, Array<double, 1>& k);

// Vapour mole fraction v solving the Rachford-Rice equation for feed z and
// K-values k: Newton from a start inside the poles, bisection on [0, 1]
// where Newton fails. A feed that has no root in [0, 1] gets the end its
// K-values point to (0 all liquid, 1 all vapour).
void vapor_fraction(const Array<double, 1>& z, const Array<double, 1>& k, double& v);

// Successive substitution for one trial phase of feed z (fugacities fz) at
// t (K), p (bar); k (in and out) are the trial's K-values. s is the sum of
// the trial mole numbers; `trivial` is true when the trial went to the feed.
// Returns false when the iteration cap was reached without convergence: the
// trial then counts as finding no second phase.
bool phase_like(int unit, Phaselike kind, Array<double, 1>& k, const Array<double, 1>& z,
                const Array<double, 1>& fz, double t, double p, double& s, bool& trivial);

// Tangent-plane stability test of feed z at t (K), p (bar), from the
// K-values k (in; out: those of the trial to continue from). A stable feed
// gets its phase named by the pseudo-critical temperature (liquid at or below
// it): l (1 or 0), zl = zv = the feed's Z and x = y = z. x and y are sized
// to nnoc. Returns false when a trial phase did not converge.
bool stability_test(int unit, double t, double p, const Array<double, 1>& z, double& l, double& zl,
                    double& zv, Array<double, 1>& x, Array<double, 1>& y, Array<double, 1>& k,
                    bool& stable);

// The flash of hydrocarbon feed z at p (bar), t (K): liquid composition x,
// vapour composition y (both sized to nnoc), liquid mole fraction l, and the
// liquid and vapour compressibility factors in z_phase(1) and z_phase(2).
// Returns false when the stability test or the fugacity iteration stopped
// at its limit; the last iterate is returned then.
bool pengrobinson(int unit, double p, double t, const Array<double, 1>& z, Array<double, 1>& x,
                  Array<double, 1>& y, double& l, Array<double, 1>& z_phase);

// Real cube root with the single-precision exponent 1/3 of the cubic solver.
double cubr(double x);

}  // namespace fimres
