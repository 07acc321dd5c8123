// The injected streams of a compositional case at standard conditions.
//
// A well's columns at standard conditions (RATE_Sc_<phase>, CUM_Sc_<phase>)
// and its standard-condition rate target count the stream flashed at
// 1.01325 bar and 288.7 K. An oil injector whose stream forms no liquid
// hydrocarbon there (pure methane), or a gas injector whose stream forms no
// hydrocarbon vapour (pure decane), would inject under a target that counts
// a phase its stream does not form, and write its volume under the other
// phase. Every such injector of the schedule is a case error, found once
// the fluid's equation of state is set up, before the first step. A stream
// that forms both phases there is taken: its rate counts its own phase, the
// other phase's volume goes to that phase's columns. Liquid and vapour are
// told apart by the phase's compressibility factor, not by the name the
// flash gives a single phase (carbon dioxide, a gas at one atmosphere, is a
// gas injector's stream).
#pragma once

#include <string>
#include <vector>

namespace fimres {

// One line per injector of the schedule (well, and the stream it injects
// from an interval on) whose stream, flashed at standard conditions with the
// fluid of each flow unit it is perforated in, forms none of its phase
// ("OIL": no liquid, "GAS": no vapour): the well, the interval's start time, injf,
// the composition, the phases it forms and the keys that set them. Empty on
// the black-oil and pseudo-compositional routes, whose streams are phases.
// Reads the schedule arrays of sha_variables and needs the equation of state
// set up (the model's initial conditions or restart record have been read).
std::vector<std::string> injected_stream_faults();

// The check above at the end of the driver's initialization: every fault
// line is printed and the run stops as a case error (exit status 1) on every
// process, each of which holds the whole schedule.
void check_injected_streams();

}  // namespace fimres
