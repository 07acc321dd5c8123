// Working state of the driver's own procedures (rank 0), kept between calls
// so that the loops allocate nothing once the sizes are known.
#pragma once

#include <string>
#include <vector>

#include "common/array.hpp"

namespace fimres {

struct driver_variables_t {
  // The rows of one model, copied out of a residual callback's flux (neq
  // rows by n_faces columns) into a contiguous (rows, n_faces) array for the
  // model and copied back after it wrote them (residual_callbacks.cpp).
  Array<double, 2> model_rows;
  // Added to the VTK file counter of a report: 0 in the first pass; in the
  // second pass of a base case the first pass's report count, so the
  // counter runs on and the first pass's VTK files are kept.
  int vtk_report_offset = 0;
  // The last balance test of the step's Newton iteration in words ("the
  // balance of component C1 misses by ..."), empty while none failed: a step
  // cut at the iteration limit names it as the reason.
  std::string balance_miss;
  // Likewise the last saturation test of the step's Newton iteration ("the
  // water saturation of block ... is ..."), empty while none failed.
  std::string saturation_miss;
  // Wells that the update limit held at a bottom-hole pressure limit and that
  // the last assembly found able to deliver their target within it: they
  // follow their rate equation again, and the iterate solved with them pinned
  // is no solution.
  int wells_released = 0;
  // Blocks whose update of the last Newton iteration the limits of one
  // update scaled back (DECISIONS 67): the iterate they lead to is not a
  // Newton solution, whatever the measures make of the shortened update.
  int limited_blocks = 0;
  // The main update last applied in this attempt at the step (entry
  // i − 1 for row i), as the limits of one update left it, when it was not
  // halved; empty otherwise and before the first.
  std::vector<double> last_update;
  // The update of the last Newton iteration reversed the update before it
  // and was halved: the iterate it leads to is no solution.
  bool update_halved = false;
  // Per current well (entry w − 1): the step counter (sha.it) of the step
  // in which the well last went back from its pressure bound to its rate,
  // 0 for none. A well goes back at most once in one step, so a step whose
  // repetitions would go round between the two modes ends.
  std::vector<int> rate_return_step;
  // Why the run's last cut was made (the console line's reason), empty while
  // no step was cut: the stop of a step that cannot be shortened names it.
  std::string last_cut;
  // Per flow unit (entry unit − 1): 1 once the run has warned that a block's
  // pressure left the range the unit's fluid description covers.
  std::vector<char> pressure_range_warned;
  // The first such excursion of the run in words, empty while there was
  // none: a run that then cannot go on names it as the likely cause.
  std::string pressure_range_cause;
  // Per well number (entry number − 1): 1 once the "BHFP" injector's stop
  // (a converged step injecting nothing) has been reported, 0 again once it
  // injects (injector_stops.cpp).
  std::vector<char> stopped_injectors;
};

extern driver_variables_t driver_variables;

}  // namespace fimres
