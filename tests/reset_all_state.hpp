// One reset of every state module, for tests that build their own small state.
//
// A new state module is added to reset_all_state.cpp, so that every test
// that starts from a clean slate starts from the same one. Registries of
// procedures (models(), the output writers) are not state: tests that
// replace them restore them.
#pragma once

#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "addons/sur_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_face_flows.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/driver_variables.hpp"
#include "driver/restart_reading.hpp"
#include "flash/cubic_eos.hpp"
#include "flash/flash_variables.hpp"
#include "fluxcorr/correction_stencils.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "linear/block_partition.hpp"
#include "linear/fdjr_type.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/json/json_variables.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "species/characterization.hpp"
#include "species/flow_modificators.hpp"
#include "species/kinetics.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres::test_support {

// Every state module back to its defaults. Defined once, in
// reset_all_state.cpp: written here it would compile the constructor,
// assignment and destructor of every module into each test file.
void reset_all_state();

}  // namespace fimres::test_support
