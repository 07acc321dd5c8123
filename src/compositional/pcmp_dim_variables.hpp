// Sizing of a black-oil case on the pseudo-compositional route.
#pragma once

namespace fimres {

// Sizes a black-oil case as a compositional one with two pseudo-components,
// "OIL" and "GAS", and water "WAT": sets nnoc = 2, the component names and
// molecular weights of every flow unit, the 350 K fluid temperature of every
// position, the standard-condition molar densities (zeroed until the tables
// are built), then sizes the whole compositional state.
void pcmp_dim_variables();

}  // namespace fimres
