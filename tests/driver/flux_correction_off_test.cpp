// The flux correction while it is switched off, as every Newton iteration
// meets it: its arrays are sized and kept at zero and the residual is left
// as assembled.
#include <gtest/gtest.h>

#include "fluxcorr/flux_correction.hpp"

namespace fimres {
namespace {

struct SwitchCase {
  const char* type;
  int num_cells, num_faces;
  int expected_faces;
};

TEST(FluxCorrectionOff, ArraysAreSizedAndZero) {
  const SwitchCase cases[] = {
      {"", 0, 0, 10},               // no corner-point mesh: blank switch
      {"NONE        ", 4, 24, 24},  // a corner-point mesh without correction
      {"first_order", 4, 24, 10},   // an unknown word counts as no correction
  };
  for (const auto& c : cases) {
    flux_correction = {};
    auto& fc = flux_correction;
    fc.correction_type = c.type;
    fc.num_cells = c.num_cells;
    fc.num_faces = c.num_faces;
    init_correction_arrays();
    EXPECT_FALSE(correction_on()) << c.type;
    EXPECT_EQ(fc.num_faces, c.expected_faces) << c.type;
    EXPECT_EQ(fc.tangential_flux.size(1), c.expected_faces) << c.type;
    EXPECT_EQ(fc.tangential_flux.size(2), 3) << c.type;
    EXPECT_EQ(fc.skew_flux.size(1), c.expected_faces) << c.type;
    EXPECT_EQ(fc.face_mobility.size(1), c.num_cells) << c.type;
    EXPECT_EQ(fc.face_mobility.size(3), 6) << c.type;
    EXPECT_EQ(fc.face_rs.size(1), c.num_cells) << c.type;
    EXPECT_EQ(fc.face_rv.size(2), 6) << c.type;
    for (double v : fc.tangential_flux) EXPECT_EQ(v, 0.0);
    for (double v : fc.skew_flux) EXPECT_EQ(v, 0.0);
  }
}

TEST(FluxCorrectionOff, EveryIterationZeroesTheFluxesAndKeepsTheResidual) {
  flux_correction = {};
  init_correction_arrays();
  auto& fc = flux_correction;
  fc.tangential_flux(3, 2) = 5.0;
  fc.skew_flux(1, 1) = -1.0;
  corrected_fluxes();
  EXPECT_EQ(fc.tangential_flux(3, 2), 0.0);
  EXPECT_EQ(fc.skew_flux(1, 1), 0.0);

  Array<double, 1> r(6);
  for (int i = 1; i <= 6; ++i) r(i) = 0.5 * i;
  correct_residual(6, 3, r);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(r(i), 0.5 * i);
}

TEST(FluxCorrectionOff, SecondPassKeepsTheArraysAndZeroesTheFluxes) {
  flux_correction = {};
  init_correction_arrays();
  flux_correction.tangential_flux(1, 1) = 2.0;
  EXPECT_NO_THROW(init_correction_arrays());
  EXPECT_EQ(flux_correction.tangential_flux(1, 1), 0.0);
}

}  // namespace
}  // namespace fimres
