#include "driver/dispatchers.hpp"

#include "common/stop.hpp"
#include "common/text.hpp"
#include "driver/sha_variables.hpp"

namespace fimres {

namespace {
// With no flow model set (the processes other than 0, which hold no case)
// a dispatcher has nothing to do.
bool flow_model_set() {
  return keyword_is(sha_variables.flowmodel, "BOM") || keyword_is(sha_variables.flowmodel, "CMP");
}
}  // namespace

void time_n() {
  if (flow_model_set()) not_built("the model properties at the old level (time_n)");
}

void time_k(int /*mode*/) {
  if (flow_model_set()) not_built("the model properties at the iterate (time_k)");
}

}  // namespace fimres
