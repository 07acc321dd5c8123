// The time at which a step reads the operating values of its wells.
//
// A well's target, injected composition, quality, temperature and species
// concentrations may run linearly over a control interval ("INT") from a
// start value to an end value. A step takes each such value as its mean over
// the step [time, time + dt], which for a linear ramp is the value at the
// step's middle (DECISIONS 64): a cumulative then equals the ramp's integral
// whatever the steps' lengths, and the rate reported at a step's end is the
// step's own. A step repeated shorter takes the mean over its new length. A
// value that does not change over the interval ("CON") is that value at
// every step.
#pragma once

#include <algorithm>

#include "core/sha_variables.hpp"

namespace fimres {

// The share (0 to 1) of the running control interval cd at the middle of
// the step about to be taken; an interval of no length holds its start
// value (0). No step passes the interval's end, so the middle lies within
// the interval.
// reads: sha.time, sha.dt, sha.vtime, sha.cd, sha.tend
inline double step_ramp_share() {
  const auto& sha = sha_variables;
  const double start = sha.vtime(sha.cd);
  const double length = sha.tend - start;
  if (!(length > 0.0)) return 0.0;
  return std::clamp((sha.time + 0.5 * sha.dt - start) / length, 0.0, 1.0);
}

// The value over the step of a quantity running from `first` at the
// interval's start to `last` at its end: exactly `first` when the two are
// equal, so a constant value does not move by a rounding with the step.
inline double step_ramp_value(double first, double last) {
  if (first == last) return first;
  const double share = step_ramp_share();
  return first * (1.0 - share) + last * share;
}

}  // namespace fimres
