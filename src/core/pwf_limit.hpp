// The limits of a rate-controlled well's bottom-hole pressure during the
// Newton iteration: 1 atm (min_pwf) below, for every well, and 690 bar
// (max_pwf) above, for an injector.
//
// A Newton update that would take a bottom-hole pressure unknown to a limit
// or beyond is cut back so that the pressure stays at the limit, and the well
// is marked as held there; the well's operating mode does not change during
// the iteration. A rate well whose controlled phases cannot flow at all at
// the iterate (no mobility to carry them in any of its blocks) has no
// pressure that meets its target: its model marks it held at once, at the
// limit its type reaches (a producer's 1 atm, an injector's 690 bar), so that
// its equation is never left without an unknown it sets. Only when the step
// has converged with a well still held does the driver switch it (a producer
// to "BHFP" at min_pwf, an injector held at max_pwf to "BHFP" there, an
// injector held at min_pwf shut) and repeat the step, so a control decision
// never rests on one intermediate iterate. Both flow models' step controls
// use this. Rank 0.
#pragma once

#include <cmath>

#include "common/text.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

// States of sha_variables.pwf_held(w).
inline constexpr int pwf_free = 0;
inline constexpr int pwf_held_at_limit = 1;  // at min_pwf
// Held until the last assembly found that the well delivers its target above
// min_pwf: free again. The update solved with the well still pinned leaves
// it at min_pwf, which must not hold it once more.
inline constexpr int pwf_released = 2;
inline constexpr int pwf_held_at_upper_limit = 3;  // an injector at max_pwf
// As pwf_released, for an injector that delivers its target below max_pwf.
inline constexpr int pwf_released_from_upper_limit = 4;

// An update that lands on a limit up to this relative rounding holds there.
inline constexpr double pwf_limit_rounding = 1e-12;

// True when current well w was held at a limit by the last applied update
// (or by its model, for a target that cannot flow).
inline bool pwf_is_held(int w) {
  const auto& held = sha_variables.pwf_held;
  return held.allocated() && w >= 1 && w <= held.size(1) &&
         (held(w) == pwf_held_at_limit || held(w) == pwf_held_at_upper_limit);
}

// True when current well w is held at max_pwf.
inline bool pwf_is_held_at_upper_limit(int w) {
  const auto& held = sha_variables.pwf_held;
  return pwf_is_held(w) && held(w) == pwf_held_at_upper_limit;
}

// The pressure (bar) a held well is held at.
inline double pwf_held_value(int w) {
  const auto& sha = sha_variables;
  return pwf_is_held_at_upper_limit(w) ? sha.max_pwf : sha.min_pwf;
}

// No well held: the state of a fresh attempt at a step.
inline void release_held_pwfs() {
  auto& held = sha_variables.pwf_held;
  if (held.allocated()) held.fill(pwf_free);
}

// Held current well w free again: its own rate equation asks for a pressure
// within the limits.
inline void release_held_pwf(int w) {
  auto& held = sha_variables.pwf_held;
  held(w) = held(w) == pwf_held_at_upper_limit ? pwf_released_from_upper_limit : pwf_released;
}

// Current rate well w, whose controlled phases cannot flow at the iterate,
// is held at the limit of its type: an injector at max_pwf, a producer at
// min_pwf.
inline void hold_well_that_cannot_flow(int w) {
  auto& sha = sha_variables;
  if (!sha.pwf_held.allocated() || w < 1 || w > sha.pwf_held.size(1)) return;
  sha.pwf_held(w) =
      keyword_is(sha.typew(w), "INJECTOR") ? pwf_held_at_upper_limit : pwf_held_at_limit;
}

// The Newton step of current well w's bottom-hole pressure `pwf`, limited so
// that the updated pressure is min_pwf where the step would take it to
// min_pwf or below, and for an injector max_pwf where it would take it to
// max_pwf or above; marks the well held or not accordingly. A step that is
// not finite is returned as it is (the caller rejects it).
inline double limited_pwf_step(int w, double pwf, double step) {
  auto& sha = sha_variables;
  if (!sha.pwf_held.allocated() || sha.pwf_held.size(1) < sha.nw) {
    sha.pwf_held.allocate(sha.nw);
    sha.pwf_held.fill(pwf_free);
  }
  const int state = sha.pwf_held(w);
  const double updated = pwf + step;
  sha.pwf_held(w) = pwf_free;
  if (!std::isfinite(updated)) return step;
  // A held well stays held at its limit itself (give or take the rounding of
  // the pinned update); a released one is held again only by a step beyond.
  const double below = state == pwf_released ? -pwf_limit_rounding : pwf_limit_rounding;
  if (updated <= sha.min_pwf * (1.0 + below)) {
    sha.pwf_held(w) = pwf_held_at_limit;
    return sha.min_pwf - pwf;
  }
  if (!keyword_is(sha.typew(w), "INJECTOR")) return step;
  const double above =
      state == pwf_released_from_upper_limit ? pwf_limit_rounding : -pwf_limit_rounding;
  if (updated >= sha.max_pwf * (1.0 + above)) {
    sha.pwf_held(w) = pwf_held_at_upper_limit;
    return sha.max_pwf - pwf;
  }
  return step;
}

}  // namespace fimres
