// The package's iteration library: single steps of root finders for a
// scalar equation F(x) = 0 or a system F(x) = 0 (module iteration_functions),
// a dense matrix inverse (module matrix_calculations) and generic drivers
// that iterate a map or a step until a convergence measure reaches the
// tolerance (module iteration). Matrices are n x n, column by column (the
// layout LAPACK expects), held as Array<double, 2>(n, n).
//
// A divided difference that comes out NaN is replaced by eps; apart from
// that, and from the drivers' stops below, infinities and NaN pass to the
// caller. The drivers print nothing and report failure through
// Iterativeprocess::converged.
#pragma once

#include <functional>

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres {

namespace iteration_functions {

using Scalarfunction = std::function<double(double)>;
using Vectorfunction = std::function<void(const Array<double, 1>& x, Array<double, 1>& fx)>;
using Jacobianfunction = std::function<void(const Array<double, 1>& x, Array<double, 2>& j)>;

// +1 when the sign bit of x is clear (+0 included), -1 when it is set.
int signum(double x);
// (a1 - a2)/(b1 - b2); NaN gives eps.
double divideddifference(const std::array<double, 2>& a, const std::array<double, 2>& b);
// x + S r h with S the sum of the signs of F at the n - 1 points
// x + (2i - n) h, i = 1..n-1.
double signumstep(const Scalarfunction& f, double x, double h, int r, int n);
// Steffensen step followed by a Newton step with dF.
double steffensenstep(const Scalarfunction& f, const Scalarfunction& df, double x);
double steffensenstepdf(const Scalarfunction& f, double x);
double soleymanistep(const Scalarfunction& f, double x);
// Divided-difference operator D (n x n) of F at x and y.
void ddo(Array<double, 2>& d, const Vectorfunction& f, const Array<double, 1>& x,
         const Array<double, 1>& y);
// xnew = x - D^-1 F(x), D the divided-difference operator at (x, x + F(x)).
void generalizedsteffensen(Array<double, 1>& xnew, const Vectorfunction& f,
                           const Array<double, 1>& x);
// Three-stage Newton-type step with the Jacobian J.
void qingstep(Array<double, 1>& xnew, const Vectorfunction& f, const Jacobianfunction& j,
              const Array<double, 1>& x);

}  // namespace iteration_functions

namespace matrix_calculations {
// The inverse of A: closed form for n = 2, 3, 4 (the determinant is not
// tested); LU with partial pivoting otherwise, all zero when A is singular.
void inv(Array<double, 2>& ainv, const Array<double, 2>& a);
}  // namespace matrix_calculations

namespace iteration {

using Scalarstep = std::function<double(const iteration_functions::Scalarfunction& f, double x)>;
using Scalarstepd = std::function<double(const iteration_functions::Scalarfunction& f,
                                         const iteration_functions::Scalarfunction& df, double x)>;
using Vectorstep = std::function<void(const iteration_functions::Vectorfunction& f,
                                      const Array<double, 1>& x, Array<double, 1>& xnew)>;
using Vectorstepd = std::function<void(const iteration_functions::Vectorfunction& f,
                                       const iteration_functions::Jacobianfunction& df,
                                       const Array<double, 1>& x, Array<double, 1>& xnew)>;

Singlesolver scalariterationdf(const iteration_functions::Scalarfunction& f, const Scalarstep& g,
                               double x0);
Singlesolver scalariterationd(const iteration_functions::Scalarfunction& f,
                              const iteration_functions::Scalarfunction& df, const Scalarstepd& g,
                              double x0);
Systemsolver vectoriterationdf(const iteration_functions::Vectorfunction& f, const Vectorstep& g,
                               const Array<double, 1>& x0);
Systemsolver vectoriterationd(const iteration_functions::Vectorfunction& f,
                              const iteration_functions::Jacobianfunction& df,
                              const Vectorstepd& g, const Array<double, 1>& x0);
Singlesolver scalarssi(const iteration_functions::Scalarfunction& f, double x0, double unused,
                       double tolerance);
Systemsolver vectorssi(const iteration_functions::Vectorfunction& f, const Array<double, 1>& x0,
                       int n, double tolerance);
Systemsolver alternatesecant(const iteration_functions::Vectorfunction& f,
                             const Array<double, 1>& x0, int n, double tolerance);
Systemsolver alternatedelta(const iteration_functions::Vectorfunction& f,
                            const Array<double, 1>& x0, int n, double tolerance);
// Root of f on [a, b] by sign-count sections, the refinement step g and a
// secant correction. A zero secant or theta denominator stops the driver
// with the current point, not converged.
Singlesolver compositesignumiteration(const iteration_functions::Scalarfunction& f, double a,
                                      double b, const Scalarstep& g);

}  // namespace iteration

}  // namespace fimres
