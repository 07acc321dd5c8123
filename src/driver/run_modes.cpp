#include "driver/run_modes.hpp"

#include "common/stop.hpp"

namespace fimres {

void init_simulation(Measure /*measure*/) { not_built("the time loop (init_simulation)"); }
void base_case_simulation() { not_built("base-case mode (base_case_simulation)"); }
void history_matching() { not_built("history-matching mode (history_matching)"); }
void restart_data() { not_built("restart reading (restart_data)"); }

}  // namespace fimres
