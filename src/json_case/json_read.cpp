#include "json_case/json_read.hpp"

#include "common/stop.hpp"

namespace fimres {

void json_read() { not_built("the JSON case reader (Data/Input/Solver.json)"); }
void data_validation() { not_built("the input check (data_validation)"); }

}  // namespace fimres
