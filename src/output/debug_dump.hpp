// Developer's snapshot of the black-oil working arrays, with the foam and
// surfactant arrays that ride on them.
#pragma once

namespace fimres {

// Replaces Data/Results/TimeDebugging.dat (no run suffix): the time in hours
// as a free-format record, then eighteen labelled block-array records (one
// line of nb values each, internal units). Callable wherever all eighteen
// arrays exist; an array that is not allocated stops the run naming it.
void print_time();

}  // namespace fimres
