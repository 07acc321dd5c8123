// Equivalent shear rate of a power-law polymer solution flowing through the
// rock of a block (the capillary-bundle form): the polymer's mechanical
// degradation grows with it.
#pragma once

namespace fimres::flow_modificators {

// γ = c_shear · ((3n + 1) / (4n))^(n / (n − 1)) · u / √(phi_acc · sw · k̄),
// k̄ = (kx · ky · kz)^(1/3): c_shear the polymer's shear-rate constant, n its
// flow behaviour index (below 1), u the water speed (m/s; the components
// u_x, u_y, u_z are accepted and not used), kx, ky, kz the block's
// permeabilities (m2), phi_acc the porosity the polymer reaches, sw the water
// saturation. 0 when u or krw is not positive (the water relative
// permeability enters only there). A zero porosity, saturation or
// permeability product gives an infinite rate; a NaN result is reported on
// the console and returned.
double equivalent_shear_rate(double c_shear, double n, double u, double u_x, double u_y, double u_z,
                             double kx, double ky, double kz, double krw, double phi_acc,
                             double sw);

}  // namespace fimres::flow_modificators
