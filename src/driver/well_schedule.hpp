// The wells of a control interval: making the interval's schedule records
// and perforations current, handing them to the Jacobian, the first
// bottom-hole pressures, and the operating values over each step.
//
// The schedule (sha_variables) holds one record per well and control
// interval, the records of interval cd being andt(cd)..bndt(cd), with the
// interval's perforation rows anpt(cd)..bnpt(cd) in record order. The
// current-well arrays (well, typew, injf, ..., idbw, idbp) are rebuilt from
// them at every interval start; current well w is record andt(cd) + w - 1.
// Rank 0 only.
#pragma once

namespace fimres {

// Interval start: well_data, fdjr_well with the new well set, well_initialization.
void well_constrains();

// Builds the current wells of interval cd from the schedule.
void well_data();

// First bottom-hole pressure of every current well, by the flow model (also
// after every step cut).
void well_initialization();

// Operating values (targets, injected composition, quality, temperature,
// species concentrations) over the step about to be taken, [time, time +
// dt]: for a start value S and an end value E of the interval, the ramp's
// mean over the step, S + (E - S)·(time + dt/2 - vtime(cd))/(tend - vtime(cd))
// (core/step_ramp.hpp). Called before each step and again when the step is
// repeated shorter.
void int_well_constrains();

// After a converged step: every current well still held at a bottom-hole
// pressure limit (core/pwf_limit.hpp) switches mode for the rest of the
// control interval, with its message: a producer to "BHFP" at min_pwf
// ("NEGATIVE_PWF_PROD"), an injector at max_pwf to "BHFP" there
// ("MAXIMUM_PWF_INJ"), an injector at min_pwf to "SHUT"
// ("INSUFFICIENT_PWF_INJ"). The Jacobian's well set is rebuilt once when any
// switched, and no well is held afterwards. Returns the number of wells
// switched; the caller repeats the step when it is not 0.
// reads: sha.pwf_held, sha.typew, sha.min_pwf, sha.max_pwf
// writes: sha.wsop, sha.vsop, sha.vsop1, sha.vsop2, sha.pwf_held, mymain's well set
int switch_wells_held_at_pwf_limits();

// A "BHFP" well at its pressure bound by such a switch (a producer at
// min_pwf, an injector at max_pwf) that the converged step would make
// deliver more than the rate it was scheduled at (the rate mode and ramp of
// its record in the running interval, the ramp's mean over the step)
// returns to that rate, with the "RATE_RESTORED" warning: a well under a
// rate target never delivers more than the target (DECISIONS 66). The
// margin rate_return_margin keeps a rate that meets its target to rounding
// at the bound. A well returns at most once in one step. The Jacobian's
// well set is rebuilt once when any returned. Returns the number of wells
// returned; the caller repeats the step when it is not 0.
// reads: the current wells, the schedule records of interval cd, the
//        converged state's well rates, sha.it
// writes: sha.wsop, sha.vsop, sha.vsop1, sha.vsop2, driver.rate_return_step, mymain's well set
int return_wells_to_their_rates();

// The relative margin by which a well at its bound must deliver more than
// its rate to return to it.
inline constexpr double rate_return_margin = 1e-6;

}  // namespace fimres
