// Unit systems and conversion factors.
#pragma once

namespace fimres {

// Sets the physical constants (pi, gama, g, min_pwf, max_pwf) and, for the
// work unit system named by sha_variables.workunits ("FIELD", "SI", "LAB",
// "LABUN"), every unit factor of sha_variables, cmp_variables and
// htm_variables. lengconvy is pi/180 for a "RADIAL" meshtype. Any other
// workunits leaves every factor as it was. Process 0; no accumulated state,
// so calling it again gives the same factors.
void conversion_factors();

}  // namespace fimres
