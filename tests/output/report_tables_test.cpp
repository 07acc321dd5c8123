// Report-time text results and the initial-state output: what a report
// appends to each file, when it writes at all, the report index, and wells
// addressed by their number.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/output_dispatch.hpp"
#include "output/eclipse/eclipse_export.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/output_files.hpp"
#include "output/output_steps.hpp"
#include "output/print_data.hpp"
#include "output_fixture.hpp"

namespace fimres {
namespace {

using namespace output_fixture;

std::string file(const std::string& name) {
  return read_file("Data/Results/" + name);
}
// A cell of a perforation table that holds no value: 25 blanks and a tab.
const std::string blank_cell = std::string(25, ' ') + "\t";
std::vector<std::string> lines(const std::string& name) {
  return read_lines("Data/Results/" + name);
}

// A compositional pass whose result files exist, the clock at `days`.
class CompositionalReport : public testing::Test {
 protected:
  void SetUp() override {
    set_up();
    output_files(model_result_files());
    writers.calls.clear();
  }
  void at_day(double days) { sha_variables.time = days * timeconv; }
  WorkDir dir;
  QuietWriters writers;
};

// The row of well w at day 10: time, pressure in psi, three rates per day.
std::string fixture_row(int w) {
  std::string row = table_cell(10.0) + table_cell((150.0 + w) * presconv);
  for (int i = 1; i <= 3; ++i) row += table_cell(0.001 * w * i * timeconv);
  return row;
}

TEST_F(CompositionalReport, AppendsOneRowPerWellFileAndAdvancesTheReportIndex) {
  at_day(10.0);
  print_results(3001);
  EXPECT_EQ(sha_variables.cimp, 3);
  EXPECT_EQ(writers.calls, std::vector<std::string>{"json_add_results cimp=2"});
  for (int w : {1, 2}) {
    const auto well = lines("Well_" + std::to_string(w) + ".txt");
    ASSERT_EQ(well.size(), 2u);
    EXPECT_EQ(well[1], fixture_row(w));
  }
  const auto summary = lines("Wells_KVR.txt");
  ASSERT_EQ(summary.size(), 3u);
  EXPECT_EQ(summary[1], fixture_row(1) + "PRODUCER");
  EXPECT_EQ(summary[2], fixture_row(2) + "INJECTOR");
}

TEST_F(CompositionalReport, FieldRecordsFollowTheInitialOnesWithABlankLine) {
  at_day(10.0);
  print_results(3001);
  const auto output = lines("Output.dat");
  ASSERT_EQ(output.size(), 4u + 4u + 1u);  // initial PRES and SAT, this report's, a blank
  EXPECT_EQ(output[4], output[0]);         // the state has not changed
  EXPECT_EQ(output[8], " ");
  // The field table: head, initial row, this report's row, each row the
  // time cell and the Output record's values as tab-ended cells, then a
  // blank, as the head ends.
  const auto pres = lines("PRES.txt");
  ASSERT_EQ(pres.size(), 3u);
  std::string cells;
  for (std::size_t at = 0; at < output[0].size(); at += 25) cells += output[0].substr(at, 25) + "\t";
  EXPECT_EQ(pres[2], table_cell(10.0) + cells + " ");
  EXPECT_EQ(pres[1], table_cell(0.0) + cells + " ");
}

TEST_F(CompositionalReport, NothingIsWrittenBeforeTheReportTimeOrAfterTheLast) {
  const std::string well = file("Well_1.txt");
  const std::string output = file("Output.dat");
  for (double days : {9.999, std::nan("")}) {
    at_day(days);
    print_results(3001);
  }
  at_day(30.0);
  sha_variables.cimp = 4;  // every report time written
  print_results(3001);
  EXPECT_EQ(file("Well_1.txt"), well);
  EXPECT_EQ(file("Output.dat"), output);
  EXPECT_TRUE(writers.calls.empty());
}

TEST_F(CompositionalReport, WellAbsentFromTheIntervalStillWritesItsOwnRow) {
  // The current interval holds well 2 only (record 3 of a second interval).
  auto& sha = sha_variables;
  sha.nw = 1;
  sha.well(1) = 2;
  sha.typew(1) = "INJECTOR";
  at_day(10.0);
  print_results(3001);
  EXPECT_EQ(lines("Well_1.txt")[1], fixture_row(1));
  EXPECT_EQ(lines("Well_2.txt")[1], fixture_row(2));
  const auto summary = lines("Wells_KVR.txt");
  EXPECT_EQ(summary[1], fixture_row(1) + "PRODUCER");  // its type from the schedule
  EXPECT_EQ(summary[2], fixture_row(2) + "INJECTOR");
}

TEST_F(CompositionalReport, NoWellResultsLeaveTheTimeAndTheType) {
  sha_variables.noutw = 0;
  at_day(10.0);
  print_results(3001);
  EXPECT_EQ(lines("Well_2.txt")[1], table_cell(10.0));
  EXPECT_EQ(lines("Wells_KVR.txt")[2], table_cell(10.0) + "INJECTOR");
}

TEST_F(CompositionalReport, MissingWellFileStopsTheRun) {
  std::filesystem::remove("Data/Results/Well_2.txt");
  at_day(10.0);
  EXPECT_THROW(print_results(3001), RunStopped);
}

TEST(InitialState, OutputFileIsRewrittenFromItsStart) {
  WorkDir dir;
  QuietWriters writers;
  set_up();
  output_files(model_result_files());
  // A second initial-state output (as after a base-case restart of cimp)
  // replaces the records instead of adding to them.
  sha_variables.cimp = 1;
  int unit = 3001;
  print_reservoir(unit);
  EXPECT_EQ(unit, 3005);  // PRES and three SAT files
  EXPECT_EQ(lines("Output.dat").size(), 4u);
  EXPECT_EQ(sha_variables.cimp, 2);
}

TEST(InitialState, NoRecordsKeepTheSingleBlankLine) {
  WorkDir dir;
  QuietWriters writers;
  set_up();
  sha_variables.voutres = texts({"PRESS", "SATURATION"}, 10);
  output_files(model_result_files());
  EXPECT_EQ(file("Output.dat"), " \n");
}

// What the ECLIPSE-format export of a black-oil pass reads beyond the text
// tables: the rest of the black-oil block arrays, the perforation rows and
// operating modes of the schedule, and the top of the first layer. Then the
// export starts, as the main program starts it before the result files.
void start_eclipse_export() {
  auto& sha = sha_variables;
  auto& bo = bom_variables;
  bo.neqbom = 3;
  for (auto* a : {&bo.sok, &bo.pgk, &bo.pwk, &bo.bok, &bo.bgk, &bo.bwk, &bo.rsk, &bo.rvk, &bo.uok,
                  &bo.ugk, &bo.uwk, &bo.kxk, &bo.kyk, &bo.kzk, &bo.krok, &bo.krgk, &bo.krwk,
                  &bo.dnok, &bo.dngk, &bo.dnwk, &bo.fik, &bo.psatk}) {
    a->allocate(60);
  }
  // Well 1 perforates cell 27 = (2, 2, 2); well 2 cells 33 = (3, 3, 2) and 28 = (3, 2, 2).
  for (auto* a : {&sha.viw, &sha.vjw, &sha.vkw}) a->allocate(3);
  const int rows[3][3] = {{2, 2, 2}, {3, 3, 2}, {3, 2, 2}};
  for (int r = 1; r <= 3; ++r) {
    sha.viw(r) = rows[r - 1][0];
    sha.vjw(r) = rows[r - 1][1];
    sha.vkw(r) = rows[r - 1][2];
  }
  sha.vinjf = texts({"OIL", "WAT"}, 4);
  sha.vwsop = texts({"BHFP", "QWSC"}, 4);
  sha.yr = 2024;
  eclipse_translator_variables.depth_first_layer.allocate(6, 4);
  eclipse_translator_variables.depth_first_layer.fill(5000.0);
  eclipse_initial_files();
}

// A black-oil pass resumed in the black-oil equations, with its ECLIPSE-format
// export started; the files of the pass exist.
class BlackOilReport : public testing::Test {
 protected:
  void SetUp() override {
    set_up();
    auto& sha = sha_variables;
    auto& bo = bom_variables;
    sha.flowmodel = "BOM";
    sha.voutres = texts({"SO", "PRES"}, 10);
    sha.noutw = 3;
    sha.voutwell = texts({"QWAC", "CMRATE", "BHFP"}, 10);
    for (auto* a : {&bo.pok, &bo.sgk, &bo.swk, &bo.qok, &bo.qgk, &bo.qwk}) a->allocate(60);
    for (auto* a : {&bo.qosc, &bo.qgsc, &bo.qwsc, &bo.qoac, &bo.qgac, &bo.qwac}) a->allocate(2);
    cmp_variables.sat_pressure.allocate(60);
    for (int c = 1; c <= 60; ++c) {
      bo.pok(c) = 100.0 + c;
      bo.sgk(c) = 0.25;
      bo.swk(c) = 0.5;
      bo.qok(c) = 1e-3 * c;
      bo.qgk(c) = 2e-3 * c;
      bo.qwk(c) = 3e-3 * c;
      cmp_variables.sat_pressure(c) = 90.0 + c;
    }
    bo.qwac(1) = 3.0;
    bo.qwac(2) = 5.0;
    start_eclipse_export();
    output_files(model_result_files());
    writers.calls.clear();
    sha.time = 10.0 * timeconv;
  }
  WorkDir dir;
  QuietWriters writers;
};

TEST_F(BlackOilReport, FieldFilesWellRowsAndPerforationTables) {
  print_results(3001);
  EXPECT_EQ(sha_variables.cimp, 3);
  EXPECT_EQ(writers.calls, std::vector<std::string>{"json_add_results cimp=2"});
  // The ECLIPSE restart steps of the initial state and of this report.
  EXPECT_EQ(eclipse_translator_variables.n_time_eclipse, 3);
  // Oil saturations 1 - sw - sg, without a time cell, then a blank line.
  const auto so = lines("SO.txt");
  ASSERT_EQ(so.size(), 5u);  // head, initial record, blank, this report's, blank
  EXPECT_EQ(so[3].substr(0, 25), "   2.500000000000000E-001");
  EXPECT_EQ(so[4], " ");
  // QWAC without the time factor, no cell for CMRATE, BHFP in psi; the head
  // names the same two columns.
  EXPECT_EQ(lines("Well_2.txt")[0], "  TIME\tQWAC      \tBHFP      \t");
  EXPECT_EQ(lines("Well_2.txt")[1],
            table_cell(10.0) + table_cell(5.0 / qlscconv) + table_cell(152.0 * presconv));
  // Well 2's two perforations, in cells 33 and 28: three lines of rates.
  const auto per = lines("WellPer_2.txt");
  ASSERT_EQ(per.size(), 4u);
  EXPECT_EQ(per[1], table_cell(10.0) + table_cell(1e-3 * 33 * timeconv / qlscconv) +
                        table_cell(1e-3 * 28 * timeconv / qlscconv));
  EXPECT_EQ(per[2], table_cell(10.0) + table_cell(2e-3 * 33 * timeconv / qgscconv) +
                        table_cell(2e-3 * 28 * timeconv / qgscconv));
  EXPECT_EQ(per[3], table_cell(10.0) + table_cell(3e-3 * 33 * timeconv / qlscconv) +
                        table_cell(3e-3 * 28 * timeconv / qlscconv));
  // Well 1's one perforation, under the two PER heads of the schedule's
  // largest well: a blank cell under the second.
  const auto psat = lines("WellPSat_1.txt");
  ASSERT_EQ(psat.size(), 2u);
  EXPECT_EQ(psat[1], table_cell(10.0) + table_cell((90.0 + 27) * presconv) + blank_cell);
  // The Output file: the initial SO and PRES records, this report's, a blank.
  EXPECT_EQ(lines("Output.dat").size(), 5u);
}

TEST_F(BlackOilReport, PerforationTablesAreNamedByWellNumber) {
  // The current interval holds well 2 only, at position 1.
  auto& sha = sha_variables;
  sha.nw = 1;
  sha.well(1) = 2;
  sha.nbpw(1) = 2;
  sha.idbp(1, 1) = cell(3, 3, 2);
  sha.idbp(1, 2) = cell(3, 2, 2);
  const std::string per1 = file("WellPer_1.txt");
  print_perforates_flux();
  print_perforates_psat();
  EXPECT_EQ(file("WellPer_1.txt"), per1);
  EXPECT_EQ(lines("WellPer_2.txt").size(), 4u);
  EXPECT_EQ(lines("WellPSat_2.txt")[1],
            table_cell(10.0) + table_cell(123.0 * presconv) + table_cell(118.0 * presconv));
}

TEST_F(BlackOilReport, WellWithoutPerforationsWritesTheTimeAndBlankCells) {
  sha_variables.nbpw(1) = 0;
  print_perforates_flux();
  const auto per = lines("WellPer_1.txt");
  ASSERT_EQ(per.size(), 4u);
  for (std::size_t n = 1; n < 4; ++n) EXPECT_EQ(per[n], table_cell(10.0) + blank_cell + blank_cell);
}

}  // namespace
}  // namespace fimres
