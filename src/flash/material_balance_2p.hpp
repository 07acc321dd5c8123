// Two-phase material balance of the package (module material_balance_2p):
// the Rachford-Rice equation sum z_i (K_i - o1)/(o2 + beta (K_i - o1)) = 0
// for the fraction beta of the phase whose composition is K times the
// other's, solved in the variable a = (beta - c1)/(cn - beta) that maps the
// window between the two poles nearest the root onto 0 < a < infinity
// (c_i = o2/(o1 - K_i), K sorted decreasing), by Newton steps on a convex
// form of G(a) = a sum z_i/D_i and a Steffensen step where G' is not
// positive. The pair (1, 1) is the ordinary Rachford-Rice equation. Beside
// it the free-water lever rule, a balance of water alone.
//
// The solvers keep their state here and in the package's work arrays
// (flash_variables::dparam, den), refilled by every solve: one solve at a
// time.
#pragma once

#include <array>

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres::material_balance_2p {

struct material_balance_2p_t {
  int n = 0;                                      // components of the problem
  const Array<double, 1>* composition = nullptr;  // feed sorted by decreasing K, while solving
  double nlf = 0.0;                               // G at the last tested iterate
  double nldf = 0.0;                              // G' there
  // Work copies, sized when n changes: sorted feed and K, poles, the sort
  // permutation and the feed fractions above 1e-8.
  Array<double, 1> zsorted, ksorted, poles, zp;
  Array<int, 1> order;
};

extern material_balance_2p_t state;

// beta of the two-phase balance of feed z (n >= 1 entries) with K-values k
// and the pair (o1, o2); z and k are not changed. No K above 1 gives 0.
double solveconvex(const Array<double, 1>& z, const Array<double, 1>& k,
                   const std::array<double, 2>& pair);

// Lever rule of a phase of pure water (fraction beta) against a phase holding
// water at flash_variables::watermolefractionforfw, which is then refreshed
// from the water K-value. Water is component flash_variables::nc; the pair
// is not read.
double solvefreewater(const Array<double, 1>& z, const Array<double, 1>& k,
                      const std::array<double, 2>& pair);

// The pieces of the convex solver; solveconvex sets n, the sorted feed and
// dparam before any of them runs.
// 1/D_i at a, D_i = (d_i + 1) a + d_i, into `out` (D below tiny becomes tiny).
void denominator(double a, Array<double, 1>& out);
// G(a); leaves 1/D(a) in flash_variables::den.
double calculatenlf(double a);
// G' at the a of the last calculatenlf.
double calculatenldf();
// Newton / Steffensen iteration from a0 (at most 100 steps); record.x is the
// solution, record.converged whether |G| fell below 1e-10 of the sum of
// its terms' magnitudes (of 1 where that sum is above 1, of 1e-6 where it
// is below 1e-6).
void solvenlfunctions(iteration::Singlesolver& record, double a0);

}  // namespace fimres::material_balance_2p
