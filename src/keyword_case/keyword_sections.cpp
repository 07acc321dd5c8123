#include "common/stop.hpp"
#include "keyword_case/read_data.hpp"

namespace fimres {

void read_keyword_sections() { not_built("the keyword case reader (Data/Input/Solver.dat)"); }

}  // namespace fimres
