// Heat lost by the first and last active layers to the rock above
// (overburden) and below (underburden) the reservoir, and the enthalpy rates
// of the perforations. The iterate step that calls them, htm_time_k, is one
// of the driver's steps (htm_steps.hpp).
//
// A block's loss starts at the first iterate whose temperature rise above
// its surroundings (ob_temperature_ini) reaches ob_min_grad and never stops;
// the two profile coefficients p and q of the rock's temperature carry its
// history from step to step (level k at the iterate, level n at the last
// accepted step). Rates in W, negative when heat leaves the block.
#pragma once

namespace fimres {

// The loss of cell c when its side is on: a cell of the first active layer
// (id_k 2) loses to the overburden when heat_loss_ob_on is 1, one of the
// last (id_k nk - 1) to the underburden when heat_loss_ub_on is 1. A single
// active layer (nk 3) loses through its top and its bottom, both with the
// overburden's rock: twice htm_heat_loss_ob, loss and slope. Other cells,
// and cells of a side without rock data, keep heat_loss_ob_k and get slope 0.
// reads: sha.id_k, sha.nk, htm.heat_loss_ob_on, htm.heat_loss_ub_on
// writes: htm.heat_loss_ob_k(c), htm.heat_loss_ob_slope_k(c) and what htm_heat_loss_ob writes
void htm_block_heat_loss(int c);

// The loss rate of cell c (W) into `loss`, from the overburden's
// conductivity, heat capacity and the area of face 5 when id_k(c) is 2,
// otherwise the underburden's and face 6. Starts the cell's loss (flag and
// start time) when its rise reaches ob_min_grad and it had not started at
// the last accepted step; a cell whose loss has not started leaves `loss`
// untouched.
// `slope` gets the change of that rate (W) per kelvin of the cell's own
// temperature at the iterate: once the rock's profile of the last accepted
// step is given the loss is linear in the temperature rise. It is 0 where
// the loss is not computed over a step (not started, or no step).
// reads: cmp.temperature_k, cmp.temperature_n, sha.time, sha.dt, sha.area, htm.ob_*_n,
//        htm.ob_temperature_ini, htm.ob_min_grad
// writes: htm.ob_lossing_k, htm.ob_starttime, htm.ob_p_k, htm.ob_q_k
void htm_heat_loss_ob(int c, double& loss, double& slope);

// Enthalpy rate (J/s) of each phase through every perforation of every open
// current well: mol_ph_h_perf_k x phase_mol_rate_k, positive for injection;
// zero elsewhere.
// reads: sha.nw, sha.wsop, sha.nbpw, sha.idbp, htm.mol_ph_h_perf_k, cmp.phase_mol_rate_k
// writes: htm.phase_enthalpy_rate_k
void htm_operating_constraints();

// Kept for the heat-loss update between steps, which the profile method does
// not need: it does nothing.
void htm_update_heat_loss_ob();

}  // namespace fimres
