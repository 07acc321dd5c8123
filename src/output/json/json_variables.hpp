// JSON result documents of a run.
#pragma once

#include <nlohmann/json.hpp>

namespace fimres {

struct json_variables_t {
  nlohmann::json json_output;  // the result document, started empty at program start
};

inline json_variables_t json_variables;

}  // namespace fimres
