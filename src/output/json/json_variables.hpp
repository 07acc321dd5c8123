// JSON result documents of a run.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "common/array.hpp"

namespace fimres {

struct json_variables_t {
  nlohmann::json json_output;  // the result document, started empty at program start

  // Result names chosen by the case (initialset section), sized from it.
  int total_out_res = 0;               // number of reservoir result names
  Array<std::string, 1> all_out_res;   // (total_out_res) texts of 10: reservoir result names
  int total_out_well = 0;              // number of well result names
  Array<std::string, 1> all_out_well;  // (total_out_well) texts of 10: well result names
};

inline json_variables_t json_variables;

}  // namespace fimres
