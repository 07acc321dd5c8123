// Section "initcond": the reference cases in internal units (black-oil
// equilibrium, compositional equilibrium with depth), the property objects
// and composition objects by type, every missing-value line, lists shorter
// (or, for compositions, other) than their form needs, and flow-unit entries
// that name no unit of the reservoir.
//
// The tests set up what the earlier sections leave: the switches of
// "initialset", the grid sizes, flow units and unit factors of "reservoir",
// and nnoc, which the PVT section of a compositional case sets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "../test_cases.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/sections.hpp"
#include "thermal/htm_input.hpp"
#include "reservoir_case.hpp"

namespace fimres {
namespace {

using reservoir_test::block;
using reservoir_test::CoutCapture;
using reservoir_test::Json;
using reservoir_test::line;
using reservoir_test::Lines;

// FIELD and SI factors, written out so that a wrong factor in
// conversion_factors is not hidden by using it here.
constexpr double psi_per_bar = 14.50377368927002;
// One bar is 100 kPa, so an SI pressure of 20000 has to arrive in the arrays as 200.
constexpr double kpa_per_bar = 100.0;
// The digits beyond 0.3048 matter. Depths are compared with EXPECT_DOUBLE_EQ, which allows 4 units
// in the last place, and rounding this constant to 0.3048 would move the expected values by about
// one part in 10^8.
constexpr double m_per_ft = 0.30480000376701355;
// Slightly above 5/9, by about 1.5e-8. At 619.67 R that makes roughly 1e-5 K, which is why the
// check against the Fahrenheit formula has a tolerance of 1e-4.
constexpr double k_per_rankine = 0.5555555702727522;

// What the sections before "initcond" leave behind.
struct Earlier {
  // "BOM" selects the black-oil methods; compositional() below replaces it with "CMP".
  std::string flowmodel = "BOM";
  std::string workunits = "FIELD";
  // The default grid has 3 layers and 2 x 1 x 3 = 6 blocks. The counts in the expected fault lines
  // follow from it: 3 numbers for a KVAR property, 6 for an ALL property. Changing these defaults
  // changes those lines.
  int nx = 2;
  int ny = 1;
  int nz = 3;
  // Entries of initcond.flowunits must be named 1 to this number; the fault lines quote it as the
  // upper end.
  int nfunit = 1;
  int nnoc = 0;  // from the PVT section of a compositional case
  // "NOT" keeps the section heading off the console, so that the captured lines are fault lines
  // alone. "YES" adds two lines in front.
  std::string consoleprint = "NOT";
};

// What one run of the section yields besides the global variables, which the tests inspect
// directly.
struct Reading {
  // Handed to json_initcond by reference. It has to start at 0, because the tests take a remaining
  // 0 as "no fault"; one fault or several give 1.
  int err = 0;
  Lines lines;
};

// Puts the global state where the section expects it. The order counts: the unit system is stored
// before the three factor functions run, since they take no argument and the tests expect
// different factors for FIELD and SI.
void prepare(const Earlier& setup) {
  // Both structures are global and shared by the tests of this program. Without the reset, an
  // array filled by an earlier test could satisfy or break the allocated() and zero checks of this
  // one.
  sha_variables = {};
  cmp_variables = {};
  auto& sha = sha_variables;
  // Names are stored through fixed_text with width 20, the same form the checks compare against.
  sha.flowmodel = fixed_text(setup.flowmodel, 20);
  sha.workunits = fixed_text(setup.workunits, 20);
  sha.consoleprint = fixed_text(setup.consoleprint, 20);
  sha.meshtype = fixed_text("CART", 20);
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  sha.nx = setup.nx;
  sha.ny = setup.ny;
  sha.nz = setup.nz;
  // One ghost layer lies on each side of every direction, so interior indices run from 2 to n + 1.
  // The default 2 x 1 x 3 grid becomes 4 x 3 x 5, and nf is 60.
  sha.ni = setup.nx + 2;
  sha.nj = setup.ny + 2;
  sha.nk = setup.nz + 2;
  sha.nf = sha.ni * sha.nj * sha.nk;
  sha.nfunit = setup.nfunit;
  // Stays 0 for a black-oil setup; the tests then expect the section itself to set it to 2.
  cmp_variables.nnoc = setup.nnoc;
}

// Runs the section alone on a document built in memory. The document is written out as text and
// parsed again, so keys and values pass through the same JsonDocument rules as a case file. The
// results stay in the global variables until the next prepare.
Reading read_initcond(const Json& doc, const Earlier& setup) {
  prepare(setup);
  JsonDocument json;
  json.load_text(doc.dump());
  Reading reading;
  // Capturing starts after the document is loaded, so the lines hold only what json_initcond
  // prints.
  CoutCapture capture;
  // Faults in the data have to come back as printed lines and err. An exception fails the test,
  // but the lines printed up to then are still collected.
  EXPECT_NO_THROW(json_initcond(json, reading.err));
  reading.lines = capture.lines();
  return reading;
}

// Returns the whole case, of which only "initcond" is read. The caller therefore has to repeat the
// case's grid size and component count in Earlier. The strict parser knows no "!" comments, so the
// reference file must be plain JSON.
Json load_case(const std::string& name) {
  std::ifstream in(test_cases::reference_case(name));
  return Json::parse(in);
}

// Every value of the 3-D array at the interior positions equals `interior`
// and at the ghost positions 0.
void expect_interior(const Array<double, 3>& values, double interior) {
  const auto& sha = sha_variables;
  // A failed ASSERT leaves only this helper, not the calling test. It is still needed here,
  // because the loops below index the array by the sizes checked.
  ASSERT_TRUE(values.allocated());
  ASSERT_EQ(values.size(1), sha.ni);
  ASSERT_EQ(values.size(2), sha.nj);
  ASSERT_EQ(values.size(3), sha.nk);
  for (int k = 1; k <= sha.nk; ++k) {
    for (int j = 1; j <= sha.nj; ++j) {
      for (int i = 1; i <= sha.ni; ++i) {
        // On the default grid the interior is i 2 to 3, j 2 and k 2 to 4; everything else is
        // ghost.
        const bool ghost = i == 1 || i == sha.ni || j == 1 || j == sha.nj || k == 1 || k == sha.nk;
        // The comparison is exact, so a caller must form the expected value by the same arithmetic
        // as the section, for example 3000.0 / psi_per_bar and not a rounded 206.84. Passing 0 as
        // interior checks that an array was created but not filled.
        EXPECT_EQ(values(i, j, k), ghost ? 0.0 : interior) << i << "," << j << "," << k;
      }
    }
  }
}

// A black-oil PROPARRAY section on the default 2 x 1 x 3 grid.
Json black_oil_property_arrays() {
  // A complete, fault-free section: tests change or remove single keys, so each reported line can
  // be traced to that change. The three sw values are one per layer and fit only a grid with nz 3.
  return Json{{"initcond",
               {{"type", "PROPARRAY"},
                {"po", block("CONS", {3000.0})},
                {"sg", block("CONS", {0.0})},
                {"sw", block("KVAR", {0.2, 0.3, 0.4})}}}};
}

// A compositional PROPARRAY section for nnoc 2 on the default grid.
Json compositional_property_arrays() {
  // Fault-free for two components. A test with another nnoc has to replace zi, since a CONS
  // composition needs exactly nnoc fractions.
  return Json{{"initcond",
               {{"type", "PROPARRAY"},
                {"zi", block("CONS", {0.6, 0.4})},
                {"po", block("CONS", {3000.0})},
                {"sw", block("CONS", {0.2})},
                {"temp", block("CONS", {620.0})}}}};
}

// A compositional equilibrium section with the given method for nnoc 2.
Json compositional_equilibrium(const std::string& method) {
  // One entry carries the keys of both methods: zo, zg and dgoc for GRAVCAPEQU_WOG, and the zi
  // object for GRAVCAPEQU_COMPDEPTH. The zo and zi values differ on purpose of the checks, which
  // can tell from 0.7 or 0.6 which one was read.
  Json unit = {{"gzso", "NOT"},
               {"wzso", "YES"},
               {"refp", 4000.0},
               {"reft", 620.0},
               {"tgrd", 0.01},
               {"refd", 8400.0},
               {"dgoc", 8000.0},
               {"dwoc", 8500.0},
               {"zo", {0.7, 0.3}},
               {"zg", {0.9, 0.1}},
               {"zi", block("CONS", {0.6, 0.4})}};
  // Only unit 1 is described, which matches the default nfunit of 1.
  return Json{{"initcond", {{"type", method}, {"flowunits", {{"1", unit}}}}}};
}

// The default of 2 fits the two-component sections above.
Earlier compositional(int nnoc = 2) {
  Earlier setup;
  setup.flowmodel = "CMP";
  setup.nnoc = nnoc;
  return setup;
}

// ---- Reference cases ------------------------------------------------------

TEST(JsonInitcondReference, BlackOilWaterfloodGivesTheEquilibriumInInternalUnits) {
  Earlier setup;
  setup.nx = 10;
  setup.ny = 10;
  setup.nz = 3;
  const Reading reading = read_initcond(load_case("blackoil-waterflood"), setup);
  EXPECT_EQ(reading.err, 0);
  EXPECT_TRUE(reading.lines.empty());

  const auto& sha = sha_variables;
  EXPECT_EQ(sha.initcond, fixed_text("GRAVCAPEQU", 20));
  ASSERT_EQ(sha.refp.size(1), 1);
  EXPECT_DOUBLE_EQ(sha.refp(1), 4800.0 / psi_per_bar);  // 4800 psia
  // A rounded figure in bar, independent of the constant used in the line before: 4800 / 14.5038
  // is about 330.95.
  EXPECT_NEAR(sha.refp(1), 330.95, 0.01);
  EXPECT_DOUBLE_EQ(sha.refd(1), 8400.0 * m_per_ft);
  EXPECT_DOUBLE_EQ(sha.dgoc(1), 8000.0 * m_per_ft);
  EXPECT_DOUBLE_EQ(sha.dwoc(1), 8600.0 * m_per_ft);
  EXPECT_EQ(sha.gzso(1), fixed_text("NOT", 20));
  EXPECT_EQ(sha.wzso(1), fixed_text("NOT", 20));
  // prepare stored 0 here, so the 2 comes from the section.
  EXPECT_EQ(cmp_variables.nnoc, 2);
  EXPECT_TRUE(cmp_variables.ltemperature.allocated());
  // Only the equilibrium data: the initial state is computed from them later.
  expect_interior(sha.lpo, 0.0);
  expect_interior(sha.lsg, 0.0);
  expect_interior(sha.lsw, 0.0);
  // Reference temperature and gradient belong to the compositional methods; a black-oil run must
  // not even allocate them.
  EXPECT_FALSE(sha.reft.allocated());
  EXPECT_FALSE(sha.tgrd.allocated());
}

TEST(JsonInitcondReference, CompositionalGasInjectionGivesTheCompositionWithDepth) {
  // Four components, the number of fractions in the reference composition below.
  Earlier setup = compositional(4);
  setup.nx = 7;
  setup.ny = 7;
  setup.nz = 3;
  const Reading reading = read_initcond(load_case("compositional-gas-injection"), setup);
  EXPECT_EQ(reading.err, 0);
  EXPECT_TRUE(reading.lines.empty());

  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  // This name is exactly 20 characters long and fills the stored width to the last place.
  EXPECT_EQ(sha.initcond, fixed_text("GRAVCAPEQU_COMPDEPTH", 20));
  EXPECT_DOUBLE_EQ(sha.refp(1), 4000.0 / psi_per_bar);
  EXPECT_DOUBLE_EQ(sha.reft(1), 619.67 * k_per_rankine);          // 619.67 R
  // Checks the factor by a second route: 160 F is 71.11 C or 344.26 K, and 619.67 R times
  // 0.55555557 gives the same.
  EXPECT_NEAR(sha.reft(1), (160.0 - 32.0) / 1.8 + 273.15, 1e-4);  // 160 F in K
  EXPECT_EQ(sha.tgrd(1), 0.0);
  EXPECT_DOUBLE_EQ(sha.refd(1), 8400.0 * m_per_ft);
  EXPECT_DOUBLE_EQ(sha.dwoc(1), 8500.0 * m_per_ft);
  EXPECT_EQ(sha.gzso(1), fixed_text("NOT", 20));
  // The composition-with-depth method uses neither a gas-oil contact nor a gas-zone composition,
  // so both stay unallocated.
  EXPECT_FALSE(sha.dgoc.allocated());
  EXPECT_FALSE(cmp.zg_initial.allocated());

  // The reference composition (C1, C3, C6, C10), water column 0.
  const std::vector<double> z = {0.5, 0.03, 0.07, 0.4};
  ASSERT_EQ(cmp.zo_initial.size(1), 1);
  // Second extent is nnoc + 1: four components and the water column.
  ASSERT_EQ(cmp.zo_initial.size(2), 5);
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(cmp.zo_initial(1, c), z[c - 1]) << c;
  EXPECT_EQ(cmp.zo_initial(1, 5), 0.0);

  // Unlike zo_initial, the block compositions have no water column, so the last extent is nnoc
  // itself.
  ASSERT_EQ(cmp.lzi.size(4), 4);
  for (int c = 1; c <= 4; ++c) {
    EXPECT_EQ(cmp.lzi(2, 2, 2, c), z[c - 1]);
    // The far corner of the interior: with 7 x 7 x 3 blocks the indices end at 8, 8 and 4.
    EXPECT_EQ(cmp.lzi(8, 8, 4, c), z[c - 1]);
    EXPECT_EQ(cmp.lzi(1, 2, 2, c), 0.0);  // ghost
    EXPECT_EQ(cmp.lzi(9, 9, 5, c), 0.0);  // ghost
  }
  // The temperatures given per unit are only stored; the block array is created and left at 0 by
  // this section.
  expect_interior(cmp.ltemperature, 0.0);
}

TEST(JsonInitcondReference, ConsolePrintAnnouncesTheSection) {
  Earlier setup;
  setup.consoleprint = "YES";
  const Reading reading = read_initcond(black_oil_property_arrays(), setup);
  // The document has no fault, so the heading and the blank line must be all that is printed.
  EXPECT_EQ(reading.lines, (Lines{"                     - Initial Conditions", " "}));
}

// ---- Black-oil methods ------------------------------------------------------

TEST(JsonInitcondBlackOil, PropertyArraysByTypeAndPressureInBar) {
  Earlier setup;
  setup.workunits = "SI";
  Json doc = black_oil_property_arrays();
  doc["initcond"]["po"] = block("CONS", {20000.0});  // kPa
  // Six different values, one for each of the 2 x 1 x 3 blocks, so that a wrong order of indices
  // shows up.
  doc["initcond"]["sg"] = block("ALL", {0.01, 0.02, 0.03, 0.04, 0.05, 0.06});
  const Reading reading = read_initcond(doc, setup);
  EXPECT_EQ(reading.err, 0);
  EXPECT_TRUE(reading.lines.empty());

  const auto& sha = sha_variables;
  expect_interior(sha.lpo, 20000.0 / kpa_per_bar);
  EXPECT_EQ(sha.lpo(2, 2, 2), 200.0);
  // KVAR: one value per layer from the top.
  for (int i = 2; i <= 3; ++i) {
    // k 2 is the top layer because k 1 is ghost; it takes the first KVAR value.
    EXPECT_EQ(sha.lsw(i, 2, 2), 0.2);
    EXPECT_EQ(sha.lsw(i, 2, 3), 0.3);
    EXPECT_EQ(sha.lsw(i, 2, 4), 0.4);
  }
  // ALL: one value per block, i fastest.
  EXPECT_EQ(sha.lsg(2, 2, 2), 0.01);
  EXPECT_EQ(sha.lsg(3, 2, 2), 0.02);
  EXPECT_EQ(sha.lsg(2, 2, 3), 0.03);
  // Block (3, 2, 4) is the second in i and the third layer, hence value 2 + 2 * 2 = 6, which is
  // 0.06.
  EXPECT_EQ(sha.lsg(3, 2, 4), 0.06);
  EXPECT_EQ(sha.lsg(1, 2, 2), 0.0);
  EXPECT_EQ(cmp_variables.nnoc, 2);
  // Given arrays need no equilibrium data, so the reference pressure is not allocated.
  EXPECT_FALSE(sha.refp.allocated());
}

TEST(JsonInitcondBlackOil, UnitsAreReadByTheirNumbers) {
  // Twelve units bring in two-digit names, which as text sort before "2". A reader going by
  // position or text order would assign them wrongly.
  Earlier setup;
  setup.nfunit = 12;
  Json units = Json::object();
  for (int u = 1; u <= 12; ++u) {
    // Each number contains its unit, so a mix-up is visible: unit 7 has refp 1007, unit 12 has
    // 1012.
    units[std::to_string(u)] = {{"gzso", "NOT"},      {"wzso", "NOT"},      {"refp", 1000.0 + u},
                                {"refd", 8000.0 + u}, {"dgoc", 7000.0 + u}, {"dwoc", 9000.0 + u}};
  }
  // A trailing blank does not count in a key.
  units["7 "] = units["7"];
  // The entry is copied before it is removed. Keeping both would make "7" and "7 " the same key
  // given twice, which JsonDocument counts as a fault.
  units.erase("7");
  // The method name also carries a trailing blank and must still be recognised.
  const Json doc = {{"initcond", {{"type", "GRAVCAPEQU "}, {"flowunits", units}}}};
  const Reading reading = read_initcond(doc, setup);
  EXPECT_EQ(reading.err, 0);
  EXPECT_TRUE(reading.lines.empty());

  const auto& sha = sha_variables;
  ASSERT_EQ(sha.refp.size(1), 12);
  EXPECT_DOUBLE_EQ(sha.refp(7), 1007.0 / psi_per_bar);
  EXPECT_DOUBLE_EQ(sha.refp(12), 1012.0 / psi_per_bar);
  EXPECT_DOUBLE_EQ(sha.dgoc(12), 7012.0 * m_per_ft);
  EXPECT_DOUBLE_EQ(sha.dwoc(12), 9012.0 * m_per_ft);
}

// A method that is not a black-oil one is refused, naming the key, and reads
// nothing more.
TEST(JsonInitcondBlackOil, OtherMethodsReadNothingMore) {
  // A valid name in the wrong case, a compositional method in a black-oil run, and an empty name.
  for (const char* method : {"gravcapequ", "GRAVCAPEQU_WOG", ""}) {
    Json doc = black_oil_property_arrays();
    doc["initcond"]["type"] = method;
    const Reading reading = read_initcond(doc, Earlier{});
    EXPECT_EQ(reading.err, 1) << method;
    EXPECT_EQ(reading.lines, Lines{line("initcond.type \"" + std::string(method) +
                                        "\" is not one of \"GRAVCAPEQU\", \"PROPARRAY\"")})
        << method;
    // The property arrays exist and are zero even though the method is refused, while po and sw of
    // the document are not read.
    expect_interior(sha_variables.lpo, 0.0);
    expect_interior(sha_variables.lsw, 0.0);
    EXPECT_FALSE(sha_variables.refp.allocated());
  }
}

// ---- Compositional methods --------------------------------------------------

TEST(JsonInitcondCompositional, WogReadsBothZonesAndConvertsOnce) {
  const Reading reading =
      read_initcond(compositional_equilibrium("GRAVCAPEQU_WOG"), compositional());
  EXPECT_EQ(reading.err, 0);
  EXPECT_TRUE(reading.lines.empty());
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  EXPECT_DOUBLE_EQ(sha.refp(1), 4000.0 / psi_per_bar);
  EXPECT_DOUBLE_EQ(sha.reft(1), 620.0 * k_per_rankine);
  // Both units of the gradient are converted: 0.01 / 0.3048 * 0.55556 is about 0.01823 K/m. A
  // second conversion of any of these values would miss the expected figure by far.
  EXPECT_DOUBLE_EQ(sha.tgrd(1), 0.01 / m_per_ft * k_per_rankine);  // R/ft to K/m
  EXPECT_DOUBLE_EQ(sha.dgoc(1), 8000.0 * m_per_ft);
  EXPECT_DOUBLE_EQ(sha.dwoc(1), 8500.0 * m_per_ft);
  EXPECT_EQ(sha.wzso(1), fixed_text("YES", 20));
  EXPECT_EQ(cmp.zo_initial(1, 1), 0.7);
  EXPECT_EQ(cmp.zo_initial(1, 2), 0.3);
  // The gas zone composition has the same layout as zo_initial: unit first, then component.
  EXPECT_EQ(cmp.zg_initial(1, 1), 0.9);
  EXPECT_EQ(cmp.zg_initial(1, 2), 0.1);
  // The zi object is not part of this method.
  EXPECT_EQ(cmp.lzi(2, 2, 2, 1), 0.0);
}

TEST(JsonInitcondCompositional, CompdepthIgnoresTheGasContact) {
  // The entry still holds dgoc, zo and zg. Keys that the chosen method does not use are passed
  // over without a line.
  const Reading reading =
      read_initcond(compositional_equilibrium("GRAVCAPEQU_COMPDEPTH"), compositional());
  EXPECT_EQ(reading.err, 0);
  EXPECT_FALSE(sha_variables.dgoc.allocated());
  EXPECT_FALSE(cmp_variables.zg_initial.allocated());
  // Here zo_initial is filled from the zi object (0.6, 0.4), not from the zo list (0.7, 0.3).
  EXPECT_EQ(cmp_variables.zo_initial(1, 1), 0.6);
  EXPECT_EQ(cmp_variables.zo_initial(1, 2), 0.4);
}

TEST(JsonInitcondCompositional, PropertyArraysInInternalUnits) {
  Earlier setup = compositional(3);
  setup.workunits = "SI";
  Json doc = compositional_property_arrays();
  doc["initcond"]["zi"] = block("CONS", {0.5, 0.3, 0.2});
  doc["initcond"]["temp"] = block("CONS", {350.0});
  const Reading reading = read_initcond(doc, setup);
  EXPECT_EQ(reading.err, 0);
  EXPECT_TRUE(reading.lines.empty());
  const auto& cmp = cmp_variables;
  // SI temperatures are already in K and must come through unchanged, while the pressure next to
  // them is divided by 100.
  expect_interior(cmp.ltemperature, 350.0);
  expect_interior(sha_variables.lpo, 3000.0 / kpa_per_bar);
  expect_interior(sha_variables.lsw, 0.2);
  // A compositional PROPARRAY section gives no sg; the gas saturation stays 0 and its absence is
  // no fault.
  expect_interior(sha_variables.lsg, 0.0);
  const std::vector<double> z = {0.5, 0.3, 0.2};
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(cmp.lzi(2, 2, 2, c), z[c - 1]);
    EXPECT_EQ(cmp.lzi(3, 2, 4, c), z[c - 1]);
    EXPECT_EQ(cmp.lzi(1, 1, 1, c), 0.0);
    // With nx 2 the index i 4 is the ghost column behind the last block.
    EXPECT_EQ(cmp.lzi(4, 2, 2, c), 0.0);
  }
  EXPECT_FALSE(cmp.zo_initial.allocated());
}

// One way of listing compositions, with chosen positions to check. The grid in setup and the
// number of fractions in zi must agree, or the section reports a count fault.
struct CompositionForm {
  // Becomes part of the test name, so it must be unique in its table and made of letters, digits
  // and underscores.
  const char* name;
  Earlier setup;
  Json zi;
  // (i, j, k, c, value) checks
  std::vector<std::tuple<int, int, int, int, double>> expected;
};

// GoogleTest finds this overload by the type of the parameter and prints the name instead of the
// raw bytes of the structure.
void PrintTo(const CompositionForm& form, std::ostream* os) {
  *os << form.name;
}

class JsonInitcondComposition : public ::testing::TestWithParam<CompositionForm> {};

TEST_P(JsonInitcondComposition, FillsTheInteriorByForm) {
  const CompositionForm& form = GetParam();
  Json doc = compositional_property_arrays();
  doc["initcond"]["zi"] = form.zi;
  const Reading reading = read_initcond(doc, form.setup);
  EXPECT_EQ(reading.err, 0);
  EXPECT_TRUE(reading.lines.empty());
  for (const auto& [i, j, k, c, value] : form.expected) {
    EXPECT_EQ(cmp_variables.lzi(i, j, k, c), value) << i << "," << j << "," << k << "," << c;
  }
}

// Two components on a small grid, which keeps the lists short: a KVAR composition needs 2 * nz
// fractions, an ALL composition 2 * nx * ny * nz.
Earlier grid(int nx, int ny, int nz) {
  Earlier setup = compositional(2);
  setup.nx = nx;
  setup.ny = ny;
  setup.nz = nz;
  return setup;
}

// In the last case the fraction for (2, 2, 3, 2) is the second component of the third block, since
// j runs before k: value 2 * 2 + 2 = 6 of the list, 0.7. Likewise (2, 3, 2, 1) is value 3, 0.2.
INSTANTIATE_TEST_SUITE_P(
    Forms, JsonInitcondComposition,
    ::testing::Values(
        // One composition per layer, components fastest.
        CompositionForm{
            "KVAR",
            grid(1, 1, 2),
            block("KVAR", {0.6, 0.4, 0.7, 0.3}),
            {{2, 2, 2, 1, 0.6}, {2, 2, 2, 2, 0.4}, {2, 2, 3, 1, 0.7}, {2, 2, 3, 2, 0.3}}},
        // One composition per block, components fastest, then i.
        CompositionForm{
            "ALL",
            grid(2, 1, 1),
            block("ALL", {0.6, 0.4, 0.7, 0.3}),
            {{2, 2, 2, 1, 0.6}, {2, 2, 2, 2, 0.4}, {3, 2, 2, 1, 0.7}, {3, 2, 2, 2, 0.3}}},
        // ... then j, then k.
        CompositionForm{"ALL_jk",
                        grid(1, 2, 2),
                        block("ALL", {0.1, 0.9, 0.2, 0.8, 0.3, 0.7, 0.4, 0.6}),
                        {{2, 3, 2, 1, 0.2}, {2, 2, 3, 2, 0.7}, {2, 3, 3, 1, 0.4}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The mirror image of the black-oil test: GRAVCAPEQU is a valid name, but not for a compositional
// run. The arrays are created, nothing is read into them.
TEST(JsonInitcondCompositional, BlackOilMethodCreatesOnlyZeroArrays) {
  Json doc = compositional_property_arrays();
  doc["initcond"]["type"] = "GRAVCAPEQU";
  const Reading reading = read_initcond(doc, compositional());
  EXPECT_EQ(reading.err, 1);
  EXPECT_EQ(reading.lines,
            Lines{line("initcond.type \"GRAVCAPEQU\" is not one of \"GRAVCAPEQU_WOG\", "
                       "\"GRAVCAPEQU_COMPDEPTH\", \"PROPARRAY\"")});
  expect_interior(cmp_variables.ltemperature, 0.0);
  ASSERT_TRUE(cmp_variables.lzi.allocated());
  // Runs over all elements, ghosts and components included; the ASSERT before it keeps the loop
  // off an unallocated array.
  for (double z : cmp_variables.lzi) EXPECT_EQ(z, 0.0);
  expect_interior(sha_variables.lpo, 0.0);
  EXPECT_FALSE(sha_variables.refp.allocated());
  EXPECT_FALSE(cmp_variables.zo_initial.allocated());
}

// ---- Faults: one table of case, setup and the exact lines --------------------

struct Fault {
  const char* name;
  Earlier setup;
  Json doc;
  // Compared after without_key_paths, so the tables write "sg object not found" where the printed
  // line also has "(initcond.sg)".
  Lines lines;  // exactly these, in this order
};

void PrintTo(const Fault& fault, std::ostream* os) {
  *os << fault.name;
}

class JsonInitcondFault : public ::testing::TestWithParam<Fault> {};

// err is 1 however many lines are expected; the line lists tell one fault from two.
TEST_P(JsonInitcondFault, IsReportedAndReadingGoesOn) {
  const Fault& fault = GetParam();
  const Reading reading = read_initcond(fault.doc, fault.setup);
  EXPECT_EQ(reading.err, 1);
  EXPECT_EQ(section_harness::without_key_paths(reading.lines), fault.lines);
}

// The helpers from here on take the document by value and return the changed copy. They can be
// nested, and a shared document such as black_oil_equilibrium stays as it is.
Json without(Json doc, const std::string& key) {
  doc["initcond"].erase(key);
  return doc;
}

// Replaces the key or adds it if the section lacks it.
Json with(Json doc, const std::string& key, Json value) {
  doc["initcond"][key] = std::move(value);
  return doc;
}

// Changes a value inside flow unit 1, the only unit the equilibrium documents describe.
Json with_unit_value(Json doc, const std::string& key, Json value) {
  doc["initcond"]["flowunits"]["1"][key] = std::move(value);
  return doc;
}

Json without_unit_value(Json doc, const std::string& key) {
  doc["initcond"]["flowunits"]["1"].erase(key);
  return doc;
}

// Gives each name a complete copy of unit 1, so the name is the only thing wrong with the new
// entry. Where fault lines are expected, they follow the order of the names: "3" comes before
// "-1".
Json with_units(Json doc, const std::vector<std::string>& names) {
  // Copied rather than referenced, because the object it is taken from grows in the loop.
  const Json unit = doc["initcond"]["flowunits"]["1"];
  for (const std::string& name : names) doc["initcond"]["flowunits"][name] = unit;
  return doc;
}

// Makes "2" a valid unit, so that "0" and "02" are the only names refused in that case.
Earlier two_units(Earlier setup) {
  setup.nfunit = 2;
  return setup;
}

// A fault-free black-oil unit without temperatures or compositions, the starting point for the
// flow-unit faults.
const Json black_oil_equilibrium = {{"initcond",
                                     {{"type", "GRAVCAPEQU"},
                                      {"flowunits",
                                       {{"1",
                                         {{"gzso", "NOT"},
                                          {"wzso", "NOT"},
                                          {"refp", 4800.0},
                                          {"refd", 8400.0},
                                          {"dgoc", 8000.0},
                                          {"dwoc", 8600.0}}}}}}}};

// A missing section gives a single line, whereas missing objects are reported one by one: without
// po and sw there are two lines. A zi missing from a flow unit reads the same as one missing from
// the section, as the key paths are removed before comparing.
INSTANTIATE_TEST_SUITE_P(
    MissingValues, JsonInitcondFault,
    ::testing::Values(Fault{"no_section",
                            Earlier{},
                            Json{{"other", 1}},
                            {line("Initial Conditions were not found (initcond)")}},
                      Fault{"no_sg",
                            Earlier{},
                            without(black_oil_property_arrays(), "sg"),
                            {line("sg object not found")}},
                      Fault{"no_po_no_sw",
                            Earlier{},
                            without(without(black_oil_property_arrays(), "po"), "sw"),
                            {line("po object not found"), line("sw object not found")}},
                      Fault{"no_zi",
                            compositional(),
                            without(compositional_property_arrays(), "zi"),
                            {line("zi object not found")}},
                      Fault{"no_temp",
                            compositional(),
                            without(compositional_property_arrays(), "temp"),
                            {line("temp object not found")}},
                      Fault{"no_unit_zi",
                            compositional(),
                            without_unit_value(compositional_equilibrium("GRAVCAPEQU_COMPDEPTH"),
                                               "zi"),
                            {line("zi object not found")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lists that would have been read past their end, or compositions that do
// not hold nnoc fractions per position: the path and both counts.
INSTANTIATE_TEST_SUITE_P(
    ListSizes, JsonInitcondFault,
    ::testing::Values(
        Fault{"po_kvar_short",
              Earlier{},
              with(black_oil_property_arrays(), "po", block("KVAR", {3000.0, 3100.0})),
              {line("initcond.po.value: 3 numbers expected, 2 found")}},
        Fault{"sw_cells_short",
              Earlier{},
              with(black_oil_property_arrays(), "sw", block("ALL", {0.2, 0.2, 0.2, 0.2, 0.2})),
              {line("initcond.sw.value: 6 numbers expected, 5 found")}},
        Fault{"sg_kvar_without_values",
              Earlier{},
              with(black_oil_property_arrays(), "sg", Json{{"type", "KVAR"}}),
              {line("initcond.sg.value: 3 numbers expected, 0 found")}},
        Fault{"temp_cells_short",
              compositional(),
              with(compositional_property_arrays(), "temp", block("ALL", {600.0})),
              {line("initcond.temp.value: 6 numbers expected, 1 found")}},
        Fault{"zi_cons_short",
              compositional(3),
              with(compositional_property_arrays(), "zi", block("CONS", {0.5, 0.5})),
              {line("initcond.zi.value: 3 numbers expected, 2 found")}},
        Fault{"zi_cons_long",
              compositional(),
              with(compositional_property_arrays(), "zi", block("CONS", {0.5, 0.3, 0.2})),
              {line("initcond.zi.value: 2 numbers expected, 3 found")}},
        Fault{"zi_kvar_short",
              compositional(),
              with(compositional_property_arrays(), "zi", block("KVAR", {0.5, 0.5, 0.4, 0.6})),
              {line("initcond.zi.value: 6 numbers expected, 4 found")}},
        Fault{"zi_all_without_values",
              compositional(),
              with(compositional_property_arrays(), "zi", Json{{"type", "ALL"}}),
              {line("initcond.zi.value: 12 numbers expected, 0 found")}},
        Fault{"zo_long",
              compositional(),
              with_unit_value(compositional_equilibrium("GRAVCAPEQU_WOG"), "zo", {0.5, 0.3, 0.2}),
              {line("initcond.flowunits.1.zo: 2 numbers expected, 3 found")}},
        Fault{"zg_short",
              compositional(),
              with_unit_value(compositional_equilibrium("GRAVCAPEQU_WOG"), "zg", {1.0}),
              {line("initcond.flowunits.1.zg: 2 numbers expected, 1 found")}},
        Fault{"zo_missing",
              compositional(),
              without_unit_value(compositional_equilibrium("GRAVCAPEQU_WOG"), "zo"),
              {line("initcond.flowunits.1.zo: 2 numbers expected, 0 found")}},
        Fault{"unit_zi_long",
              compositional(),
              with_unit_value(compositional_equilibrium("GRAVCAPEQU_COMPDEPTH"), "zi",
                              block("CONS", {0.5, 0.3, 0.2})),
              {line("initcond.flowunits.1.zi.value: 2 numbers expected, 3 found")}},
        Fault{"unit_zi_not_constant",
              compositional(),
              with_unit_value(compositional_equilibrium("GRAVCAPEQU_COMPDEPTH"), "zi",
                              block("KVAR", {0.6, 0.4, 0.6, 0.4, 0.6, 0.4})),
              {line("initcond.flowunits.1.zi.type \"KVAR\" is not one of \"CONS\"")}},
        // Another form of composition, or none, is refused: it would store
        // nothing.
        Fault{"zi_form_outside_its_list",
              grid(2, 1, 1),
              with(compositional_property_arrays(), "zi", block("IVAR", {0.6, 0.4, 0.7, 0.3})),
              {line("initcond.zi.type \"IVAR\" is not one of \"CONS\", \"KVAR\", \"ALL\"")}},
        Fault{"zi_without_form",
              grid(1, 1, 1),
              with(compositional_property_arrays(), "zi", Json{{"value", {0.6, 0.4}}}),
              {line("Composition type missing")}},
        Fault{"po_values_not_numbers",
              Earlier{},
              with(black_oil_property_arrays(), "po", block("KVAR", {"a", "b", "c"})),
              {line("initcond.po.value(1) holds the text \"a\" where a number is expected")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Entries of initcond.flowunits are looked up by unit number; any other name
// would be passed over in silence.
INSTANTIATE_TEST_SUITE_P(
    FlowUnitEntries, JsonInitcondFault,
    ::testing::Values(
        Fault{"black_oil_unit_beyond",
              Earlier{},
              with_units(black_oil_equilibrium, {"2"}),
              {line("initcond.flowunits.2 is not a flow unit of the reservoir: its units are "
                    "numbered 1 to 1")}},
        Fault{"black_oil_unit_zero_and_padded",
              two_units(Earlier{}),
              with_units(black_oil_equilibrium, {"0", "02", "2"}),
              {line("initcond.flowunits.0 is not a flow unit of the reservoir: its units are "
                    "numbered 1 to 2"),
               line("initcond.flowunits.02 is not a flow unit of the reservoir: its units are "
                    "numbered 1 to 2")}},
        Fault{"wog_unit_name",
              compositional(),
              with_units(compositional_equilibrium("GRAVCAPEQU_WOG"), {"one"}),
              {line("initcond.flowunits.one is not a flow unit of the reservoir: its units are "
                    "numbered 1 to 1")}},
        Fault{"compdepth_unit_beyond",
              compositional(),
              with_units(compositional_equilibrium("GRAVCAPEQU_COMPDEPTH"), {"3", "-1"}),
              {line("initcond.flowunits.3 is not a flow unit of the reservoir: its units are "
                    "numbered 1 to 1"),
               line("initcond.flowunits.-1 is not a flow unit of the reservoir: its units are "
                    "numbered 1 to 1")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonInitcondFaultReading, ShortListFillsWhatItHoldsAndReadsOn) {
  Json doc = black_oil_property_arrays();
  // Two values for three layers: the first two layers are filled and the third is the one left
  // over.
  doc["initcond"]["po"] = block("KVAR", {3000.0, 3100.0});
  // A second fault after the first shows that reading continues past a short list.
  doc["initcond"].erase("sg");
  const Reading reading = read_initcond(doc, Earlier{});
  // These are the raw lines, not passed through without_key_paths, so the key path of the missing
  // object is part of the text.
  EXPECT_EQ(reading.lines, (Lines{line("initcond.po.value: 3 numbers expected, 2 found"),
                                  line("sg object not found (initcond.sg)")}));
  const auto& sha = sha_variables;
  EXPECT_DOUBLE_EQ(sha.lpo(2, 2, 2), 3000.0 / psi_per_bar);
  // Checked at the other i, because a KVAR value applies to the whole layer; 3100 psia is about
  // 213.7 bar.
  EXPECT_DOUBLE_EQ(sha.lpo(3, 2, 3), 3100.0 / psi_per_bar);
  // The layer without a value keeps the 0 it was created with, not a repeat of the last value.
  EXPECT_EQ(sha.lpo(2, 2, 4), 0.0);
  EXPECT_EQ(sha.lsw(2, 2, 4), 0.4);  // read after the faults
}

TEST(JsonInitcondFaultReading, MissingZiStillReadsTheProperties) {
  const Reading reading =
      read_initcond(without(compositional_property_arrays(), "zi"), compositional());
  // The missing composition still marks the run as faulty, although the other three objects are
  // read and converted in full.
  EXPECT_EQ(reading.err, 1);
  expect_interior(sha_variables.lpo, 3000.0 / psi_per_bar);
  expect_interior(sha_variables.lsw, 0.2);
  // 620 R is about 344.44 K; the value is compared exactly, so it is formed with the same factor.
  expect_interior(cmp_variables.ltemperature, 620.0 * k_per_rankine);
}

}  // namespace
}  // namespace fimres
