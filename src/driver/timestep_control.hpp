// Step control after each linear solve of the main system: the models judge
// the new Newton step; a rejected step is cut to a third (no shorter than
// dtmin), the current level is restored from the old one and re-evaluated,
// and the Newton iteration starts again. The cut that brings `cuts` to
// `ncuts` ends the run with the "ERROR_NCUTS" report instead. Rank 0.
#pragma once

#include <string>

namespace fimres {

// The models' checks of the Newton step in mymain.dk; sets
// bom_variables.repeat_dt when the step must be repeated shorter, and then
// has already cut dt and restored the current level. `report` is the
// Newton iteration's failure text, printed by "ERROR_NCUTS".
void timestep_control(std::string& report);

// Repeats the step shorter without consulting the models, for an update that
// cannot be used (a Newton step or residual that is not finite): the same
// cut, limit, restore and re-evaluation as a rejection by the models.
void reject_step(std::string& report);

}  // namespace fimres
