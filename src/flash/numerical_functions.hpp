// Choice of the phase-equilibrium package's exchangeable steps (module
// numericalopts): the initial K-value sets and the trial-phase choice of the
// stability test, the two-phase and multiphase flashes, the warm start, the
// two-phase material balance and the isenthalpic objective. The fluid set-up
// points them once per run; callers reach them through the pointers of
// flash_variables::state.
#pragma once

#include <array>

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres {

namespace numericalopts {

// Points the procedures and sets the two labels from the K-value set count,
// the maximum number of phases and the free-water switch of the set-up.
void setnumericalfunctions();

}  // namespace numericalopts

// The procedures the selection chooses from. They belong to the stability
// analysis, the flashes, the material balances and the isenthalpic solver of
// the package, which this build does not have yet: each ends the run with a
// message saying so.
namespace stability {
void liquidgaskvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int nk);
void liquidliquidgaskvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int nk);
void llgwaterkvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int nk);
void calculatesixkvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int nk);
void calculateallkvalues(Array<double, 2>& k, const Array<double, 1>& kwilson, int nk);
void selecttpdoilgas(const Array<double, 2>& y0, const Array<double, 2>& molenumbers,
                     const Array<double, 1>& tpdy, Array<int, 1>& nontrivialtpd,
                     Array<double, 2>& kout, Array<double, 1>& tpd);
void selecttpdoilgaswater(const Array<double, 2>& y0, const Array<double, 2>& molenumbers,
                          const Array<double, 1>& tpdy, Array<int, 1>& nontrivialtpd,
                          Array<double, 2>& kout, Array<double, 1>& tpd);
}  // namespace stability

namespace two_phase_flash {
void solvetwophaseflashbfgs(flash_variables::Fluid& fluid, const Array<double, 1>& k,
                            flash_variables::Materialbalance& result);
}  // namespace two_phase_flash

namespace material_balance_2p {
double solveconvex(const Array<double, 1>& z, const Array<double, 1>& k,
                   const std::array<double, 2>& pair);
double solvefreewater(const Array<double, 1>& z, const Array<double, 1>& k,
                      const std::array<double, 2>& pair);
}  // namespace material_balance_2p

namespace flash {
void solvemultiphaseflashfull(flash_variables::Fluid& fluid,
                              flash_variables::Stabilityresults& stability,
                              flash_variables::Flashresults& result);
void solvemultiphasefreewaterflash(flash_variables::Fluid& fluid,
                                   flash_variables::Stabilityresults& stability,
                                   flash_variables::Flashresults& result);
void makesimplifiedisothermalflash(flash_variables::Fluid& fluid,
                                   flash_variables::Flashresults& result);
void makesimplifiedfreewatertp(flash_variables::Fluid& fluid,
                               flash_variables::Flashresults& result);
double isenthalpicoffull(double temperature);
double isenthalpicoffreewater(double temperature);
}  // namespace flash

}  // namespace fimres
