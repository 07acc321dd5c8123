#include "flash/phase_properties.hpp"

#include <array>
#include <cmath>
#include <iostream>

#include "flash/cubic_eos.hpp"
#include "flash/water_saturation.hpp"

namespace fimres::phase_properties {

namespace {

using flash_variables::Eosresults;
using flash_variables::Fluid;
using flash_variables::Flashresults;

constexpr double water_mw = 18.015;      // g/mol
constexpr double water_mw_band = 0.1;    // relative

// Working values of one identification (kept to spare allocations).
struct Work {
  std::array<Eosresults, 3> eos;
  Array<double, 1> column, t;
};
Work work;

void size_to(Array<double, 1>& a, int n) {
  if (!a.allocated() || a.size(1) != n) a.allocate(n);
}

// Index (0-based) of the extreme molar mass among the phases `eligible`;
// the lowest index wins ties; -1 when none is eligible.
template <class Better>
int pick(const std::array<double, 3>& mw, const std::array<bool, 3>& eligible, Better better) {
  int chosen = -1;
  for (int p = 0; p < 3; ++p) {
    if (!eligible[p]) continue;
    if (chosen < 0 || better(mw[p], mw[chosen])) chosen = p;
  }
  return chosen;
}

bool lighter(double a, double b) { return a < b; }
bool heavier(double a, double b) { return a > b; }

// The phase for the vapour slot among the hydrocarbon phases: the least
// dense by mass (molar mass over Z, all phases being at the same pressure and
// temperature). The liquid-like test and the molar masses decide the labels
// of distinct phases; near a critical point both phases test alike, and the
// flash's own column order would then put the denser phase in the vapour slot
// at one pressure and the lighter at the next, so saturations and relative
// permeabilities would jump between Newton iterations. v (1-based) stays when
// it is water-rich or already the least dense; phases that are water-rich,
// absent (fraction not positive) or not evaluated do not compete.
int least_dense(int v, int nphases, const std::array<double, 3>& mw,
                const std::array<bool, 3>& water, const std::array<Eosresults, 3>& eos,
                const Flashresults& result) {
  auto density = [&](int p) { return mw[p - 1] / eos[p - 1].z; };
  auto competes = [&](int p) {
    return p <= nphases && !water[p - 1] && result.beta(p) > 0.0 && mw[p - 1] > 0.0 &&
           eos[p - 1].z > 0.0;
  };
  if (!competes(v)) return v;
  int best = v;
  for (int p = 1; p <= nphases; ++p) {
    if (competes(p) && density(p) < density(best)) best = p;
  }
  return best;
}

}  // namespace

bool iswaterlike(double mw) {
  if (flash_variables::state.includewater == 0) return false;
  return std::abs(mw - water_mw) / water_mw < water_mw_band;
}

// Pi = V [(d2P/dT dV)/(dP/dT)_V - (d2P/dV2)/(dP/dV)_T] of the cubic
// P = RT/(V - b) - a/((V + d1 b)(V + d2 b)) on the phase's own root. It
// follows the root the equation of state chose, so a water-rich phase is
// steam exactly where the flash found it steam.
double identificationparameter(const Fluid& fluid, const Array<double, 1>& x, const Eosresults& e) {
  const int nc = x.size(1);
  const double r = fluid.parameters.r;
  const double t = fluid.state.temperature;
  const double p = fluid.state.pressure;
  const double rt = r * t;
  const double a = e.amix * rt * rt / p;
  const double b = e.bmix * rt / p;
  const double v = e.z * rt / p;
  const auto& prop = fluid.properties;
  const auto& factor = fluid.parameters.dalphafactor;
  // da/dT of the mixture: d(a_ij)/dT = a_ij (alpha_i'/alpha_i + alpha_j'/alpha_j) / 2.
  double da = 0.0;
  for (int i = 1; i <= nc; ++i) {
    const double ri = factor(i) / std::sqrt(prop.alpha(i) * t);
    for (int j = 1; j <= nc; ++j) {
      const double rj = factor(j) / std::sqrt(prop.alpha(j) * t);
      da += 0.5 * x(i) * x(j) * prop.aij(j, i) * (ri + rj);
    }
  }
  const double d1 = fluid.eos.delta1;
  const double d2 = fluid.eos.delta2;
  const double d = (v + d1 * b) * (v + d2 * b);
  const double dd = 2.0 * v + (d1 + d2) * b;
  const double free = v - b;
  const double dp_dv = -rt / (free * free) + a * dd / (d * d);
  const double d2p_dv2 =
      2.0 * rt / (free * free * free) + a * (2.0 * d - 2.0 * dd * dd) / (d * d * d);
  const double dp_dt = r / free - da / d;
  const double d2p_dtdv = -r / (free * free) + da * dd / (d * d);
  return v * (d2p_dtdv / dp_dt - d2p_dv2 / dp_dv);
}

bool determinephasestate(const Array<double, 1>& z, const Array<double, 1>& t) {
  double sum = 0.0;
  for (int i = 1; i <= z.size(1); ++i) sum += z(i) * t(i) / (1.0 + 0.5 * t(i));
  return sum < 0.0;
}

void shiftcompressibilityfactor(const Fluid& fluid, const Array<double, 1>& x, double& z) {
  double c = 0.0;
  for (int i = 1; i <= x.size(1); ++i) c += x(i) * fluid.properties.vshift(i);
  z -= fluid.state.pressure / (fluid.parameters.r * fluid.state.temperature) * c;
}

void assignphaseresults(const Fluid& fluid, const Array<double, 1>& x, double beta, double mw,
                        bool shifted, const Eosresults& eos, flash_variables::Phaseresults& out) {
  out.z = eos.z;
  if (shifted) shiftcompressibilityfactor(fluid, x, out.z);
  out.beta = beta;
  out.mw = mw;
  out.enthalpy = 0.0;
  out.shifted = shifted;
  out.x = x;
  out.eos = eos;
}

void setflashresults(const Fluid& fluid, Flashresults& result) {
  const int nc = result.x.size(1);
  const int nphases = result.nphases;
  const auto& mwc = fluid.parameters.mw;
  size_to(work.column, nc);
  size_to(work.t, nc);

  // Normalise the columns.
  for (int p = 1; p <= 3; ++p) {
    double s = 0.0;
    for (int i = 1; i <= nc; ++i) s += result.x(i, p);
    if (s > 0.0) {
      for (int i = 1; i <= nc; ++i) result.x(i, p) /= s;
    }
  }

  // Molar mass, equation of state, water-rich and liquid-like flags.
  std::array<double, 3> mw{0.0, 0.0, 0.0};
  std::array<bool, 3> water{false, false, false};
  std::array<bool, 3> liquid{false, false, false};
  const double t_water = flash::calculatesaturationpressure(
                             fluid.state.temperature, flash_variables::waterantoinecoefficients) /
                             fluid.state.pressure -
                         1.0;
  for (int p = 1; p <= 3; ++p) {
    Eosresults& e = work.eos[p - 1];
    if (p > nphases) {
      e.z = e.amix = e.bmix = 0.0;
      e.lnphi.deallocate();
      continue;
    }
    for (int i = 1; i <= nc; ++i) {
      work.column(i) = result.x(i, p);
      mw[p - 1] += mwc(i) * result.x(i, p);
    }
    eos::cubiceos(fluid, work.column, e);
    water[p - 1] = iswaterlike(mw[p - 1]);
    for (int i = 1; i <= nc; ++i) work.t(i) = fluid.properties.kwilson(i) - 1.0;
    if (water[p - 1]) work.t(nc) = t_water;
    liquid[p - 1] = determinephasestate(work.column, work.t);
    // A phase mostly of water is liquid or steam as its root of the cubic
    // says. The Wilson K-values call steam carrying a little oil a liquid,
    // and the vapour-pressure correlation lies a kelvin off the equation of
    // state's own boiling point; either put the steam in a liquid slot,
    // with a liquid's relative permeability, while the flash priced it as
    // steam.
    if (flash_variables::state.includewater != 0 && result.x(nc, p) > 0.5) {
      const double pi = identificationparameter(fluid, work.column, e);
      if (std::isfinite(pi)) liquid[p - 1] = pi > 1.0;
    }
  }

  auto assign = [&](int slot, int p, bool shifted) {
    for (int i = 1; i <= nc; ++i) work.column(i) = result.x(i, p);
    assignphaseresults(fluid, work.column, result.beta(p), mw[p - 1], shifted, work.eos[p - 1],
                       result.phase(slot));
  };

  if (nphases == 1) {
    if (liquid[0]) {
      assign(first_liquid_slot, 1, true);
    } else {
      assign(vapour_slot, 1, false);
    }
    return;
  }

  const std::array<bool, 3> all{true, true, true};
  if (liquid[0] && liquid[1] && liquid[2]) {
    // Three liquid-like phases: the lightest hydrocarbon-like one is the
    // vapour; when every one is water-rich, the heaviest (as with two).
    const std::array<bool, 3> not_water{!water[0], !water[1], !water[2]};
    const int p = not_water[0] || not_water[1] || not_water[2] ? pick(mw, not_water, lighter)
                                                               : pick(mw, all, heavier);
    liquid[static_cast<std::size_t>(p)] = false;
  }
  if (nphases == 2) {
    const int nl = int(liquid[0]) + int(liquid[1]) + int(liquid[2]);
    const int nw = int(water[0]) + int(water[1]) + int(water[2]);
    if (nl == 0 && nw > 0) {
      for (int p = 0; p < 3; ++p) liquid[p] = liquid[p] || water[p];
    } else if (nl == 2 && nw == 2) {
      std::cout << " Two aqueous phases" << std::endl;
      liquid[static_cast<std::size_t>(pick(mw, water, heavier))] = false;
    } else if (nl == 2 && nw == 0) {
      const std::array<bool, 3> present{mw[0] > 0.0, mw[1] > 0.0, mw[2] > 0.0};
      liquid[static_cast<std::size_t>(pick(mw, present, lighter))] = false;
    }
  }

  // Slot 1 takes the first vapour-like phase, slots 2 and 3 the other two in
  // order.
  int v = 1;
  while (v <= 3 && liquid[static_cast<std::size_t>(v - 1)]) ++v;
  if (v > 3) v = 1;  // not reached: the rules above leave a vapour-like phase
  v = least_dense(v, nphases, mw, water, work.eos, result);
  assign(vapour_slot, v, false);
  int slot = first_liquid_slot;
  for (int p = 1; p <= 3; ++p) {
    if (p == v) continue;
    assign(slot++, p, true);
  }
}

}  // namespace fimres::phase_properties
