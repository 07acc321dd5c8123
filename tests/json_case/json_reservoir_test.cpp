// Reservoir section: the reference case, the section title, the message of
// every missing key, the block data of structured grids and the property
// objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "reservoir_case.hpp"

namespace fimres {
namespace {

using namespace reservoir_test;

constexpr double ft = 0.30480000376701355;  // m per ft, FIELD lengconv
constexpr double mD = 9.869233e-16;         // m2 per mD
// Another single-precision number widened. It counts the psi in one bar, so a pressure in psi is
// divided by it and a per-psi quantity is multiplied by it.
constexpr double psi = 14.50377368927002;   // psi per bar, FIELD presconv

// The reservoir section of the blackoil-waterflood reference case (10 x 10 x 3
// after Odeh 1981), as written in its Solver.json.
constexpr const char* waterflood_reservoir = R"({
 "reservoir": {
  "mesh": {
   "type": "CART", "i": 10, "j": 10, "k": 3,
   "print_location": "Data/Results/", "vtkfile": "Reservoir",
   "di": {"type": "CONS", "value": [1000.0]},
   "dj": {"type": "CONS", "value": [1000.0]},
   "dk": {"type": "KVAR", "value": [20.0, 30.0, 50.0]},
   "dtop": {"type": "CONS", "value": [8325.0]},
   "actblocks": {"type": "CONS", "value": [1]},
   "flowunits": {"type": "CONS", "value": [1]},
   "permi": {"type": "KVAR", "value": [500.0, 50.0, 200.0]},
   "permj": {"type": "KVAR", "value": [500.0, 50.0, 200.0]},
   "permk": {"type": "KVAR", "value": [500.0, 50.0, 200.0]},
   "por": {"type": "CONS", "value": [0.3]}
  },
  "cpor": 3e-06, "prpor": 14.7, "denmat": 165.4, "mwrock": 60.08
 }
})";

// The grid gains one ghost entry at both ends of each direction, so the blocks sit at indices 2 to
// 11 in i and j and 2 to 4 in k. The expected values below use these shifted indices.
TEST(JsonReservoir, ReferenceCaseReadsWithoutFault) {
  const Reading r = read_reservoir(Json::parse(waterflood_reservoir), "FIELD", "YES");
  const auto& sha = sha_variables;

  EXPECT_EQ(r.err, 0);
  // Only the section title and its empty line.
  const Lines title = {line("                    - Reservoir Description"), line("")};
  EXPECT_EQ(r.lines, title);

  EXPECT_TRUE(keyword_is(sha.meshtype, "CART"));
  // The text is padded with blanks to a fixed 20 characters, which is why the kind is compared
  // through keyword_is and not with ==.
  EXPECT_EQ(sha.meshtype.size(), 20u);
  EXPECT_EQ(sha.ni, 12);
  EXPECT_EQ(sha.nj, 12);
  EXPECT_EQ(sha.nk, 5);
  // 12 x 12 x 5 entries with the ghosts, against 10 x 10 x 3 = 300 active blocks without them.
  EXPECT_EQ(sha.nf, 720);
  EXPECT_EQ(sha.nb, 300);
  EXPECT_EQ(sha.nfunit, 1);
  // The unit's first and last layer are padded indices: 2 to 4 stands for layers 1 to 3 of the
  // case.
  EXPECT_EQ(sha.funit_krange(1, 1), 2);
  EXPECT_EQ(sha.funit_krange(1, 2), 4);

  // Tops accumulate downwards from the one given depth: 8325, then 8325 + 20 = 8345, then 8345 +
  // 30 = 8375 ft. Adding the last 50 ft gives the bottom at 8425.
  EXPECT_DOUBLE_EQ(sha.ltop(5, 7, 2), 8325.0 * ft);
  EXPECT_DOUBLE_EQ(sha.ltop(5, 7, 3), 8345.0 * ft);
  EXPECT_DOUBLE_EQ(sha.ltop(5, 7, 4), 8375.0 * ft);
  EXPECT_DOUBLE_EQ(sha.lbot(5, 7, 4), 8425.0 * ft);
  // The block centre lies half a thickness below its top: 8325 + 20 / 2.
  EXPECT_DOUBLE_EQ(sha.lcz(2, 2, 2), 8335.0 * ft);
  EXPECT_DOUBLE_EQ(sha.top(1), 8325.0 * ft);
  EXPECT_DOUBLE_EQ(sha.bottom(1), 8425.0 * ft);
  EXPECT_DOUBLE_EQ(sha.ldx(2), 1000.0 * ft);
  EXPECT_DOUBLE_EQ(sha.ldz(4), 50.0 * ft);

  EXPECT_DOUBLE_EQ(sha.lkx(3, 3, 2), 500.0 * mD);
  EXPECT_DOUBLE_EQ(sha.lky(3, 3, 3), 50.0 * mD);
  EXPECT_DOUBLE_EQ(sha.lkz(3, 3, 4), 200.0 * mD);
  EXPECT_DOUBLE_EQ(sha.lfi(11, 11, 4), 0.3);
  EXPECT_EQ(sha.lfi(1, 1, 1), 0.0);

  // Pore compressibility is per psi in the case: times psi per bar gives 1/bar.
  EXPECT_DOUBLE_EQ(sha.cp, 3e-06 * psi);
  EXPECT_DOUBLE_EQ(sha.prp, 14.7 / psi);
  // Density goes from lb/ft3 to kg/m3, so 165.4 becomes about 2649.5.
  EXPECT_DOUBLE_EQ(sha.denm, 165.4 * 16.018463134765625);
  EXPECT_DOUBLE_EQ(sha.mw_rock, 60.08 * 0.001);
  // Both operands are already converted: kg/m3 over kg/mol gives mol/m3, here about 44,099.
  // Dividing before the conversion would give another number.
  EXPECT_DOUBLE_EQ(sha.rock_mol_den, sha.denm / sha.mw_rock);

  EXPECT_EQ(trim_right(vtk_writer_state.print_location), "Data/Results/");
  EXPECT_EQ(trim_right(vtk_writer_state.vtk_file), "Reservoir");
  EXPECT_EQ(vtk_writer_state.nccor, 300);
}

// With "NOT" a faultless reading prints nothing, so tests that read quietly can compare the whole
// output with the fault lines they expect.
TEST(JsonReservoir, TitleOnlyWithConsoleOutput) {
  EXPECT_TRUE(read_reservoir(small_case(), "SI", "NOT").lines.empty());
  EXPECT_EQ(read_reservoir(small_case(), "SI", "YES").lines.size(), 2u);
}

// Each required key removed from the small case, with every line the
// reading then prints.
struct MissingKey {
  const char* path;
  Lines lines;
};
// GoogleTest picks this overload up through the parameter's namespace and shows the key path for a
// failing case instead of the raw bytes.
void PrintTo(const MissingKey& key, std::ostream* os) {
  *os << key.path;
}

// Four keys share this line. It has to match the printed text character for character, spelling
// included.
const std::string rock_message =
    "Reservoir pore compressiblity or reference pressure or matrix density were not found";

class JsonReservoirMissing : public ::testing::TestWithParam<MissingKey> {};

// The reader appends the key path to its message, as in "the block top was not found
// (reservoir.mesh.dtop)". The comparison strips that part, so the table below holds the bare
// wording.
TEST_P(JsonReservoirMissing, PrintsItsMessageAndSetsTheFlag) {
  Json doc = small_case();
  erase(doc, GetParam().path);
  const Reading r = read_reservoir(doc);
  EXPECT_EQ(r.err, 1);
  EXPECT_EQ(section_harness::without_key_paths(r.lines), GetParam().lines);
}

// The line list is compared as a whole. A follow-up message caused by the same missing key would
// therefore fail the case, even if the first line were right.
INSTANTIATE_TEST_SUITE_P(
    JsonReservoirKeys, JsonReservoirMissing,
    ::testing::Values(
        MissingKey{"reservoir.mesh.type", {line("Mesh Type value not found")}},
        MissingKey{"reservoir.mesh.i",
                   {line("the blocks quantity in some direction was not found")}},
        MissingKey{"reservoir.mesh.j",
                   {line("the blocks quantity in some direction was not found")}},
        MissingKey{"reservoir.mesh.k",
                   {line("the blocks quantity in some direction was not found")}},
        MissingKey{"reservoir.mesh.print_location",
                   {line("the print location for the VTK file is not present")}},
        MissingKey{"reservoir.mesh.vtkfile", {line("the VTK file is not present")}},
        MissingKey{"reservoir.mesh.di", {line("the blocks size of I direction was not found")}},
        MissingKey{"reservoir.mesh.dj", {line("the blocks size of J direction was not found")}},
        MissingKey{"reservoir.mesh.dk", {line("the blocks size of Z direction was not found")}},
        MissingKey{"reservoir.mesh.dtop", {line("the block top was not found")}},
        // Without activity every block is taken as active: nothing later is
        // blamed on blocks made inactive by the fault.
        MissingKey{"reservoir.mesh.actblocks", {line("Active blocks specification was not found")}},
        MissingKey{"reservoir.mesh.flowunits", {line("Flow units specification was not found")}},
        MissingKey{"reservoir.mesh.permi", {line("permi not found")}},
        MissingKey{"reservoir.mesh.permj", {line("permj not found")}},
        MissingKey{"reservoir.mesh.permk", {line("permk not found")}},
        // Without porosity every block is taken as porous, likewise.
        MissingKey{"reservoir.mesh.por", {line("por not found")}},
        MissingKey{"reservoir.cpor", {line(rock_message)}},
        MissingKey{"reservoir.prpor", {line(rock_message)}},
        MissingKey{"reservoir.denmat", {line(rock_message)}},
        MissingKey{"reservoir.mwrock", {line(rock_message)}}));

TEST(JsonReservoir, MissingLayerCountStillFormsThePaddedGrid) {
  Json doc = small_case();
  erase(doc, "reservoir.mesh.k");
  read_reservoir(doc);
  // The absent count reads as 0 layers, and the two ghost layers still make nk 2. The arrays then
  // hold 5 x 4 x 2 = 40 entries, and with no layer there is no flow unit.
  EXPECT_EQ(sha_variables.nz, 0);
  EXPECT_EQ(sha_variables.nk, 2);
  EXPECT_EQ(sha_variables.nf, 5 * 4 * 2);
  EXPECT_EQ(sha_variables.nfunit, 0);
}

TEST(JsonReservoir, MissingVtkFileStillPassesThePrintLocation) {
  Json doc = small_case();
  erase(doc, "reservoir.mesh.vtkfile");
  read_reservoir(doc);
  EXPECT_EQ(trim_right(vtk_writer_state.print_location), "Data/Results/");
  // The location is stored as text of fixed length 2000, padded with blanks, hence trim_right in
  // the line above.
  EXPECT_EQ(vtk_writer_state.print_location.size(), 2000u);
  EXPECT_TRUE(is_blank(vtk_writer_state.vtk_file));
}

TEST(JsonReservoir, VtkWriterGetsMeshSizeTopsAndActivity) {
  read_reservoir(small_case());
  const auto& vtk = vtk_writer_state;
  EXPECT_EQ(vtk.meshtype, "CART        ");
  EXPECT_EQ(vtk.nx, 3);
  EXPECT_EQ(vtk.ny, 2);
  EXPECT_EQ(vtk.nz, 3);
  EXPECT_EQ(vtk.nc, 18);
  // Grid points, not blocks: one more than the blocks in each direction, (3 + 1) x (2 + 1) x (3 +
  // 1) = 48.
  EXPECT_EQ(vtk.np, 4 * 3 * 4);
  EXPECT_EQ(vtk.p_mesh, nullptr);
  // The writer holds a pointer to the shared activity array and no copy, so it sees later changes
  // to that array and depends on it staying in place.
  ASSERT_EQ(vtk.lib, &sha_variables.lib);
  EXPECT_EQ(vtk.nccor, 18);
  ASSERT_TRUE(vtk.dtop.allocated());
  // The writer's tops carry no ghost entries: 3 x 2 with indices from 1, unlike the padded ltop of
  // sha_variables.
  EXPECT_EQ(vtk.dtop.size(1), 3);
  EXPECT_EQ(vtk.dtop.size(2), 2);
  EXPECT_EQ(vtk.dtop(3, 2), 1000.0);
}

TEST(JsonReservoir, BlockSizesByType) {
  Json doc = small_case();
  at(doc, "reservoir.mesh.dj") = block("JVAR", {4.0, 6.0});
  at(doc, "reservoir.mesh.dk") = block("CONS", {7.0});
  read_reservoir(doc);
  const auto& sha = sha_variables;
  // Ghost entries repeat their neighbours.
  EXPECT_EQ(std::vector<double>(sha.ldx.begin(), sha.ldx.end()),
            (std::vector<double>{10, 10, 20, 30, 30}));
  EXPECT_EQ(std::vector<double>(sha.ldy.begin(), sha.ldy.end()), (std::vector<double>{4, 4, 6, 6}));
  EXPECT_EQ(std::vector<double>(sha.ldz.begin(), sha.ldz.end()),
            (std::vector<double>{7, 7, 7, 7, 7}));
}

// A size object of another type is refused naming the key; the sizes stay 0.
TEST(JsonReservoir, SizeObjectOfAnotherTypeLeavesZerosAndIsRefused) {
  Json doc = small_case();
  // A list along j offers no sizes along i, even though its three numbers would fit the three
  // columns.
  at(doc, "reservoir.mesh.di") = block("JVAR", {10.0, 20.0, 30.0});
  const Reading r = read_reservoir(doc);
  EXPECT_EQ(r.err, 1);
  EXPECT_EQ(r.lines,
            Lines{line("reservoir.mesh.di.type \"JVAR\" is not one of \"CONS\", \"IVAR\"")});
  for (double dx : sha_variables.ldx) EXPECT_EQ(dx, 0.0);
}

TEST(JsonReservoir, TopsPerColumn) {
  Json doc = small_case();
  // One top per column, i fastest: the fourth number, 110, starts the second row and lands at
  // padded (2, 3).
  at(doc, "reservoir.mesh.dtop") = block("VAR", {100, 101, 102, 110, 111, 112});
  read_reservoir(doc);
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.ltop(2, 2, 2), 100.0);
  EXPECT_EQ(sha.ltop(4, 2, 2), 102.0);
  EXPECT_EQ(sha.ltop(2, 3, 2), 110.0);
  EXPECT_EQ(sha.ltop(4, 3, 2), 112.0);
  // The second layer starts one layer thickness lower, 112 + 10.
  EXPECT_EQ(sha.ltop(4, 3, 3), 122.0);
}

TEST(JsonReservoir, ConstantActivityIgnoresItsValue) {
  Json doc = small_case();
  // The type alone decides here: "CONS" makes all 18 blocks active whatever number follows, even
  // 0.
  at(doc, "reservoir.mesh.actblocks") = block("CONS", {0});
  read_reservoir(doc);
  EXPECT_EQ(sha_variables.nb, 18);
}

// Conversion to an integer drops the fraction, so 0.9 counts as 0 and 1.7 as 1. Both pass without
// a report, and 17 of the 18 blocks stay active.
TEST(JsonReservoir, ActivityNumbersAreTruncated) {
  Json doc = small_case();
  std::vector<double> activity(18, 1.0);
  activity[0] = 0.9;  // block (2,2,2): inactive
  activity[1] = 1.7;  // block (3,2,2): active
  at(doc, "reservoir.mesh.actblocks") = block("VAR", activity);
  const Reading r = read_reservoir(doc);
  EXPECT_EQ(r.err, 0);
  EXPECT_EQ(sha_variables.lib(2, 2, 2), 0);
  EXPECT_EQ(sha_variables.lib(3, 2, 2), 1);
  EXPECT_EQ(sha_variables.nb, 17);
}

// An unknown mesh kind is refused naming the key; the rest of the section is
// read as a structured grid without block sizes in i.
TEST(JsonReservoir, UnknownMeshKindReadsAsStructuredWithoutBlockSizesInI) {
  Json doc = small_case();
  at(doc, "reservoir.mesh.type") = "HEX";
  const Reading r = read_reservoir(doc);
  EXPECT_EQ(r.err, 1);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.front(), line("reservoir.mesh.type \"HEX\" is not one of \"CART\", \"CORE\", "
                                  "\"RADIAL\", \"CORNERPOINT\""));
  // The sizes in i keep their initial 0, while those in j and the activity are read as usual after
  // the refusal.
  EXPECT_EQ(sha_variables.ldx(3), 0.0);
  EXPECT_EQ(sha_variables.ldy(2), 5.0);
  EXPECT_EQ(sha_variables.nb, 18);
}

// ---- Property objects ----

TEST(JsonReservoirProperty, ConstantFillsTheInteriorOnly) {
  // A constant goes to padded indices 2 to 4, 2 to 3 and 2 to 4. The ghost entries around them
  // keep 0.
  read_reservoir(small_case());
  const auto& lfi = sha_variables.lfi;
  EXPECT_EQ(lfi(2, 2, 2), 0.2);
  EXPECT_EQ(lfi(4, 3, 4), 0.2);
  EXPECT_EQ(lfi(1, 2, 2), 0.0);
  EXPECT_EQ(lfi(2, 2, 5), 0.0);
  EXPECT_EQ(lfi(5, 4, 5), 0.0);
}

TEST(JsonReservoirProperty, ListFormsSpreadByColumnRowLayerAndCell) {
  Json doc = small_case();
  at(doc, "reservoir.mesh.permi") = block("IVAR", {1.0, 2.0, 3.0});
  at(doc, "reservoir.mesh.permj") = block("JVAR", {4.0, 5.0});
  at(doc, "reservoir.mesh.permk") = block("KVAR", {10.0, 20.0, 30.0});
  std::vector<double> cells(18);
  for (int m = 0; m < 18; ++m) cells[m] = 0.01 * (m + 1);
  at(doc, "reservoir.mesh.por") = block("ALL", cells);
  read_reservoir(doc);
  const auto& sha = sha_variables;
  const double mD_si = 9.869233e-16;
  for (int k = 2; k <= 4; ++k) {
    for (int j = 2; j <= 3; ++j) {
      for (int i = 2; i <= 4; ++i) {
        // The index shift turned into values: i = 2, 3, 4 picks 1, 2, 3 here, j = 2, 3 picks 4, 5
        // on the next line and k = 2, 3, 4 picks 10, 20, 30 after it.
        EXPECT_DOUBLE_EQ(sha.lkx(i, j, k), (i - 1) * mD_si);
        EXPECT_DOUBLE_EQ(sha.lky(i, j, k), (j + 2) * mD_si);
        EXPECT_DOUBLE_EQ(sha.lkz(i, j, k), 10.0 * (k - 1) * mD_si);
      }
    }
  }
  // Per cell: i fastest, then j, then k.
  EXPECT_DOUBLE_EQ(sha.lfi(2, 2, 2), 0.01);
  // The position in the list is (i - 2) + 3 (j - 2) + 6 (k - 2), counted from 0. Block (2, 3, 2)
  // is position 3, value 0.04; block (4, 3, 4) is position 17, value 0.18.
  EXPECT_DOUBLE_EQ(sha.lfi(3, 2, 2), 0.02);
  EXPECT_DOUBLE_EQ(sha.lfi(2, 3, 2), 0.04);
  EXPECT_DOUBLE_EQ(sha.lfi(2, 2, 3), 0.07);
  EXPECT_DOUBLE_EQ(sha.lfi(4, 3, 4), 0.18);
}

// "ALL" is the per-block form; a missing type is refused, not taken as it.
// "ALL" is the per-block form, and so is a missing type (without a word) and
// any other word (with a warning).
TEST(JsonReservoirProperty, AllTypeAMissingTypeAndAnotherWordReadPerCell) {
  // The 18 numbers stay the same through the three readings and just the type word changes, so the
  // same permeability must come out each time.
  Json doc = small_case();
  at(doc, "reservoir.mesh.permk.type") = "ALL";
  at(doc, "reservoir.mesh.permk.value") = std::vector<double>(18, 3.0);
  Reading r = read_reservoir(doc);
  EXPECT_EQ(r.err, 0);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_DOUBLE_EQ(sha_variables.lkz(4, 3, 4), 3.0 * 9.869233e-16);
  erase(doc, "reservoir.mesh.permk.type");
  r = read_reservoir(doc);
  EXPECT_EQ(r.err, 0);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_DOUBLE_EQ(sha_variables.lkz(4, 3, 4), 3.0 * 9.869233e-16);
  at(doc, "reservoir.mesh.permk.type") = "cells";
  r = read_reservoir(doc);
  // An unknown word on a property object is a warning and leaves the flag at 0, whereas an unknown
  // type on a size object such as di sets it.
  EXPECT_EQ(r.err, 0);
  EXPECT_EQ(r.lines, Lines{line("Warning: reservoir.mesh.permk.type \"cells\" is not one of "
                                "\"CONS\", \"IVAR\", \"JVAR\", \"KVAR\", \"ALL\": taken as "
                                "\"ALL\" (one value per block)")});
  EXPECT_DOUBLE_EQ(sha_variables.lkz(4, 3, 4), 3.0 * 9.869233e-16);
}

TEST(JsonReservoirProperty, ZeroPorosityMakesEveryBlockInactive) {
  Json doc = small_case();
  // Activity is still "CONS" or whatever the small case gives; the zero porosity alone takes the
  // blocks out of the count.
  at(doc, "reservoir.mesh.por") = block("CONS", {0.0});
  read_reservoir(doc);
  EXPECT_EQ(sha_variables.nb, 0);
}

}  // namespace
}  // namespace fimres
