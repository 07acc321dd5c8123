// Initial state of the thermal model.
#pragma once

namespace fimres {

void htm_initial_conditions();

}  // namespace fimres
