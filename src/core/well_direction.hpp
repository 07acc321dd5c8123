// The direction rule of a perforation, the same on every flow route.
//
// A perforation flows only in its well's direction: a producer's takes
// fluid out of its block (drawdown = block pressure - pwf - head > 0), an
// injector's puts its fluid in (drawdown < 0). Against that direction it
// carries nothing: a producer has no fluid of its own to push back, and an
// injector would draw reservoir fluid up a wellbore full of injected fluid
// (from a block whose water may not even move). The one exception is a
// stalled well, a rate-controlled well none of whose perforations can flow
// its way at the stored iterate: its perforations follow the linear inflow
// law on both sides of zero drawdown, so that its rate equation keeps a slope
// in pwf and Newton's next step moves the pressure back to where the well
// flows. Which wells are stalled is each flow model's own test
// (cmp_well_stalled, bom_well_stalled); the rule itself is this one.
//
// A rate-controlled well whose target is 0 is shut. Under the rule alone
// its equation would hold at every bottom-hole pressure that no perforation
// flows at, and there the well is stalled: its perforations would
// cross-flow to a pressure at which some flow its way again, and Newton
// would go round between the two. Instead it moves nothing and its
// bottom-hole pressure is fixed as a shut well's (well_is_shut).
#pragma once

#include <string_view>

#include "common/text.hpp"

namespace fimres {

// Which way a well's perforations flow.
enum class WellDirection {
  none,          // a well of a type no model knows: it moves nothing
  out_of_block,  // "PRODUCER"
  into_block,    // "INJECTOR"
};

inline WellDirection well_direction(std::string_view typew) {
  if (keyword_is(typew, "PRODUCER")) return WellDirection::out_of_block;
  if (keyword_is(typew, "INJECTOR")) return WellDirection::into_block;
  return WellDirection::none;
}

// True when `drawdown` (bar) points in the well's direction; a drawdown that
// is not a number never does.
inline bool flows_with_well(WellDirection direction, double drawdown) {
  switch (direction) {
    case WellDirection::out_of_block:
      return drawdown > 0.0;
    case WellDirection::into_block:
      return drawdown < 0.0;
    case WellDirection::none:
      break;
  }
  return false;
}

// True for a well that moves nothing: one in "SHUT", and one controlled by
// a rate (any mode but "BHFP") whose current target `vsop` is 0.
inline bool well_is_shut(std::string_view wsop, double vsop) {
  if (keyword_is(wsop, "SHUT")) return true;
  return !keyword_is(wsop, "BHFP") && vsop == 0.0;
}

// The drawdown a perforation's flow acts on: the drawdown itself when it
// points in the well's direction or the well is stalled, else 0.
inline double perforation_drawdown(WellDirection direction, double drawdown, bool stalled) {
  if (direction == WellDirection::none) return 0.0;
  return flows_with_well(direction, drawdown) || stalled ? drawdown : 0.0;
}

}  // namespace fimres
