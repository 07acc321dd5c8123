// The compositional restart record: nnoc + 4 block-array records (the state
// and the wellbore heads it was solved with) written from level k and read
// back into levels n and k, exactly, with the equation-of-state data
// prepared as the initial conditions would have.
#include "compositional/cmp_restart.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_variables.hpp"
#include "pr_fluid.hpp"

namespace fimres {
namespace {

// Methane and propane (nnoc = 2) on four cells, blocks in cells 4 and 2.
void set_up_state() {
  pr_fluid::set_up({pr_fluid::methane, pr_fluid::propane});
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  sha.nf = 4;
  sha.nb = 2;
  sha.idv.allocate(2);
  sha.idv(1) = 4;
  sha.idv(2) = 2;
  for (auto* a : {&cmp.press_phase_k, &cmp.press_phase_n}) a->allocate(3, 4);
  for (auto* a : {&cmp.mol_i_k, &cmp.mol_i_n}) a->allocate(3, 4);
  for (auto* a : {&cmp.temperature_k, &cmp.temperature_n}) a->allocate(4);
  for (int c = 1; c <= 4; ++c) {
    cmp.press_phase_k(1, c) = 100.0 + c / 3.0;                          // bar
    for (int i = 1; i <= 3; ++i) cmp.mol_i_k(i, c) = 5000.0 / (i + c);  // mol/m3
    cmp.temperature_k(c) = 350.0 + std::sqrt(static_cast<double>(c));   // K
  }
  bom_variables.hwk.allocate(4);
  bom_variables.hwk(4) = 1.0 / 7.0;  // bar, a perforated block
}

TEST(CmpRestart, BlockIsNnocPlusFourRecordsInBlockOrder) {
  set_up_state();
  std::ostringstream out;
  cmp_print_restart(out);
  std::istringstream in(out.str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u);  // pressure, two hydrocarbons, water, temperature, heads
  // Cell 4 first (idv order), in bar, unconverted, 17 significant digits
  // ("ES24.16E3" after one blank: the same 25 columns as the field tables').
  EXPECT_EQ(lines[0], "  1.0133333333333333E+002  1.0066666666666667E+002");
  EXPECT_EQ(lines[3], "  7.1428571428571433E+002  1.0000000000000000E+003");  // water
  EXPECT_EQ(lines[5], "  1.4285714285714285E-001  0.0000000000000000E+000");  // heads
  bom_variables.hwk.deallocate();
}

TEST(CmpRestart, WrittenStateIsRestoredAtLevelsNAndK) {
  set_up_state();
  std::ostringstream out;
  cmp_print_restart(out);
  const cmp_variables_t written = cmp_variables;

  // A fresh start: the level values forgotten, the equation-of-state data
  // not yet prepared.
  auto& cmp = cmp_variables;
  const Array<double, 2> lambda = eos_variables.lambda;
  for (auto* a : {&cmp.press_phase_k, &cmp.press_phase_n, &cmp.mol_i_k, &cmp.mol_i_n}) *a = -1.0;
  cmp.temperature_k = -1.0;
  cmp.temperature_n = -1.0;
  eos_variables.lambda.deallocate();
  eos_variables.bp.deallocate();
  eos_variables.aa_factor.deallocate();
  flash_variables::state = {};

  bom_variables.hwk = -1.0;
  std::istringstream in(out.str());
  RestartUnit unit(in, "record");
  unit.layout = restart_file_layout;
  sha_variables.numimp = 0;
  cmp_restart_data(unit);

  // Every value reads back to the same double.
  auto same = [](double read, double was) { EXPECT_EQ(read, was); };
  for (int b = 1; b <= 2; ++b) {
    const int c = sha_variables.idv(b);
    same(cmp.press_phase_n(1, c), written.press_phase_k(1, c));
    same(cmp.press_phase_k(1, c), written.press_phase_k(1, c));
    for (int i = 1; i <= 3; ++i) {
      same(cmp.mol_i_n(i, c), written.mol_i_k(i, c));
      same(cmp.mol_i_k(i, c), written.mol_i_k(i, c));
    }
    same(cmp.temperature_n(c), written.temperature_k(c));
    same(cmp.temperature_k(c), written.temperature_k(c));
  }
  same(bom_variables.hwk(4), 1.0 / 7.0);
  bom_variables.hwk.deallocate();
  // Cells that are not active blocks keep what they had, at both levels.
  EXPECT_EQ(cmp.press_phase_n(1, 1), -1.0);
  EXPECT_EQ(cmp.press_phase_k(1, 3), -1.0);
  // The equation-of-state data are prepared again.
  ASSERT_TRUE(eos_variables.lambda.allocated());
  EXPECT_EQ(eos_variables.lambda(1, 2), lambda(1, 2));
}

}  // namespace
}  // namespace fimres
