// The model steps the driver reaches: one step set per model, held in one
// registry.
//
// Each member is the model's procedure of the same name (cmp_time_n for
// models().cmp.time_n, and so on); the registry starts with the real
// procedures. The dispatchers (dispatchers.hpp), the residual callbacks, the
// time loop and the well set-up call models only through models(), so a test
// can put a fake model in place of a real one:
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

#include "common/array.hpp"
#include "driver/restart_reading.hpp"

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
  Step time_n, time_k, recalculate_velocities, define_variables, update_variables;
  std::function<void(bool& converged, std::string& report)> errorbyvariable;
  std::function<void(std::string& report)> timestep_control;
  Step update_solution, material_balance, total_well_rate;
  Selection variable_selection;
  std::function<void(char mode, Array<double, 2>& flux, std::span<double> src,
                     std::span<double> acc)>
      fcnr;
  WellTerms fcnw;
  RestartRecord restart_data;
  Step print_summary, well_initialization, pcmp_well_initialization, int_well_constraints;
  Step pcmp_pvt;
  CmpSteps();
};

// Black-oil model (src/blackoil/bom_steps.hpp).
struct BomSteps {
  Step time_n, time_k, define_variables, update_variables;
  std::function<void(bool& converged)> errorbyvariable;
  Step timestep_control, update_solution, material_balance, total_well_rate, gradient;
  Selection variable_selection;
  Terms fcnr;
  WellTerms fcnw;
  RestartRecord restart_data;
  Step well_initialization;
  BomSteps();
};

// Thermal model (src/thermal/htm_steps.hpp).
struct HtmSteps {
  Step time_n, time_k, define_variables, update_variables;
  std::function<void(bool& converged, std::string& report)> errorbyvariable;
  Step timestep_control, update_solution, energy_balance;
  Selection variable_selection;
  Terms fcnr;
  RestartRecord restart_data;
  HtmSteps();
};

// Chemical species model (src/species/spc_steps.hpp).
struct SpcSteps {
  Step time_n;
  LevelStep time_k, define_variables, update_variables;
  std::function<void(bool& converged, int k, std::string& report)> errorbyvariable;
  Step update_solution, material_balance, total_well_rate, timestep_control;
  std::function<void(int s, int count, std::span<const double> x, int iw, int id, char mode,
                     int flag)>
      variable_selection;
  Terms fcnr;
  std::function<void(int s, Array<double, 2>& flux, std::span<double> src, std::span<double> acc)>
      fcnr_seq;
  Step restart_data, fdjr_init_seq;
  WellData well_data;
  Step int_well_constrains;
  SpcSteps();
};

// Add-on switchboard, foam and surfactant (src/addons/com_steps.hpp).
struct ComSteps {
  Step time_n, time_k, foam_time_k;
  Step define_variables, define_variables_2, update_variables, update_variables_2;
  Step foamer_variables;
  std::function<void(bool& converged, std::string& report)> foam_errorbyvariable;
  Step update_solution, material_balance, total_well_rate, timestep_control;
  Selection variable_selection, variable_selection_2;
  Terms fcnr, fcnr_2;
  RestartRecord restart_data;
  WellData well_data;
  Step int_well_constrains, sur_treatment_radius, foam_fdjr_init_seq;
  ComSteps();
};

// Result writers called by the time loop (src/output/output_steps.hpp).
struct OutputSteps {
  Step print_summary, print_tolsummary;
  std::function<void(double time)> print_vtk;
  std::function<void(int unit)> print_results;
  Step print_restart, json_print;
  OutputSteps();
};

struct ModelSteps {
  CmpSteps cmp;
  BomSteps bom;
  HtmSteps htm;
  SpcSteps spc;
  ComSteps com;
  OutputSteps output;
};

// The registry of the run (rank 0 calls through it).
ModelSteps& models();

}  // namespace fimres
