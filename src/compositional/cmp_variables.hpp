// State of the compositional model. Holds what the rest of the program reads
// of it so far; the model's own arrays join as the model is built.
#pragma once

namespace fimres {

struct cmp_variables_t {
  int neqcmp = 0;   // compositional unknowns per block (nnoc + 2)
  int nnoc = 0;     // hydrocarbon components; water is component nnoc + 1
  int n_faces = 6;  // faces per block, columns of the flux rows

  // Unit factors of the compositional quantities (set by conversion_factors).
  double temperconv = 0.0;  // temperature interval
  double mwconv = 0.0;      // molecular weight
  double crivolconv = 0.0;  // critical volume
  double iftconv = 0.0;     // interfacial tension
};

inline cmp_variables_t cmp_variables;

}  // namespace fimres
