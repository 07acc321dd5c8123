// The result-file set-up of a pass: the exact file set, every head byte for
// byte against the files of tests/output/golden/cmp_fixture (written by
// make_golden.f90 there), the order of the JSON and VTK calls and the report
// index, and the head rules on cases made for them.
#include "output/output_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/stop.hpp"
#include "driver/output_dispatch.hpp"
#include "output/print_data.hpp"
#include "output_fixture.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;
using namespace output_fixture;

// Each test builds the small fixture case in the global state modules, changes the few fields it
// is about, runs output_files once or twice and then inspects what landed in Data/Results. The
// order matters: the folder change and the recorders come first, then set_up, which resets the
// state, then the changes, then the call. Expected values therefore follow from the fixture: two
// wells, three phases, three components, five active blocks. Text is compared exactly, padding
// blanks and closing tabs included.
const fs::path golden_dir = fs::path(FIMRES_SOURCE_DIR) / "tests/output/golden/cmp_fixture";

// The path is relative, so this works only while a WorkDir is alive and has made its folder the
// current one. A set makes comparisons independent of the order in which the directory is listed.
std::set<std::string> result_names() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator("Data/Results")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(OutputFiles, CompositionalFixtureGivesTheExactFileList) {
  // Must stand before output_files, whose files are looked up relative to the current directory.
  // Locals are destroyed in reverse order, so the writers are restored first and the folder is
  // removed last.
  WorkDir dir;
  QuietWriters writers;
  set_up();
  output_files(model_result_files());
  // Sixteen names: three files for each of the two wells, Wells_KVR, one file for PRES, one per
  // phase for SAT, and five that depend on neither wells nor keywords.
  const std::set<std::string> expected = {
      "Tolerances.log", "Solver.log",     "Config.dat",    "Well_1.txt",
      "Well_2.txt",     "Wells_KVR.txt",  "WellPer_1.txt", "WellPer_2.txt",
      "WellPSat_1.txt", "WellPSat_2.txt", "Output.dat",    "PRES.txt",
      "SATOIL.txt",     "SATGAS.txt",     "SATWAT.txt",    "Percentage.dat"};
  EXPECT_EQ(result_names(), expected);
}

TEST(OutputFiles, HeadsAndInitialStateEqualTheGoldenFiles) {
  WorkDir dir;
  QuietWriters writers;
  set_up();
  output_files(model_result_files());
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(golden_dir)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    // Ends the test here because read_file gives an empty string for a file it cannot open, which
    // would show up only as a confusing text difference.
    ASSERT_TRUE(fs::exists("Data/Results/" + name));
    EXPECT_EQ(read_file("Data/Results/" + name), read_file(entry.path()));
    compared += 1;
  }
  // The loop visits golden files only, so an extra result file would go unnoticed in it. Equal
  // counts, with every golden name found, mean that both folders hold the same names.
  EXPECT_EQ(static_cast<std::size_t>(compared), result_names().size());
}

TEST(OutputFiles, JsonAndVtkAreCalledInOrderAndTheReportIndexEndsAtTwo) {
  WorkDir dir;
  QuietWriters writers;
  set_up();
  output_files(model_result_files());
  // The index in the recorded texts shows when it moves: still 1 at the VTK call for time 0,
  // already 2 when the JSON results are added.
  const std::vector<std::string> expected = {"json_config_file", "json_output_file",
                                             "print_vtk 0.000000 cimp=1",
                                             "json_add_results cimp=2"};
  EXPECT_EQ(writers.calls, expected);
  EXPECT_EQ(sha_variables.cimp, 2);
  EXPECT_EQ(sha_variables.unlog, 1001);
  EXPECT_EQ(sha_variables.uncon, 1002);
  EXPECT_EQ(sha_variables.untol, 1004);
}

TEST(OutputFiles, SecondBaseCasePassSuffixesEveryNameButTheRestartAndVtk) {
  WorkDir dir;
  QuietWriters writers;
  set_up();
  output_files(model_result_files());
  // There is no set_up between the passes, so the second one runs on the state and in the folder
  // that the first one left.
  sha_variables.simulation_output = "Base";
  output_files(model_result_files());
  const auto names = result_names();
  for (const char* name :
       {"SolverBase.log", "TolerancesBase.log", "ConfigBase.dat", "Well_1Base.txt",
        "Wells_KVRBase.txt", "WellPer_2Base.txt", "WellPSat_1Base.txt", "OutputBase.dat",
        "PRESBase.txt", "SATWATBase.txt", "PercentageBase.dat"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
  // The first pass's files stay as they were.
  EXPECT_EQ(read_file("Data/Results/Wells_KVR.txt"), read_file(golden_dir / "Wells_KVR.txt"));
  // Twice the sixteen files of one pass: had a name lacked the suffix, it would have replaced an
  // earlier file and the total would be lower.
  EXPECT_EQ(names.size(), 32u);
}

// First line of a result file.
std::string head_line(const std::string& name) {
  // A missing file and an empty one both give no lines; the placeholder then makes the comparison
  // fail readably instead of calling front() on an empty vector.
  const auto lines = read_lines("Data/Results/" + name);
  return lines.empty() ? std::string("<no line>") : lines.front();
}

TEST(OutputFiles, FieldHeadNamesEveryBlockInFull) {
  WorkDir dir;
  QuietWriters writers;
  set_up();
  // 120 active blocks; the initial records are not what this test is about.
  auto& sha = sha_variables;
  sha.nb = 120;
  sha.idv.deallocate();
  sha.idv.allocate(120);
  // Cell 27 is the fixture's first active block, 2 + 5 * 1 + 20 * 1. Repeating it gives 120
  // columns while every lookup stays inside the block arrays, which have only 60 cells.
  for (int b = 1; b <= 120; ++b) sha.idv(b) = 27;
  output_files(model_result_files());
  std::string expected = "TIME\t";
  for (int b = 1; b <= 120; ++b) expected += "Block " + std::to_string(b) + "\t";
  expected += " ";
  EXPECT_EQ(head_line("PRES.txt"), expected);

  // The initial row and a report's row split into the head's fields at the
  // tabs: the time and one value per block, then the closing blank.
  sha.time = 10.0 * timeconv;
  print_results(3001);
  // Keeps the piece after the last tab as well, so a line with n tabs gives n + 1 parts.
  auto fields = [](const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      parts.push_back(line.substr(start, tab - start));
    parts.push_back(line.substr(start));
    return parts;
  };
  for (const char* table : {"PRES.txt", "SATOIL.txt", "SATGAS.txt", "SATWAT.txt"}) {
    const auto lines = read_lines(std::string("Data/Results/") + table);
    ASSERT_EQ(lines.size(), 3u) << table;  // head, initial state, day 10
    for (const auto& line : lines) {
      const auto parts = fields(line);
      // One time, 120 block values and the closing blank make 122.
      ASSERT_EQ(parts.size(), 122u) << table;
      EXPECT_EQ(parts.back(), " ") << table;
    }
    // table_cell returns 25 characters and a tab; the split has removed the tab, so it is cut off
    // here too.
    EXPECT_EQ(fields(lines[2])[0], table_cell(10.0).substr(0, 25)) << table;
  }
}

struct WellHeadCase {
  const char* name;
  std::vector<const char*> outwell;
  std::string well_head;  // after "  TIME\t"
};

class CompositionalWellHeads : public testing::TestWithParam<WellHeadCase> {};

TEST_P(CompositionalWellHeads, ExpandPerPhaseAndComponent) {
  WorkDir dir;
  QuietWriters writers;
  set_up();
  const auto& c = GetParam();
  auto& sha = sha_variables;
  sha.noutw = static_cast<int>(c.outwell.size());
  sha.voutwell.deallocate();
  // The case without keywords still gets an array of one entry, while noutw stays 0.
  sha.voutwell.allocate(std::max(sha.noutw, 1));
  for (int n = 1; n <= sha.noutw; ++n) sha.voutwell(n) = fixed_text(c.outwell[n - 1], 10);
  output_files(model_result_files());
  EXPECT_EQ(head_line("Well_2.txt"), "  TIME\t" + c.well_head);
  // The summary table holds the rows of all wells, so its head has the same columns plus the well
  // type.
  EXPECT_EQ(head_line("Wells_KVR.txt"), "  TIME\t" + c.well_head + "  TYPE\t");
}

// Phase keywords give one column per phase, so PHSCRATE and PHRCAC make six; CMAC gives one per
// component. GLOBALZ gives 3 x 3 = 9, with the component changing fastest. QOSC has no column in a
// compositional head, and the columns around it close up.
INSTANTIATE_TEST_SUITE_P(
    Keywords, CompositionalWellHeads,
    testing::Values(
        WellHeadCase{"none", {}, ""},
        WellHeadCase{"bhfp_bhft", {"BHFP", "BHFT"}, "BHFP      \tBHFT      \t"},
        WellHeadCase{"phase_rates",
                     {"PHSCRATE", "PHRCAC"},
                     "RATE_Sc_OIL\tRATE_Sc_GAS\tRATE_Sc_WAT\tCUM_Rc_OIL\tCUM_Rc_GAS\tCUM_Rc_WAT\t"},
        WellHeadCase{"components", {"CMAC"}, "CUM_C1\tCUM_C4\tCUM_Water\t"},
        WellHeadCase{"per_phase_component",
                     {"GLOBALZ"},
                     "Z_C1_OIL\tZ_C4_OIL\tZ_Water_OIL\tZ_C1_GAS\tZ_C4_GAS\tZ_Water_GAS\t"
                     "Z_C1_WAT\tZ_C4_WAT\tZ_Water_WAT\t"},
        WellHeadCase{"api_visc_unknown",
                     {"API", "QOSC", "VISC"},
                     "API_OIL\tAPI_GAS\tAPI_WAT\tVISC_SC_OIL\tVISC_SC_GAS\tVISC_SC_WAT\t"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFiles, PerforationHeadsFollowTheLargestCountOfTheSchedule) {
  WorkDir dir;
  QuietWriters writers;
  set_up();
  // Only the schedule's counts change; nbpw of the current interval keeps 1 and 2. The larger
  // count, 5, sets the head of both wells, so well 1 with three perforations also gets five
  // columns.
  sha_variables.vnbpw(1) = 3;
  sha_variables.vnbpw(2) = 5;
  output_files(model_result_files());
  const std::string head = "  TIME\tPER_1   \tPER_2   \tPER_3   \tPER_4   \tPER_5   \t";
  for (const char* name : {"WellPer_1.txt", "WellPer_2.txt", "WellPSat_1.txt", "WellPSat_2.txt"}) {
    EXPECT_EQ(head_line(name), head) << name;
  }
}

TEST(OutputFiles, WellNumbersOfFourDigitsNameTheirFiles) {
  WorkDir dir;
  QuietWriters writers;
  set_up();
  auto& sha = sha_variables;
  sha.nwells = 1000;
  // Without result keywords the well head shrinks to the time column, which the last check relies
  // on.
  sha.noutw = 0;
  sha.noutr = 0;
  output_files(model_result_files());
  EXPECT_TRUE(fs::exists("Data/Results/Well_1000.txt"));
  EXPECT_TRUE(fs::exists("Data/Results/WellPer_1000.txt"));
  EXPECT_TRUE(fs::exists("Data/Results/WellPSat_1000.txt"));
  EXPECT_EQ(head_line("Well_1000.txt"), "  TIME\t");
}

TEST(OutputFiles, CompositionalFieldFilesByKeyword) {
  WorkDir dir;
  QuietWriters writers;
  set_up();
  auto& sha = sha_variables;
  sha.noutr = 4;
  sha.voutres = texts({"MOLARFRAC", "PERMI", "DENS", "PRESS"}, 10);
  // set_up leaves these three arrays unallocated, and output_files also writes the initial state,
  // so the keywords' arrays are given their sizes first: 3 phases, 3 components, 60 cells.
  cmp_variables.phase_density_k.allocate(3, 60);
  cmp_variables.mol_frac_k.allocate(3, 3, 60);
  bom_variables.kxk.allocate(60);
  output_files(model_result_files());
  const auto names = result_names();
  for (const char* name : {"PERMI.txt", "DENSOIL.txt", "DENSGAS.txt", "DENSWAT.txt"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
  // Neither keyword yields a file of its own name; PRESS is not the same keyword as PRES.
  EXPECT_FALSE(names.count("MOLARFRAC.txt"));
  EXPECT_FALSE(names.count("PRESS.txt"));
}

TEST(OutputFiles, OtherFlowModelGetsNoWellOrFieldFiles) {
  WorkDir dir;
  QuietWriters writers;
  set_up();
  sha_variables.flowmodel = "XYZ";
  output_files(model_result_files());
  const std::set<std::string> expected = {"Tolerances.log", "Solver.log",    "Config.dat",
                                          "WellPer_1.txt",  "WellPer_2.txt", "WellPSat_1.txt",
                                          "WellPSat_2.txt", "Output.dat",    "Percentage.dat"};
  EXPECT_EQ(result_names(), expected);
  // With no field records the file still holds one line with a single blank.
  EXPECT_EQ(read_file("Data/Results/Output.dat"), " \n");
  // The Solver log holds the banner and one blank line only.
  EXPECT_EQ(read_lines("Data/Results/Solver.log").size(), 18u);
  // The index moves on to the next report even though this model wrote no field records.
  EXPECT_EQ(sha_variables.cimp, 2);
}

TEST(OutputFiles, BlackOilHeadsKeepTheKeywordsAsStored) {
  WorkDir dir;
  QuietWriters writers;
  set_up();
  auto& sha = sha_variables;
  sha.flowmodel = "BOM";
  sha.voutwell = texts({"QOSC", "CMRATE"}, 10);
  sha.noutr = 1;
  sha.voutres = texts({"SW"}, 10);
  bom_variables.sgk.allocate(60);
  bom_variables.swk.allocate(60);
  for (int c = 1; c <= 60; ++c) bom_variables.swk(c) = 0.25;
  // The initial state of a black-oil run also appends an ECLIPSE restart
  // step; this fixture does not start the export, so the step stops the run.
  EXPECT_THROW(output_files(model_result_files()), RunStopped);
  // A keyword that the black-oil rows have no value of ("CMRATE") has no
  // column, and no head.
  EXPECT_EQ(head_line("Well_1.txt"), "  TIME\tQOSC      \t");
  // The summary table belongs to the compositional model; black-oil runs have the separate well
  // files only.
  EXPECT_FALSE(fs::exists("Data/Results/Wells_KVR.txt"));
  // SW.txt: its head (one blank), then the initial record and a blank line.
  const auto sw = read_lines("Data/Results/SW.txt");
  ASSERT_EQ(sw.size(), 3u);
  EXPECT_EQ(sw[0], " ");
  // Five active blocks give five fields of 25 characters, with no time cell in front, unlike the
  // compositional field tables.
  EXPECT_EQ(sw[1],
            "   2.500000000000000E-001   2.500000000000000E-001   2.500000000000000E-001"
            "   2.500000000000000E-001   2.500000000000000E-001");
  EXPECT_EQ(sw[2], " ");
  // The Solver log's black-oil heads.
  const auto solver = read_lines("Data/Results/Solver.log");
  // Seven lines more than the 18 found for a model without heads. The assertion also guards the
  // indexed access below.
  ASSERT_EQ(solver.size(), 25u);
  EXPECT_EQ(solver[21],
            "  ==     TIME      TIME         Dt       Cut   Newt   Solv      TOL          EBM      "
            "    EBM          EBM         DPMAX     DSMAX       ==");
}

}  // namespace
}  // namespace fimres
