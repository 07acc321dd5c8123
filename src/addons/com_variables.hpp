// State of the add-on switchboard (foam and surfactant): which add-ons are
// on, their unknowns per block in the coupled system and in the foam
// system, and the second rock-fluid table set of the surfactant model.
#pragma once

#include <string>

#include "common/array.hpp"

namespace fimres {

struct com_variables_t {
  int active_com = 0;   // nonzero: an add-on component is active
  int active_foam = 0;  // nonzero: the foam model is active
  int active_sur = 0;   // nonzero: the surfactant model is active (SUR of keyword COMPONENTS)
  // Coupled add-on unknowns per block (black-oil branch): the surfactant's
  // neqsur when it is on plus the foam's neqfoam (0) when foam is on.
  int neqcom = 0;
  int neqcom_2 = 0;  // unknowns per block of the foam system: neqfoam_2

  // Second rock-fluid table set of the surfactant model, stored like the
  // first set of sha_variables: unit u's table in rows 1..nkrwo2(u) (water-
  // oil) and 1..nkrgo2(u) (gas-oil). kow_int blends the water-oil set with
  // the first one by the surfactant fraction fxn.
  std::string commodel;     // 10 characters: the table model of the second set
  Array<int, 1> nkrgo2;     // (unit) rows of the second gas-oil table
  Array<double, 2> vsg2;    // (unit, row) fraction, gas saturation
  Array<double, 2> vkrg2;   // (unit, row) gas relative permeability
  Array<double, 2> vkrog2;  // (unit, row) oil relative permeability with gas
  Array<double, 2> vpcgo2;  // (unit, row) bar, gas-oil capillary pressure
  Array<int, 1> nkrwo2;     // (unit) rows of the second water-oil table
  Array<double, 2> vsw2;    // (unit, row) fraction, water saturation
  Array<double, 2> vkrw2;   // (unit, row) water relative permeability
  Array<double, 2> vkrow2;  // (unit, row) oil relative permeability with water
  Array<double, 2> vpcow2;  // (unit, row) bar, oil-water capillary pressure
};

extern com_variables_t com_variables;

}  // namespace fimres
