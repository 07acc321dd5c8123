// The model steps the driver reaches: one step set per model, held in one
// registry.
//
// Each member is the model's procedure of the same name (cmp_time_n for
// models().cmp.time_n, and so on), written beside it as the member's default,
// so "go to definition" on a default leads to the procedure. The dispatchers
// (dispatchers.hpp), the residual callbacks, the time loop and the well
// set-up call models only through models(), so a test can put a fake model
// in place of a real one:
//
//   models().cmp.time_k = [&] { calls.push_back("cmp_time_k"); };
//   ...
//   models() = ModelSteps{};  // the real procedures again
//
// The order and conditions of the calls are written out in the dispatchers
// themselves; the registry only says which procedure a name stands for.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "addons/com_steps.hpp"
#include "blackoil/bom_steps.hpp"
#include "common/array.hpp"
#include "compositional/cmp_material_balance.hpp"
#include "compositional/cmp_step_control.hpp"
#include "compositional/cmp_steps.hpp"
#include "core/restart_record.hpp"
#include "driver/output_dispatch.hpp"
#include "output/output_steps.hpp"
#include "species/spc_steps.hpp"
#include "thermal/htm_energy_balance.hpp"
#include "thermal/htm_steps.hpp"

namespace fimres {

using Step = std::function<void()>;
using LevelStep = std::function<void(int k)>;
using Selection = std::function<void(std::span<const double> x, int iw, int id, char mode)>;
using Terms =
    std::function<void(Array<double, 2>& flux, std::span<double> src, std::span<double> acc)>;
using WellTerms = std::function<void(std::span<double> out1, std::span<double> out2)>;
using RestartRecord = std::function<void(RestartUnit& unit)>;
using WellData = std::function<void(int first, int last, int nw)>;

// Compositional model (src/compositional/cmp_steps.hpp).
struct CmpSteps {
  Step time_n = cmp_time_n;
  Step time_k = cmp_time_k;
  Step report_flash_problems = cmp_report_flash_problems;
  Step recalculate_velocities = cmp_recalculate_velocities;
  Step define_variables = cmp_define_variables;
  Step update_variables = cmp_update_variables;
  std::function<void(bool& converged, std::string& report)> errorbyvariable = cmp_errorbyvariable;
  std::function<CmpStepCheck(std::string& report)> timestep_control = cmp_timestep_control;
  Step restore_iterate = cmp_restore_iterate;
  Step step_changes = cmp_step_changes;
  Step step_growth = cmp_step_growth;
  Step update_solution = cmp_update_solution;
  Step material_balance = cmp_material_balance;
  std::function<BalanceVerdict()> balance_test = cmp_balance_test;
  std::function<SaturationVerdict()> saturation_bounds = cmp_saturation_bounds;
  Step total_well_rate = cmp_total_well_rate;
  Selection variable_selection = cmp_variable_selection;
  std::function<void(char mode, Array<double, 2>& flux, std::span<double> src,
                     std::span<double> acc)>
      fcnr = cmp_fcnr;
  WellTerms fcnw = cmp_fcnw;
  RestartRecord restart_data = cmp_restart_data;
  Step print_summary = cmp_print_summary;
  Step well_initialization = cmp_well_initialization;
  Step pcmp_well_initialization = fimres::pcmp_well_initialization;
  Step int_well_constraints = cmp_int_well_constraints;
  Step pcmp_pvt = fimres::pcmp_pvt;
};

// Black-oil model (src/blackoil/bom_steps.hpp).
struct BomSteps {
  Step time_n = bom_time_n;
  Step time_k = bom_time_k;
  Step define_variables = bom_define_variables;
  Step update_variables = bom_update_variables;
  std::function<void(bool& converged)> errorbyvariable = bom_errorbyvariable;
  std::function<BomStepCheck(const BomCutLimitNotice& at_cut_limit)> timestep_control =
      bom_timestep_control;
  Step update_solution = bom_update_solution;
  Step material_balance = bom_material_balance;
  std::function<BalanceVerdict()> balance_test = bom_balance_test;
  std::function<SaturationVerdict()> saturation_bounds = bom_saturation_bounds;
  Step total_well_rate = bom_total_well_rate;
  Step gradient = bom_gradient;
  Selection variable_selection = bom_variable_selection;
  Terms fcnr = bom_fcnr;
  WellTerms fcnw = bom_fcnw;
  RestartRecord restart_data = bom_restart_data;
  Step well_initialization = bom_well_initialization;
};

// Thermal model (src/thermal/htm_steps.hpp).
struct HtmSteps {
  Step time_n = htm_time_n;
  Step time_k = htm_time_k;
  Step define_variables = htm_define_variables;
  Step update_variables = htm_update_variables;
  std::function<void(bool& converged, std::string& report)> errorbyvariable = htm_errorbyvariable;
  Step timestep_control = htm_timestep_control;
  Step update_solution = htm_update_solution;
  Step energy_balance = htm_energy_balance;
  std::function<BalanceVerdict()> balance_test = htm_balance_test;
  Selection variable_selection = htm_variable_selection;
  Terms fcnr = htm_fcnr;
  RestartRecord restart_data = htm_restart_data;
  RestartRecord restart_heat_loss = htm_restart_heat_loss;
};

// Chemical species model (src/species/spc_steps.hpp).
struct SpcSteps {
  Step time_n = spc_time_n;
  LevelStep time_k = spc_time_k;
  LevelStep define_variables = spc_define_variables;
  LevelStep update_variables = spc_update_variables;
  std::function<void(bool& converged, int k, std::string& report)> errorbyvariable =
      spc_errorbyvariable;
  Step update_solution = spc_update_solution;
  Step material_balance = spc_material_balance;
  Step total_well_rate = spc_total_well_rate;
  Step timestep_control = spc_timestep_control;
  std::function<void(int s, int count, std::span<const double> x, int iw, int id, char mode,
                     int flag)>
      variable_selection = spc_variable_selection;
  Terms fcnr = spc_fcnr;
  std::function<void(int s, Array<double, 2>& flux, std::span<double> src, std::span<double> acc)>
      fcnr_seq = spc_fcnr_seq;
  RestartRecord restart_data = spc_restart_data;
  Step fdjr_init_seq = spc_fdjr_init_seq;
  WellData well_data = spc_well_data;
  Step int_well_constrains = spc_int_well_constrains;
};

// Add-on switchboard, foam and surfactant (src/addons/com_steps.hpp).
struct ComSteps {
  Step time_n = com_time_n;
  Step time_k = com_time_k;
  Step foam_time_k = fimres::foam_time_k;
  Step define_variables = com_define_variables;
  Step define_variables_2 = com_define_variables_2;
  Step update_variables = com_update_variables;
  Step update_variables_2 = com_update_variables_2;
  Step foamer_variables = fimres::foamer_variables;
  std::function<void(bool& converged, std::string& report)> foam_errorbyvariable =
      fimres::foam_errorbyvariable;
  Step update_solution = com_update_solution;
  Step material_balance = com_material_balance;
  Step total_well_rate = com_total_well_rate;
  Step timestep_control = com_timestep_control;
  Selection variable_selection = com_variable_selection;
  Selection variable_selection_2 = com_variable_selection_2;
  Terms fcnr = com_fcnr;
  Terms fcnr_2 = com_fcnr_2;
  RestartRecord restart_data = com_restart_data;
  WellData well_data = com_well_data;
  Step int_well_constrains = com_int_well_constrains;
  Step sur_treatment_radius = fimres::sur_treatment_radius;
  Step foam_fdjr_init_seq = fimres::foam_fdjr_init_seq;
};

// Result writers called by the time loop (src/output/output_steps.hpp).
struct OutputSteps {
  Step print_summary = fimres::print_summary;
  Step print_tolsummary = fimres::print_tolsummary;
  std::function<void(double time)> print_vtk = fimres::print_vtk;
  std::function<void(int unit)> print_results = fimres::print_results;
  Step print_restart = fimres::print_restart;
  Step json_print = fimres::json_print;
};

struct ModelSteps {
  CmpSteps cmp;
  BomSteps bom;
  HtmSteps htm;
  SpcSteps spc;
  ComSteps com;
  OutputSteps output;
};

// The registry of the run: rank 0 calls every model step through it.
extern ModelSteps model_steps;

inline ModelSteps& models() { return model_steps; }

}  // namespace fimres
