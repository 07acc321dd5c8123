#include "driver/main_program.hpp"

#include <iostream>
#include <new>
#include <string>

#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/cmp_time_levels.hpp"
#include "compositional/initial_conditions.hpp"
#include "compositional/initial_state_check.hpp"
#include "compositional/injected_streams.hpp"
#include "core/convergence_measures.hpp"
#include "driver/dispatchers.hpp"
#include "driver/output_dispatch.hpp"
#include "driver/model_setup.hpp"
#include "driver/restart_reading.hpp"
#include "core/run_clock.hpp"
#include "driver/run_modes.hpp"
#include "driver/system_size.hpp"
#include "driver/time_loop.hpp"
#include "core/sha_variables.hpp"
#include "grid/grid_setup.hpp"
#include "keyword_case/read_data.hpp"
#include "fluxcorr/cell_diagnostics.hpp"
#include "linear/block_partition.hpp"
#include "linear/comm.hpp"
#include "linear/fdjr_type.hpp"
#include "output/json/json_variables.hpp"
#include "output/output_files.hpp"
#include "output/print_data.hpp"
#include "species/spc_setup.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_initial_conditions.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

const std::string rule_line = "    " + std::string(70, '=');

bool console() { return keyword_is(sha_variables.consoleprint, "YES"); }

void print_a74(std::string_view text) { ff::print("( A74 )", {text}); }

void print_start_banner() {
  print_a74("");
  print_a74("");
  print_a74(rule_line);
  print_a74("    ==                        STARTED SIMULATION                        ==");
  print_a74(rule_line);
  print_a74("");
}

// Every process: read the case and build the model, up to the start banner.
void set_up_run() {
  json_variables.json_output = nlohmann::json::object();
  read_data();
  const BlackOilSizing sizing = restart_sizing();  // the restart tag is checked before sizing
  dim_variables();
  num_mesh();
  mesh_properties();
  size_model_state(sizing);
  check_system_size(sizing);  // before the initial state and the first result file
  configure_vtk_grid();
  initialization();
  if (keyword_is(sha_variables.flowmodel, "BOM")) eclipse_initial_files();
  equation_count();
  init_correction_diagnostics();  // the start-up VTK file holds them
  warn_results_not_written();
  output_files(model_result_files());
  fdjr_type::fdjr_init(sha_variables.neq, sha_variables.idv, sha_variables.le, sha_variables.lw,
                       sha_variables.ln, sha_variables.ls, sha_variables.lt, sha_variables.lb,
                       sha_variables.flowmodel);
  // The assemblies write straight into the solver's matrix, unless the run
  // dumps their entry lists.
  fdjr_type::state.direct_assembly = !keyword_is(sha_variables.matprint, "YES");
  fdjr_init_seq();
  partition::allow_spread(properties_can_spread());
  if (console()) print_start_banner();
}

// Rank 0, after the run mode returns: restart output, end banner, date and
// processor time.
void end_of_run() {
  print_restart();
  if (console()) {
    print_a74("");
    print_a74(rule_line);
    print_a74("    ==                 EXECUTION COMPLETED SUCCESSFULLY                 ==");
    print_a74(rule_line);
    print_a74("");
  }
  query_date_and_time();
  if (console()) {
    ff::print("( A33,'   ',i4,'-',i2.2,'-',i2.2,'     ',i2.2,':',i2.2,':',i2.2 )",
              {"     Date and Time of End of Run:  ", sha_variables.yr, sha_variables.mon,
               sha_variables.day, sha_variables.hr, sha_variables.min, sha_variables.sec});
    print_a74("");
  }
  sha_variables.time_end = processor_seconds();
  sha_variables.excution_time = sha_variables.time_end - sha_variables.time_begin;
  if (console()) {
    ff::print_list({"      Excution Time [sec] =", static_cast<float>(sha_variables.excution_time)});
    ff::print_list({""});
  }
  // The run's last console line is the end banner's (or the processor time's);
  // no stop code and no bell follow it.
  std::cout.flush();
}

}  // namespace

RunMode run_mode_of(std::string_view simulation) {
  if (keyword_is(simulation, "BASECASE")) return RunMode::base_case;
  if (keyword_is(simulation, "HISTORYMATCHING")) return RunMode::history_matching;
  return RunMode::single;
}

void broadcast_run_choice() {
  comm::broadcast(sha_variables.typetol, 20);
  comm::broadcast(sha_variables.simulation, 20);
}

void equation_count() {
  auto& sha = sha_variables;
  if (keyword_is(sha.flowmodel, "BOM") || keyword_is(sha.flowmodel, "CMP")) {
    sha.neq = unknowns_per_block();
  }
}

void single_simulation() {
  sha_variables.simulation_output = "    ";
  init_simulation(reported_measure(sha_variables.typetol));
}

void initialization() {
  auto& sha = sha_variables;
  if (keyword_is(sha.restart, "YES")) {
    restart_data();
  } else if (keyword_is(sha.restart, "NOT")) {
    const bool black_oil = keyword_is(sha.flowmodel, "BOM");
    const bool compositional = keyword_is(sha.flowmodel, "CMP");
    if (black_oil) {
      pcmp_initial_conditions();
    } else if (compositional) {
      cmp_initial_conditions();
      if (htm_variables.active_thermal != 0) htm_initial_conditions();
    }
    if (black_oil || compositional) {
      if (spc_variables.active_spc != 0) spc_initial_conditions();
      sha.time = 0.0;
    }
  }
  // The injected streams are judged by the fluid set up above, before any
  // property evaluation flashes them.
  check_injected_streams();
  // The old and the current time level must both exist before the first step.
  cmp_forget_kept_properties();
  time_n();
  time_k(0);
  check_initial_state();
  note_pressures_above_range(false);
}

int main_program(StopHook run_phase_hook) {
  sha_variables.mpiprocess = comm::rank();
  set_result_files_written(sha_variables.mpiprocess == 0);

  // Set-up on every process: each reads the case and builds its own copy of
  // the model (rank 0 alone writes the result files). A case that cannot run
  // ends every process with the same status, its message printed once.
  int status = 0;
  std::string message;
  set_stop_hook(nullptr);
  try {
    set_up_run();
  } catch (const RunStopped& stop) {
    status = stop.code() != 0 ? stop.code() : exit_run_failed;
    message = stop.what();
  } catch (const std::bad_alloc&) {
    message = " Not enough memory to set up the case.";
    std::cout << message << '\n';
    status = exit_run_failed;
  } catch (const std::exception& fault) {
    message = std::string(" Internal error while setting up the case: ") + fault.what();
    std::cout << message << '\n';
    status = exit_run_failed;
  }
  std::cout.flush();
  status = comm::agree_on_stop(status, message);
  if (status != 0) return status;

  set_stop_hook(run_phase_hook);
  broadcast_run_choice();
  try {
    switch (run_mode_of(sha_variables.simulation)) {
      case RunMode::base_case:
        base_case_simulation();
        break;
      case RunMode::history_matching:
        history_matching();
        break;
      case RunMode::single:
        single_simulation();
        break;
    }
  } catch (const RunStopped& stop) {
    // A stop every process has learnt of: they all end here, together.
    return stop.code() != 0 ? stop.code() : exit_run_failed;
  }

  if (sha_variables.mpiprocess == 0) end_of_run();
  return 0;
}

}  // namespace fimres
