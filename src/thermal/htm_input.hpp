// What both case readers of the thermal section share: the creation of the
// per-flow-unit parameters and their conversion from the work units to the
// internal ones.
#pragma once

#include <string_view>

namespace fimres {

// The factors of energies and enthalpies of htm_variables (energyconv,
// enthconv) for the work unit system of sha_variables.workunits; another name
// leaves them as they were. The case readers call it right after
// conversion_factors.
void htm_conversion_factors();

// Creates conduct_o, conduct_g, conduct_w, conduct_r, heat_cap_r, bpt and trp
// of htm_variables with nfunit entries, all zero.
void htm_allocate_unit_parameters();

// Converts the thermal values of htm_variables, as read in the work units of
// the case, to internal units, once, after the whole section is read:
// conductivities x energyconv / (lengconv temperconv timeconv) (W/(m K));
// volumetric heat capacities x energyconv / (lengconv^3 temperconv)
// (J/(m3 K)); the expansion coefficient bpt / temperconv (1/K); the
// temperatures trp and initial_tob x temperconv (K). ob_min_grad is kept.
void htm_convert_input();

// The thermal formulation of a thermal section, "ISTH", "ISH" or "IST": with
// "IST" (isothermal, no energy unknown) the section is read and checked and
// the energy balance stays off: active_thermal 0, no heat loss, and the
// unit parameters released for the sizing of a run without it. Returns
// whether the model is on.
bool htm_switch_on(std::string_view form);

}  // namespace fimres
