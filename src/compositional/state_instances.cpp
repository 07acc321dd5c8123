// The one definition of each state module of this folder. The headers
// declare the instances extern, so that a file using a module does not
// compile its constructor and destructor again.
#include "compositional/cmp_face_flows.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"

namespace fimres {

cmp_face_base_t cmp_face_base;
cmp_variables_t cmp_variables;
eos_variables_t eos_variables;

}  // namespace fimres
