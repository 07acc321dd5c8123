// The wells of a control interval: making the interval's schedule records
// and perforations current, handing them to the Jacobian, the first
// bottom-hole pressures, and the operating values at each step's start.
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

// Operating values (targets, injected composition, quality, temperature) at
// `time`, the start of the step about to be taken: for a start value S and an
// end value E of the interval, S + (E - S)·(time - vtime(cd))/(tend - vtime(cd)).
void int_well_constrains();

}  // namespace fimres
