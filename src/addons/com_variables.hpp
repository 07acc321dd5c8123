// State of the add-on switchboard (foam and surfactant). Holds what the rest
// of the program reads of it so far.
#pragma once

#include "common/array.hpp"

namespace fimres {

struct com_variables_t {
  int active_com = 0;   // nonzero: an add-on component is active
  int active_foam = 0;  // nonzero: the foam model is active
  int active_sur = 0;   // nonzero: the surfactant model is active (no case section sets it)
  int neqcom = 0;       // coupled add-on unknowns per block

  // Second water-oil table set of the surfactant model, stored like the first
  // set of sha_variables: unit u's table in rows 1..nkrwo2(u). kow_int blends
  // it with the first set by the surfactant fraction fxn.
  Array<int, 1> nkrwo2;     // (unit) rows of the second water-oil table
  Array<double, 2> vsw2;    // (unit, row) fraction, water saturation
  Array<double, 2> vkrw2;   // (unit, row) water relative permeability
  Array<double, 2> vkrow2;  // (unit, row) oil relative permeability with water
};

inline com_variables_t com_variables;

}  // namespace fimres
