#include "thermal/htm_properties.hpp"

#include <algorithm>
#include <cmath>

#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// Coefficients of the conductivity law, single-precision values.
constexpr double exponent_base = 0.2800000011920929;       // 0.28
constexpr double exponent_porosity = 0.7570000290870667;   // 0.757
constexpr double exponent_contrast = 0.05700000002980232;  // 0.057

// Conductivity of rock (kr) saturated by a fluid of conductivity kf, with the
// porosity exponent e. A fluid that does not conduct leaves nothing to
// scale, where the law would take 0 times an infinite power.
double saturated_rock(double kf, double kr, double e) {
  if (!(kf > 0.0)) return 0.0;
  const double ratio = kr / kf;
  return kf * std::pow(ratio, e - exponent_contrast * std::log10(ratio));
}

}  // namespace

void htm_conductivity(int unit, std::span<const double> s, double phi, double& k) {
  const auto& htm = htm_variables;
  const double so = s[0];
  const double sw = s[2];
  const double kl = so * htm.conduct_o(unit) + sw * htm.conduct_w(unit);
  const double e = exponent_base - exponent_porosity * std::log10(phi);
  const double k_liquid = saturated_rock(kl, htm.conduct_r(unit), e);
  const double k_gas = saturated_rock(htm.conduct_g(unit), htm.conduct_r(unit), e);
  const double f = std::sqrt(so + sw);
  k = f * k_liquid + (1.0 - f) * k_gas;
}

void htm_internal_energy(int c, double p, double t, std::span<const double> rho,
                         std::span<const double> h, std::span<double> u) {
  const auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  const int nfp = cmp.numfluidphases;
  for (int ph = 1; ph <= std::min(nfp, 3); ++ph) {
    const double density = rho[ph - 1];
    // 1e5 p / rho is the pressure-volume term in J/mol.
    u[ph - 1] = density > 0.0 ? h[ph - 1] - 1e5 * p / density : h[ph - 1];
  }
  const int rock = nfp + 1;
  if (rock > cmp.n_phases) return;
  const double rock_energy =
      sha.rock_mol_den > 0.0 ? htm_variables.heat_cap_r(sha.funit(c)) * t / sha.rock_mol_den : 0.0;
  for (int ph = rock; ph <= cmp.n_phases; ++ph) u[ph - 1] = rock_energy;
}

}  // namespace fimres
