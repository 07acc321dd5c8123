// What a run keeps when a stop ends it early.
//
// A stop writer saves the results a run has (the JSON result documents of the
// pass, on rank 0). stop_run (stop.hpp) calls it once per registration, after
// the message is printed and before the run ends; a stop raised while it runs
// does not call it again. nullptr registers none.
#pragma once

namespace fimres {

using StopWriter = void (*)();
void set_stop_writer(StopWriter writer);

}  // namespace fimres
