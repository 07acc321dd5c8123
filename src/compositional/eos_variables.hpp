// State of the first Peng-Robinson flash (module eos_variables): the
// per-unit component parameters taken once from the phase-equilibrium
// package's fluid, the mixing-rule values of the last composition evaluated,
// and the work arrays of one flash, which are sized on the first flash and
// reused by every later one. SI units inside: Pa, m3/mol, J/(mol K).
// Tests reset it with `eos_variables = {};`.
#pragma once

#include "common/array.hpp"

namespace fimres {

struct eos_variables_t {
  // Per flow unit and hydrocarbon component (every unit holds the values of
  // the package's fluid, which is built from unit 1); created by
  // eos_invariableproperties.
  Array<double, 2> lambda;     // (unit, nnoc) Peng-Robinson m-factor
  Array<double, 2> bp;         // (unit, nnoc) m3/mol, co-volume b_i
  Array<double, 3> aa_factor;  // (unit, nnoc, nnoc) Pa m6/mol2, sqrt(ac_i ac_j) (1 - k_ij)

  // Mixing rules of the last evaluation; alpha, aa and apsum are created by
  // the compositional sizing.
  Array<double, 1> alpha;  // (nnoc) alpha_i(T)
  Array<double, 2> aa;     // (nnoc, nnoc) Pa m6/mol2, sqrt(alpha_i alpha_j) a_c,ij
  Array<double, 1> apsum;  // (nnoc) Pa m6/mol2, sum_j x_j a_ij of the last composition
  double aam = 0.0;        // Pa m6/mol2, mixture attraction sum_i sum_j x_i x_j a_ij
  double bpm = 0.0;        // m3/mol, mixture co-volume sum_i x_i b_i
  double a_eos = 0.0;      // A = a_m P / (R T)^2
  double b_eos = 0.0;      // B = b_m P / (R T)

  // Work arrays of one flash, (nnoc) each.
  Array<double, 1> feed;        // feed of the flash, zeros raised and renormalised
  Array<double, 1> kvalues;     // K-values of the flash
  Array<double, 1> k_liq;       // K-values of the liquid-like trial phase
  Array<double, 1> k_vap;       // K-values of the vapour-like trial phase
  Array<double, 1> f_feed;      // bar, fugacities of the feed
  Array<double, 1> f_liq;       // bar, fugacities of the liquid
  Array<double, 1> f_vap;       // bar, fugacities of the vapour
  Array<double, 1> g;           // ln(f_V / f_L) of this iteration
  Array<double, 1> g_prev;      // the same of the previous iteration
  Array<double, 1> trial_mol;   // trial-phase mole numbers W
  Array<double, 1> trial_frac;  // trial-phase mole fractions W / S
  Array<double, 1> f_trial;     // bar, fugacities of the trial phase
  Array<double, 1> correction;  // trial-phase correction factors R
  Array<double, 1> trial_grad;  // ln W_i + ln phi_i(w) - ln z_i - ln phi_i(z) of the trial
  Array<double, 1> trial_try;   // trial mole numbers of a Newton step being tried
  Array<double, 1> trial_step;  // Newton step on 2 sqrt(W_i)
  Array<double, 2> trial_hessian;  // (nnoc, nnoc) Hessian of the tangent plane in 2 sqrt(W_i)
  Array<double, 2> phi_derivatives;  // (nnoc, nnoc) n_T d ln(phi_i)/d n_j of a split's vapour
  Array<double, 1> k_trial;  // K-values of the trial phase the split starts from
  Array<double, 1> k_other;  // K-values of the other trial, when it too found the feed unstable
  bool other_unstable = false;  // both trials found the feed unstable
  Array<double, 1> k_saved;  // K-values of the substitution while a Newton start is tried
  // The substitution's split, kept while Newton finishes it, (nnoc) each.
  Array<double, 1> x_kept;
  Array<double, 1> y_kept;
  Array<double, 1> k_kept;
  Array<double, 1> v_best;  // vapour mole numbers of the best iterate of a split's Newton finish
  // Hydrocarbon split of the dispatcher, (nnoc) each.
  Array<double, 1> x_liq;  // liquid (oil) composition
  Array<double, 1> y_vap;  // vapour (gas) composition
  Array<double, 1> z_hc;   // normalised hydrocarbon feed
};

extern eos_variables_t eos_variables;

}  // namespace fimres
