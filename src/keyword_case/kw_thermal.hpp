// Section THERMAL of the keyword case file (htm_read_data): the thermal
// formulation, the data of the rock around the reservoir and, per flow unit,
// the phase and rock conductivities, the rock heat capacity and the thermal
// expansion of the pore volume.
#pragma once

#include "keyword_case/keyword_reading.hpp"

namespace fimres::keyword {

// Reads the section from the record after its keyword and switches the
// energy balance on (active_thermal = 1). Needs the RESERVOIR section before
// it (flow-unit count and unit factors). The layout:
//   1  label, model_form (20 characters)
//   2  three heading words
//   3  label, heat_cap_ob        4  label, conduct_ob
//   5  label, heat_cap_ub        6  label, conduct_ub
//   7  label, ob_min_grad
// then nfunit blocks of nine records, each value record a label and one
// value per flow unit:
//   1  two heading words
//   2  conduct_o   3  conduct_g   4  conduct_w   5  conduct_r   6  heat_cap_r
//   7  two heading words
//   8  bpt         9  trp
// Each block replaces the lists of the block before; the last one stands,
// converted once. The format gives no heat loss (heat_losses 0, initial_tob
// 0) and no thermal numerical controls: the thermal tolerance is "RXTOL"
// 1e-6, maxtem 50 K and maxenth 5000 J/mol.
void htm_read_data(Reading& reading);

}  // namespace fimres::keyword
