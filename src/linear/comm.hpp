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
// `count` reals from rank 0's `values`.
void broadcast(double* values, int count);

// Every process's `piece`, joined in rank order, on rank 0; an empty text on
// the other processes. Every process must call it at the same point.
std::string join_on_rank0(const std::string& piece);

// Every process together, after a stop they have all learnt of: the exit
// status of the first process (lowest rank) that stopped, whose message
// rank 0 prints unless rank 0 stopped itself (it printed its own). `status`
// and `message` are this process's (status 0: it did not stop). Returns the
// status every process ends with, 0 when none stopped.
int agree_on_stop(int status, const std::string& message);

// Rank 0 alone writes to the console: on every other process the standard
// output stream (std::cout) is sent nowhere from now on. Called once, after
// PETSc has started.
void console_on_rank0_only();

// Ends every process with exit status `code`. On one process it finalises
// PETSc first and exits; on several it aborts the world communicator, after
// a process other than rank 0 has written the message of its stop to the
// error stream.
[[noreturn]] void abort_all(int code);

}  // namespace fimres::comm
