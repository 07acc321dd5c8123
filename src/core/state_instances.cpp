// The one definition of each state module of this folder. The headers
// declare the instances extern, so that a file using a module does not
// compile its constructor and destructor again.
#include "core/sha_variables.hpp"

namespace fimres {

sha_variables_t sha_variables;

}  // namespace fimres
