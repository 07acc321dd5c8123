// The package's iteration library: the dense inverse (closed form and
// LAPACK), the sign and sign-count step, and the drivers' stops on maps
// without a fixed point and on an interval search.
#include "flash/iteration_functions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

// The scalar steps on F(x) = x^2 - 2 from 1.5: the derivative-free
// Steffensen step and the three-stage step are of high order (one step to
// 3e-5 and 3e-6, two to the root); with |F(x)| < eps they return x after one
// evaluation.
TEST(FlashIterationLibrary, ScalarStepsConvergeFastAndStopAtARoot) {
  const double root = std::sqrt(2.0);
  int evaluations = 0;
  const iteration_functions::Scalarfunction f = [&](double x) {
    ++evaluations;
    return x * x - 2.0;
  };
  const iteration_functions::Scalarfunction df = [](double x) { return 2.0 * x; };
  struct Row {
    const char* name;
    std::function<double(double)> step;
    double after_one;
  };
  const Row rows[] = {
      {"steffensenstep", [&](double x) { return iteration_functions::steffensenstep(f, df, x); },
       5e-5},
      {"steffensenstepdf", [&](double x) { return iteration_functions::steffensenstepdf(f, x); },
       5e-5},
      {"soleymanistep", [&](double x) { return iteration_functions::soleymanistep(f, x); }, 5e-6},
  };
  for (const Row& r : rows) {
    const double x1 = r.step(1.5);
    EXPECT_LT(std::abs(x1 - root), r.after_one) << r.name;
    EXPECT_NEAR(r.step(x1), root, 1e-14) << r.name;
  }
  // At a root (F(1) = 0 exactly) the derivative-free steps stop after one
  // evaluation.
  const iteration_functions::Scalarfunction g = [&](double x) {
    ++evaluations;
    return x - 1.0;
  };
  evaluations = 0;
  EXPECT_EQ(iteration_functions::steffensenstepdf(g, 1.0), 1.0);
  EXPECT_EQ(evaluations, 1);
  evaluations = 0;
  EXPECT_EQ(iteration_functions::soleymanistep(g, 1.0), 1.0);
  EXPECT_EQ(evaluations, 1);
}

// Vector steps: on an affine map the divided-difference operator is the
// matrix itself (a column of eps where x_j = y_j), and the generalized
// Steffensen and Qing steps land on the root at once; on a circle cut by a
// line the Qing step converges in a few steps.
TEST(FlashIterationLibrary, VectorStepsOnAffineAndNonlinearSystems) {
  const Array<double, 2> a = matrix(3, {4.0, 1.0, 0.0, 1.0, 3.0, -1.0, 0.5, 0.0, 2.0});
  const double b[3] = {1.0, -2.0, 3.0};
  const iteration_functions::Vectorfunction affine = [&](const Array<double, 1>& x,
                                                         Array<double, 1>& fx) {
    for (int r = 1; r <= 3; ++r) {
      fx(r) = b[r - 1];
      for (int c = 1; c <= 3; ++c) fx(r) += a(r, c) * x(c);
    }
  };
  const iteration_functions::Jacobianfunction jacobian = [&](const Array<double, 1>&,
                                                             Array<double, 2>& j) { j = a; };
  Array<double, 1> x(3), y(3);
  x(1) = 0.3, x(2) = -0.7, x(3) = 1.1;
  y(1) = 1.3, y(2) = -0.7, y(3) = 2.0;
  Array<double, 2> d(3, 3);
  iteration_functions::ddo(d, affine, x, y);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_NEAR(d(r, 1), a(r, 1), 1e-14);
    EXPECT_EQ(d(r, 2), 2.220446049250313e-16) << "x_2 = y_2";
    EXPECT_NEAR(d(r, 3), a(r, 3), 1e-14);
  }

  Array<double, 1> xnew(3), residual(3);
  iteration_functions::generalizedsteffensen(xnew, affine, x);
  affine(xnew, residual);
  for (int r = 1; r <= 3; ++r) EXPECT_NEAR(residual(r), 0.0, 1e-13) << "Steffensen " << r;
  iteration_functions::qingstep(xnew, affine, jacobian, x);
  affine(xnew, residual);
  for (int r = 1; r <= 3; ++r) EXPECT_NEAR(residual(r), 0.0, 1e-13) << "Qing " << r;

  // x1^2 + x2^2 = 4 and x1 = x2: root (sqrt 2, sqrt 2).
  const iteration_functions::Vectorfunction circle = [](const Array<double, 1>& v,
                                                        Array<double, 1>& fx) {
    fx(1) = v(1) * v(1) + v(2) * v(2) - 4.0;
    fx(2) = v(1) - v(2);
  };
  const iteration_functions::Jacobianfunction circle_j = [](const Array<double, 1>& v,
                                                            Array<double, 2>& j) {
    j(1, 1) = 2.0 * v(1);
    j(1, 2) = 2.0 * v(2);
    j(2, 1) = 1.0;
    j(2, 2) = -1.0;
  };
  Array<double, 1> v(2), vnew(2);
  v(1) = 1.0;
  v(2) = 2.0;
  for (int k = 0; k < 4; ++k) {
    iteration_functions::qingstep(vnew, circle, circle_j, v);
    v = vnew;
  }
  EXPECT_NEAR(v(1), std::sqrt(2.0), 1e-14);
  EXPECT_NEAR(v(2), std::sqrt(2.0), 1e-14);
}

// The three-point delta scheme: on a contraction with two rates it reaches
// the fixed point and returns x = F3 (one substitution past X3, held in
// fxold); on a map without a fixed point the second difference vanishes and
// it stops at once, not converged.
TEST(FlashIterationLibrary, AlternateDeltaDriver) {
  const iteration::Systemsolver s = iteration::alternatedelta(
      [](const Array<double, 1>& x, Array<double, 1>& fx) {
        fx(1) = 0.5 * x(1) + 1.0;
        fx(2) = 0.2 * x(2) - 1.0;
      },
      Array<double, 1>(2), 2, 1e-10);
  EXPECT_TRUE(s.converged);
  EXPECT_LE(s.iteration, 100);
  EXPECT_NEAR(s.x(1), 2.0, 1e-10);
  EXPECT_NEAR(s.x(2), -1.25, 1e-10);
  EXPECT_NEAR(s.x(1), 0.5 * s.fxold(1) + 1.0, 1e-15);
  EXPECT_NEAR(s.x(2), 0.2 * s.fxold(2) - 1.0, 1e-15);

  const iteration::Systemsolver shift = iteration::alternatedelta(
      [](const Array<double, 1>& x, Array<double, 1>& fx) {
        for (int i = 1; i <= x.size(1); ++i) fx(i) = x(i) + 1.0;
      },
      Array<double, 1>(2), 2, 1e-10);
  EXPECT_FALSE(shift.converged);
  EXPECT_EQ(shift.iteration, 3);
  EXPECT_TRUE(std::isfinite(shift.x(1)));
}

}  // namespace
}  // namespace fimres
