// The format-free steps of reading a compositional fluid: what one flow unit
// gives, and how the units' components and water data become the component
// arrays and water tables of the shared state. Both case readers use them.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/array.hpp"

namespace fimres {

// What one flow unit gives, in the case's units.
struct CmpUnitData {
  bool kept = false;               // the component data are complete and used
  bool counted = false;            // the component names were read: their count is known
  std::vector<std::string> names;  // component names, first 10 characters
  Array<double, 1> wc, pc, tc, mw, vc, vc2, s0, s1, teb, zra, parachor;
  std::array<Array<double, 1>, 5> cp;  // CP1 .. CP5
  bool has_parachor = false;
  Array<double, 2> kin;  // interaction rows as read, (nnoc, nnoc) of the reading

  // The water component.
  double wc_water = 0.0, pc_water = 0.0, tc_water = 0.0, mw_water = 0.0, vc_water = 0.0;
  Array<double, 1> cp_water;  // CP: coefficients of degree 0..4
  Array<double, 1> shift;     // volume shift and its temperature coefficient
  int ppoints = 0;
  double maxpress = 0.0;
};

// The water table of a flow unit is built with `ppoints` rows, a count that
// no list backs: it is accepted up to this many. Water properties are
// linear in pressure, so a few points suffice; the bound keeps a mistyped
// count from sizing the tables by gigabytes.
inline constexpr int largest_water_table_points = 100000;

// The pressure grid of every unit (npvt points from 14.7 to maxpress in the
// case's pressure unit) with Bw (not its reciprocal) and the water viscosity
// on it; maxpress and dwsc to internal units.
void store_water_tables();

// A component's name, as kept (its first 10 characters), names its result
// files, VTK arrays and table columns, as a phase name does (DECISIONS 49,
// 53): it is not blank, holds no zero or control character, no "/" or "\\"
// and no "..", and differs from the other components' kept names (trailing
// blanks not counting) and from "Water", the water component's. Each fault
// of the unit's `names` (kept, in component order) prints one line naming the
// component by `where`(c) (c from 1: "pvtmodel.flowunits.1.gasoilcomp.comp(2)")
// and sets `err`.
void check_component_names(const std::vector<std::string>& names,
                           const std::function<std::string(int)>& where, int& err);

// The component arrays of the compositional model (nnoc hydrocarbons of the
// kept units, water at nnoc + 1, the rock's molecular weight at nnoc + 2 of
// mww), in internal units; cm_name from the first kept unit. Units whose
// component counts differ are faults.
void store_components(const std::vector<CmpUnitData>& units, int& err);

// The viscosity models a case takes when it names none: Lohrenz-Bray-Clark
// with the published coefficients for the hydrocarbons, the pressure table
// ("P") for water.
void default_viscosity_models();

}  // namespace fimres
