// Start-up rules that do not need several processes: the equation count of
// each flow model, the run-mode choice and the initial-state dispatch.
#include <gtest/gtest.h>

#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_variables.hpp"
#include "driver/main_program.hpp"
#include "core/sha_variables.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

void reset_models() {
  test_support::reset_all_state();
}

struct NeqCase {
  const char* flowmodel;
  int active_thermal;
  int expected;  // -1: neq keeps its previous value
};

TEST(EquationCount, FollowsFlowModelAndActiveModels) {
  const NeqCase cases[] = {
      {"CMP", 0, 5 + 2},          // compositional unknowns + coupled species
      {"CMP", 1, 5 + 2 + 1},      // the energy balance adds its unknown
      {"CMP                 ", 0, 7},  // a blank-padded switch counts the same
      {"BOM", 1, 3 + 4},          // black oil + add-ons; thermal not counted
      {"XYZ", 1, -1},
      {"", 0, -1},
  };
  for (const auto& c : cases) {
    reset_models();
    sha_variables.flowmodel = c.flowmodel;
    sha_variables.neq = 42;
    cmp_variables.neqcmp = 5;
    spc_variables.neqspc = 2;
    htm_variables.neqhtm = 1;
    htm_variables.active_thermal = c.active_thermal;
    bom_variables.neqbom = 3;
    com_variables.neqcom = 4;
    equation_count();
    EXPECT_EQ(sha_variables.neq, c.expected < 0 ? 42 : c.expected)
        << "flowmodel '" << c.flowmodel << "' thermal " << c.active_thermal;
  }
}

TEST(RunMode, ChosenBySimulation) {
  EXPECT_EQ(run_mode_of("BASECASE"), RunMode::base_case);
  EXPECT_EQ(run_mode_of("BASECASE            "), RunMode::base_case);
  EXPECT_EQ(run_mode_of("HISTORYMATCHING"), RunMode::history_matching);
  EXPECT_EQ(run_mode_of(""), RunMode::single);
  EXPECT_EQ(run_mode_of("basecase"), RunMode::single);
}

TEST(Initialization, UnknownFlowModelRunsNoInitialConditions) {
  reset_models();
  sha_variables.restart = "NOT";
  sha_variables.flowmodel = "XYZ";
  sha_variables.time = 5.0;
  EXPECT_NO_THROW(initialization());
  EXPECT_EQ(sha_variables.time, 5.0);
}

TEST(Initialization, FlowModelWithoutInitialConditionsIsACaseError) {
  for (const char* flowmodel : {"CMP", "BOM"}) {
    reset_models();
    sha_variables.restart = "NOT";
    sha_variables.flowmodel = flowmodel;
    testing::internal::CaptureStdout();
    try {
      initialization();
      ADD_FAILURE() << "initialization of " << flowmodel << " without initial conditions";
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.code(), exit_case_error) << flowmodel;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(out.empty()) << flowmodel;
  }
}

}  // namespace
}  // namespace fimres
