// Test doubles for the model step registry (driver/model_steps.hpp).
//
// RecordingModels puts a fake in place of every model step; each fake
// appends its procedure's name to `calls` (with its level argument where it
// has one, "spc_time_k(1)"), so a test can check which steps a driver routine
// reached and in which order. The compositional steps that only move state
// between time levels or size dt (restore_iterate, step_changes,
// step_growth) stay real, so that a test sees what a cut or a converged step
// does to that state. The real steps are put back when it goes.
#pragma once

#include <string>
#include <vector>

#include "driver/model_steps.hpp"

namespace fimres::testing_models {

// Restores the real model steps when it goes out of scope.
class ModelsGuard {
 public:
  // Starting from a default ModelSteps drops whatever fakes an earlier test may have left in the
  // registry, so a guard begins from the real steps as well as ending with them.
  ModelsGuard() { models() = ModelSteps{}; }
  ~ModelsGuard() { models() = ModelSteps{}; }
  // The registry is one shared object, so a copied guard would reset it a second time when the
  // copy dies. The deleted copy also pins a RecordingModels to its address, which its fakes hold
  // as a captured this.
  ModelsGuard(const ModelsGuard&) = delete;
  ModelsGuard& operator=(const ModelsGuard&) = delete;
};

// The base constructor runs first and puts the real steps in, then the constructor below
// overwrites them with fakes. On the way out `calls` is destroyed before the base destructor
// resets the registry, so no step may be run in between: the fakes would append to a dead vector.
class RecordingModels : public ModelsGuard {
 public:
  // Public because a test that swaps in its own fake has to append the step's name here itself;
  // otherwise that step is missing from the recorded order.
  std::vector<std::string> calls;

  // The factories below each turn a name into a callable of one signature. Those callables hold
  // copies of this and of the name pointer, so they outlive the factories, but the names must be
  // string literals or live as long.
  RecordingModels() {
    auto& m = models();
    auto step = [this](const char* name) { return [this, name] { calls.emplace_back(name); }; };
    // The level becomes part of the recorded text, so a step run for level 2 where level 1 was due
    // shows up as a different call.
    auto level = [this](const char* name) {
      return [this, name](int k) {
        calls.push_back(std::string(name) + "(" + std::to_string(k) + ")");
      };
    };
    // The unknowns and indices are dropped: nothing is loaded into the model's variables. A test
    // that checks what was handed over replaces the entry after construction.
    auto selection = [this](const char* name) {
      return [this, name](std::span<const double>, int, int, char) { calls.emplace_back(name); };
    };
    // Flux, source and accumulation stay as the caller passed them, so a test that reads those
    // rows needs a fake that writes them.
    auto terms = [this](const char* name) {
      return [this, name](Array<double, 2>&, std::span<double>, std::span<double>) {
        calls.emplace_back(name);
      };
    };
    auto well_terms = [this](const char* name) {
      return [this, name](std::span<double>, std::span<double>) { calls.emplace_back(name); };
    };
    // Nothing is read from the unit, so the read position does not move. That lets a test check
    // the order of the model blocks on a file that holds no records for them.
    auto record = [this](const char* name) {
      return [this, name](RestartUnit&) { calls.emplace_back(name); };
    };
    // The three integers are not recorded; two calls with different arguments look the same in
    // `calls`.
    auto well_data = [this](const char* name) {
      return [this, name](int, int, int) { calls.emplace_back(name); };
    };
    // The caller expects a verdict back, so a value-initialized one is returned, the same at each
    // call.
    auto balance = [this](const char* name) {
      return [this, name] {
        calls.emplace_back(name);
        return BalanceVerdict{};
      };
    };
    auto saturations = [this](const char* name) {
      return [this, name] {
        calls.emplace_back(name);
        return SaturationVerdict{};
      };
    };
    // Neither the flag nor the message is touched, so the outcome the caller set beforehand stands
    // after the call.
    auto test = [this](const char* name) {
      return [this, name](bool&, std::string&) { calls.emplace_back(name); };
    };

    auto& c = m.cmp;
    c.time_n = step("cmp_time_n");
    c.time_k = step("cmp_time_k");
    c.recalculate_velocities = step("cmp_recalculate_velocities");
    c.define_variables = step("cmp_define_variables");
    c.update_variables = step("cmp_update_variables");
    c.errorbyvariable = test("cmp_errorbyvariable");
    // Written out because it both takes a message and returns a check, which none of the factories
    // covers. The message is left alone.
    c.timestep_control = [this](std::string&) {
      calls.emplace_back("cmp_timestep_control");
      return CmpStepCheck{};
    };
    c.update_solution = step("cmp_update_solution");
    c.material_balance = step("cmp_material_balance");
    c.balance_test = balance("cmp_balance_test");
    c.saturation_bounds = saturations("cmp_saturation_bounds");
    c.total_well_rate = step("cmp_total_well_rate");
    c.variable_selection = selection("cmp_variable_selection");
    // The leading mode character keeps this one from using `terms`, which serves the other models'
    // fcnr.
    c.fcnr = [this](char, Array<double, 2>&, std::span<double>, std::span<double>) {
      calls.emplace_back("cmp_fcnr");
    };
    c.fcnw = well_terms("cmp_fcnw");
    c.restart_data = record("cmp_restart_data");
    c.print_summary = step("cmp_print_summary");
    c.well_initialization = step("cmp_well_initialization");
    c.pcmp_well_initialization = step("pcmp_well_initialization");
    c.int_well_constraints = step("cmp_int_well_constraints");
    c.pcmp_pvt = step("pcmp_pvt");

    auto& b = m.bom;
    b.time_n = step("bom_time_n");
    b.time_k = step("bom_time_k");
    b.define_variables = step("bom_define_variables");
    b.update_variables = step("bom_update_variables");
    // Takes the flag without a message, so `test` does not fit here; the flag keeps the caller's
    // value.
    b.errorbyvariable = [this](bool&) { calls.emplace_back("bom_errorbyvariable"); };
    b.timestep_control = [this](const BomCutLimitNotice&) {
      calls.emplace_back("bom_timestep_control");
      return BomStepCheck{};
    };
    b.update_solution = step("bom_update_solution");
    b.material_balance = step("bom_material_balance");
    b.balance_test = balance("bom_balance_test");
    b.saturation_bounds = saturations("bom_saturation_bounds");
    b.total_well_rate = step("bom_total_well_rate");
    b.gradient = step("bom_gradient");
    b.variable_selection = selection("bom_variable_selection");
    b.fcnr = terms("bom_fcnr");
    b.fcnw = well_terms("bom_fcnw");
    b.restart_data = record("bom_restart_data");
    b.well_initialization = step("bom_well_initialization");

    auto& h = m.htm;
    h.time_n = step("htm_time_n");
    h.time_k = step("htm_time_k");
    h.define_variables = step("htm_define_variables");
    h.update_variables = step("htm_update_variables");
    h.errorbyvariable = test("htm_errorbyvariable");
    h.timestep_control = step("htm_timestep_control");
    h.update_solution = step("htm_update_solution");
    h.energy_balance = step("htm_energy_balance");
    h.balance_test = balance("htm_balance_test");
    h.variable_selection = selection("htm_variable_selection");
    h.fcnr = terms("htm_fcnr");
    h.restart_data = record("htm_restart_data");
    h.restart_heat_loss = record("htm_restart_heat_loss");

    auto& s = m.spc;
    s.time_n = step("spc_time_n");
    s.time_k = level("spc_time_k");
    s.define_variables = level("spc_define_variables");
    s.update_variables = level("spc_update_variables");
    // The level sits between the flag and the message, so the text is built by hand in the same
    // form that `level` gives, for example spc_errorbyvariable(2).
    s.errorbyvariable = [this](bool&, int k, std::string&) {
      calls.push_back("spc_errorbyvariable(" + std::to_string(k) + ")");
    };
    s.update_solution = step("spc_update_solution");
    s.material_balance = step("spc_material_balance");
    s.total_well_rate = step("spc_total_well_rate");
    s.timestep_control = step("spc_timestep_control");
    s.variable_selection = [this](int, int, std::span<const double>, int, int, char, int) {
      calls.emplace_back("spc_variable_selection");
    };
    s.fcnr = terms("spc_fcnr");
    // The leading integer is not recorded. A test that needs to tell one sequential system from
    // another has to look at the arguments in a fake of its own.
    s.fcnr_seq = [this](int, Array<double, 2>&, std::span<double>, std::span<double>) {
      calls.emplace_back("spc_fcnr_seq");
    };
    s.restart_data = record("spc_restart_data");
    s.fdjr_init_seq = step("spc_fdjr_init_seq");
    s.well_data = well_data("spc_well_data");
    s.int_well_constrains = step("spc_int_well_constrains");

    auto& o = m.com;
    o.time_n = step("com_time_n");
    o.time_k = step("com_time_k");
    // The foam steps live in the add-on group but are recorded under their own foam names, so
    // expected strings must not give them the com prefix.
    o.foam_time_k = step("foam_time_k");
    o.define_variables = step("com_define_variables");
    o.define_variables_2 = step("com_define_variables_2");
    o.update_variables = step("com_update_variables");
    o.update_variables_2 = step("com_update_variables_2");
    o.foamer_variables = step("foamer_variables");
    o.foam_errorbyvariable = test("foam_errorbyvariable");
    o.update_solution = step("com_update_solution");
    o.material_balance = step("com_material_balance");
    o.total_well_rate = step("com_total_well_rate");
    o.timestep_control = step("com_timestep_control");
    o.variable_selection = selection("com_variable_selection");
    o.variable_selection_2 = selection("com_variable_selection_2");
    o.fcnr = terms("com_fcnr");
    o.fcnr_2 = terms("com_fcnr_2");
    o.restart_data = record("com_restart_data");
    o.well_data = well_data("com_well_data");
    o.int_well_constrains = step("com_int_well_constrains");
    o.sur_treatment_radius = step("sur_treatment_radius");
    o.foam_fdjr_init_seq = step("foam_fdjr_init_seq");

    auto& out = m.output;
    out.print_summary = step("print_summary");
    out.print_tolsummary = step("print_tolsummary");
    // The argument is dropped, as it is for print_results below, so a test sees that output was
    // asked for but not with which value.
    out.print_vtk = [this](double) { calls.emplace_back("print_vtk"); };
    out.print_results = [this](int) { calls.emplace_back("print_results"); };
    out.print_restart = step("print_restart");
    out.json_print = step("json_print");
  }

  // The calls recorded so far, joined by blanks, and forgotten.
  std::string take() {
    std::string joined;
    // The blank goes in front of a name once something has been joined, so two calls a and b give
    // "a b" with no blank at either end, and no calls give an empty string.
    for (const auto& c : calls) joined += (joined.empty() ? "" : " ") + c;
    // Clearing here lets a test call take() after each phase and compare just the steps of that
    // phase.
    calls.clear();
    return joined;
  }
};

}  // namespace fimres::testing_models
