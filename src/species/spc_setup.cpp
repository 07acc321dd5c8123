#include "species/spc_setup.hpp"

#include "common/stop.hpp"

namespace fimres {

void spc_initial_conditions() { not_built("the species model (spc_initial_conditions)"); }
void spc_fdjr_init_seq() { not_built("the species model (spc_fdjr_init_seq)"); }

}  // namespace fimres
