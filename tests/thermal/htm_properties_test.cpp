// Bulk conductivity and internal energies of a block: the conductivity of a
// block all of one conductivity, the gas-filled and liquid-filled limits of
// the blend, and the pressure-volume and rock terms of the internal energies.
#include "thermal/htm_properties.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../reset_all_state.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

// One flow unit with conductivities ko, kg, kw, kr in W/(m K).
void set_unit(double ko, double kg, double kw, double kr) {
  test_support::reset_all_state();
  auto& htm = htm_variables;
  for (auto* a : {&htm.conduct_o, &htm.conduct_g, &htm.conduct_w, &htm.conduct_r}) a->allocate(1);
  htm.conduct_o(1) = ko;
  htm.conduct_g(1) = kg;
  htm.conduct_w(1) = kw;
  htm.conduct_r(1) = kr;
}

// Conductivity of rock kr filled by a fluid kf at porosity phi, by the law
// k = kf (kr/kf)^(0.28 - 0.757 log10 phi - 0.057 log10(kr/kf)).
double filled_rock(double kf, double kr, double phi) {
  const double ratio = kr / kf;
  return kf * std::pow(ratio, 0.28 - 0.757 * std::log10(phi) - 0.057 * std::log10(ratio));
}

double conductivity(std::vector<double> s, double phi) {
  double k = 0.0;
  htm_conductivity(1, s, phi, k);
  return k;
}

// Gas-filled or liquid-filled rock whose fluids conduct as well as it does.
TEST(HtmConductivity, RockAndFluidsOfOneConductivityGiveIt) {
  set_unit(1.7, 1.7, 1.7, 1.7);
  for (const std::vector<double>& s :
       {std::vector<double>{0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}, {0.6, 0.0, 0.4}}) {
    EXPECT_NEAR(conductivity(s, 0.25), 1.7, 1e-12);
  }
}

TEST(HtmConductivity, GasFilledAndLiquidFilledLimits) {
  // Sandstone-like rock, oil, gas and water conductivities, W/(m K).
  const double ko = 0.13, kg = 0.03, kw = 0.6, kr = 3.0, phi = 0.25;
  set_unit(ko, kg, kw, kr);
  // No liquid: the gas-filled rock, whatever the liquids conduct.
  const double gas_filled = conductivity({0.0, 1.0, 0.0}, phi);
  EXPECT_NEAR(gas_filled, filled_rock(kg, kr, phi), 1e-6 * gas_filled);
  set_unit(5.0, kg, 7.0, kr);
  EXPECT_EQ(conductivity({0.0, 1.0, 0.0}, phi), gas_filled);
  // No gas: the liquid-filled rock with the saturation-weighted liquid.
  set_unit(ko, kg, kw, kr);
  const double kl = 0.3 * ko + 0.7 * kw;
  // (the law's coefficients are single-precision values: 1e-6 relative)
  EXPECT_NEAR(conductivity({0.3, 0.0, 0.7}, phi), filled_rock(kl, kr, phi), 1e-6 * kl);
  // In between: more liquid conducts more, and the blend lies between the two.
  const double k = conductivity({0.3, 0.5, 0.2}, phi);
  EXPECT_GT(k, gas_filled);
  EXPECT_LT(k, conductivity({0.3, 0.0, 0.7}, phi));
}

TEST(HtmConductivity, FluidThatDoesNotConductGivesNoNan) {
  set_unit(0.0, 0.0, 0.0, 3.0);
  EXPECT_EQ(conductivity({0.5, 0.0, 0.5}, 0.2), 0.0);
  EXPECT_EQ(conductivity({0.0, 1.0, 0.0}, 0.2), 0.0);
}

// Three fluid phases, the rock and one more non-fluid phase; cell 2 in flow
// unit 2, whose rock holds 2.4e6 J/(m3 K).
void set_cell() {
  test_support::reset_all_state();
  auto& cmp = cmp_variables;
  auto& sha = sha_variables;
  cmp.numfluidphases = 3;
  cmp.n_phases = 5;
  sha.funit.allocate(3);
  sha.funit(2) = 2;
  sha.rock_mol_den = 2650.0 / 0.06;  // mol/m3
  htm_variables.heat_cap_r.allocate(2);
  htm_variables.heat_cap_r(1) = 1.0e6;
  htm_variables.heat_cap_r(2) = 2.4e6;
}

TEST(HtmInternalEnergy, PressureVolumeTermAndRock) {
  set_cell();
  const std::vector<double> rho = {8000.0, 2000.0, 55000.0, -1.0, -1.0};  // mol/m3
  const std::vector<double> h = {-30000.0, 12000.0, 7500.0};              // J/mol
  std::vector<double> u(5, -1.0);
  const double p = 150.0;  // bar, the oil pressure serves every phase
  const double t = 420.0;  // K
  htm_internal_energy(2, p, t, rho, h, u);
  for (int ph = 0; ph < 3; ++ph) EXPECT_DOUBLE_EQ(u[ph], h[ph] - 1e5 * p / rho[ph]);
  EXPECT_DOUBLE_EQ(u[3], 2.4e6 * t / sha_variables.rock_mol_den);
  EXPECT_EQ(u[4], u[3]);

  // The rock energy is linear in T from 0 at 0 K.
  std::vector<double> u0(5), u2(5);
  htm_internal_energy(2, p, 0.0, rho, h, u0);
  htm_internal_energy(2, p, 2.0 * t, rho, h, u2);
  EXPECT_EQ(u0[3], 0.0);
  EXPECT_DOUBLE_EQ(u2[3], 2.0 * u[3]);
}

}  // namespace
}  // namespace fimres
