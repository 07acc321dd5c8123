#include "flash/numerical_functions.hpp"

#include "common/text.hpp"

namespace fimres {

namespace numericalopts {

void setnumericalfunctions() {
  auto& fv = flash_variables::state;
  const int nkv = fv.numberofkvalues;
  const bool free_water = fv.includefreewater != 0;

  fv.materialbalancefunction = fixed_text("Convex", 20);
  fv.equilibriummethod = fixed_text("Steffensen", 20);

  fv.solvetwophaseflash = two_phase_flash::solvetwophaseflashbfgs;

  // With water in the flash: the four Wilson sets, the heaviest hydrocarbon
  // (an oil phase forming in or leaving a water-rich feed, which no Wilson
  // trial reaches) and water, the last trial as the three-phase rule expects.
  if (fv.includewater != 0) {
    fv.calculateinitialkvalues = stability::llgoilwaterkvalues;
  } else if (nkv <= 2) {
    fv.calculateinitialkvalues = stability::liquidgaskvalues;
  } else if (nkv <= 4) {
    fv.calculateinitialkvalues = stability::liquidliquidgaskvalues;
  } else if (nkv == 5) {
    fv.calculateinitialkvalues = stability::llgwaterkvalues;
  } else if (nkv == 6) {
    fv.calculateinitialkvalues = stability::calculatesixkvalues;
  } else {
    fv.calculateinitialkvalues = stability::calculateallkvalues;
  }

  // Any other phase count leaves the trial-phase choice as it was.
  if (fv.maximumnumberofphases == 2) {
    fv.selectcorrecttpd = stability::selecttpdoilgas;
  } else if (fv.maximumnumberofphases == 3) {
    fv.selectcorrecttpd = stability::selecttpdoilgaswater;
  }

  if (free_water) {
    fv.solvemultiphaseflash = flash::solvemultiphasefreewaterflash;
    fv.solvetwophasematerialbalance = material_balance_2p::solvefreewater;
    fv.makesimplifiedtp = flash::makesimplifiedfreewatertp;
    fv.isenthalpicof = flash::isenthalpicoffreewater;
  } else {
    fv.solvemultiphaseflash = flash::solvemultiphaseflashfull;
    fv.solvetwophasematerialbalance = material_balance_2p::solveconvex;
    fv.makesimplifiedtp = flash::makesimplifiedisothermalflash;
    fv.isenthalpicof = flash::isenthalpicoffull;
  }
}

}  // namespace numericalopts

}  // namespace fimres
