// The restart file: its frame (time, layout tag, model blocks, closing blank
// line), read back through the driver's restart reader with the tag checked
// against the case.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/restart_reading.hpp"
#include "output/output_files.hpp"
#include "output_fixture.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;
using namespace output_fixture;

// A state whose values need all 16 digits of the record.
void awkward_state() {
  auto& cmp = cmp_variables;
  for (int c = 1; c <= sha_variables.nf; ++c) {
    cmp.press_phase_k(1, c) = 200.0 + c / 3.0;
    for (int i = 1; i <= 3; ++i) cmp.mol_i_k(i, c) = 1000.0 * i / 7.0 + c * 1e-9;
    cmp.temperature_k(c) = 300.0 + std::sqrt(static_cast<double>(c));
  }
  sha_variables.time = 86400.0 * 10.0 / 3.0;
}

void expect_close(double read, double written) {
  EXPECT_LE(std::abs(read - written), 1e-15 * std::abs(written)) << read << " vs " << written;
}

const std::string fixture_tag =
    " fimres-restart flowmodel=CMP eosmodel=PENGROBINSON nb=5 ncomp=3 thermal=0 heatloss=0 "
    "addons=0 species=0 phases=3";

TEST(RestartOutput, CompositionalFileFrame) {
  WorkDir dir;
  set_up();
  awkward_state();
  print_restart();
  const auto lines = read_lines("Data/Results/Restart.rst");
  ASSERT_EQ(lines.size(), 2u + 5u + 1u);  // time, tag, nnoc + 3 records, blank line
  EXPECT_EQ(lines[0], "   288000.00000000000     ");
  EXPECT_EQ(lines[1], fixture_tag);
  for (std::size_t n = 2; n < 7; ++n) EXPECT_EQ(lines[n].size(), 5u * 25u);
  EXPECT_EQ(lines[7], " ");
  EXPECT_EQ(sha_variables.un, 1003);
  EXPECT_EQ(sha_variables.numimp, 0);
}

TEST(RestartOutput, WrittenFileIsReadBackWithItsTagChecked) {
  WorkDir dir;
  set_up();
  awkward_state();
  print_restart();
  const auto written = cmp_variables;
  const double written_time = sha_variables.time;

  fs::create_directories("Data/Input");
  fs::copy_file("Data/Results/Restart.rst", "Data/Input/Restart.rst");
  sha_variables.restart = "YES";
  sha_variables.time = 0.0;
  // The tag agrees with the case: no stop, the compositional sizing.
  EXPECT_EQ(restart_sizing(), BlackOilSizing::pseudo_compositional);

  // The compositional record read with the driver's reader.
  Array<double, 1> pressure(60), temperature(60);
  std::vector<Array<double, 1>> moles(3, Array<double, 1>(60));
  models().cmp.restart_data = [&](RestartUnit& unit) {
    read_restart(unit, pressure);
    for (auto& m : moles) read_restart(unit, m);
    read_restart(unit, temperature);
  };
  restart_data();
  models() = ModelSteps{};

  expect_close(sha_variables.time, written_time);
  for (int b = 1; b <= sha_variables.nb; ++b) {
    const int c = sha_variables.idv(b);
    expect_close(pressure(c), written.press_phase_k(1, c));
    for (int i = 1; i <= 3; ++i) expect_close(moles[i - 1](c), written.mol_i_k(i, c));
    expect_close(temperature(c), written.temperature_k(c));
  }
}

TEST(RestartOutput, TagThatDoesNotFitTheCaseStopsTheResumedRun) {
  WorkDir dir;
  set_up();
  print_restart();
  fs::create_directories("Data/Input");
  fs::copy_file("Data/Results/Restart.rst", "Data/Input/Restart.rst");
  sha_variables.restart = "YES";
  cmp_variables.n_phases = 4;
  try {
    restart_sizing();
    FAIL() << "no stop";
  } catch (const RunStopped& stop) {
    EXPECT_NE(std::string(stop.what()).find("phases=3"), std::string::npos) << stop.what();
  }
}

struct TagCase {
  const char* name;
  std::function<void()> change;
  std::string tag;
};

class RestartTags : public testing::TestWithParam<TagCase> {};

TEST_P(RestartTags, DescribeTheWritingRun) {
  set_up();
  GetParam().change();
  EXPECT_EQ(restart_layout_tag(), GetParam().tag);
  const RestartTag parsed = parse_restart_tag(restart_layout_tag());
  EXPECT_TRUE(parsed.tagged);
  EXPECT_EQ(parsed.nb, sha_variables.nb);
  reset_state();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RestartTags,
    testing::Values(
        TagCase{"compositional", [] {}, fixture_tag},
        TagCase{"pseudo_compositional", [] { cmp_variables.eosmodel = fixed_text("PCMP", 20); },
                " fimres-restart flowmodel=CMP eosmodel=PCMP nb=5 ncomp=3 thermal=0 heatloss=0 "
                "addons=0 species=0 phases=3"},
        TagCase{"black_oil",
                [] {
                  sha_variables.flowmodel = "BOM";
                  cmp_variables.nnoc = 0;
                },
                " fimres-restart flowmodel=BOM eosmodel=NONE nb=5 ncomp=3 thermal=0 heatloss=0 "
                "addons=0 species=0 phases=3"},
        TagCase{"thermal_heat_loss_addons_species",
                [] {
                  htm_variables.active_thermal = 1;
                  htm_step_variables.heat_losses = 1;
                  com_variables.active_com = 1;
                  spc_variables.active_spc = 1;
                  numerical_control.n_spc = 2;
                },
                " fimres-restart flowmodel=CMP eosmodel=PENGROBINSON nb=5 ncomp=3 thermal=1 "
                "heatloss=1 addons=1 species=2 phases=3"},
        TagCase{"heat_loss_without_thermal", [] { htm_step_variables.heat_losses = 1; },
                fixture_tag}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RestartOutput, OtherFlowModelWritesOnlyTheFrame) {
  WorkDir dir;
  set_up();
  sha_variables.flowmodel = "XYZ";
  print_restart();
  const auto lines = read_lines("Data/Results/Restart.rst");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], " ");
}

TEST(RestartOutput, TwoCallsWithoutAStepWriteTheSameFile) {
  WorkDir dir;
  set_up();
  awkward_state();
  print_restart();
  const std::string first = read_file("Data/Results/Restart.rst");
  print_restart();
  EXPECT_EQ(read_file("Data/Results/Restart.rst"), first);
}

}  // namespace
}  // namespace fimres
