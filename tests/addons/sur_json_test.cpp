// The JSON form of the surfactant input ("com.surfactant") and the
// surfactant members of the JSON result documents.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../test_support.hpp"
#include "addons/sur_input.hpp"
#include "json_case/json_document.hpp"
#include "output/json/json_variables.hpp"
#include "sur_fixture.hpp"

namespace fimres {
namespace {

// Seconds per day serve both as the time conversion factor and as the divisor of the expected
// rates, so an input of 5 is checked as 5 / 86400.
constexpr double day = 86400.0;  // s per day

// Two wells over three control intervals starting at days 0, 10 and 20;
// each interval lists both wells in order; "BHFP" records keep the
// surfactant volume rate.
void set_schedule() {
  // The readers work on global state, so the reset has to come before any assignment below; after
  // them it would wipe the schedule.
  test_support::reset_all_state();
  auto& sha = sha_variables;
  sha.consoleprint = fixed_text("NOT", 20);
  // A volume factor of 1 leaves the time factor as the only conversion the expected rates have to
  // undo.
  sha.qlscconv = 1.0;
  sha.timeconv = day;
  sha.nwells = 2;
  sha.ntime = 3;
  sha.vtime = Array<double, 1>(3);
  // Change times are held in seconds: 0, 864000 and 1728000. A JSON entry with "time": 10 belongs
  // to the second of them.
  for (int k = 1; k <= 3; ++k) sha.vtime(k) = 10.0 * day * (k - 1);
  // One record per well and interval, 2 * 3 = 6; the arrays below and the expected value lists
  // have the same length.
  sha.nwsop = 6;
  sha.vwell = Array<int, 1>(6);
  sha.vsche = Array<std::string, 1>(6);
  sha.vwsop = Array<std::string, 1>(6);
  sha.vvsop = Array<double, 1>(6);
  for (int r = 1; r <= 6; ++r) {
    // Odd records give well 1 and even records well 2, so r = 1..6 yields 1, 2, 1, 2, 1, 2.
    sha.vwell(r) = 2 - r % 2;
    sha.vsche(r) = fixed_text("CON", 3);
    sha.vwsop(r) = fixed_text("BHFP", 4);
  }
}

// Entries without a "time" count as time 0. The outer "wellcons" is a decoy: its well 9 and day 99
// fit nothing in the schedule, so reading it in place of the surfactant's own list would upset the
// expected rates.
const char* const complete_case = R"({"com": {"surfactant": {
  "initialset": {"outres": ["XSO", "RADEF"], "outwell": ["QSO"]},
  "kinetics": {"xs": [0, 1000, 2000], "xsmeq": [0, 1, 2], "ks": [0, 260, 520]},
  "treatment": {"specgravity": 1.1, "soptx": 3, "emulthresxsc": 50},
  "wellcons": {"schedule": [
    {"well": 1, "vlxs": 5}, {"well": 2, "vlxs": 6},
    {"well": 1, "time": 10, "vlxs": 7}, {"well": 2, "time": 10, "vlxs": 8}]}
}}, "wellcons": {"schedule": [{"well": 9, "time": 99}]}})";

TEST(SurfactantJsonInput, CompleteObjectReadsWithoutError) {
  set_schedule();
  JsonDocument json;
  json.load_text(complete_case);
  int err = 0;
  // Console output is captured so that a failing check can show what the reader printed.
  test_support::CoutCapture console;
  json_sur(json, err);
  EXPECT_EQ(err, 0) << console.text();
  const auto& sur = sur_variables;
  ASSERT_EQ(sur.nxs, 3);
  EXPECT_EQ(sur.vxs(2), 1.0);
  EXPECT_EQ(sur.vxs(3), 2.0);
  EXPECT_EQ(sur.vxsme(3), 2.0);
  // The input 260 becomes 1e-5 through a conversion that need not be exact in floating point,
  // hence a tolerance here while the concentrations are compared exactly.
  EXPECT_NEAR(sur.vks(2), 1e-5, 1e-20);
  EXPECT_EQ(sur.spegravmic, 1.1);
  EXPECT_EQ(sur.soptx, 3e-3);
  EXPECT_EQ(sur.emulthresxsc, 0.05);
  ASSERT_EQ(sur.surnoutr, 2);
  EXPECT_EQ(sur.suroutres(2), fixed_text("RADEF", 10));
  EXPECT_EQ(json_variables.total_out_well, 1);

  // Entries of one time form one group; the last values repeat for the
  // remaining interval. The later entries are the surfactant schedule's own
  // (the main schedule's entry names well 9 at day 99).
  const double expected[] = {5, 6, 7, 8, 7, 8};
  // The size is asserted first because the loop indexes all six records; a shorter array must end
  // the test before that.
  ASSERT_EQ(sur.vvlxs.size(), 6u);
  for (int r = 1; r <= 6; ++r) {
    EXPECT_NEAR(sur.vvlxs(r), expected[r - 1] / day, 1e-18) << "record " << r;
    // These are "CON" records, so the start and end values both equal the record's own value.
    EXPECT_EQ(sur.vvlxs1(r), sur.vvlxs(r));
    EXPECT_EQ(sur.vvlxs2(r), sur.vvlxs(r));
  }
}

// A well without a later entry keeps its value into the next group, and a
// time beyond the next change time repeats the current values for the
// interval skipped.
TEST(SurfactantJsonInput, WellsWithoutEntriesKeepTheirValues) {
  set_schedule();
  JsonDocument json;
  json.load_text(R"({"com": {"surfactant": {"wellcons": {"schedule": [
    {"well": 1, "vlxs": 5}, {"well": 2, "vlxs": 6},
    {"well": 2, "time": 20, "vlxs": 9}]}}}})");
  int err = 0;
  test_support::CoutCapture console;
  // The well reader is called directly because this document has no kinetics, treatment or output
  // settings, and json_sur would set the error flag for those.
  json_sur_wellcons(json, err);
  EXPECT_EQ(err, 0) << console.text();
  // Pairs are wells 1 and 2 per interval: day 0 gives 5, 6; day 10 has no entry and repeats them;
  // day 20 changes well 2 to 9 while well 1 stays at 5.
  const double expected[] = {5, 6, 5, 6, 5, 9};
  ASSERT_EQ(sur_variables.vvlxs.size(), 6u);
  for (int r = 1; r <= 6; ++r) {
    EXPECT_NEAR(sur_variables.vvlxs(r), expected[r - 1] / day, 1e-18) << "record " << r;
  }
}

struct MissingCase {
  const char* name;
  const char* surfactant;  // the "com.surfactant" object
  // Only a part of the console text, since one input can draw several messages.
  const char* message;
};

class SurfactantJsonMissing : public testing::TestWithParam<MissingCase> {};

TEST_P(SurfactantJsonMissing, PrintsItsMessageAndSetsTheFlag) {
  const MissingCase& c = GetParam();
  set_schedule();
  JsonDocument json;
  // The fragment is pasted in unquoted as the value of "surfactant", so each table row must be a
  // complete JSON object.
  json.load_text(std::string(R"({"com": {"surfactant": )") + c.surfactant + "}}");
  int err = 0;
  test_support::CoutCapture console;
  json_sur(json, err);
  // The flag stays 1 however many objects are absent; it is not a count of the messages.
  EXPECT_EQ(err, 1);
  EXPECT_NE(console.text().find(c.message), std::string::npos) << console.text();
}

// The first four rows share the input "{}" and look for different messages, so json_sur must go on
// checking after the first absent object. In "NextTime" two entries fill the time 0 group, and the
// third, again without a time, matches no later change time. The last two rows hold values that
// are present but refused. Row names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, SurfactantJsonMissing,
    testing::Values(
        MissingCase{"InitialSettings", "{}", "Surfactant Initial settings object not found"},
        MissingCase{"Kinetics", "{}", "Surfactant kinetics object not found"},
        MissingCase{"Treatment", "{}", "Surfactant treatment object not found"},
        MissingCase{"WellConstraints", "{}", "Surfactant Well Constraints object not found"},
        MissingCase{"ReservoirOutput", R"({"initialset": {"outwell": []}})",
                    "Surfactant Reservoir output object not found"},
        MissingCase{"WellOutput", R"({"initialset": {"outres": []}})",
                    "Surfactant Well output object not found"},
        MissingCase{"KineticsXs", R"({"kinetics": {"xsmeq": [0], "ks": [0]}})",
                    "Surfactant Kinetics Xs object not found"},
        MissingCase{"KineticsKs", R"({"kinetics": {"xs": [0], "xsmeq": [0]}})",
                    "Surfactant Kinetics Ks object not found"},
        MissingCase{"SpecificGravity", R"({"treatment": {"soptx": 1, "emulthresxsc": 1}})",
                    "Surfactant gastim specgravity object not found"},
        MissingCase{"EmulsionThreshold", R"({"treatment": {"specgravity": 1, "soptx": 1}})",
                    "Surfactant gastim EmulThresXsc object not found"},
        MissingCase{"TimeZero", R"({"wellcons": {"schedule": [{"well": 1, "vlxs": 1}]}})",
                    "Surfactant Well schedule at time 0 was not found"},
        MissingCase{"NextTime",
                    R"({"wellcons": {"schedule": [{"well": 1, "vlxs": 1}, {"well": 2, "vlxs": 1},
                        {"well": 1, "vlxs": 2}]}})",
                    "Time index in next schedule was not found"},
        MissingCase{"NegativeRate", R"({"kinetics": {"xs": [0], "xsmeq": [0], "ks": [-1]}})",
                    "com.surfactant.kinetics.ks"},
        MissingCase{"NameLeavingResults",
                    R"({"initialset": {"outres": ["../XSO"], "outwell": []}})", "may not contain"}),
    [](const testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// ---- JSON results ------------------------------------------------------

// The well values go into the store's next columns at each recording, and
// the printed well object holds one series per known name; the documents
// read back with a strict parser.
TEST(SurfactantJsonResults, WellSeriesAndReservoirMembers) {
  sur_test::set_up_line(2, /*nwells=*/1);
  auto& sha = sha_variables;
  auto& sur = sur_variables;
  auto& out = json_variables;
  // With these factors and the specific gravity at 1, only a division by 1000 remains between
  // qsoac and the printed series.
  sha.qlscconv = 1.0;
  sha.timeconv = 1.0;
  sha.lengconv = 1.0;
  sur.spegravmic = 1.0;
  sur.surnoutw = 2;
  sur.suroutwell = Array<std::string, 1>(2);
  // A name the well output does not know: it must neither take a column nor appear in the printed
  // object.
  sur.suroutwell(1) = fixed_text("OTHER", 10);
  sur.suroutwell(2) = fixed_text("QSOAC", 10);
  out.wells_data = Array<double, 3>(1, 3, 2);
  for (int t = 1; t <= 2; ++t) {
    out.recorded = t;
    // Each recording restarts at the same column, as a new time level would. The counter then ends
    // at 3, one step for two listed names, because only "QSOAC" is stored.
    out.counter_out_well = 2;
    sur.qsoac(1) = 1000.0 * t;
    json_sur_add_wells(1);
    EXPECT_EQ(out.counter_out_well, 3);
  }
  JsonNode block = JsonNode::object();
  // Output goes through this pointer, so the local node has to outlive the print call.
  out.well_block = &block;
  // Printing finds its columns with the same counter, so it must start where the recordings did;
  // left at 3 it would miss the stored series.
  out.counter_out_well = 2;
  json_sur_print_wells(1);
  const nlohmann::json wells = nlohmann::json::parse(block.dump());
  EXPECT_FALSE(wells.contains("OTHER"));
  ASSERT_EQ(wells.at("QSOAC").size(), 2u);
  EXPECT_EQ(wells.at("QSOAC")[0].get<double>(), 1.0);
  EXPECT_EQ(wells.at("QSOAC")[1].get<double>(), 2.0);

  // The map repeats the numbering of cell(), with i running fastest over 4 * 3 * 3 = 36 cells;
  // block 2 is position (3, 2, 2), cell 3 + 4 + 12 = 19.
  sha.idm = Array<int, 3>(sha.ni, sha.nj, sha.nk);
  for (int k = 1; k <= sha.nk; ++k)
    for (int j = 1; j <= sha.nj; ++j)
      for (int i = 1; i <= sha.ni; ++i) sha.idm(i, j, k) = sur_test::cell(i, j, k);
  sur.surnoutr = 2;
  sur.suroutres = Array<std::string, 1>(2);
  sur.suroutres(1) = fixed_text("XSW", 10);
  sur.suroutres(2) = fixed_text("RADEM", 10);
  // Only block 2 gets a concentration. The expected member is 0.004 * 0.5 * 1000 = 2, the
  // concentration times the water b factor in thousandths.
  sur.xswk(sur_test::block_cell(2)) = 0.004;
  bom_variables.bwk(sur_test::block_cell(2)) = 0.5;
  JsonNode level = JsonNode::object();
  out.time_level = &level;
  json_sur_add_reservoir();
  const nlohmann::json members = nlohmann::json::parse(level.dump());
  // One value per active block, without the ghost cells; index 1 of the zero-based JSON array is
  // block 2.
  ASSERT_EQ(members.at("XSW").size(), 2u);
  EXPECT_NEAR(members.at("XSW")[1].get<double>(), 2.0, 1e-14);
  EXPECT_FALSE(members.contains("RADEM"));  // not a radial grid
}

}  // namespace
}  // namespace fimres
