#include "linear/fdjr_type.hpp"

#include "common/stop.hpp"

namespace fimres::fdjr_type {

void fdjr_init() { not_built("the Jacobian assembly (fdjr_init)"); }

}  // namespace fimres::fdjr_type
