// The package's two-parameter cubic equation of state (module eos): mixture
// parameters by the one-fluid mixing rules, the cubic in Z, its real roots,
// the choice of the root with the lower Gibbs energy and the logarithms of
// the fugacity coefficients there. Peng-Robinson and SRK differ only in the
// constants the fluid set-up stored (delta1, delta2, OmegaA, OmegaB, m).
//
// The evaluation reads the fluid's state, parameters, eos constants and
// composition-independent properties, so the caller brings the properties to
// the fluid's state (flash_variables::updatefluidstate) first. No volume
// shift is applied here. The module buffers below and flash_variables::aij_z
// carry values from one step of an evaluation to the next and are
// overwritten by the next one: one evaluation at a time.
//
// Module sorting: the shell sort that orders the roots (and the K-values of
// the two-phase material balance).
#pragma once

#include <array>
#include <span>

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres {

namespace eos {

// Buffers of one evaluation (nothing outside this module reads them).
struct eos_t {
  std::array<double, 2> ab{};     // (a, b) of the mixture: bar L2/mol2, L/mol
  double a_mix = 0.0;             // A = a P / (R T)^2
  double b_mix = 0.0;             // B = b P / (R T)
  std::array<double, 3> z_mix{};  // candidate roots: 1 vapour-like, 2 liquid-like
  const Array<double, 1>* composition = nullptr;  // the composition under evaluation
  Array<double, 2> lnphi;                         // (nc, 2) ln phi at the candidate roots
};

extern eos_t state;

// Compressibility factor of the root with the lower Gibbs energy, A, B and
// ln phi_i there, for the mole fractions x (1..nc) at the fluid's state.
// result.lnphi is sized to nc when it has another size.
void cubiceos(const flash_variables::Fluid& fluid, const Array<double, 1>& x,
              flash_variables::Eosresults& result);

// (a, b) of the composition x by the mixing rules; fills flash_variables::aij_z.
void calculateattractionandrepulsiveparameters(std::array<double, 2>& ab,
                                               const flash_variables::Fluid& fluid,
                                               const Array<double, 1>& x);

// c(1..4) of Z^3 + c2 Z^2 + c3 Z + c4 from p = (A, B, delta1, delta2); held
// 0-based (c[0] = 1).
void constructcubicpolynomial(std::array<double, 4>& c, const std::array<double, 4>& p);

// The real roots of the cubic c, in decreasing order; `three_roots` is 1 when
// all three are real, else 0 and roots = (root, 0, 0).
void findrootsz(const std::array<double, 4>& c, std::array<double, 3>& roots, int& three_roots);

// ln phi_i (i = 1..nc) at the first nroots candidate roots of state.z_mix,
// into the columns of lnphi (nc, 2). Floors the mixture a at tiny.
void calculatefugacitycoeffcient(Array<double, 2>& lnphi, const flash_variables::Fluid& fluid,
                                 int nroots);

// 2 (the liquid-like root) when the composition under evaluation has the
// lower Gibbs energy there, else 1 (ties and NaN give 1).
int selectcorrectcompressibilityfactor(const Array<double, 2>& lnphi);

}  // namespace eos

namespace sorting {

// Sorts a into decreasing order in place; idx(k) is the position (from 1)
// that the k-th sorted entry had before the sort. Only a strictly smaller
// entry moves right, so equal neighbours keep their order.
void shellsort(std::span<double> a, std::span<int> idx);
void shellsort(Array<double, 1>& a, Array<int, 1>& idx);

}  // namespace sorting

}  // namespace fimres
