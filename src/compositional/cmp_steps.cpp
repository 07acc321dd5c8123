#include "compositional/cmp_steps.hpp"

#include "common/stop.hpp"

namespace fimres {


}  // namespace fimres
