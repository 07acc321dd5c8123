// The gravity-capillary equilibrium start ("GRAVCAPEQU") of a black-oil
// case, one rule for both routes: the pseudo-compositional start of a fresh
// case and the black-oil equations' start written by the equilibrium tool.
// Per flow unit it hands the column rule (core/equilibrium_column.hpp) the
// unit's reference, contacts, zone options and rock-fluid tables, with the
// phase densities of the route that runs from the start, and writes the
// oil pressure and the gas and water saturations of every position of the
// unit's layers (active or not) into lpo, lsg, lsw.
#pragma once

#include <functional>

namespace fimres {

// The route's own view of its phases.
struct BlackOilRoute {
  // Mass density (kg/m3) of the oil (saturated at its pressure), the gas
  // and the water of flow unit u at that phase's pressure p (bar), as the
  // route evaluates it in a block.
  std::function<double(int u, double p)> oil, gas, water;
  // Temperature (K) of the block at padded position (i, j, k), checked with
  // its pressure before the route evaluates anything there; empty for a
  // route without temperatures (the black-oil equations), whose blocks are
  // checked for their pressure alone.
  std::function<double(int i, int j, int k)> temperature;
};

// reads: sha.initcond data of every unit (refp, refd, dgoc, dwoc, gzso, wzso,
//        top, bottom, funit_krange, funit_fbi), the rock-fluid tables, sha.lcz, sha.lib
// writes: sha.lpo, sha.lsg, sha.lsw
// A reference depth in none of the unit's zones (gas zone from the unit's
// top to dgoc, oil zone between the contacts, water zone from dwoc to the
// unit's bottom) is a case error naming the keys; so is an active block
// whose start lies outside what the fluid description covers
// (check_equilibrium_block).
void black_oil_equilibrium(const BlackOilRoute& route);

}  // namespace fimres
