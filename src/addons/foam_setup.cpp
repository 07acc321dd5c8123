#include "addons/foam_setup.hpp"

#include "common/stop.hpp"

namespace fimres {

void foam_fdjr_init_seq() { not_built("the foam model (foam_fdjr_init_seq)"); }

}  // namespace fimres
