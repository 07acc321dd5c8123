// The surfactant subsection of the keyword case file: the kinetics table and
// its units, the output-name records, the treatment values, and the
// surfactant value of each well-schedule record (units, concentration of
// rate-controlled records, start and end values of "CON" and "INT" records),
// with the faults the readers refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "../test_support.hpp"
#include "addons/sur_input.hpp"
#include "addons/sur_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "keyword_case/record_reader.hpp"
#include "output/json/json_variables.hpp"

namespace fimres {
namespace {

using keyword::RecordReader;

// Runs a reader on `text` with the console captured; returns the reader.
template <typename Read>
RecordReader run(const std::string& text, Read read) {
  RecordReader in("Data/Input/Solver.dat", text);
  test_support::CoutCapture quiet;
  read(in);
  return in;
}

// The message of the fault a reader throws on `text`, "" when it reads.
template <typename Read>
std::string fault_of(const std::string& text, Read read) {
  try {
    run(text, read);
  } catch (const keyword::ReadError& error) {
    return error.what();
  }
  return "";
}

// ---- KINETICS ----------------------------------------------------------

TEST(SurfactantKeywordInput, KineticsTableAndItsUnits) {
  test_support::reset_all_state();
  const RecordReader in =
      run("XS XSME KS\n"
          "0 0 0\n"
          "1000, 2, 50\n"
          "END\n"
          "next\n",
          read_surk);
  const auto& sur = sur_variables;
  ASSERT_EQ(sur.nxs, 2);
  EXPECT_EQ(sur.vxs(1), 0.0);
  EXPECT_EQ(sur.vxs(2), 1.0);
  EXPECT_EQ(sur.vxsme(2), 2.0);
  EXPECT_EQ(sur.vks(1), 0.0);
  EXPECT_EQ(sur.vks(2), 0.5);
  EXPECT_EQ(in.lines_read(), 4);  // the record that ends the table is consumed
}

struct FaultCase {
  const char* name;
  const char* text;
  const char* expected;  // part of the message
};

class SurfactantKineticsFault : public testing::TestWithParam<FaultCase> {};

TEST_P(SurfactantKineticsFault, NamesTheRecord) {
  test_support::reset_all_state();
  const std::string message = fault_of(GetParam().text, read_surk);
  EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SurfactantKineticsFault,
    testing::Values(FaultCase{"NegativeRate", "XS XSME KS\n0 0 0\n10 1 -5\nEND\n",
                              "Data/Input/Solver.dat, line 3: the rate constant of kinetics row 2"},
                    FaultCase{"NegativeConcentration", "XS XSME KS\n-1 0 1\nEND\n",
                              "line 2: the concentration of kinetics row 1"},
                    FaultCase{"NoRows", "XS XSME KS\nEND\n", "has no rows"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// ---- Output names ------------------------------------------------------

struct NamesCase {
  const char* name;
  const char* list;  // what follows the 13-column label
  std::vector<std::string> names;
};

class SurfactantOutputNames : public testing::TestWithParam<NamesCase> {};

TEST_P(SurfactantOutputNames, SplitAtCommasAndCutToTen) {
  const NamesCase& c = GetParam();
  test_support::reset_all_state();
  auto& out = json_variables;
  out.total_out_res = 1;
  out.all_out_res = Array<std::string, 1>(1);
  out.all_out_res(1) = fixed_text("PRES", 10);
  run(std::string("settings\nRESERVOIR    ") + c.list + "\nWELLS        QSOAC\n",
      sur_read_initialset);
  const auto& sur = sur_variables;
  ASSERT_EQ(sur.surnoutr, static_cast<int>(c.names.size()));
  ASSERT_EQ(out.total_out_res, 1 + sur.surnoutr);
  for (int n = 1; n <= sur.surnoutr; ++n) {
    EXPECT_EQ(sur.suroutres(n), fixed_text(c.names[std::size_t(n - 1)], 10));
    EXPECT_EQ(out.all_out_res(n + 1), sur.suroutres(n));
  }
  EXPECT_EQ(out.all_out_res(1), fixed_text("PRES", 10));
  ASSERT_EQ(sur.surnoutw, 1);
  EXPECT_EQ(sur.suroutwell(1), fixed_text("QSOAC", 10));
  EXPECT_EQ(out.total_out_well, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SurfactantOutputNames,
    testing::Values(NamesCase{"TwoNames", "XSO,XSW", {"XSO", "XSW"}},
                    NamesCase{"OneName", "XSM", {"XSM"}},
                    NamesCase{"BlanksAroundNames", " XSO , RADEF", {"XSO", "RADEF"}},
                    NamesCase{"LongNameCut", "XSO,ABCDEFGHIJKL", {"XSO", "ABCDEFGHIJ"}}),
    [](const testing::TestParamInfo<NamesCase>& info) { return std::string(info.param.name); });

class SurfactantOutputNameFault : public testing::TestWithParam<FaultCase> {};

TEST_P(SurfactantOutputNameFault, NamesTheLine) {
  test_support::reset_all_state();
  const std::string message =
      fault_of(std::string("settings\nRESERVOIR    ") + GetParam().text + "\nWELLS        QSO\n",
               sur_read_initialset);
  EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SurfactantOutputNameFault,
    testing::Values(FaultCase{"TwoCommas", "XSO,,XSW", "line 2: an output name is empty"},
                    FaultCase{"TrailingComma", "XSO,", "line 2: an output name is empty"},
                    FaultCase{"Slash", "XSO,A/B", "\"A/B\" may not contain"},
                    FaultCase{"Parent", "..XSO", "\"..XSO\" may not contain"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// ---- Treatment ---------------------------------------------------------

TEST(SurfactantKeywordInput, TreatmentThresholdsInThousandths) {
  test_support::reset_all_state();
  run("SPECGRAVITY 1.05\nSOPTX 2.5\nEMULTHRESXSC 400\n", sur_read_treatment);
  const auto& sur = sur_variables;
  EXPECT_EQ(sur.spegravmic, 1.05);
  EXPECT_EQ(sur.soptx, 2.5 / 1000.0);
  EXPECT_EQ(sur.emulthresxsc, 0.4);

  test_support::reset_all_state();
  const std::string message =
      fault_of("SPECGRAVITY 1.05\nSOPTX 2.5\nEMULTHRESXSC -4\n", sur_read_treatment);
  EXPECT_NE(message.find("line 3: the emulsion threshold is"), std::string::npos) << message;
  test_support::reset_all_state();
  EXPECT_NE(fault_of("SPECGRAVITY 0\nSOPTX 2.5\nEMULTHRESXSC 4\n", sur_read_treatment)
                .find("line 1: the specific gravity of the surfactant must be positive"),
            std::string::npos);
}

// ---- Well values -------------------------------------------------------

constexpr double bbl = 0.158987294928;  // m3 per bbl
constexpr double day = 86400.0;         // s per day

// Three schedule records in "FIELD" units: 1 (well 1, "INT", water rate),
// 2 (well 2, "CON", "BHFP"), 3 (well 1, "CON", water rate).
void set_schedule(int records) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& sur = sur_variables;
  sha.qlscconv = bbl;
  sha.timeconv = day;
  sur.spegravmic = 1.2;
  sha.nwsop = records;
  sha.nwells = 2;
  sha.vwell = Array<int, 1>(records);
  sha.vsche = Array<std::string, 1>(records);
  sha.vwsop = Array<std::string, 1>(records);
  sha.vvsop = Array<double, 1>(records);
  const int well[] = {1, 2, 1};
  const char* kind[] = {"INT", "CON", "CON"};
  const char* mode[] = {"QWSC", "BHFP", "QWSC"};
  const double target[] = {2e-3, 200.0, 4e-3};  // m3/s, bar, m3/s
  for (int r = 1; r <= records; ++r) {
    sha.vwell(r) = well[r - 1];
    sha.vsche(r) = fixed_text(kind[r - 1], 3);
    sha.vwsop(r) = fixed_text(mode[r - 1], 4);
    sha.vvsop(r) = target[r - 1];
  }
}

const char* const three_values =
    "WELL 1\nSUR 10\n"
    "WELL 2\nSUR 20\n"
    "COMMENT 0\n"
    "WELL 1\nSUR 30\n"
    "...\n";

TEST(SurfactantKeywordInput, WellValuesOfTheSchedule) {
  set_schedule(3);
  const RecordReader in = run(three_values, sur_read_wellcons);
  EXPECT_EQ(in.lines_read(), 8);  // "..." ends the list
  const auto& sur = sur_variables;
  // A rate-controlled record injects a concentration (kg/m3): the surfactant
  // mass rate over the record's rate; "BHFP" keeps the volume rate in m3/s.
  const double a = 10.0 * bbl / day * 1.2 * 1000.0 / 2e-3;
  const double b = 20.0 * bbl / day;
  const double c = 30.0 * bbl / day * 1.2 * 1000.0 / 4e-3;
  EXPECT_NEAR(sur.vvlxs(1), a, 1e-15 * a);
  EXPECT_NEAR(sur.vvlxs(2), b, 1e-15 * b);
  EXPECT_NEAR(sur.vvlxs(3), c, 1e-15 * c);
  EXPECT_EQ(sur.vvlxs1(1), sur.vvlxs(1));  // "INT": from its own value ...
  EXPECT_EQ(sur.vvlxs2(1), sur.vvlxs(3));  // ... to its well's next record
  EXPECT_EQ(sur.vvlxs1(2), sur.vvlxs(2));
  EXPECT_EQ(sur.vvlxs2(2), sur.vvlxs(2));
  EXPECT_EQ(sur.vvlxs1(3), sur.vvlxs(3));
  EXPECT_EQ(sur.vvlxs2(3), sur.vvlxs(3));
}

// An "INT" record without a later record of its well holds its value, and a
// rate-controlled record with no rate injects no surfactant.
TEST(SurfactantKeywordInput, LastIntervalAndZeroRate) {
  set_schedule(3);
  sha_variables.vsche(3) = fixed_text("INT", 3);
  sha_variables.vvsop(3) = 0.0;
  run(three_values, sur_read_wellcons);
  const auto& sur = sur_variables;
  EXPECT_EQ(sur.vvlxs(3), 0.0);
  EXPECT_EQ(sur.vvlxs1(3), 0.0);
  EXPECT_EQ(sur.vvlxs2(3), 0.0);
}

TEST(SurfactantKeywordInput, FewerValuesThanRecordsIsACaseError) {
  set_schedule(3);
  const std::string message = fault_of("WELL 1\nSUR 10\nWELL 2\nSUR 20\n...\n", sur_read_wellcons);
  EXPECT_NE(message.find("SURWELLCONS gives 2 surfactant values for 3 well-schedule records"),
            std::string::npos)
      << message;
}

// ---- The subsection as a whole -----------------------------------------

TEST(SurfactantKeywordInput, SubsectionReadsEverySubsectionToItsEnd) {
  set_schedule(3);
  const std::string text = std::string("KINETICS\nXS XSME KS\n0 0 0\n1000 2 50\nEND\n") +
                           "SURTREATMENT\nSPECGRAVITY 1.2\nSOPTX 1\nEMULTHRESXSC 2\n" +
                           "UNKNOWN\n" +
                           "SURINITIALSET\nsettings\nRESERVOIR    XSO\nWELLS        QSO,QSOAC\n" +
                           "SURWELLCONS\n" + three_values + "after\n";
  const RecordReader in = run(text, sur_read_data);
  const auto& sur = sur_variables;
  EXPECT_EQ(sur.nxs, 2);
  EXPECT_EQ(sur.soptx, 1e-3);
  EXPECT_EQ(sur.surnoutw, 2);
  EXPECT_EQ(sur.vvlxs.size(), 3u);
  EXPECT_EQ(in.lines_read(), in.line_count() - 1);  // stopped at "..."

  // A subsection given twice finds its arrays made.
  RecordReader again("Data/Input/Solver.dat", "KINETICS\nXS XSME KS\n0 0 0\nEND\n...\n");
  test_support::CoutCapture quiet;
  try {
    sur_read_data(again);
    FAIL() << "a second KINETICS table was read";
  } catch (const RunStopped& stop) {
    EXPECT_NE(stop.code(), 0);
    EXPECT_NE(quiet.text().find("'vxs'"), std::string::npos);
  }
}

}  // namespace
}  // namespace fimres
