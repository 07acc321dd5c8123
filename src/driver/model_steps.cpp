/*
 * Fills the step tables through which the driver reaches the physics models and the output code.
 * Each constructor ties the entries of one table to free functions of that model, and models()
 * hands out the single registry object. Nothing is computed here: an entry only names the function
 * that a later call through the table will run.
 */
#include "driver/model_steps.hpp"

#include "addons/com_steps.hpp"
#include "blackoil/bom_steps.hpp"
#include "compositional/cmp_steps.hpp"
#include "driver/output_dispatch.hpp"
#include "output/output_steps.hpp"
#include "species/spc_steps.hpp"
#include "thermal/htm_steps.hpp"

namespace fimres {

// The two pcmp entries have the same names as their functions, so fimres:: is required: inside the
// initializer the bare name would find the member itself and initialize it from its own unset
// value.
CmpSteps::CmpSteps()
    : time_n(cmp_time_n),
      time_k(cmp_time_k),
      recalculate_velocities(cmp_recalculate_velocities),
      define_variables(cmp_define_variables),
      update_variables(cmp_update_variables),
      errorbyvariable(cmp_errorbyvariable),
      timestep_control(cmp_timestep_control),
      update_solution(cmp_update_solution),
      material_balance(cmp_material_balance),
      total_well_rate(cmp_total_well_rate),
      variable_selection(cmp_variable_selection),
      fcnr(cmp_fcnr),
      fcnw(cmp_fcnw),
      restart_data(cmp_restart_data),
      print_summary(cmp_print_summary),
      well_initialization(cmp_well_initialization),
      pcmp_well_initialization(fimres::pcmp_well_initialization),
      int_well_constraints(cmp_int_well_constraints),
      pcmp_pvt(fimres::pcmp_pvt) {}

// Unlike the compositional table, this one has a gradient step and binds no velocity recalculation
// or summary printing.
BomSteps::BomSteps()
    : time_n(bom_time_n),
      time_k(bom_time_k),
      define_variables(bom_define_variables),
      update_variables(bom_update_variables),
      errorbyvariable(bom_errorbyvariable),
      timestep_control(bom_timestep_control),
      update_solution(bom_update_solution),
      material_balance(bom_material_balance),
      total_well_rate(bom_total_well_rate),
      gradient(bom_gradient),
      variable_selection(bom_variable_selection),
      fcnr(bom_fcnr),
      fcnw(bom_fcnw),
      restart_data(bom_restart_data),
      well_initialization(bom_well_initialization) {}

// The balance entry here is energy_balance, not material_balance, and no well-rate or fcnw step is
// bound.
HtmSteps::HtmSteps()
    : time_n(htm_time_n),
      time_k(htm_time_k),
      define_variables(htm_define_variables),
      update_variables(htm_update_variables),
      errorbyvariable(htm_errorbyvariable),
      timestep_control(htm_timestep_control),
      update_solution(htm_update_solution),
      energy_balance(htm_energy_balance),
      variable_selection(htm_variable_selection),
      fcnr(htm_fcnr),
      restart_data(htm_restart_data) {}

// Besides fcnr, this table binds fcnr_seq and fdjr_init_seq. The entry int_well_constrains is
// spelled differently from int_well_constraints in CmpSteps, so code written for one table does
// not compile against the other.
SpcSteps::SpcSteps()
    : time_n(spc_time_n),
      time_k(spc_time_k),
      define_variables(spc_define_variables),
      update_variables(spc_update_variables),
      errorbyvariable(spc_errorbyvariable),
      update_solution(spc_update_solution),
      material_balance(spc_material_balance),
      total_well_rate(spc_total_well_rate),
      timestep_control(spc_timestep_control),
      variable_selection(spc_variable_selection),
      fcnr(spc_fcnr),
      fcnr_seq(spc_fcnr_seq),
      restart_data(spc_restart_data),
      fdjr_init_seq(spc_fdjr_init_seq),
      well_data(spc_well_data),
      int_well_constrains(spc_int_well_constrains) {}

// Entries ending in _2 stand beside their plain namesakes as separate steps, each bound to its own
// function. The foam entries and sur_treatment_radius need fimres:: because member and function
// share a name.
ComSteps::ComSteps()
    : time_n(com_time_n),
      time_k(com_time_k),
      foam_time_k(fimres::foam_time_k),
      define_variables(com_define_variables),
      define_variables_2(com_define_variables_2),
      update_variables(com_update_variables),
      update_variables_2(com_update_variables_2),
      foamer_variables(fimres::foamer_variables),
      foam_errorbyvariable(fimres::foam_errorbyvariable),
      update_solution(com_update_solution),
      material_balance(com_material_balance),
      total_well_rate(com_total_well_rate),
      timestep_control(com_timestep_control),
      variable_selection(com_variable_selection),
      variable_selection_2(com_variable_selection_2),
      fcnr(com_fcnr),
      fcnr_2(com_fcnr_2),
      restart_data(com_restart_data),
      well_data(com_well_data),
      int_well_constrains(com_int_well_constrains),
      sur_treatment_radius(fimres::sur_treatment_radius),
      foam_fdjr_init_seq(fimres::foam_fdjr_init_seq) {}

// All the entries here share their function's name, hence the qualifier throughout.
OutputSteps::OutputSteps()
    : print_summary(fimres::print_summary),
      print_tolsummary(fimres::print_tolsummary),
      print_vtk(fimres::print_vtk),
      print_results(fimres::print_results),
      print_restart(fimres::print_restart),
      json_print(fimres::json_print) {}

// The registry is built on the first call, so it is ready even for a caller that runs during
// static initialization. Every caller gets the same modifiable object, and an entry replaced
// through the reference stays replaced for later callers.
ModelSteps& models() {
  static ModelSteps registry;
  return registry;
}

}  // namespace fimres
