// The one definition of each state module of this folder. The headers
// declare the instances extern, so that a file using a module does not
// compile its constructor and destructor again.
#include "species/characterization.hpp"
#include "species/flow_modificators.hpp"
#include "species/kinetics.hpp"
#include "species/spc_residual.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

spc_residual_work_t spc_residual_work;
spc_variables_t spc_variables;
numerical_control_t numerical_control;

}  // namespace fimres

namespace fimres::characterization {

characterization_t state;

}  // namespace fimres::characterization

namespace fimres::kinetics {

kinetics_t state;

}  // namespace fimres::kinetics

namespace fimres::flow_modificators {

flow_modificators_t state;

}  // namespace fimres::flow_modificators
