// What the rest of the program needs of MPI: this process's rank, the
// broadcasts from rank 0 that keep every process in step, and ending every
// process at once. All of it goes through the PETSc world communicator.
//
// Before PETSc is started (unit tests run without MPI) the process counts as
// rank 0 of 1 and every broadcast leaves its value as it is.
#pragma once

#include <string>

namespace fimres::comm {

// True between PetscInitialize and PetscFinalize.
bool active();

int rank();
int size();

// Broadcast from rank 0 to every process; every process must call them in
// the same order.
void broadcast(int& value);
void broadcast(double& value);
void broadcast(bool& value);
// A fixed-width text: rank 0's value is cut or blank-padded to `width`
// characters, and every process receives those `width` characters.
void broadcast(std::string& text, int width);

// Ends every process with exit status `code`. On one process it finalises
// PETSc first and exits; on several it aborts the world communicator.
[[noreturn]] void abort_all(int code);

}  // namespace fimres::comm
