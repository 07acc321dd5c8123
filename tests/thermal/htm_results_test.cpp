// The thermal state a run starts from and the one it writes: the initial
// conditions (enthalpies of the "ISTH" flash, the surroundings' temperature
// from initial_Tob or each block's own), the restart block written and read
// back equal (the energy unknown, and with heat loss on the five records of
// the heat-loss state), and the report files of "TENTH", "PHENTH" and
// "HEATLOSS" with the unit count they advance.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../compositional/pr_fluid.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/restart_record.hpp"
#include "core/sha_variables.hpp"
#include "output/print_data.hpp"
#include "thermal/htm_initial_conditions.hpp"
#include "thermal/htm_steam_table.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_unknowns.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;

// Propane and water; cells 1..4, the active blocks in cells 2, 3 and 4,
// each holding 50000 mol/m3 of water at 100 bar, 350, 360 and 370 K.
void set_blocks(const char* form) {
  pr_fluid::set_up({pr_fluid::propane});
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  for (auto* a : {&cmp.cp1, &cmp.cp2, &cmp.cp3, &cmp.cp4, &cmp.cp5}) a->allocate(1, 2);
  sha.npvt.allocate(1);
  sha.npvt(1) = 2;
  sha.vpr.allocate(1, 2);
  sha.vbw.allocate(1, 2);
  sha.vpr(1, 1) = 1.0;
  sha.vpr(1, 2) = 300.0;
  sha.vbw = 1.0;
  sha.dwsc.allocate(1);
  sha.dwsc(1) = 1000.0;
  sha.model_form = fixed_text(form, 20);
  sha.nf = 4;
  sha.nb = 3;
  sha.idv.allocate(3);
  for (int b = 1; b <= 3; ++b) sha.idv(b) = b + 1;
  sha.funit.allocate(4);
  sha.funit = 1;
  sha.mol_rock.allocate(4);
  sha.rock_mol_den = 40000.0;
  cmp.n_faces = 6;
  cmp.mol_i_n.allocate(2, 4);
  cmp.press_phase_n.allocate(3, 4);
  cmp.phase_mol_den_n.allocate(4, 4);
  cmp.temperature_n.allocate(4);
  cmp.temperature_k.allocate(4);
  cmp.z_comp.allocate(2);
  cmp.phase_frac.allocate(3);
  cmp.zj_comp.allocate(3);
  for (int c = 2; c <= 4; ++c) {
    cmp.mol_i_n(2, c) = 50000.0;
    cmp.press_phase_n(1, c) = 100.0;
    cmp.phase_mol_den_n(3, c) = 55000.0;
    cmp.temperature_n(c) = 340.0 + 10.0 * (c - 1);
  }
  htm.active_thermal = 1;
  htm_dim_variables();
  htm.phase_enthalpy.allocate(3);
  htm.heat_cap_r.allocate(1);
  htm.heat_cap_r = 2.4e6;
}

TEST(HtmInitialConditions, EnthalpiesAndSurroundings) {
  for (const double initial_tob : {0.0, 320.0}) {
    set_blocks("ISH");
    auto& htm = htm_variables;
    const auto& cmp = cmp_variables;
    htm.initial_tob = initial_tob;
    htm.ob_lossing_n.fill(1);  // nothing survives from before
    htm.ob_p_n.fill(5.0);
    htm_initial_conditions();
    for (int c = 2; c <= 4; ++c) {
      // A block of water: saturated liquid at its temperature (steam table).
      double hl = 0.0, hv = 0.0, hmix = 0.0;
      htm_water_enthalpy('T', cmp.temperature_n(c), 0.0, 0.0, hl, hv, hmix);
      EXPECT_NEAR(htm.total_molar_enth_n(c), hl, 1e-9 * hl) << c;
      EXPECT_NEAR(htm.mol_ph_h_n(3, c), hl, 1e-9 * hl) << c;
      EXPECT_NEAR(htm.total_h_n(c), 50000.0 * hl, 1e-9 * 50000.0 * hl) << c;
      EXPECT_EQ(htm.total_h_k(c), htm.total_h_n(c)) << c;
      EXPECT_NEAR(htm.mol_ph_u_n(3, c), hl - 1e5 * 100.0 / 55000.0, 1e-6) << c;
      EXPECT_NEAR(htm.mol_ph_u_n(4, c), 2.4e6 * cmp.temperature_n(c) / 40000.0, 1e-9) << c;
      EXPECT_EQ(htm.ob_temperature_ini(c), initial_tob != 0.0 ? initial_tob : cmp.temperature_n(c));
      EXPECT_EQ(htm.ob_lossing_n(c), 0);
      EXPECT_EQ(htm.ob_lossing_k(c), 0);
      EXPECT_EQ(htm.ob_p_n(c), 0.0);
    }
  }
}

// The state the restart block carries, distinct per cell.
void fill_state() {
  auto& htm = htm_variables;
  auto& cmp = cmp_variables;
  for (int c = 2; c <= 4; ++c) {
    cmp.temperature_k(c) = 400.0 + c + 1.0 / 3.0;
    htm.total_h_k(c) = 1.0e9 * c + 1.0 / 7.0;
    htm.ob_lossing_k(c) = c % 2;
    htm.ob_p_k(c) = -12.5 * c;
    htm.ob_q_k(c) = 3.25 * c;
    htm.ob_starttime(c) = 86400.0 * c;
    htm.ob_temperature_ini(c) = 300.0 + c;
  }
}

// Writes the restart block, clears the state and reads the block back.
int round_trip() {
  auto& htm = htm_variables;
  auto& cmp = cmp_variables;
  std::ostringstream out;
  sha_variables.numimp = 0;
  htm_print_restart(out);
  const std::string text = out.str();
  for (auto* a : {&cmp.temperature_n, &cmp.temperature_k, &htm.total_h_n, &htm.total_h_k,
                  &htm.ob_p_n, &htm.ob_p_k, &htm.ob_q_n, &htm.ob_q_k, &htm.ob_temperature_ini}) {
    a->fill(0.0);
  }
  htm.ob_starttime.fill(-1.0);
  htm.ob_lossing_n.fill(7);
  htm.ob_lossing_k.fill(7);
  std::istringstream in(text);
  RestartUnit unit(in, "Restart.rst");
  sha_variables.numimp = 0;
  htm_restart_data(unit);
  htm_restart_heat_loss(unit);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(HtmRestart, BlockWrittenIsReadBackEqual) {
  struct Case {
    const char* form;
    int heat_losses;
    int records;
  };
  const Case cases[] = {{"ISTH", 1, 6}, {"ISH", 1, 6}, {"ISTH", 0, 1}};
  for (const auto& c : cases) {
    set_blocks(c.form);
    auto& htm = htm_variables;
    auto& cmp = cmp_variables;
    htm.heat_losses = c.heat_losses;
    fill_state();
    EXPECT_EQ(round_trip(), c.records) << c.form << c.heat_losses;
    for (int cell = 2; cell <= 4; ++cell) {
      if (keyword_is(c.form, "ISTH")) {
        EXPECT_EQ(cmp.temperature_n(cell), 400.0 + cell + 1.0 / 3.0);
        EXPECT_EQ(cmp.temperature_k(cell), cmp.temperature_n(cell));
      } else {
        EXPECT_EQ(htm.total_h_n(cell), 1.0e9 * cell + 1.0 / 7.0);
        EXPECT_EQ(htm.total_h_k(cell), htm.total_h_n(cell));
      }
      if (c.heat_losses != 0) {
        EXPECT_EQ(htm.ob_lossing_n(cell), cell % 2);
        EXPECT_EQ(htm.ob_lossing_k(cell), cell % 2);
        EXPECT_EQ(htm.ob_p_n(cell), -12.5 * cell);
        EXPECT_EQ(htm.ob_p_k(cell), -12.5 * cell);
        EXPECT_EQ(htm.ob_q_n(cell), 3.25 * cell);
        EXPECT_EQ(htm.ob_starttime(cell), 86400.0 * cell);
        EXPECT_EQ(htm.ob_temperature_ini(cell), 300.0 + cell);
      } else {
        // Without the state in the file the loss starts afresh from the
        // restart temperatures.
        EXPECT_EQ(htm.ob_lossing_n(cell), 0);
        EXPECT_EQ(htm.ob_starttime(cell), 0.0);
        EXPECT_EQ(htm.ob_temperature_ini(cell), cmp.temperature_n(cell));
      }
    }
    // The steam table is built on this path too, for the first flash.
    EXPECT_EQ(htm.h_f.size(1), steam_table_rows);
  }
}

TEST(HtmResults, ReportFilesAndTheirUnits) {
  const fs::path folder = fs::temp_directory_path() / ("htm_results_" + std::to_string(getpid()));
  fs::create_directories(folder / "Data/Results");
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  set_blocks("ISTH");
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  sha.simulation_output = "    ";
  sha.time = 86400.0 * 2.0;
  sha.timeconv = 86400.0;
  htm.enthconv = 2.0;
  htm.energyconv = 4.0;
  cmp.ph_name.allocate(4);
  cmp.ph_name(1) = "OIL";
  cmp.ph_name(2) = "GAS";
  cmp.ph_name(3) = "WAT";
  cmp.ph_name(4) = "ROCK";
  for (int c = 2; c <= 4; ++c) {
    htm.total_molar_enth_k(c) = 1000.0 * c;
    for (int p = 1; p <= 3; ++p) htm.mol_ph_h_k(p, c) = 100.0 * p + c;
    htm.heat_loss_ob_k(c) = -2.0 * c;  // W
  }
  const char* names[] = {"TENTH", "PHENTHOIL", "PHENTHGAS", "PHENTHWAT", "HEATLOSS"};
  for (const char* name : names)
    std::ofstream("Data/Results/" + std::string(name) + ".txt") << "head\n";

  struct Case {
    std::vector<std::string> keys;
    int files;
  };
  const Case cases[] = {{{"PRES", "SAT"}, 0}, {{"TENTH", "PRES", "PHENTH", "HEATLOSS"}, 5}};
  for (const auto& c : cases) {
    sha.noutr = static_cast<int>(c.keys.size());
    sha.voutres.allocate(sha.noutr);
    for (int n = 1; n <= sha.noutr; ++n) sha.voutres(n) = fixed_text(c.keys[n - 1], 10);
    std::ostringstream output;
    int unit = 10;
    htm_print_reservoir(output, unit);
    EXPECT_EQ(unit, 10 + c.files);
    const std::string written = output.str();
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), c.files);
  }
  // HEATLOSS: W x timeconv / energyconv at the time in days; PHENTHGAS the
  // gas enthalpies / enthconv.
  auto last_line = [](const std::string& name) {
    std::ifstream in("Data/Results/" + name + ".txt");
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return last;
  };
  std::istringstream loss(last_line("HEATLOSS"));
  std::istringstream gas(last_line("PHENTHGAS"));
  double t = 0.0, v = 0.0;
  loss >> t;
  EXPECT_EQ(t, 2.0);
  for (int c = 2; c <= 4; ++c) {
    loss >> v;
    EXPECT_DOUBLE_EQ(v, -2.0 * c * 86400.0 / 4.0);
  }
  gas >> t;
  for (int c = 2; c <= 4; ++c) {
    gas >> v;
    EXPECT_DOUBLE_EQ(v, (200.0 + c) / 2.0);
  }
  fs::current_path(previous);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace fimres
