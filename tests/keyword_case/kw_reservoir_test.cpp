// The RESERVOIR section of the keyword case file: the property-array forms,
// the derived grid arrays and their units, the faults of the section, and
// the twins: the same reservoir read from a JSON case gives the same state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../json_case/section_harness.hpp"
#include "../test_cases.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/pcmp_dim_variables.hpp"
#include "compositional/pseudo_compositional.hpp"
#include "core/sha_variables.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_read.hpp"
#include "json_case/sections.hpp"
#include "keyword_case_support.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "state_snapshot.hpp"

namespace fimres::keyword_test {
namespace {

constexpr double mD = 9.869233e-16;  // m2 per mD

// A RESERVOIR section built record by record; a test changes the records it needs.
struct Reservoir {
  // Twelve blocks. The other records default to CONS, or to a single value, so a test can change
  // the grid size alone and the rest of the section still fits it.
  std::string grid = "GRID CART 3 2 2";
  // Two records in one field. The line break inside counts when a message's line number is worked
  // out: GRID is one line, this field takes the next two.
  std::string vtk = "VTKDIR 'Data/Results/'\nVTKNAME Res";
  std::string dx = "DX CONS\n10";
  std::string dy = "DY CONS\n10";
  std::string dz = "DZ CONS\n10";
  std::string tops = "TOPS CONS\n1000";
  std::string permi = "PERMI CONS\n100";
  std::string permj = "PERMJ CONS\n100";
  std::string permk = "PERMK CONS\n10";
  std::string por = "POR CONS\n0.2";
  std::string active = "ACTIVE CONS\n1";
  std::string units = "UNITS CONS\n1";
  // The last three records share a field, so a test that changes one of them has to write out all
  // three.
  std::string rock = "CP 1e-5\nPRP 100\nDENM 2650";

  // The order of the records is fixed here and each field ends with one line break, so a field
  // with n breaks inside takes n + 1 lines. A replacement with more or fewer lines moves the line
  // number of everything after it, which the fault cases below rely on.
  std::string text() const {
    return "RESERVOIR\n" + grid + "\n" + vtk + "\n" + dx + "\n" + dy + "\n" + dz + "\n" + tops +
           "\n" + permi + "\n" + permj + "\n" + permk + "\n" + por + "\n" + active + "\n" + units +
           "\n" + rock + "\n";
  }
};

// Puts an INITIALSET section of flow model BOM before the section and closes the text with EOF.
// The result tells how the read ended; the arrays it filled are looked up afterwards in the global
// sha_variables.
KeywordRun read_reservoir(const Reservoir& reservoir, const std::string& units = "SI") {
  return read_keyword_text(initialset("BOM", units) + reservoir.text() + "EOF\n");
}

// ---- Forms and derived arrays ---------------------------------------------

struct FormCase {
  std::string name;
  std::function<void(Reservoir&)> change;
  // Runs after a read that did not stop and looks at the global state, so it must be called before
  // the next case is read.
  std::function<void()> check;
};

// Each case changes a few records of the default section, reads it and checks the global arrays.
// Indices are those of the padded arrays: block (i, j, k) is at (i + 1, j + 1, k + 1), with one
// ghost layer on each side.
TEST(KeywordReservoir, FormsAndDerivedArrays) {
  const auto& sha = sha_variables;
  const std::vector<FormCase> cases = {
      {"CONS leaves the ghosts at 0", [](Reservoir&) {},
       [&] {
         // The first block (1, 1, 1) and the last one (3, 2, 2), so both ends of the filled range
         // are checked; the two lines after them are the ghosts just outside it along i.
         EXPECT_DOUBLE_EQ(sha.lkx(2, 2, 2), 100 * mD);
         EXPECT_DOUBLE_EQ(sha.lkx(4, 3, 3), 100 * mD);
         EXPECT_EQ(sha.lkx(1, 2, 2), 0.0);
         EXPECT_EQ(sha.lkx(5, 2, 2), 0.0);
         // nb counts active blocks, 3 * 2 * 2 = 12, while nf counts the padded array with its
         // ghosts, (3 + 2) * (2 + 2) * (2 + 2) = 80.
         EXPECT_EQ(sha.nb, 12);
         EXPECT_EQ(sha.nf, 5 * 4 * 4);
       }},
      {"IVAR over two lines", [](Reservoir& r) { r.permi = "PERMI IVAR\n100 200\n300"; },
       [&] {
         // IVAR takes one value for each i and repeats it over j and k: the second value, 200,
         // belongs to i = 2 (index 3) in all four columns along k. The third value comes from the
         // next line, so a list may go on over a line break.
         for (int k = 2; k <= 3; ++k) {
           for (int j = 2; j <= 3; ++j) EXPECT_DOUBLE_EQ(sha.lkx(3, j, k), 200 * mD);
         }
         EXPECT_DOUBLE_EQ(sha.lkx(4, 2, 2), 300 * mD);
       }},
      {"ALL, i fastest",
       [](Reservoir& r) {
         r.grid = "GRID CART 2 2 2";
         r.permi = "PERMI ALL\n1 2 3 4 5 6 7 8";
       },
       [&] {
         // With 2 x 2 x 2 blocks, value number i + 2 (j - 1) + 4 (k - 1) belongs to block (i, j,
         // k): block (2, 1, 1) takes the 2nd, (1, 2, 1) the 3rd and (1, 1, 2) the 5th.
         EXPECT_DOUBLE_EQ(sha.lkx(3, 2, 2), 2 * mD);
         EXPECT_DOUBLE_EQ(sha.lkx(2, 3, 2), 3 * mD);
         EXPECT_DOUBLE_EQ(sha.lkx(2, 2, 3), 5 * mD);
       }},
      {"ALL with a repeat count",
       [](Reservoir& r) {
         r.grid = "GRID CART 2 2 2";
         r.por = "POR ALL\n8*0.25";
       },
       [&] {
         // The loop runs over the ghosts as well, hence the two accepted values. The last block is
         // then checked by itself, which shows that the repeat count reached the eighth value.
         for (double v : sha.lfi) EXPECT_TRUE(v == 0.0 || v == 0.25);
         EXPECT_EQ(sha.lfi(3, 3, 3), 0.25);
         EXPECT_EQ(sha.nb, 8);
       }},
      {"CONS 0 still makes every block active", [](Reservoir& r) { r.active = "ACTIVE CONS\n0"; },
       [&] { EXPECT_EQ(sha.nb, 12); }},
      {"IJK ranges of inactive blocks",
       [](Reservoir& r) { r.active = "ACTIVE IJK\n2:3 1:1 1:2\n3:2 1:2 1:2\nEND OF RANGES"; },
       [&] {
         // The first range covers 2 * 1 * 2 = 4 of the 12 blocks. The second runs from 3 down to 2
         // along i and so covers none, which leaves 8 active. The closing record has three words,
         // as a range record has three ranges.
         EXPECT_EQ(sha.nb, 8);
         EXPECT_EQ(sha.lib(3, 2, 2), 0);
         EXPECT_EQ(sha.lib(4, 2, 3), 0);
         EXPECT_EQ(sha.lib(2, 2, 2), 1);
         // Block (2, 2, 1) would be inactive if the reversed range 3:2 were taken as 2:3.
         EXPECT_EQ(sha.lib(3, 3, 2), 1);
         // PERMI gives 100 everywhere, yet an inactive block ends with permeability 0.
         EXPECT_EQ(sha.lkx(3, 2, 2), 0.0);
       }},
      {"KVAR flow units are cut to whole layers",
       [](Reservoir& r) {
         r.grid = "GRID CART 1 1 3";
         // 1.7 is cut to 1 and not rounded to 2, so the layers belong to units 1, 1 and 2.
         r.units = "UNITS KVAR\n1 1.7 2";
       },
       [&] {
         EXPECT_EQ(sha.lunit(2, 2, 2), 1);
         EXPECT_EQ(sha.lunit(2, 2, 3), 1);
         EXPECT_EQ(sha.lunit(2, 2, 4), 2);
         EXPECT_EQ(sha.nfunit, 2);
         // The second index picks the first (1) or last (2) layer of the unit, counted with the
         // ghost layer: unit 1 holds layers 2 to 3, unit 2 holds layer 4 alone, so its two ends
         // are equal.
         EXPECT_EQ(sha.funit_krange(1, 1), 2);
         EXPECT_EQ(sha.funit_krange(1, 2), 3);
         EXPECT_EQ(sha.funit_krange(2, 1), 4);
         EXPECT_EQ(sha.funit_krange(2, 2), 4);
         // The top of unit 1 is the given top of 1000. The bottom of unit 2 lies three layers of
         // 10 lower, at 1030.
         EXPECT_DOUBLE_EQ(sha.top(1), 1000.0);
         EXPECT_DOUBLE_EQ(sha.bottom(2), 1030.0);
       }},
      {"tops, bottoms and centres of a 1 x 1 x 3 grid",
       [](Reservoir& r) { r.grid = "GRID CART 1 1 3"; },
       [&] {
         // TOPS gives the top of the first layer; each deeper top adds the thickness above it:
         // 1000, 1010, 1020. A bottom is the top plus 10 and a centre lies halfway, so layer 3
         // runs from 1020 to 1030 with its centre at 1025.
         EXPECT_EQ(sha.ltop(2, 2, 2), 1000.0);
         EXPECT_EQ(sha.ltop(2, 2, 3), 1010.0);
         EXPECT_EQ(sha.ltop(2, 2, 4), 1020.0);
         EXPECT_EQ(sha.ltop(2, 2, 5), 0.0);  // the ghost layer, masked
         EXPECT_EQ(sha.lbot(2, 2, 4), 1030.0);
         EXPECT_EQ(sha.lcz(2, 2, 2), 1005.0);
         EXPECT_EQ(sha.lcz(2, 2, 4), 1025.0);
         // lzr is the same down a column: the top of its uppermost active block, here that of
         // layer 1. The case with an inactive top block shows the difference from ltop.
         EXPECT_EQ(sha.lzr(2, 2, 4), 1000.0);
       }},
      {"face positions and centres along i",
       [](Reservoir& r) {
         r.grid = "GRID CART 3 1 1";
         r.dx = "DX IVAR\n100 200 300";
       },
       [&] {
         // The position of the left face of each block, summed from the sizes 100, 200 and 300
         // with the first face at 0. A centre adds half the block's own size: 100 + 200 / 2 = 200
         // and 300 + 300 / 2 = 450.
         EXPECT_EQ(sha.llx(2), 0.0);
         EXPECT_EQ(sha.llx(3), 100.0);
         EXPECT_EQ(sha.llx(4), 300.0);
         EXPECT_EQ(sha.lcx(2), 50.0);
         EXPECT_EQ(sha.lcx(3), 200.0);
         EXPECT_EQ(sha.lcx(4), 450.0);
         // The ghost entries are no positions on the same axis: they equal half the size of the
         // block next to them, 100 / 2 = 50 and 300 / 2 = 150.
         EXPECT_EQ(sha.lcx(1), 50.0);
         EXPECT_EQ(sha.lcx(5), 150.0);
       }},
      {"porosity 0 makes a block inactive, 1e-12 does not",
       [](Reservoir& r) {
         r.grid = "GRID CART 2 1 1";
         r.por = "POR ALL\n0 1e-12";
       },
       [&] {
         // The cut is at exactly 0 and not at a small tolerance, so a porosity of 1e-12 leaves its
         // block active. ACTIVE is 1 for both blocks here; porosity alone switches the first one
         // off.
         EXPECT_EQ(sha.lib(2, 2, 2), 0);
         EXPECT_EQ(sha.lib(3, 2, 2), 1);
         EXPECT_EQ(sha.nb, 1);
         // The properties and tops of a switched-off block are cleared as well, although the
         // records gave it 100 mD and a top of 1000.
         EXPECT_EQ(sha.lkx(2, 2, 2), 0.0);
         EXPECT_EQ(sha.ltop(2, 2, 2), 0.0);
       }},
      {"lzr below an inactive top block",
       [](Reservoir& r) {
         r.grid = "GRID CART 1 1 3";
         r.active = "ACTIVE ALL\n0 1 1";
       },
       [&] {
         // The inactive block itself gets 0. Both blocks below it refer to the top of layer 2,
         // 1000 + 10 = 1010, as the first active one of the column.
         EXPECT_EQ(sha.lzr(2, 2, 2), 0.0);
         EXPECT_EQ(sha.lzr(2, 2, 3), 1010.0);
         EXPECT_EQ(sha.lzr(2, 2, 4), 1010.0);
       }},
      {"a LOG radial grid reads its radii in place of the sizes along i",
       [](Reservoir& r) {
         r.grid = "GRID RADIAL 3 2 2";
         // This replaces the whole DX record. Its two lines match the two of the default DX
         // record, so the later records keep their line numbers.
         r.dx = "MODEL LOG\nRI 0.25 RE 500";
         r.dy = "DY CONS\n180";
       },
       [&] {
         EXPECT_EQ(sha.ri, 0.25);
         EXPECT_EQ(sha.re, 500.0);
         // The read sets the two radii and leaves the sizes along i at 0. The angle given by DY is
         // turned from degrees into radians, so 180 becomes pi.
         EXPECT_EQ(sha.ldx(2), 0.0);
         EXPECT_DOUBLE_EQ(sha.ldy(2), 3.141592653589793);
         EXPECT_EQ(sha.nb, 12);
       }},
      {"depth_first_layer of a 2 x 1 grid",
       [](Reservoir& r) {
         r.grid = "GRID CART 2 1 1";
         // VAR gives one top for each column, where CONS gives a single top for all of them.
         r.tops = "TOPS VAR\n100 200";
       },
       [&] {
         const auto& d = eclipse_translator_variables.depth_first_layer;
         // Each block has two entries along i and two along j, so a 2 x 1 grid needs 4 x 2. The
         // sizes are asserted because the loop below indexes by them.
         ASSERT_EQ(d.size(1), 4);
         ASSERT_EQ(d.size(2), 2);
         // Entries 1 and 2 along i repeat the top of the first block, entries 3 and 4 that of the
         // second; no averaging takes place at the shared edge.
         for (int j = 1; j <= 2; ++j) {
           EXPECT_EQ(d(1, j), 100.0);
           EXPECT_EQ(d(2, j), 100.0);
           EXPECT_EQ(d(3, j), 200.0);
           EXPECT_EQ(d(4, j), 200.0);
         }
       }},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reservoir reservoir;
    c.change(reservoir);
    const KeywordRun run = read_reservoir(reservoir);
    // A stopped read ends the whole test here, since the check would look at arrays that the read
    // may not have filled.
    ASSERT_FALSE(run.stopped) << run.output;
    c.check();
  }
}

TEST(KeywordReservoir, RockConstantsInFieldUnits) {
  Reservoir reservoir;
  reservoir.rock = "CP 3e-6\nPRP 14.7\nDENM 165.4";
  const KeywordRun run = read_reservoir(reservoir, "FIELD");
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  // presconv divides a pressure but multiplies a compressibility, which is one over a pressure.
  EXPECT_DOUBLE_EQ(sha.cp, 3e-6 * sha.presconv);
  EXPECT_DOUBLE_EQ(sha.prp, 14.7 / sha.presconv);
  EXPECT_DOUBLE_EQ(sha.denm, 165.4 * sha.densconv);
  // The rock molecular weight the format cannot give, in kg/mol.
  EXPECT_DOUBLE_EQ(sha.mw_rock, 60.08 * cmp_variables.mwconv);
  // A mass density over a molar mass gives moles per volume. Both inputs are already converted at
  // this point, so no further factor comes in.
  EXPECT_DOUBLE_EQ(sha.rock_mol_den, sha.denm / sha.mw_rock);
}

// ---- Faults ---------------------------------------------------------------

TEST(KeywordReservoir, FaultsNameTheirLine) {
  struct Case {
    std::string name;
    std::function<void(Reservoir&)> change;
    std::string message;
  };
  // The section starts at line 10: GRID 11, VTK 12-13, DX 14, DY 16, DZ 18,
  // TOPS 20, PERMI 22, PERMJ 24, PERMK 26, POR 28, ACTIVE 30, UNITS 32, CP 34.
  const std::vector<Case> cases = {
      {"mesh type", [](Reservoir& r) { r.grid = "GRID cart 3 2 2"; },
       "line 11: the mesh type \"cart\" is not one of CART, CORE, RADIAL, CORNERPOINT"},
      {"grid size", [](Reservoir& r) { r.grid = "GRID CART 3 0 2"; },
       "line 11: ny is 0: a grid has at least one block in each direction"},
      {"form", [](Reservoir& r) { r.permj = "PERMJ cons\n100"; },
       "line 24: the form \"cons\" of the permeability along j (lky) is not one of CONS, IVAR, "
       "JVAR, KVAR, ALL"},
      {"form of an axis", [](Reservoir& r) { r.dx = "DX KVAR\n10 10"; },
       "line 14: the form \"KVAR\" of the block sizes along i (ldx) is not one of CONS, IVAR"},
      {"radial model",
       [](Reservoir& r) {
         // The grid has to be radial as well, since the model record takes the place of DX on such
         // a grid. The section stops at the model's own line, 14, before the radii count.
         r.grid = "GRID RADIAL 3 2 2";
         r.dx = "RADIALMODEL MODIFIED\nRI 0.1 RINT 10 RE 100\nNX1 1 NX2 2";
       },
       "line 14: the radial model \"MODIFIED\" is not supported: radial grids are built with the "
       "LOG model"},
      {"block size", [](Reservoir& r) { r.dz = "DZ KVAR\n10 -1"; },
       "line 19: value 2 of the layer thicknesses (ldz) is -1: must be positive"},
      {"negative permeability", [](Reservoir& r) { r.permk = "PERMK ALL\n11*10 -5"; },
       "line 26: PERMK (lkz) at block (3, 2, 2) is -5: must not be negative"},
      {"porosity above 1", [](Reservoir& r) { r.por = "POR KVAR\n0.2 1.5"; },
       "line 28: POROSITY (lfi) at block (1, 1, 2) is 1.5: must lie in (0, 1] in an active block (6 "
       "such blocks)"},
      {"active flag", [](Reservoir& r) { r.active = "ACTIVE ALL\n11*1 2"; },
       "line 31: active flag 12 is 2, not 0 (inactive) or 1 (active)"},
      {"IJK range outside the grid",
       [](Reservoir& r) { r.active = "ACTIVE IJK\n1:4 1:1 1:1\nEND END END"; },
       "line 31: the i range \"1:4\" of the inactive blocks leaves the grid (1 to 3)"},
      {"IJK range not numbers", [](Reservoir& r) { r.active = "ACTIVE IJK\n1:a 1:1 1:1\nE E E"; },
       "line 31: the i range \"1:a\" of the inactive blocks is not two whole numbers a:b"},
      {"flow unit 0", [](Reservoir& r) { r.units = "UNITS KVAR\n0 1"; },
       "line 33: the flow unit of layer 1 is 0: flow units are numbered from 1"},
      {"flow unit skipped",
       [](Reservoir& r) {
         // Three layers are needed here: with the default two, unit number 3 would be above the
         // layer count and give the message of the next case instead.
         r.grid = "GRID CART 3 2 3";
         r.units = "UNITS KVAR\n1 3 3";
       },
       "line 33: the flow unit of layer 2 is 3: flow unit 2 has no layer"},
      {"flow unit above the layer count", [](Reservoir& r) { r.units = "UNITS KVAR\n1 3"; },
       "line 33: the flow unit of layer 2 is 3: there are only 2 layers to number"},
      {"flow units not ascending",
       [](Reservoir& r) {
         // Units 1 and 2 both have layers and no number is above 3, so the order alone is at
         // fault.
         r.grid = "GRID CART 3 2 3";
         r.dz = "DZ CONS\n10";
         r.units = "UNITS KVAR\n1 2 1";
       },
       "line 33: the flow unit of layer 3 is 1: it lies under a layer of flow unit 2"},
      {"flow unit without an active block",
       [](Reservoir& r) {
         r.units = "UNITS KVAR\n1 2";
         r.active = "ACTIVE IJK\n1:3 1:2 2:2\nE E E";
       },
       // the IJK records take three lines
       "line 33: UNITS (lunit): flow unit 2 has no active block (a block is inactive where ACTIVE or "
       "POROSITY is 0)"},
      {"negative compressibility", [](Reservoir& r) { r.rock = "CP -1\nPRP 100\nDENM 2650"; },
       "line 34: cp is -1: must not be negative"},
      {"rock density", [](Reservoir& r) { r.rock = "CP 0\nPRP 100\nDENM 0"; },
       "line 36: denm is 0: must be positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reservoir reservoir;
    c.change(reservoir);
    const KeywordRun run = read_reservoir(reservoir);
    // EXPECT and not ASSERT, so one wrong message does not hide the cases after it.
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.code, exit_case_error);
    EXPECT_TRUE(run.printed("Data/Input/Solver.dat, " + c.message)) << run.output;
  }
}

// ---- Twins ----------------------------------------------------------------

using test_support::Snapshot;
using test_support::snapshot_of_case_state;

// The fields two snapshots disagree on.
std::vector<std::string> differences(const Snapshot& a, const Snapshot& b,
                                     const std::vector<std::string>& ignored) {
  // Walks the fields of `a` and looks each one up in `b`; a field that `b` lacks counts as a
  // difference and is shown as "-". Names in `ignored` are skipped before the comparison.
  std::vector<std::string> out;
  for (const auto& [name, value] : a.fields()) {
    if (std::find(ignored.begin(), ignored.end(), name) != ignored.end()) continue;
    const auto other = b.fields().find(name);
    // The missing field is tested first, since the end iterator must not be dereferenced. The full
    // texts are compared; the cut to 300 characters applies to what is printed.
    if (other == b.fields().end() || other->second != value) {
      out.push_back(name + "\n  json:    " + value.substr(0, 300) + "\n  keyword: " +
                    (other == b.fields().end() ? "-" : other->second.substr(0, 300)));
    }
  }
  return out;
}

// The mesh layer a test has put in place (LayerGuard): the state reset of
// every read puts the default layer back, so the reads install it again.
CornerPointMesh* guarded_layer = nullptr;

// The JSON reader's sections of `document` in the order json_read takes them;
// `with_fluid` adds the fluid, rock-fluid and numerical controls.
void read_json_sections(const std::string& document, bool with_fluid) {
  // The reset has to come before the install, because it puts the default mesh layer back.
  // Sections are then read into the cleared state, INITIALSET first.
  test_support::reset_all_state();
  if (guarded_layer != nullptr) nomesh::install(guarded_layer);
  JsonDocument json;
  json.load_text(document);
  int err = 0;
  // Holds back what the readers print until the function ends, and supplies that text if the
  // assertion below fails.
  test_support::CoutCapture quiet;
  json_initialset(json, err);
  json_reservoir(json, err);
  if (with_fluid) {
    json_pvtmodel(json, err);
    json_rockfluid_section(json, err);
    json_initcond(json, err);
    json_numcont(json, err);
    json_wellcons(json, err);
  }
  // One error count goes through all the sections and is looked at after the last. A failed
  // assertion leaves this helper and not the test that called it.
  ASSERT_EQ(err, 0) << quiet.text();
}

// Returns the file with its line breaks as they are. A path that cannot be opened gives an empty
// text.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pseudo-compositional tables every black-oil case runs on, built from
// the tables just read (on a copy of the state, which pcmp_pvt changes).
std::vector<std::string> pseudo_compositional_tables() {
  // Works directly on the global state and changes it. A caller takes its snapshot and does its
  // checks on the read values first, and reads the case again if it needs them afterwards.
  auto& cmp = cmp_variables;
  // Both inputs are fixed here, so the tables of the two formats start from the same values
  // whatever schedule was read.
  cmp.n_faces = 6;
  sha_variables.nwells = 0;
  pcmp_dim_variables();
  pcmp_pvt();
  Snapshot s;
  s.add("v_x_oil", cmp.v_x_oil);
  s.add("v_y_gas", cmp.v_y_gas);
  s.add("vz_oilcomp", cmp.vz_oilcomp);
  s.add("vz_gascomp", cmp.vz_gascomp);
  s.add("v_oil_mol_den", cmp.v_oil_mol_den);
  s.add("v_gas_mol_den", cmp.v_gas_mol_den);
  s.add("v_wat_mol_den", cmp.v_wat_mol_den);
  s.add("v_oil_b", cmp.v_oil_b);
  s.add("v_gas_b", cmp.v_gas_b);
  s.add("vbo", sha_variables.vbo);
  s.add("vbg", sha_variables.vbg);
  std::vector<std::string> out;
  // Name and value are joined into one text for each table, so two runs can be compared as plain
  // vectors of strings.
  for (const auto& [name, value] : s.fields()) out.push_back(name + " " + value);
  return out;
}

// Every field both formats fill, the initial state and the schedule
// included, holds the same value.
TEST(KeywordTwin, WaterfloodSectionsGiveTheJsonState) {
  read_json_sections(file_text(test_cases::reference_case("blackoil-waterflood")), true);
  // Taken before the tables are built, since building them changes the fields it records.
  const Snapshot json = snapshot_of_case_state();
  std::vector<std::string> json_tables;
  {
    test_support::CoutCapture quiet;
    json_tables = pseudo_compositional_tables();
  }
  // Brings back the plain JSON state after the table run, so the keyword read does not follow the
  // changed one.
  read_json_sections(file_text(test_cases::reference_case("blackoil-waterflood")), true);

  const std::filesystem::path dat = std::filesystem::path(FIMRES_SOURCE_DIR) /
                                    "cases/blackoil-waterflood-keyword/Data/Input/Solver.dat";
  const KeywordRun run = read_keyword_text(file_text(dat));
  ASSERT_FALSE(run.stopped) << run.output;
  const Snapshot keyword = snapshot_of_case_state();

  const std::vector<std::string> diff = differences(json, keyword, {});
  // One failure for each field, so a mismatch lists all the fields that differ at once.
  for (const std::string& d : diff) ADD_FAILURE() << d;

  const auto& sha = sha_variables;
  // 0.3048 rounded to single precision. The exact figure differs in about the eighth digit, far
  // more than EXPECT_DOUBLE_EQ lets pass.
  constexpr double ft = 0.30480000376701355;
  // Counts with ghosts: 12 * 12 * 5 = 720 for a grid of 10 x 10 x 3, and 300 blocks without them,
  // all active.
  EXPECT_EQ(sha.ni, 12);
  EXPECT_EQ(sha.nf, 720);
  EXPECT_EQ(sha.nb, 300);
  EXPECT_DOUBLE_EQ(sha.ltop(2, 2, 2), 8325 * ft);
  // The tops go down by 20 ft and then 30 ft, so this grid shows that each layer uses its own
  // thickness.
  EXPECT_DOUBLE_EQ(sha.ltop(2, 2, 3), 8345 * ft);
  EXPECT_DOUBLE_EQ(sha.ltop(2, 2, 4), 8375 * ft);
  EXPECT_DOUBLE_EQ(sha.lkx(2, 2, 2), 500 * mD);
  EXPECT_EQ(sha.funit_krange(1, 1), 2);
  EXPECT_EQ(sha.funit_krange(1, 2), 4);
  EXPECT_EQ(cmp_variables.n_phases, 4);
  EXPECT_EQ(sha.noutw, 3);

  // Fluid and rock-fluid tables.
  EXPECT_EQ(sha.npvt(1), 10);
  EXPECT_DOUBLE_EQ(sha.vpr(1, 1), 14.7 / sha.presconv);
  // vbo and vbg hold reciprocals: 1 / 1.062 and, with the unit factor inside, 1 / (166.666 *
  // fvfgconv).
  EXPECT_DOUBLE_EQ(sha.vbo(1, 1), 1.0 / 1.062);
  EXPECT_DOUBLE_EQ(sha.vbg(1, 1), 1.0 / (166.666 * sha.fvfgconv));
  EXPECT_DOUBLE_EQ(sha.dosc(1), 49.1 * sha.densconv);
  EXPECT_DOUBLE_EQ(sha.mw_oil, 144 * cmp_variables.mwconv);
  EXPECT_DOUBLE_EQ(sha.mw_gas, 23 * cmp_variables.mwconv);
  EXPECT_DOUBLE_EQ(sha.mw_wat, 18.015 * cmp_variables.mwconv);
  const auto& cmp = cmp_variables;
  EXPECT_EQ(cmp.numkrsystems, 1);
  // The text is filled up with blanks to five characters, and the blanks are part of the value.
  EXPECT_EQ(cmp.kr_type(1), "TAB  ");
  EXPECT_EQ(cmp.rf_points_og(1, 1), 10);
  EXPECT_EQ(cmp.rf_points_ow(1, 1), 9);
  EXPECT_DOUBLE_EQ(cmp.corey_slr_go(1, 1), 0.22);
  EXPECT_DOUBLE_EQ(cmp.corey_sgr_go(1, 1), 0.05);
  EXPECT_DOUBLE_EQ(cmp.corey_sor_wo(1, 1), 0.20);
  EXPECT_DOUBLE_EQ(cmp.corey_swr_wo(1, 1), 0.12);

  // The input check finds nothing to warn about: its frame of five lines alone.
  {
    test_support::CoutCapture capture;
    data_validation();
    EXPECT_EQ(capture.lines().size(), 5u) << capture.text();
  }

  // The pseudo-compositional tables are bit for bit those of the JSON case.
  std::vector<std::string> keyword_tables;
  {
    test_support::CoutCapture quiet;
    // Comes after the checks on the read state and after data_validation, because it sets the well
    // count to 0 and rebuilds tables.
    keyword_tables = pseudo_compositional_tables();
  }
  EXPECT_EQ(keyword_tables, json_tables);
  for (const std::string& table : json_tables) {
    // Equal texts would also come from tables that neither run filled; this makes sure the
    // compared texts hold tables.
    EXPECT_EQ(table.find("absent"), std::string::npos) << table.substr(0, 40);
  }
}

// A mesh layer of 2 x 1 x 2 cells, 100 m wide and 10 m thick under 2000 m.
class FakeMesh final : public CornerPointMesh {
 public:
  // The last switch handed over by the reader, kept so that a test can look at it after the read.
  std::string correction;

  bool create_mesh_int(std::string_view, std::string_view, std::string_view, double, Mesh_int& mesh,
                       std::string&) override {
    // The handle is an arbitrary number and no file is opened, so the mesh path in the case texts
    // need not exist.
    mesh = 42;
    return true;
  }
  void set_correction_type(std::string_view type) override { correction = type; }
  // These counts replace the 1 1 1 of the GRID record, as the nx of 2 in the test below shows.
  void set_dim(int& nx, int& ny, int& nz) override {
    nx = 2;
    ny = 1;
    nz = 2;
  }
  void fill_cell_permeability(const Array<double, 3>&, const Array<double, 3>&,
                              const Array<double, 3>&) override {}
  void compute_mesh_properties_approximation(Array<double, 1>& ldx, Array<double, 1>& ldy,
                                             Array<double, 1>& ldz, Array<double, 1>& lcx,
                                             Array<double, 1>& lcy, Array<double, 3>& top,
                                             Array<double, 3>& bot, Array<double, 3>& lcz,
                                             Array<int, 3>& lib) override {
    // Sized with the ghost layers: 2 + 2 along i, 1 + 2 along j and 2 + 2 along k. The arrays of
    // the single axes are sized here and given no values.
    ldx.allocate(4);
    ldy.allocate(3);
    ldz.allocate(4);
    lcx.allocate(4);
    lcy.allocate(3);
    top.allocate(4, 3, 4);
    bot.allocate(4, 3, 4);
    lcz.allocate(4, 3, 4);
    lib.allocate(4, 3, 4);
    // Blocks sit at i = 2 to 3, j = 2 and k = 2 to 3. The upper layer gets top 2000, centre 2005
    // and bottom 2010, the lower one 2010, 2015 and 2020, and all four cells are active.
    for (int k = 2; k <= 3; ++k) {
      for (int i = 2; i <= 3; ++i) {
        top(i, 2, k) = 2000.0 + 10.0 * (k - 2);
        bot(i, 2, k) = top(i, 2, k) + 10.0;
        lcz(i, 2, k) = top(i, 2, k) + 5.0;
        lib(i, 2, k) = 1;
      }
    }
  }
};

class LayerGuard {
 public:
  // Sets the pointer for later reads and installs the layer at once. The guard does not own the
  // mesh, so the mesh must be declared before it and outlive it.
  explicit LayerGuard(CornerPointMesh* mesh_layer) {
    guarded_layer = mesh_layer;
    nomesh::install(mesh_layer);
  }
  // Runs on each way out of a test, a failed assertion included, so the next test does not meet a
  // pointer to a destroyed mesh.
  ~LayerGuard() {
    guarded_layer = nullptr;
    nomesh::install(nullptr);
  }
  // A copy would take the layer away at its own end, while the first guard is still in use.
  LayerGuard(const LayerGuard&) = delete;
  LayerGuard& operator=(const LayerGuard&) = delete;
};

KeywordRun read_keyword_on_layer(const std::string& text) {
  // Reset first, install second: the other way round the reset would put the default layer back
  // before the read.
  test_support::reset_all_state();
  nomesh::install(guarded_layer);
  return read_keyword_text(text, false);
}

// The section gives no tops, thicknesses or active flags, since the mesh layer supplies them. The
// value counts fit the fake mesh of 2 x 1 x 2: two for KVAR, four for ALL.
const char* const corner_point_json = R"({
 "initialset": {"flowmodel": "BOM", "simulation": "SINGLE", "consoleprint": "NOT",
   "workunits": "FIELD", "restart": "NOT", "matprint": "NOT",
   "fluid_phases": ["OIL", "GAS", "WAT"], "no_fluid_phases": ["ROCK"],
   "outres": ["PRES"], "outwell": ["BHFP"]},
 "reservoir": {
  "mesh": {"type": "CORNERPOINT", "file": "Data/Input/mesh.grdecl",
   "print_location": "Data/Results/", "vtkfile": "Reservoir", "correction": "SECOND_ORDER",
   "permi": {"type": "KVAR", "value": [100, 50]},
   "permj": {"type": "CONS", "value": [100]},
   "permk": {"type": "ALL", "value": [10, 20, 30, 40]},
   "por": {"type": "CONS", "value": [0.25]},
   "flowunits": {"type": "KVAR", "value": [1, 2]}},
  "cpor": 3e-06, "prpor": 14.7, "denmat": 165.4, "mwrock": 60.08}
})";

const char* const corner_point_keyword =
    "INITIALSET\nFLOWMODEL BOM\nSIMULATION SINGLE\nWORKUNITS FIELD\nMATPRINT NOT\n"
    "CONSOLE NOT\nRESTART NOT\nOUTRES    PRES\nOUTWELL   BHFP\n"
    "RESERVOIR\n"
    "GRID CORNERPOINT 1 1 1\n"
    "MESH 'Data/Input/mesh.grdecl'\n"
    "VTKDIR 'Data/Results/'\n"
    "VTKNAME Reservoir\n"
    "CORRECTION SECOND_ORDER\n"
    "PERMI KVAR\n100 50\n"
    "PERMJ CONS\n100\n"
    "PERMK ALL\n10 20 30 40\n"
    "POR CONS\n0.25\n"
    "UNITS KVAR\n1 2\n"
    "CP 3e-06\nPRP 14.7\nDENM 165.4\n"
    "EOF\n";

TEST(KeywordTwin, CornerPointSectionGivesTheJsonState) {
  FakeMesh fake;
  LayerGuard guard(&fake);
  read_json_sections(corner_point_json, false);
  const Snapshot json = snapshot_of_case_state();

  const KeywordRun run = read_keyword_on_layer(corner_point_keyword);
  ASSERT_FALSE(run.stopped) << run.output;
  const Snapshot keyword = snapshot_of_case_state();
  for (const std::string& d : differences(json, keyword, {})) ADD_FAILURE() << d;
  EXPECT_EQ(sha_variables.nx, 2);
  // All four cells of the fake mesh are active, although neither text has a record of active
  // flags.
  EXPECT_EQ(sha_variables.nb, 4);
  EXPECT_EQ(fake.correction, fixed_text("SECOND_ORDER", 12));
}

TEST(KeywordTwin, CornerPointFaults) {
  FakeMesh fake;
  LayerGuard guard(&fake);
  std::string text = corner_point_keyword;
  // Another switch acts as "NONE": taken so, with a warning.
  text.replace(text.find("CORRECTION SECOND_ORDER"), 23, "CORRECTION SECOND");
  KeywordRun run = read_keyword_on_layer(text);
  EXPECT_FALSE(run.stopped) << run.output;
  // The switch reaches the mesh layer filled up with blanks to 12 characters, the length of
  // "SECOND_ORDER".
  EXPECT_EQ(fake.correction, fixed_text("NONE", 12));
  EXPECT_TRUE(
      run.printed("Data/Input/Solver.dat, line 15: warning: the flux-correction switch "
                  "\"SECOND\" is not one of NONE, FIRST_ORDER, SECOND_ORDER: taken as "
                  "\"NONE\" (no flux correction)"))
      << run.output;

  text = corner_point_keyword;
  text.replace(text.find("POR CONS\n0.25"), 13, "POR ALL\n0.2 0 0.2 0.2");
  run = read_keyword_on_layer(text);
  EXPECT_TRUE(run.stopped);
  EXPECT_TRUE(
      run.printed("Data/Input/Solver.dat, line 22: the porosity of block (2, 1, 1) is 0: "
                  "every cell of a corner-point mesh is active"))
      << run.output;
}

}  // namespace
}  // namespace fimres::keyword_test
