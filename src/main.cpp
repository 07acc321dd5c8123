// fimres: fully implicit reservoir simulator. Run from a working directory
// holding Data/Input/Solver.json (or Solver.dat); results go to Data/Results/.
// The only command-line arguments are PETSc options.
#include <petscsys.h>

#include <sys/prctl.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "common/stop.hpp"
#include "driver/main_program.hpp"
#include "linear/comm.hpp"
#include "linear/petsc_solver.hpp"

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
  // The pauses of a waiting process (sched_yield in mpi_yield.cpp,
  // comm::broadcast) are 10 to 250 microseconds: without this the kernel may
  // stretch each by its default slack of 50 microseconds.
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
