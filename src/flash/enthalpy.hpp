// Molar enthalpies and heat capacities of the package fluid (module
// phase_properties): ideal-gas heat capacity and enthalpy of each component
// from its coefficients CP1..CP5 (J/(mol K), T in K, enthalpy zero at 0 K),
// the departure of a phase from the ideal gas by the cubic equation of state,
// the enthalpy of one phase and the heat capacity of a phase split, and the
// temperature derivatives of the attraction parameters the departure needs.
//
// Calling order: updatealphaderivative and the ideal-gas enthalpies
// (Compositionindependentproperties::hideal) at the fluid temperature come
// before calculatephaseenthalpy and calculatedepartureenthalpy.
#pragma once

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres::phase_properties {

// dalpha_i = d(alpha_i)/dT and daij = a_ij (dalpha_i/alpha_i + dalpha_j/alpha_j)
// (twice d(a_ij)/dT) at the fluid temperature.
// reads: fluid.state, fluid.parameters.dalphafactor, fluid.properties.alpha, aij
// writes: fluid.properties.dalpha, daij
void updatealphaderivative(flash_variables::Fluid& fluid);

// Ideal-gas heat capacity of each component at t (K), J/(mol K), into cp_i
// (sized to nc when it has another size); cp is the (nc, 5) coefficient table.
void calculatecp(double t, const Array<double, 2>& cp, Array<double, 1>& cp_i);

// Heat capacity of the split `split` (columns 1..nphases of x with their
// beta), J/(mol of mixture K); ideal-gas terms only.
double calculatecpmx(double t, const Array<double, 2>& cp,
                     const flash_variables::Flashresults& split);

// Ideal-gas enthalpy of each component at t (K), J/mol, the integral of its
// heat capacity from 0 K, into h (sized to nc when it has another size).
void calculateidealgasenthalpycomponent(double t, const Array<double, 2>& cp,
                                        Array<double, 1>& h);

// Departure (residual) enthalpy, J/mol, of a phase of composition x whose
// equation-of-state evaluation is `eos` at the fluid state.
double calculatedepartureenthalpy(const flash_variables::Fluid& fluid,
                                  const flash_variables::Eosresults& eos,
                                  const Array<double, 1>& x);

// Molar enthalpy, J/mol: sum_i hideal_i x_i plus the departure.
double calculatephaseenthalpy(const flash_variables::Fluid& fluid,
                              const flash_variables::Eosresults& eos, const Array<double, 1>& x);

}  // namespace fimres::phase_properties
