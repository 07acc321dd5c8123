// The one definition of each state module of this folder. The headers
// declare the instances extern, so that a file using a module does not
// compile its constructor and destructor again.
#include "grid/cpmesh/nomesh_variables.hpp"

namespace fimres {

nomesh_variables_t nomesh_variables;

}  // namespace fimres
