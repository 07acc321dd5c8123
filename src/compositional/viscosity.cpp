// Viscosity correlations of the compositional model.
#include "compositional/viscosity.hpp"

#include <cmath>
#include <string>

#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "flash/water_viscosity.hpp"

namespace fimres {

namespace {

// Constants stored as the double value of single-precision literals.
constexpr double atm_in_bar = 1.0132499933242798;  // 1.01325
constexpr double e6 = 0.1666666716337204;          // 1/6
constexpr double e23 = 0.6666666865348816;         // 2/3
constexpr double cp_in_bar_s = 1e-8;               // bar*s per cP

// Stiel-Thodos viscosity-reducing parameter: Tc^(1/6) / (M^(1/2) Pc^(2/3)),
// Tc in K, M in g/mol, Pc in atm.
double reducing_parameter(double tc, double mw, double pc) {
  return std::pow(tc, e6) / (std::pow(mw, 0.5) * std::pow(pc, e23));
}

}  // namespace

double lbc_viscosity(int unit, double T, double rho, std::span<const double> x) {
  const auto& c = cmp_variables;
  double dilute_num = 0.0;  // sum x_i mu_i sqrt(M_i)
  double dilute_den = 0.0;  // sum x_i sqrt(M_i)
  double tpc = 0.0, ppc = 0.0, mm = 0.0, vc_sum = 0.0;
  for (int i = 1; i <= c.nnoc; ++i) {
    const double xi = x[i - 1];
    const double mw = 1000.0 * c.mww(unit, i);  // g/mol
    const double pc = c.pc(unit, i) / atm_in_bar;
    const double tc = c.tc(unit, i);
    const double tr = T / tc;
    const double xi_i = reducing_parameter(tc, mw, pc);
    // Dilute-gas viscosity of the component (Stiel-Thodos), cP.
    const double mu_i =
        tr <= 1.5 ? 3.4e-4 * std::pow(tr, 0.9399999976158142) / xi_i
                  : 1.778e-4 * std::pow(4.579999923706055 * tr - 1.6699999570846558, 0.625) / xi_i;
    const double sqrt_mw = std::sqrt(mw);
    dilute_num += xi * mu_i * sqrt_mw;
    dilute_den += xi * sqrt_mw;
    tpc += xi * tc;
    ppc += xi * pc;
    mm += xi * mw;
    vc_sum += xi * c.vc_visc(unit, i) * mw;
  }
  const double mu_dilute = dilute_num / dilute_den;
  const double xi_m = reducing_parameter(tpc, mm, ppc);
  // Reduced density: rho / M_m in kmol/m3 times the mixture's critical molar
  // volume (vc_visc in m3/kg times M in g/mol).
  const double rho_r = (rho / mm) * vc_sum;

  const auto& a = c.visc_lbc_coefficients;
  const double poly = a(1) + a(2) * rho_r + a(3) * rho_r * rho_r + a(4) * rho_r * rho_r * rho_r +
                      a(5) * rho_r * rho_r * rho_r * rho_r;
  const double poly4 = (poly * poly) * (poly * poly);
  return (mu_dilute + (poly4 - 1e-4) / xi_m) * cp_in_bar_s;
}

void cmp_viscosity(int unit, int phase, double P, double T, double rho, std::span<const double> x,
                   double& mu) {
  const auto& c = cmp_variables;
  if (phase == 3) {
    cmp_uw(unit, P, T, rho, mu, c.water_viscositymodel);
    return;
  }
  if (phase == 2) {
    double hydrocarbons = 0.0;
    for (int i = 1; i <= c.nnoc; ++i) hydrocarbons += x[i - 1];
    if (hydrocarbons <= 1e-10) {
      // A gas phase of pure steam.
      mu = phase_properties::waterviscosity(T, rho);
      return;
    }
  }
  if (keyword_is(c.hc_viscositymodel, "LBC")) mu = lbc_viscosity(unit, T, rho, x);
  if (std::isnan(mu)) mu = 1.0;
}

void cmp_uw(int unit, double P, double T, double rho, double& mu, std::string_view model) {
  const std::string two = fixed_text(model, 2);
  if (keyword_is(two, "P")) {
    const auto& sha = sha_variables;
    int idx = 0;
    linear_interpolation(P, sha.npvt(unit), table_row(sha.vpr, unit), table_row(sha.vuw, unit), 0,
                         idx, mu);
  } else if (keyword_is(two, "PT")) {
    mu = phase_properties::waterviscosity(T, rho);
  }
}

double viscolee(double T, double& rho, double M) {
  // Density in lb/ft3; the decimals are single-precision values of 0.01, 0.2,
  // 2.4, 62.4, 0.02, 9.4 and 1e-4.
  rho = 0.062427818775177 * rho;
  const double x = 3.5 + 986.0 / T + 0.009999999776482582 * M;
  const double y = 2.4000000953674316 - 0.20000000298023224 * x;
  const double k = (9.399999618530273 + 0.019999999552965164 * M) * std::pow(T, 1.5) /
                   (209.0 + 19.0 * M + T) * 9.999999747378752e-05;
  return k * std::exp(x * std::pow(rho / 62.400001525878906, y)) * sha_variables.viscconv;
}

}  // namespace fimres
