// The package's iteration library: the dense inverse (closed form and
// LAPACK), the sign and sign-count step, and the drivers' stops on maps
// without a fixed point and on an interval search.
#include "flash/iteration_functions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace fimres {
namespace {

Array<double, 2> matrix(int n, std::initializer_list<double> row_major) {
  Array<double, 2> a(n, n);
  auto it = row_major.begin();
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) a(r, c) = *it++;
  }
  return a;
}

TEST(FlashIterationLibrary, InverseOfATwoByTwo) {
  Array<double, 2> ainv;
  matrix_calculations::inv(ainv, matrix(2, {4.0, 7.0, 2.0, 6.0}));
  const double expected[2][2] = {{0.6, -0.7}, {-0.2, 0.4}};
  for (int r = 1; r <= 2; ++r) {
    for (int c = 1; c <= 2; ++c) EXPECT_NEAR(ainv(r, c), expected[r - 1][c - 1], 1e-15);
  }
}

// A A^-1 = I for well-conditioned matrices of every order, by the closed
// forms (2, 3, 4) and by LAPACK (1, 5, 6).
TEST(FlashIterationLibrary, InverseTimesMatrixIsIdentity) {
  std::mt19937 gen(20261214);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n = 1; n <= 6; ++n) {
    Array<double, 2> a(n, n), ainv;
    for (int r = 1; r <= n; ++r) {
      for (int c = 1; c <= n; ++c) a(r, c) = u(gen) + (r == c ? 4.0 : 0.0);
    }
    matrix_calculations::inv(ainv, a);
    for (int r = 1; r <= n; ++r) {
      for (int c = 1; c <= n; ++c) {
        double s = 0.0;
        for (int k = 1; k <= n; ++k) s += a(r, k) * ainv(k, c);
        EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-12) << n << ": " << r << "," << c;
      }
    }
  }
}

TEST(FlashIterationLibrary, SingularFiveByFiveGivesZeroSilently) {
  Array<double, 2> a(5, 5), ainv;
  for (int r = 1; r <= 5; ++r) {
    for (int c = 1; c <= 5; ++c) a(r, c) = r * c;  // rank 1
  }
  testing::internal::CaptureStdout();
  matrix_calculations::inv(ainv, a);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  for (const double v : ainv) EXPECT_EQ(v, 0.0);
}

TEST(FlashIterationLibrary, SignAndSignCountStep) {
  EXPECT_EQ(iteration_functions::signum(+0.0), 1);
  EXPECT_EQ(iteration_functions::signum(-0.0), -1);
  EXPECT_EQ(iteration_functions::signum(-3.0), -1);
  EXPECT_EQ(iteration_functions::divideddifference({1.0, 1.0}, {2.0, 2.0}), 2.220446049250313e-16);
  // n = 3 looks at x - h and x + h: both positive, mixed, both negative.
  const double x = 1.0, h = 0.25;
  const int r = 2;
  auto step = [&](double root) {
    return iteration_functions::signumstep([root](double t) { return t - root; }, x, h, r, 3);
  };
  EXPECT_DOUBLE_EQ(step(0.0), x + 2 * r * h);
  EXPECT_DOUBLE_EQ(step(1.0), x);
  EXPECT_DOUBLE_EQ(step(5.0), x - 2 * r * h);
}

// Substitution on maps without a fixed point runs to its limit.
TEST(FlashIterationLibrary, SubstitutionWithoutFixedPointStopsAtItsLimit) {
  const iteration::Singlesolver s =
      iteration::scalarssi([](double x) { return x + 1.0; }, 0.0, 0.0, 1e-8);
  EXPECT_EQ(s.iteration, 101);
  EXPECT_FALSE(s.converged);
  const iteration::Systemsolver v = iteration::vectorssi(
      [](const Array<double, 1>& x, Array<double, 1>& fx) {
        for (int i = 1; i <= x.size(1); ++i) fx(i) = 2.0 * x(i) + 1.0;
      },
      Array<double, 1>(3), 3, 1e-8);
  EXPECT_EQ(v.iteration, 101);
  EXPECT_FALSE(v.converged);
}

// The alternate secant finds the fixed point of a linear contraction.
TEST(FlashIterationLibrary, AlternateSecantOnALinearMap) {
  const iteration::Systemsolver s = iteration::alternatesecant(
      [](const Array<double, 1>& x, Array<double, 1>& fx) {
        fx(1) = 0.5 * x(1) + 1.0;
        fx(2) = 0.5 * x(2) - 1.0;
      },
      Array<double, 1>(2), 2, 1e-10);
  EXPECT_TRUE(s.converged);
  EXPECT_NEAR(s.x(1), 2.0, 1e-9);
  EXPECT_NEAR(s.x(2), -2.0, 1e-9);
}

// On [0, 1] the interval search makes at most 16 passes (ln(0.5/1e-8)/ln 3
// = 16.1) and finds the root of a monotone function.
TEST(FlashIterationLibrary, CompositeSignumIterationOnTheUnitInterval) {
  int evaluations = 0;
  const auto f = [&](double x) {
    ++evaluations;
    return std::exp(x) - 2.0;
  };
  const iteration::Singlesolver s = iteration::compositesignumiteration(
      f, 0.0, 1.0, [](const iteration_functions::Scalarfunction&, double x) { return x; });
  EXPECT_EQ(s.maxiterations, 16);
  EXPECT_LE(s.iteration, 17);
  EXPECT_TRUE(s.converged);
  EXPECT_NEAR(s.x, std::log(2.0), 1e-8);
}

}  // namespace
}  // namespace fimres
