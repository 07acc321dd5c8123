#include "driver/every_process.hpp"

#include <iostream>
#include <new>
#include <string>

#include "common/stop_hook.hpp"
#include "linear/comm.hpp"

namespace fimres {

namespace {

// While the work runs a stop comes back as RunStopped, whatever hook the run
// has registered, so that every process learns of it before the run ends.
class StopsComeBack {
 public:
  StopsComeBack() : hook_(current_stop_hook()) { set_stop_hook(nullptr); }
  ~StopsComeBack() { set_stop_hook(hook_); }
  StopsComeBack(const StopsComeBack&) = delete;
  StopsComeBack& operator=(const StopsComeBack&) = delete;

 private:
  StopHook hook_;
};

}  // namespace

void on_every_process(const std::function<void()>& work) {
  const StopsComeBack scope;
  int status = 0;
  std::string message;
  bool stopped = false;
  try {
    work();
  } catch (const RunStopped& stop) {
    // The stop's message is printed already; an early end is never status 0.
    status = stop.code() != 0 ? stop.code() : exit_run_failed;
    message = stop.what();
    stopped = true;
  } catch (const std::bad_alloc&) {
    message = " fimres: not enough memory to go on with the run.";
    std::cout << message << std::endl;
    status = exit_run_failed;
  } catch (const std::exception& fault) {
    message = std::string(" fimres: internal error: ") + fault.what();
    std::cout << message << std::endl;
    status = exit_run_failed;
  }
  status = comm::agree_on_stop(status, message);
  if (status == 0) return;
  if (stopped) throw RunStopped(status, message);
  // A process that did not stop itself ends the same way (rank 0 keeps the
  // results a stop keeps).
  stop_run(status, "");
}

}  // namespace fimres
