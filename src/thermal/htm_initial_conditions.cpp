#include "thermal/htm_initial_conditions.hpp"

#include "common/stop.hpp"

namespace fimres {

void htm_initial_conditions() { not_built("the thermal model (htm_initial_conditions)"); }

}  // namespace fimres
