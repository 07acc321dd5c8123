// The steps of the energy residual of one block (htm_fcnr, declared with the
// driver's steps in htm_steps.hpp), in the order htm_fcnr runs them. Each
// works on the block under evaluation (sha.id, its faces sha.idface) and the
// compositional working set that cmp_fcnr has just filled.
#pragma once

namespace fimres {

// Internal energies of the block's phases and rock (mol_ph_u) and its bulk
// conductivity (conductivity_total) from its working pressure, temperature,
// densities, enthalpies, saturations and porosity.
// reads: cmp.pressure, cmp.temperature, cmp.phase_mol_den, cmp.saturation, bom.fi, htm.mol_ph_h
// writes: htm.mol_ph_u, htm.conductivity_total
void htm_properties_block();

// Conduction factor (W/K) of each face: the block's half and the
// neighbour's half in series, the neighbour at its iterate conductivity. A
// ghost or inactive neighbour (no conductivity) gives 0; a corner-point mesh
// has no conduction.
// reads: sha.meshtype, sha.idface, sha.dx/dy/dz, sha.area, sha.r/rl/rm,
//        htm.conductivity_total, htm.conductivity_total_k
// writes: htm.gt_face
void htm_geometric_factors();

// Upstream phase enthalpy of each face: the neighbour's iterate enthalpy
// when its phase potential is higher (or not a number), else the block's own.
// reads: cmp.press_phase_k, cmp.pressure, cmp.ph_grad_face, sha.z, htm.mol_ph_h, htm.mol_ph_h_k
// writes: htm.h_ph_face
void htm_properties_faces();

// Enthalpy carried by each phase across each face and the heat conducted.
// reads: htm.h_ph_face, cmp.ph_flow_face, htm.gt_face, cmp.temperature_k, cmp.temperature
// writes: htm.h_molflow_face, htm.conduct_flow
void htm_flow_faces();

}  // namespace fimres
