// The compositional well series handed to the VTK well writer: for every well
// of the schedule and every requested keyword in list order, the series
// names, values and unit factors. A recording writer stands in for the file
// writer, whose layout is tested with the VTK files themselves.
#include "compositional/cmp_vtk_wells.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "addons/com_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/output_dispatch.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "species/spc_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

struct Series {
  int well;
  std::string name;
  double value;
  double factor;
};

std::ostream& operator<<(std::ostream& os, const Series& s) {
  return os << "{" << s.well << ", " << s.name << ", " << s.value << ", " << s.factor << "}";
}

bool operator==(const Series& a, const Series& b) {
  return a.well == b.well && a.name == b.name && a.value == b.value && a.factor == b.factor;
}

std::vector<Series> recorded;

void record(int well, std::string_view name, double value, double factor) {
  recorded.push_back({well, std::string(name), value, factor});
}

// Work-unit factors (FIELD-like, distinct from each other).
constexpr double presconv = 14.503773773;          // psi per bar
constexpr double temperconv = 0.5555555702727522;  // K per degree R
constexpr double timeconv = 86400.0;               // s per day
constexpr double qlscconv = 0.15898723900318146;   // m3 per bbl
constexpr double qgscconv = 28316.836804151535;    // m3 per million ft3
constexpr double viscconv = 1e-8;                  // bar*s per cP

constexpr int nwells = 2;
constexpr int ncomp = 3;  // C1, C4 and water

// Every result of well w holds id*1000 + w*100 + k*10 + p (k the component,
// p the phase, 0 where the array has no such index), so a value read from the
// wrong array, well, component or phase shows.
double code(int id, int w, int k, int p) {
  return id * 1000.0 + w * 100.0 + k * 10.0 + p;
}

// Resets the modules, sets the factors and names, and fills the results of
// wells 1..2 with `nfp` fluid phases; `keywords` become voutwell (texts of 10).
void set_up(int nfp, const std::vector<const char*>& keywords) {
  test_support::reset_all_state();
  recorded.clear();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  sha.nwells = nwells;
  sha.presconv = presconv;
  sha.timeconv = timeconv;
  sha.qlscconv = qlscconv;
  sha.qgscconv = qgscconv;
  sha.viscconv = viscconv;
  cmp.temperconv = temperconv;
  cmp.nnoc = ncomp - 1;
  cmp.numfluidphases = nfp;
  cmp.n_phases = nfp + 1;
  cmp.cm_name.allocate(ncomp);
  const char* components[] = {"C1", "C4", "H2O"};
  for (int k = 1; k <= ncomp; ++k) cmp.cm_name(k) = fixed_text(components[k - 1], 14);
  cmp.ph_name.allocate(nfp + 1);
  const char* phases[] = {"OIL", "GAS", "WATER", "HEAVY", "ROCK"};
  for (int p = 1; p <= nfp + 1; ++p) cmp.ph_name(p) = fixed_text(phases[p - 1], 14);
  sha.noutw = static_cast<int>(keywords.size());
  sha.voutwell.allocate(sha.noutw);
  for (int n = 1; n <= sha.noutw; ++n) sha.voutwell(n) = fixed_text(keywords[n - 1], 10);

  for (auto* a : {&cmp.bhfp, &cmp.bhft}) a->allocate(nwells);
  for (auto* a : {&cmp.ph_sc_well_rate, &cmp.ph_rc_well_rate, &cmp.ph_sc_well_ac,
                  &cmp.ph_rc_well_ac, &cmp.api, &cmp.ph_visc_sc}) {
    a->allocate(nwells, nfp);
  }
  for (auto* a : {&cmp.cm_well_rate, &cmp.cm_well_ac}) a->allocate(nwells, ncomp);
  for (auto* a : {&cmp.cmperph_well_rate, &cmp.stream_comp}) a->allocate(nwells, ncomp, nfp);
  for (int w = 1; w <= nwells; ++w) {
    cmp.bhfp(w) = code(1, w, 0, 0);
    cmp.bhft(w) = code(2, w, 0, 0);
    for (int p = 1; p <= nfp; ++p) {
      cmp.ph_sc_well_rate(w, p) = code(3, w, 0, p);
      cmp.ph_rc_well_rate(w, p) = code(4, w, 0, p);
      cmp.ph_sc_well_ac(w, p) = code(5, w, 0, p);
      cmp.ph_rc_well_ac(w, p) = code(6, w, 0, p);
      cmp.api(w, p) = code(11, w, 0, p);
      cmp.ph_visc_sc(w, p) = code(12, w, 0, p);
    }
    for (int k = 1; k <= ncomp; ++k) {
      cmp.cm_well_rate(w, k) = code(7, w, k, 0);
      cmp.cm_well_ac(w, k) = code(10, w, k, 0);
      for (int p = 1; p <= nfp; ++p) {
        cmp.cmperph_well_rate(w, k, p) = code(8, w, k, p);
        cmp.stream_comp(w, k, p) = code(9, w, k, p);
      }
    }
  }
}

// The series of well 2 for each keyword, with two fluid phases (oil, gas).
struct KeywordCase {
  const char* keyword;
  std::vector<Series> series;  // of well 2
};

void PrintTo(const KeywordCase& c, std::ostream* os) {
  *os << c.keyword;
}

const double liquid_rate = timeconv / qlscconv;
const double gas_rate = timeconv / qgscconv * 1e6;
const double liquid_volume = 1.0 / qlscconv;
const double gas_volume = 1.0 / qgscconv * 1e6;

const KeywordCase keyword_cases[] = {
    {"BHFP", {{2, "BHFP", 1200, presconv}}},
    {"BHFT", {{2, "BHFT", 2200, 1.0 / temperconv}}},
    {"PHSCRATE", {{2, "OIL_SC", 3201, liquid_rate}, {2, "GAS_SC", 3202, gas_rate}}},
    {"PHRCRATE", {{2, "OIL_RC", 4201, liquid_rate}, {2, "GAS_RC", 4202, gas_rate}}},
    {"PHSCAC", {{2, "OIL_Acum", 5201, liquid_volume}, {2, "GAS_Acum", 5202, gas_volume}}},
    {"PHRCAC", {{2, "OIL_AcumRC", 6201, liquid_volume}, {2, "GAS_AcumRC", 6202, gas_volume}}},
    {"CMRATE",
     {{2, "C1_Rate", 7210, timeconv},
      {2, "C4_Rate", 7220, timeconv},
      {2, "H2O_Rate", 7230, timeconv}}},
    // Phases outer, components inner: six series.
    {"CMPHRATE",
     {{2, "C1_OIL_Rate", 8211, timeconv},
      {2, "C4_OIL_Rate", 8221, timeconv},
      {2, "H2O_OIL_Rate", 8231, timeconv},
      {2, "C1_GAS_Rate", 8212, timeconv},
      {2, "C4_GAS_Rate", 8222, timeconv},
      {2, "H2O_GAS_Rate", 8232, timeconv}}},
    {"GLOBALZ",
     {{2, "C1_OIL_GlobalZ_RC", 9211, 1.0},
      {2, "C4_OIL_GlobalZ_RC", 9221, 1.0},
      {2, "H2O_OIL_GlobalZ_RC", 9231, 1.0},
      {2, "C1_GAS_GlobalZ_RC", 9212, 1.0},
      {2, "C4_GAS_GlobalZ_RC", 9222, 1.0},
      {2, "H2O_GAS_GlobalZ_RC", 9232, 1.0}}},
    {"CMAC", {{2, "C1_Acum", 10210, 1.0}, {2, "C4_Acum", 10220, 1.0}, {2, "H2O_Acum", 10230, 1.0}}},
    {"API", {{2, "OIL_API", 11201, 1.0}, {2, "GAS_API", 11202, 1.0}}},
    {"VISC", {{2, "OIL_VISC", 12201, 1.0 / viscconv}, {2, "GAS_VISC", 12202, 1.0 / viscconv}}},
    // Keywords of the black-oil model and unknown keywords give nothing.
    {"QOSC", {}},
    {"PRES", {}},
};

class CmpVtkWellsKeyword : public testing::TestWithParam<KeywordCase> {};

// Well 1 gets the same series as well 2 (with its own values), first.
TEST_P(CmpVtkWellsKeyword, SeriesNamesValuesAndFactors) {
  const KeywordCase& c = GetParam();
  set_up(2, {c.keyword});

  cmp_vtk_wells(record);

  const std::size_t n = c.series.size();
  ASSERT_EQ(recorded.size(), 2 * n);
  for (std::size_t s = 0; s < n; ++s) {
    const Series& second = c.series[s];
    Series first = second;
    first.well = 1;
    first.value = second.value - 100.0;
    EXPECT_EQ(recorded[s], first) << "series " << s;
    EXPECT_EQ(recorded[n + s], second) << "series " << s;
  }
}

INSTANTIATE_TEST_SUITE_P(Keywords, CmpVtkWellsKeyword, testing::ValuesIn(keyword_cases),
                         [](const auto& info) { return std::string(info.param.keyword); });

// Series names per keyword in the order handed over, for every well.
std::vector<std::string> names_of_well(int w) {
  std::vector<std::string> names;
  for (const Series& s : recorded) {
    if (s.well == w) names.push_back(s.name);
  }
  return names;
}

TEST(CmpVtkWells, NoRequestedKeywordWritesNothing) {
  set_up(3, {});
  cmp_vtk_wells(record);
  EXPECT_TRUE(recorded.empty());
}

// The list order decides, a keyword listed twice is written twice, and the
// wells are the outer loop.
TEST(CmpVtkWells, KeywordsInListOrderPerWell) {
  set_up(2, {"CMAC", "BHFP", "QOSC", "CMAC"});

  cmp_vtk_wells(record);

  const std::vector<std::string> per_well = {"C1_Acum", "C4_Acum", "H2O_Acum", "BHFP",
                                             "C1_Acum", "C4_Acum", "H2O_Acum"};
  ASSERT_EQ(recorded.size(), 2 * per_well.size());
  for (std::size_t s = 0; s < recorded.size(); ++s) {
    EXPECT_EQ(recorded[s].well, s < per_well.size() ? 1 : 2) << "series " << s;
  }
  EXPECT_EQ(names_of_well(1), per_well);
  EXPECT_EQ(names_of_well(2), per_well);
}

// With a fourth fluid phase, the volume keywords still name oil, gas and
// water only; the other phase keywords name all four.
TEST(CmpVtkWells, VolumeKeywordsNameThreePhasesOnly) {
  struct Case {
    const char* keyword;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"PHSCRATE", {"OIL_SC", "GAS_SC", "WATER_SC"}},
      {"PHRCRATE", {"OIL_RC", "GAS_RC", "WATER_RC"}},
      {"PHSCAC", {"OIL_Acum", "GAS_Acum", "WATER_Acum"}},
      {"PHRCAC", {"OIL_AcumRC", "GAS_AcumRC", "WATER_AcumRC"}},
      {"API", {"OIL_API", "GAS_API", "WATER_API", "HEAVY_API"}},
      {"VISC", {"OIL_VISC", "GAS_VISC", "WATER_VISC", "HEAVY_VISC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    set_up(4, {c.keyword});
    cmp_vtk_wells(record);
    EXPECT_EQ(names_of_well(1), c.names);
    EXPECT_EQ(names_of_well(2), c.names);
  }
  // Water is a liquid: its volumes take the liquid unit.
  set_up(3, {"PHSCRATE"});
  cmp_vtk_wells(record);
  ASSERT_EQ(recorded.size(), 6u);
  EXPECT_EQ(recorded[2].factor, liquid_rate);
}

// The output's well dispatcher hands its writer to the compositional series
// in a compositional run.
TEST(CmpVtkWells, ReachedThroughTheWellDispatcher) {
  set_up(2, {"BHFP", "API"});
  sha_variables.flowmodel = fixed_text("CMP", 20);

  print_vtk_wells(record);

  const std::vector<Series> expected = {{1, "BHFP", 1100, presconv}, {1, "OIL_API", 11101, 1.0},
                                        {1, "GAS_API", 11102, 1.0},  {2, "BHFP", 1200, presconv},
                                        {2, "OIL_API", 11201, 1.0},  {2, "GAS_API", 11202, 1.0}};
  EXPECT_EQ(recorded, expected);
}

}  // namespace
}  // namespace fimres
