// The one definition of each state module of this folder. The headers
// declare the instances extern, so that a file using a module does not
// compile its constructor and destructor again.
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/json/json_variables.hpp"
#include "output/vtk/vtk_writer.hpp"

namespace fimres {

json_variables_t json_variables;
eclipse_translator_variables_t eclipse_translator_variables;
vtk_writer_state_t vtk_writer_state;

}  // namespace fimres
