// State of the black-oil model (and the rock and well arrays every flow model
// shares). Holds what the rest of the program reads of it so far.
#pragma once

namespace fimres {

struct bom_variables_t {
  int neqbom = 0;          // black-oil unknowns per block; 0 until the model sizes its arrays
  bool repeat_dt = false;  // set by the step checks when the step must be repeated shorter
};

inline bom_variables_t bom_variables;

}  // namespace fimres
