// The history-matching file reader: every member of hm_variables from a
// complete file (two variables, three measures, "KrHM" with "KrEndPoints",
// "Kinetics" with "Adsorption", "Interception" and "Dissolution", a skipped
// keyword and sub-keyword), and the errors of a file cut short, a value of
// the wrong kind and a missing file; the mode's check of the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../test_support.hpp"
#include "common/stop.hpp"
#include "core/sha_variables.hpp"
#include "driver/hm_variables.hpp"
#include "driver/run_modes.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;

// Runs the test in a fresh working folder.
class HistoryMatching : public ::testing::Test {
 protected:
  // The reader opens Data/Input/HM.dat relative to the working folder, so the test moves into a
  // folder of its own, named after the test. Leftovers of an earlier run are removed first, and
  // Data/Input is created because an output stream does not create folders.
  void SetUp() override {
    old_ = fs::current_path();
    folder_ = fs::temp_directory_path() /
              ("fimres_hm_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "Data" / "Input");
    fs::current_path(folder_);
    // Both structures are global and would otherwise carry values from one test into the next.
    sha_variables = {};
    hm_variables = {};
  }
  // Leaves the folder before deleting it: removing the current folder fails on some platforms, and
  // elsewhere leaves the next test without a valid working folder.
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(folder_);
  }
  // Replaces any earlier content. The temporary stream closes at the end of the statement, so the
  // file is complete before the reader opens it.
  void write(const std::string& text) { std::ofstream("Data/Input/HM.dat") << text; }

  fs::path old_;
  fs::path folder_;
};

// Mixes the spellings the reader must accept: a quoted name containing a blank, commas as
// separators, and a row of measures continued on the next line. The faulty files are cut at the
// first "Dissolution" and the first "EOF", so neither word may appear earlier in the text.
const std::string complete_file =
    "History matching of the core flood\n"
    "NumberOfVariables 2\n"
    "NumberOfMeasures, 3\n"
    "Names\n"
    "'Oil rate' WCUT\n"
    "Weights\n"
    "0.75 0.25\n"
    "Measures: time and the values\n"
    "(days)\n"
    "1.0 100.0 0.1\n"
    "2.0 90.0\n"
    "    0.2\n"
    "3.0, 80.0, 0.3\n"
    "Comment this line is skipped\n"
    "KrHM\n"
    "Model COREY\n"
    "Swc 0.2\n"
    "Sor 0.25\n"
    "Sgc 0.05\n"
    "KrEndPoints\n"
    "krw 0.4\n"
    "kro 0.9\n"
    "krg 0.7\n"
    "Kinetics\n"
    "Other\n"
    "Adsorption\n"
    "kwr\n"
    "1.0 2.0 3.0\n"
    "kor\n"
    "4.0 5.0 6.0\n"
    "Interception\n"
    "kgo\n"
    "7.0 8.0 9.0\n"
    "kgw\n"
    "10.0 11.0 12.0\n"
    "Dissolution\n"
    "kwo\n"
    "13.0 14.0 15.0\n"
    "EOF\n";

// Copies into a vector so that one comparison covers both length and elements.
std::vector<double> values(const Array<double, 1>& a) {
  return {a.begin(), a.end()};
}

TEST_F(HistoryMatching, ReadsEveryMemberOfACompleteFile) {
  write(complete_file);
  test_support::CoutCapture out;
  hm_read();
  const auto& hm = hm_variables;
  EXPECT_EQ(out.lines(),
            (test_support::Lines{"", "    Reading HM data file: Data/Input/HM.dat ", ""}));
  EXPECT_EQ(hm.n_variables, 2);
  EXPECT_EQ(hm.n_measures, 3);
  ASSERT_EQ(hm.vnames.size(), 2u);
  // Names are stored padded with blanks to 20 characters: 8 letters and blanks of the name plus 12
  // more. The quotes are not kept.
  EXPECT_EQ(hm.vnames(1), "Oil rate            ");
  EXPECT_EQ(hm.vnames(2), "WCUT                ");
  EXPECT_EQ(values(hm.vweight), (std::vector<double>{0.75, 0.25}));
  ASSERT_EQ(hm.measures.size(1), 3);
  // One column for the time and one for each variable, 1 + 2 = 3.
  ASSERT_EQ(hm.measures.size(2), 3);
  // The table counts from 0 and the measures from 1, hence the shift below. Row 2 takes 0.2 from
  // the continuation line.
  const double expected[3][3] = {{1.0, 100.0, 0.1}, {2.0, 90.0, 0.2}, {3.0, 80.0, 0.3}};
  for (int m = 1; m <= 3; ++m) {
    for (int v = 1; v <= 3; ++v) EXPECT_EQ(hm.measures(m, v), expected[m - 1][v - 1]);
  }
  EXPECT_EQ(hm.krmodel, "COREY               ");
  EXPECT_EQ(hm.hm_swc, 0.2);
  EXPECT_EQ(hm.hm_sor, 0.25);
  EXPECT_EQ(hm.hm_sgc, 0.05);
  EXPECT_EQ(hm.hm_krw, 0.4);
  EXPECT_EQ(hm.hm_kro, 0.9);
  EXPECT_EQ(hm.hm_krg, 0.7);
  EXPECT_EQ(values(hm.hm_kwr), (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(values(hm.hm_kor), (std::vector<double>{4.0, 5.0, 6.0}));
  EXPECT_EQ(values(hm.hm_kgo), (std::vector<double>{7.0, 8.0, 9.0}));
  EXPECT_EQ(values(hm.hm_kgw), (std::vector<double>{10.0, 11.0, 12.0}));
  EXPECT_EQ(values(hm.hm_kwo), (std::vector<double>{13.0, 14.0, 15.0}));
}

// A faulty file ends the reading with a message naming the file, its line
// and what was expected; the run's status is 1.
TEST_F(HistoryMatching, FaultyFilesEndTheReadingWithTheirLine) {
  struct Fault {
    std::string text;
    // A fragment to be found anywhere in the message, not the whole message.
    std::string expected;
  };
  const std::size_t cut = complete_file.find("Dissolution");
  const std::vector<Fault> faults = {
      {complete_file.substr(0, cut), "Data/Input/HM.dat"},
      {complete_file.substr(0, complete_file.find("EOF")), "before \"EOF\""},
      {"title\nNumberOfVariables two\n", "line 2"},
      {"title\nNumberOfVariables 1\nNumberOfMeasures 1\nNames\nA\nWeights\nheavy\n", "line 7"},
  };
  // hm_variables is not reset between the files, so each reading starts on whatever the stopped
  // one before it left there.
  for (const Fault& fault : faults) {
    write(fault.text);
    test_support::CoutCapture out;
    try {
      hm_read();
      ADD_FAILURE() << "no stop for: " << fault.text;
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.code(), exit_case_error);
      EXPECT_NE(std::string(stop.what()).find(fault.expected), std::string::npos) << stop.what();
      EXPECT_NE(std::string(stop.what()).find("Data/Input/HM.dat"), std::string::npos)
          << stop.what();
    }
  }
}

// SetUp creates the folder but no file. Both entry points must print the same box and stop with
// the same code.
TEST_F(HistoryMatching, MissingFilePrintsTheErrorBoxAndStops) {
  const test_support::Lines box = {
      "",
      "    ================================ ERROR ===============================",
      "",
      "        ERROR reading HM file: Data/Input/HM.dat                         ",
      "        File not found",
      "",
      "    ======================================================================",
      ""};
  for (void (*operation)() : {&history_matching, &hm_read}) {
    // Declared outside the try block, so the captured text can still be read after the stop has
    // been caught.
    test_support::CoutCapture out;
    try {
      operation();
      ADD_FAILURE() << "a missing file must stop the run";
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.code(), exit_case_error);
    }
    EXPECT_EQ(out.lines(), box);
  }
}

// The text is no valid file, so an attempt to read it would show up as a stop or as changed
// members; the count must stay at the 0 set in SetUp.
TEST_F(HistoryMatching, ModeWithTheFilePrintsThreeLinesAndReadsNothing) {
  write("anything at all\n");
  test_support::CoutCapture out;
  history_matching();
  EXPECT_EQ(out.lines(),
            (test_support::Lines{"", "    Reading HM data file: Data/Input/HM.dat ", ""}));
  EXPECT_EQ(hm_variables.n_variables, 0);
}

}  // namespace
}  // namespace fimres
