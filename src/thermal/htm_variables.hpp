// State of the thermal model (module htm_variables): the switches and the
// per-flow-unit parameters read from the case, the per-cell energy state at
// the current Newton iterate (_k) and at the last accepted step (_n), the
// values of the block under evaluation and the saturated water and steam
// table.
//
// Internal units: temperature K, pressure bar, time s, length m, molar
// enthalpy and molar internal energy J/mol, enthalpy per bulk volume J/m3,
// energy J, heat rates W, conductivity W/(m K), volumetric heat capacity
// J/(m3 K). Per phase means the fluid phases 1..numfluidphases (oil, gas,
// water); per phase incl. rock means 1..n_phases, position numfluidphases + 1
// being the rock and further non-fluid positions copies of it. Per-cell
// arrays have nf entries (ghost cells included) and mean something only at
// active blocks.
#pragma once

#include "common/array.hpp"

namespace fimres {

struct htm_variables_t {
  // ---- Switches and sizes --------------------------------------------------
  int active_thermal = 0;  // 1: the energy balance is on (set by the thermal case input)
  int neqhtm = 0;          // thermal unknowns per block: 1 with the model on, else 0
  // Heat loss to the rock around the reservoir. heat_losses is 1 when either
  // side loses heat; each side is on only when its conductivity and its heat
  // capacity are both positive (a reservoir of one active layer uses the
  // overburden side).
  int heat_losses = 0;     // 1: heat loss to over- or underburden on
  int heat_loss_ob_on = 0;  // 1: the first active layer loses heat to the overburden
  int heat_loss_ub_on = 0;  // 1: the last active layer loses heat to the underburden

  // ---- Unit factors of the thermal quantities (set by conversion_factors) --
  double energyconv = 0.0;  // J per work energy unit
  double enthconv = 0.0;    // J/mol per work molar-enthalpy unit

  // ---- Per flow unit (thermal case input) ----------------------------------
  Array<double, 1> conduct_o, conduct_g, conduct_w, conduct_r;  // (unit) W/(m K)
  Array<double, 1> heat_cap_r;                                  // (unit) J/(m3 K), rock
  // Thermal expansion of the pore volume: the porosity correlations subtract
  // (T - trp) * bpt. With the energy balance off the model sizing creates
  // both zeroed, so the term vanishes.
  Array<double, 1> bpt;  // (unit) 1/K, thermal expansion coefficient of the pore volume
  Array<double, 1> trp;  // (unit) K, its reference temperature

  // ---- Surroundings of the reservoir (thermal case input) ------------------
  double conduct_ob = 0.0, heat_cap_ob = 0.0;  // overburden: W/(m K), J/(m3 K)
  double conduct_ub = 0.0, heat_cap_ub = 0.0;  // underburden: W/(m K), J/(m3 K)
  double ob_min_grad = 0.0;  // K, temperature rise above the surroundings that starts the loss
  double initial_tob = 0.0;  // K, temperature of the surroundings; 0: each block's initial one

  // ---- Step limits (numerical controls) ------------------------------------
  double maxtem = 0.0;   // K, largest block temperature change of one Newton iteration ("ISTH")
  double maxenth = 0.0;  // J/mol, largest block molar-enthalpy change of one iteration ("ISH")
  // Blocks whose temperature step the last Newton update stopped at an edge
  // of their water's boiling band ("ISTH" with the steam table's water); an
  // iterate so held is not converged.
  int boiling_steps_held = 0;

  // ---- Per-cell state ------------------------------------------------------
  Array<double, 1> total_h_k, total_h_n;                    // (cell) J/m3, the "ISH" unknown
  Array<double, 1> total_molar_enth_k, total_molar_enth_n;  // (cell) J/mol, the block's fluid
  Array<double, 2> mol_ph_h_k, mol_ph_h_n;  // (phase, cell) J/mol, phase molar enthalpies
  Array<double, 2> mol_ph_u_k, mol_ph_u_n;  // (phase incl. rock, cell) J/mol, internal energies
  // (phase, cell) J/mol, enthalpies of the stream at a perforation: the
  // block's for a producer, the injected fluid's for an injector.
  Array<double, 2> mol_ph_h_perf_k;
  Array<double, 2> phase_enthalpy_rate_k;  // (phase, cell) J/s through the block's perforation
  Array<double, 1> conductivity_total_k;   // (cell) W/(m K), bulk conductivity at the iterate
  Array<double, 1> heat_loss_ob_k;         // (cell) W, loss to over-/underburden (< 0 leaving)
  // (cell) W/K, change of heat_loss_ob_k per kelvin of the block's own
  // temperature at the iterate (0 where the block loses no heat over the
  // step). The residual moves the loss along it to the block's perturbed
  // temperature, so that the Jacobian sees the loss follow the block.
  Array<double, 1> heat_loss_ob_slope_k;
  Array<int, 1> ob_lossing_k, ob_lossing_n;  // (cell) 1 once the block's heat loss has started
  Array<double, 1> ob_p_k, ob_p_n;           // (cell) temperature-profile coefficient p
  Array<double, 1> ob_q_k, ob_q_n;           // (cell) temperature-profile coefficient q
  Array<double, 1> ob_starttime;             // (cell) s, time the block's heat loss started
  Array<double, 1> ob_temperature_ini;       // (cell) K, reference temperature of the surroundings
  // (cell) W/m3, heat of the block's upgrading reactions at the iterate, per
  // unit bulk volume: htm_rxn_heat of the block as the iterate sweep leaves it
  // (the species model fills it; 0 without reactions). The energy balance of
  // a step counts it as a source.
  Array<double, 1> htm_rxn_heat_k;

  // ---- The block under evaluation (scratch) --------------------------------
  double total_h = 0.0;         // J/m3, "ISH" unknown of the block
  double total_enthalpy = 0.0;  // J/mol, mixture enthalpy of the flash ("ISH" in, "ISTH" out)
  // Phase molar enthalpies of the last flash request (created by the
  // compositional sizing in every run, thermal or not).
  Array<double, 1> phase_enthalpy;  // (phase) J/mol
  Array<double, 1> mol_ph_h;        // (phase) J/mol, the block's copy of phase_enthalpy
  Array<double, 1> mol_ph_u;        // (phase incl. rock) J/mol
  Array<double, 1> mol_ph_h_inj;    // (phase) J/mol, fluid injected by the block's well
  double conductivity_total = 0.0;  // W/(m K)
  // W/m3, heat of the upgrading reactions of the block per unit bulk volume
  // (set by the species model's property evaluation; the energy source
  // multiplies it by the bulk volume).
  double htm_rxn_heat = 0.0;
  Array<double, 1> gt_face;         // (face) W/K, conduction factor
  Array<double, 2> h_ph_face;       // (phase, face) J/mol, upstream phase enthalpy
  Array<double, 2> h_molflow_face;  // (phase, face) J/s, enthalpy carried by each phase
  Array<double, 1> conduct_flow;    // (face) J/s, heat conducted

  // ---- Saturated water and steam table (141 rows, ascending) ---------------
  Array<double, 1> press_tab;  // bar, saturation pressure
  Array<double, 1> temp_tab;   // K, saturation temperature
  Array<double, 1> h_f;        // J/mol, saturated liquid
  Array<double, 1> h_g;        // J/mol, saturated steam

  // ---- Results of the last accepted step -----------------------------------
  double ieb = 0.0;               // energy-balance error
  double maxtemperature_k = 0.0;  // K, largest block temperature change
};

extern htm_variables_t htm_variables;

}  // namespace fimres
