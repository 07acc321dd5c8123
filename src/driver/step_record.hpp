// The step record that ends a restart file of layout 3 and later, after the
// well record: what the next step reads from the last one besides the block
// state and the well values (DECISIONS 47). Free-format lines of
// name=value items, each real in the shortest form that reads back to the
// same double:
//
//    step dt=1869677.5522608757 it=16 wells=2
//    well=1 type=INJECTOR mode=QGSC target=57.9 end=57.9 pwf=254.7 twf=366.5
//    well=2 type=PRODUCER mode=BHFP target=1.0132 end=1.0132 pwf=1.0132 twf=366.5
//
// The step line: the step length the step control asked for next (s), the
// step counter of the run and (layout 4 and later) the number of well lines
// that follow. Then one line per current well of the
// control interval, in the interval's order: its number, its type and
// operating mode with the target's start and end values as the interval
// holds them after any switch (a producer held at min_pwf that went to
// "BHFP", a well shut), and its Newton unknowns at the end of the step: the
// bottom-hole pressure (bar) and, on the compositional route, the
// bottom-hole temperature (K); in the black-oil equations a line ends with
// pwf=.
//
// The flash's saved phase states and K-values are not in the record: every
// step's first property sweep flashes each block from its own state
// (DECISIONS 43), or keeps an evaluation of that very state, so a resumed
// run rebuilds the same numbers from the block records.
#pragma once

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/restart_record.hpp"

namespace fimres {

// One current well as the step record carries it.
struct CarriedWell {
  int line = 0;         // line of the restart file, for messages
  int number = 0;       // well number of the schedule
  std::string type;     // "PRODUCER" or "INJECTOR"
  std::string mode;     // operating mode ("BHFP", "QOSC", ..., "SHUT")
  double target = 0.0;  // operating value at the interval start (sha.vsop1), internal units
  double end = 0.0;     // operating value at the interval end (sha.vsop2)
  double pwf = 0.0;     // bar, bottom-hole pressure unknown (cmp.pwfk)
  double twf = 0.0;     // K, bottom-hole temperature (cmp.twfk), compositional route only
};

// The largest step counter a restart file may carry: half the range of the
// counter's type, so the steps the resumed run takes (counted on in
// start_step, which stops a run before the counter could pass its range)
// have the other half.
inline constexpr int largest_carried_step = std::numeric_limits<int>::max() / 2;

// What the step record holds.
struct StepRecord {
  double dt = 0.0;  // s
  int it = 0;
  int line = 0;  // line of the step line, for messages (0: no step record)
  std::vector<CarriedWell> wells;
};

// Writes the record of the current state: sha.dt, sha.it and the current wells.
void print_step_record(std::ostream& out);

// Reads the record from the line after the well record: the step line,
// then its count of well lines (layout 4 and later) or the well lines up to
// the closing blank line, which is left to read_record_end. Every value is
// checked: dt within the case's [dtmin, dtmax] (0 too when `zero_step`, a
// file written at time 0 before any step), it a whole number from 0 to
// largest_carried_step, well a well number of the case carried once, type
// PRODUCER or INJECTOR, pwf a positive pressure, twf a temperature of 0 or
// more (0 on the pseudo-compositional route, which carries none), the
// targets in their mode (a pressure positive, a rate 0 or more), each below
// largest_case_value in magnitude. A line that is not the record's stops
// the run naming the line and the value (exit status 1).
StepRecord read_step_record(RestartUnit& unit, bool zero_step);

}  // namespace fimres
