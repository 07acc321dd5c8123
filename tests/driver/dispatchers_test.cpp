// The dispatchers call the active models in their fixed order: recording
// fakes stand in for every model step, and each case of switches lists the
// calls every generic step must make, in order.
#include "driver/dispatchers.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "addons/com_variables.hpp"
#include "compositional/cmp_time_levels.hpp"
#include "core/sha_variables.hpp"
#include "recording_models.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

using testing_models::RecordingModels;

// The tables below fill this by position, so the order of the fields is part of every case:
// {"CMP", 0, 1, 0, 1} means thermal off, species on, foam off and add-ons on. A switch inserted in
// the middle would shift the values of the existing cases.
struct Switches {
  // Goes unchanged into sha_variables, trailing blanks included; one case pads "CMP" so that the
  // padded spelling runs through the generic steps too.
  const char* flowmodel;
  int thermal, species, foam, addons;
};

// One combination of switches with the calls it must cause. An empty string is a real expectation,
// that the step calls no model; leaving a step out of the map is an error that the test catches.
struct DispatchCase {
  Switches on;
  // Expected calls of each step, joined by blanks.
  std::map<std::string, std::string> expected;
};

// The switches are assigned after the reset, so they hold whatever the reset does to these
// members. All five are written, so none is inherited from the case before.
void set_switches(const Switches& s) {
  test_support::reset_all_state();
  sha_variables.flowmodel = s.flowmodel;
  htm_variables.active_thermal = s.thermal;
  spc_variables.active_spc = s.species;
  com_variables.active_foam = s.foam;
  com_variables.active_com = s.addons;
}

// Every generic step, run by name.
const std::map<std::string, std::function<void()>> steps = {
    {"time_n", [] { time_n(); }},
    {"time_k(0)", [] { time_k(0); }},
    {"time_k(1)", [] { time_k(1); }},
    {"define_variables(0)", [] { define_variables(0); }},
    {"define_variables(1)", [] { define_variables(1); }},
    {"update_variables(0)", [] { update_variables(0); }},
    {"update_variables(1)", [] { update_variables(1); }},
    {"errorbyvariable(0)",
     [] {
       // Flag and text are made afresh for each run and dropped afterwards: only the recorded
       // calls are compared, not what the step leaves in these two.
       bool converged = true;
       std::string report;
       errorbyvariable(converged, 0, report);
     }},
    {"errorbyvariable(1)",
     [] {
       // On the compositional route level 1 must reach other models than level 0: with every
       // switch on, level 0 calls cmp, htm and spc, while level 1 calls spc and foam.
       bool converged = true;
       std::string report;
       errorbyvariable(converged, 1, report);
     }},
    {"update_solution", [] { update_solution(); }},
    {"material_balance", [] { material_balance(); }},
    {"balance_test", [] { balance_test(); }},
    {"saturation_bounds", [] { saturation_bounds(); }},
    {"total_well_rate", [] { total_well_rate(); }},
    {"fdjr_init_seq", [] { fdjr_init_seq(); }},
};

// Each entry needs all 15 step names. The order inside a string is part of the expectation and
// differs between steps: with every switch on under "CMP", com_time_n comes before spc_time_n, yet
// com_update_solution comes after spc_update_solution. In these cases fdjr_init_seq does not vary
// with the flow model: species and foam together give the same two calls under "CMP", "BOM" and
// the empty name.
const DispatchCase cases[] = {
    {{"CMP", 1, 1, 1, 1},
     {{"time_n", "cmp_time_n htm_time_n com_time_n spc_time_n"},
      {"time_k(0)", "cmp_time_k htm_time_k spc_time_k(0)"},
      {"time_k(1)", "cmp_time_k cmp_recalculate_velocities htm_time_k spc_time_k(1) foam_time_k"},
      {"define_variables(0)", "cmp_define_variables htm_define_variables spc_define_variables(0)"},
      {"define_variables(1)", "spc_define_variables(1) com_define_variables_2"},
      {"update_variables(0)",
       "cmp_update_variables htm_update_variables spc_update_variables(0) foamer_variables"},
      {"update_variables(1)", "spc_update_variables(1) foamer_variables com_update_variables_2"},
      {"errorbyvariable(0)", "cmp_errorbyvariable htm_errorbyvariable spc_errorbyvariable(0)"},
      {"errorbyvariable(1)", "spc_errorbyvariable(1) foam_errorbyvariable"},
      {"update_solution",
       "cmp_update_solution htm_update_solution spc_update_solution com_update_solution"},
      {"material_balance",
       "cmp_material_balance htm_energy_balance spc_material_balance com_material_balance"},
      {"balance_test", "cmp_balance_test htm_balance_test"},
      {"saturation_bounds", "cmp_saturation_bounds"},
      {"total_well_rate", "cmp_total_well_rate spc_total_well_rate com_total_well_rate"},
      {"fdjr_init_seq", "spc_fdjr_init_seq foam_fdjr_init_seq"}}},
    // Foam without species does nothing: foam rides on the species model.
    {{"CMP", 0, 0, 1, 0},
     {{"time_n", "cmp_time_n"},
      {"time_k(0)", "cmp_time_k"},
      {"time_k(1)", "cmp_time_k cmp_recalculate_velocities"},
      {"define_variables(0)", "cmp_define_variables"},
      {"define_variables(1)", ""},
      {"update_variables(0)", "cmp_update_variables"},
      {"update_variables(1)", ""},
      {"errorbyvariable(0)", "cmp_errorbyvariable"},
      {"errorbyvariable(1)", ""},
      {"update_solution", "cmp_update_solution"},
      {"material_balance", "cmp_material_balance"},
      {"balance_test", "cmp_balance_test"},
      {"saturation_bounds", "cmp_saturation_bounds"},
      {"total_well_rate", "cmp_total_well_rate"},
      {"fdjr_init_seq", ""}}},
    // Species without foam; the add-on switch alone reaches only time_n.
    {{"CMP                 ", 0, 1, 0, 1},
     {{"time_n", "cmp_time_n com_time_n spc_time_n"},
      {"time_k(0)", "cmp_time_k spc_time_k(0)"},
      {"time_k(1)", "cmp_time_k cmp_recalculate_velocities spc_time_k(1)"},
      {"define_variables(0)", "cmp_define_variables spc_define_variables(0)"},
      {"define_variables(1)", "spc_define_variables(1)"},
      {"update_variables(0)", "cmp_update_variables spc_update_variables(0)"},
      {"update_variables(1)", "spc_update_variables(1)"},
      {"errorbyvariable(0)", "cmp_errorbyvariable spc_errorbyvariable(0)"},
      {"errorbyvariable(1)", "spc_errorbyvariable(1)"},
      {"update_solution", "cmp_update_solution spc_update_solution"},
      {"material_balance", "cmp_material_balance spc_material_balance"},
      {"balance_test", "cmp_balance_test"},
      {"saturation_bounds", "cmp_saturation_bounds"},
      {"total_well_rate", "cmp_total_well_rate spc_total_well_rate"},
      {"fdjr_init_seq", "spc_fdjr_init_seq"}}},
    // Black oil reads no level argument and no thermal switch.
    {{"BOM", 1, 1, 1, 1},
     {{"time_n", "bom_time_n com_time_n spc_time_n"},
      {"time_k(0)", "bom_time_k com_time_k"},
      {"time_k(1)", "bom_time_k com_time_k"},
      {"define_variables(0)", "bom_define_variables com_define_variables"},
      {"define_variables(1)", "bom_define_variables com_define_variables"},
      {"update_variables(0)", "bom_update_variables com_update_variables"},
      {"update_variables(1)", "bom_update_variables com_update_variables"},
      {"errorbyvariable(0)", "bom_errorbyvariable"},
      {"errorbyvariable(1)", "bom_errorbyvariable"},
      {"update_solution", "bom_update_solution com_update_solution"},
      {"material_balance", "bom_material_balance com_material_balance"},
      {"balance_test", "bom_balance_test"},
      {"saturation_bounds", "bom_saturation_bounds"},
      {"total_well_rate", "bom_total_well_rate com_total_well_rate"},
      {"fdjr_init_seq", "spc_fdjr_init_seq foam_fdjr_init_seq"}}},
    {{"BOM", 0, 0, 0, 0},
     {{"time_n", "bom_time_n"},
      {"time_k(0)", "bom_time_k"},
      {"time_k(1)", "bom_time_k"},
      {"define_variables(0)", "bom_define_variables"},
      {"define_variables(1)", "bom_define_variables"},
      {"update_variables(0)", "bom_update_variables"},
      {"update_variables(1)", "bom_update_variables"},
      {"errorbyvariable(0)", "bom_errorbyvariable"},
      {"errorbyvariable(1)", "bom_errorbyvariable"},
      {"update_solution", "bom_update_solution"},
      {"material_balance", "bom_material_balance"},
      {"balance_test", "bom_balance_test"},
      {"saturation_bounds", "bom_saturation_bounds"},
      {"total_well_rate", "bom_total_well_rate"},
      {"fdjr_init_seq", ""}}},
    // No flow model (a process other than 0): only the species' old level.
    {{"", 1, 1, 1, 1},
     {{"time_n", "spc_time_n"},
      {"time_k(0)", ""},
      {"time_k(1)", ""},
      {"define_variables(0)", ""},
      {"define_variables(1)", ""},
      {"update_variables(0)", ""},
      {"update_variables(1)", ""},
      {"errorbyvariable(0)", ""},
      {"errorbyvariable(1)", ""},
      {"update_solution", ""},
      {"material_balance", ""},
      {"balance_test", ""},
      {"saturation_bounds", ""},
      {"total_well_rate", ""},
      {"fdjr_init_seq", "spc_fdjr_init_seq foam_fdjr_init_seq"}}},
};

// Six cases of 15 steps give 90 comparisons. A mismatch does not end the loops, so one run reports
// every step that is out of order.
TEST(Dispatchers, CallTheActiveModelsInTheirOrder) {
  for (const auto& c : cases) {
    // Made anew for each case, so that calls recorded under the previous switches cannot show up
    // in this one.
    RecordingModels fakes;
    set_switches(c.on);
    // The lookup with at() below throws for a step missing from the case, but would not notice a
    // surplus or misspelled entry. Equal sizes together with those lookups prove that both maps
    // hold the same names.
    ASSERT_EQ(c.expected.size(), steps.size());
    // The map runs the steps in alphabetical order, balance_test first and update_variables(1)
    // last, not in the order of a time step. The expected calls of a step therefore must not
    // depend on another step having run before it.
    for (const auto& [name, run] : steps) {
      run();
      // The recorder lives through all steps of a case, so take() must also empty it; otherwise
      // the calls of balance_test would turn up again in front of those of define_variables(0).
      EXPECT_EQ(fakes.take(), c.expected.at(name))
          << name << " with flowmodel '" << c.on.flowmodel << "' thermal " << c.on.thermal
          << " species " << c.on.species << " foam " << c.on.foam << " add-ons " << c.on.addons;
    }
  }
}

// The accepted state is swept again; a compositional flash of that sweep
// that did not converge, or that gave a phase fraction outside [0, 1], means
// the state is no equilibrium, and the step is not done. The black-oil route
// has no flash.
TEST(Dispatchers, RefreshedStateNeedsConvergedFlashes) {
  struct Case {
    const char* flowmodel;
    int unconverged;   // flashes of the sweep that stop unconverged
    int out_of_range;  // blocks of the sweep with a phase fraction outside [0, 1]
    bool done;
    const char* calls;
  };
  // The second and third case set one count each, so either alone must refuse the state. In the
  // last two cases cmp.time_k is not called and their 3 and 2 are never written; whatever the
  // counters hold must not turn the answer to false.
  for (const Case c : {Case{"CMP", 0, 0, true, "cmp_time_k"}, Case{"CMP", 3, 0, false, "cmp_time_k"},
                       Case{"CMP", 0, 2, false, "cmp_time_k"}, Case{"BOM", 3, 2, true, "bom_time_k"},
                       Case{"", 3, 2, true, ""}}) {
    RecordingModels fakes;
    // Thermal, species, foam and add-ons stay off, so the only call to expect is the sweep of the
    // flow model itself.
    set_switches({c.flowmodel, 0, 0, 0, 0});
    // The sweep writes its own counts.
    cmp_unconverged_flashes_k = 99;
    cmp_out_of_range_fractions_k = 99;
    // Replaces the recording fake, so it has to record its own name or the comparison of calls
    // would fail. The counts it writes take the place of the 99s: an answer formed before the
    // sweep would refuse the first case, which expects true. It refers to the loop's locals and
    // must not be called after this pass.
    models().cmp.time_k = [&] {
      fakes.calls.emplace_back("cmp_time_k");
      cmp_unconverged_flashes_k = c.unconverged;
      cmp_out_of_range_fractions_k = c.out_of_range;
    };
    EXPECT_EQ(refresh_converged_state(), c.done)
        << c.flowmodel << " " << c.unconverged << " " << c.out_of_range;
    // An exact match, so a second sweep would fail here as well as a missing one.
    EXPECT_EQ(fakes.take(), c.calls) << c.flowmodel;
  }
}

// Only trailing blanks are forgiven; the letters must match in case.
TEST(Dispatchers, FlowModelIgnoresTrailingBlanks) {
  // Resetting this one structure is enough, since no step is dispatched and no fakes are needed.
  sha_variables = {};
  sha_variables.flowmodel = "BOM                 ";
  EXPECT_EQ(flow_model(), FlowModel::black_oil);
  // A name that is not recognised yields none instead of stopping the run.
  sha_variables.flowmodel = "cmp";
  EXPECT_EQ(flow_model(), FlowModel::none);
}

}  // namespace
}  // namespace fimres
