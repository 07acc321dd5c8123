// Framed console messages about wells whose operating conditions cannot be
// met and about a time step that cannot be completed.
#pragma once

#include <array>
#include <string_view>

namespace fimres {

// Prints the message chosen by `key` in the work units of
// sha_variables.workunits. `well` is the well record: well number, bottom-hole
// pressure (bar), rate (m3/s at standard conditions), phase flag (0 = gas
// rate, anything else = liquid rate). `text` is the failure report of the
// Newton iteration, read only by "ERROR_NCUTS".
//
// Keys: "ERROR_INITIAL_PWF_INJ", "ERROR_INITIAL_RATE", "ERROR_INITIAL_RATE_INJ"
// (always printed; no caller issues them); "ERROR_INITIAL_PWF" (a rate
// producer starting at the lowest Pwf: a warning box, since the run goes
// on), "INSUFFICIENT_PWF_INJ", "INSUFFICIENT_PWF_PROD", "NEGATIVE_PWF_PROD",
// "MAXIMUM_PWF_INJ" and "RATE_RESTORED" (a well at a pressure limit, given
// as the pressure, that goes back to its rate): printed when consoleprint is
// "YES"; "ERROR_NCUTS" (always printed, then the run ends through
// stop_run(exit_run_failed)). Any other key prints nothing. Process 0.
void message(std::string_view key, const std::array<double, 4>& well, std::string_view text);

}  // namespace fimres
