// Rank-0 work inside the collective loops of a run.
//
// Rank 0 evaluates the models, assembles and tests while the other processes
// wait for its next broadcast or collective solve. When that work stops the
// run (a cut limit, a model fault, a missing array), the others must learn of
// it instead of waiting for a broadcast that never comes. on_rank0 runs the
// work on rank 0, then every process receives its status; after a stop every
// process ends the same way, through stop_run with the same exit status.
#pragma once

#include <functional>

namespace fimres {

// Runs `work` on rank 0 (nothing elsewhere), then, on every process, ends the
// run when the work stopped it. Collective: every process calls it at the
// same point of the loop.
void on_rank0(const std::function<void()>& work);

}  // namespace fimres
