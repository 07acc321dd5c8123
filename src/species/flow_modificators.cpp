// The operations of the flow modifiers: porosity, permeability and
// relative-permeability modifiers with the interpolation factor of the
// relative-permeability blend, the polymer's water relative permeability and
// viscosity, and the upgrading reactions.
#include "species/flow_modificators.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/algorithms.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "species/characterization.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres::flow_modificators {

namespace {

int size_of(const Array<double, 1>& a) {
  return a.allocated() ? a.size(1) : 0;
}

// y(x) in the table (xt, yt): linear, end values held.
double lookup(double x, const Array<double, 1>& xt, const Array<double, 1>& yt) {
  int idx = 0;
  double y = 0.0;
  linear_interpolation(x, size_of(xt), xt, yt, 0, idx, y);
  return y;
}

double clip_unit(double f) {
  return std::clamp(f, 0.0, 1.0);
}

// An amount per unit bulk volume as an amount per unit volume of a phase
// that fills the share phase_share of the bulk volume; 0 where it is 0.
double per_phase_volume(double amount, double phase_share) {
  return phase_share > 0.0 ? amount / phase_share : 0.0;
}

// The interpolation factor of a surfactant: its concentration over the
// fluid phases and the rock, against max_ref_conc or through the
// interfacial tension it gives.
double surfactant_factor(int id, int ispc, const Spckr& m) {
  const auto& spc = spc_variables;
  const auto& cmp = cmp_variables;
  const double phi = bom_variables.fik(id);
  double c = 0.0;
  for (int j = 1; j <= cmp.numfluidphases; ++j) {
    const double share = cmp.saturation_k(j, id) * phi;
    if (share > 0.0) c += spc.x_spc_k(ispc, j, id, 1) / share;
  }
  for (int j = cmp.numfluidphases + 1; j <= cmp.n_phases; ++j) {
    c += per_phase_volume(spc.x_spc_k(ispc, j, id, 1), 1.0 - phi);
  }
  if (m.ift_mode == 1) {
    const double sigma = lookup(c, m.xs_conc, m.ift);
    const double span = m.initial_ift - m.min_ref_ift;
    // The reader refuses equal end values; without a span the blend is
    // complete once the tension has fallen to its lowest value.
    if (span == 0.0) return sigma <= m.min_ref_ift ? 1.0 : 0.0;
    return 1.0 - (sigma - m.min_ref_ift) / span;
  }
  if (!(m.max_ref_conc > 0.0)) return c > 0.0 ? 1.0 : 0.0;
  return c / m.max_ref_conc;
}

// The interpolation factor of a nanoparticle: its retained amount against
// the site capacities, or against the retention the pore surface offers.
double nanoparticle_factor(int id, int ispc, const characterization::Nanoparticle& nano,
                           double fi, double kx, double ky, double kz) {
  const auto& spc = spc_variables;
  const auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  double m = 0.0;
  for (int j = cmp.numfluidphases + 1; j <= cmp.n_phases; ++j) m += spc.x_spc_k(ispc, j, id, 1);

  const double sites = spc.nano_max_site1 + spc.nano_max_site2;
  if (sites != 0.0) return per_phase_volume(m, sites * (1.0 - fi));

  // Retention form. Per direction d: the speed sum s_d of water and oil
  // (the larger of the two faces, each with a small floor) and the pore
  // factor R_d = sqrt(φ / k_d), k_d in darcy. The directions are weighted
  // by their speed sums, W = Σ s_d·R_d / Σ s_d, so the direction the fluid
  // moves in sets the retention. A direction without permeability carries
  // no flow and takes no part.
  constexpr double speed_floor = static_cast<double>(1e-5F);
  constexpr double count_floor = static_cast<double>(1e-6F);
  const double k[3] = {kx, ky, kz};
  double weighted = 0.0, speeds = 0.0;
  for (int d = 0; d < 3; ++d) {
    if (!(k[d] > 0.0)) continue;
    const int f1 = 2 * d + 1, f2 = 2 * d + 2;
    auto fastest = [&](int phase) {
      return std::max(std::abs(cmp.cmp_velocity(phase, f1, id)),
                      std::abs(cmp.cmp_velocity(phase, f2, id))) +
             speed_floor;
    };
    const double s = fastest(3) + fastest(1);
    const double r = std::sqrt(fi / (k[d] / (sha.kabsconv * 1000.0)));
    weighted += s * r;
    speeds += s;
  }
  if (!(speeds > 0.0) || !(nano.molar_density > 0.0) || !(nano.diameter > 0.0)) return 0.0;
  const double w = weighted / speeds;
  const double n = 6.0 * nano.beta / nano.diameter * m / nano.molar_density * sha.vb(id) +
                   count_floor;
  const double denominator = 5051.0 * fi * sha.vb(id) * w;
  return denominator > 0.0 ? n / denominator : 0.0;
}

}  // namespace

void Spcperm::abs_perm_mod(double fi_ref, double fi, double& kx, double& ky, double& kz) const {
  const double a = std::pow(fi / fi_ref, 3.0);
  kx *= a;
  ky *= a;
  kz *= a;
}

void Spcpor::porosity_mod(double rock, double& fi) const {
  fi -= rock;
}

void Spckr::kgokwo_int(int ifu, double sg, double sw, double& krg, double& krog, double& krw,
                       double& krow, double& krocw) const {
  int idx = 0;
  linear_interpolation(sg, nkrgo(ifu), table_row(vsg, ifu), table_row(vkrg, ifu), 0, idx, krg);
  linear_interpolation(sg, nkrgo(ifu), table_row(vsg, ifu), table_row(vkrog, ifu), idx, idx, krog);
  idx = 0;
  linear_interpolation(sw, nkrwo(ifu), table_row(vsw, ifu), table_row(vkrw, ifu), 0, idx, krw);
  linear_interpolation(sw, nkrwo(ifu), table_row(vsw, ifu), table_row(vkrow, ifu), idx, idx, krow);
  krocw = vkrow(ifu, 1);
}

void Pol_krw_mod::krw_polmod(double xw, double fi, double sw, double& krw) const {
  const int rows = size_of(sol_conc);
  double a = 0.0;
  if (rows > 1) {
    a = lookup(per_phase_volume(xw, fi * sw), sol_conc, ads_conc);
  } else if (rows == 1) {
    a = ads_conc(1);  // one row: its adsorbed amount
  }
  if (!(ads_max > 0.0)) return;  // refused by the reader: no reduction defined
  krw /= 1.0 + (rrf - 1.0) * a / ads_max;
}

void Carreau::carreau_sub(double xw, double phi_acc, double sw, double& mu_w,
                          std::optional<double> x_nano) const {
  if (!(xw > 0.0)) return;
  const double share = phi_acc * sw;
  if (!(share > 0.0)) return;  // no accessible water to hold the polymer
  const double c = xw / share;

  double mu0 = 0.0, n = 0.0, k = 0.0;
  if (use_regression) {
    // Outside the fitted range the polymer leaves the water viscosity as it is.
    if (!(c > c_min) || !(n_slope * c + n_icpt > 0.0)) return;
    n = n_slope * c + n_icpt;
    mu0 = mu0_slope * c + mu0_icpt;
    k = k_slope * c + k_icpt;
  } else {
    mu0 = lookup(c, ref_conc, mu0_tab);
    n = lookup(c, ref_conc, n_tab);
    k = lookup(c, ref_conc, k_tab);
  }
  const double lambda = std::pow(k / mu0, 1.0 / (n - 1.0));
  constexpr double shear_rate = 500.0;  // 1/s, the rate of the evaluation
  const double mu_water = mu_w;
  const double mu = mu_water + (mu0 - mu_water) * std::pow(1.0 + std::pow(shear_rate * lambda, alpha),
                                                           (n - 1.0) / alpha);
  if (std::isnan(mu)) {
    // Kept, so that the residual fails the Newton iteration; the run does
    // not wait for the operator.
    ff::print_list({"The polymer water viscosity is not a number at concentration", c});
    mu_w = mu;
    return;
  }
  mu_w = std::max(mu_water, mu);

  if (sinergy == 1 && x_nano && *x_nano > 0.0) {
    mu_w *= lookup(*x_nano / share, nano_ref_conc, nano_factor);
  }
}

int reaction_phase(const std::string& ref_phase) {
  if (keyword_is(ref_phase, "OIL")) return 1;
  if (keyword_is(ref_phase, "GAS")) return 2;
  if (keyword_is(ref_phase, "WATER")) return 3;
  return 0;
}

void Spcup::currgen_comp_rate(int ifu, double temperature, const Array<double, 2>& molar_fractions,
                              std::span<const double> phase_mol,
                              std::span<const double> saturation, double fi,
                              std::optional<double> mw_species, std::span<const double> x_species,
                              std::span<double> gen_comp_rate, double& rxn_heat) const {
  const auto& cmp = cmp_variables;
  const int ncomp = static_cast<int>(gen_comp_rate.size());
  auto component = [&](int k) -> double& {
    if (k < 1 || k > ncomp) {
      throw std::logic_error("an upgrading reaction names component " + std::to_string(k) +
                             " of " + std::to_string(ncomp));
    }
    return gen_comp_rate[static_cast<std::size_t>(k - 1)];
  };
  for (double& g : gen_comp_rate) g = 0.0;
  rxn_heat = 0.0;

  // A component is Langmuir-limited in every reaction that has it as first
  // reactant once one such reaction carries the "LANGMUIR" limit.
  auto langmuir = [&](int k) {
    for (int r = 1; r <= reactions_number; ++r) {
      const Reaction& rx = upspcp(r);
      if (rx.reactants(1) == k && keyword_is(rx.adsorption_type, "LANGMUIR")) return true;
    }
    return false;
  };

  const bool thermal = htm_variables.active_thermal != 0;
  for (int r = 1; r <= reactions_number; ++r) {
    const Reaction& rx = upspcp(r);
    const int kr = rx.reactants(1);
    const int h = reaction_phase(rx.rxn_ref_phase);
    if (h < 1 || h > static_cast<int>(phase_mol.size())) {
      throw std::logic_error("an upgrading reaction has no reference phase");
    }
    const double rate_constant =
        rx.preexpfactor * std::exp(-rx.activation_e / (cmp.rr * temperature));
    const double c = molar_fractions(kr, h) * phase_mol[static_cast<std::size_t>(h - 1)];
    double ce = c;
    if (langmuir(kr)) {
      if (!mw_species) {
        throw std::logic_error("a Langmuir-limited reaction met no nanoparticle species");
      }
      const double mw = cmp.mww(ifu, kr);
      const double x = per_phase_volume(c * mw, fi * saturation[static_cast<std::size_t>(h - 1)]);
      const double q = algorithms::bilinear_interpolation(temperature, x, rx.ref_temp.storage(),
                                                          rx.ref_conc.storage(), rx.adsorbed);
      const double c_ads = q * x_species[static_cast<std::size_t>(h - 1)] * *mw_species / mw;
      ce = std::min(c, c_ads);
    }
    const double rate = rate_constant * std::pow(ce, rx.reaction_order);
    for (int j = 1; j <= (rx.products.allocated() ? rx.products.size(1) : 0); ++j) {
      component(rx.products(j)) += rx.stoich_coef_prod(j) / rx.stoich_coef_reac(j) * rate;
    }
    component(kr) -= rate;
    if (thermal) rxn_heat += -rate * rx.rxn_enthalpy;
  }
}

void krs_spc_int(int id, int ispc, const Spckr& spckr, double fi, double kx, double ky, double kz,
                 double& f) {
  const auto* species = characterization::state.spc_props(ispc).p.get();
  if (dynamic_cast<const characterization::Surfactant*>(species) != nullptr) {
    f = clip_unit(surfactant_factor(id, ispc, spckr));
  } else if (const auto* nano = dynamic_cast<const characterization::Nanoparticle*>(species)) {
    f = clip_unit(nanoparticle_factor(id, ispc, *nano, fi, kx, ky, kz));
  }
}

}  // namespace fimres::flow_modificators
