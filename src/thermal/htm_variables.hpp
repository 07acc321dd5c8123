// State of the thermal model. Holds what the rest of the program reads of it so far.
#pragma once

namespace fimres {

struct htm_variables_t {
  int active_thermal = 0;  // nonzero: the energy balance is on
  int neqhtm = 0;          // thermal unknowns per block

  // Step targets of the thermal unknowns (numcont section).
  double maxtem = 0.0;   // K, target largest temperature change per step ("ISTH")
  double maxenth = 0.0;  // target largest specific-enthalpy change per step ("ISH")

  // Unit factors of the thermal quantities (set by conversion_factors).
  double energyconv = 0.0;  // energy
  double enthconv = 0.0;    // specific enthalpy
};

inline htm_variables_t htm_variables;

}  // namespace fimres
