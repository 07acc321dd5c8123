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
// t (K), p (bar), finished by Newton on the tangent-plane distance tm where
// substitution slows or leaves the phase state in doubt; k (in and out) are
// the trial's K-values. s is the sum of the trial mole numbers (after
// Newton 1 - tm, their sum at the stationary point); `trivial` is true when
// the trial went to the feed (sum (ln K)^2 below 1e-8 at convergence, or
// below 1e-6 on the way). Returns false when the iteration cap was reached
// without convergence: the trial then counts as finding no second phase.
bool phase_like(int unit, Phaselike kind, Array<double, 1>& k, const Array<double, 1>& z,
                const Array<double, 1>& fz, double t, double p, double& s, bool& trivial);

// Tangent-plane stability test of feed z at t (K), p (bar), from the
// K-values k (in; out: those of the trial of the lower tangent-plane distance
// that found the feed unstable; when both trials did, the other's go to
// eos_variables k_other, and other_unstable is set). The
// feed is unstable when a trial other than the trivial one sums above
// 1 + 1e-8 (a tangent-plane distance below -1e-8). A stable feed
// gets its phase named by the pseudo-critical temperature (liquid at or below
// it): l (1 or 0), zl = zv = the feed's Z and x = y = z. x and y are sized
// to nnoc. Returns false when a trial phase did not converge.
bool stability_test(int unit, double t, double p, const Array<double, 1>& z, double& l, double& zl,
                    double& zv, Array<double, 1>& x, Array<double, 1>& y, Array<double, 1>& k,
                    bool& stable);

// The flash of hydrocarbon feed z at p (bar), t (K): liquid composition x,
// vapour composition y (both sized to nnoc), liquid mole fraction l, and the
// liquid and vapour compressibility factors in z_phase(1) and z_phase(2).
// An unstable feed is split from the trial of the lower tangent-plane
// distance, and from the other unstable trial where that finds no split. A
// two-phase answer is a true split: converged (Newton's finish of the
// substitution, or the substitution's own split where Newton fails, never
// Newton's last iterate), its phases apart (DECISIONS 33) and its Gibbs
// energy below the feed's as one phase by a margin. Where no start gives
// one, the feed is answered as one phase, named as a stable feed is.
// Returns false when the stability test or a start's fugacity iteration
// stopped at its limit.
bool pengrobinson(int unit, double p, double t, const Array<double, 1>& z, Array<double, 1>& x,
                  Array<double, 1>& y, double& l, Array<double, 1>& z_phase);

// Real cube root with the single-precision exponent 1/3 of the cubic solver.
double cubr(double x);


// ---- Phase enthalpies of the thermal model ("ISTH" requests) ----------------
//
// Phase molar enthalpies of a mixture that the first Peng-Robinson package
// has split into phases: ideal-gas enthalpy from the heat-capacity
// polynomial plus the Peng-Robinson departure for the hydrocarbons of oil and
// gas, and the saturated water and steam table for water (the water phase is
// liquid at the temperature below its boiling point at the pressure and takes
// up its latent heat as it reaches it, htm_water_phase_enthalpy; water
// dissolved in oil carries the saturated liquid enthalpy, water in gas the
// steam enthalpy). The reference state is
// the ideal gas at 0 K for the hydrocarbons and the table's for water.
//
// Phases 1 oil, 2 gas, 3 water; components 1..nnoc hydrocarbons, nnoc + 1
// water. Enthalpies in J/mol, pressures in bar, temperatures in K.

// How the hydrocarbon enthalpies of oil and gas are formed: "EoS" (ideal gas
// plus the equation-of-state departure, the route every flash takes) or
// "GAS_BASE" (liquid = ideal gas minus the vaporisation enthalpy of
// enthalpy_vap, no departure terms).
enum class EnthalpyMethod { eos, gas_base };

// Phase molar enthalpies h (numfluidphases entries; phases 1..3 written) of
// flow unit `unit` at p, t from the flash results: compositions x
// ((nnoc + 1) x numfluidphases, water included), phase fractions beta (not
// read) and compressibility factors z_phase. A phase without hydrocarbons
// has no hydrocarbon part: its enthalpy is its water fraction times the
// water enthalpy. Needs the steam table (htm_steam_properties_initialization).
void enthalpy(int unit, double p, double t, const Array<double, 2>& x,
              const Array<double, 1>& beta, const Array<double, 1>& z_phase, Array<double, 1>& h,
              EnthalpyMethod method = EnthalpyMethod::eos);

// Ideal-gas molar enthalpy of every hydrocarbon at t from 0 K, the integral
// of cp1 + cp2 T + cp3 T^2 + cp4 T^3 + cp5 T^4 of the flow unit, written
// for the oil (column 1) and the gas (column 2) alike: h_ig (nnoc, 2).
void enthalpy_gideal(int unit, double t, Array<double, 2>& h_ig);

// Residual (departure) molar enthalpy of oil (h_res(1)) and gas (h_res(2))
// at p, t for the hydrocarbon part of their compositions in x, with their
// compressibility factors z_phase(1), z_phase(2):
//   H_res = R T [(Z - 1) + A / (2 sqrt2 B) D ln((Z + (1 - sqrt2) B) / (Z + (1 + sqrt2) B))],
// A and B of the mixing rules and D = sum x'_c (kappa_c + 1) / sqrt(alpha_c)
// weighted by mole fraction (for one component 1 - T alpha'/alpha exactly).
// A phase without hydrocarbons gets 0. Overwrites alpha and aa of eos_variables.
void enthalpy_res(int unit, double p, double t, const Array<double, 2>& x,
                  const Array<double, 1>& z_phase, Array<double, 1>& h_res);

// Hydrocarbon enthalpies of oil (h(1)) and gas (h(2)): the ideal-gas
// enthalpies mixed by the phase's normalised hydrocarbon composition, plus
// the departure; 0 for a phase without hydrocarbons.
void enthalpy_phases(const Array<double, 2>& h_ig, const Array<double, 2>& x,
                     const Array<double, 1>& h_res, Array<double, 1>& h);

// Vaporisation enthalpy (J/mol) of every hydrocarbon of the flow unit at t
// (dh_v, nnoc entries): a boiling-point estimate from the critical data,
// carried to t by the Watson law with exponent 0.375; 0 at or above Tc.
void enthalpy_vap(int unit, double t, Array<double, 1>& dh_v);

}  // namespace fimres
