// Surfactant results: the per-name field files and the Output file, the well
// columns, the restart records read back by the restart reader, the balance
// of a step and the ECLIPSE-format rows and summary values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../output/output_test_support.hpp"
#include "../test_support.hpp"
#include "core/restart_record.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "sur_fixture.hpp"

namespace fimres {
namespace {

using output_test::TempFolder;
using sur_test::block_cell;
using sur_test::set_up_line;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The numbers of a line of "  ES23.15E3" fields (tabs or blanks between).
std::vector<double> numbers(const std::string& line) {
  std::vector<double> values;
  std::istringstream in(line);
  std::string word;
  while (in >> word) values.push_back(std::strtod(word.c_str(), nullptr));
  return values;
}

void set_names(Array<std::string, 1>& list, int& count, const std::vector<std::string>& names) {
  count = static_cast<int>(names.size());
  list = Array<std::string, 1>(count);
  for (int n = 1; n <= count; ++n) list(n) = fixed_text(names[n - 1], 10);
}

// ---- Field files -------------------------------------------------------

// "XSO", "RADEF", "XSM" on a Cartesian grid: three files made at set-up,
// two written per report (no radii off a radial grid), each value also in
// the Output file. The oil concentration prints per reservoir volume x 1000.
TEST(SurfactantResults, FieldFilesOfACartesianGrid) {
  TempFolder folder("sur");
  std::filesystem::create_directories("Data/Results");
  set_up_line(2);
  auto& sur = sur_variables;
  auto& bom = bom_variables;
  set_names(sur.suroutres, sur.surnoutr, {"XSO", "RADEF", "XSM"});
  sur.xsok(block_cell(1)) = 0.002;
  bom.bok(block_cell(1)) = 0.9;
  sur.xsok(block_cell(2)) = 0.004;
  bom.bok(block_cell(2)) = 0.5;
  sur.xsmk(block_cell(2)) = 3e-6;

  int unit = 3001;
  sur_output_files(unit, {});
  EXPECT_EQ(unit, 3004);
  for (const char* name : {"XSO", "RADEF", "XSM"}) {
    EXPECT_EQ(read_file(std::string("Data/Results/") + name + ".dat"), " \n") << name;
  }

  std::ostringstream output;
  unit = 3001;
  sur_print_reservoir(output, unit);
  EXPECT_EQ(unit, 3003);
  const auto xso = test_support::split_lines(read_file("Data/Results/XSO.dat"));
  ASSERT_EQ(xso.size(), 3u);
  const std::vector<double> values = numbers(xso[1]);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_NEAR(values[0], 1.8, 1e-14);
  EXPECT_NEAR(values[1], 2.0, 1e-14);
  EXPECT_EQ(xso[2], " ");
  EXPECT_EQ(numbers(test_support::split_lines(read_file("Data/Results/XSM.dat"))[1])[1], 3e-6);
  EXPECT_EQ(read_file("Data/Results/RADEF.dat"), " \n");
  const auto out = test_support::split_lines(output.str());
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], xso[1]);
}

// On a radial grid the radii of every interior sector and layer form one
// record, in the work length unit.
TEST(SurfactantResults, RadiiOfARadialGrid) {
  TempFolder folder("sur");
  std::filesystem::create_directories("Data/Results");
  set_up_line(2);
  auto& sha = sha_variables;
  auto& sur = sur_variables;
  sha.meshtype = fixed_text("RADIAL", 20);
  sha.nk = 4;  // two layers of one sector
  sha.ny = 1;
  sha.nz = 2;
  sha.lengconv = 0.3048;  // m per ft
  sur.radef = Array<double, 2>(sha.nj, sha.nk);
  sur.radef(2, 2) = 0.3048 * 5.0;
  sur.radef(2, 3) = 0.3048 * 7.0;
  set_names(sur.suroutres, sur.surnoutr, {"RADEF"});
  int unit = 1;
  sur_output_files(unit, {});
  std::ostringstream output;
  sur_print_reservoir(output, unit);
  EXPECT_EQ(unit, 3);
  const auto lines = test_support::split_lines(read_file("Data/Results/RADEF.dat"));
  ASSERT_EQ(lines.size(), 3u);
  const std::vector<double> radii = numbers(lines[1]);
  ASSERT_EQ(radii.size(), 2u);
  EXPECT_NEAR(radii[0], 5.0, 1e-13);
  EXPECT_NEAR(radii[1], 7.0, 1e-13);
  EXPECT_EQ(output.str(), lines[1] + "\n");
}

// ---- Well columns ------------------------------------------------------

// Each known well name heads a column and prints the well's value; an
// unknown one gets neither, so every value stands under its head. 2000 kg
// with specific gravity 1 in "SI" is 2 m3.
TEST(SurfactantResults, WellColumns) {
  TempFolder folder("sur");
  set_up_line(1, /*nwells=*/2);
  auto& sha = sha_variables;
  auto& sur = sur_variables;
  sha.qlscconv = 1.0;      // m3 per m3
  sha.timeconv = 86400.0;  // s per day
  sur.spegravmic = 1.0;
  set_names(sur.suroutwell, sur.surnoutw, {"QSOAC", "SURPLUS", "QSW"});
  sur.qsoac(2) = 2000.0;      // kg
  sur.qsw(2) = 1e-3 / 86400;  // kg/s: 1e-6 m3 a day

  std::vector<std::ofstream> files;
  files.emplace_back("well.txt");
  int unit = 0;
  sur_output_files(unit, files);
  files[0] << '\n';
  files[0].close();
  EXPECT_EQ(read_file("well.txt"), "QSOAC     \tQSW       \t\n");

  std::ostringstream out;
  sur_print_wells(2, out, "NO");
  const std::vector<double> values = numbers(out.str());
  ASSERT_EQ(values.size(), 2u);
  EXPECT_NEAR(values[0], 2.0, 1e-14);
  EXPECT_NEAR(values[1], 1e-6, 1e-20);
}

// ---- Restart -----------------------------------------------------------

// The four records written at the head of the add-on block come back through
// the restart reader into both levels, equal to 1e-15 relative.
TEST(SurfactantResults, RestartRecordsRoundTrip) {
  set_up_line(3);
  auto& sur = sur_variables;
  Array<double, 1>* level_k[] = {&sur.xsok, &sur.xsgk, &sur.xswk, &sur.xsmk};
  for (int r = 0; r < 4; ++r) {
    for (int b = 1; b <= 3; ++b)
      (*level_k[r])(block_cell(b)) = (r + 1) * 0.123456789012345 / (b + 7.0);
  }
  const sur_variables_t written = sur;

  std::ostringstream file;
  file << "  flow model record\n";
  sur_print_restart(file);
  file << "  foam record\n";
  sur_initial_conditions();  // forget the state

  std::istringstream in(file.str());
  RestartUnit unit(in, "Restart.rst");
  ASSERT_TRUE(restart_record::next_record(unit));  // the flow model's record
  sur_restart_data(unit);
  EXPECT_EQ(unit.record_number, 5);
  const Array<double, 1>* before[] = {&written.xsok, &written.xsgk, &written.xswk, &written.xsmk};
  const Array<double, 1>* level_n[] = {&sur.xson, &sur.xsgn, &sur.xswn, &sur.xsmn};
  for (int r = 0; r < 4; ++r) {
    for (int b = 1; b <= 3; ++b) {
      const double v = (*before[r])(block_cell(b));
      EXPECT_NEAR((*level_n[r])(block_cell(b)), v, 1e-15 * v) << "record " << r + 1;
      EXPECT_EQ((*level_k[r])(block_cell(b)), (*level_n[r])(block_cell(b)));
    }
  }
}

// ---- Balance -----------------------------------------------------------

// One block, a producing perforation and all exchanges at work. The rates
// are set so that each phase's balance closes; then the oil rate is off by
// 0.01, which is reported (with consoleprint "YES" only).
TEST(SurfactantResults, BalanceOfAStep) {
  set_up_line(1);
  auto& sha = sha_variables;
  auto& sur = sur_variables;
  auto& bom = bom_variables;
  bom.fin = bom.fik;
  bom.bon = bom.bok;
  bom.bgn = bom.bgk;
  bom.bwn = bom.bwk;
  bom.son = bom.sok;
  bom.sgn = bom.sgk;
  bom.swn = bom.swk;
  const int c = block_cell(1);
  bom.fik(c) = 0.2;
  bom.fin(c) = 0.19;
  bom.bok(c) = bom.bon(c) = 0.9;
  bom.bgk(c) = bom.bgn(c) = 80.0;
  bom.bwk(c) = bom.bwn(c) = 1.01;
  bom.sok(c) = 0.5;
  bom.son(c) = 0.55;
  bom.sgk(c) = 0.2;
  bom.sgn(c) = 0.15;
  bom.swk(c) = bom.swn(c) = 0.3;
  sur.xsok(c) = 0.4;
  sur.xson(c) = 0.5;
  sur.xsgk(c) = 0.01;
  sur.xsgn(c) = 0.012;
  sur.xswk(c) = 0.7;
  sur.xswn(c) = 0.6;
  sur.dsg_ok(c) = 0.0;
  sur.dsg_wk(c) = 2e-4;
  sur.dso_mk(c) = 3e-4;
  sur.dsw_mk(c) = -1e-4;
  const double v = sur_test::bulk_volume / sha.dt;
  const double oil = v * (0.4 * 0.2 * 0.9 * 0.5 - 0.5 * 0.19 * 0.9 * 0.55);
  const double gas = v * (0.01 * 0.2 * 80.0 * 0.2 - 0.012 * 0.19 * 80.0 * 0.15);
  const double water = v * (0.7 * 0.2 * 1.01 * 0.3 - 0.6 * 0.19 * 1.01 * 0.3);
  sur.qsok(c) = oil + 3e-4;
  sur.qsgk(c) = gas + 2e-4;
  sur.qswk(c) = water - 1e-4 - 2e-4;

  for (const char* console : {"YES", "NOT"}) {
    sha.consoleprint = fixed_text(console, 20);
    test_support::CoutCapture quiet;
    sur_material_balance();
    EXPECT_NEAR(sur.ebmso, 0.0, 1e-15);
    EXPECT_NEAR(sur.ebmsg, 0.0, 1e-15);
    EXPECT_NEAR(sur.ebmsw, 0.0, 1e-15);
    EXPECT_EQ(quiet.text(), "");
  }

  sur.qsok(c) += 0.01;
  {
    sha.consoleprint = fixed_text("NOT", 20);
    test_support::CoutCapture quiet;
    sur_material_balance();
    EXPECT_NEAR(sur.ebmso, 0.01, 1e-15);
    EXPECT_EQ(quiet.text(), "");
  }
  sha.consoleprint = fixed_text("YES", 20);
  test_support::CoutCapture banner;
  sur_material_balance();
  const auto lines = test_support::split_lines(banner.text());
  // On an accepted step: a warning that says the run goes on.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1],
            "     =============================== WARNING ==============================");
  EXPECT_EQ(lines[3], "         The accepted step's surfactant balance misses by more than 1e-3;");
  EXPECT_EQ(lines[4], "         the step is kept and the run goes on:");
  EXPECT_EQ(lines[5].substr(0, 16), "         EBMSO =");
  EXPECT_NEAR(std::strtod(lines[5].substr(16).c_str(), nullptr), 0.01, 1e-12);
}

// ---- ECLIPSE-format export ---------------------------------------------

// Two of three blocks active: four rows per active cell from the next free
// row, in single precision; the summary gives every reservoir name a
// position per cell (unknown names keep theirs unwritten) and only the known
// well names one.
TEST(SurfactantResults, EclipseRowsAndSummary) {
  set_up_line(3, /*nwells=*/1);
  auto& sha = sha_variables;
  auto& sur = sur_variables;
  auto& bom = bom_variables;
  auto& ecl = eclipse_translator_variables;
  sha.lib = Array<int, 3>(sha.ni, sha.nj, sha.nk);
  sha.idm = Array<int, 3>(sha.ni, sha.nj, sha.nk);
  for (int k = 1; k <= sha.nk; ++k)
    for (int j = 1; j <= sha.nj; ++j)
      for (int i = 1; i <= sha.ni; ++i) sha.idm(i, j, k) = sur_test::cell(i, j, k);
  sha.lib(2, 2, 2) = 1;
  sha.lib(4, 2, 2) = 1;  // block 2 (i = 3) inactive
  for (int b = 1; b <= 3; ++b) {
    const int c = block_cell(b);
    sur.xsok(c) = 0.001 * b;
    sur.xsgk(c) = 0.002 * b;
    sur.xswk(c) = 0.003 * b;
    sur.xsmk(c) = 1e-6 * b;
    bom.bok(c) = 0.9;
    bom.bgk(c) = 100.0;
    bom.bwk(c) = 1.0;
  }
  ecl.eclipse_outputs = Array<float, 2>(8, 2);
  ecl.eclipse_outputs_variable = 5;
  sur_eclipse_print();
  EXPECT_EQ(ecl.eclipse_outputs_variable, 9);
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(ecl.eclipse_outputs(r, 1), 0.0F);
  EXPECT_EQ(ecl.eclipse_outputs(5, 1), static_cast<float>(0.001 * 0.9 * 1000.0));
  EXPECT_EQ(ecl.eclipse_outputs(6, 2), static_cast<float>(0.006 * 100.0 * 1000.0));
  EXPECT_EQ(ecl.eclipse_outputs(7, 2), static_cast<float>(0.009 * 1000.0));
  EXPECT_EQ(ecl.eclipse_outputs(8, 2), static_cast<float>(3e-6));

  set_names(sur.suroutres, sur.surnoutr, {"XSM", "RADEF"});
  set_names(sur.suroutwell, sur.surnoutw, {"QSO", "NOTHING", "QSWAC"});
  sha.qlscconv = 1.0;
  sha.timeconv = 1.0;
  sur.spegravmic = 2.0;
  sur.qso(1) = 4000.0;
  sur.qswac(1) = 6000.0;
  ecl.params = Array<float, 1>(8);
  ecl.params.fill(-1.0F);
  ecl.eclipse_summary_variable = 2;
  sur_eclipse_summary_well(1);
  EXPECT_EQ(ecl.eclipse_summary_variable, 4);
  EXPECT_EQ(ecl.params(2), 2.0F);
  EXPECT_EQ(ecl.params(3), 3.0F);
  sur_eclipse_summary_reservoir();
  EXPECT_EQ(ecl.eclipse_summary_variable, 8);
  EXPECT_EQ(ecl.params(4), static_cast<float>(1e-6));
  EXPECT_EQ(ecl.params(5), -1.0F);
  EXPECT_EQ(ecl.params(6), static_cast<float>(3e-6));
  EXPECT_EQ(ecl.params(7), -1.0F);
}

}  // namespace
}  // namespace fimres
