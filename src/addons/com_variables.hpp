// State of the add-on switchboard (foam and surfactant). Holds what the rest
// of the program reads of it so far.
#pragma once

namespace fimres {

struct com_variables_t {
  int active_com = 0;   // nonzero: an add-on component is active
  int active_foam = 0;  // nonzero: the foam model is active
  int active_sur = 0;   // nonzero: the surfactant model is active (no case section sets it)
  int neqcom = 0;       // coupled add-on unknowns per block
};

inline com_variables_t com_variables;

}  // namespace fimres
