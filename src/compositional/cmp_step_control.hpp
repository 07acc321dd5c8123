// The two checks that frame every Newton iteration of the compositional
// model: whether the Newton step of the main system may be applied, and
// whether the compositional variable groups have converged.
//
// Both read the vectors of the main Jacobian, laid out as in
// cmp_unknowns.hpp: per active block the oil pressure and the moles of
// components 1..nnoc+1, then one bottom-hole pressure per current well whose
// mode is neither "BHFP" nor "SHUT", in well order. Rank 0.
#pragma once

#include <string>

namespace fimres {

// Judges the Newton step dk of mymain before it is added to yk. Sets
// bom_variables.repeat_dt when the time step must be repeated shorter, the
// first failing check deciding:
//   iter > itmax;
//   a block pressure change |dP| above maxpre;
//   an overall mole fraction of some block changing by more than maxmol
//     (amounts that the step drives to zero or below count as 1e-20);
//   a block pressure that the step drives below zero;
//   a rate well whose bottom-hole pressure the step drives to min_pwf or
//     below: a producer then holds min_pwf ("BHFP", "NEGATIVE_PWF_PROD"), an
//     injector is shut ("INSUFFICIENT_PWF_INJ"); every well is judged before
//     the Jacobian's well set is rebuilt once for all the switches.
// A step or unknown that is not finite fails its check. A repeat_dt already
// set on entry is left as it is, with no check made. `report` is not read:
// the step checks write no failure text.
void cmp_timestep_control(std::string& report);

// Tests the compositional variable groups after the update: the block
// pressures (poerror), the moles of each component whose reservoir-wide mole
// fraction is above errorthreshold (cmerror) and each rate well's bottom-hole
// pressure (pwferror). A group fails when its measure is above the group's
// tolerance or is not finite; a failing group clears `converged`, and from
// iter = itmax on appends its name and measure to `report` (the caller has
// put the report header there). Before itmin iterations `converged` is
// cleared and nothing is measured. Leaves the reservoir-wide composition in
// cmp_variables.z_comp.
void cmp_errorbyvariable(bool& converged, std::string& report);

}  // namespace fimres
