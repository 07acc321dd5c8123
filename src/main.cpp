// fimres: fully implicit reservoir simulator. Run from a working directory
// holding Data/Input/Solver.json (or Solver.dat); results go to Data/Results/.
// The only command-line arguments are PETSc options.
#include <petscsys.h>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

#include "common/stop.hpp"
#include "driver/main_program.hpp"
#include "linear/comm.hpp"
#include "linear/petsc_solver.hpp"

// Open MPI waits for a message by polling, and with mpi_yield_when_idle (set
// in main) it calls sched_yield between polls. On a core that another
// program keeps busy, each sched_yield hands that program a whole time slice
// (milliseconds), and the solver's reductions wait that long every time: a
// two-process run beside a two-job compile on its two cores took 180 to
// 260 s against 1.2 s on idle cores. This definition, which the MPI library
// binds to in place of the C library's, yields as before while yielding is
// cheap. A yield that let another task run for more than half a
// millisecond shows that the core is shared: for the next 100 ms a wait
// then polls at full speed for half a millisecond and sleeps 20
// microseconds between polls after that, which leaves the core to the other
// work and gets it back as soon as the process wakes (the kernel favours
// the task that has used less). The same run then takes 2.1 s; on idle
// cores nothing changes.
extern "C" int sched_yield() noexcept {
  using clock = std::chrono::steady_clock;
  thread_local clock::time_point shared_until;
  thread_local clock::time_point wait_start;
  thread_local clock::time_point last_poll;
  const auto now = clock::now();
  if (now < shared_until) {
    // Polls less than 20 microseconds apart belong to one wait; the first
    // half millisecond of a wait polls at full speed, the rest sleeps.
    if (now - last_poll > std::chrono::microseconds(20)) wait_start = now;
    if (now - wait_start > std::chrono::microseconds(500)) {
      const timespec pause{0, 20000};
      nanosleep(&pause, nullptr);
    }
    last_poll = clock::now();
    return 0;
  }
  const int status = static_cast<int>(syscall(SYS_sched_yield));
  const auto after = clock::now();
  if (after - now > std::chrono::microseconds(500)) {
    shared_until = after + std::chrono::milliseconds(100);
  }
  last_poll = after;
  return status;
}

namespace {

// After set-up a stop may come from any point of the run, with the other
// processes waiting in a broadcast or a solve: end them all.
[[noreturn]] void stop_every_process(int code) { fimres::comm::abort_all(code); }

// The default linear-solver options go into PETSc's options database under
// the command line's: an option the command line gives wins, the others keep
// their default.
bool insert_default_options(int argc, char** argv) {
  if (PetscOptionsInsertString(nullptr, fimres::linear_solver_defaults()) != 0) return false;
  return PetscOptionsInsert(nullptr, &argc, &argv, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A process waiting inside MPI (in the solver's reductions while another is
  // descheduled, or on a machine with more processes than free cores) gives
  // its core away instead of spinning on it. Open MPI reads the setting at
  // start-up; one set by the user or mpirun stays.
  setenv("OMPI_MCA_mpi_yield_when_idle", "1", 0);
  // The pauses of a waiting process (sched_yield above, comm::broadcast)
  // are 10 to 250 microseconds: without this the kernel may stretch each by
  // its default slack of 50 microseconds.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  if (PetscInitialize(&argc, &argv, nullptr, nullptr) != 0) {
    std::cerr << "fimres: PETSc could not be started" << std::endl;
    return 1;
  }
  if (!insert_default_options(argc, argv)) {
    std::cerr << "fimres: the default solver options could not be set" << std::endl;
    PetscFinalize();
    return 1;
  }
  fimres::comm::console_on_rank0_only();
  int status = 0;
  try {
    // A solver option PETSc refuses is a usage error, found on every process
    // alike before the case is read.
    const std::string refused = fimres::refused_solver_option();
    if (!refused.empty()) {
      std::cout << refused << std::endl;
      status = fimres::exit_case_error;
    } else {
      status = fimres::main_program(&stop_every_process);
      if (status == 0) fimres::warn_unused_solver_options();
    }
  } catch (const std::exception& fault) {
    // Only rank 0's console is shown: another process reports on the error stream.
    (fimres::comm::rank() == 0 ? std::cout : std::cerr) << " fimres: internal error: " << fault.what() << std::endl;
    fimres::comm::abort_all(fimres::exit_run_failed);
  }
  fimres::release_linear_solvers();
  PetscFinalize();
  return status;
}
