// Entry of the MPI test program: started by mpirun on one or more processes.
// Every process runs every test; rank 0 prints the usual report, the other
// ranks print only their own failures (prefixed by their rank), and the
// program fails on every process when a test failed on any of them.
//
// Two guards keep a fault between the processes from turning into a silent
// hang:
// - after every test, rank 0 broadcasts an end-of-test mark; a process that
//   receives anything else has taken a different path through the test's
//   broadcasts (a skipped or an extra one), and the program stops at once,
//   naming the test and the rank, before later tests read each other's
//   messages;
// - a watchdog on every process stops the program when one test runs longer
//   than a limit (FIMRES_MPI_TEST_LIMIT seconds, default 180), naming the
//   test on that process: processes waiting for each other never finish.
#include <gtest/gtest.h>
#include <petscsys.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "linear/comm.hpp"
#include "output/print_data.hpp"

namespace {

int world_rank() {
  int rank = 0;
  MPI_Comm_rank(PETSC_COMM_WORLD, &rank);
  return rank;
}

std::string full_name(const testing::TestInfo& test) {
  return std::string(test.test_suite_name()) + "." + test.name();
}

// Stops the whole program when the test that is running on this process
// takes longer than the limit.
class Watchdog {
 public:
  explicit Watchdog(int limit_seconds) : limit_(limit_seconds), thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void start(std::string test) {
    {
      std::lock_guard lock(mutex_);
      test_ = std::move(test);
      deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(limit_);
      running_ = true;
    }
    wake_.notify_all();
  }
  void stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    while (!done_) {
      if (!running_) {
        wake_.wait(lock);
        continue;
      }
      if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && running_ && !done_ &&
          std::chrono::steady_clock::now() >= deadline_) {
        std::fprintf(stderr,
                     "fimres_mpi_tests: rank %d: test %s has run for %d s without ending; the "
                     "processes are probably waiting for each other. Stopping.\n",
                     world_rank(), test_.c_str(), limit_);
        std::fflush(stderr);
        std::fflush(stdout);
        // Ending one process without MPI_Finalize makes mpirun end the others.
        std::_Exit(3);
      }
    }
  }

  int limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string test_;
  std::chrono::steady_clock::time_point deadline_;
  bool running_ = false;
  bool done_ = false;
  std::thread thread_;
};

// Arms the watchdog for each test and checks, after each test, that every
// process has met rank 0's broadcasts one for one.
class ProcessesInStep : public testing::EmptyTestEventListener {
 public:
  explicit ProcessesInStep(Watchdog& watchdog) : watchdog_(watchdog) {}

  void OnTestStart(const testing::TestInfo& test) override { watchdog_.start(full_name(test)); }

  void OnTestEnd(const testing::TestInfo& test) override {
    ++tests_;
    const int expected = end_mark + tests_;
    int mark = world_rank() == 0 ? expected : 0;
    MPI_Bcast(&mark, 1, MPI_INT, 0, PETSC_COMM_WORLD);
    watchdog_.stop();
    if (mark != expected) {
      std::fprintf(stderr,
                   "fimres_mpi_tests: rank %d is out of step with rank 0 after test %s: it "
                   "received %d where the end-of-test mark was due (the test skipped or added a "
                   "broadcast or a collective call on some process). Stopping.\n",
                   world_rank(), full_name(test).c_str(), mark);
      std::fflush(stderr);
      MPI_Abort(PETSC_COMM_WORLD, 3);
    }
  }

 private:
  static constexpr int end_mark = 734000000;
  Watchdog& watchdog_;
  int tests_ = 0;
};

// On the ranks other than 0: their failures, which the default printer
// (kept on rank 0 only) would not show.
class RankFailures : public testing::EmptyTestEventListener {
 public:
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed()) return;
    std::fprintf(stderr, "[rank %d] %s:%d: Failure\n%s\n", world_rank(),
                 result.file_name() != nullptr ? result.file_name() : "?",
                 result.line_number(), result.message());
    std::fflush(stderr);
  }
};

int test_limit_seconds() {
  const char* text = std::getenv("FIMRES_MPI_TEST_LIMIT");
  const int limit = text != nullptr ? std::atoi(text) : 0;
  return limit > 0 ? limit : 180;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (PetscInitialize(&argc, &argv, nullptr, nullptr) != 0) return 1;
  // As in the program: only rank 0's code writes to std::cout (the failures
  // of the other ranks are printed through stdio) and result files.
  fimres::comm::console_on_rank0_only();
  fimres::set_result_files_written(world_rank() == 0);
  const int rank = world_rank();
  int failed = 0;
  {
    Watchdog watchdog(test_limit_seconds());
    auto& listeners = testing::UnitTest::GetInstance()->listeners();
    if (rank != 0) {
      delete listeners.Release(listeners.default_result_printer());
      listeners.Append(new RankFailures);
    }
    listeners.Append(new ProcessesInStep(watchdog));
    failed = RUN_ALL_TESTS() != 0 ? 1 : 0;
  }
  int any_failed = 0;
  MPI_Allreduce(&failed, &any_failed, 1, MPI_INT, MPI_MAX, PETSC_COMM_WORLD);
  PetscFinalize();
  return any_failed;
}
