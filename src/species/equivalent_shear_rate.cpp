#include "species/equivalent_shear_rate.hpp"

#include <cmath>

#include "common/fortran_format.hpp"

namespace fimres::flow_modificators {

double equivalent_shear_rate(double c_shear, double n, double u, double /*u_x*/, double /*u_y*/,
                             double /*u_z*/, double kx, double ky, double kz, double krw,
                             double phi_acc, double sw) {
  // Written so that a NaN speed or relative permeability also gives 0.
  if (!(u > 0.0) || !(krw > 0.0)) return 0.0;
  const double k_mean = std::pow(kx * ky * kz, 0.3333333333333333);
  const double gamma = c_shear * std::pow((3.0 * n + 1.0) / (4.0 * n), n / (n - 1.0)) * u /
                       std::sqrt(phi_acc * sw * k_mean);
  if (std::isnan(gamma)) {
    ff::print_list({"Eqv_shear_rate is NaN. Flow Modificators Equivalent Shear Rate Function."});
  }
  return gamma;
}

}  // namespace fimres::flow_modificators
