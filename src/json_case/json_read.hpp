// JSON case-file reader and the input check that follows either case reader.
#pragma once

namespace fimres {

void json_read();        // reads Data/Input/Solver.json into the shared state
void data_validation();  // checks the black-oil tables and initial conditions

}  // namespace fimres
