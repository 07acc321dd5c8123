// The thermal state's sizing and the energy unknown of each block in the
// Newton vector.
//
// Each active block b (order of idv) carries its neqcmp compositional
// unknowns, then one energy unknown at position (b - 1) neq + neqcmp + 1 of
// yk, then the species and add-on unknowns. The energy unknown is the block
// temperature (K, cmp_variables.temperature_k) for "ISTH" and the total
// enthalpy per bulk volume (J/m3, htm_variables.total_h_k) for "ISH". With
// any other model_form the thermal steps here leave everything untouched.
// The moves to and from yk (htm_define_variables, htm_update_variables,
// htm_variable_selection) are declared with the driver's steps in
// htm_steps.hpp.
#pragma once

namespace fimres {

// Sets neqhtm = 1 and creates every per-cell (nf), per-phase, per-face and
// current-block array of htm_variables, all zero. The per-flow-unit
// parameters are created by the thermal case input and the steam table by
// htm_steam_properties_initialization. Run once, when the model is on.
void htm_dim_variables();

}  // namespace fimres
