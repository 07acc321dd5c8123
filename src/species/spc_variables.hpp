// State of the chemical species model and its per-species numerical control.
//
// Concentrations are amounts of a species per unit bulk volume of the cell,
// in every phase (the rock counting as a phase); the amount unit is that of
// the injected well concentrations. Phases run as in the compositional model:
// the fluid phases (oil, gas, water), then the rock; `n_phases` in all.
// Arrays that carry a trailing index of extent 1 are always read with 1.
//
// Unknown phases: the unknown phases of species s are the phases j, rising,
// with spc_condition(s, j) = 1 or j = ref_phase(s) (a reference phase marked
// "NEQ" counts once). A coupled species puts one unknown per unknown phase
// into every block of the main system, after the compositional and thermal
// unknowns; a sequential species puts them into a Newton system of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/array.hpp"
#include "core/convergence_measures.hpp"  // Tolvariable
#include "linear/fdjr_type.hpp"           // Jacobian_p

namespace fimres {

struct spc_variables_t {
  int active_spc = 0;               // nonzero: the species model is on
  int neqspc = 0;                   // unknowns per block of the coupled species (main system)
  double emulsion_threshold = 0.0;  // emulsion threshold of a surfactant or foamer
  double nano_max_site1 = 0.0;      // largest capacity of the irreversible retention site
  double nano_max_site2 = 0.0;      // largest capacity of the reversible retention site

  // ---- Configuration, per species (species section of the case file) ------
  Array<std::string, 1> x_spc_name;  // (species) texts of 14: name, which is the type keyword
  Array<int, 1> ref_phase;           // (species) reference phase, 0 when its name matched none
  // (species, phase) 1 "NEQ": an unknown of its own in this phase; 2 "EQ":
  // follows the reference phase by a partition coefficient; 0: absent.
  Array<int, 2> spc_condition;
  // Report keys, texts of 10 (blank-filled): a prefix ("X", "MF", "Q", "PPM")
  // and a phase name, "AC" after it for cumulatives. Sized from the case.
  Array<int, 1> spcnoutr;              // (species) reservoir report keys of each species
  Array<int, 1> spcnoutw;              // (species) well report keys of each species
  Array<std::string, 2> spcoutres;     // (key, species) reservoir report keys
  Array<std::string, 2> spcoutwell;    // (key, species) well report keys

  // ---- Concentrations and the block under evaluation ------------------------
  Array<double, 4> x_spc_k;     // (species, phase, cell, 1) at the current Newton iterate
  Array<double, 4> x_spc_n;     // (species, phase, cell, 1) at the old time level
  Array<double, 2> x_spc_ins;   // (species, phase) working values of the block under evaluation
  Array<double, 3> x_spc_face;  // (species, phase, face) upstream amount per mole of phase
  Array<double, 3>
      mol_spc_trans;  // (species, from, to) transfer rate of the block, per bulk volume
  Array<double, 5> mol_spc_trans_k;  // (species, from, to, cell, 1) transfer rates at the iterate
  Array<double, 4> q_spc_well_k;     // (species, phase, cell, 1) well rate of each perforated cell
  Array<double, 2> solubility_k;     // (species, cell) change of the dissolved amount over the step
  Array<double, 3> degradation_k;    // (species, phase, cell) degradation amounts
  Array<double, 2> spcfxn;           // (species, cell) relative-permeability interpolation factor
  Array<double, 3> qsc_spc_well;     // (species, fluid phase, well) well rates at surface
  Array<double, 3> qacu_spc_well;    // (species, fluid phase, well) cumulative well amounts

  // ---- Species well schedule ------------------------------------------------
  // Injection values are amounts per standard volume of the injected phase
  // (a "RATE" on a "SHUT" record stays a volume rate, m3/s, and injects nothing).
  Array<double, 2> vvspc;   // (species, record) value of every well record of the run
  Array<double, 2> vvspc1;  // (species, record) value at the start of the record's interval
  Array<double, 2> vvspc2;  // (species, record) value at the end of the record's interval
  Array<double, 2> vspc1;   // (species, current well) value at the interval start
  Array<double, 2> vspc2;   // (species, current well) value at the interval end
  Array<double, 2> spc_wellcons;  // (species, current well) injection value of the current step

  // ---- Keyword-file species well values (read, used by no step) -------------
  Array<int, 1> inj_type;     // (species) 1: the first well record gives a rate ("Q...")
  Array<double, 1> spc_vlxs;  // (value) every well value in the order read
};

extern spc_variables_t spc_variables;

// How each species is solved, and the numbering of the sequential systems.
// The number of species lives here too: sequential system n_spc + 1 is the
// foam system.
struct numerical_control_t {
  int n_spc = 0;                            // number of species
  Array<int, 1> sequentialspecie;           // (species) 1: solved in a sequential system of its own
  Array<Tolvariable, 1> tolerancebyspecie;  // (species) tolerance kind, value and measure
  Array<int, 1> tolimportance;  // (species) 1: has a tolerance entry and joins the convergence test
  Array<int, 1> neqperspc;      // (species) unknowns of the species per block
  Array<fdjr_type::Jacobian_p, 1> seqjacobians;  // (species) sequential system of each species
  Array<int, 1> jacmaptospc;  // (systems) the species each system solves; n_spc + 1 is foam
  int jac = 0;                // next free system number while the sequential systems are built
  // The sequential species systems themselves, shared so the module stays
  // copyable (seqjacobians and the registry of fdjr_type hold non-owning
  // pointers to them).
  std::vector<std::shared_ptr<fdjr_type::Jacobian>> seqsystems;
};

extern numerical_control_t numerical_control;

// Phase j is an unknown phase of species s: marked "NEQ" or its reference phase.
inline bool is_unknown_phase(int s, int j) {
  return spc_variables.spc_condition(s, j) == 1 || j == spc_variables.ref_phase(s);
}

}  // namespace fimres
