// Species types: the type each name builds, the asphaltene solubility table,
// the polymer degradation rate in its mechanical, chemical and synergy forms,
// and the equivalent shear rate the mechanical part rests on.
//
// Hand values: with a flow behaviour index n = 0.5 the shear factor
// ((3n + 1)/(4n))^(n/(n − 1)) is (2.5/2)^−1 = 0.8; with permeabilities of
// 1e-12 m2, porosity 0.25 and water saturation 0.64 the root
// √(φ·s_w·k̄) is 0.4e-6, so γ = c·0.8·u/0.4e-6 = 2e6·c·u.
#include "species/characterization.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "../test_support.hpp"
#include "species/equivalent_shear_rate.hpp"

namespace fimres {
namespace {

using characterization::Polymer;
using flow_modificators::equivalent_shear_rate;

constexpr double R = 8.31447219848633e-05;  // bar m3/(mol K)
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Array<double, 1> list(std::vector<double> v) {
  Array<double, 1> a(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
  return a;
}

TEST(SpecieTypes, NameChoosesTheType) {
  using namespace characterization;
  struct Case {
    const char* name;
    bool (*is)(const Specie*);
  };
  const std::vector<Case> cases = {
      {"ASPHALTENE", [](const Specie* p) { return dynamic_cast<const Asphaltene*>(p) != nullptr; }},
      {"FOAMER", [](const Specie* p) { return dynamic_cast<const Surfactant*>(p) != nullptr; }},
      {"SURFACTANT ",
       [](const Specie* p) { return dynamic_cast<const Surfactant*>(p) != nullptr; }},
      {"NANOPARTICLE",
       [](const Specie* p) { return dynamic_cast<const Nanoparticle*>(p) != nullptr; }},
      {"POLYMER", [](const Specie* p) { return dynamic_cast<const Polymer*>(p) != nullptr; }},
      {"TRACER", [](const Specie* p) { return dynamic_cast<const Tracer*>(p) != nullptr; }},
      // Not the upper-case keyword: a plain species, neither degradable nor soluble.
      {"Polymer", [](const Specie* p) { return typeid(*p) == typeid(Specie); }},
      {"BRINE", [](const Specie* p) { return typeid(*p) == typeid(Specie); }},
  };
  for (const Case& c : cases) {
    const std::shared_ptr<Specie> made = make_specie(c.name);
    EXPECT_TRUE(c.is(made.get())) << c.name;
  }
}

TEST(DisolutionTable, BilinearInsideAndHeldAtTheEdges) {
  characterization::Asphaltene a;
  a.n_temperatures = 2;
  a.n_pressures = 2;
  a.temperatures = list({300.0, 400.0});  // K
  a.pressures = list({100.0, 200.0});     // bar
  a.solubility.allocate(2, 2);            // (temperature, pressure)
  a.solubility(1, 1) = 1.0;
  a.solubility(1, 2) = 3.0;
  a.solubility(2, 1) = 5.0;
  a.solubility(2, 2) = 11.0;
  const characterization::Ds_specie_soluble& soluble = a;
  EXPECT_DOUBLE_EQ(soluble.disolution_table(150.0, 350.0), 5.0);  // mean of the four corners
  EXPECT_DOUBLE_EQ(soluble.disolution_table(200.0, 325.0), 5.0);  // on the pressure edge: 3 + 8/4
  EXPECT_DOUBLE_EQ(soluble.disolution_table(50.0, 250.0), 1.0);   // beyond both: the corner
  EXPECT_DOUBLE_EQ(soluble.disolution_table(500.0, 350.0), 7.0);  // beyond p: along p = 200
  EXPECT_DOUBLE_EQ(soluble.disolution_table(150.0, 900.0), 8.0);  // beyond T: along T = 400
}

// A polymer with index 0.5 at every concentration, shear-rate constant 1 and
// mechanical constants kdm = 3, alpha_dm = 2.
Polymer polymer(bool mechanical, bool chemical, bool synergy) {
  Polymer p;
  p.shear_concentration = list({0.0, 10.0});
  p.flow_behavior_index = list({0.5, 0.5});
  p.shear_rate_constant = 1.0;
  p.kdm = 3.0;
  p.alpha_dm = 2.0;
  p.kdq = 1e-3;
  p.kdqa = 5e-3;
  p.activation_energy = list({0.0});
  p.activation_temperature = list({350.0});
  p.nano_concentration = list({0.0, 1.0});
  p.nano_adsorption = list({0.0, 2.0});
  p.has_mechanical = mechanical ? 1 : 0;
  p.has_chemical = chemical ? 1 : 0;
  p.has_sinergy = synergy ? 1 : 0;
  return p;
}

TEST(DegradationPol, MechanicalChemicalAndSynergyForms) {
  const double x = 4.0;        // polymer concentration in the water
  const double u = 1e-6;       // m/s: γ = 2 and the mechanical part −3·2² = −12
  const double k = 1e-12;      // m2
  const double x_nano = 0.08;  // over s_w·φ = 0.16 that is 0.5: adsorption factor 1
  const double w = 0.4000000059604645;
  struct Case {
    const char* what;
    bool mechanical, chemical, synergy;
    double s_w, k_rw;
    std::optional<double> nano;
    double expected;
  };
  const std::vector<Case> cases = {
      {"mechanical only, not scaled by x", true, false, false, 0.64, 0.3, {}, -12.0},
      {"mechanical, no water", true, false, false, 0.0, 0.3, {}, 0.0},
      {"mechanical, no water mobility", true, false, false, 0.64, 0.0, {}, 0.0},
      {"chemical only", false, true, false, 0.64, 0.3, {}, -1e-3 * x},
      {"mechanical and chemical", true, true, false, 0.64, 0.3, {}, -12.0 - 1e-3 * x},
      {"synergy with the mechanical part", true, true, true, 0.64, 0.3, x_nano,
       -12.0 - (1e-3 * x + 5e-3 * x_nano * 1.0)},
      {"synergy without the mechanical part: 0.4 counts as adsorbed", false, true, true, 0.64, 0.3,
       x_nano, -(1e-3 * (x - w * x) + 5e-3 * w * x)},
      // No water-filled pore space: the nanoparticles carry no polymer.
      {"synergy, mechanical, no water", true, true, true, 0.0, 0.3, x_nano, -1e-3 * x},
      {"no degradation object", false, false, false, 0.64, 0.3, {}, 0.0},
  };
  for (const Case& c : cases) {
    const Polymer p = polymer(c.mechanical, c.chemical, c.synergy);
    const double rate =
        p.degradation_pol(x, 350.0, R, u, u, 0.0, 0.0, k, k, k, c.k_rw, 0.25, c.s_w, c.nano);
    EXPECT_NEAR(rate, c.expected, 1e-12 * std::abs(c.expected) + 1e-15) << c.what;
    EXPECT_TRUE(std::isfinite(rate)) << c.what;
  }
}

TEST(DegradationPol, ActivationValueTakesTheCaseSignAndHoldsTableEnds) {
  const double x = 2.0;
  Polymer p = polymer(false, true, false);
  // One value: the temperature list is not consulted.
  p.activation_energy = list({-0.01});
  p.activation_temperature = list({1.0});
  const double T = 350.0;
  EXPECT_DOUBLE_EQ(p.degradation_pol(x, T, R, 0, 0, 0, 0, 1, 1, 1, 0, 0.2, 0.5),
                   -std::exp(-0.01 / (R * T)) * 1e-3 * x);
  // A negative activation energy: the rate falls in magnitude as T falls.
  EXPECT_LT(std::abs(p.degradation_pol(x, 300.0, R, 0, 0, 0, 0, 1, 1, 1, 0, 0.2, 0.5)),
            std::abs(p.degradation_pol(x, 350.0, R, 0, 0, 0, 0, 1, 1, 1, 0, 0.2, 0.5)));

  // A table: interpolated inside, end values held outside.
  p.activation_energy = list({-0.02, -0.01});
  p.activation_temperature = list({300.0, 400.0});
  struct Case {
    double T, E;
  };
  for (const Case& c : std::vector<Case>{{250.0, -0.02}, {350.0, -0.015}, {500.0, -0.01}}) {
    EXPECT_NEAR(p.degradation_pol(x, c.T, R, 0, 0, 0, 0, 1, 1, 1, 0, 0.2, 0.5),
                -std::exp(c.E / (R * c.T)) * 1e-3 * x, 1e-15)
        << "T = " << c.T;
  }
}

TEST(EquivalentShearRate, ScalesWithSpeedAndPoreSpace) {
  const double k = 1e-12;
  const double base = equivalent_shear_rate(1.0, 0.5, 1e-6, 0, 0, 0, k, k, k, 0.3, 0.25, 0.64);
  EXPECT_NEAR(base, 2.0, 1e-12);
  EXPECT_NEAR(equivalent_shear_rate(1.0, 0.5, 2e-6, 0, 0, 0, k, k, k, 0.3, 0.25, 0.64), 2.0 * base,
              1e-12);
  // Doubling φ·s_w·k̄ through any one of its factors divides the rate by √2.
  const double halved = base / std::sqrt(2.0);
  EXPECT_NEAR(equivalent_shear_rate(1.0, 0.5, 1e-6, 0, 0, 0, k, k, k, 0.3, 0.5, 0.64), halved,
              1e-12);
  EXPECT_NEAR(equivalent_shear_rate(1.0, 0.5, 1e-6, 0, 0, 0, k, k, k, 0.3, 0.25, 1.28), halved,
              1e-12);
  EXPECT_NEAR(equivalent_shear_rate(1.0, 0.5, 1e-6, 0, 0, 0, 2 * k, 2 * k, 2 * k, 0.3, 0.25, 0.64),
              halved, 1e-12);
  // The mean permeability is the geometric one: (1·8·27)^(1/3) = 6.
  EXPECT_NEAR(equivalent_shear_rate(1.0, 0.5, 1e-6, 0, 0, 0, k, 8 * k, 27 * k, 0.3, 0.25, 0.64),
              base / std::sqrt(6.0), 1e-12);
  // The water relative permeability is only a guard.
  EXPECT_EQ(equivalent_shear_rate(1.0, 0.5, 1e-6, 0, 0, 0, k, k, k, 0.9, 0.25, 0.64), base);
}

TEST(EquivalentShearRate, NoFlowOrNoWaterMobilityGivesZero) {
  const double k = 1e-12;
  struct Case {
    double u, krw;
  };
  for (const Case& c : std::vector<Case>{
           {0.0, 0.3}, {-1e-6, 0.3}, {1e-6, 0.0}, {1e-6, -0.1}, {nan, 0.3}, {1e-6, nan}}) {
    EXPECT_EQ(equivalent_shear_rate(1.0, 0.5, c.u, 0, 0, 0, k, k, k, c.krw, 0.25, 0.64), 0.0)
        << "u = " << c.u << ", krw = " << c.krw;
  }
  // No pore space with flow: an infinite rate, returned without a message.
  test_support::CoutCapture out;
  EXPECT_TRUE(std::isinf(equivalent_shear_rate(1.0, 0.5, 1e-6, 0, 0, 0, k, k, k, 0.3, 0.0, 0.64)));
  EXPECT_TRUE(out.lines().empty());
}

TEST(EquivalentShearRate, NotANumberIsReportedAndReturned) {
  test_support::CoutCapture out;
  const double g = equivalent_shear_rate(nan, 0.5, 1e-6, 0, 0, 0, 1, 1, 1, 0.3, 0.25, 0.64);
  EXPECT_TRUE(std::isnan(g));
  EXPECT_EQ(out.lines(),
            test_support::Lines{
                " Eqv_shear_rate is NaN. Flow Modificators Equivalent Shear Rate Function."});
}

}  // namespace
}  // namespace fimres
