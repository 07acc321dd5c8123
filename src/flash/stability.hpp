// Stability analysis of the package (module stability): Michelsen's
// tangent-plane-distance test in its modified form, tm(Y) = 1 + sum Y_i
// (g_i(Y) - 1) with g_i = ln Y_i + ln phi_i(y) - ln z_i - ln phi_i(z), from
// several trial phases started at Y = z K for fixed K-value sets. Each trial
// runs successive substitution to tolstability(1), then, where needed, a
// memoryless BFGS in alpha = 2 sqrt(Y) to tolstability(2); a selection rule
// picks the trial (two phases) or trials (three phases, water included)
// whose K-values Y/z go back to the flash. A negative selected TPD makes the
// feed unstable.
//
// The test works on the module state below and the package's work arrays
// (flash_variables::tpdz, initialkvalues, molenumbers, tpdy, nontrivialtpd):
// one test at a time. Every quantity is dimensionless; T and P are the
// fluid's.
#pragma once

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres::stability {

struct stability_t {
  flash_variables::Fluid* mixture = nullptr;  // the fluid under test, during a test
  Array<double, 1>* composition = nullptr;    // the feed z, during a test
  flash_variables::Eosresults trial;          // the trial composition evaluated last
  flash_variables::Eosresults feed;           // the feed
  // Work arrays, sized when nc or the set count changes.
  Array<double, 2> kvalues, y0, kout;   // (nc, nk), (nc, nk), (nc, 3)
  Array<double, 1> tpd;                 // (3) selected TPDs
  Array<double, 1> ystart, yfinal;      // one trial's start and end mole numbers
  Array<double, 1> y, yprev, ynorm, g;  // mole numbers, fractions, gradient
  Array<double, 1> alpha_old, alpha_new, g_old, g_new, step, change, direction;
};

extern stability_t state;

// Tests the feed z (nc entries; entries below 1e-48 become 1e-50 in the
// caller's array) at the fluid's state, whose properties hold the Wilson
// K-values. result.converged is false when a trial ended on a pass limit.
void checkstability(flash_variables::Fluid& fluid, Array<double, 1>& z,
                    flash_variables::Stabilityresults& result);

// K-value sets, one column per trial (the count is not read; the columns of k
// are): Wilson K and 1/Kw; then Kw^(1/3) and its reciprocal; then nearly pure
// water (the last component); nearly pure heaviest hydrocarbon and then
// water; nearly pure heaviest and lightest; nearly pure each component.
void liquidgaskvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int nk);
void liquidliquidgaskvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int nk);
void llgwaterkvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int nk);
void llgoilwaterkvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int nk);
void calculatesixkvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int nk);
void calculateallkvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int nk);

// Selection rules: the trial with the lowest TPD (two phases), or the two
// lowest distinct ones and the water trial (three phases). kout (nc, 3) is
// zero on entry; tpd (3) receives the selected TPDs.
void selecttpdoilgas(const Array<double, 2>& y0, const Array<double, 2>& molenumbers,
                     const Array<double, 1>& tpdy, Array<int, 1>& nontrivialtpd,
                     Array<double, 2>& kout, Array<double, 1>& tpd);
void selecttpdoilgaswater(const Array<double, 2>& y0, const Array<double, 2>& molenumbers,
                          const Array<double, 1>& tpdy, Array<int, 1>& nontrivialtpd,
                          Array<double, 2>& kout, Array<double, 1>& tpd);

// One trial from the start mole numbers y0: its final mole numbers y, TPD tm
// and whether it found a point other than the trivial solution; converged
// false when it ended on a pass limit.
void findlocalminimatpd(const Array<double, 1>& y0, Array<double, 1>& y, double& tm,
                        bool& nontrivial, bool& converged);

// Gradient g(Y) (evaluates the trial) and the modified TPD.
void calculatetpdderivative(const Array<double, 1>& y, Array<double, 1>& g);
double calculatetpd(const Array<double, 1>& y, const Array<double, 1>& g);

}  // namespace fimres::stability
