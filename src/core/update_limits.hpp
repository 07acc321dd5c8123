// The limits of one Newton update of a block's unknowns (DECISIONS 67).
//
// A Newton update whose change of a block's pressure exceeds maxpre, of its
// mole fractions maxmol (the black-oil equations: of a saturation maxsat; the
// thermal model: of a temperature maxtem, of a molar enthalpy maxenth) is not
// thrown away with the time step: the block's update is scaled back so that
// its change meets the limit, and the iteration goes on. Each kind of unknown
// of a block is scaled by its own factor (the pressure by one, the amounts or
// saturations together by another), as common practice chops an update block
// by block: a block far from its answer does not hold back the others.
//
// The pressure limit gives way with the pressure: a block may always move by
// a share of its own pressure, as common practice limits a pressure update
// relative to the pressure. A change that a shorter step cannot shrink (a
// nearly incompressible block answering a well's pressure) is then reached in
// a few updates from any start, where a fixed limit would need more updates
// than itmax allows however short the step.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/step_changes.hpp"

namespace fimres {

// The share of a block's own pressure that one update may always change it by.
inline constexpr double pressure_update_share = 0.3;

// The largest change of a block's pressure that one update may make: maxpre,
// or the share of the block's pressure at the iterate where that is larger
// (both in the same unit).
inline double pressure_update_limit(double maxpre, double pressure) {
  return std::max(maxpre, pressure_update_share * std::abs(pressure));
}

// The factor in (0, 1] that scales a finite `change` to `limit` when its
// magnitude exceeds it; 1 when it does not (a change equal to its limit
// passes).
inline double update_factor(double change, double limit) {
  const double size = std::abs(change);
  return size > limit ? limit / size : 1.0;
}

// A perforation's flow turns on or off where its drawdown (the block's
// pressure less the well's pressure at the perforation) changes sign
// (core/well_direction.hpp): the block's equations have a kink there, and
// Newton's linearization on one side does not see the well that the other
// side has. A block near a well held at its pressure then goes round: from
// the flowing side the step overshoots past the switch point, from the other
// side the block, fed by its neighbours and drained by nothing, is sent far
// back. As common practice chops an update at such a kink, an update that
// carries a perforation across its switch point is scaled back so that the
// block lands on it; from there the next Newton step sees the flowing side.
// A block that sits at its switch point already (within
// switch_point_band) is not held there: its update goes through whole.
inline constexpr double switch_point_band = 1e-6;  // bar

// The share of a block's update that takes its perforation's drawdown from
// `before` (at the iterate) to the switch point, where the whole update
// would take it to `after` on the other side; 1 when the update keeps the
// perforation flowing or not flowing as it was, or the drawdown is at the
// switch point already. `flows` tells whether a drawdown makes the
// perforation flow.
template <class Flows>
double switch_point_share(double before, double after, Flows flows) {
  if (!std::isfinite(before) || !std::isfinite(after)) return 1.0;
  if (flows(before) == flows(after) || std::abs(before) <= switch_point_band) return 1.0;
  return before / (before - after);
}

// The blocks whose update the limits scaled back in one Newton iteration:
// how many for their pressure, and how many for their mole fractions
// (maxmol) or saturations (maxsat); the largest change asked for of each kind
// with its block (at 0 when none), before scaling.
struct UpdateLimits {
  int pressure_blocks = 0;
  LargestAt pressure;           // |dP|, bar
  double pressure_limit = 0.0;  // the limit at that block, bar
  int fraction_blocks = 0;
  LargestAt fraction;  // the largest mole-fraction or saturation change
  int switch_blocks = 0;  // blocks landed on their perforation's switch point
  int switch_block = 0;   // the first of them (0 when none) and its well
  int switch_well = 0;
  bool any() const { return pressure_blocks > 0 || fraction_blocks > 0 || switch_blocks > 0; }
  int blocks() const { return pressure_blocks + fraction_blocks + switch_blocks; }

  // Counts a block whose pressure step `dp` exceeded `limit`.
  void add_pressure(int block, double dp, double limit) {
    ++pressure_blocks;
    if (pressure.at == 0 || std::abs(dp) > pressure.value) {
      pressure = LargestAt{block, std::abs(dp)};
      pressure_limit = limit;
    }
  }
  // Counts a block whose mole fractions or saturations moved by `change`
  // above their limit.
  void add_fraction(int block, double change) {
    ++fraction_blocks;
    fraction.add(block, change);
  }
  // Counts a block landed on the switch point of its perforation of `well`.
  void add_switch(int block, int well) {
    if (switch_blocks++ == 0) {
      switch_block = block;
      switch_well = well;
    }
  }
};

}  // namespace fimres
