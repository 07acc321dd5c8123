// Well part of the main Jacobian: where each kind of well puts its unknowns,
// the well entries' shape, and the guards that refuse a well set the block
// callbacks cannot represent.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/stop.hpp"
#include "linear/fdjr_type.hpp"
#include "synthetic_model.hpp"

namespace fimres {
namespace {

using fdjr_type::state;
using synthetic::Grid;
using synthetic::Model;
using synthetic::Well;

// Checks how a well set changes the main Jacobian: the rows and columns it adds, the entries in
// them, and the well sets that are refused. The layout tests install wells and read the numbering
// back, the entry tests go on to assemble the matrix and scan its coordinate list, and the guard
// tests call the well setup directly with bad perforations. They share the global state, so each
// test clears it first, then initialises the grid part before any wells are set.
struct LayoutCase {
  const char* name;
  const char* flowmodel;
  std::vector<Well> wells;
  std::vector<int> nuw;  // expected unknowns of each well
};

// GoogleTest finds this overload through the namespace of LayoutCase and prints the case name in
// failure messages in place of the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

// In the "CMP" cases a BHFP or SHUT well has no unknown and a rate well has one, however many
// blocks it perforates. In the "BOM" cases a BHFP well has unknowns for each perforation, so two
// perforations give 2 x 3 = 6 for the producer and 2 x 1 = 2 for the injector, while the SHUT and
// QOSC wells have one each.
const LayoutCase layout_cases[] = {
    {"compositional_pressure_wells_have_none",
     "CMP",
     {Well{.mode = "BHFP", .blocks = {1, 2}}, Well{.mode = "SHUT", .blocks = {5}}},
     {0, 0}},
    {"compositional_rate_well_has_one",
     "CMP",
     {Well{.mode = "BHFP", .blocks = {1}}, Well{.mode = "QGSC", .blocks = {2, 3}},
      Well{.mode = "SHUT", .blocks = {4}}, Well{.mode = "QTRC", .blocks = {5}}},
     {0, 1, 0, 1}},
    {"black_oil_bhfp_producer_three_per_perforation",
     "BOM",
     {Well{.mode = "BHFP", .blocks = {2, 4}}},
     {6}},
    {"black_oil_bhfp_injector_one_per_perforation",
     "BOM",
     {Well{.type = "INJECTOR", .mode = "BHFP", .blocks = {2, 4}}},
     {2}},
    {"black_oil_other_modes_share_one",
     "BOM",
     {Well{.mode = "SHUT", .blocks = {1}}, Well{.mode = "QOSC", .blocks = {2, 3}}},
     {1, 1}},
};

class JacobianWells : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(JacobianWells, UnknownsFollowTheBlocksInWellOrder) {
  const LayoutCase& lc = GetParam();
  state = {};
  const Grid g(3, 2, 1);
  const int neq = 3;
  const Model model(g, neq, lc.flowmodel, lc.wells);
  fdjr_type::fdjr_init(neq, g.idv, g.le, g.lw, g.ln, g.ls, g.lt, g.lb, lc.flowmodel);
  model.install_wells();
  const auto& jac = state.mymain;

  // Running count of the rows used so far. The block equations come first, 6 x 3 = 18 of them, and
  // the wells follow in order. For expected counts 0, 1, 0, 1 the wells span 19 to 18, 19 to 19,
  // 20 to 19 and 20 to 20, so n is 20.
  int rows = g.nb * neq;
  for (int i = 1; i <= static_cast<int>(lc.nuw.size()); ++i) {
    EXPECT_EQ(jac.nuw(i), lc.nuw[i - 1]) << "well " << i;
    EXPECT_EQ(jac.wfirst(i), rows + 1) << "well " << i;
    rows += lc.nuw[i - 1];
    // A well without unknowns has its last row one below its first, so a loop from wfirst to wlast
    // runs zero times.
    EXPECT_EQ(jac.wlast(i), rows) << "well " << i;
  }
  EXPECT_EQ(jac.n, rows);
  // A new well set leaves the unknowns to be packed again.
  for (int i = 1; i <= jac.n; ++i) EXPECT_EQ(jac.yk(i), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, JacobianWells, ::testing::ValuesIn(layout_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Leaves the assembled system in the global state for the caller to inspect. The caller must have
// reset the state. The wells go in before pack because they change the number of unknowns to be
// packed.
void assemble(const Grid& g, const char* flowmodel, const std::vector<Well>& wells) {
  const Model model(g, 3, flowmodel, wells);
  fdjr_type::fdjr_init(3, g.idv, g.le, g.lw, g.ln, g.ls, g.lt, g.lb, flowmodel);
  model.install_wells();
  model.pack(state.mymain);
  fdjr_type::fdjr(model.block_callback(), model.well_callback());
}

TEST(JacobianWellEntries, CompositionalPressureWellsAddNoRows) {
  state = {};
  const Grid g(3, 2, 1);
  assemble(g, "CMP", {Well{.mode = "BHFP", .blocks = {1, 6}}, Well{.mode = "SHUT", .blocks = {3}}});
  const auto& jac = state.mymain;
  EXPECT_EQ(jac.n, g.nb * 3);
  for (int k = 1; k <= jac.nnz; ++k) {
    EXPECT_LE(jac.rowind(k), g.nb * 3);
    EXPECT_LE(jac.colind(k), g.nb * 3);
  }
}

// Two perforations of a black-oil "BHFP" producer: six rows whose well-by-well
// entries fill two 3x3 blocks on the diagonal and never couple the two.
TEST(JacobianWellEntries, BlackOilProducerPerforationsAreUncoupled) {
  state = {};
  const Grid g(3, 2, 1);
  assemble(g, "BOM", {Well{.mode = "BHFP", .blocks = {2, 5}}});
  const auto& jac = state.mymain;
  const int base = g.nb * 3;
  // Fatal on a mismatch, because the index arithmetic below assumes exactly six well rows.
  ASSERT_EQ(jac.n, base + 6);
  int well_well = 0;
  for (int k = 1; k <= jac.nnz; ++k) {
    const int r = jac.rowind(k);
    const int c = jac.colind(k);
    // Keeps only entries whose row and column both belong to the well; block entries and
    // block-well couplings are passed over.
    if (r <= base || c <= base) continue;
    ++well_well;
    // Integer division gives the perforation an index belongs to. With base 18, indices 19 to 21
    // give 0 and 22 to 24 give 1, so an entry at (21, 22) would fail.
    EXPECT_EQ((r - base - 1) / 3, (c - base - 1) / 3) << "(" << r << ", " << c << ")";
  }
  EXPECT_EQ(well_well, 6);  // each perforation's rates enter only their own equations
}

TEST(JacobianWellEntries, RateWellWithoutPerforationsHasAZeroDiagonal) {
  state = {};
  const Grid g(2, 1, 1);
  assemble(g, "CMP", {Well{.mode = "QOSC", .blocks = {}}});
  const auto& jac = state.mymain;
  // The well's single unknown follows the block unknowns: 2 x 3 + 1 = 7.
  const int w = g.nb * 3 + 1;
  ASSERT_EQ(jac.n, w);
  EXPECT_EQ(jac.rk(w), 0.0);
  int entries = 0;
  for (int k = 1; k <= jac.nnz; ++k) {
    // Skips an entry only if it touches neither the well's row nor its column, so a stray coupling
    // to a block reaches the checks below and fails. The one entry left must be the diagonal,
    // stored explicitly although its value is zero.
    if (jac.rowind(k) != w && jac.colind(k) != w) continue;
    ++entries;
    EXPECT_EQ(jac.rowind(k), w);
    EXPECT_EQ(jac.colind(k), w);
    EXPECT_EQ(jac.acoo(k), 0.0);
  }
  EXPECT_EQ(entries, 1);
}

// Before any well set the main system is the block part alone and can be
// assembled (a case without wells).
TEST(JacobianWellEntries, NoWellSetMeansBlocksOnly) {
  state = {};
  const Grid g(2, 2, 1);
  const Model model(g, 3, "CMP", {});
  fdjr_type::fdjr_init(3, g.idv, g.le, g.lw, g.ln, g.ls, g.lt, g.lb, "CMP");
  model.pack(state.mymain);
  fdjr_type::fdjr(model.block_callback(), model.well_callback());
  EXPECT_EQ(state.mymain.n, g.nb * 3);
  EXPECT_GT(state.mymain.nnz, 0);
}

// ---- Guards --------------------------------------------------------------------

struct GuardCase {
  const char* name;
  std::vector<std::vector<int>> perforations;  // blocks of each well
  const char* message;
};

void PrintTo(const GuardCase& c, std::ostream* os) {
  *os << c.name;
}

// The grid has six blocks, so 7 is the first number past the end. In the last case block 2 is the
// second perforation of both wells, and the message names the wells and the block.
const GuardCase guard_cases[] = {
    {"perforation_in_inactive_block",
     {{1, 0}},
     " Well 1: perforation 2 is not in an active block (block number 0)"},
    {"perforation_past_the_blocks",
     {{7}},
     " Well 1: perforation 1 is not in an active block (block number 7)"},
    {"two_wells_in_one_block", {{1, 2}, {3, 2}}, " Wells 1 and 2 are both perforated in block 2"},
};

class JacobianWellGuards : public ::testing::TestWithParam<GuardCase> {};

TEST_P(JacobianWellGuards, StopWithAMessageAndKeepTheWellSet) {
  const GuardCase& gc = GetParam();
  state = {};
  const Grid g(3, 2, 1);  // 6 blocks
  fdjr_type::fdjr_init(3, g.idv, g.le, g.lw, g.ln, g.ls, g.lt, g.lb, "CMP");
  const int n_before = state.mymain.n;

  const int nw = static_cast<int>(gc.perforations.size());
  Array<std::string, 1> typew(nw), wsop(nw);
  Array<int, 1> nbpw(nw);
  // Two columns hold the longest perforation list among the cases; a case with more perforations
  // per well needs a wider array.
  Array<int, 2> idbw(nw, 2);
  for (int i = 1; i <= nw; ++i) {
    typew(i) = "PRODUCER";
    wsop(i) = "QOSC";
    nbpw(i) = static_cast<int>(gc.perforations[i - 1].size());
    for (int j = 1; j <= nbpw(i); ++j) idbw(i, j) = gc.perforations[i - 1][j - 1];
  }
  testing::internal::CaptureStdout();
  try {
    fdjr_type::fdjr_well(nw, typew, wsop, nbpw, idbw);
    // Non-fatal, so control still reaches the end of the output capture below.
    ADD_FAILURE() << "the well set was accepted";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.code(), exit_case_error);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(gc.message), std::string::npos) << out;
  // A refused well set must leave no trace: the well count stays zero and the system keeps the
  // order it had after initialisation.
  EXPECT_EQ(state.nw, 0);
  EXPECT_EQ(state.mymain.n, n_before);
}

INSTANTIATE_TEST_SUITE_P(Cases, JacobianWellGuards, ::testing::ValuesIn(guard_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fimres
