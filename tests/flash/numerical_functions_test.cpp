// Choice of the phase-equilibrium package's exchangeable steps: the
// K-value-set routine by set count, the trial-phase choice by phase count,
// the four free-water alternatives chosen together, and the labels.
#include "flash/numerical_functions.hpp"

#include <gtest/gtest.h>

#include <array>

#include "common/text.hpp"
#include "flash/flash_variables.hpp"

namespace fimres {
namespace {

using flash_variables::Flashresults;
using flash_variables::Fluid;
using flash_variables::state;

// One row of the K-value table: a set count and the routine whose pointer must end up in the state
// for it.
struct KValueRoutine {
  int nkv;
  flash_variables::Calculateinitialkvalues expected;
};

class FlashProcedureSelectionKValues : public testing::TestWithParam<KValueRoutine> {};

// The selection takes no arguments: it reads the counts from the shared state and stores its
// choices there, so the counts must be set before the call. Clearing the state first keeps a
// pointer chosen by an earlier row from passing for this one.
TEST_P(FlashProcedureSelectionKValues, ByKValueSetCount) {
  state = {};
  state.numberofkvalues = GetParam().nkv;
  state.maximumnumberofphases = 2;
  numericalopts::setnumericalfunctions();
  EXPECT_EQ(state.calculateinitialkvalues, GetParam().expected);
}

// Counts 3 and 4 share one routine, so both rows are needed to pin that down; the other counts
// each have their own.
INSTANTIATE_TEST_SUITE_P(Cases, FlashProcedureSelectionKValues,
                         testing::Values(KValueRoutine{2, stability::liquidgaskvalues},
                                         KValueRoutine{3, stability::liquidliquidgaskvalues},
                                         KValueRoutine{4, stability::liquidliquidgaskvalues},
                                         KValueRoutine{5, stability::llgwaterkvalues},
                                         KValueRoutine{6, stability::calculatesixkvalues},
                                         KValueRoutine{7, stability::calculateallkvalues}));

// The free-water flag is not set here, so it keeps the value the reset gives it.
TEST(FlashProcedureSelection, WithoutFreeWater) {
  state = {};
  state.numberofkvalues = 2;
  state.maximumnumberofphases = 2;
  numericalopts::setnumericalfunctions();
  EXPECT_EQ(state.solvetwophaseflash, two_phase_flash::solvetwophaseflashbfgs);
  EXPECT_EQ(state.selectcorrecttpd, stability::selecttpdoilgas);
  EXPECT_EQ(state.solvemultiphaseflash, flash::solvemultiphaseflashfull);
  EXPECT_EQ(state.solvetwophasematerialbalance, material_balance_2p::solveconvex);
  EXPECT_EQ(state.makesimplifiedtp, flash::makesimplifiedisothermalflash);
  EXPECT_EQ(state.isenthalpicof, flash::isenthalpicoffull);
  // The labels come from the same call as the pointers; "Convex" has to agree with the solveconvex
  // choice checked above.
  EXPECT_EQ(state.materialbalancefunction, fixed_text("Convex", 20));
  EXPECT_EQ(state.equilibriummethod, fixed_text("Steffensen", 20));
}

// The first two expectations follow from the counts 5 and 3, the last four from the free-water
// flag.
TEST(FlashProcedureSelection, FreeWaterTargetsAreChosenTogether) {
  state = {};
  state.numberofkvalues = 5;
  state.maximumnumberofphases = 3;
  state.includefreewater = 1;
  numericalopts::setnumericalfunctions();
  EXPECT_EQ(state.calculateinitialkvalues, stability::llgwaterkvalues);
  EXPECT_EQ(state.selectcorrecttpd, stability::selecttpdoilgaswater);
  EXPECT_EQ(state.solvemultiphaseflash, flash::solvemultiphasefreewaterflash);
  EXPECT_EQ(state.solvetwophasematerialbalance, material_balance_2p::solvefreewater);
  EXPECT_EQ(state.makesimplifiedtp, flash::makesimplifiedfreewatertp);
  EXPECT_EQ(state.isenthalpicof, flash::isenthalpicoffreewater);
}

// With 4 phases the pointer stays as the reset left it, so this check depends on clearing the
// state first: a trial choice left by another test would otherwise still be there.
TEST(FlashProcedureSelection, OtherPhaseCountLeavesTrialChoiceUnset) {
  state = {};
  state.numberofkvalues = 2;
  state.maximumnumberofphases = 4;
  numericalopts::setnumericalfunctions();
  EXPECT_EQ(state.selectcorrecttpd, nullptr);
}

}  // namespace
}  // namespace fimres
