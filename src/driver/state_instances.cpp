// The one definition of each state module of this folder. The headers
// declare the instances extern, so that a file using a module does not
// compile its constructor and destructor again.
#include "driver/driver_variables.hpp"
#include "driver/hm_variables.hpp"
#include "driver/model_steps.hpp"
#include "driver/restart_reading.hpp"

namespace fimres {

ModelSteps model_steps;
driver_variables_t driver_variables;
hm_variables_t hm_variables;
restart_continuation_t restart_continuation;

}  // namespace fimres
