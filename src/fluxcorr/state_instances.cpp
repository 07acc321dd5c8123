// The one definition of each state module of this folder. The headers
// declare the instances extern, so that a file using a module does not
// compile its constructor and destructor again.
#include "fluxcorr/correction_stencils.hpp"
#include "fluxcorr/flux_correction.hpp"

namespace fimres {

correction_stencils_t correction_stencils;
flux_correction_t flux_correction;

}  // namespace fimres
