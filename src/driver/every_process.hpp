// The work of a run between its collective steps, done by every process.
//
// Every process holds the whole case and state and runs the same procedures
// on the same numbers (DECISIONS 36): each evaluates and assembles its own
// rows of the Newton system and meets the others in the linear solve; every
// other step (properties, step control, convergence, well switches, balances)
// is made by each process alike, so all of them take the same path. Rank 0
// alone writes result files and the console.
//
// A stop (a cut limit, a model fault, a missing file, no memory) may come on
// one process or on all: on_every_process runs the work, then every process
// learns whether any of them stopped and, if so, ends the same way, with the
// status of the first process that stopped and its message printed once (by
// rank 0). The stop reaches the caller as RunStopped on every process.
#pragma once

#include <functional>

namespace fimres {

// Runs `work` on this process, then, on every process, ends the run when the
// work stopped it on any process. Collective: every process calls it at the
// same point of the loop.
void on_every_process(const std::function<void()>& work);

}  // namespace fimres
