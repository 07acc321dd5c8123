// The run configuration file "Data/Results/config" + run suffix + ".json":
// flow model, components and phases, thermal switch, grid kind and units,
// output selections, grid sizes, block sizes and centres, depths, active
// blocks and the number of wells, in a fixed member order.
#pragma once

namespace fimres {

// Writes the configuration file of the pass (rank 0); a file that cannot be
// written stops the run.
void json_config_file();

}  // namespace fimres
