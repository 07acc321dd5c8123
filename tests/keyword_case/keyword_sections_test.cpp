// The section loop of the keyword case file and its INITIALSET and NUMCONT
// sections: free text, "EOF", the order of sections, sections given twice,
// the run switches, the result-name lists, the numerical controls and their
// conversion, and what the format cannot give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../test_support.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/initialset_shared.hpp"
#include "keyword_case/read_data.hpp"
#include "keyword_case_support.hpp"
#include "linear/fdjr_type.hpp"
#include "output/json/json_variables.hpp"

namespace fimres::keyword_test {
namespace {

namespace fs = std::filesystem;
using test_support::CoutCapture;
using test_support::Lines;

// Runs read_data in a fresh folder holding the given case files.
class CaseFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    folder_ = fs::temp_directory_path() /
              ("fimres-keyword-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "Data/Input");
    fs::current_path(folder_);
    test_support::reset_all_state();
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(folder_);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / "Data/Input" / name) << text;
  }

 private:
  fs::path old_;
  fs::path folder_;
};

// A file that reads without a fault but lacks sections a case gives is
// refused, one line for each missing section, before the input check.
TEST_F(CaseFolder, FileWithoutTheSectionsOfACaseIsRefusedNamingEach) {
  write("Solver.dat", initialset() + small_reservoir() + "PVTMODAL\nEOF\n");
  CoutCapture capture;
  try {
    read_data();
    ADD_FAILURE() << "read without a stop";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.code(), exit_case_error);
  }
  const std::string out = capture.text();
  EXPECT_NE(out.find("Reading input data file: Data/Input/Solver.dat"), std::string::npos);
  for (const char* section : {"NUMCONT", "PVTMODEL", "ROCKFLUID", "INITCOND", "WELLCONS"}) {
    EXPECT_NE(out.find(std::string("Data/Input/Solver.dat: the section ") + section +
                       " is missing; a case gives INITIALSET, RESERVOIR, NUMCONT, PVTMODEL, "
                       "ROCKFLUID, INITCOND and WELLCONS."),
              std::string::npos)
        << section << "\n"
        << out;
  }
  for (const char* section : {"INITIALSET", "RESERVOIR"}) {
    EXPECT_EQ(out.find(std::string("the section ") + section + " is missing"), std::string::npos)
        << out;
  }
  // PVTMODAL is PVTMODEL with one letter changed.
  EXPECT_NE(out.find("Data/Input/Solver.dat, line 37: warning: \"PVTMODAL\" is free text, not "
                     "the section keyword PVTMODEL, which it resembles"),
            std::string::npos)
      << out;
}

TEST_F(CaseFolder, JsonFileWinsAndTheKeywordFileIsNeverOpened) {
  write("Solver.json", "{}\n");
  // Read, this file would stop the run with a message of its own.
  write("Solver.dat", "INITIALSET\nFLOWMODEL XXX\n");
  CoutCapture capture;
  EXPECT_THROW(read_data(), RunStopped);
  EXPECT_EQ(capture.text().find("Solver.dat"), std::string::npos) << capture.text();
  EXPECT_NE(capture.text().find("initialset keyword not found"), std::string::npos);
}

TEST(KeywordSections, FreeTextBetweenSectionsIsSkipped) {
  const KeywordRun run = read_keyword_text("A comment line\n\n   'quoted words' and more\n" +
                                           initialset() + "more text / with a slash\n/\nEOF\n");
  EXPECT_FALSE(run.stopped) << run.output;
  EXPECT_EQ(sha_variables.flowmodel, fixed_text("BOM", 20));
  EXPECT_FALSE(run.printed("warning")) << run.output;
}

// Free text whose first value looks like a section keyword (other letter
// case, or one letter changed, added or left out) is still free text, with
// one warning naming the line and the keyword; a word further off is not.
TEST(KeywordSections, FreeTextLikeASectionKeywordIsWarnedAbout) {
  const KeywordRun run = read_keyword_text(initialset() +
                                           "Thermal model off\n"      // line 10: other case
                                           "PVTMODAL\n"               // 11: one letter changed
                                           "ROCKFLUIDS\n"             // 12: one letter added
                                           "WELLCONSBAS\n"            // 13: one left out
                                           "'numcont' quoted\n"       // 14
                                           "PVT\n"                    // 15: five letters off
                                           "RESERVIOR\n"              // 16: two letters swapped
                                           "INITIALSETS are done\n"   // 17
                                           "eof\n"                    // 18
                                           "EOF\n");
  EXPECT_FALSE(run.stopped) << run.output;
  const std::pair<int, const char*> warned[] = {
      {10, "THERMAL"},  {11, "PVTMODEL"},   {12, "ROCKFLUID"}, {13, "WELLCONSBASE"},
      {14, "NUMCONT"},  {17, "INITIALSET"}, {18, "EOF"}};
  for (const auto& [line, keyword] : warned) {
    const std::string at = "Data/Input/Solver.dat, line " + std::to_string(line) + ": warning: ";
    const auto found = run.output.find(at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
    EXPECT_NE(run.output.find(std::string("not the section keyword ") + keyword, found),
              std::string::npos)
        << run.output;
  }
  for (int line : {15, 16}) {
    EXPECT_FALSE(run.printed("line " + std::to_string(line) + ": warning")) << run.output;
  }
}

TEST(KeywordSections, SectionKeywordTakesTheFirstValueOfItsRecord) {
  const KeywordRun run =
      read_keyword_text("'INITIALSET' and other words\n" + initialset().substr(11) + "EOF\n");
  EXPECT_FALSE(run.stopped) << run.output;
  EXPECT_EQ(sha_variables.noutr, 3);
}

// Every stop of the loop: a message naming the file and the line, exit status 1.
TEST(KeywordSections, FaultsOfTheFileStopWithTheirLine) {
  struct Case {
    std::string name;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no EOF", initialset() + "\n",
       "Data/Input/Solver.dat ends without the record EOF; its last line is 10: \"\""},
      {"no EOF after text", "INITIALSET\nFLOWMODEL BOM\n",
       "Data/Input/Solver.dat ends after line 2 where a text value for the label of simulation is "
       "expected"},
      {"empty file", "",
       "Data/Input/Solver.dat ends without the record EOF; its last line is none"},
      {"given twice", initialset() + initialset() + "EOF\n",
       "Data/Input/Solver.dat, line 10: the section INITIALSET is given a second time; it was "
       "given at line 1"},
      {"lower-case initialset", "initialset\n" + small_reservoir() + "EOF\n",
       "Data/Input/Solver.dat, line 2: the section RESERVOIR needs the section INITIALSET before "
       "it (INITIALSET is the first section of the file)"},
      {"numcont before reservoir", initialset() + numcont() + "EOF\n",
       "Data/Input/Solver.dat, line 10: the section NUMCONT needs the section RESERVOIR before it"},
      {"initcond before pvtmodel", initialset("CMP") + small_reservoir() + "INITCOND\nEOF\n",
       "Data/Input/Solver.dat, line 37: the section INITCOND needs the section PVTMODEL before it"},
      {"reading error",
       "INITIALSET\nFLOWMODEL BOM\nSIMULATION SINGLE\nWORKUNITS SI\nMATPRINT "
       "NOT\nCONSOLE NOT\nRESTART NOT\nOUTRES    PRES\nOUTWELL   BHFP\n"
       "RESERVOIR\nGRID CART 2.5 1 1\n",
       "Data/Input/Solver.dat, line 11: \"GRID CART 2.5 1 1\": an integer value for nx expected, "
       "\"2.5\" found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeywordRun run = read_keyword_text(c.text);
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.code, exit_case_error);
    EXPECT_TRUE(run.printed(c.message)) << run.output;
  }
}

// A damaged file (binary bytes where a value stands, a line far longer than
// a record) is reported with its line quoted as text: every byte outside
// printable ASCII as \xNN and the quote cut at 80 characters.
TEST(KeywordSections, DamagedFileIsQuotedWithoutRawBytes) {
  const std::string binary = std::string("GRID CART \x01\xFE\xFF") + "\t" + std::string(200, 'x');
  const KeywordRun run = read_keyword_text(initialset() + "RESERVOIR\n" + binary + "\nEOF\n");
  EXPECT_TRUE(run.stopped);
  EXPECT_EQ(run.code, exit_case_error);
  for (const char c : run.output) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte < 0x7F)) << "raw byte " << int(byte);
  }
  EXPECT_TRUE(run.printed("line 11: \"GRID CART \\x01\\xFE\\xFF\\x09xxx")) << run.output;
  // The quoted line is cut after 80 characters.
  const auto quote = run.output.find("\"GRID");
  ASSERT_NE(quote, std::string::npos);
  EXPECT_EQ(run.output.substr(quote + 81, 4), "...\"") << run.output;
}

// Labels only document their records: one that differs from the label the
// reader expects (case and trailing blanks aside) is one warning naming the
// file, the line and both labels, and the record is read by its place.
TEST(KeywordSections, UnexpectedLabelsAreWarnedAndReadByPlace) {
  std::string text = initialset();
  text.replace(text.find("CONSOLE NOT"), 11, "CONSOLEX YES");
  text.replace(text.find("RESTART NOT"), 11, "restart NOT");
  const KeywordRun run = read_keyword_text(text + "EOF\n");
  EXPECT_FALSE(run.stopped) << run.output;
  EXPECT_EQ(sha_variables.consoleprint, fixed_text("YES", 20));
  EXPECT_TRUE(
      run.printed("Data/Input/Solver.dat, line 6: warning: the label \"CONSOLEX\" is not "
                  "the expected \"CONSOLE\"; the record is read as consoleprint"))
      << run.output;
  // A label in another case is the expected one.
  EXPECT_EQ(run.output.find("\"restart\""), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("warning"), run.output.rfind("warning")) << run.output;
}

// ---- INITIALSET ---------------------------------------------------------------

TEST(KeywordInitialset, SwitchesPhasesAndResultLists) {
  const KeywordRun run = read_keyword_text(initialset("CMP", "FIELD") + "EOF\n");
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.flowmodel, fixed_text("CMP", 20));
  EXPECT_EQ(sha.workunits, fixed_text("FIELD", 20));
  EXPECT_EQ(sha.consoleprint, fixed_text("NOT", 20));
  ASSERT_EQ(sha.noutr, 3);
  EXPECT_EQ(sha.voutres(1), "PRES      ");
  EXPECT_EQ(sha.voutres(2), "SO        ");
  EXPECT_EQ(sha.voutres(3), "SG        ");
  EXPECT_EQ(json_variables.total_out_res, 3);
  EXPECT_EQ(json_variables.all_out_res(3), "SG        ");
  ASSERT_EQ(sha.noutw, 1);
  EXPECT_EQ(json_variables.all_out_well(1), "BHFP      ");
  const auto& cmp = cmp_variables;
  EXPECT_EQ(cmp.numfluidphases, 3);
  EXPECT_EQ(cmp.n_phases, 4);
  EXPECT_EQ(cmp.ph_name(1), fixed_text("OIL", 14));
  EXPECT_EQ(cmp.ph_name(3), fixed_text("WAT", 14));
  EXPECT_EQ(cmp.ph_name(4), fixed_text("ROCK", 14));
}

// The banner and the heading before and after it are printed with the
// console switch off as well.
TEST(KeywordInitialset, BannerIsPrintedWhateverTheConsoleSwitch) {
  const KeywordRun run = read_keyword_text(initialset() + "EOF\n");
  ASSERT_FALSE(run.stopped) << run.output;
  const Lines lines = test_support::split_lines(run.output);
  const std::string heading = "         Reading:    - Reservoir Simulator Settings";
  ASSERT_GE(lines.size(), 20u);
  EXPECT_EQ(lines[0], heading);
  EXPECT_EQ(lines[1], " ");
  // Sixteen lines of 74 characters but the date line, which is 64 long.
  for (int n = 2; n < 18; ++n) {
    EXPECT_EQ(lines[n].size(), n == 15 ? 64u : 74u) << n << ": [" << lines[n] << "]";
  }
  EXPECT_EQ(lines[18], heading);
  EXPECT_EQ(lines[15].substr(0, 38), "        Date and Time of Start of Run:");
}

TEST(KeywordInitialset, DateLineOfAFixedClock) {
  sha_variables.yr = 2024;
  sha_variables.mon = 3;
  sha_variables.day = 7;
  sha_variables.hr = 9;
  sha_variables.min = 5;
  sha_variables.sec = 1;
  CoutCapture capture;
  print_start_banner();
  const Lines lines = capture.lines();
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[13], "        Date and Time of Start of Run:   2024-03-07     09:05:01");
}

TEST(KeywordInitialset, NameListsAreSplitAtCommasFromColumn11) {
  EXPECT_EQ(keyword::split_name_list("PRES,SO, SG"),
            (std::vector<std::string>{"PRES      ", "SO        ", "SG        "}));
  EXPECT_EQ(keyword::split_name_list("PRES"), (std::vector<std::string>{"PRES      "}));
  EXPECT_EQ(keyword::split_name_list("MOLARFRACXY"), (std::vector<std::string>{"MOLARFRACX"}));
  EXPECT_EQ(keyword::split_name_list(" 'SO' ,SG"),
            (std::vector<std::string>{"SO        ", "SG        "}));
  EXPECT_EQ(keyword::split_name_list("PRES,"),
            (std::vector<std::string>{"PRES      ", "          "}));

  // A label shorter than its ten columns gives its list's first characters away.
  std::string text = initialset();
  const auto at = text.find("OUTRES    PRES,SO, SG");
  text.replace(at, 21, "OUTRES PRES,SO");
  const KeywordRun run = read_keyword_text(text + "EOF\n");
  EXPECT_FALSE(run.stopped);  // "S" is no result name: it gives none, with a warning
  ASSERT_EQ(sha_variables.noutr, 2);
  EXPECT_EQ(sha_variables.voutres(1), "S         ");
  EXPECT_EQ(sha_variables.voutres(2), "SO        ");
  EXPECT_TRUE(
      run.printed("Data/Input/Solver.dat, line 8: warning: OUTRES name 1 \"S\" is not one of PRES"))
      << run.output;
}

TEST(KeywordInitialset, ListsAreSizedByTheirNames) {
  std::string names = "PRES";
  for (int n = 2; n <= 60; ++n) names += ",SO";
  std::string text = initialset();
  text.replace(text.find("PRES,SO, SG"), 11, names);
  const KeywordRun run = read_keyword_text(text + "EOF\n");
  ASSERT_FALSE(run.stopped) << run.output;
  EXPECT_EQ(sha_variables.noutr, 60);
  EXPECT_EQ(json_variables.all_out_res.size(1), 60);
}

TEST(KeywordInitialset, FaultsNameTheirLine) {
  struct Case {
    std::string from;
    std::string to;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"FLOWMODEL BOM", "FLOWMODEL OIL",
       "Data/Input/Solver.dat, line 2: flowmodel \"OIL\" is not one of BOM, CMP"},
      {"WORKUNITS SI", "WORKUNITS METRIC",
       "Data/Input/Solver.dat, line 4: workunits \"METRIC\" is not one of FIELD, SI, LAB, LABUN"},
      {"RESTART NOT", "RESTART NO",
       "Data/Input/Solver.dat, line 7: restart \"NO\" is not one of YES, NOT"},
      {"PRES,SO, SG", "PRES,,SG",
       "Data/Input/Solver.dat, line 8: OUTRES name 2 is empty: the OUTRES list (from column 11) "
       "holds names separated by commas"},
      {"OUTWELL   BHFP", "OUTWELL   BHFP,",
       "Data/Input/Solver.dat, line 9: OUTWELL name 2 is empty"},
      {"PRES,SO, SG", "PRES,'../SO'",
       "Result name \"../SO\" of Data/Input/Solver.dat, line 8, OUTRES name 2 holds the path "
       "separator \"/\" at character 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string text = initialset();
    text.replace(text.find(c.from), c.from.size(), c.to);
    const KeywordRun run = read_keyword_text(text + small_reservoir() + "EOF\n");
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.code, exit_case_error);
    EXPECT_TRUE(run.printed(c.message)) << run.output;
    // A faulty INITIALSET ends the reading before the next section.
    EXPECT_FALSE(run.printed("Reservoir Description")) << run.output;
  }
}

// ---- NUMCONT ------------------------------------------------------------------

TEST(KeywordNumcont, RecordsFollowTheFlowModel) {
  KeywordRun run =
      read_keyword_text(initialset("CMP") + small_reservoir() + numcont(true) + "EOF\n");
  ASSERT_FALSE(run.stopped) << run.output;
  EXPECT_EQ(cmp_variables.maxmol, 0.02);
  EXPECT_EQ(sha_variables.maxsat, 0.05);
  EXPECT_EQ(cmp_variables.countertosaveflashdata, 11);
  EXPECT_FALSE(cmp_variables.saveflashdata);

  // Black oil: the fifth record is maxsat, and maxmol takes its value.
  run = read_keyword_text(initialset("BOM") + small_reservoir() + numcont(false) + "EOF\n");
  ASSERT_FALSE(run.stopped) << run.output;
  EXPECT_EQ(sha_variables.maxsat, 0.05);
  EXPECT_EQ(cmp_variables.maxmol, 0.05);
  EXPECT_EQ(sha_variables.fdt, 2.0);
  EXPECT_EQ(sha_variables.ncuts, 5);

  // The compositional records read as black oil shift by one: fdt is read as
  // itmax, itmax as itmin, and the tolerance heading as a tolerance.
  run = read_keyword_text(initialset("BOM") + small_reservoir() + numcont(true) + "EOF\n");
  EXPECT_TRUE(run.stopped);
  EXPECT_TRUE(run.printed("line 45: itmin is 10: it may not exceed itmax (2, line 44)"))
      << run.output;
}

TEST(KeywordNumcont, ValuesAreConvertedFromFieldUnits) {
  constexpr double psi_per_bar = 14.50377368927002;
  KeywordRun run =
      read_keyword_text(initialset("BOM", "FIELD") + small_reservoir() + numcont() + "EOF\n");
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.dtmax, 86400.0);
  EXPECT_DOUBLE_EQ(sha.maxpre, 100.0 / psi_per_bar);
  // A "DXTOL" pressure tolerance is a pressure change in the work unit.
  EXPECT_EQ(sha.poerror.kind, fixed_text("DXTOL", 20));
  EXPECT_DOUBLE_EQ(sha.poerror.value, 0.1 / psi_per_bar);
  EXPECT_NE(sha.poerror.measure, nullptr);
  EXPECT_EQ(sha.pwferror.kind, sha.poerror.kind);
  EXPECT_EQ(sha.pwferror.value, sha.poerror.value);
  EXPECT_EQ(sha.pwferror.measure, sha.poerror.measure);
  EXPECT_EQ(sha.cmerror.value, 0.5);
  EXPECT_EQ(sha.saterror.kind, fixed_text("DXTOL", 20));
  EXPECT_EQ(sha.saterror.value, 1e-3);
  EXPECT_EQ(cmp_variables.errorthreshold, 0.0);
  EXPECT_EQ(fdjr_type::state.absolute_tolerance, 1e-10);
  EXPECT_EQ(fdjr_type::state.zero_tolerance, 1e-12);

  // A residual kind is no pressure and keeps its value.
  run = read_keyword_text(initialset("BOM", "FIELD") + small_reservoir() +
                          numcont(false, "ABSTOL", "0.1") + "EOF\n");
  ASSERT_FALSE(run.stopped) << run.output;
  EXPECT_EQ(sha_variables.poerror.value, 0.1);
  EXPECT_EQ(sha_variables.pwferror.value, 0.1);
}

TEST(KeywordNumcont, FaultsNameTheirLine) {
  struct Case {
    std::string from;
    std::string to;
    std::string message;
  };
  // NUMCONT begins at line 37 (after 9 + 27 lines of the sections before it).
  const std::vector<Case> cases = {
      {"DXTOL 0.1", "dxtol 0.1",
       "Data/Input/Solver.dat, line 48: the kind of the pressure tolerance \"dxtol\" is not a "
       "tolerance kind (ABSTOL, DXTOL, INFTOL, IUTOL, RELTOL, RXTOL, STOL)"},
      {"DXTOL 0.1", "DXTOL -1",
       "Data/Input/Solver.dat, line 48: pressure tolerance is -1: must be positive"},
      {"DTMIN 0.001", "DTMIN 2",
       "Data/Input/Solver.dat, line 39: dtmin is 2: it may not exceed "
       "dtstart (0.01, line 40)"},
      {"ITMIN 1", "ITMIN 0", "Data/Input/Solver.dat, line 45: itmin is 0: must be at least 1"},
      {"FDT 2", "FDT 0.5", "Data/Input/Solver.dat, line 43: fdt is 0.5: must be above 1"},
      {"MAXSAT 0.05", "MAXSAT nan",
       "Data/Input/Solver.dat, line 42: maxsat is nan: must be positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string text = numcont();
    text.replace(text.find(c.from), c.from.size(), c.to);
    const KeywordRun run = read_keyword_text(initialset() + small_reservoir() + text + "EOF\n");
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.code, exit_case_error);
    EXPECT_TRUE(run.printed(c.message)) << run.output;
  }
}

}  // namespace
}  // namespace fimres::keyword_test
