// Three-phase material balance of the package (module material_balance_3p):
// the fractions beta1, beta2 of the phases of K-value sets 1 and 2 (each
// relative to a reference phase) that satisfy both Rachford-Rice equations
// F_j = sum z_i k_ij / D_i = 0, k_ij = K_j(i) - 1, D_i = 1 + beta1 k_i1 +
// beta2 k_i2, by a three-stage Newton-type iteration (half step, Newton step
// with the Jacobian at the half step, corrector reusing both Jacobians).
// The constant sums z k and z k k are formed once per solve in the package's
// work arrays (flash_variables::k_1, k_1_z, aux1, aux2, den): one solve at a
// time. No bounds are put on the fractions; the caller judges them.
#pragma once

#include <array>

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres::material_balance_3p {

// Solves for feed z with K (nc, 2) from the start fractions beta0 (not
// changed). mb.x is the reference phase, mb.y the phase of K1, mb.w that of
// K2; mb.beta = (beta1, beta2, 1 - beta1 - beta2); mb.converged tells whether
// the residual or the step fell below 1e-10 within 20 iterations.
void solvethreephasematerialbalance(const Array<double, 1>& z, const Array<double, 2>& k,
                                    const std::array<double, 2>& beta0,
                                    flash_variables::Materialbalance& mb);

// The iteration on the filled work arrays: the fractions, the last
// convergence measure and the iteration count.
void solvematerialbalanceqing(const std::array<double, 2>& beta0, double& error,
                              int& iterations, std::array<double, 2>& beta);

// The two residuals at beta (leaves 1/D in flash_variables::den).
void calculaterachfordrice3p(std::array<double, 2>& f, const std::array<double, 2>& beta);
// The inverse of the 2 x 2 Jacobian at beta, row-major (zero when singular);
// leaves 1/D^2 in flash_variables::den.
void calculate3pjacobian(std::array<double, 4>& jinv, const std::array<double, 2>& beta);

}  // namespace fimres::material_balance_3p
