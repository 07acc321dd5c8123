// The black-oil model's routines below the driver's steps (bom_steps.hpp):
// the evaluation of one block, the well index, the target sharing and heads,
// and the layout of the well unknowns. They read and write bom_variables and
// the evaluation indices of sha_variables (id, iw, ide .. idb, idface).
#pragma once

#include <array>
#include <string_view>

namespace fimres {

struct SaturatedOilAt;  // compositional/blackoil_tables.hpp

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
  // The dissolved gas ratio the oil carries where it flows (faces, wells) and
  // that sets its density: rs within the ratios of the oil the tables
  // describe, the table's least and the saturated ratio at po. Where the
  // block holds almost no oil, rs, the gas its unknowns hold per unit of that
  // oil, is no property of any oil (it grows without bound as So goes to 0,
  // and passes above the saturated ratio where an iterate's So is below 0).
  double rs_flow = 0.0;
  double pb = 0.0;  // bar, bubble point: the pressure at which the table's Rs is rs
};
BomOil bom_oil(int c, double po, double sg, double sw, double bg);
// The same with the saturated oil's values at po (bo_int, uo_int and rs_int
// at po, as saturated_oil_at gives them) already read; po is a number.
BomOil bom_oil(int c, double po, double sg, double sw, double bg, const SaturatedOilAt& at_po);
// b factor of oil holding the dissolved gas ratio rs, with the tables of cell
// c: that of saturated oil at its bubble point, where the table's Rs equals rs
// (the first row's for less gas than it holds, the last row's for more).
double bom_oil_b_of_ratio(int c, double rs);
// The b factor of stock-tank oil (oil without dissolved gas) in block c,
// which an oil injector injects. The tables describe saturated oil only, so
// this oil keeps the volume of its bubble point at any pressure, as
// undersaturated oil does here and as the pseudo-compositional route takes it.
inline double bom_stock_tank_oil_b(int c) {
  return bom_oil_b_of_ratio(c, 0.0);
}

// ---- Block and face properties (bom_properties.cpp) -----------------------
// Water b factor (surface per reservoir volume) of flow unit u at water
// pressure pw.
double bom_water_b(int u, double pw);
// The oil relative permeability of block c by Stone's second model (kro_int)
// from its two-phase values, the gas-oil value read against the oil-water
// curve's end point krocw (krog_on_oil_water_scale), as the
// pseudo-compositional route takes it.
double bom_stone_kro(int c, double krocw, double krg, double krog, double krw, double krow);
// Current block id at the loaded state po, sg, sw: saturations, pressures,
// rock, PVT, densities, relative permeabilities and mobilities.
// reads: sha.id, sha.funit, bom.po/sg/sw   writes: the current-block scalars of bom
void bom_properties_block();
// Geometric factor of each face of block id, by mesh kind.
// reads: sha.meshtype, sha.id, sha.ide .. sha.idb, the sizes and radii, bom.kx/ky/kz,
// bom.kxk/kyk/kzk writes: bom.g_e .. bom.g_b, sha.g_face
void bom_geometric_factors();
// Face values of block id: pore-volume-weighted PVT values and gravity
// gradients, the dissolved gas ratio of the oil's upstream side, upstream
// relative permeabilities and mobilities.
// reads: sha.id, sha.ide .. sha.idb, sha.idface, sha.vb, sha.z, the current-block scalars, level k
// writes: the named-face scalars and the _face arrays of bom
void bom_properties_faces();

// ---- Wells (bom_wells.cpp) ------------------------------------------------
// Well index (m3) of the perforation of current well iw in cell id.
void bom_well_model(int iw, int id, double kx, double ky, double& index);
// Well indices of every perforation, and the targets of the current wells
// shared among their perforations at the current iterate.
void bom_operating_constrains();
// Builds the wellbore column of every current well from the evaluated state
// (core/wellbore_column.hpp): the oil, gas and water each perforation
// delivers at the current bottom-hole pressure and heads, or would deliver at
// the onset of flow; an injector's column holds its injected fluid. The new
// heads replace hwk and hold until the next call, once per time step.
void bom_hydrostatic_gradient();
// Surface rates (m3/s; oil, gas, water; positive into the block) that the
// perforation of current well w in cell c delivers at the evaluated state:
// the block source of the residual, under the direction rule.
std::array<double, 3> bom_delivered_rates(int w, int c);

// What current well w delivers at bottom-hole pressure `pwf` (bar) and the
// evaluated blocks, in the quantity that rate mode `mode` counts (m3/s at
// standard or reservoir conditions, positive in the well's direction; an
// injector's injected phase), each phase of each perforation flowing only
// its well's way. 0 for a mode that is not a rate mode. The rate a "BHFP"
// well at its bound would deliver against its scheduled rate, or a rate
// well at a bottom-hole pressure limit against its target.
double bom_controlled_rate(int w, std::string_view mode, double pwf);

// ---- The direction of a perforation's flow (bom_wells.cpp) ----------------
// The rule of core/well_direction.hpp, one for the block sources, the model
// perforation rates, the well equations, the shares of the rate targets and
// the start of the wells' rates, so that the perforation rates the well
// tables show are what the blocks receive. Each phase of a perforation flows
// by its own drawdown (block phase pressure - pwf - head), and only in its
// well's direction: a producer's phase leaves its block where its drawdown
// is positive, an injector's fluid enters where a phase's drawdown is
// negative, with that phase's part of the block's total mobility. A stalled
// well's perforations follow the linear law both ways.

// True when current well w moves nothing: it is in "SHUT", or it is
// rate-controlled with a target of 0 (whose perforations, each flowing only
// the well's way, would leave its bottom-hole pressure undetermined). Its
// blocks take no source from it, its perforation rates are 0, and its
// equation is the shut well's, which fixes its bottom-hole pressure.
// reads: sha.wsop, sha.vsop
bool bom_well_shut(int w);
// Phase drawdowns of a perforation, bar: oil, gas, water.
struct BomDrawdowns {
  double o = 0.0;
  double g = 0.0;
  double w = 0.0;
};
// True when current well w is rate-controlled (neither "BHFP" nor "SHUT")
// and, at the stored iterate, none of its perforations carries what its rate
// equation counts in the well's direction: for a producer the quantity its
// mode controls, for an injector the inflow of any mobile phase. The test
// reads only the stored iterate, so every evaluation of one Jacobian
// assembly, perturbed or not, sees the same rule. A converged state is never
// stalled (its rates would point against the target).
// reads: sha.typew, sha.wsop, sha.nbpw, sha.idbp, cmp.pwfk, bom level k, bom.gw, bom.hwk
bool bom_well_stalled(int w);
// The drawdowns that a perforation of current well w with drawdowns `d`
// acts on: each as it is where it points the well's way or the well is
// stalled, else 0. A well of another type moves nothing.
BomDrawdowns bom_perforation_drawdowns(int w, const BomDrawdowns& d);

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
