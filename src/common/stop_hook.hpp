// The stop hook registered now (stop.hpp), so that a part of the run can put
// it aside for a while and register it again.
#pragma once

#include "common/stop.hpp"

namespace fimres {

// The hook registered now (nullptr for the default: throw RunStopped).
StopHook current_stop_hook();

}  // namespace fimres
