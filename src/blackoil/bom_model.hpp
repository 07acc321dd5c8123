// The black-oil model's routines below the driver's steps (bom_steps.hpp):
// the evaluation of one block, the well index, the target sharing and heads,
// and the layout of the well unknowns. They read and write bom_variables and
// the evaluation indices of sha_variables (id, iw, ide .. idb, idface).
#pragma once

namespace fimres {

// ---- The oil of a block (bom_oil.cpp) --------------------------------------
// Oil of block c at oil pressure po, gas-saturation unknown sg and water
// saturation sw, with bg the gas b factor at the block's gas pressure:
// saturated oil at po where sg >= 0; where sg < 0, undersaturated oil that
// fills 1 - sw and lacks the gas -bg * sg per pore volume.
struct BomOil {
  double so = 0.0;  // oil saturation: pore volume and relative permeability
  double bo = 0.0;  // b factor, surface per reservoir volume
  double uo = 0.0;  // bar*s, viscosity
  double rs = 0.0;  // dissolved gas ratio, surface gas per surface oil
  double pb = 0.0;  // bar, bubble point: the pressure at which the table's Rs is rs
};
BomOil bom_oil(int c, double po, double sg, double sw, double bg);

// ---- Block and face properties (bom_properties.cpp) -----------------------
// Water b factor (surface per reservoir volume) of flow unit u at water
// pressure pw.
double bom_water_b(int u, double pw);
// Current block id at the loaded state po, sg, sw: saturations, pressures,
// rock, PVT, densities, relative permeabilities and mobilities.
// reads: sha.id, sha.funit, bom.po/sg/sw   writes: the current-block scalars of bom
void bom_properties_block();
// Geometric factor of each face of block id, by mesh kind.
// reads: sha.meshtype, sha.id, sha.ide .. sha.idb, the sizes and radii, bom.kx/ky/kz,
// bom.kxk/kyk/kzk writes: bom.g_e .. bom.g_b, sha.g_face
void bom_geometric_factors();
// Face values of block id: pore-volume-weighted PVT values and gravity
// gradients, upstream relative permeabilities and mobilities.
// reads: sha.id, sha.ide .. sha.idb, sha.idface, sha.vb, sha.z, the current-block scalars, level k
// writes: the named-face scalars and the _face arrays of bom
void bom_properties_faces();

// ---- Wells (bom_wells.cpp) ------------------------------------------------
// Well index (m3) of the perforation of current well iw in cell id.
void bom_well_model(int iw, int id, double kx, double ky, double& index);
// Well indices of every perforation, and the targets of the current wells
// shared among their perforations at the current iterate.
void bom_operating_constrains();
// Heads of the wellbore column at every perforation of every current well.
void bom_hydrostatic_gradient();

// ---- Residual pieces (bom_residual.cpp) -----------------------------------
// Phase flows through the faces, accumulation terms and model perforation
// rates of block id.
void bom_flow_faces();
// Face velocities and mean phase velocities of block id.
void bom_velocities();

// ---- Well unknowns (bom_unknowns.cpp) -------------------------------------
// What the unknowns of current well w are. The rule follows the well type,
// as the well part of the main Jacobian does: a "BHFP" producer carries the
// oil, gas and water rates of each perforation whatever its injected fluid,
// a "BHFP" injector the rate of its injected fluid per perforation, and every
// other well, "SHUT" included, one bottom-hole pressure.
enum class BomWellUnknowns {
  three_rates_per_perforation,
  injected_rate_per_perforation,
  bottom_hole_pressure,
};
BomWellUnknowns bom_well_unknowns(int w);

}  // namespace fimres
