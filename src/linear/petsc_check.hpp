// Every PETSc call of fimres goes through petsc_check: a call that returns an
// error stops the run, naming the call and PETSc's text for the error.
//
// While the solver options are tried before the run (solver_options.cpp), a
// failing call stops nothing: it throws PetscCallFailed, which the trial
// catches to name the option PETSc refused.
#pragma once

#include <petscsys.h>

#include <string>
#include <string_view>

#include "common/stop.hpp"

namespace fimres {

struct PetscCallFailed {
  PetscErrorCode code = 0;
  std::string call;
};

// True while a trial of the options runs on this process.
inline bool& petsc_trial_running() {
  static bool running = false;
  return running;
}

inline void petsc_check(PetscErrorCode code, std::string_view call) {
  if (code == 0) [[likely]]
    return;
  if (petsc_trial_running()) throw PetscCallFailed{code, std::string(call)};
  const char* text = nullptr;
  PetscErrorMessage(code, &text, nullptr);
  stop_run(exit_run_failed, " PETSc call " + std::string(call) + " failed: " +
                                std::string(text != nullptr ? text : "unknown error") +
                                " (error code " + std::to_string(static_cast<int>(code)) + ")");
}

}  // namespace fimres
