// Start-up of the foam model.
#pragma once

namespace fimres {

void foam_fdjr_init_seq();  // the foam system's own Jacobian

}  // namespace fimres
