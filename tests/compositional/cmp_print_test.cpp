// The compositional reports: which records each reservoir result writes and
// where, the well cells with their unit conversions, the step-log line is
// covered by tests/output/step_logs_test.cpp, and the fields handed to the
// VTK writer.
#include "compositional/cmp_print.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../output/output_fixture.hpp"
#include "driver/output_dispatch.hpp"
#include "output/output_files.hpp"
#include "output/print_data.hpp"

namespace fimres {
namespace {

using namespace output_fixture;

// The fixture with every compositional array a report can read.
void set_up_all() {
  // The base fixture runs first, because the lines below read names and conversion factors that it
  // leaves in the shared state modules.
  set_up();
  auto& cmp = cmp_variables;
  auto& sha = sha_variables;
  for (auto* a : {&cmp.phase_density_k, &cmp.phase_mw_k, &cmp.phase_visc_k}) a->allocate(3, 60);
  cmp.mol_frac_k.allocate(3, 3, 60);
  bom_variables.kxk.allocate(60);
  bom_variables.fik.allocate(60);
  sha.fib.allocate(60);
  for (int c = 1; c <= 60; ++c) {
    for (int j = 1; j <= 3; ++j) {
      cmp.phase_density_k(j, c) = 100.0 * j;
      cmp.phase_mw_k(j, c) = 0.01 * j;
      cmp.phase_visc_k(j, c) = 1e-8 * j;
      // The value differs for each pair of component i and phase j, so swapped indices show up:
      // component 2 in phase 2 gives 0.1 * 2 + 0.01 * 2 = 0.22, which the VTK test looks for.
      for (int i = 1; i <= 3; ++i) cmp.mol_frac_k(i, j, c) = 0.1 * i + 0.01 * j;
    }
    // Stored in internal units, so that a report dividing by kabsconv prints 100.
    bom_variables.kxk(c) = 100.0 * sha.kabsconv;
    // The porosity of the iterate (0.21) and the reference porosity (0.2) differ on purpose; the
    // POR test tells by the value which of the two arrays was printed.
    bom_variables.fik(c) = 0.21;
    sha.fib(c) = 0.2;
  }
}

// Replaces the requested keywords. The count and the array must change together, since noutr is
// the number of entries in voutres.
void set_outres(std::initializer_list<const char*> names) {
  sha_variables.noutr = static_cast<int>(names.size());
  sha_variables.voutres = texts(names, 10);
}

// One choice of keywords with its expected effect: output_lines counts the newlines in the common
// output stream, while files names the files that must gain lines.
struct RecordCase {
  const char* name;
  std::vector<const char*> outres;
  std::size_t output_lines;
  std::set<std::string> files;  // per-keyword files written
};

class CmpReservoirRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(CmpReservoirRecords, GoToTheOutputFileAndTheirOwnFiles) {
  WorkDir dir;
  QuietWriters writers;
  set_up_all();
  const auto& c = GetParam();
  sha_variables.noutr = static_cast<int>(c.outres.size());
  // Filled by hand because set_outres takes an initializer_list, which cannot be made from the
  // vector in the parameter.
  sha_variables.voutres.deallocate();
  sha_variables.voutres.allocate(sha_variables.noutr);
  for (int n = 1; n <= sha_variables.noutr; ++n) {
    sha_variables.voutres(n) = fixed_text(c.outres[n - 1], 10);
  }
  output_files(model_result_files());
  // Sizes of the per-keyword files before the report.
  std::map<std::string, std::size_t> before;
  // Opening the files already puts lines into some of them, so a file's existence proves nothing.
  // Only growth past these sizes shows that the call below wrote to it.
  for (const auto& e : std::filesystem::directory_iterator("Data/Results")) {
    before[e.path().filename().string()] = read_lines(e.path()).size();
  }
  std::ostringstream output;
  int unit = 3001;
  sha_variables.time = 10.0 * timeconv;
  cmp_print_reservoir(output, unit);
  const std::string written = output.str();
  // Each record ends in one newline, so this counts records and not values.
  EXPECT_EQ(static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n')),
            c.output_lines);
  // The unit number is passed by reference and moves on by one for each per-keyword file written:
  // with TEMP and DENS, four files take it from 3001 to 3005.
  EXPECT_EQ(unit, 3001 + static_cast<int>(c.files.size()));
  std::set<std::string> grown;
  for (const auto& e : std::filesystem::directory_iterator("Data/Results")) {
    const std::string name = e.path().filename().string();
    // A name absent from the earlier listing is inserted here with size 0, so a file created by
    // the report counts as grown once it holds a line.
    if (read_lines(e.path()).size() != before[name]) grown.insert(name);
  }
  EXPECT_EQ(grown, c.files);
  EXPECT_EQ(sha_variables.numimp, 0);
}

// MOLARFRAC gives a record for each of 3 components in each of 3 phases and MOLES one per
// component, hence 9 + 3, with no files of their own. PRESS and SATPRES contain valid keywords but
// must write nothing, so keywords have to match whole.
INSTANTIATE_TEST_SUITE_P(
    Keywords, CmpReservoirRecords,
    testing::Values(RecordCase{"pres", {"PRES"}, 1, {"PRES.txt"}},
                    RecordCase{"sat", {"SAT"}, 3, {"SATOIL.txt", "SATGAS.txt", "SATWAT.txt"}},
                    RecordCase{"molarfrac_moles_output_only", {"MOLARFRAC", "MOLES"}, 9 + 3, {}},
                    RecordCase{"temp_dens",
                               {"TEMP", "DENS"},
                               1 + 3,
                               {"TEMP.txt", "DENSOIL.txt", "DENSGAS.txt", "DENSWAT.txt"}},
                    RecordCase{"molw_visc",
                               {"MOLW", "VISC"},
                               6,
                               {"MOLWOIL.txt", "MOLWGAS.txt", "MOLWWAT.txt", "VISCOIL.txt",
                                "VISCGAS.txt", "VISCWAT.txt"}},
                    RecordCase{"permi_por", {"PERMI", "POR"}, 2, {"PERMI.txt", "POR.txt"}},
                    RecordCase{"unmatched", {"PRESS", "SATPRES"}, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Record written for one keyword to the Output file, first value only.
std::string first_value(const char* keyword) {
  // One value is 25 characters wide, so the cut below keeps just the first cell's number. No
  // result files are opened here, which suits a keyword such as MOLES that writes only to the
  // stream.
  set_outres({keyword});
  std::ostringstream output;
  int unit = 3001;
  cmp_print_reservoir(output, unit);
  return output.str().substr(0, 25);
}

TEST(CmpReservoir, MolesPerWorkingVolumeUnit) {
  set_up_all();
  // Block 1 is cell 27: 1000 + 27/3 = 1009 mol/m3 of C1, times m3 per ft3.
  const double per_ft3 = 1009.0 * (lengconv * lengconv * lengconv);
  std::ostringstream expected;
  print_cells(
      expected, [&](int) { return per_ft3; }, 1.0);
  EXPECT_EQ(first_value("MOLES"), expected.str().substr(0, 25));
  // The expected text is built from the same lengconv as the report, so this separate figure
  // guards the constant itself.
  EXPECT_NEAR(per_ft3, 28.571, 1e-3);
}

// Opening the files is enough to write the first report, so there is no direct print call. In
// POR.txt the first line and the first 26 characters of the next are skipped to reach the first
// cell's value.
TEST(CmpReservoir, PorosityOfTheIterateInOutputAndOfTheReferenceInItsFile) {
  WorkDir dir;
  QuietWriters writers;
  set_up_all();
  set_outres({"POR"});
  output_files(model_result_files());
  EXPECT_EQ(read_lines("Data/Results/Output.dat")[0].substr(0, 25), "   2.100000000000000E-001");
  EXPECT_EQ(read_lines("Data/Results/POR.txt")[1].substr(26, 25), "   2.000000000000000E-001");
}

TEST(CmpReservoir, PermeabilityInMillidarcy) {
  WorkDir dir;
  QuietWriters writers;
  set_up_all();
  set_outres({"PERMI"});
  output_files(model_result_files());
  EXPECT_EQ(read_lines("Data/Results/Output.dat")[0].substr(0, 25), "   1.000000000000000E+002");
}

// Cells of well 2 for one well keyword.
std::vector<double> well_cells(const char* keyword) {
  sha_variables.noutw = 1;
  sha_variables.voutwell = texts({keyword}, 10);
  std::ostringstream out;
  cmp_print_wells(out, 2, "NO");
  std::vector<double> values;
  std::istringstream in(out.str());
  // Cells are separated by tabs. An empty cell would make stod throw, and a tab after the last
  // value adds no extra cell.
  for (std::string cell; std::getline(in, cell, '\t');) values.push_back(std::stod(cell));
  // The well report only appends cells to a row; ending the line is left to the caller.
  EXPECT_EQ(out.str().find('\n'), std::string::npos);
  return values;
}

// BHFP and CMRATE are expected from values the base fixture sets for well 2; the other inputs are
// filled here.
TEST(CmpWells, ConversionsOfEveryKeyword) {
  set_up_all();
  auto& cmp = cmp_variables;
  for (auto* a : {&cmp.ph_sc_well_rate, &cmp.ph_rc_well_rate, &cmp.ph_sc_well_ac,
                  &cmp.ph_rc_well_ac, &cmp.api, &cmp.ph_visc_sc}) {
    a->allocate(2, 3);
    *a = 2.0;
  }
  for (auto* a : {&cmp.cmperph_well_rate, &cmp.stream_comp}) {
    a->allocate(2, 3, 3);
    *a = 0.5;
  }
  cmp.cm_well_ac.allocate(2, 3);
  cmp.cm_well_ac = 7.0;
  cmp.bhft.allocate(2);
  cmp.bhft(2) = 360.0;
  // Phases 1 and 3 use the liquid conversion and phase 2 the gas one with its extra factor of 1e6.
  // Rates also carry timeconv, which the accumulated amounts (PHSCAC, PHRCAC, CMAC) must not.
  const double liquid = 2.0 * timeconv / qlscconv;
  const double gas = 2.0 * timeconv / qgscconv * 1e6;
  struct Case {
    const char* keyword;
    std::vector<double> values;
  };
  const std::vector<Case> cases = {
      {"BHFP", {152.0 * presconv}},
      {"BHFT", {360.0 / 0.5555555702727522}},
      {"PHSCRATE", {liquid, gas, liquid}},
      {"PHRCRATE", {liquid, gas, liquid}},
      {"PHSCAC", {2.0 / qlscconv, 2.0 / qgscconv * 1e6, 2.0 / qlscconv}},
      {"PHRCAC", {2.0 / qlscconv, 2.0 / qgscconv * 1e6, 2.0 / qlscconv}},
      {"CMRATE", {0.002 * timeconv, 0.004 * timeconv, 0.006 * timeconv}},
      {"CMPHRATE", std::vector<double>(9, 0.5 * timeconv)},
      {"GLOBALZ", std::vector<double>(9, 0.5)},
      {"CMAC", {7.0, 7.0, 7.0}},
      {"API", {2.0, 2.0, 2.0}},
      {"VISC", {2.0 / 1e-8, 2.0 / 1e-8, 2.0 / 1e-8}},
      {"QOSC", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    const auto values = well_cells(c.keyword);
    // A fatal check, because the loop below indexes both lists by the same n. QOSC is no keyword
    // of this report and must give zero cells.
    ASSERT_EQ(values.size(), c.values.size());
    for (std::size_t n = 0; n < values.size(); ++n) {
      // The tolerance is a few rounding units of a double, so the printed text has to carry nearly
      // full precision.
      EXPECT_NEAR(values[n], c.values[n], 1e-15 * std::abs(c.values[n]));
    }
  }
}

TEST(CmpWells, PhaseBeyondTheThirdWritesNothing) {
  set_up_all();
  auto& cmp = cmp_variables;
  // The rate array gets a fourth column to match, so that reading phase 4 would stay in range;
  // still only three cells may appear.
  cmp.numfluidphases = 4;
  cmp.ph_sc_well_rate.allocate(2, 4);
  cmp.ph_sc_well_rate = 1.0;
  EXPECT_EQ(well_cells("PHSCRATE").size(), 3u);
}

TEST(CmpVtk, FieldNamesAndFactors) {
  set_up_all();
  set_outres({"PRES", "SAT", "MOLARFRAC", "MOLES", "TEMP", "DENS", "MOLW", "VISC", "PERMI", "POR"});
  std::vector<std::string> names;
  std::map<std::string, double> factors;
  std::map<std::string, double> cell27;
  // The callback stands in for the VTK writer. It copies each name and one sample value, and
  // checks that a field covers all 60 cells of the grid, not just the active blocks.
  cmp_vtk([&](std::string_view name, const Array<double, 1>& values, double factor) {
    names.emplace_back(name);
    factors[std::string(name)] = factor;
    cell27[std::string(name)] = values(27);
    EXPECT_EQ(values.size(), 60u);
  });
  const std::vector<std::string> expected = {
      "Pressure",     "OILSAT",    "GASSAT",         "WATSAT",       "MF_OIL_C1",   "MF_OIL_C4",
      "MF_OIL_Water", "MF_GAS_C1", "MF_GAS_C4",      "MF_GAS_Water", "MF_WAT_C1",   "MF_WAT_C4",
      "MF_WAT_Water", "MOLES_C1",  "MOLES_C4",       "MOLES_Water",  "Temperature", "OILDENS",
      "GASDENS",      "WATDENS",   "OILMOLW",        "GASMOLW",      "WATMOLW",     "OILVISC",
      "GASVISC",      "WATVISC",   "Permeability_I", "Porosity"};
  // The order counts too: fields follow the keyword order, and MOLARFRAC runs through the
  // components within each phase.
  EXPECT_EQ(names, expected);
  EXPECT_EQ(factors["Pressure"], presconv);
  EXPECT_EQ(factors["MOLES_C4"], lengconv * lengconv * lengconv);
  EXPECT_EQ(factors["Temperature"], 1.0 / 0.5555555702727522);
  EXPECT_EQ(factors["WATVISC"], 1.0 / 1e-8);
  // Values are handed over unconverted, with the factor alongside: cell 27 holds 200 + 0.25 * 27 =
  // 206.75 before presconv is applied.
  EXPECT_EQ(cell27["Pressure"], 200.0 + 0.25 * 27);
  EXPECT_EQ(cell27["MF_GAS_C4"], 0.1 * 2 + 0.01 * 2);
}

}  // namespace
}  // namespace fimres
