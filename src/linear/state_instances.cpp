// The one definition of each state module of this folder. The headers
// declare the instances extern, so that a file using a module does not
// compile its constructor and destructor again.
#include "linear/fdjr_int.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres::fdjr_int {

sha_fdjr_t sha_fdjr;
fdjr_int_t vectors;

}  // namespace fimres::fdjr_int

namespace fimres::fdjr_type {

fdjr_type_t state;

}  // namespace fimres::fdjr_type
