// The one definition of each state module of this folder. The headers
// declare the instances extern, so that a file using a module does not
// compile its constructor and destructor again.
#include "blackoil/bom_variables.hpp"

namespace fimres {

bom_variables_t bom_variables;

}  // namespace fimres
