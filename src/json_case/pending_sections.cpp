// Readers of the sections that this build cannot read yet. Each notes its
// section and returns, so the reading goes on and reports every other fault
// of the case before json_read() stops the run.
#include "json_case/json_read.hpp"
#include "json_case/sections.hpp"

namespace fimres {

void json_com(JsonDocument& /*json*/, int& /*err*/) {
  note_unbuilt_section("com");
}

}  // namespace fimres
