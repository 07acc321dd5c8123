#include "species/spc_setup.hpp"

#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

// No species is anywhere at the start of a run: they enter only through the
// injectors. Asphaltenes, nanoparticles and tracers are reset at the old
// level (a second initialisation of a run keeps the other species), and then
// the iterate of every species follows the old level.
// reads: spc.x_spc_name   writes: spc.x_spc_n, spc.x_spc_k
void spc_initial_conditions() {
  auto& spc = spc_variables;
  const int nph = cmp_variables.n_phases;
  const int nf = sha_variables.nf;
  bool reset = false;
  for (int i = 1; i <= numerical_control.n_spc; ++i) {
    const std::string& name = spc.x_spc_name(i);
    if (!keyword_is(name, "ASPHALTENE") && !keyword_is(name, "NANOPARTICLE") &&
        !keyword_is(name, "TRACER")) {
      continue;
    }
    for (int c = 1; c <= nf; ++c) {
      for (int j = 1; j <= nph; ++j) spc.x_spc_n(i, j, c, 1) = 0.0;
    }
    reset = true;
  }
  if (reset) spc.x_spc_k = spc.x_spc_n;
}

// Without sequentially solved species there is no system to build: the
// systems after the main one are numbered from 2 on (the foam system, if
// any, takes 2).
// writes: numerical_control.jac, numerical_control.jacmaptospc
void spc_fdjr_init_seq() {
  auto& nc = numerical_control;
  nc.jacmaptospc.allocate(nc.n_spc + 2);
  nc.jac = 2;
  for (int s = 1; s <= nc.n_spc; ++s) {
    if (nc.sequentialspecie(s) != 0) {
      not_built("the sequential species systems (spc_fdjr_init_seq)");
    }
  }
}

}  // namespace fimres
