// The one definition of each state module of this folder. The headers
// declare the instances extern, so that a file using a module does not
// compile its constructor and destructor again.
#include "addons/com_variables.hpp"
#include "addons/foam_variables.hpp"
#include "addons/sur_variables.hpp"

namespace fimres {

com_variables_t com_variables;
foam_variables_t foam_variables;
sur_variables_t sur_variables;

}  // namespace fimres
