// Resuming from Data/Input/Restart.rst: the block-record reader on
// hand-written records, the interval and report-time search, the layout tag
// and its check against the case before the grid is sized, and the order in
// which the model blocks are read.
#include "driver/restart_reading.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "../reset_all_state.hpp"
#include "addons/com_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "recording_models.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using testing_models::RecordingModels;

// A hand-written record in the block-record form of layouts 1 and 2,
// "(2X, ES23.15E3)" per value, and one as layout 3 writes it: one blank and
// "ES24.16E3" in the same 25 columns, 17 significant digits (0.1 + 0.2 needs
// all of them) and the sign of a negative value in the second column.
const std::string record_a =
    "   1.500000000000000E+000  -2.000000000000000E+000   0.000000000000000E+000";
const std::string record_b =
    "  2.1750000000000000E+001  3.0000000000000004E-001 -4.2500000000000000E+002";

void reset_state() {
  test_support::reset_all_state();
}

// Three active blocks in cells 5, 7 and 9 of 10.
void set_blocks() {
  auto& sha = sha_variables;
  sha.nb = 3;
  sha.idv.allocate(3);
  sha.idv(1) = 5;
  sha.idv(2) = 7;
  sha.idv(3) = 9;
}

Array<double, 1> marked(int n) {
  Array<double, 1> a(n);
  a = -99.0;
  return a;
}

TEST(ReadRestart, TwoArraysAreTwoRecordsInBlockOrder) {
  reset_state();
  set_blocks();
  std::istringstream file(record_a + "\n" + record_b + "\n");
  RestartUnit unit(file, "fixture");
  Array<double, 1> first = marked(10), second = marked(10);
  read_restart(unit, first);
  read_restart(unit, second);
  EXPECT_EQ(first(5), 1.5);
  EXPECT_EQ(first(7), -2.0);
  EXPECT_EQ(first(9), 0.0);
  EXPECT_EQ(second(5), 21.75);
  EXPECT_EQ(second(7), 0.1 + 0.2);
  EXPECT_EQ(second(9), -425.0);
  // Cells of no active block keep their values.
  EXPECT_EQ(first(1), -99.0);
  EXPECT_EQ(second(8), -99.0);
  EXPECT_EQ(sha_variables.numimp, 0);
  EXPECT_EQ(unit.record_number, 2);
}

TEST(ReadRestart, OneBlockEndsARecordWithEveryValue) {
  reset_state();
  sha_variables.nb = 1;
  sha_variables.idv.allocate(1);
  sha_variables.idv(1) = 2;
  std::istringstream file("   4.000000000000000E+000\n   5.000000000000000E+000\n");
  RestartUnit unit(file, "fixture");
  Array<double, 1> a(3), b(3);
  read_restart(unit, a);
  read_restart(unit, b);
  EXPECT_EQ(a(2), 4.0);
  EXPECT_EQ(b(2), 5.0);
  EXPECT_EQ(unit.record_number, 2);
}

TEST(ReadRestart, ShortRecordsAndFieldsThatAreNotNumbersStopTheRun) {
  const std::string cases[] = {
      "   1.500000000000000E+000  -2.000000000000000E+000",          // two values of three
      "   1.500000000000000E+000       not-a-number-here      3.0",  // a field of text
      "",                                                            // an empty record
  };
  for (const auto& text : cases) {
    reset_state();
    set_blocks();
    std::istringstream file(text + "\n");
    RestartUnit unit(file, "fixture");
    Array<double, 1> a(10);
    testing::internal::CaptureStdout();
    try {
      read_restart(unit, a);
      ADD_FAILURE() << "no stop for \"" << text << "\"";
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.code(), exit_case_error);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("line 1"), std::string::npos) << out;
  }
  // A file that ends before the record.
  reset_state();
  set_blocks();
  std::istringstream empty("");
  RestartUnit unit(empty, "fixture");
  Array<double, 1> a(10);
  testing::internal::CaptureStdout();
  EXPECT_THROW(read_restart(unit, a), RunStopped);
  testing::internal::GetCapturedStdout();
}

// Every real of a restart file is a finite real in decimal form, every
// whole number fits an int: a value that is neither is refused, never read
// as something else (1E+400 as infinity, 0x1p+3 as 8, 4294967596 as 300).
TEST(RestartNumbers, RealsAreFiniteDecimalsAndWholeNumbersFitTheirType) {
  using restart_record::parse_int;
  using restart_record::parse_real;
  const std::pair<const char*, double> reals[] = {
      {"3.0000000000000000E+002", 300.0},
      {"  -2.000000000000000E+000 ", -2.0},
      {"1.5D+03", 1500.0},  // as Fortran writes a double
      {"42", 42.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"4.9406564584124654E-324", 4.9406564584124654E-324},  // the least subnormal
  };
  for (const auto& [text, expected] : reals) {
    double value = -1.0;
    EXPECT_TRUE(parse_real(text, value)) << text;
    EXPECT_EQ(value, expected) << text;
  }
  for (const char* text : {"NaN", "nan", "inf", "-Infinity", "0x1p+3", "0x10", "1E+400", "1e999",
                           "", "   ", "1.0.0", "1E", "E5", "1 2", "+-1", ".", "1e+", "3.0E+002x"}) {
    double value = -1.0;
    EXPECT_FALSE(parse_real(text, value)) << text;
    EXPECT_EQ(value, -1.0) << text;
  }
  const std::pair<const char*, int> wholes[] = {
      {"0", 0},
      {"42", 42},
      {"+7", 7},
      {"-3", -3},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
  };
  for (const auto& [text, expected] : wholes) {
    int value = -1;
    EXPECT_TRUE(parse_int(text, value)) << text;
    EXPECT_EQ(value, expected) << text;
  }
  for (const char* text : {"2147483648", "4294967296", "4294967596", "99999999999999999999", "3.5",
                           " 3", "", "+", "1e3", "0x10", "--1", "+-1"}) {
    int value = -1;
    EXPECT_FALSE(parse_int(text, value)) << text;
    EXPECT_EQ(value, -1) << text;
  }
}

TEST(RestartCdInter, LocatesTheIntervalAndTheNextReportTime) {
  struct Case {
    double time;
    int cd, cimp;  // expected; 0 = left as it was (-1 beforehand)
  };
  // Intervals start at 0, 10, 20, 30; report times 0, 5, 15, 25, 40.
  const Case cases[] = {
      {0.0, 1, 2},  {12.0, 2, 3}, {20.0, 3, 4},  // an interval start time belongs to it
      {35.0, 4, 5}, {-1.0, 4, 0},                // before the first interval: the last one
      {40.0, 4, 0}, {45.0, 4, 0},                // at or past the last report time
  };
  for (const auto& c : cases) {
    reset_state();
    auto& sha = sha_variables;
    sha.ntime = 4;
    sha.vtime.allocate(4);
    for (int k = 1; k <= 4; ++k) sha.vtime(k) = 10.0 * (k - 1);
    sha.nimp = 5;
    sha.timp.allocate(5);
    const double report[] = {0.0, 5.0, 15.0, 25.0, 40.0};
    for (int k = 1; k <= 5; ++k) sha.timp(k) = report[k - 1];
    sha.cd = -1;
    sha.cimp = -1;
    sha.time = c.time;
    restart_cd_inter();
    EXPECT_EQ(sha.cd, c.cd) << "time " << c.time;
    EXPECT_EQ(sha.cimp, c.cimp == 0 ? -1 : c.cimp) << "time " << c.time;
  }
}

TEST(RestartCdInter, OneIntervalAndOneReportTimeLeaveBothAlone) {
  reset_state();
  auto& sha = sha_variables;
  sha.ntime = 1;
  sha.nimp = 1;
  sha.cd = 7;
  sha.cimp = 8;
  sha.time = 3.0;
  restart_cd_inter();
  EXPECT_EQ(sha.cd, 7);
  EXPECT_EQ(sha.cimp, 8);
}

const std::string full_tag =
    " fimres-restart flowmodel=CMP eosmodel=PCMP nb=3 ncomp=3 thermal=1 heatloss=0 addons=1 "
    "species=2 phases=3";

TEST(RestartTag, ReadsEveryField) {
  const RestartTag tag = parse_restart_tag(full_tag);
  EXPECT_TRUE(tag.tagged);
  EXPECT_EQ(tag.flowmodel, "CMP");
  EXPECT_EQ(tag.eosmodel, "PCMP");
  EXPECT_EQ(tag.nb, 3);
  EXPECT_EQ(tag.ncomp, 3);
  EXPECT_EQ(tag.thermal, 1);
  EXPECT_EQ(tag.heatloss, 0);
  EXPECT_EQ(tag.addons, 1);
  EXPECT_EQ(tag.species, 2);
  EXPECT_EQ(tag.phases, 3);
  EXPECT_FALSE(parse_restart_tag("   ").tagged);
  EXPECT_FALSE(parse_restart_tag("").tagged);
}

// Which files end with the well record: on the compositional route every
// file with dt=, in the black-oil equations those of layout 2 and later (the
// black-oil writer of layout 1 wrote dt= without the record).
TEST(RestartTag, LayoutAndDtSayWhetherTheWellRecordFollows) {
  const std::string bom =
      " fimres-restart flowmodel=BOM eosmodel=NONE nb=3 ncomp=3 thermal=0 heatloss=0 addons=0 "
      "species=0 phases=4";
  struct Case {
    std::string tag;
    int layout;
    bool well_record;
  };
  const Case cases[] = {
      {full_tag, 1, false},
      {full_tag + " dt=2.5", 1, true},
      {full_tag + " layout=2 dt=2.5", 2, true},
      {bom + " dt=2.5", 1, false},
      {bom + " layout=2 dt=2.5", 2, true},
      {bom + " layout=2", 2, false},
  };
  for (const auto& c : cases) {
    const RestartTag tag = parse_restart_tag(c.tag);
    EXPECT_EQ(tag.layout, c.layout) << c.tag;
    EXPECT_EQ(tag.well_record, c.well_record) << c.tag;
  }
  EXPECT_DOUBLE_EQ(parse_restart_tag(bom + " layout=2 dt=2.5").dt_days, 2.5);
}

TEST(RestartTag, AnythingElseStopsTheRun) {
  const std::string cases[] = {
      " some header written by another program",
      " fimres-restart flowmodel=CMP eosmodel=PCMP nb=3 ncomp=3 thermal=1 heatloss=0 addons=1",
      " fimres-restart flowmodel=XYZ eosmodel=PCMP nb=3 ncomp=3 thermal=1 heatloss=0 addons=1 "
      "species=2 phases=3",
      " fimres-restart flowmodel=CMP eosmodel=PCMP nb=3.5 ncomp=3 thermal=1 heatloss=0 addons=1 "
      "species=2 phases=3",
      " fimres-restart flowmodel=CMP eosmodel nb=3",
      full_tag + " layout=0 dt=1",
      full_tag + " layout=6 dt=1",  // written by a later build
      full_tag + " layout=4 dt=1",  // without the items of layout 4
      full_tag + " layout=3",       // without dt=, which layout 3 always has
      full_tag + " phases=3",
      full_tag + " layout=two dt=1",
  };
  for (const auto& line : cases) {
    testing::internal::CaptureStdout();
    try {
      parse_restart_tag(line);
      ADD_FAILURE() << "accepted: " << line;
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.code(), exit_case_error) << line;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Data/Input/Restart.rst"), std::string::npos) << out;
  }
}

// A working folder holding Data/Input/, entered for the test.
class RestartFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() /
              ("fimres_restart_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_ / "Data" / "Input");
    std::filesystem::current_path(folder_);
    reset_state();
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  // The file of a tag without dt=: the records, then the closing blank line.
  static void write_restart(const std::string& tag_line, const std::string& records = "") {
    std::ofstream out("Data/Input/Restart.rst");
    out << "   2592000.0000000000     \n" << tag_line << "\n" << records << " \n";
  }
  // A compositional case of 3 blocks, 2 hydrocarbons, 3 phases, thermal with
  // heat loss, add-ons and 2 species: the layout of full_tag once "CMP" and
  // heat loss are matched.
  static void set_case(const char* flowmodel) {
    auto& sha = sha_variables;
    sha.restart = "YES";
    sha.flowmodel = flowmodel;
    set_blocks();
    // full_tag's equation of state: a "CMP" case here stands for the
    // pseudo-compositional route.
    cmp_variables.eosmodel = "PCMP";
    cmp_variables.nnoc = 2;
    cmp_variables.n_phases = 3;
    htm_variables.active_thermal = 1;
    com_variables.active_com = 1;
    spc_variables.active_spc = 1;
    numerical_control.n_spc = 2;
    spc_variables.x_spc_name.allocate(2);
    spc_variables.x_spc_name(1) = fixed_text("POLYMER", 14);
    spc_variables.x_spc_name(2) = fixed_text("TRACER", 14);
  }
  // The stop of restart_sizing, and what it printed.
  static std::string stop_text() {
    testing::internal::CaptureStdout();
    try {
      restart_sizing();
      testing::internal::GetCapturedStdout();
      return "no stop";
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.code(), exit_case_error);
    }
    return testing::internal::GetCapturedStdout();
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

TEST_F(RestartFolder, NoRestartAsked) {
  sha_variables.restart = "NOT";
  sha_variables.flowmodel = "BOM";
  EXPECT_EQ(restart_sizing(), BlackOilSizing::pseudo_compositional);
}

TEST_F(RestartFolder, MissingFileStopsTheRun) {
  set_case("CMP");
  const std::string out = stop_text();
  EXPECT_NE(out.find("Data/Input/Restart.rst"), std::string::npos) << out;
  EXPECT_NE(out.find("does not exist"), std::string::npos) << out;
  // restart_data, reached without the check, stops the same way.
  testing::internal::CaptureStdout();
  EXPECT_THROW(restart_data(), RunStopped);
  testing::internal::GetCapturedStdout();
}

// A tag of layout 4, which names the wells, species and add-ons, for the
// case of set_case.
const std::string named_tag =
    full_tag + " layout=4 wells=0 speciesnames=POLYMER,TRACER addonnames= dt=1";

TEST_F(RestartFolder, TagThatDisagreesWithTheCaseStopsNamingTheField) {
  struct Case {
    const char* from;
    const char* to;
    const char* field;
    std::string tag = full_tag;
  };
  const Case cases[] = {
      {"nb=3", "nb=4", "nb=4"},
      {"ncomp=3", "ncomp=5", "ncomp=5"},
      {"thermal=1", "thermal=0", "thermal=0"},
      {"heatloss=0", "heatloss=1", "heatloss=1"},
      {"addons=1", "addons=0", "addons=0"},
      {"species=2", "species=3", "species=3"},
      {"phases=3", "phases=2", "phases=2"},
      {"flowmodel=CMP", "flowmodel=BOM", "flowmodel=BOM"},
      {"eosmodel=PCMP", "eosmodel=SRK",
       "eosmodel=SRK does not fit the case, which resumes with eosmodel=PCMP"},
      // Another case's species (a tracer case's file resuming a polymer
      // case), add-ons or wells, named in both.
      {"speciesnames=POLYMER,TRACER", "speciesnames=SURFACTANT,TRACER",
       "holds the species SURFACTANT,TRACER, the case the species POLYMER,TRACER", named_tag},
      {"speciesnames=POLYMER,TRACER", "speciesnames=TRACER,POLYMER",
       "holds the species TRACER,POLYMER, the case the species POLYMER,TRACER", named_tag},
      {"addonnames=", "addonnames=FOAM", "holds the add-ons FOAM, the case the add-ons none",
       named_tag},
      {"wells=0", "wells=2", "wells=2 does not fit the case, which has wells=0", named_tag},
  };
  for (const auto& c : cases) {
    set_case("CMP");
    std::string tag = c.tag;
    tag.replace(tag.find(c.from), std::string(c.from).size(), c.to);
    write_restart(tag);
    const std::string out = stop_text();
    EXPECT_NE(out.find(c.field), std::string::npos) << c.to << ": " << out;
  }
}

TEST_F(RestartFolder, RouteOfABlackOilCaseFollowsTheTag) {
  struct Case {
    std::string tag;
    BlackOilSizing sizing;
  };
  const Case cases[] = {
      {full_tag, BlackOilSizing::pseudo_compositional},
      {" fimres-restart flowmodel=BOM eosmodel=NONE nb=3 ncomp=3 thermal=1 heatloss=0 addons=1 "
       "species=2 phases=3",
       BlackOilSizing::black_oil_equations},
      {" ", BlackOilSizing::black_oil_equations},
  };
  for (const auto& c : cases) {
    set_case("BOM");
    cmp_variables.nnoc = 0;  // a black-oil case counts oil, gas and water
    if (c.tag == " ") spc_variables.active_spc = 0;  // species need the tag (below)
    write_restart(c.tag);
    EXPECT_EQ(restart_sizing(), c.sizing) << c.tag;
  }
  // Species on and a blank tag line: the black-oil equations carry no
  // species, so the run is refused.
  set_case("BOM");
  cmp_variables.nnoc = 0;
  write_restart(" ");
  EXPECT_NE(stop_text().find("which carry no species"), std::string::npos);
  // A compositional case takes a blank tag line without a check.
  set_case("CMP");
  sha_variables.nb = 400;
  write_restart("");
  EXPECT_NO_THROW(restart_sizing());
}

TEST_F(RestartFolder, ModelBlocksAreReadInTheirOrder) {
  struct Case {
    const char* flowmodel;
    std::string tag;
    const char* calls;
    const char* flowmodel_after;
  };
  const Case cases[] = {
      {"CMP", full_tag,
       "cmp_restart_data htm_restart_data htm_restart_heat_loss com_restart_data "
       "spc_restart_data",
       "CMP"},
      {"BOM", full_tag,
       "pcmp_pvt cmp_restart_data htm_restart_data htm_restart_heat_loss com_restart_data "
       "spc_restart_data",
       "CMP"},
      {"BOM", " ", "bom_restart_data com_restart_data", "BOM"},
  };
  for (const auto& c : cases) {
    RecordingModels fakes;
    set_case(c.flowmodel);
    write_restart(c.tag);
    testing::internal::CaptureStdout();
    restart_data();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(fakes.take(), c.calls) << c.flowmodel << " " << c.tag;
    EXPECT_TRUE(keyword_is(sha_variables.flowmodel, c.flowmodel_after));
    EXPECT_EQ(sha_variables.time, 2592000.0);
    EXPECT_NE(out.find("    Reading restart data file: Data/Input/Restart.rst "), std::string::npos)
        << out;
    if (keyword_is(c.flowmodel_after, "CMP") && keyword_is(c.flowmodel, "BOM")) {
      EXPECT_TRUE(keyword_is(cmp_variables.eosmodel, "PCMP"));
    }
  }
}

TEST_F(RestartFolder, ModelRecordsFollowTheTimeAndTagLines) {
  RecordingModels fakes;
  set_case("CMP");
  htm_variables.active_thermal = 0;
  com_variables.active_com = 0;
  spc_variables.active_spc = 0;
  write_restart(" ", record_a + "\n" + record_b + "\n");
  Array<double, 1> pressure(10), moles(10);
  models().cmp.restart_data = [&](RestartUnit& unit) {
    read_restart(unit, pressure);
    read_restart(unit, moles);
  };
  testing::internal::CaptureStdout();
  restart_data();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(pressure(7), -2.0);
  EXPECT_EQ(moles(9), -425.0);
}

}  // namespace
}  // namespace fimres
