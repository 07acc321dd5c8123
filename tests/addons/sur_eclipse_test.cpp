// The surfactant's part of the ECLIPSE-format export, through the add-on
// switchboard: with the model switched on by the test, the restart file
// carries its four solution arrays and the summary its block and well
// vectors, which opm-common's readers (python3-opm-common through
// /usr/bin/python3, tests/output/eclipse_reader_check.py) find under their
// names with the values of the state; the switchboard's result-file step
// makes the surfactant's files. With the model off the export is unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../output/output_test_support.hpp"
#include "../reset_all_state.hpp"
#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "addons/sur_variables.hpp"
#include "blackoil/bom_dim_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/eclipse/eclipse_export.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"

namespace fimres {
namespace {

using nlohmann::json;
using output_test::TempFolder;
using output_test::opm_available;
using output_test::read_with_opm;
namespace fs = std::filesystem;

constexpr double day_s = 86400.0;
constexpr double bbl = 0.15898723900318146;  // m3 per bbl (FIELD qlscconv)



Array<std::string, 1> texts(std::initializer_list<const char*> v) {
  Array<std::string, 1> a(static_cast<int>(v.size()));
  int n = 0;
  for (const char* s : v) a(++n) = fixed_text(s, 10);
  return a;
}

Array<int, 1> ints(std::initializer_list<int> v) {
  Array<int, 1> a(static_cast<int>(v.size()));
  int n = 0;
  for (const int x : v) a(++n) = x;
  return a;
}

// A 3 x 1 x 2 FIELD grid, one producer perforated in block (1, 1, 1), the
// black-oil state sized and, with `surfactant`, the surfactant switched on
// through the switchboard's sizing with reservoir names "XSO", "RADEF",
// "XSM" and well names "QSO", "CMRATE", "QSWAC".
void set_up(bool surfactant) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  output_test::make_padded_grid(3, 1, 2);
  sha.meshtype = "CART";
  sha.workunits = "FIELD";
  sha.flowmodel = "BOM";
  sha.lengconv = sha.lengconvy = 0.30480000376701355;
  sha.presconv = 14.50377368927002;
  sha.timeconv = day_s;
  sha.qlscconv = bbl;
  sha.qgscconv = sha.fvfgconv = sha.gorconv = sha.ogrconv = sha.viscconv = sha.kabsconv =
      sha.densconv = 1.0;
  sha.ldx = Array<double, 1>(sha.ni);
  sha.ldy = Array<double, 1>(sha.nj);
  sha.ldz = Array<double, 1>(sha.nk);
  sha.ldx.fill(100.0 * sha.lengconv);
  sha.ldy.fill(100.0 * sha.lengconv);
  sha.ldz.fill(10.0 * sha.lengconv);
  auto& depth = eclipse_translator_variables.depth_first_layer;
  depth = Array<double, 2>(2 * sha.nx, 2 * sha.ny);
  depth.fill(5000.0);
  sha.idv = Array<int, 1>(sha.nb);
  int b = 0;
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int i = 2; i <= sha.ni - 1; ++i) sha.idv(++b) = sha.idm(i, 2, k);
  }
  sha.yr = 2024;
  sha.mon = 3;
  sha.day = 7;
  sha.nwells = 1;
  sha.ntime = 1;
  sha.vtime = Array<double, 1>(1);
  sha.andt = ints({1});
  sha.bndt = ints({1});
  sha.nwsop = 1;
  sha.vwell = ints({1});
  sha.vtypew = texts({"PRODUCER"});
  sha.vinjf = texts({"OIL"});
  sha.vwsop = texts({"BHFP"});
  sha.vnbpw = ints({1});
  sha.viw = ints({2});
  sha.vjw = ints({2});
  sha.vkw = ints({2});
  sha.noutw = 1;
  sha.voutwell = texts({"BHFP"});
  cmp_variables.n_faces = 6;
  bom_dim_variables();

  auto& com = com_variables;
  com.active_com = 1;
  com.active_sur = surfactant ? 1 : 0;
  com_dim_variables();
  if (!surfactant) return;
  auto& sur = sur_variables;
  sur.surnoutr = 3;
  sur.suroutres = texts({"XSO", "RADEF", "XSM"});
  sur.surnoutw = 3;
  sur.suroutwell = texts({"QSO", "CMRATE", "QSWAC"});
  sur.spegravmic = 1.0;
}

// The state of report r: cell c holds concentrations that name it.
void state_at(int r) {
  auto& bo = bom_variables;
  auto& sur = sur_variables;
  for (int c = 1; c <= sha_variables.nf; ++c) {
    bo.pok(c) = 200.0 + r;
    bo.swk(c) = 0.3;
    bo.sok(c) = 0.7;
    bo.bok(c) = 0.9;
    bo.bgk(c) = 0.5;
    bo.bwk(c) = 1.0;
    if (com_variables.active_sur == 0) continue;
    sur.xsok(c) = 0.001 * c + r * 1e-4;
    sur.xsgk(c) = 0.0005 * c;
    sur.xswk(c) = 0.0002 * c;
    sur.xsmk(c) = 0.01 * c + r;
  }
  if (com_variables.active_sur == 0) return;
  sur.qso(1) = 2.0 * (r + 1) / day_s;  // kg/s
  sur.qswac(1) = 3000.0 * r;           // kg
}

void run_export() {
  auto& sha = sha_variables;
  sha.time = 0.0;
  state_at(0);
  eclipse_initial_files();
  eclipse_restart_step();
  sha.time = 30.0 * day_s;
  state_at(1);
  eclipse_print_results();
}

TEST(SurfactantEclipse, SolutionArraysAndSummaryVectorsReadByOpm) {
  if (!opm_available()) GTEST_SKIP() << "python3-opm-common is not installed";
  TempFolder folder("sur_ecl");
  fs::create_directories("Data/Results");
  set_up(true);
  EXPECT_EQ(com_variables.neqcom, 4);
  run_export();
  const auto& sha = sha_variables;
  const auto& ecl = eclipse_translator_variables;
  // 1 time value, 1 well x (BHFP, QSO, QSWAC), 6 blocks x (25 + 3).
  EXPECT_EQ(static_cast<int>(ecl.params.size()), 1 + 3 + 6 * 28);
  EXPECT_EQ(ecl.eclipse_summary_variable, static_cast<int>(ecl.params.size()) + 1)
      << "every position of the summary vector is filled, none beyond";

  const json rst = read_with_opm("erst", "Data/Results/OUTPUT.UNRST");
  ASSERT_FALSE(rst.contains("error")) << rst["error"];
  const json smry = read_with_opm("esmry", "Data/Results/OUTPUT.SMSPEC");
  ASSERT_FALSE(smry.contains("error")) << smry["error"];
  const json& v = smry["vectors"];
  EXPECT_EQ(v.size(), 1u + 3u + 6u * 28u);

  for (int r = 0; r <= 1; ++r) {
    state_at(r);
    const auto& sur = sur_variables;
    const json& step = rst["steps"][std::to_string(r + 1)];
    int b = 0;
    for (int k = 2; k <= sha.nk - 1; ++k) {
      for (int i = 2; i <= sha.ni - 1; ++i, ++b) {
        const int c = sha.idm(i, 2, k);
        EXPECT_FLOAT_EQ(step["XSO"][b].get<float>(), static_cast<float>(sur.xsok(c) * 0.9 * 1000));
        EXPECT_FLOAT_EQ(step["XSG"][b].get<float>(), static_cast<float>(sur.xsgk(c) * 0.5 * 1000));
        EXPECT_FLOAT_EQ(step["XSW"][b].get<float>(), static_cast<float>(sur.xswk(c) * 1000));
        EXPECT_FLOAT_EQ(step["XSM"][b].get<float>(), static_cast<float>(sur.xsmk(c)));
        const std::string at = ":" + std::to_string(i - 1) + ",1," + std::to_string(k - 1);
        EXPECT_FLOAT_EQ(v["BXSO" + at][r].get<float>(), static_cast<float>(sur.xsok(c) * 900))
            << at;
        EXPECT_FLOAT_EQ(v["BXSM" + at][r].get<float>(), static_cast<float>(sur.xsmk(c))) << at;
        // A name that has no block value keeps its place at zero.
        EXPECT_EQ(v["BRADEF" + at][r], 0.0) << at;
        // The black-oil vectors keep theirs.
        EXPECT_FLOAT_EQ(v["BPO" + at][r].get<float>(),
                        static_cast<float>((200.0 + r) * sha.presconv));
      }
    }
    // Surfactant volumes at 1000 kg/m3, in stb/d and stb.
    EXPECT_FLOAT_EQ(v["WQSO:WELL1"][r].get<float>(),
                    static_cast<float>(sur.qso(1) / 1000.0 * day_s / bbl));
    EXPECT_FLOAT_EQ(v["WQSWAC:WELL1"][r].get<float>(),
                    static_cast<float>(sur.qswac(1) / 1000.0 / bbl));
  }
  EXPECT_FALSE(v.contains("WCMRATE:WELL1")) << "no well value, no vector";
}

// The model off: no add-on rows, vectors or files; the switchboard's
// result-file step makes the surfactant's files only with the model on.
TEST(SurfactantEclipse, SwitchedOffAddsNothingAndResultFilesFollowTheSwitch) {
  TempFolder folder("sur_ecl_off");
  fs::create_directories("Data/Results");
  set_up(false);
  run_export();
  const auto& ecl = eclipse_translator_variables;
  EXPECT_EQ(ecl.eclipse_outputs.size(1), 4);
  EXPECT_EQ(static_cast<int>(ecl.params.size()), 1 + 1 + 6 * 25);
  EXPECT_TRUE(com_eclipse_block_vectors().empty());

  std::vector<std::ofstream> wells(1);
  wells[0].open("Data/Results/Well_1.txt");
  int unit = 7;
  com_output_files(unit, std::span<std::ofstream>(wells));
  EXPECT_EQ(unit, 7);
  EXPECT_FALSE(fs::exists("Data/Results/XSO.dat"));

  set_up(true);
  com_output_files(unit, std::span<std::ofstream>(wells));
  wells[0].close();
  EXPECT_EQ(unit, 10) << "one unit per reservoir name";
  EXPECT_TRUE(fs::exists("Data/Results/XSO.dat"));
  EXPECT_TRUE(fs::exists("Data/Results/RADEF.dat"));
  // "CMRATE" is no surfactant well value: no column, so no head.
  EXPECT_EQ(output_test::read_text("Data/Results/Well_1.txt"), "QSO       \tQSWAC     \t");
}

}  // namespace
}  // namespace fimres
