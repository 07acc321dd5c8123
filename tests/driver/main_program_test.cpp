// Start-up rules that do not need several processes: the equation count of
// each flow model, the bound on the size of the main system, the run-mode
// choice and the initial-state dispatch.
#include "driver/main_program.hpp"

#include <gtest/gtest.h>

#include "../reset_all_state.hpp"
#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/system_size.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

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

// The main system numbers its Jacobian's entries with int: blocks times
// their stencil times the unknowns per block squared. 46341 blocks of one
// entry each take 215 unknowns (2142112725 entries) and are refused at 216
// (2162085696); a base case's second pass numbers 3 unknowns per padded cell.
TEST(SystemSize, JacobianEntriesAndBaseCaseCellsStayWithinAnInt) {
  const auto refusal = [](int nb, int per_block, const char* simulation, int nf,
                          BlackOilSizing sizing = BlackOilSizing::black_oil_equations,
                          const char* flowmodel = "CMP") {
    reset_models();
    auto& sha = sha_variables;
    sha.flowmodel = flowmodel;
    sha.simulation = simulation;
    sha.nb = nb;
    sha.nf = nf;
    sha.nwells = 2;
    sha.nfaces.allocate(nb);
    sha.nfaces.fill(1);
    cmp_variables.neqcmp = per_block;
    testing::internal::CaptureStdout();
    std::string line;
    try {
      check_system_size(sizing);
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.code(), exit_case_error);
      line = stop.what();
    }
    testing::internal::GetCapturedStdout();
    return line;
  };
  EXPECT_EQ(refusal(46341, 215, "", 50000), "");
  const std::string entries = refusal(46341, 216, "", 50000);
  EXPECT_NE(entries.find("46341 active blocks with 216 unknowns each and 2 wells give 10009658 "
                         "unknowns and 2162085696 Jacobian entries"),
            std::string::npos)
      << entries;
  EXPECT_NE(entries.find("at most 2147483647"), std::string::npos) << entries;
  EXPECT_NE(entries.find("reservoir.mesh.i"), std::string::npos) << entries;
  // A black-oil case on the pseudo-compositional route counts the
  // compositional unknowns it will have there.
  EXPECT_NE(refusal(46341, 216, "", 50000, BlackOilSizing::pseudo_compositional, "BOM"), "");

  EXPECT_EQ(refusal(1, 3, "BASECASE", 715827882), "");
  const std::string cells = refusal(1, 3, "BASECASE", 715827883);
  EXPECT_NE(cells.find("black-oil pass 2147483649 cell unknowns"), std::string::npos) << cells;
  EXPECT_EQ(refusal(1, 3, "", 715827883), "");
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
