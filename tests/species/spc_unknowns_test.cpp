// Species unknowns: how many each species carries, where they stand in the
// main Newton vector (behind the compositional and thermal unknowns) and in
// the sequential systems, the round trip state -> vector -> state with
// negative concentrations clipped, and the working values a residual
// evaluation sees in each mode.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "../reset_all_state.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "species/spc_setup.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

// Phases oil 1, gas 2, water 3, rock 4.
constexpr int nph = 4;
constexpr int neqcmp = 4;
constexpr int nb = 3;  // active blocks in cells 2, 3, 4 of 5

struct Species {
  int ref_phase;
  std::vector<int> condition;  // per phase: 1 "NEQ", 2 "EQ", 0 absent
  int sequential;
};

// A species state of the given species over 3 active blocks, sized by
// spc_dim_variables. Thermal on adds one unknown per block.
void size_species(const std::vector<Species>& species, bool thermal = false) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& spc = spc_variables;
  auto& nc = numerical_control;
  cmp.n_phases = nph;
  cmp.numfluidphases = 3;
  cmp.neqcmp = neqcmp;
  sha.nf = nb + 2;
  sha.nb = nb;
  sha.nwells = 2;
  sha.idv.allocate(nb);
  for (int b = 1; b <= nb; ++b) sha.idv(b) = b + 1;
  htm_variables.active_thermal = thermal ? 1 : 0;
  htm_variables.neqhtm = thermal ? 1 : 0;

  spc.active_spc = 1;
  nc.n_spc = static_cast<int>(species.size());
  spc.ref_phase.allocate(nc.n_spc);
  spc.spc_condition.allocate(nc.n_spc, nph);
  nc.sequentialspecie.allocate(nc.n_spc);
  nc.seqjacobians.allocate(nc.n_spc);
  for (int s = 1; s <= nc.n_spc; ++s) {
    const Species& sp = species[static_cast<std::size_t>(s - 1)];
    spc.ref_phase(s) = sp.ref_phase;
    for (int j = 1; j <= nph; ++j) spc.spc_condition(s, j) = sp.condition[std::size_t(j - 1)];
    nc.sequentialspecie(s) = sp.sequential;
  }
  spc_dim_variables();
  sha.neq = neqcmp + htm_variables.neqhtm + spc.neqspc;
  fdjr_type::state.mymain.yk.allocate(nb * sha.neq);
}

// Concentration of species s, phase j, cell c: a distinct value per entry.
double tagged(int s, int j, int c) {
  return 100.0 * s + 10.0 * j + c;
}

void fill_tagged() {
  auto& x = spc_variables.x_spc_k;
  for (int s = 1; s <= x.size(1); ++s) {
    for (int j = 1; j <= nph; ++j) {
      for (int c = 1; c <= sha_variables.nf; ++c) x(s, j, c, 1) = tagged(s, j, c);
    }
  }
}

TEST(SpcDimVariables, CountsUnknownPhasesOfCoupledSpecies) {
  struct Case {
    const char* what;
    std::vector<Species> species;
    std::vector<int> neqperspc;
    int neqspc;
  };
  const std::vector<Case> cases = {
      {"reference phase also NEQ counts once", {{3, {0, 0, 1, 0}, 0}}, {1}, 1},
      {"reference phase only", {{1, {0, 2, 2, 0}, 0}}, {1}, 1},
      {"reference phase plus a NEQ rock", {{3, {2, 0, 0, 1}, 0}}, {2}, 2},
      {"reference phase 0 and no NEQ phase", {{0, {2, 2, 0, 0}, 0}}, {0}, 0},
      {"reference phase 0 with NEQ phases", {{0, {1, 0, 1, 0}, 0}}, {2}, 2},
      {"sequential species left out of neqspc",
       {{3, {0, 0, 1, 1}, 0}, {1, {1, 1, 0, 0}, 1}, {3, {0, 0, 0, 0}, 0}},
       {2, 2, 1},
       3},
      {"all species sequential", {{3, {0, 0, 1, 1}, 1}, {1, {0, 0, 0, 0}, 1}}, {2, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_species(c.species);
    for (int s = 1; s <= static_cast<int>(c.neqperspc.size()); ++s) {
      EXPECT_EQ(numerical_control.neqperspc(s), c.neqperspc[std::size_t(s - 1)]) << "species " << s;
    }
    EXPECT_EQ(spc_variables.neqspc, c.neqspc);
  }
}

TEST(SpcDimVariables, SizesTheStateFromTheCase) {
  size_species({{3, {0, 0, 1, 1}, 0}, {1, {1, 0, 0, 0}, 1}});
  const auto& spc = spc_variables;
  EXPECT_EQ(spc.x_spc_k.size(1), 2);
  EXPECT_EQ(spc.x_spc_k.size(2), nph);
  EXPECT_EQ(spc.x_spc_k.size(3), nb + 2);  // every cell number, ghost cells included
  EXPECT_EQ(spc.x_spc_k.size(4), 1);
  EXPECT_EQ(spc.mol_spc_trans_k.size(3), nph);
  EXPECT_EQ(spc.x_spc_face.size(3), 6);
  EXPECT_EQ(spc.qsc_spc_well.size(2), 3);  // fluid phases only
  EXPECT_EQ(spc.qacu_spc_well.size(3), 2);
  for (double v : spc.x_spc_n) EXPECT_EQ(v, 0.0);
}

// The first position of a block's species unknowns moves one place behind
// the energy unknown when the thermal model is on.
TEST(SpcDefineVariables, CoupledUnknownsFollowTheFlowAndThermalUnknowns) {
  for (bool thermal : {false, true}) {
    SCOPED_TRACE(thermal ? "thermal on" : "thermal off");
    size_species({{3, {0, 0, 1, 1}, 0}, {1, {0, 0, 0, 0}, 1}, {2, {0, 0, 0, 0}, 0}}, thermal);
    fill_tagged();
    auto& yk = fdjr_type::state.mymain.yk;
    yk.fill(-7.0);
    spc_define_variables(0);
    const int neq = sha_variables.neq;
    const int first = neqcmp + (thermal ? 2 : 1);
    EXPECT_EQ(neq, first + 2);
    for (int b = 1; b <= nb; ++b) {
      const int id = sha_variables.idv(b);
      const int p = (b - 1) * neq + first;
      EXPECT_EQ(yk(p), tagged(1, 3, id));
      EXPECT_EQ(yk(p + 1), tagged(1, 4, id));
      EXPECT_EQ(yk(p + 2), tagged(3, 2, id));  // species 2 is sequential: not here
      EXPECT_EQ(yk(p - 1), -7.0);              // the flow and thermal unknowns are untouched
    }
  }
}

TEST(SpcUpdateVariables, RoundTripsBothSystemsAndClipsNegativeValues) {
  size_species({{3, {0, 0, 1, 1}, 0}, {1, {1, 0, 0, 0}, 1}});
  fdjr_type::Jacobian sequential;
  sequential.yk.allocate(nb * 1);
  numerical_control.seqjacobians(2).pjac = &sequential;
  fill_tagged();

  spc_define_variables(0);
  spc_define_variables(1);
  auto& main = fdjr_type::state.mymain.yk;
  const int neq = sha_variables.neq;
  EXPECT_EQ(sequential.yk(2), tagged(2, 1, 3));

  // A Newton step: every unknown moved, two of them below zero.
  for (int p = 1; p <= main.size(1); ++p) main(p) += 0.5;
  for (int p = 1; p <= sequential.yk.size(1); ++p) sequential.yk(p) += 0.25;
  main((2 - 1) * neq + neqcmp + 2) = -1e-3;  // block 2, species 1, rock
  sequential.yk(3) = -1e-3;                  // block 3, species 2, oil
  spc_update_variables(0);
  spc_update_variables(1);

  const auto& x = spc_variables.x_spc_k;
  EXPECT_EQ(x(1, 3, 2, 1), tagged(1, 3, 2) + 0.5);
  EXPECT_EQ(x(1, 4, 3, 1), 0.0);
  EXPECT_EQ(main((2 - 1) * neq + neqcmp + 2), 0.0);
  EXPECT_EQ(x(2, 1, 3, 1), tagged(2, 1, 3) + 0.25);
  EXPECT_EQ(x(2, 1, 4, 1), 0.0);
  EXPECT_EQ(sequential.yk(3), 0.0);
  EXPECT_EQ(x(1, 1, 2, 1), tagged(1, 1, 2));  // not an unknown phase: left alone

  // Loading again gives back exactly what was stored.
  std::vector<double> before(main.begin(), main.end());
  spc_define_variables(0);
  EXPECT_EQ(std::vector<double>(main.begin(), main.end()), before);
}

TEST(SpcVariableSelection, MainSystemPerturbedReadsOnlyTheCoupledSpecies) {
  // A sequential species between two coupled ones.
  size_species({{3, {0, 0, 1, 1}, 0}, {1, {1, 0, 0, 0}, 1}, {2, {0, 0, 0, 0}, 0}});
  fill_tagged();
  const int cell = 3;
  const std::vector<double> values = {0.1, 0.2, 0.3};
  auto& ins = spc_variables.x_spc_ins;
  ins.fill(-1.0);
  spc_variable_selection(0, spc_variables.neqspc, values, 0, cell, 'R', 0);
  EXPECT_EQ(ins(1, 3), 0.1);
  EXPECT_EQ(ins(1, 4), 0.2);
  EXPECT_EQ(ins(2, 1), tagged(2, 1, cell));  // the sequential species keeps its iterate
  EXPECT_EQ(ins(3, 2), 0.3);
  EXPECT_EQ(ins(1, 1), -1.0);  // other phases keep what they hold

  // 'N' and 'W' take every phase of every species from the iterate.
  for (char mode : {'N', 'W'}) {
    ins.fill(-1.0);
    spc_variable_selection(0, spc_variables.neqspc, values, 0, cell, mode, 0);
    for (int s = 1; s <= 3; ++s) {
      for (int j = 1; j <= nph; ++j) EXPECT_EQ(ins(s, j), tagged(s, j, cell)) << mode;
    }
  }
}

TEST(SpcVariableSelection, SequentialSystemTouchesOnlyItsSpecies) {
  size_species({{3, {0, 0, 1, 0}, 0}, {1, {1, 0, 0, 1}, 1}});
  fill_tagged();
  const int cell = 4;
  const std::vector<double> values = {0.7, 0.9};
  auto& ins = spc_variables.x_spc_ins;
  ins.fill(-1.0);

  spc_variable_selection(2, 2, values, 0, cell, 'R', 1);
  EXPECT_EQ(ins(2, 1), 0.7);
  EXPECT_EQ(ins(2, 4), 0.9);
  EXPECT_EQ(ins(1, 3), -1.0);

  spc_variable_selection(2, 2, values, 0, cell, 'N', 1);
  EXPECT_EQ(ins(2, 1), tagged(2, 1, cell));
  EXPECT_EQ(ins(2, 4), tagged(2, 4, cell));
  EXPECT_EQ(ins(2, 2), -1.0);

  ins.fill(-1.0);
  spc_variable_selection(2, 2, values, 0, cell, 'W', 1);
  for (double v : ins) EXPECT_EQ(v, -1.0);
}

}  // namespace
}  // namespace fimres
