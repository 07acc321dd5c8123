// The MPI processes' yield while they wait for each other, shared by the
// program and the MPI test program: each links this file itself, so that the
// MPI library binds to this sched_yield in place of the C library's.
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

// Open MPI waits for a message by polling, and with mpi_yield_when_idle (set
// by the program and, under ctest, for the MPI test program) it calls
// sched_yield between polls. On a core that another program keeps busy,
// each sched_yield hands that program a whole time slice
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
// cores nothing changes. (The MPI test program's foam equilibrium test, its
// two processes pinned to one busy core, ran past its 180 s limit without
// this and took 44 s with it.)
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
