// The run clock: processor time and the calendar date and time, taken at the
// start of the run (by the case reader) and again at its end.
#pragma once

namespace fimres {

// Processor seconds used by this process so far.
double processor_seconds();

// Fills sha_variables.vfecha with the local date and time (year, month, day,
// minutes from UTC, hour, minute, second, millisecond) and copies year,
// month, day, hour, minute and second into yr, mon, day, hr, min, sec.
void query_date_and_time();

}  // namespace fimres
