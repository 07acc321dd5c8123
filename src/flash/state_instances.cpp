// The one definition of each state module of this folder. The headers
// declare the instances extern, so that a file using a module does not
// compile its constructor and destructor again.
#include "flash/cubic_eos.hpp"
#include "flash/flash_variables.hpp"
#include "flash/isenthalpic_functions.hpp"
#include "flash/material_balance_2p.hpp"
#include "flash/stability.hpp"
#include "flash/three_phase_flash.hpp"
#include "flash/two_phase_flash.hpp"

namespace fimres::material_balance_2p {

material_balance_2p_t state;

}  // namespace fimres::material_balance_2p

namespace fimres::stability {

stability_t state;

}  // namespace fimres::stability

namespace fimres::two_phase_flash {

two_phase_flash_t state;

}  // namespace fimres::two_phase_flash

namespace fimres::eos {

eos_t state;

}  // namespace fimres::eos

namespace fimres::flash_variables {

flash_variables_t state;

}  // namespace fimres::flash_variables

namespace fimres::three_phase_flash {

three_phase_flash_t state;

}  // namespace fimres::three_phase_flash

namespace fimres::flash {

flash_variables::Flashresults phasesplit;
flash_variables::Stabilityresults onephasestability;

}  // namespace fimres::flash
