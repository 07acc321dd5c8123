#include "linear/comm.hpp"

#include <petscsys.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "common/stop_hook.hpp"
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
// A broadcast from rank 0. While rank 0 assembles, the other processes
// wait here, often for most of the run; a blocking MPI_Bcast would spin a
// core for each of them. So the broadcast is started non-blocking and a
// waiting process polls it: briefly at full speed (the value is often
// already on its way), then with pauses growing to 0.25 ms, which costs a
// negligible delay and almost no processor time.
void bcast(void* data, int count, MPI_Datatype type, const char* call) {
  MPI_Request request = MPI_REQUEST_NULL;
  check(MPI_Ibcast(data, count, type, 0, PETSC_COMM_WORLD, &request), call);
  int done = 0;
  const auto spin_until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
  auto pause = std::chrono::microseconds(10);
  while (true) {
    check(MPI_Test(&request, &done, MPI_STATUS_IGNORE), call);
    if (done != 0) return;
    if (std::chrono::steady_clock::now() < spin_until) continue;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(250));
  }
}

}  // namespace

void broadcast(int& value) {
  if (!active()) return;
  bcast(&value, 1, MPI_INT, "MPI_Bcast(int)");
}

void broadcast(double& value) {
  if (!active()) return;
  bcast(&value, 1, MPI_DOUBLE, "MPI_Bcast(double)");
}

void broadcast(bool& value) {
  if (!active()) return;
  int v = value ? 1 : 0;
  bcast(&v, 1, MPI_INT, "MPI_Bcast(logical)");
  value = v != 0;
}

void broadcast(std::string& text, int width) {
  if (!active()) return;
  std::string buffer = fixed_text(text, static_cast<std::size_t>(width));
  bcast(buffer.data(), width, MPI_CHAR, "MPI_Bcast(text)");
  text = buffer;
}

void broadcast(double* values, int count) {
  if (!active() || count <= 0) return;
  bcast(values, count, MPI_DOUBLE, "MPI_Bcast(reals)");
}

std::string join_on_rank0(const std::string& piece) {
  if (!active() || size() == 1) return piece;
  const int me = rank();
  const int processes = size();
  int length = static_cast<int>(piece.size());
  std::vector<int> lengths(me == 0 ? static_cast<std::size_t>(processes) : 0);
  check(MPI_Gather(&length, 1, MPI_INT, lengths.data(), 1, MPI_INT, 0, PETSC_COMM_WORLD), "MPI_Gather");
  std::vector<int> starts(lengths.size(), 0);
  long long total = 0;
  for (std::size_t q = 0; q < lengths.size(); ++q) {
    starts[q] = static_cast<int>(total);
    total += lengths[q];
  }
  // A text past the range of an MPI count cannot be joined in one call.
  if (total > std::numeric_limits<int>::max()) {
    std::cout << " MPI_Gatherv: a joined text of " << total << " characters is too long" << std::endl;
    abort_all(2);
  }
  std::string whole(static_cast<std::size_t>(total), ' ');
  check(MPI_Gatherv(piece.data(), length, MPI_CHAR, whole.data(), lengths.data(), starts.data(), MPI_CHAR, 0,
                    PETSC_COMM_WORLD),
        "MPI_Gatherv");
  return whole;
}

int agree_on_stop(int status, const std::string& message) {
  if (!active() || size() == 1) return status;
  // The first process that stopped, and its status.
  const int me = rank();
  int first = status != 0 ? me : size();
  int lowest = first;
  check(MPI_Allreduce(&first, &lowest, 1, MPI_INT, MPI_MIN, PETSC_COMM_WORLD), "MPI_Allreduce");
  if (lowest == size()) return 0;
  int code = status;
  check(MPI_Bcast(&code, 1, MPI_INT, lowest, PETSC_COMM_WORLD), "MPI_Bcast(status)");
  if (lowest != 0) {
    // Rank 0 did not stop: it prints the first stopping process's message.
    int length = static_cast<int>(message.size());
    check(MPI_Bcast(&length, 1, MPI_INT, lowest, PETSC_COMM_WORLD), "MPI_Bcast(length)");
    std::string text = me == lowest ? message : std::string(static_cast<std::size_t>(length), ' ');
    if (length > 0) check(MPI_Bcast(text.data(), length, MPI_CHAR, lowest, PETSC_COMM_WORLD), "MPI_Bcast(message)");
    if (me == 0 && !text.empty()) {
      std::cout << text;
      if (text.back() != '\n') std::cout << '\n';
      std::cout.flush();
    }
  }
  return code;
}

void console_on_rank0_only() {
  // Takes every character and keeps none.
  class Nowhere : public std::streambuf {
   protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  };
  // Never destroyed: std::cout outlives every static object (libraries flush
  // it while the program exits), so the buffer it points at must too.
  static Nowhere* const nowhere = new Nowhere;
  if (rank() != 0) std::cout.rdbuf(nowhere);
}

void abort_all(int code) {
  std::cout.flush();
  // A process other than rank 0 may be the only one that knows why the run
  // ends, and its console is discarded: its stop's message goes to the error
  // stream.
  if (active() && rank() != 0 && !last_stop_message().empty()) {
    const std::string& message = last_stop_message();
    std::cerr << "fimres (process " << rank() << "):" << message;
    if (message.back() != '\n') std::cerr << '\n';
  }
  std::cerr.flush();
  if (active() && size() > 1) {
    MPI_Abort(PETSC_COMM_WORLD, code);
  }
  if (active()) PetscFinalize();
  std::exit(code);
}

}  // namespace fimres::comm
