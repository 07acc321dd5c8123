// Control intervals and time steps of one run pass.
//
// init_simulation (declared in run_modes.hpp) walks the control intervals of
// the well schedule, runs time steps to each interval's end, shortens a step
// so that it never passes the next report time timp(cimp) and then ends it
// exactly on that time, writes the progress file and the step output, and
// grows the next step with time_step. The loop ends at the last report time.
#pragma once

#include <string>

namespace fimres {

// After each converged step (rank 0): the largest changes of the step, the
// step and tolerance log lines, and the growth of dt, capped by dtmax.
void time_step();

// The first block of each flow unit found above the pressure range its fluid
// description covers, at the current state: one warning line per unit and
// run when `warn` (after an accepted step; the initial-state check prints
// its own), and the first excursion kept for the stop of a run that then
// cannot go on (driver_variables.pressure_range_cause).
void note_pressures_above_range(bool warn);

}  // namespace fimres
