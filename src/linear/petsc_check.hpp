// Every PETSc call of fimres goes through petsc_check: a call that returns an
// error stops the run, naming the call and PETSc's text for the error.
#pragma once

#include <petscsys.h>

#include <string>
#include <string_view>

#include "common/stop.hpp"

namespace fimres {

inline void petsc_check(PetscErrorCode code, std::string_view call) {
  if (code == 0) [[likely]]
    return;
  const char* text = nullptr;
  PetscErrorMessage(code, &text, nullptr);
  stop_run(exit_run_failed, " PETSc call " + std::string(call) + " failed: " +
                                std::string(text != nullptr ? text : "unknown error") +
                                " (error code " + std::to_string(static_cast<int>(code)) + ")");
}

}  // namespace fimres
