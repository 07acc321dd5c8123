// The foam section of the JSON case file ("com.foam"): result names, the
// kinetic model and its parameters, and the convergence test of the foam
// system. json_com (sections.hpp) switches foam on and calls json_foam.
#pragma once

#include "json_case/json_document.hpp"

namespace fimres {

void json_foam(JsonDocument& json, int& err);
void json_foam_initialset(JsonDocument& json, int& err);
void json_foam_parameters(JsonDocument& json, int& err);
void json_foam_numcont(JsonDocument& json, int& err);

}  // namespace fimres
