// Initial state of the compositional model, and of black-oil cases, which
// start through the pseudo-compositional route.
//
// A compositional case builds its old time level (level n) by the method
// named in sha_variables.initcond:
//   "GRAVCAPEQU_WOG"        gravity-capillary equilibrium with a gas cap, an
//                           oil zone and a water zone, fixed phase
//                           compositions per flow unit;
//   "GRAVCAPEQU_COMPDEPTH"  gravity-capillary equilibrium with one water-oil
//                           contact, the hydrocarbon split by a flash at each
//                           cell's own pressure and temperature;
//   "PROPARRAY"             pressure, water saturation, temperature and
//                           composition given position by position.
// Every active block is then flashed from its own moles, the totals in place
// (level 0) are summed and reported, and the primary state is copied to
// level k. Units: bar, K, m (depth positive downwards), mol, m3. Rank 0 only.
#pragma once

#include <string_view>

namespace fimres {

// The compositional initial state: route by initcond, flash of every active
// block, totals in place, the "INITIAL VOLUMES IN PLACE" report, level k.
// Any other initcond is a case error.
void cmp_initial_conditions();

// The routes; each fills level n of the cells it visits.
void cmp_initial_conditions_gravcapequ_wog();
void cmp_initial_conditions_compdepth();
void cmp_initial_conditions_proparray();

// Flash of every active block from its own moles: phase amounts, molar
// densities, saturations (summing to 1) and porosity at level n.
void cmp_initial_flash();
// Level-0 totals: pore volume, component and phase moles, phase volumes at
// reservoir and at standard conditions.
void cmp_initial_totals();
// Flash ("IST") of z_comp of flow unit `unit` at p (bar), t (K) into the
// shared request arrays molar_fractions, phase_frac and zj_comp. A flash
// that stops at its iteration limit is reported with the cell
// sha_variables.id, and its last iterate is used.
void cmp_initial_flash_request(int unit, double p, double t);
// The "INITIAL VOLUMES IN PLACE" report of the level-0 phase volumes, in the
// work units (workunits), on standard output.
void cmp_print_initial_volumes();

// Water saturation at which the oil-water capillary-pressure curve of system
// 1 of flow unit `unit` gives pc (bar); kind is kr_type(1), "COREY" or "TAB".
// S_w comes in as the current value and is left so for a pc outside the
// Corey rules or another kind. A negative or non-numeric Corey result is 0.
void cmp_sw_int(int unit, double pc, double& S_w, std::string_view kind);
// The same for the gas-oil curve: gas saturation from the gas-oil capillary
// pressure.
void cmp_sg_int(int unit, double pc, double& S_g, std::string_view kind);

// Black-oil case: sets eosmodel "PCMP" and flowmodel "CMP", builds the
// pseudo-compositional tables, then the equilibrium ("GRAVCAPEQU", at rest in
// this route's densities) or takes the given arrays ("PROPARRAY"), and
// levels n and k of every active block.
// The driver's initialization computes the properties of both levels next.
void pcmp_initial_conditions();
// Overall hydrocarbon composition z_comp(1..2) (OIL, GAS) of the cell
// sha_variables.id from its oil pressure, saturations and porosity at level
// n; z_comp(3) (water) is set to 0 for the hydrocarbon flash that follows.
void pcmp_init_zo();

// The shallowest and deepest cell centres of flow unit h's layers (both at
// its refd when no layer has a centre), the column an equilibrium start
// integrates over.
void unit_depth_range(int h, double& top, double& bottom);

}  // namespace fimres
