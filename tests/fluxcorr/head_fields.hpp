// Head fields that a fit of their own order must reproduce exactly: a
// polynomial about a reference point, its heads at the cell centroids, and
// the comparison of fitted coefficients with the field's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "fluxcorr_fixture.hpp"

namespace fimres::fluxcorr_test {

// A head field with its gradient and second derivatives about a reference
// point (so that the heads stay of order 100 bar on meshes at 2000 m depth).
struct HeadField {
  double x0[3];
  double value, grad[3];
  double second[6];  // xx, yy, zz, xy, xz, yz

  double at(const double x[3]) const {
    const double d[3] = {x[0] - x0[0], x[1] - x0[1], x[2] - x0[2]};
    return value + grad[0] * d[0] + grad[1] * d[1] + grad[2] * d[2] +
           0.5 * (second[0] * d[0] * d[0] + second[1] * d[1] * d[1] + second[2] * d[2] * d[2]) +
           second[3] * d[0] * d[1] + second[4] * d[0] * d[2] + second[5] * d[1] * d[2];
  }
  // Coefficients 1..10 at x: value, gradient, second derivatives.
  void coefficients(const double x[3], double g[10]) const {
    const double d[3] = {x[0] - x0[0], x[1] - x0[1], x[2] - x0[2]};
    g[0] = at(x);
    g[1] = grad[0] + second[0] * d[0] + second[3] * d[1] + second[4] * d[2];
    g[2] = grad[1] + second[3] * d[0] + second[1] * d[1] + second[5] * d[2];
    g[3] = grad[2] + second[4] * d[0] + second[5] * d[1] + second[2] * d[2];
    for (int n = 0; n < 6; ++n) g[4 + n] = second[n];
  }
};

// The heads of every real cell at its padded position (ghosts 0).
inline Array<double, 1> heads_of(const HeadField& field) {
  const auto& nm = nomesh_variables;
  Array<double, 1> heads((nm.nx + 2) * (nm.ny + 2) * (nm.nz + 2));
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) {
        const double x[3] = {centroid(i, j, k, 1), centroid(i, j, k, 2), centroid(i, j, k, 3)};
        heads(linear_position(i, j, k)) = field.at(x);
      }
    }
  }
  return heads;
}

// One head field per phase.
struct PhaseFields {
  HeadField phase[3];
};

inline PhaseFields linear_fields(const double x0[3]) {
  PhaseFields f{};
  const double grads[3][3] = {{0.02, -0.01, 0.098}, {-0.005, 0.003, 0.018}, {0.0, 0.04, 0.1}};
  for (int p = 0; p < 3; ++p) {
    f.phase[p] = HeadField{{x0[0], x0[1], x0[2]}, 200.0 + 10.0 * p, {}, {}};
    for (int a = 0; a < 3; ++a) f.phase[p].grad[a] = grads[p][a];
  }
  return f;
}

inline PhaseFields quadratic_fields(const double x0[3]) {
  PhaseFields f = linear_fields(x0);
  // bar/m2; curvatures that change the heads by bar over the meshes, well
  // above the rounding of heads of 200 bar.
  const double second[3][6] = {{0.02, -0.01, 0.04, 0.003, -0.005, 0.007},
                               {-0.015, 0.025, -0.03, 0.001, 0.002, -0.004},
                               {0.01, 0.01, 0.01, -0.008, 0.006, 0.009}};
  for (int p = 0; p < 3; ++p) {
    for (int n = 0; n < 6; ++n) f.phase[p].second[n] = second[p][n];
  }
  return f;
}

// |got - expected| within `relative` of the largest expected coefficient of
// the same group (value; gradient; second derivatives).
inline void expect_coefficients(const double* got, const double* expected, int K, double relative,
                                const std::string& where) {
  const int groups[3][2] = {{0, 1}, {1, 4}, {4, 10}};
  for (const auto& group : groups) {
    if (group[0] >= K) break;
    double scale = 0.0;
    for (int m = group[0]; m < group[1]; ++m) scale = std::max(scale, std::fabs(expected[m]));
    for (int m = group[0]; m < group[1]; ++m) {
      EXPECT_NEAR(got[m], expected[m], relative * scale) << where << " coefficient " << m + 1;
    }
  }
}

}  // namespace fimres::fluxcorr_test
