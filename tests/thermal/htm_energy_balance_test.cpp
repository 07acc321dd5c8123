// The energy balance of a step: its table, line for line, for both labels in
// "FIELD" and "SI"; the edges that print nothing (exactly 5 %, exactly 1 J);
// the sign of the change against the sources (a change opposite to what
// entered is an error of 200 %, not 0); wells counted in or out by the sign
// of the block's net molar rate; heat loss and reaction heat by their own.
#include "thermal/htm_energy_balance.hpp"

#include <gtest/gtest.h>

#include <string>

#include "../reset_all_state.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_unknowns.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

// Two blocks of 1 m3 without rock; each holds one mole of water whose
// internal energy is the block's energy in J. dt 100 s.
void set_blocks(const char* units) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  sha.nf = 2;
  sha.nb = 2;
  sha.idv.allocate(2);
  sha.idv(1) = 1;
  sha.idv(2) = 2;
  sha.vb.allocate(2);
  sha.vb = 1.0;
  sha.mol_rock.allocate(2);
  sha.dt = 100.0;
  sha.workunits = fixed_text(units, 20);
  cmp.numfluidphases = 3;
  cmp.n_phases = 4;
  cmp.n_faces = 6;
  cmp.phase_mol_k.allocate(4, 2);
  cmp.phase_mol_n.allocate(4, 2);
  cmp.phase_mol_rate_k.allocate(3, 2);
  for (int c = 1; c <= 2; ++c) {
    cmp.phase_mol_k(3, c) = 1.0;
    cmp.phase_mol_n(3, c) = 1.0;
  }
  htm.active_thermal = 1;
  htm_dim_variables();
  const bool field = keyword_is(units, "FIELD");
  htm.energyconv = field ? 1055.06005859375 : 1.0;
}

// Energy at the start (E0) and end (E1) of the step, in J.
void set_energy(double e0, double e1) {
  auto& htm = htm_variables;
  htm.mol_ph_u_n(3, 1) = e0;
  htm.mol_ph_u_k(3, 1) = e1;
}

// Block 1 takes `injected` W through its perforation, block 2 loses
// `lost` W to the surroundings.
void set_flows(double injected, double lost) {
  auto& htm = htm_variables;
  cmp_variables.phase_mol_rate_k(3, 1) = 1.0;
  htm.phase_enthalpy_rate_k(3, 1) = injected;
  htm.heat_loss_ob_k(2) = lost;
}

std::string printed() {
  testing::internal::CaptureStdout();
  htm_energy_balance();
  return testing::internal::GetCapturedStdout();
}

// On an accepted step: a warning that says what was missed and that the run
// goes on, then the table.
std::string table(const char* head, const char* units, const std::string& values) {
  const bool percentage = std::string(units).find("[%]") != std::string::npos;
  return std::string(" \n") +
         "     =============================== WARNING ==============================\n \n" +
         "         The accepted step's energy balance misses by more than " +
         (percentage ? "5 %;" : "1 J;") + "\n" +
         "         the step is kept and the run goes on:\n \n" + " " + head + "\n " + units +
         "\n \n" + values + "\n" +
         "     ======================================================================\n";
}

TEST(HtmEnergyBalance, TablesOfBothLabelsAndUnitSystems) {
  const char* percent_head =
      "    ==  ENERGY BALANCE      CUMULA      TOTAL_PRD/INJ      HEAT LOSSES  ==";
  const char* energy_head =
      "    ==  ENERGY BALANCE      CUMULA      SOURCES/SINKS      HEAT LOSSES  ==";
  struct Case {
    const char* units;
    double e0, e1, injected, lost;  // J, J, W, W
    const char* head;
    const char* unit_line;
    const char* values;
  };
  // Percentage: a change of 1.1 MJ (FIELD: 1.1 GJ) against 1.2 in and 0.2
  // lost, |1 - 1.1/1.0| = 10 %. Energy: 5000 J appear in a closed block
  // that held none. The numbers are F10.3 of the hand values in kJ or kBTU.
  const Case cases[] = {
      {"SI", 1.0e6, 2.1e6, 1.2e4, -2.0e3, percent_head,
       "    ==       [%]            [KJ]            [KJ]                [KJ]    ==",
       "           10.000            1100.000      1000.000           -200.000  "},
      {"FIELD", 1.0e9, 2.1e9, 1.2e7, -2.0e6, percent_head,
       "    ==       [%]           [KBTU]           [KBTU]            [KBTU]    ==",
       "           10.000            1042.595       947.813           -189.563  "},
      {"SI", 0.0, 5000.0, 0.0, 0.0, energy_head,
       "    ==       [J]            [KJ]            [KJ]                [KJ]    ==",
       "         5000.000               5.000         0.000              0.000  "},
      {"FIELD", 0.0, 5000.0, 0.0, 0.0, energy_head,
       "    ==       [BTU]           [KBTU]           [KBTU]          [KBTU]    ==",
       "            4.739               0.005         0.000              0.000  "},
  };
  for (const auto& c : cases) {
    set_blocks(c.units);
    set_energy(c.e0, c.e1);
    set_flows(c.injected, c.lost);
    EXPECT_EQ(printed(), table(c.head, c.unit_line, c.values)) << c.units << " " << c.head;
  }
}

TEST(HtmEnergyBalance, ErrorsAndTheirLimits) {
  struct Case {
    double e0, e1, injected, lost;  // J, J, W, W
    double ieb;
    bool prints;
  };
  const Case cases[] = {
      {20.0, 20.0, 0.0, 0.0, 0.0, false},   // closed, nothing changes: 0 %
      {20.0, 21.0, 0.0, 0.0, 0.05, false},  // exactly 5 % of what it held
      {20.0, 21.0001, 0.0, 0.0, 1.0001 / 20.0, true},
      {0.0, 1.0, 0.0, 0.0, 1.0, false},  // exactly 1 J in an empty closed block
      {0.0, 1.001, 0.0, 0.0, 1.001, true},
      {1.0e6, 0.0, 1.0e4, 0.0, 2.0, true},           // 1e6 J in, 1e6 J gone: 200 %
      {1.0e6, 2.0e6, 1.0e4, 0.0, 0.0, false},        // what came in stayed
      {1.0e6, 2.0e6, 1.1e4, -1.0e3, 0.0, false},     // ... less what was lost to the rock
      {1.0e6, 2.0e6 + 0.5, 1.0e4, 0.0, 0.5, false},  // a mismatch below 1 J, in J
  };
  for (const auto& c : cases) {
    set_blocks("SI");
    set_energy(c.e0, c.e1);
    set_flows(c.injected, c.lost);
    const std::string out = printed();
    EXPECT_NEAR(htm_step_energy_balance().error, c.ieb, 1e-9 * c.ieb) << c.e0 << " -> " << c.e1;
    EXPECT_EQ(!out.empty(), c.prints) << c.e0 << " -> " << c.e1 << "\n" << out;
  }
}

TEST(HtmEnergyBalance, SourcesCountedByTheirSign) {
  set_blocks("SI");
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  // Block 1 injects 3000 W, block 2 produces 1000 W but gains 0.5 W from the
  // rock and 2 W/m3 of reaction heat in its 1 m3; a block whose phases flow
  // in and out in balance counts no well energy.
  cmp.phase_mol_rate_k(3, 1) = 2.0;
  htm.phase_enthalpy_rate_k(3, 1) = 3000.0;
  cmp.phase_mol_rate_k(3, 2) = -1.0;
  htm.phase_enthalpy_rate_k(3, 2) = -1000.0;
  htm.heat_loss_ob_k(2) = 0.5;
  htm.htm_rxn_heat_k(2) = 2.0;
  const EnergyBalance b = htm_step_energy_balance();
  EXPECT_NEAR(b.sources, 100.0 * (3000.0 - 1000.0 + 0.5 + 2.0), 1e-9);
  EXPECT_NEAR(b.heat_loss, 100.0 * 0.5, 1e-12);

  cmp.phase_mol_rate_k(1, 2) = 1.0;  // net molar rate of block 2 now 0
  EXPECT_NEAR(htm_step_energy_balance().sources, 100.0 * (3000.0 + 0.5 + 2.0), 1e-9);
}

// The step log's figure (ieb, shown as IEB [%]) is a fraction whatever the
// table's label: an "Energy" error in joules is divided by the larger of
// |dE|, |S| and 1 J. A step that takes in 2.4 GJ and misses by 0.18 J (a
// reaction heating a closed block) is 7.5e-11, not 0.18 read as a fraction.
TEST(HtmEnergyBalance, StepLogFigureIsAFractionForBothLabels) {
  struct Case {
    double e0, e1, injected;  // J, J, W
    double ieb;
  };
  const Case cases[] = {
      {20.0, 21.0, 0.0, 0.05},                                      // "Percentage": as it is
      {1.0e6, 0.0, 1.0e4, 2.0},                                     // "Percentage": 200 %
      {1.0e9, 1.0e9 + 2.4e9 + 0.18, 2.4e7, 0.18 / (2.4e9 + 0.18)},  // "Energy", 0.18 J
      {0.0, 0.5, 0.0, 0.5},                                         // "Energy" below 1 J: over 1 J
      {0.0, 0.0, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    set_blocks("SI");
    set_energy(c.e0, c.e1);
    set_flows(c.injected, 0.0);
    printed();
    EXPECT_NEAR(htm_variables.ieb, c.ieb, 1e-4 * c.ieb) << c.e0 << " -> " << c.e1;
  }
}

}  // namespace
}  // namespace fimres
