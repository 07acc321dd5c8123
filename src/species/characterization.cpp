#include "species/characterization.hpp"

#include <algorithm>
#include <cmath>

#include "common/text.hpp"
#include "core/algorithms.hpp"
#include "core/linear_interpolation.hpp"
#include "species/equivalent_shear_rate.hpp"

namespace fimres::characterization {

namespace {

int length(const Array<double, 1>& a) {
  return a.allocated() ? a.size(1) : 0;
}

// y(x) in the table (xt, yt) over the points both lists hold, end values held
// beyond the table.
double lookup(double x, const Array<double, 1>& xt, const Array<double, 1>& yt) {
  const int n = std::min(length(xt), length(yt));
  if (n == 0) return 0.0;
  if (n == 1) return yt(1);
  int idx = 0;
  double y = 0.0;
  linear_interpolation(x, n, xt, yt, 0, idx, y);
  return y;
}

// The activation value E at temperature T: the single value when one is
// given, else the lookup against the temperatures (end values held).
double activation_value(const Array<double, 1>& e, const Array<double, 1>& te, double T) {
  if (length(e) == 0) return 0.0;
  if (length(e) == 1 || length(te) < 2) return e(1);
  return lookup(T, te, e);
}

}  // namespace

double Ds_specie_soluble::disolution_table(double p, double T) const {
  return algorithms::bilinear_interpolation(T, p, std::span<const double>(temperatures.storage()),
                                            std::span<const double>(pressures.storage()),
                                            solubility);
}

double Ds_specie_degradable::degradation_exp(double x, double k, const Array<double, 1>& e,
                                             const Array<double, 1>& te, double T, double R) const {
  const double E = activation_value(e, te, T);
  return -std::exp(E / (R * T)) * (k * x);
}

double Polymer::degradation_polnan(double x1, double x2, double k1, double k2,
                                   const Array<double, 1>& e, const Array<double, 1>& te, double T,
                                   double R) const {
  const double E = activation_value(e, te, T);
  return -std::exp(E / (R * T)) * (k1 * x1 + k2 * x2);
}

double Polymer::degradation_pol(double x, double T, double R, double u, double u_x, double u_y,
                                double u_z, double k_x, double k_y, double k_z, double k_rw,
                                double phi, double s_w, std::optional<double> x_nano) const {
  // Mechanical part, from the shear the water flow puts on the solution. It
  // is a rate of its own, not proportional to the concentration.
  double m = 0.0;
  if (has_mechanical != 0 && s_w > 0.0 && k_rw > 0.0) {
    const double c = x / (s_w * phi);
    const double n = lookup(c, shear_concentration, flow_behavior_index);
    const double gamma = flow_modificators::equivalent_shear_rate(
        shear_rate_constant, n, u, u_x, u_y, u_z, k_x, k_y, k_z, k_rw, phi, s_w);
    m = -kdm * std::pow(gamma, alpha_dm);
  }
  if (has_chemical == 0) return m;

  if (has_sinergy != 0) {
    if (has_mechanical != 0) {
      // The polymer adsorbed on the nanoparticles degrades at its own rate.
      // Where the block holds no water-filled pore space the nanoparticles
      // carry no polymer.
      const double nano = x_nano.value_or(0.0);
      const double pore_water = s_w * phi;
      double adsorbed = 0.0;
      if (pore_water != 0.0) {
        adsorbed = nano * lookup(nano / pore_water, nano_concentration, nano_adsorption);
      }
      return m + degradation_polnan(x, adsorbed, kdq, kdqa, activation_energy,
                                    activation_temperature, T, R);
    }
    // Without the mechanical object a fixed share counts as adsorbed.
    const double w = 0.4000000059604645;  // 0.4 in single precision
    return degradation_polnan(x - w * x, w * x, kdq, kdqa, activation_energy,
                              activation_temperature, T, R);
  }
  return m + degradation_exp(x, kdq, activation_energy, activation_temperature, T, R);
}

std::shared_ptr<Specie> make_specie(std::string_view name) {
  if (keyword_is(name, "ASPHALTENE")) return std::make_shared<Asphaltene>();
  if (keyword_is(name, "FOAMER") || keyword_is(name, "SURFACTANT")) {
    return std::make_shared<Surfactant>();
  }
  if (keyword_is(name, "NANOPARTICLE")) return std::make_shared<Nanoparticle>();
  if (keyword_is(name, "POLYMER")) return std::make_shared<Polymer>();
  if (keyword_is(name, "TRACER")) return std::make_shared<Tracer>();
  return std::make_shared<Specie>();
}

}  // namespace fimres::characterization
