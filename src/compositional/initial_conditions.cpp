#include "compositional/initial_conditions.hpp"

#include "common/stop.hpp"

namespace fimres {

void cmp_initial_conditions() { not_built("the compositional initial state (cmp_initial_conditions)"); }
void pcmp_initial_conditions() {
  not_built("the black-oil initial state (pcmp_initial_conditions)");
}

}  // namespace fimres
