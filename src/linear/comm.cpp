#include "linear/comm.hpp"

#include <petscsys.h>

#include <cstdlib>
#include <iostream>

#include "common/text.hpp"

namespace fimres::comm {

bool active() {
  PetscBool initialized = PETSC_FALSE;
  PetscBool finalized = PETSC_FALSE;
  PetscInitialized(&initialized);
  PetscFinalized(&finalized);
  return initialized == PETSC_TRUE && finalized == PETSC_FALSE;
}

int rank() {
  if (!active()) return 0;
  int r = 0;
  MPI_Comm_rank(PETSC_COMM_WORLD, &r);
  return r;
}

int size() {
  if (!active()) return 1;
  int n = 1;
  MPI_Comm_size(PETSC_COMM_WORLD, &n);
  return n;
}

namespace {
void check(int mpi_status, const char* call) {
  if (mpi_status != MPI_SUCCESS) {
    std::cout << " MPI call " << call << " failed with code " << mpi_status << std::endl;
    abort_all(2);
  }
}
}  // namespace

void broadcast(int& value) {
  if (!active()) return;
  check(MPI_Bcast(&value, 1, MPI_INT, 0, PETSC_COMM_WORLD), "MPI_Bcast(int)");
}

void broadcast(double& value) {
  if (!active()) return;
  check(MPI_Bcast(&value, 1, MPI_DOUBLE, 0, PETSC_COMM_WORLD), "MPI_Bcast(double)");
}

void broadcast(bool& value) {
  if (!active()) return;
  int v = value ? 1 : 0;
  check(MPI_Bcast(&v, 1, MPI_INT, 0, PETSC_COMM_WORLD), "MPI_Bcast(logical)");
  value = v != 0;
}

void broadcast(std::string& text, int width) {
  if (!active()) return;
  std::string buffer = fixed_text(text, static_cast<std::size_t>(width));
  check(MPI_Bcast(buffer.data(), width, MPI_CHAR, 0, PETSC_COMM_WORLD), "MPI_Bcast(text)");
  text = buffer;
}

void abort_all(int code) {
  std::cout.flush();
  std::cerr.flush();
  if (active() && size() > 1) {
    MPI_Abort(PETSC_COMM_WORLD, code);
  }
  if (active()) PetscFinalize();
  std::exit(code);
}

}  // namespace fimres::comm
