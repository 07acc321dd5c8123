// The relative Krylov tolerance of a Newton iteration's solve when the run's
// options leave it to the program (solver_common.hpp, newton_rtol): the
// loosest bound at a time step's first iteration, then 0.9·(‖b_k‖/‖b_k−1‖)²
// (Eisenstat and Walker 1996, "Choosing the forcing terms in an inexact
// Newton method", their second choice with γ = 0.9, α = 2), kept between the
// options' tolerance and the loosest bound. The values are the formula's own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "linear/solver_common.hpp"

namespace fimres::solver {
namespace {

TEST(NewtonKrylovTolerance, FollowsTheResidualsReductionBetweenItsBounds) {
  constexpr double tight = 1e-8;  // the options' -ksp_rtol
  constexpr double loose = 1e-3;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    bool first;
    double norm, previous, expected;
  };
  const Case cases[] = {
      {"a step's first iteration", true, 1.0, 2.0, loose},
      {"no earlier residual in the step", false, 1.0, 0.0, loose},
      {"the residual grew", false, 3.0, 1.0, loose},
      {"reduced 30 times: 0.9/900 = 1e-3", false, 1.0, 30.0, 1e-3},
      {"reduced 100 times: 0.9e-4", false, 1.0, 100.0, 0.9e-4},
      {"reduced 1e4 times: 0.9e-8 held at the options'", false, 1e-4, 1.0, tight},
      {"the residual vanished", false, 0.0, 1.0, tight},
      {"a residual that is not a number", false, nan, 1.0, loose},
      {"an earlier one that is not a number", false, 1.0, nan, loose},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(newton_rtol(c.first, c.norm, c.previous, tight, loose), c.expected, 1e-12 * c.expected)
        << c.what;
  }
  // An options' tolerance looser than the loose bound holds at every iteration.
  EXPECT_EQ(newton_rtol(true, 1.0, 0.0, 1e-2, loose), 1e-2);
  EXPECT_EQ(newton_rtol(false, 1.0, 100.0, 1e-2, loose), 1e-2);
}

}  // namespace
}  // namespace fimres::solver
