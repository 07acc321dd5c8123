// The one definition of each state module of this folder. The headers
// declare the instances extern, so that a file using a module does not
// compile its constructor and destructor again.
#include "thermal/htm_variables.hpp"

namespace fimres {

htm_variables_t htm_variables;

}  // namespace fimres
