// The wellbore column rule: each segment holds what flows through it (in a
// producer, the streams entering below it in proportion to their rates), a
// segment without flow what the perforations below would deliver at the
// onset of flow, and the heads are the column's weight from the first
// listed perforation (the reference depth, head 0).
//
// Three "components" stand for gas, oil and water with constant densities
// 100, 700 and 1000 kg/m3, mixed by volume (amounts are reservoir volumes),
// so every head is a hand sum of rho g dz.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/wellbore_column.hpp"

namespace fimres {
namespace {

constexpr double g = 9.80665;                     // m/s2
constexpr double rho[3] = {100.0, 700.0, 1000.0};  // kg/m3: gas, oil, water
constexpr double bar_per_pa = 1e-5;

double mixture_density(std::span<const double> v, double /*pressure*/, int /*lower*/) {
  double mass = 0.0, volume = 0.0;
  for (int k = 0; k < 3; ++k) {
    mass += rho[k] * v[static_cast<std::size_t>(k)];
    volume += v[static_cast<std::size_t>(k)];
  }
  return mass / volume;
}

// A producer through a gas cap (top, listed first), an oil zone and a water
// leg, 10 m apart; `water_flow` is what its water perforation delivers.
std::vector<ColumnPerforation> producer_across_contacts(double water_flow) {
  return {
      {.depth = 1000.0, .flow = {5.0, 0.0, 0.0}, .onset = {2.0, 0.0, 0.0}},
      {.depth = 1010.0, .flow = {0.0, 3.0, 0.0}, .onset = {0.0, 1.0, 0.0}},
      {.depth = 1020.0, .flow = {0.0, 0.0, water_flow}, .onset = {0.0, 0.0, 1.0}},
  };
}

double head(double density, double dz) {
  return density * g * dz * bar_per_pa;
}

TEST(WellboreColumn, ProducerSegmentsHoldWhatEntersBelowThem) {
  struct Case {
    const char* what;
    double water_flow;
    double oil_head;    // bar, at the oil perforation
    double water_head;  // bar, at the water perforation
  };
  const double mix = (3.0 * 700.0 + 2.0 * 1000.0) / 5.0;  // oil and water by their rates
  const Case cases[] = {
      // The water perforation does not flow: the segment above it holds the
      // oil that enters there, the one below the oil the water it would
      // deliver at onset. The gas of the cap is in neither.
      {"water perforation closed", 0.0, head(700.0, 10.0), head(700.0, 10.0) + head(1000.0, 10.0)},
      {"water flows", 2.0, head(mix, 10.0), head(mix, 10.0) + head(1000.0, 10.0)},
      // The head is continuous as the water perforation starts to flow.
      {"water starts to flow", 1e-12, head(700.0, 10.0), head(700.0, 10.0) + head(1000.0, 10.0)},
  };
  for (const Case& c : cases) {
    const auto h =
        wellbore_heads(producer_across_contacts(c.water_flow), 200.0, g, mixture_density);
    ASSERT_EQ(h.size(), 3u) << c.what;
    EXPECT_EQ(h[0], 0.0) << c.what;
    EXPECT_NEAR(h[1], c.oil_head, 1e-9) << c.what;
    EXPECT_NEAR(h[2], c.water_head, 1e-9) << c.what;
  }
}

TEST(WellboreColumn, NoFlowHoldsTheOnsetMixtureAndHeadsReferToTheFirstListedPerforation) {
  // A shut producer listed bottom first: its reference is the deepest
  // perforation, so the others' heads are negative; each segment holds what
  // the perforations below it would deliver at onset, by their inflow per bar.
  std::vector<ColumnPerforation> well = producer_across_contacts(0.0);
  for (auto& p : well) p.flow = {0.0, 0.0, 0.0};
  std::swap(well[0], well[2]);
  const auto h = wellbore_heads(well, 200.0, g, mixture_density);
  EXPECT_EQ(h[0], 0.0);
  EXPECT_NEAR(h[1], -head(1000.0, 10.0), 1e-9);  // oil perforation: water below it
  const double onset_oil_water = (1.0 * 700.0 + 1.0 * 1000.0) / 2.0;
  EXPECT_NEAR(h[2], h[1] - head(onset_oil_water, 10.0), 1e-9);
}

TEST(WellboreColumn, DensityIsTakenHalfwayDownEachSegment) {
  // A gas whose density grows with pressure, 1 kg/m3 per bar: over 100 m
  // from 100 bar the pressure halfway down is 100 bar plus half the head.
  auto gas = [](std::span<const double>, double p, int) { return p; };
  const std::vector<ColumnPerforation> well = {
      {.depth = 2000.0, .flow = {1.0}, .onset = {1.0}},
      {.depth = 2100.0, .flow = {1.0}, .onset = {1.0}},
  };
  const auto h = wellbore_heads(well, 100.0, g, gas);
  const double first = head(100.0, 100.0);
  EXPECT_NEAR(h[1], head(100.0 + first / 2.0, 100.0), 1e-12);
  // Within 2e-5 bar of the exact column p = 100 exp(g z 1e-5) (the
  // midpoint's error is a sixth of (g dz 1e-5)^3 of the pressure).
  EXPECT_NEAR(h[1], 100.0 * (std::exp(g * 100.0 * bar_per_pa) - 1.0), 2e-5);
}

}  // namespace
}  // namespace fimres
