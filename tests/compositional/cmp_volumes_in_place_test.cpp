// The "INITIAL VOLUMES IN PLACE" report of a compositional case against
// golden text written by gfortran (tests/compositional/golden/
// make_volumes_golden.f90) in the "FIELD", "SI" and "LAB" unit systems.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/initial_conditions.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_input.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;

// The root comes from a macro set at build time, not from the directory the test is started in.
const fs::path golden_dir = fs::path(FIMRES_SOURCE_DIR) / "tests/compositional/golden";

// A file that cannot be opened gives an empty string, not an error, so the golden test asserts
// non-empty text before it compares.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The volumes of make_volumes_golden.f90, m3.
void set_volumes(const char* workunits) {
  // Both modules are global and outlive a test, so each case starts from fresh ones.
  sha_variables = {};
  cmp_variables = {};
  auto& cmp = cmp_variables;
  // The unit name has to be stored before the three conversion calls: they take no arguments and
  // can see it only through global state.
  sha_variables.workunits = fixed_text(workunits, 20);
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  cmp.phase_vol_insitusc_0.allocate(3);
  cmp.phase_vol_insiturc_0.allocate(3);
  // Phase 1 holds exactly 1 m3 in both arrays; OneCubicMetreInFieldUnits relies on that for its
  // 6.290 in each column.
  const double sc[] = {1.0, 12345.678, 0.5};
  const double rc[] = {1.0, 2345.6789, 98.7654321};
  cmp.ph_name.allocate(4);
  const char* names[] = {"OIL", "GAS", "WAT", "ROCK"};
  // Module arrays count from 1 and the C++ arrays from 0. ROCK is name 4 and has no volume.
  for (int p = 1; p <= 4; ++p) cmp.ph_name(p) = fixed_text(names[p - 1], 14);
  for (int p = 1; p <= 3; ++p) {
    cmp.phase_vol_insitusc_0(p) = sc[p - 1];
    cmp.phase_vol_insiturc_0(p) = rc[p - 1];
  }
}

std::string report_of(const char* workunits) {
  // Runs before the capture starts, so the captured text holds only what the report call prints.
  set_volumes(workunits);
  ::testing::internal::CaptureStdout();
  cmp_print_initial_volumes();
  return ::testing::internal::GetCapturedStdout();
}

class VolumesInPlace : public ::testing::TestWithParam<const char*> {};

TEST_P(VolumesInPlace, ReportMatchesGoldenText) {
  const std::string units = GetParam();
  // The parameter also selects the file: "SI" reads volumes_in_place_SI.txt.
  const std::string golden = read_file(golden_dir / ("volumes_in_place_" + units + ".txt"));
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(report_of(GetParam()), golden);
}

INSTANTIATE_TEST_SUITE_P(UnitSystems, VolumesInPlace, ::testing::Values("FIELD", "SI", "LAB"));

TEST(VolumesInPlaceUnits, OneCubicMetreInFieldUnits) {
  // 1 m3 = 6.2898 bbl, in either column.
  const std::string report = report_of("FIELD");
  // The match includes the column spacing, and 6.2898 appears rounded to three decimals.
  EXPECT_NE(
      report.find("     ==      OIL                        6.290                        6.290"),
      std::string::npos)
      << report;
}

TEST(VolumesInPlaceUnits, LabunWritesCubicCentimetres) {
  const std::string report = report_of("LABUN");
  EXPECT_NE(report.find("[cm3]                  [cm3]"), std::string::npos) << report;
}

TEST(VolumesInPlaceUnits, AnUnknownUnitSystemWritesNoUnitsLine) {
  sha_variables = {};
  const std::string report = report_of("IMPERIAL");
  EXPECT_EQ(report.find("NAME"), std::string::npos) << report;
  int lines = 0;
  // Counts newline characters, so a last line without one would not be counted.
  for (const char ch : report) lines += ch == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 8);  // the 9 lines of the report less the units line
}

}  // namespace
}  // namespace fimres
