// Ending a run early.
//
// A fatal condition calls stop_run(code, message): the message is printed on
// standard output, then the run ends with `code` as exit status on every MPI
// rank. The program entry registers how that happens (see main.cpp): while
// rank 0 sets the case up, the stop travels to the status broadcast that all
// ranks meet; afterwards every rank is aborted. Without a registered hook (unit
// tests) stop_run throws RunStopped, so a test can check the code and text.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace fimres {

class RunStopped : public std::runtime_error {
 public:
  RunStopped(int code, std::string message)
      : std::runtime_error(std::move(message)), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Exit statuses of runs that end early.
inline constexpr int exit_case_error = 1;  // the case, a file it names or an option is faulty
inline constexpr int exit_run_failed = 2;  // the run could not go on (step-cut limit, numerics)

// Called with the exit status after the message is printed. It must not
// return normally (it may throw).
using StopHook = void (*)(int code);

// Registers the hook; nullptr restores the default (throw RunStopped).
void set_stop_hook(StopHook hook);

// Prints `message` (when not empty) and ends the run with exit status `code`.
[[noreturn]] void stop_run(int code, std::string_view message);

// Ends the run with a clear message when a step reaches a part of the
// simulator that this build does not have yet.
[[noreturn]] void not_built(std::string_view what);

}  // namespace fimres
