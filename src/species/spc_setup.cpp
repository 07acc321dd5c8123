#include "species/spc_setup.hpp"

#include <memory>

#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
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

// Each sequentially solved species gets a Newton system of its own, with
// its unknowns per block and no well part, numbered from 2 on in species
// order; jac is left at the number after the last of them, which the foam
// system takes. Without sequential species nothing is built and jac stays 2.
// The registry grows with the systems, so their count has no fixed limit.
// reads: numerical_control.n_spc, .sequentialspecie, .neqperspc
// writes: numerical_control.jac, .jacmaptospc, .seqjacobians, .seqsystems (registered)
void spc_fdjr_init_seq() {
  auto& nc = numerical_control;
  nc.jacmaptospc.allocate(nc.n_spc + 2);
  nc.jacmaptospc = 0;
  nc.jac = 2;
  nc.seqsystems.clear();
  for (int s = 1; s <= nc.n_spc; ++s) {
    if (nc.sequentialspecie(s) == 0) continue;
    nc.jacmaptospc(nc.jac) = s;
    auto system = std::make_shared<fdjr_type::Jacobian>();
    system->fdj_initr(nc.neqperspc(s));
    nc.seqjacobians(s).pjac = system.get();
    nc.seqsystems.push_back(std::move(system));
    ++nc.jac;
  }
}

}  // namespace fimres
