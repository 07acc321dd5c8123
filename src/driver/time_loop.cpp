#include "driver/time_loop.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/initial_state_check.hpp"
#include "core/sha_variables.hpp"
#include "core/step_changes.hpp"
#include "driver/dispatchers.hpp"
#include "driver/driver_variables.hpp"
#include "driver/every_process.hpp"
#include "driver/model_steps.hpp"
#include "driver/numerical_solution.hpp"
#include "driver/restart_reading.hpp"
#include "driver/run_modes.hpp"
#include "driver/timestep_control.hpp"
#include "driver/well_schedule.hpp"
#include "fluxcorr/correction_start.hpp"
#include "fluxcorr/correction_stencils.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "fluxcorr/least_squares.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"
#include "linear/block_partition.hpp"
#include "linear/comm.hpp"
#include "linear/petsc_solver.hpp"
#include "output/output_files.hpp"
#include "output/print_data.hpp"

namespace fimres {

namespace {

bool console() {
  return keyword_is(sha_variables.consoleprint, "YES");
}

// Growth factor: the smallest of the limits, a limit that is not a number
// never winning against a number.
double growth(std::initializer_list<double> limits) {
  double f = std::numeric_limits<double>::quiet_NaN();
  for (double v : limits) f = std::fmin(f, v);
  return f;
}

// The largest changes of the black-oil unknowns over a step: over every
// cell, or, with the blocks spread, over each process's own active blocks
// (no step changes a cell outside them), merged.
struct BlackOilChanges {
  Maximum pressure, gas, water;

  void merge(const BlackOilChanges& later) {
    pressure.merge(later.pressure);
    gas.merge(later.gas);
    water.merge(later.water);
  }
};

BlackOilChanges black_oil_changes() {
  const auto& bo = bom_variables;
  const auto& sha = sha_variables;
  BlackOilChanges changes;
  if (!partition::spread()) {
    return {change_maximum(bo.pok, bo.pon), change_maximum(bo.sgk, bo.sgn),
            change_maximum(bo.swk, bo.swn)};
  }
  for (int b = 1; b <= sha.nb; ++b) {
    if (!partition::evaluates(b)) continue;
    const int c = sha.idv(b);
    changes.pressure.add(std::abs(bo.pok(c) - bo.pon(c)));
    changes.gas.add(std::abs(bo.sgk(c) - bo.sgn(c)));
    changes.water.add(std::abs(bo.swk(c) - bo.swn(c)));
  }
  return partition::merge_over_processes(changes);
}

// reads: bom.pok/pon, bom.sgk/sgn, bom.swk/swn, sha.maxpre, sha.maxsat, sha.fdt, sha.dtmax
// writes: bom.maxpo, bom.maxsg, bom.maxsw, sha.dt
void black_oil_step_growth() {
  auto& sha = sha_variables;
  auto& bo = bom_variables;
  const BlackOilChanges changes = black_oil_changes();
  bo.maxpo = changes.pressure.value();
  bo.maxsg = changes.gas.value();
  bo.maxsw = changes.water.value();
  models().output.print_summary();
  models().output.print_tolsummary();
  // Only a step whose changes all stayed below their targets grows, and only
  // then is it capped.
  if (bo.maxpo < sha.maxpre && bo.maxsg < sha.maxsat && bo.maxsw < sha.maxsat) {
    sha.dt *=
        growth({sha.fdt, sha.maxpre / bo.maxpo, sha.maxsat / bo.maxsg, sha.maxsat / bo.maxsw});
    if (sha.dt > sha.dtmax) sha.dt = sha.dtmax;
  }
}

// Once per pass: the flux-correction set-up.
void prepare_flux_correction() {
  if (keyword_is(sha_variables.meshtype, "CORNERPOINT")) {
    CornerPointMesh& mesh = nomesh::layer();
    auto& fc = flux_correction;
    fc.correction_type = nomesh_variables.correction_type;
    fc.num_cells = mesh.num_cells();
    fc.num_faces = mesh.num_faces();
    check_correction_switch();
    // The operators are built once per run (a second pass keeps them).
    if (correction_on() && !correction_stencils.stencil_matrix_cell.allocated()) {
      fill_mls_matrix_cell(&correctionsolver);
    }
    mesh.shape_factors();
  }
  init_correction_arrays();
  // The skew fluxes of "SECOND_ORDER" need the face-centred set-up's
  // neighbour distances.
  if (keyword_is(flux_correction.correction_type, "SECOND_ORDER") &&
      !correction_stencils.stencil_matrix.allocated()) {
    fill_mls_matrix(&correctionsolver);
  }
}

// The length of the next step: what the step control asks, and the time it
// may be shortened to meet, the next report time or the start of the next
// control interval, whichever comes first (DECISIONS 64: a control change
// takes effect at its own time, never at the end of a step that crosses
// it). A step shortened to end on such a time ends exactly on it, not on
// time + dt, which can fall a rounding short of it.
struct StepClip {
  bool active = false;     // the step ends on the clip time
  bool shortened = false;  // ... and is shorter than the step control asked
  double asked = 0.0;      // the length the step control asked
  double dt = 0.0;         // the step that ends on the clip time
  double at = 0.0;         // the time it ends on
};

// The next time no step may pass: the next report time, or the end of the
// running control interval (the start of the next one) when that comes
// first. The last interval ends on the last report time.
// reads: sha.timp, sha.cimp, sha.tend
double next_clip_time() {
  const auto& sha = sha_variables;
  return std::min(sha.timp(sha.cimp), sha.tend);
}

// Shortens dt, the length the step control asks (checked by the caller,
// DECISIONS 42), to the time left to the next clip time when it would pass
// it. A step that would leave less than dtmin to that time (a sliver no step
// may take) ends on it instead, as does one that would end a rounding short
// of it. A step to the clip time is shorter than dtmin only when the whole
// time left to it is.
// reads: sha.timp, sha.cimp, sha.tend, sha.time, sha.dtmin   writes: sha.dtf, sha.dt
void clip_step(StepClip& clip) {
  auto& sha = sha_variables;
  const double at = next_clip_time();
  clip.asked = sha.dt;
  sha.dtf = at - sha.time;
  const double rounding = 1e-10 * std::abs(at);
  const double left_over = sha.dtf - sha.dt;  // after a step of the asked length
  clip.active = left_over <= rounding || left_over < sha.dtmin;
  clip.shortened = clip.active && sha.dt > sha.dtf;
  if (clip.active) {
    sha.dt = sha.dtf;
    clip.dt = sha.dt;
    clip.at = at;
  }
}

// After a step shortened only to meet a report time, the next step takes at
// least the length the step control asked for the shortened one, not a
// growth of the sliver (DECISIONS 44): report times never cost steps. A step
// shortened to the start of a control interval is followed by the
// interval's first step, which start_interval sizes.
// reads: sha.dtmax   writes: sha.dt
void resume_asked_length(const StepClip& clip) {
  auto& sha = sha_variables;
  if (!clip.shortened) return;
  sha.dt = std::min(std::max(sha.dt, clip.asked), sha.dtmax);
}

// End of the interval, first step, the interval's wells.
// reads: sha.cd, sha.ntime, sha.timp, sha.nimp, sha.cimp, sha.vtime, sha.dtstart, sha.dtmax
// writes: sha.tend, sha.dt, the current wells (well_constrains)
void start_interval(StepClip& clip) {
  auto& sha = sha_variables;
  sha.tend = sha.cd == sha.ntime ? sha.timp(sha.nimp) : sha.vtime(sha.cd + 1);
  // A resumed run takes the step its restart file carries (once), within
  // dtmin and dtmax (a file of an older build may carry the growth of a
  // short step); otherwise the first step is no longer than the report gap
  // it starts.
  if (restart_continuation.dt > 0.0) {
    const double carried = std::exchange(restart_continuation.dt, 0.0);
    sha.dt = std::min(std::max(carried, sha.dtmin), sha.dtmax);
    check_step_length(sha.dt);
  } else {
    sha.dt = std::min(sha.dtstart, sha.dtmax);
    check_step_length(sha.dt);
    sha.dt = std::min(sha.dt, sha.timp(sha.cimp) - sha.timp(sha.cimp - 1));
  }
  well_constrains();
  continue_well_unknowns();
  // The first step of an interval never passes the next report time or the
  // interval's end either.
  clip_step(clip);
}

// The step line, the step counter and the wells' operating values.
// reads: sha.time, sha.dt, sha.timeconv   writes: sha.it, the wells' operating values
void start_step() {
  auto& sha = sha_variables;
  if (console()) {
    ff::print("(A,F18.10,A,F18.10,A,F18.10)",
              {"Simulating interval [", sha.time / sha.timeconv, ":",
               (sha.time + sha.dt) / sha.timeconv, "] --->  Dt =", sha.dt / sha.timeconv});
  }
  // The counter grows in a wide type and is checked before it is stored, so
  // a run never wraps it around (a restart file may carry up to half its
  // range, largest_carried_step).
  const long long next = static_cast<long long>(sha.it) + 1;
  if (next > std::numeric_limits<int>::max()) {
    stop_run(exit_run_failed, " The step counter has reached " + std::to_string(sha.it) +
                                  ", the largest it can hold: the run cannot count another step.");
  }
  sha.it = static_cast<int>(next);
  int_well_constrains();
}

// Replaced as a whole, like the restart file: a run killed while writing it
// leaves the previous step's percentage.
void write_progress_file(int percent) {
  replace_result(progress_file_name(), ff::list_directed({percent}) + "\n");
}

}  // namespace

// The first time a block of a flow unit lies above the pressure range its
// fluid description covers: one warning line (the initial-state check warns
// of the start itself, a strong injector may carry a block above the tables
// later), and the excursion kept as the likely cause of a stop that follows.
// One line per flow unit and run: a pressure front that crosses the top of
// the table moves over many blocks, step after step, and one line per block
// would bury the console; the first line already says how many blocks were
// above, and where the highest was.
// reads: the oil pressures, sha.time
// writes: driver_variables.pressure_range_warned, driver_variables.pressure_range_cause
void note_pressures_above_range(bool warn) {
  auto& warned = driver_variables.pressure_range_warned;
  warned.resize(static_cast<std::size_t>(std::max(sha_variables.nfunit, 0)), 0);
  if (std::all_of(warned.begin(), warned.end(), [](char w) { return w != 0; })) return;
  const std::vector<PressureExcursion> above = pressures_above_range();
  for (std::size_t u = 0; u < above.size() && u < warned.size(); ++u) {
    if (warned[u] != 0 || above[u].cell == 0) continue;
    warned[u] = 1;
    const int unit = static_cast<int>(u) + 1;
    if (warn) ff::print_list({pressure_range_warning(unit, above[u], sha_variables.time)});
    std::string& cause = driver_variables.pressure_range_cause;
    if (cause.empty()) cause = pressure_range_excursion(unit, above[u], sha_variables.time);
  }
}

namespace {

// After the converged step: clock, progress, logs and growth, output,
// and the accepted level becomes the old one.
// reads: sha.dt, sha.timp, sha.nimp, sha.meshtype   writes: sha.time, sha.dt (growth)
void end_step(const StepClip& clip, int& last_percent) {
  auto& sha = sha_variables;
  auto& m = models();
  // A step cut after its clip is no longer the step that ends on the clip time.
  const bool on_clip = clip.active && sha.dt == clip.dt;
  sha.time = on_clip ? clip.at : sha.time + sha.dt;
  const double end = sha.timp(sha.nimp);
  const int percent = static_cast<int>(sha.time * 100.0 / end);
  write_progress_file(percent);
  if (percent != last_percent) {
    last_percent = static_cast<int>(100.0 * sha.time / end);
    if (console()) ff::print("(A21,I3,A1)", {"Simulation advance: ", last_percent, "%"});
  }
  time_step();
  note_pressures_above_range(true);
  if (on_clip) resume_asked_length(clip);
  if (com_variables.active_sur != 0 && keyword_is(sha.meshtype, "RADIAL")) {
    m.com.sur_treatment_radius();
  }
  m.output.print_vtk(sha.time);
  m.output.print_results(3001);
  {
    // Every process writes the step's restart file, so they share its
    // formatting (rank 0 alone would hold the others up at every step).
    const RestartFormattedTogether together;
    m.output.print_restart();
  }
  update_solution();
}

}  // namespace

void time_step() {
  switch (flow_model()) {
    case FlowModel::black_oil:
      black_oil_step_growth();
      break;
    case FlowModel::compositional: {
      auto& m = models();
      m.cmp.step_changes();
      m.cmp.print_summary();
      m.output.print_tolsummary();
      m.cmp.step_growth();
      break;
    }
    case FlowModel::none:
      break;
  }
}

void init_simulation(Measure measure) {
  auto& sha = sha_variables;
  comm::broadcast(sha.ntime);
  on_every_process(prepare_flux_correction);

  const int intervals = sha.ntime;  // taken once for the whole pass
  int last_percent = 0;
  StepClip clip;
  sha.cd = 1;
  bool run_over = intervals < 1;
  while (!run_over) {
    // Interval start. A resumed run locates its interval and report time
    // from the clock; a run at or past its last report time is over.
    on_every_process([&] {
      if (keyword_is(sha.restart, "YES")) restart_cd_inter();
      run_over = sha.time >= sha.timp(sha.nimp);
    });
    comm::broadcast(run_over);
    comm::broadcast(sha.cd);
    if (run_over) break;
    on_every_process([&] { start_interval(clip); });

    bool interval_over = false;
    while (!interval_over) {
      on_every_process(start_step);
      numerical_solution(measure);
      on_every_process([&] {
        end_step(clip, last_percent);
        run_over = sha.time >= sha.timp(sha.nimp);
      });
      comm::broadcast(sha.time);
      comm::broadcast(sha.tend);
      comm::broadcast(run_over);
      interval_over = run_over || sha.time >= sha.tend;
      if (!interval_over) {
        on_every_process([&] {
          check_step_length(sha.dt);
          clip_step(clip);
        });
      }
    }
    sha.cd += 1;
    if (sha.cd > intervals) run_over = true;
  }

  on_every_process([] { models().output.json_print(); });
}

}  // namespace fimres
