// Foam texture balance and kinetics: the residual of one block of the
// sequential foam system and the generation and coalescence laws of foam.
//
// Foam moves with the gas. The balance of a block, in the residual
// convention of the Jacobian records (faces + well - storage), reads
//
//   sum_f N_up,f q_g,f + well - [ vb/dt (phi Sg N - phi_n Sg_n N_n) - vb phi Sg (G - C N) ]
//
// with N the block's texture, q_g,f the gas volume flow into the block
// through face f, N_up,f the texture upstream of that face, G the generation
// rate and C the coalescence coefficient of the kinetic model ("KOV", "KAM";
// "KAMROSSEN" and any other keyword generate and coalesce nothing).
//
// Units: textures per m3 of gas, flows m3/s, velocities m/s, pressures bar,
// permeabilities m2, surface tension mN/m.
#pragma once

#include <span>

#include "common/array.hpp"

namespace fimres {

// The three pieces of the foam residual of the block under evaluation
// (sha.id, its well sha.iw, its texture foam.ftext): the face terms in
// row 1 of flux (1, n_faces), the well term src[0] and the storage term
// acc[0]. Runs foam_properties_faces, foam_velocities and foam_kinetics
// first.
void foam_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc);

// Upstream texture at each face of the block under evaluation: the
// neighbour's where gas enters the block, the block's own otherwise.
void foam_properties_faces();
// Foam velocity of the block under evaluation: gas velocity over the
// flowing fraction of the foam.
void foam_velocities();
// Generation rate and coalescence coefficient of the block under evaluation
// (foam.df_gen, foam.df_coa) by the kinetic model foam.foammodel.
void foam_kinetics();

// At the current iterate, before the foam system is assembled: the
// pressure-difference magnitude of every block for "KAM", the foam rate of
// every producer perforation and the generation and coalescence of every
// cell (the rates the foam balance counts).
void foam_time_k();

// Magnitude of the oil-pressure differences across every active block
// (east-west, north-south, top-bottom, not divided by distance), the block
// itself standing in for a ghost or inactive neighbour; into bom.gradp.
void foam_pressure_differences();

// Leverett J-function capillary pressure (bar) of a rock of porosity phi and
// permeability k (m2) at water saturation sw, surface tension surten (mN/m).
double leverett_funtion(double phi, double k, double sw, double surten);
// Foam's change of the gas viscosity mu_gas (bar*s) and gas relative
// permeability kr_gas of a cell, by its texture at the current iterate and
// the foam velocity of its last foam evaluation; sets the trapped and
// flowing fractions of the cell.
void foam_modificators(int cell, double& mu_gas, double& kr_gas);

// Thomeer capillary pressure at saturation x; also stored in pc.
double thomeer_funtion(double x, double& pc);

// The kinetic laws of one cell, shared by the residual and the per-cell
// rates. xf foamer concentration, sw water saturation, uf foam velocity,
// uw water velocity, phi porosity, k permeability x, gradp the pressure
// difference magnitude of the cell.
struct FoamRates {
  double generation = 0.0;   // G
  double coalescence = 0.0;  // C
};
FoamRates foam_rates(double xf, double sw, double uf, double uw, double phi, double k,
                     double gradp);

}  // namespace fimres
