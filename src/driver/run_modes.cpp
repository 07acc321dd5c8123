#include "driver/run_modes.hpp"

#include "common/stop.hpp"

namespace fimres {

void base_case_simulation() { not_built("base-case mode (base_case_simulation)"); }
void history_matching() { not_built("history-matching mode (history_matching)"); }

}  // namespace fimres
