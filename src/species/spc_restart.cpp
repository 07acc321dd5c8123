// The species block of the restart file: after the add-on block, for each
// species in order and each phase 1 .. n_phases, one block record of its
// concentration at the iterate. A resumed run reads it back onto both time
// levels, so an injected chemical carries on where the run stopped. The
// wells' species rates and cumulatives go into the well record that ends the
// file, so the well tables carry on as well.
#include "compositional/cmp_variables.hpp"
#include "core/restart_record.hpp"
#include "core/sha_variables.hpp"
#include "output/print_data.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

// reads: spc.x_spc_k
void spc_print_restart(std::ostream& out) {
  if (spc_variables.active_spc == 0) return;
  const auto& x = spc_variables.x_spc_k;
  for (int s = 1; s <= numerical_control.n_spc; ++s) {
    for (int j = 1; j <= cmp_variables.n_phases; ++j) {
      print_restart_cells(out, [&](int c) { return x(s, j, c, 1); });
    }
  }
}

// writes: spc.x_spc_n, spc.x_spc_k
void spc_restart_data(RestartUnit& unit) {
  auto& spc = spc_variables;
  const auto& sha = sha_variables;
  Array<double, 1> record(sha.nf);
  for (int s = 1; s <= numerical_control.n_spc; ++s) {
    for (int j = 1; j <= cmp_variables.n_phases; ++j) {
      read_restart(unit, record);
      for (int b = 1; b <= sha.nb; ++b) {
        const int c = sha.idv(b);
        spc.x_spc_n(s, j, c, 1) = record(c);
      }
    }
  }
  spc.x_spc_k = spc.x_spc_n;
}

// reads and writes (through the references): spc.qsc_spc_well, spc.qacu_spc_well
void spc_well_record_values(int w, WellRecordValues& values) {
  auto& spc = spc_variables;
  for (int s = 1; s <= numerical_control.n_spc; ++s) {
    for (int p = 1; p <= cmp_variables.numfluidphases; ++p) {
      values.push_back(&spc.qsc_spc_well(s, p, w));
      values.push_back(&spc.qacu_spc_well(s, p, w));
    }
  }
}

}  // namespace fimres
