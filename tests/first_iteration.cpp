/*
 * Runs the simulator's set-up calls in order up to the first iterate, then can perturb that
 * iterate. The two functions share only global state, so move_iterate needs first_iteration to
 * have run before it.
 */
#include "first_iteration.hpp"

#include <algorithm>
#include <cmath>

#include "core/sha_variables.hpp"
#include "driver/dispatchers.hpp"
#include "driver/main_program.hpp"
#include "driver/model_setup.hpp"
#include "driver/output_dispatch.hpp"
#include "driver/restart_reading.hpp"
#include "driver/well_schedule.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "grid/grid_setup.hpp"
#include "keyword_case/read_data.hpp"
#include "linear/fdjr_type.hpp"
#include "output/output_files.hpp"

namespace fimres::test_support {

void first_iteration() {
  auto& sha = sha_variables;
  read_data();
  const BlackOilSizing sizing = restart_sizing();
  dim_variables();
  num_mesh();
  mesh_properties();
  size_model_state(sizing);
  configure_vtk_grid();
  initialization();
  equation_count();
  output_files(model_result_files());
  fdjr_type::fdjr_init(sha.neq, sha.idv, sha.le, sha.lw, sha.ln, sha.ls, sha.lt, sha.lb, sha.flowmodel);
  init_correction_arrays();
  sha.cd = 1;
  sha.tend = sha.ntime == 1 ? sha.timp(sha.nimp) : sha.vtime(2);
  // The smallest limit wins: a 10-long interval with dtstart 1 and dtmax 5 gives dt 1.
  sha.dt = std::min({sha.timp(sha.cimp) - sha.timp(sha.cimp - 1), sha.dtstart, sha.dtmax});
  well_constrains();
  sha.it = 1;
  int_well_constrains();
  time_n();
  define_variables(0);
  sha.iter = 1;
  time_k(0);
  corrected_fluxes();
}

void move_iterate() {
  auto& jac = fdjr_type::state.mymain;
  const int nb = sha_variables.nb;
  const int neq = jac.neq;
  auto& yk = jac.yk;
  for (int b = 1; b <= nb; ++b) {
    // Unknowns are numbered from 1, neq per block: with neq 3, block 2 starts at 4.
    const int first = (b - 1) * neq + 1;
    yk(first) += 20.0 * std::sin(0.7 * b);  // bar
    // Scaling by 0.98 to 1.02 keeps each sign and leaves a zero at zero.
    for (int i = 1; i < neq; ++i) yk(first + i) *= 1.0 + 0.02 * std::cos(1.3 * b + i);
  }
  // Entries past the block unknowns; the loop is empty when n equals nb * neq.
  for (int r = nb * neq + 1; r <= jac.n; ++r) yk(r) += 30.0;  // bar
  update_variables(0);
  sha_variables.iter = 2;
  time_k(0);
  corrected_fluxes();
}

}  // namespace fimres::test_support
