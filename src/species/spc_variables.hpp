// State of the chemical species model. Holds what the rest of the program reads of it so far.
#pragma once

namespace fimres {

struct spc_variables_t {
  int active_spc = 0;  // nonzero: the species model is on
  int neqspc = 0;      // coupled species unknowns per block
};

inline spc_variables_t spc_variables;

}  // namespace fimres
