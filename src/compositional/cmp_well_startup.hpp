// The wells of a compositional control interval: the schedule ramp of their
// operating values over each time step, and their first bottom-hole
// pressures (the start values of the well unknowns) at each interval start
// and after each rejected step.
//
// A rate target is positive for producers and injectors alike, in m3/s at
// standard ("..SC") or reservoir ("..RC") conditions; it counts the phases
// of its mode (oil, gas, water; liquid = oil and water; total = every fluid
// phase). Pressures are in bar. Rank 0 only.
#pragma once

#include <span>
#include <string_view>

namespace fimres {

// Operating value, injected composition and, for injectors, injection
// temperature and steam quality of every current well over the step about
// to be taken: each value's mean over the step as it moves linearly from the
// interval's start value (at vtime(cd)) to its end value (at tend)
// (core/step_ramp.hpp). Without the thermal model an injector's temperature
// is that of its first perforated cell.
void cmp_int_well_constraints();

// First bottom-hole pressure of every current well (eosmodel not "PCMP"):
// the target of a "BHFP" well, the first perforation's oil pressure of a
// "SHUT" well, the linear estimate of a reservoir-rate target, and for a
// standard-rate target the pressure found by bisection on
// cmp_well_obj_function.
void cmp_well_initialization();

// The same on the pseudo-compositional route, with linear estimates for
// standard-rate targets too.
void pcmp_well_initialization();

// Rate mismatch f of current well sha_variables.i at bottom-hole pressure
// pwf (bar), for target q (m3/s at standard conditions, positive) and the
// phases whose flag in phase_mask is 1: with R the signed standard rate of
// those phases, f = R + q for a producer (f > 0: it produces less than the
// target) and f = R - q for an injector (f > 0: it injects more). Writes the
// perforation rate arrays of the well's cells. `mode` is not used.
void cmp_well_obj_function(std::string_view type, std::string_view mode,
                           std::span<const int> phase_mask, double q, double pwf, double& f);

}  // namespace fimres
