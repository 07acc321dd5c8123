// Base-case mode: two passes from the same initial state, the first on the
// case's own well schedule, the second on the base-case schedule of its
// "wellconsbase" section (or WELLCONSBASE keyword), writing its result
// files with the suffix "Base". History-matching mode is in
// history_matching.cpp.
//
// Between the passes every process:
//  - puts the model state back to what it was before the first pass (a
//    copy taken then), so the second pass starts from the same initial
//    state on every route: a compositional case, a black-oil case on the
//    pseudo-compositional route, a black-oil case resumed on the black-oil
//    equations (whose restart state is the copy's);
//  - switches the add-on components off and replaces the main schedule by
//    the base twins, deriving the columns the twins do not carry;
//  - sizes every per-well rate and cumulative for the base schedule's well
//    numbers, all starting at 0;
//  - gives every well of the base schedule its VTK well writer;
//  - fixes the equation count with the add-ons off and rebuilds the main
//    Jacobian when it changed; sets the legacy module-level Jacobian up
//    again (fdjr_deallocation, fdjr_init);
//  - on the black-oil equations, starts a fresh ECLIPSE export of its own
//    (OUTPUTBase.*) for the base schedule;
//  - creates the "Base" result files and writes the initial state.
// The step counter `it` runs on from the first pass.
#include "driver/run_modes.hpp"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>

#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "addons/sur_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_face_flows.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "core/convergence_measures.hpp"
#include "core/sha_variables.hpp"
#include "driver/dispatchers.hpp"
#include "driver/driver_variables.hpp"
#include "driver/main_program.hpp"
#include "driver/every_process.hpp"
#include "driver/output_dispatch.hpp"
#include "driver/restart_reading.hpp"
#include "flash/cubic_eos.hpp"
#include "flash/flash_variables.hpp"
#include "flash/stability.hpp"
#include "flash/three_phase_flash.hpp"
#include "flash/two_phase_flash.hpp"
#include "json_case/wellcons_base.hpp"
#include "linear/fdjr_int.hpp"
#include "linear/fdjr_type.hpp"
#include "output/eclipse/eclipse_export.hpp"
#include "output/output_files.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "species/characterization.hpp"
#include "species/kinetics.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// A copy of one state module, put back on request. Modules that cannot be
// copied (none today) are left as they are.
template <typename Module>
class Kept {
 public:
  explicit Kept(Module& module) : module_(module) {
    if constexpr (std::is_copy_assignable_v<Module>) copy_ = module;
  }
  void restore() {
    if constexpr (std::is_copy_assignable_v<Module>) module_ = copy_;
  }

 private:
  Module& module_;
  std::conditional_t<std::is_copy_assignable_v<Module>, Module, char> copy_{};
};

// The state of every model before the first pass.
struct InitialState {
  Kept<sha_variables_t> sha{sha_variables};
  Kept<cmp_variables_t> cmp{cmp_variables};
  Kept<cmp_face_base_t> cmp_face{cmp_face_base};
  Kept<eos_variables_t> eos_vars{eos_variables};
  Kept<bom_variables_t> bom{bom_variables};
  Kept<htm_variables_t> htm{htm_variables};
  Kept<spc_variables_t> spc{spc_variables};
  Kept<numerical_control_t> spc_control{numerical_control};
  Kept<characterization::characterization_t> spc_characterization{characterization::state};
  Kept<kinetics::kinetics_t> spc_kinetics{kinetics::state};
  Kept<com_variables_t> com{com_variables};
  Kept<foam_variables_t> foam{foam_variables};
  Kept<sur_variables_t> sur{sur_variables};
  Kept<flash_variables::flash_variables_t> fluid{flash_variables::state};
  Kept<eos::eos_t> flash_eos{eos::state};
  Kept<stability::stability_t> flash_stability{stability::state};
  Kept<two_phase_flash::two_phase_flash_t> flash_two_phase{two_phase_flash::state};
  Kept<three_phase_flash::three_phase_flash_t> flash_three_phase{three_phase_flash::state};
  Kept<restart_continuation_t> continuation{restart_continuation};

  void restore() {
    sha.restore();
    cmp.restore();
    cmp_face.restore();
    eos_vars.restore();
    bom.restore();
    htm.restore();
    spc.restore();
    spc_control.restore();
    spc_characterization.restore();
    spc_kinetics.restore();
    com.restore();
    foam.restore();
    sur.restore();
    fluid.restore();
    flash_eos.restore();
    flash_stability.restore();
    flash_two_phase.restore();
    flash_three_phase.restore();
    continuation.restore();
  }
};

// Recreates a per-well array with `nwells` rows and its other extents, all 0.
template <typename T, int Rank>
void resize_wells(Array<T, Rank>& a, int nwells) {
  if (!a.allocated()) return;
  if constexpr (Rank == 1) {
    a.allocate(nwells);
  } else if constexpr (Rank == 2) {
    a.allocate(nwells, static_cast<int>(a.size(2)));
  } else if constexpr (Rank == 3) {
    a.allocate(nwells, static_cast<int>(a.size(2)), static_cast<int>(a.size(3)));
  }
}

// Every model's per-well rates, cumulatives and reported values, sized for
// the schedule's well numbers and starting at 0.
void size_well_totals() {
  const int nwells = std::max(sha_variables.nwells, 0);
  auto& cmp = cmp_variables;
  for (auto* a : {&cmp.bhfp, &cmp.bhft}) resize_wells(*a, nwells);
  for (auto* a :
       {&cmp.cm_well_rate, &cmp.cm_well_ac, &cmp.ph_sc_well_rate, &cmp.ph_sc_well_ac,
        &cmp.ph_rc_well_rate, &cmp.ph_rc_well_ac, &cmp.api, &cmp.ph_visc_sc, &cmp.ph_massden_sc}) {
    resize_wells(*a, nwells);
  }
  for (auto* a : {&cmp.cmperph_well_rate, &cmp.stream_comp}) resize_wells(*a, nwells);
  auto& bom = bom_variables;
  for (auto* a : {&bom.qosc, &bom.qgsc, &bom.qwsc, &bom.qoac, &bom.qgac, &bom.qwac}) {
    resize_wells(*a, nwells);
  }
  // Species totals are (species, phase, well).
  auto& spc = spc_variables;
  for (auto* a : {&spc.qsc_spc_well, &spc.qacu_spc_well}) {
    if (a->allocated()) {
      a->allocate(static_cast<int>(a->size(1)), static_cast<int>(a->size(2)), nwells);
    }
  }
}

// VTK well writers for the wells of the installed schedule, by well number.
void draw_base_wells() {
  const auto& sha = sha_variables;
  Array<int, 1> numbers(std::max(sha.nwells, 0));
  for (int w = 1; w <= sha.nwells; ++w) numbers(w) = w;
  allocwellsvtk(numbers);
  wellcons::draw_schedule_wells();
}

// The equation count with the add-on components off; the main Jacobian is
// rebuilt when it changed (the sequential systems are registered anew after
// it, as at start-up).
void prepare_equations() {
  auto& sha = sha_variables;
  equation_count();
  auto& jac = fdjr_type::state;
  if (jac.mymain.neq != sha.neq) {
    jac = {};
    fdjr_type::fdjr_init(sha.neq, sha.idv, sha.le, sha.lw, sha.ln, sha.ls, sha.lt, sha.lb,
                         sha.flowmodel);
    fdjr_init_seq();
  }
  // The module-level Jacobian is set up afresh for the second pass with the
  // black-oil model's own equation count.
  fdjr_int::fdjr_deallocation();
  fdjr_int::fdjr_init(bom_variables.neqbom, sha.idv, sha.le, sha.lw, sha.ln, sha.ls, sha.lt, sha.lb,
                      sha.nfaces, sha.ifaces, sha.dmesh, sha.flowmodel);
}

// Every process between the passes.
void prepare_second_pass(InitialState& initial) {
  auto& sha = sha_variables;
  const int steps = sha.it;
  const int first_pass_reports = sha.nimp;
  initial.restore();
  // The base schedule's wells start afresh (their totals from 0), not from
  // the restart file's last well values.
  restart_continuation.wells = false;
  sha.it = steps;
  driver_variables.vtk_report_offset = first_pass_reports;
  // The add-on components are off from here on, their equations with them.
  com_variables.active_com = 0;
  com_variables.neqcom = 0;

  wellcons::install_base_schedule();
  size_well_totals();
  draw_base_wells();
  prepare_equations();

  sha.simulation_output = "Base";
  // The second pass's ECLIPSE export is a case of its own (OUTPUTBase.*),
  // started afresh for the base schedule's wells: appending it to the first
  // pass's files would lose the wells only the base schedule has and run
  // the summary's TIME back to 0.
  if (keyword_is(sha.flowmodel, "BOM")) eclipse_initial_files();
  output_files(model_result_files());
}

}  // namespace

void base_case_simulation() {
  std::unique_ptr<InitialState> initial;
  on_every_process([&] { initial = std::make_unique<InitialState>(); });

  sha_variables.simulation_output = "    ";
  init_simulation(reported_measure(sha_variables.typetol));

  on_every_process([&] { prepare_second_pass(*initial); });
  init_simulation(reported_measure(sha_variables.typetol));
}

}  // namespace fimres
