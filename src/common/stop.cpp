#include "common/stop.hpp"

#include <iostream>

namespace fimres {

namespace {
StopHook stop_hook = nullptr;
}

void set_stop_hook(StopHook hook) { stop_hook = hook; }

void stop_run(int code, std::string_view message) {
  if (!message.empty()) {
    std::cout << message;
    if (message.back() != '\n') std::cout << '\n';
  }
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
