// fimres_bom_equilibrium: writes the restart file from which a fresh
// black-oil case runs in the black-oil equations.
//
// Run in a working folder holding Data/Input/Solver.json (or Solver.dat).
// The case is read, its grid is built and sized for the black-oil
// equations, the gravity-capillary equilibrium start fills the state (the
// one rule of both black-oil routes, at rest in the black-oil equations'
// densities), and the state is written to Data/Input/Restart.rst at time 0
// by the black-oil restart writer: the time, the layout tag
// (flowmodel=BOM), the oil pressures, gas saturations and water saturations
// of the active blocks, the wells' perforation rates and heads (none yet),
// the well record (every cumulative 0), the step record (no step yet, no
// current wells), the end line. A file already there is replaced. The tool
// prints the file it wrote (and whether it replaced one), and a warning
// naming the highest block of each flow unit whose start lies above the
// highest pressure of the unit's PVT table, where the tables hold their last
// row (a start above twice that pressure is refused as a case error, as a
// fresh start of the pseudo-compositional route refuses any block above
// it). Exit status 0 on success, the case error's status otherwise.
#include <petscsys.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "blackoil/bom_steps.hpp"
#include "common/stop.hpp"
#include "compositional/initial_state_check.hpp"
#include "core/restart_record.hpp"
#include "core/sha_variables.hpp"
#include "driver/model_setup.hpp"
#include "driver/restart_reading.hpp"
#include "driver/step_record.hpp"
#include "driver/well_record.hpp"
#include "grid/grid_setup.hpp"
#include "keyword_case/read_data.hpp"
#include "output/output_files.hpp"
#include "output/print_data.hpp"

namespace {

int write_equilibrium_restart() {
  using namespace fimres;
  read_data();
  dim_variables();
  num_mesh();
  mesh_properties();
  size_model_state(BlackOilSizing::black_oil_equations);
  bom_initial_conditions();
  sha_variables.time = 0.0;
  sha_variables.dt = 0.0;

  // The tables hold their last row above it: the black-oil equations take
  // such a start (with this warning again at the run's first step).
  const std::vector<PressureExcursion> above = pressures_above_range();
  for (std::size_t u = 0; u < above.size(); ++u) {
    if (above[u].blocks > 0) {
      std::cout << " " << pressure_range_warning(static_cast<int>(u) + 1, above[u], 0.0)
                << std::endl;
    }
  }

  std::ostringstream text;
  write_restart_head(text, restart_layout_tag());
  bom_print_restart(text);
  print_well_record(text);
  print_step_record(text);
  text << restart_end_line << '\n';
  const bool replaced = std::filesystem::exists(restart_input_file);
  std::ofstream file(restart_input_file);
  file << text.str();
  file.close();
  if (!file) {
    std::cout << " Cannot write " << restart_input_file << std::endl;
    return exit_run_failed;
  }
  std::cout << " Wrote the gravity-capillary equilibrium start of " << sha_variables.nb
            << " blocks to " << restart_input_file
            << (replaced ? " (replacing the file that was there)" : "")
            << "; set the restart switch (initialset.restart, or the RESTART record of a "
               "keyword file's INITIALSET) to \"YES\" to run the case from it in the "
               "black-oil equations"
            << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (PetscInitialize(&argc, &argv, nullptr, nullptr) != 0) return 1;
  int status = 0;
  try {
    status = write_equilibrium_restart();
  } catch (const fimres::RunStopped& stop) {
    status = stop.code() != 0 ? stop.code() : 1;
  }
  PetscFinalize();
  return status;
}
