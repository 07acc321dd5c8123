#include "common/stop.hpp"

#include <iostream>
#include <string>
#include <utility>

#include "common/stop_hook.hpp"
#include "common/stop_writer.hpp"

namespace fimres {

namespace {
StopHook stop_hook = nullptr;
StopWriter stop_writer = nullptr;
std::string last_message;

// Calls the registered writer at most once; a stop inside it (a result file
// that cannot be written) goes straight on to the end of the run.
void save_results() {
  const StopWriter writer = std::exchange(stop_writer, nullptr);
  if (writer == nullptr) return;
  try {
    writer();
  } catch (const RunStopped&) {
    // The writer's own stop was reported already; the first stop ends the run.
  }
}
}  // namespace

void set_stop_hook(StopHook hook) { stop_hook = hook; }
StopHook current_stop_hook() { return stop_hook; }
const std::string& last_stop_message() { return last_message; }
void set_stop_writer(StopWriter writer) { stop_writer = writer; }

void stop_run(int code, std::string_view message) {
  last_message = std::string(message);
  if (!message.empty()) {
    std::cout << message;
    if (message.back() != '\n') std::cout << '\n';
  }
  std::cout.flush();
  save_results();
  std::cout.flush();
  if (stop_hook != nullptr) stop_hook(code);
  // No hook, or a hook that returned: hand the stop to the caller's handler.
  throw RunStopped(code, std::string(message));
}

void not_built(std::string_view what) {
  stop_run(exit_run_failed,
           " fimres: " + std::string(what) + " is not built yet; this run cannot go on.");
}

}  // namespace fimres
