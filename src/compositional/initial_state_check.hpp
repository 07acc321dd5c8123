// The initial state checked before the first step (DECISIONS 41).
//
// Runs at the end of the driver's initialization, once the initial state is
// set (from the case's initial conditions or from the restart file) and the
// properties of both time levels have been evaluated there, on every route:
// the pseudo-compositional route of a fresh black-oil case, the black-oil
// equations of a resumed one, both equations of state, the thermal and the
// species models. For every active block it checks that
//   - the pressures, temperature, saturations and compositions (moles, phase
//     mole fractions, species concentrations) are finite, pressures and
//     temperature positive, saturations and fractions within [0, 1];
//   - the oil pressure lies within the range the fluid description covers:
//     maxpress on the compositional routes, the last row of the black-oil
//     table otherwise. Above it one warning line names the first such block
//     and the range (the tables hold their last row there); above twice it
//     the block is a fault, and so is a block above it at the fresh start
//     of a black-oil case (the pseudo-compositional route), which names the
//     highest such block of each flow unit;
//   - every property evaluated there (densities, molar masses, viscosities,
//     formation volume factors, porosity, permeabilities, relative
//     permeabilities, enthalpies and internal energies, conductivity) is
//     finite, and positive where physics requires.
// A fault is printed as one line naming the first block that shows it (grid
// indices i, j, k), the quantity, its value, the rule it breaks and the
// input keys that set it, with the number of further blocks of the same
// fault; after all faults are printed the run stops as a case error
// (exit status 1) on every process. Every process holds the whole initial
// state, so all of them reach the same verdict.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fimres {

// The check above, at the end of the driver's initialization. Rank-agnostic:
// every process runs it on its own copy of the state.
void check_initial_state();

// The highest pressure (bar) the fluid description of flow unit `unit`
// covers: maxpress on the compositional routes, the last row of the
// black-oil table otherwise (the pseudo-compositional route and the
// black-oil equations); 0 when there is none.
double fluid_pressure_limit(int unit);

// The blocks of one flow unit whose oil pressure lies above
// fluid_pressure_limit: how many, and the one of highest pressure (padded
// cell number, 0 when none) with its pressure (bar).
struct PressureExcursion {
  int blocks = 0;
  int cell = 0;
  double pressure = 0.0;
};

// Over the active blocks of the current iterate (cmp's oil pressure, or the
// black-oil equations' one), per flow unit 1..nfunit (entry unit − 1). Every
// process holds every block's pressure, so all of them find the same.
std::vector<PressureExcursion> pressures_above_range();

// Flow unit `unit`'s excursion in words ("at 30 days the oil pressure of
// block (i, j, k) of flow unit 1, ... lies above ..."), at the end of the
// step that ends at `time` (s): the time and the block in work units, the
// range and the key that sets it.
std::string pressure_range_excursion(int unit, const PressureExcursion& excursion, double time);
// The warning line of that excursion, printed once per unit and run.
std::string pressure_range_warning(int unit, const PressureExcursion& excursion, double time);

// Whether an oil pressure p (bar) of flow unit `unit` is a positive number at
// most twice fluid_pressure_limit, and a state (p, temperature t in K) one the
// initial-state check lets pass: the same bounds every check below applies.
bool pressure_within_range(int unit, double p);
bool state_within_range(int unit, double p, double t);

// The state a gravity-capillary equilibrium gives the block at padded
// position (i, j, k) of flow unit `unit`, checked before anything is looked
// up or flashed there: oil pressure p_o (bar) and temperature t (K). A
// pressure or temperature that is not positive (or not a number), as a block
// far above the unit's reference depth gets, or a pressure above twice
// fluid_pressure_limit (far below it), stops the run as a case error naming
// the block, the value and the keys that put it there (the block's depth,
// the unit's reference pressure, depth and contacts).
void check_equilibrium_block(int unit, int i, int j, int k, double p_o, double t);

// The reference state of the gravity-capillary equilibrium of flow unit
// `unit`, checked before the reference flashes: a reference pressure above
// twice fluid_pressure_limit, or a reference pressure or temperature that is
// not a positive number, stops the run as a case error naming the key
// (refp, reft) and the range, before a flash there prints warnings of its
// own.
void check_equilibrium_reference(int unit);

// The name of an equilibrium key of flow unit `unit` ("refd" and the like)
// in the case file's own format: "initcond.flowunits.<unit>.refd" in a JSON
// case, "REFD of UNIT<unit>" in a keyword file.
std::string equilibrium_key(int unit, std::string_view key);
// The keys that set the depth of the grid's blocks.
std::string depth_keys();

// The wells of the current schedule interval: an open well whose every
// perforation lies in a block that does not conduct towards it (permeability
// 0 along i or j; along i on a core mesh) has a well index of 0 everywhere,
// so a rate target could never be met (its equation has no slope and the
// linear solve meets a singular matrix) and a pressure target would leave the
// well quietly at zero rate. Such a well stops the run as a case error naming
// it, its blocks and the keys that set their permeabilities.
void check_well_inflow();

}  // namespace fimres
