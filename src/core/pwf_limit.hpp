// The lower limit of a rate-controlled well's bottom-hole pressure during the
// Newton iteration.
//
// A Newton update that would take a bottom-hole pressure unknown to min_pwf
// or below is cut back so that the pressure stays at min_pwf, and the well is
// marked as held there; the well's operating mode does not change during the
// iteration. Only when the step has converged with a well still held does
// the driver switch it (a producer to "BHFP" at min_pwf, an injector shut)
// and repeat the step, so a control decision never rests on one intermediate
// iterate. Both flow models' step controls use this. Rank 0.
#pragma once

#include <cmath>

#include "core/sha_variables.hpp"

namespace fimres {

// States of sha_variables.pwf_held(w).
inline constexpr int pwf_free = 0;
inline constexpr int pwf_held_at_limit = 1;
// Held until the last assembly found that the well delivers its target above
// min_pwf: free again. The update solved with the well still pinned leaves
// it at min_pwf, which must not hold it once more.
inline constexpr int pwf_released = 2;

// True when current well w was held at min_pwf by the last applied update.
inline bool pwf_is_held(int w) {
  const auto& held = sha_variables.pwf_held;
  return held.allocated() && w >= 1 && w <= held.size(1) && held(w) == pwf_held_at_limit;
}

// No well held: the state of a fresh attempt at a step.
inline void release_held_pwfs() {
  auto& held = sha_variables.pwf_held;
  if (held.allocated()) held.fill(pwf_free);
}

// The Newton step of current well w's bottom-hole pressure `pwf`, limited so
// that the updated pressure is min_pwf where the step would take it to
// min_pwf or below; marks the well held or not accordingly. A step that is
// not finite is returned as it is (the caller rejects it).
inline double limited_pwf_step(int w, double pwf, double step) {
  auto& sha = sha_variables;
  if (!sha.pwf_held.allocated() || sha.pwf_held.size(1) < sha.nw) {
    sha.pwf_held.allocate(sha.nw);
    sha.pwf_held.fill(0);
  }
  const double updated = pwf + step;
  // A released well stays free at min_pwf itself (give or take the rounding
  // of the pinned update); only a step below it holds the well again.
  const double limit = sha.pwf_held(w) == pwf_released ? sha.min_pwf * (1.0 - 1e-12) : sha.min_pwf;
  const bool held = std::isfinite(updated) && (updated <= limit);
  sha.pwf_held(w) = held ? pwf_held_at_limit : pwf_free;
  return held ? sha.min_pwf - pwf : step;
}

}  // namespace fimres
