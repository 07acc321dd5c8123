// State of the thermal model. Holds what the rest of the program reads of it so far.
#pragma once

#include "common/array.hpp"

namespace fimres {

struct htm_variables_t {
  int active_thermal = 0;  // nonzero: the energy balance is on
  int neqhtm = 0;          // thermal unknowns per block

  // Thermal expansion of the pore volume: the porosity correlations subtract
  // (T - trp) * bpt. With the energy balance off the grid sizing creates both
  // zeroed, so the term vanishes.
  Array<double, 1> bpt;  // (unit) 1/K, thermal expansion coefficient of the pore volume
  Array<double, 1> trp;  // (unit) K, its reference temperature

  // Phase molar enthalpies of the last flash request (created by the
  // compositional sizing in every run, thermal or not).
  Array<double, 1> phase_enthalpy;  // (numfluidphases)

  // Enthalpies of the cell under evaluation: total enthalpy per unit bulk
  // volume (loaded by the thermal selection), the molar total enthalpy handed
  // to and returned by the flash, and the copy of the phase molar enthalpies.
  double total_h = 0.0;
  double total_enthalpy = 0.0;
  Array<double, 1> mol_ph_h;  // (numfluidphases)
  double htm_rxn_heat = 0.0;  // reaction heat set by the species model

  // Thermal state at the current iterate that the results report.
  Array<double, 1> total_molar_enth_k;  // (cell) total molar enthalpy
  Array<double, 2> mol_ph_h_k;          // (numfluidphases, cell) phase molar enthalpies
  Array<double, 1> heat_loss_ob_k;      // (cell) heat-loss rate to over- and underburden

  // Enthalpies the compositional sweeps read and write (created by the
  // thermal sizing). Level k is the current Newton iterate, level n the last
  // accepted step.
  Array<double, 1> total_h_k, total_h_n;  // (cell) total enthalpy per unit bulk volume
  Array<double, 1> total_molar_enth_n;    // (cell) total molar enthalpy at level n
  Array<double, 2> mol_ph_h_n;            // (numfluidphases, cell) phase molar enthalpies, level n
  Array<double, 1> mol_ph_h_inj;          // (numfluidphases) injected phases of the cell's well
  Array<double, 2> mol_ph_h_perf_k;       // (numfluidphases, cell) phases of a perforation stream

  // Step targets of the thermal unknowns (numcont section).
  double maxtem = 0.0;   // K, target largest temperature change per step ("ISTH")
  double maxenth = 0.0;  // target largest specific-enthalpy change per step ("ISH")

  // Unit factors of the thermal quantities (set by conversion_factors).
  double energyconv = 0.0;  // energy
  double enthconv = 0.0;    // specific enthalpy
};

inline htm_variables_t htm_variables;

}  // namespace fimres
