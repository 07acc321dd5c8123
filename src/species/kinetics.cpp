/*
 * Fills the matrix of phase-to-phase transfer rates of one species in one block. spc_kinetics
 * clears the matrix, walks the species' model list, sets p(1) to p(4) by each model's keyword and
 * lets the model's virtual calculatespecific add its rate at one (origin, destination) entry, so
 * models sharing a phase pair sum up. The matrix is a view, so rates land directly in the caller's
 * array. Block data such as velocities and molar masses come from shared state at sha.id, which
 * must be set beforehand. Partition coefficients take a separate path through
 * Equilibrium::getcoef.
 */
#include "species/kinetics.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/algorithms.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "species/spc_variables.hpp"

namespace fimres::kinetics {

namespace {

int length(const Array<double, 1>& a) {
  return a.allocated() ? a.size(1) : 0;
}

// y(c) over the first n points of (xt, yt) (no more than either list holds),
// end values held beyond the table.
double lookup(double c, int n, const Array<double, 1>& xt, const Array<double, 1>& yt) {
  // An unallocated list counts as length 0, so an oversized n cannot read past a table and a
  // missing table yields 0.
  n = std::min({n, length(xt), length(yt)});
  if (n <= 0) return 0.0;
  if (n == 1) return yt(1);
  int idx = 0;
  double y = 0.0;
  linear_interpolation(c, n, xt, yt, 0, idx, y);
  return y;
}

}  // namespace

// Const yet returning a writable reference: the view does not own the elements, so laws can write
// through a const PhaseMatrix.
double& PhaseMatrix::operator()(int o, int d) const {
#ifdef FIMRES_CHECK_BOUNDS
  if (o < 1 || o > n || d < 1 || d > n) {
    throw std::out_of_range("phase pair (" + std::to_string(o) + ", " + std::to_string(d) +
                            ") outside a transfer matrix of " + std::to_string(n) + " phases");
  }
#endif
  return data[(o - 1) * row_stride + (d - 1) * col_stride];
}

PhaseMatrix phase_matrix(Array<double, 2>& q) {
  return PhaseMatrix{q.data(), q.size(1), 1, q.size(1)};
}

PhaseMatrix species_matrix(Array<double, 3>& a, int s) {
  const std::ptrdiff_t ns = a.size(1);
  // The species index varies fastest, so neighbouring origins lie ns elements apart. With 3
  // species and 4 phases the strides are 3 and 12, which puts q(2, 3) 3 + 24 = 27 elements after
  // a(s, 1, 1).
  return PhaseMatrix{&a(s, 1, 1), a.size(2), ns, ns * a.size(2)};
}

PhaseMatrix species_matrix(Array<double, 5>& a, int s, int cell) {
  const std::ptrdiff_t ns = a.size(1);
  return PhaseMatrix{&a(s, 1, 1, cell, 1), a.size(2), ns, ns * a.size(2)};
}

// ---- Transfer laws ---------------------------------------------------------

void Kinetic::calculatespecific(const StridedView&, const Parameters&, const StridedView&,
                                const PhaseMatrix&) const {}

// Site1, Site2 and Equilibrium inherit this, so a caller must initialise a and k itself.
void Kinetic::getmodelspecifier(double, double&, double*) const {}

void Kincoef::calculatespecific(const StridedView& x, const Parameters& p, const StridedView& den,
                                const PhaseMatrix& q) const {
  const int o = origin_phase;
  const int d = destiny_phase;
  if (den(o) > 0.0 && den(d) > 0.0) {
    // Amount per mole of origin phase, divided by the molar mass in p(1): x = 6, den = 3 and p(1)
    // = 2 give c = 1.
    const double c = x(o) / p(1) / den(o);
    double a = 0.0;
    getmodelspecifier(c, a, nullptr);
    q(o, d) += a * x(o);
  }
}

void Kincoef::getmodelspecifier(double c, double& a, double* /*k*/) const {
  a = variable == 0 ? ks(1) : lookup(c, n_points, xs, ks);
}

// A site on a rock that has no volume (a capacity or rock fraction of 0)
// takes nothing up.
void Site1::calculatespecific(const StridedView& x, const Parameters& p, const StridedView&,
                              const PhaseMatrix& q) const {
  const int o = origin_phase;
  const int d = destiny_phase;
  // With s1max = 10 and p(3) = 0.8 the capacity is 8; at x(d) = 6 a quarter of kir · x(o) is still
  // taken up.
  const double capacity = s1max * p(3);
  if (capacity == 0.0) return;
  q(o, d) += (1.0 - x(d) / capacity) * kir * x(o);
}

void Site2::calculatespecific(const StridedView& x, const Parameters& p, const StridedView&,
                              const PhaseMatrix& q) const {
  const int o = origin_phase;
  const int d = destiny_phase;
  const double capacity = s2max * p(3);
  double adsorption = 0.0;
  if (capacity != 0.0) adsorption = (1.0 - x(d) / capacity) * kra * x(o);
  // Desorption stays outside the capacity test, so it acts even where adsorption is zero.
  q(o, d) += adsorption - krd * p(2) * x(d);
}

void First_order::calculatespecific(const StridedView& x, const Parameters& p,
                                    const StridedView& den, const PhaseMatrix& q) const {
  const int o = origin_phase;
  const int d = destiny_phase;
  if (den(o) > 0.0 && x(o) > 0.0) {
    const double c = x(o) / p(1) / den(o);
    double a = 0.0;
    double k = 0.0;
    getmodelspecifier(c, a, &k);
    if (den(d) > 0.0) {
      const double target = den(d) * a * p(2);
      // One-sided: den(d) = 2, a = 0.5 and p(2) = 3 give a target of 3, so x(d) = 1 with k = 0.1
      // adds 0.2, while x(d) = 3 or more adds nothing.
      if (x(d) < target) q(o, d) += (target - x(d)) * k;
    }
  }
}

void First_order::getmodelspecifier(double c, double& a, double* k) const {
  if (k != nullptr) *k = lookup(c, n_points, xs, ks);
  a = lookup(c, n_points, xs, xsmeq);
}

void Deposit::calculatespecific(const StridedView& x, const Parameters& p, const StridedView&,
                                const PhaseMatrix& q) const {
  const int o = origin_phase;
  const int d = destiny_phase;
  q(o, d) += alfa * p(1) * x(o) + gamma * p(3) * x(o);
  // The rate starts from zero at vcri, so crossing the threshold causes no jump.
  if (p(4) > vcri) q(o, d) += beta * p(2) * (p(4) - vcri) * x(o);
}

void Deposit::getmodelspecifier(double, double&, double* k) const {
  if (k != nullptr) *k = 0.0;
}

double Equilibrium::getcoef(double p, double T) const {
  const int np = n_pressures;
  const int nt = n_temperatures;
  if (nt > 1) {
    // With a single pressure the lookup runs along the temperatures alone.
    return algorithms::bilinear_interpolation(p, T, contiguous_view(ref_pressure.storage()),
                                              contiguous_view(ref_temperature.storage()),
                                              coefficients);
  }
  if (np > 1) {
    // The pressure index varies fastest, so the first temperature's column is contiguous and needs
    // stride 1.
    const StridedView first_column{&coefficients(1, 1), np, 1};
    int idx = 0;
    double y = 0.0;
    linear_interpolation(p, np, contiguous_view(ref_pressure.storage()), first_column, 0, idx, y);
    return y;
  }
  return coefficients(1, 1);
}

// ---- The transfer matrix of one species in one block -----------------------

void spc_kinetics(int i, const StridedView& x, const StridedView& den, double phi,
                  const StridedView& s, const StridedView& /*spare*/, const PhaseMatrix& q,
                  int mode) {
  // Cleared before the early returns, so a skipped species cannot keep rates from a previously
  // evaluated block.
  for (int d = 1; d <= q.n; ++d) {
    for (int o = 1; o <= q.n; ++o) q(o, d) = 0.0;
  }
  if (numerical_control.sequentialspecie(i) != mode) return;
  if (!state.spcallmodels.allocated()) return;

  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const int id = sha.id;
  const int nfp = cmp.numfluidphases;
  // Saturation of phase j; the rock has none.
  auto sat = [&s](int j) { return j <= s.size ? s(j) : 0.0; };
  // Molar mass of phase j, the rock's taken as rock_molar_mass.
  auto molar_mass = [&](int j) { return j > nfp ? rock_molar_mass : cmp.phase_mw_k(j, id); };

  // Values carry over from one model to the next, so a new keyword branch must set each p its law
  // reads.
  Parameters p;  // 1.0 each, once per call: a law reads only what its keyword sets
  const Allmodels& list = state.spcallmodels(i);
  for (int m = 1; m <= list.count; ++m) {
    const Kinetic* model = list.models(m).model.get();
    if (model == nullptr) continue;
    const int o = model->origin_phase;
    const int d = model->destiny_phase;
    const std::string& key = model->model;
    if (keyword_is(key, "DEPOSIT")) {
      if (o <= nfp) {
        // Out of a fluid: deposition, and plugging at the interstitial speed
        // (none where the phase fills no pore space).
        const double pore = sat(o) * phi;
        p(1) = 1.0;
        p(2) = 0.0;
        // Darcy velocity over the phase-filled pore fraction: 0.02 with saturation 0.5 and
        // porosity 0.2 gives 0.02 / 0.1 = 0.2.
        p(3) = pore != 0.0 ? cmp.darcy_velocity(o, id) / pore : 0.0;
        p(4) = cmp.mean_velocity(o, id);
      } else {
        // Off the rock: entrainment by the destination's flow.
        p(1) = 0.0;
        // With p(1) and p(3) at zero, only the entrainment term of the law remains.
        p(2) = 1.0;
        p(3) = 0.0;
        p(4) = d <= nfp ? cmp.mean_velocity(d, id) : 0.0;
      }
    } else if (keyword_is(key, "FIRST_ORDER")) {
      p(1) = molar_mass(o);
      p(2) = molar_mass(d);
      p(3) = 1.0;
    } else if (keyword_is(key, "KINCOEF")) {
      p(1) = molar_mass(o);
    } else if (keyword_is(key, "SITE1")) {
      p(1) = 1.0;
      p(2) = 1.0;
      // Rock fraction of the block, which scales a capacity given per rock volume; it uses the
      // stored sha.fib, not the phi argument.
      p(3) = 1.0 - sha.fib(id);
    } else if (keyword_is(key, "SITE2")) {
      // Desorption in proportion to the origin's share of the liquids.
      const double liquids = sat(1) + sat(3);
      p(1) = 1.0;
      // Saturations of 0.3 in phase 1 and 0.5 in phase 3 give origin 3 a share of 0.625; with
      // neither present, desorption is off.
      p(2) = liquids != 0.0 ? sat(o) / liquids : 0.0;
      p(3) = 1.0 - sha.fib(id);
    } else {
      // Ones are neutral as factors and divisors, and overwrite what an earlier model left.
      p(1) = 1.0;
      p(2) = 1.0;
      p(3) = 1.0;
      p(4) = 1.0;
    }
    // The object's class selects the law while its keyword selected p, so the two must match.
    model->calculatespecific(x, p, den, q);
  }
}

}  // namespace fimres::kinetics
