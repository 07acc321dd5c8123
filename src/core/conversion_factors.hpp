// Unit systems and conversion factors.
#pragma once

#include <string_view>

namespace fimres {

// The factors of one work unit system, the models' ones included. Several
// are single-precision literals of the original widened to double; the
// values are stored exactly as widened (for example 0.30480000376701355 is
// 0.3048f).
struct UnitFactors {
  double lengconv;
  double presconv;
  double qlscconv;
  double qgscconv;
  double densconv;
  double timeconv;
  double fvfgconv;
  double ogrconv;
  double gorconv;
  double temperconv;
  double mwconv;
  double crivolconv;
  double iftconv;
  double energyconv;
  double enthconv;
};

// The factors of the work unit system `workunits` ("FIELD", "SI", "LAB",
// "LABUN"), or nullptr for any other name. The models take theirs from here
// in their own set-up of the factors (cmp_conversion_factors,
// htm_conversion_factors).
const UnitFactors* unit_factors(std::string_view workunits);

// Sets the physical constants (pi, gama, g, min_pwf, max_pwf) and, for the
// work unit system named by sha_variables.workunits, every unit factor of
// sha_variables. lengconvy is pi/180 for a "RADIAL" meshtype. Any other
// workunits leaves every factor as it was. Process 0; no accumulated state,
// so calling it again gives the same factors.
void conversion_factors();

}  // namespace fimres
