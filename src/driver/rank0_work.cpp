/*
 * Turns an exception from rank 0's work into an integer status that every process receives and
 * acts on.
 */
#include "driver/rank0_work.hpp"

#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "common/stop.hpp"
#include "linear/comm.hpp"

namespace fimres {

void on_rank0(const std::function<void()>& work) {
  int status = 0;
  std::exception_ptr stopped;
  if (comm::rank() == 0) {
    try {
      work();
    } catch (const RunStopped& stop) {
      // The stop's message is printed already; an early end is never status 0.
      status = stop.code() != 0 ? stop.code() : exit_run_failed;
      stopped = std::current_exception();
    } catch (const std::bad_alloc&) {
      std::cout << " fimres: not enough memory to go on with the run." << std::endl;
      status = exit_run_failed;
    } catch (const std::exception& fault) {
      std::cout << " fimres: internal error: " << fault.what() << std::endl;
      status = exit_run_failed;
    }
  }
  // Reached after success too, since the other ranks wait here for a status either way.
  comm::broadcast(status);
  if (status == 0) return;
  // Set only on rank 0 after a RunStopped; other faults, and the other ranks, go on to stop_run.
  if (stopped) std::rethrow_exception(stopped);
  stop_run(status, "");
}

}  // namespace fimres
