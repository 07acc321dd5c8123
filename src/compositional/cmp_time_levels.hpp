// Properties of every active block at the two time levels.
//
// cmp_time_k runs at the start of every Newton iteration (and after a
// rejected step has restored the iterate): it flashes every block (with
// the properties spread over the processes, every block of its own) at the
// current iterate, stores its properties (the _k arrays, which the face
// terms read for every cell other than the one under evaluation) and its
// flash data for the next warm starts, flashes the fluid in place at
// standard conditions, then updates the wellbore heads, the perforation
// streams and the perforation rates (cmp_wellbore.hpp).
//
// cmp_time_n runs once at the start of every time step: the properties of
// the old level that the step needs (phase amounts and densities,
// saturations, porosity, phase pressures, phase counts).
#pragma once

#include <vector>

#include "common/array.hpp"
#include "linear/block_partition.hpp"

namespace fimres {

void cmp_time_k();
void cmp_time_n();

// One warning line for the flashes of the phase-equilibrium package whose
// results failed their range check since the last call (every process's,
// with the properties spread): their count and the worst of them, with its
// block, pressure, temperature and result. Then the count starts again.
// Called after every attempt of a time step; a fluid that fails in every
// block thus gives one line per attempt, not one report per flash.
// Collective.
void cmp_report_flash_problems();

// A cell's properties at the iterate are kept from one sweep to the next
// while its state does not move (see cmp_variables.iterate_kept); after the
// state or the properties were set another way (initial conditions, a
// restart) every cell is evaluated afresh.
void cmp_forget_kept_properties();

// The per-cell values the two sweeps store, as the processes exchange them
// when the properties are spread (linear/block_partition.hpp): each process
// flashes its own blocks and takes the others it holds from their owners.
std::vector<partition::CellField> cmp_iterate_fields();
std::vector<partition::CellField> cmp_old_level_fields();

// Flashes of the last sweep of cmp_time_k that did not converge (a split
// that is no equilibrium); the Newton test refuses convergence while it is
// not 0, and so does the sweep of the accepted state.
inline int cmp_unconverged_flashes_k = 0;

// Blocks of the last sweep of cmp_time_k whose flash gave a phase fraction
// outside [0, 1] (a feed with a negative component amount, as an iterate may
// hold): no equilibrium, so the Newton test refuses convergence while it is
// not 0, and so does the sweep of the accepted state (DECISIONS 38).
inline int cmp_out_of_range_fractions_k = 0;

// Checks the phase fractions beta(1..nfp) of one flash. A fraction that
// leaves [0, 1] by rounding alone (at most phase_fraction_rounding) is set
// to the bound; the first that leaves it by more is returned (its phase in
// `phase`, 1 oil, 2 gas, 3 water) and the fractions are left as they are.
// True when every fraction is in [0, 1] after that.
constexpr double phase_fraction_rounding = 1e-12;
bool cmp_phase_fractions_in_range(Array<double, 1>& beta, int nfp, int& phase, double& value);

// Phases a flash found: the fractions of beta(1..3) (oil, gas, water) that
// are positive. When water takes no part in the flash (includewater 0) only
// the hydrocarbon phases count, since that flash splits the hydrocarbons
// alone.
int cmp_phase_count(const Array<double, 1>& beta);

}  // namespace fimres
