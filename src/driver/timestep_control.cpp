#include "driver/timestep_control.hpp"

#include <array>

#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "driver/dispatchers.hpp"
#include "core/message.hpp"
#include "driver/model_steps.hpp"
#include "core/sha_variables.hpp"
#include "driver/well_schedule.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// One cut: a third of the step, the limit test first (the cut that reaches
// ncuts is not tried), then the dtmin floor.
void cut_dt(std::string& report) {
  auto& sha = sha_variables;
  sha.cuts += 1;
  sha.dt = sha.dt / 3.0;
  if (sha.cuts >= sha.ncuts) message("ERROR_NCUTS", std::array<double, 4>{}, report);
  if (sha.dt < sha.dtmin) sha.dt = sha.dtmin;
}

// Level k := level n of the compositional state, then its properties and the
// wells' starting values again.
void restart_compositional_step() {
  auto& cmp = cmp_variables;
  cmp.press_phase_k = cmp.press_phase_n;
  cmp.mol_i_k = cmp.mol_i_n;
  cmp.temperature_k = cmp.temperature_n;
  if (htm_variables.active_thermal != 0) {
    htm_step_variables.total_h_k = htm_step_variables.total_h_n;
  }
  time_k(0);
  well_initialization();
}

}  // namespace

void timestep_control(std::string& report) {
  auto& m = models();
  auto& repeat = bom_variables.repeat_dt;
  repeat = false;
  switch (flow_model()) {
    case FlowModel::black_oil:
      // The black-oil check cuts and restores by itself.
      m.bom.timestep_control();
      if (com_variables.active_com != 0) m.com.timestep_control();
      break;
    case FlowModel::compositional:
      m.cmp.timestep_control(report);
      if (htm_variables.active_thermal != 0) m.htm.timestep_control();
      if (repeat) {
        cut_dt(report);
        restart_compositional_step();
      }
      if (spc_variables.active_spc != 0) m.spc.timestep_control();
      break;
    case FlowModel::none:
      break;
  }
}

void reject_step(std::string& report) {
  auto& m = models();
  auto& bo = bom_variables;
  switch (flow_model()) {
    case FlowModel::black_oil:
      bo.repeat_dt = true;
      cut_dt(report);
      bo.pok = bo.pon;
      bo.sgk = bo.sgn;
      bo.swk = bo.swn;
      if (com_variables.active_com != 0) m.com.timestep_control();
      time_k(0);
      well_initialization();
      break;
    case FlowModel::compositional:
      bo.repeat_dt = true;
      cut_dt(report);
      restart_compositional_step();
      if (spc_variables.active_spc != 0) m.spc.timestep_control();
      break;
    case FlowModel::none:
      break;
  }
}

}  // namespace fimres
