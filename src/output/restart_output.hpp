// When the restart file is written. Formatting the whole state as text is a
// tenth of a run's time when it is done after every step, and a resumed run
// needs only the states it can start from: the time loop writes the file at
// the steps that end on a report time, and the main program once more at the
// end of the run. A run killed or stopped between two report times leaves
// the file of the last report time, from which it resumes; the file written
// at a report time is the one every step used to write there.
#pragma once

namespace fimres {

// True when the step just accepted ends on the next report time, so that
// the report tables of this step are due: the restart file is written then.
// Call after the clock has advanced and before the report tables (which
// move on to the next report time).
// reads: sha.time, sha.timp, sha.cimp, sha.nimp
bool restart_due();

}  // namespace fimres
