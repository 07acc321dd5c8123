// The run modes and the time loop they enter.
#pragma once

#include "core/convergence_measures.hpp"

namespace fimres {

// Control intervals and time steps of one pass, with `measure` reported as
// error (time_loop.cpp). Collective: every process runs it.
void init_simulation(Measure measure);
void base_case_simulation();  // two passes: the case's schedule, then the base schedule
void history_matching();      // history-matching mode

}  // namespace fimres
