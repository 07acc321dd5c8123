// Program start-up, run-mode choice and end of run.
#pragma once

#include <string_view>

#include "common/stop.hpp"

namespace fimres {

// Runs the whole program on this process once PETSc is started, and returns
// the exit status. Rank 0 reads the case and builds the model; a stop during
// that set-up reaches every process through a status broadcast, so all of
// them end with the stop's status. From then on a stop goes through
// `run_phase_hook` (which must end every process).
int main_program(StopHook run_phase_hook);

enum class RunMode { single, base_case, history_matching };

// The run mode chosen by `simulation`: "BASECASE", "HISTORYMATCHING", any
// other value a single run.
RunMode run_mode_of(std::string_view simulation);

// Rank 0 sends `typetol` and `simulation` to every process, so that all of
// them enter the same run mode and report the same measure.
void broadcast_run_choice();

// Equations per active block of the main system, from the flow model and the
// active models; a flow model other than "BOM" and "CMP" leaves neq as it is.
void equation_count();

void single_simulation();  // the ordinary run mode
void initialization();     // initial state from the case or the restart file (rank 0)

}  // namespace fimres
