/*
 * Goes through the current wells after a converged step and prints a message for a BHFP injector
 * that has just stopped injecting. A flag for each well number, kept in driver_variables between
 * calls, holds back repeats until the well flows again or is no longer a BHFP injector. The test
 * reads the active flow model's well totals, so these must be computed before the call.
 */
#include "driver/injector_stops.hpp"

#include <array>
#include <cstddef>

#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/message.hpp"
#include "core/sha_variables.hpp"
#include "driver/dispatchers.hpp"
#include "driver/driver_variables.hpp"

namespace fimres {

namespace {

// Whether well number n moved anything over the converged step, by the
// flow model's well totals (magnitudes; a perforation that flows against its
// well carries exactly nothing).
bool injected(int n) {
  switch (flow_model()) {
    case FlowModel::black_oil: {
      const auto& bom = bom_variables;
      // Totals not sized for this well count as injecting, so absent data raises no message.
      if (!bom.qosc.allocated() || n > bom.qosc.size(1)) return true;
      return bom.qosc(n) + bom.qgsc(n) + bom.qwsc(n) > 0.0;
    }
    case FlowModel::compositional: {
      const auto& rate = cmp_variables.cm_well_rate;
      if (!rate.allocated() || n > rate.size(1)) return true;
      double total = 0.0;
      for (int k = 1; k <= rate.size(2); ++k) total += rate(n, k);
      return total > 0.0;
    }
    case FlowModel::none:
      break;
  }
  return true;
}

}  // namespace

void report_stopped_injectors() {
  const auto& sha = sha_variables;
  auto& stopped = driver_variables.stopped_injectors;
  for (int w = 1; w <= sha.nw; ++w) {
    const int n = sha.well(w);
    if (n < 1) continue;
    // Grows on demand with zeros, meaning not reported: well 3 on an empty list gives size 3 and
    // uses index 2.
    if (stopped.size() < static_cast<std::size_t>(n)) stopped.resize(static_cast<std::size_t>(n), 0);
    char& reported = stopped[static_cast<std::size_t>(n - 1)];
    const bool pressure_injector =
        keyword_is(sha.typew(w), "INJECTOR") && keyword_is(sha.wsop(w), "BHFP");
    if (!pressure_injector || injected(n)) {
      reported = 0;
      continue;
    }
    if (reported != 0) continue;
    reported = 1;
    message("INSUFFICIENT_PWF_INJ",
            std::array<double, 4>{static_cast<double>(n), cmp_variables.pwfk(w), 0.0, 1.0}, "");
  }
}

}  // namespace fimres
