#include "driver/dispatchers.hpp"

#include "addons/com_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_time_levels.hpp"
#include "driver/model_steps.hpp"
#include "core/sha_variables.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "linear/block_partition.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

bool thermal_on() {
  return htm_variables.active_thermal != 0;
}
bool species_on() {
  return spc_variables.active_spc != 0;
}
bool addons_on() {
  return com_variables.active_com != 0;
}
// Foam rides on the species model: both switches must be on.
bool foam_on() {
  return species_on() && com_variables.active_foam != 0;
}

}  // namespace

FlowModel flow_model() {
  // Asked for every block evaluation of an assembly: the switch is trimmed once.
  const std::string_view model = trim_right(sha_variables.flowmodel);
  if (model == "BOM") return FlowModel::black_oil;
  if (model == "CMP") return FlowModel::compositional;
  return FlowModel::none;
}

bool properties_can_spread() {
  // The flow models' assemblies read the blocks of their own rows, those
  // blocks' neighbours and the perforated blocks. The species and foam
  // systems, the add-ons, the thermal model and the corner-point face values
  // of the flux correction read every block.
  const bool corner_point = keyword_is(sha_variables.meshtype, "CORNERPOINT");
  switch (flow_model()) {
    case FlowModel::compositional:
      return !thermal_on() && !species_on() && !addons_on() && !correction_on();
    case FlowModel::black_oil:
      return !addons_on() && !corner_point;
    case FlowModel::none:
      break;
  }
  return false;
}

void time_n() {
  partition::refresh();
  auto& m = models();
  switch (flow_model()) {
    case FlowModel::black_oil:
      m.bom.time_n();
      if (addons_on()) m.com.time_n();
      if (species_on()) m.spc.time_n();
      break;
    case FlowModel::compositional:
      m.cmp.time_n();
      if (thermal_on()) m.htm.time_n();
      if (addons_on()) m.com.time_n();
      if (species_on()) m.spc.time_n();
      break;
    case FlowModel::none:
      if (species_on()) m.spc.time_n();
      break;
  }
}

void time_k(int k) {
  partition::refresh();
  auto& m = models();
  switch (flow_model()) {
    case FlowModel::black_oil:
      m.bom.time_k();
      if (addons_on()) m.com.time_k();
      break;
    case FlowModel::compositional:
      m.cmp.time_k();
      if (k != 0) m.cmp.recalculate_velocities();
      if (thermal_on()) m.htm.time_k();
      if (species_on()) m.spc.time_k(k);
      if (foam_on() && k != 0) m.com.foam_time_k();
      break;
    case FlowModel::none:
      break;
  }
}

// The flashes of the phase-equilibrium package serve the compositional
// route alone.
void report_flash_problems() {
  if (flow_model() == FlowModel::compositional) models().cmp.report_flash_problems();
}

void define_variables(int k) {
  auto& m = models();
  switch (flow_model()) {
    case FlowModel::black_oil:
      m.bom.define_variables();
      if (addons_on()) m.com.define_variables();
      break;
    case FlowModel::compositional:
      if (k == 0) {
        m.cmp.define_variables();
        if (thermal_on()) m.htm.define_variables();
      }
      if (species_on()) m.spc.define_variables(k);
      if (foam_on() && k != 0) m.com.define_variables_2();
      break;
    case FlowModel::none:
      break;
  }
}

void update_variables(int k) {
  auto& m = models();
  switch (flow_model()) {
    case FlowModel::black_oil:
      m.bom.update_variables();
      if (addons_on()) m.com.update_variables();
      break;
    case FlowModel::compositional:
      if (k == 0) {
        m.cmp.update_variables();
        if (thermal_on()) m.htm.update_variables();
      }
      if (species_on()) m.spc.update_variables(k);
      if (foam_on()) m.com.foamer_variables();
      if (foam_on() && k != 0) m.com.update_variables_2();
      break;
    case FlowModel::none:
      break;
  }
}

void errorbyvariable(bool& converged, int k, std::string& report) {
  auto& m = models();
  switch (flow_model()) {
    case FlowModel::black_oil:
      m.bom.errorbyvariable(converged);
      break;
    case FlowModel::compositional:
      if (k == 0) {
        m.cmp.errorbyvariable(converged, report);
        if (thermal_on()) m.htm.errorbyvariable(converged, report);
      }
      if (species_on()) m.spc.errorbyvariable(converged, k, report);
      if (foam_on() && k != 0) m.com.foam_errorbyvariable(converged, report);
      break;
    case FlowModel::none:
      break;
  }
}

void update_solution() {
  auto& m = models();
  switch (flow_model()) {
    case FlowModel::black_oil:
      m.bom.update_solution();
      if (addons_on()) m.com.update_solution();
      break;
    case FlowModel::compositional:
      m.cmp.update_solution();
      if (thermal_on()) m.htm.update_solution();
      if (species_on()) m.spc.update_solution();
      if (foam_on()) m.com.update_solution();
      break;
    case FlowModel::none:
      break;
  }
}

void material_balance() {
  auto& m = models();
  switch (flow_model()) {
    case FlowModel::black_oil:
      m.bom.material_balance();
      if (addons_on()) m.com.material_balance();
      break;
    case FlowModel::compositional:
      m.cmp.material_balance();
      if (thermal_on()) m.htm.energy_balance();
      if (species_on()) m.spc.material_balance();
      if (foam_on()) m.com.material_balance();
      break;
    case FlowModel::none:
      break;
  }
}

void total_well_rate() {
  auto& m = models();
  switch (flow_model()) {
    case FlowModel::black_oil:
      m.bom.total_well_rate();
      if (addons_on()) m.com.total_well_rate();
      break;
    case FlowModel::compositional:
      m.cmp.total_well_rate();
      if (species_on()) m.spc.total_well_rate();
      if (foam_on()) m.com.total_well_rate();
      break;
    case FlowModel::none:
      break;
  }
}

// Not tied to the flow model: the sequential systems are the species' and
// the foam's own.
void fdjr_init_seq() {
  auto& m = models();
  if (species_on()) m.spc.fdjr_init_seq();
  if (foam_on()) m.com.foam_fdjr_init_seq();
}

// After a converged step: the properties of the accepted state, whose last
// Newton update the sweep of the iteration has not seen yet, so that the
// material balance, the well totals and the reports that follow read the
// rates and properties of the state they describe. Both flow models sweep
// the iterate again. False when a compositional flash of this sweep did not
// converge or gave a phase fraction outside [0, 1]: the state is then no
// equilibrium and the step is not done.
bool refresh_converged_state() {
  if (flow_model() == FlowModel::none) return true;
  time_k(0);
  return flow_model() != FlowModel::compositional ||
         (cmp_unconverged_flashes_k == 0 && cmp_out_of_range_fractions_k == 0);
}

BalanceVerdict balance_test() {
  auto& m = models();
  BalanceVerdict verdict;
  auto keep = [&verdict](const BalanceVerdict& model) {
    if (!model.closes) judge_balance(verdict, model.quantity, model.balance);
  };
  switch (flow_model()) {
    case FlowModel::black_oil:
      keep(m.bom.balance_test());
      break;
    case FlowModel::compositional:
      keep(m.cmp.balance_test());
      if (thermal_on()) keep(m.htm.balance_test());
      break;
    case FlowModel::none:
      break;
  }
  return verdict;
}

SaturationVerdict saturation_bounds() {
  auto& m = models();
  switch (flow_model()) {
    case FlowModel::black_oil:
      return m.bom.saturation_bounds();
    case FlowModel::compositional:
      return m.cmp.saturation_bounds();
    case FlowModel::none:
      break;
  }
  return {};
}

}  // namespace fimres
