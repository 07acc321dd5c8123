// The stop hook registered now (stop.hpp), so that a part of the run can put
// it aside for a while and register it again, and the message of the stop
// that called it.
#pragma once

#include <string>

#include "common/stop.hpp"

namespace fimres {

// The hook registered now (nullptr for the default: throw RunStopped).
StopHook current_stop_hook();

// The message of the last stop_run of this process (empty before any).
const std::string& last_stop_message();

}  // namespace fimres
