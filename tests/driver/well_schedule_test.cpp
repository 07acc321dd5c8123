// The wells of each control interval: a schedule of 2 wells over 3 intervals
// with different perforation counts gives each interval's current-well
// arrays, hands each interval's well set to the Jacobian, and dispatches the
// first bottom-hole pressures; the operating values follow the interval's
// ramps ("CON" constant, "INT" linear from the start value).
#include "driver/well_schedule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addons/com_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_steps.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "recording_models.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

using testing_models::RecordingModels;

// A row of 4 blocks (nx = 4): padded index space 6 x 3 x 3, blocks at i = 2..5
// of j = 2, k = 2, cells 26..29, active numbers 1..4.
constexpr int nx = 4;
// The idm formula of set_grid, i + 6(j-1) + 18(k-1), taken at j = k = 2: i = 4 gives 28. The
// strides 6 and 18 are ni and ni·nj, so this must change together with the padded sizes there.
int cell_of(int i) {
  return i + 6 + 18;
}

// Interval cd, well w: perforated columns i of each perforation.
const std::vector<std::vector<std::vector<int>>> perforated = {
    {{2}, {4, 5}},     // interval 1: 1 and 2 perforations
    {{2, 3}, {5}},     // interval 2: 2 and 1
    {{2, 3, 4}, {5}},  // interval 3: 3 and 1
};

void reset_state() {
  test_support::reset_all_state();
}

void set_grid() {
  auto& sha = sha_variables;
  sha.nx = nx;
  sha.ny = sha.nz = 1;
  sha.ni = 6;
  sha.nj = sha.nk = 3;
  sha.nf = 54;
  sha.nb = nx;
  // Three numberings meet here: idm turns (i, j, k) into a cell, idr turns it into an active block
  // number, and idv turns an active number back into a cell. Block i = 4 is cell 28 and active
  // number 3.
  sha.idm.allocate(6, 3, 3);
  sha.idr.allocate(6, 3, 3);
  for (int k = 1; k <= 3; ++k)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 6; ++i) sha.idm(i, j, k) = i + 6 * (j - 1) + 18 * (k - 1);
  sha.idv.allocate(nx);
  // Neighbour lists are indexed by cell, hence 54 entries, but the loop below fills only the four
  // active cells. The end blocks point into the padding: the west neighbour of cell 26 is 25, the
  // east neighbour of 29 is 30.
  for (auto* l : {&sha.le, &sha.lw, &sha.ln, &sha.ls, &sha.lt, &sha.lb}) l->allocate(54);
  for (int i = 2; i <= 5; ++i) {
    const int c = cell_of(i);
    sha.idr(i, 2, 2) = i - 1;
    sha.idv(i - 1) = c;
    sha.le(c) = c + 1;
    sha.lw(c) = c - 1;
    sha.ln(c) = c + 6;
    sha.ls(c) = c - 6;
    sha.lt(c) = c + 18;
    sha.lb(c) = c - 18;
  }
  // One entry per active block, indexed by active number rather than by cell; well_data writes the
  // well that perforates the block.
  sha.idwb.allocate(nx);
}

// Records r = 2(cd-1) + w: well w, operating value 10r at the start and
// 10r + 5 at the end, composition (r, 2r, 3r) at the start, thermal values
// quality r/10 and temperature 300 + r.
void set_schedule() {
  auto& sha = sha_variables;
  sha.ntime = 3;
  // One record per well and interval: 2 wells times 3 intervals.
  sha.nwsop = 6;
  sha.nwells = 2;
  const int nc = 3;
  cmp_variables.nnoc = 2;
  // First and last positions of each interval in the flat tables: andt..bndt for its well records,
  // anpt..bnpt for its perforation rows.
  for (auto* a : {&sha.andt, &sha.bndt, &sha.anpt, &sha.bnpt}) a->allocate(3);
  sha.vwell.allocate(6);
  sha.vtypew.allocate(6);
  sha.vinjf.allocate(6);
  sha.vwsop.allocate(6);
  sha.vsche.allocate(6);
  for (auto* a : {&sha.vrwell, &sha.vskin, &sha.vvsop, &sha.vvsop1, &sha.vvsop2, &sha.vqlty,
                  &sha.vinjt, &sha.vvqlty1, &sha.vvqlty2, &sha.vvinjt1, &sha.vvinjt2}) {
    a->allocate(6);
  }
  sha.vnbpw.allocate(6);
  // Compositions are stored flat with nc = 3 values per record, component c of record r at
  // (r-1)·nc + c, so record 2 starts at entry 4.
  for (auto* a : {&sha.vvifc, &sha.vvifc1, &sha.vvifc2}) a->allocate(6 * nc);
  // Gathers the perforated columns of all intervals in record order; its size before and after an
  // interval's wells gives anpt and bnpt. The rows come out as 1..3, 4..6 and 7..10.
  std::vector<int> is;
  for (int cd = 1; cd <= 3; ++cd) {
    sha.andt(cd) = 2 * cd - 1;
    sha.bndt(cd) = 2 * cd;
    sha.anpt(cd) = static_cast<int>(is.size()) + 1;
    for (int w = 1; w <= 2; ++w) {
      const int r = 2 * (cd - 1) + w;
      sha.vwell(r) = w;
      sha.vtypew(r) = w == 1 ? "INJECTOR" : "PRODUCER";
      // Four characters with a trailing blank, while the current-well array injf is expected to
      // hold three.
      sha.vinjf(r) = w == 1 ? "GAS " : "OIL ";
      sha.vwsop(r) = w == 1 ? "QGSC" : "BHFP";
      sha.vrwell(r) = 0.1 * r;
      sha.vskin(r) = r;
      sha.vvsop1(r) = 10.0 * r;
      sha.vvsop2(r) = 10.0 * r + 5.0;
      // Quality and temperature of the record itself are kept different from the ramp ends below,
      // so a test can tell which source was read: record 5 has 2.5 here but 0.5 as its ramp start.
      sha.vqlty(r) = 0.5 * r;
      sha.vinjt(r) = 400.0 + r;
      sha.vvqlty1(r) = 0.1 * r;
      sha.vvqlty2(r) = 0.1 * r + 0.05;
      sha.vvinjt1(r) = 300.0 + r;
      sha.vvinjt2(r) = 320.0 + r;
      for (int c = 1; c <= nc; ++c) {
        sha.vvifc1((r - 1) * nc + c) = c * r;
        sha.vvifc2((r - 1) * nc + c) = c * r + 0.5;
      }
      const auto& perfs = perforated[cd - 1][w - 1];
      sha.vnbpw(r) = static_cast<int>(perfs.size());
      is.insert(is.end(), perfs.begin(), perfs.end());
    }
    sha.bnpt(cd) = static_cast<int>(is.size());
  }
  const int rows = static_cast<int>(is.size());
  for (auto* a : {&sha.viw, &sha.vjw, &sha.vkw}) a->allocate(rows);
  for (int q = 1; q <= rows; ++q) {
    sha.viw(q) = is[q - 1];
    sha.vjw(q) = 2;
    sha.vkw(q) = 2;
  }
}

// The grid has to be set before fdjr_init, which is handed the active list and neighbour arrays.
// The interval number cd is left to the test, which sets it before calling the code under test.
void set_up(const char* flowmodel) {
  reset_state();
  set_grid();
  set_schedule();
  auto& sha = sha_variables;
  sha.flowmodel = flowmodel;
  fdjr_type::fdjr_init(1, sha.idv, sha.le, sha.lw, sha.ln, sha.ls, sha.lt, sha.lb,
                       fixed_text(flowmodel, 20));
}

// The state is set up once, before the loop, so intervals 2 and 3 start from the arrays of the
// interval before; leftovers in sizes or entries would show up as mismatches.
TEST(WellConstrains, EachIntervalHasItsOwnWellsPerforationsAndJacobianWells) {
  RecordingModels fakes;
  set_up("CMP");
  auto& sha = sha_variables;
  const auto& jac = fdjr_type::state;
  for (int cd = 1; cd <= 3; ++cd) {
    sha.cd = cd;
    // Wrong size and wrong values on purpose: after the call the array must have one entry per
    // well, set to zero.
    cmp_variables.pwfk.allocate(5);
    cmp_variables.pwfk = 99.0;  // a previous interval's values are not kept
    well_constrains();
    const std::string at = "interval " + std::to_string(cd);
    EXPECT_EQ(fakes.take(), "cmp_well_initialization") << at;

    ASSERT_EQ(sha.nw, 2) << at;
    const auto& perfs = perforated[cd - 1];
    // The perforation tables are as wide as the well with the most perforations: 2, 2 and 3
    // columns in the three intervals.
    const int m = static_cast<int>(std::max(perfs[0].size(), perfs[1].size()));
    ASSERT_EQ(sha.idbw.size(1), 2) << at;
    ASSERT_EQ(sha.idbw.size(2), m) << at;
    // Counts the real perforations across both wells, because wi is a compact list without the
    // padding that idbw and idbp carry.
    int q = 0;
    for (int w = 1; w <= 2; ++w) {
      const int r = 2 * (cd - 1) + w;
      EXPECT_EQ(sha.well(w), w) << at;
      EXPECT_EQ(sha.typew(w), w == 1 ? "INJECTOR" : "PRODUCER") << at;
      EXPECT_EQ(sha.injf(w), w == 1 ? "GAS" : "OIL") << at;  // 3 characters of vinjf
      EXPECT_EQ(sha.wsop(w), w == 1 ? "QGSC" : "BHFP") << at;
      EXPECT_EQ(sha.rwell(w), 0.1 * r) << at;
      EXPECT_EQ(sha.skin(w), r) << at;
      EXPECT_EQ(sha.vsop1(w), 10.0 * r) << at;
      EXPECT_EQ(sha.vsop2(w), 10.0 * r + 5.0) << at;
      for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(sha.vifc1(w, c), c * r) << at;
        EXPECT_EQ(sha.vifc2(w, c), c * r + 0.5) << at;
      }
      EXPECT_EQ(sha.nbpw(w), static_cast<int>(perfs[w - 1].size())) << at;
      for (int p = 1; p <= m; ++p) {
        // Columns past a well's own count must be 0. In interval 1 well 1 has one perforation, so
        // its second column is padding.
        const bool real = p <= static_cast<int>(perfs[w - 1].size());
        const int i = real ? perfs[w - 1][p - 1] : 0;
        EXPECT_EQ(sha.idbw(w, p), real ? i - 1 : 0) << at << " well " << w << " perf " << p;
        EXPECT_EQ(sha.idbp(w, p), real ? cell_of(i) : 0) << at << " well " << w << " perf " << p;
        if (real) {
          ++q;
          EXPECT_EQ(sha.wi(q), i) << at;
          EXPECT_EQ(sha.idwb(i - 1), w) << at;
          // The Jacobian holds the same well set.
          EXPECT_EQ(jac.idbp(w, p), i - 1) << at;
        }
      }
      EXPECT_EQ(jac.nbpw(w), sha.nbpw(w)) << at;
    }
    EXPECT_EQ(sha.wi.size(), static_cast<std::size_t>(q)) << at;
    EXPECT_EQ(jac.nw, 2) << at;
    ASSERT_EQ(cmp_variables.pwfk.size(), 2u) << at;
    EXPECT_EQ(cmp_variables.pwfk(1), 0.0) << at;
    EXPECT_EQ(cmp_variables.twfk(2), 0.0) << at;
    EXPECT_EQ(sha.id_allocated, 1) << at;
    // Block 3 (i = 4) is well 2's in interval 1 only.
    EXPECT_EQ(sha.idwb(3), cd == 2 ? 0 : cd == 1 ? 2 : 1) << at;
  }
}

TEST(WellData, InactivePerforationKeepsItsCellButNoBlock) {
  RecordingModels fakes;
  set_up("CMP");
  auto& sha = sha_variables;
  // Changed after set_up and only in idr, so the cell number from idm stays valid. Well 2
  // perforates i = 4 and 5 in interval 1; the inactive first one becomes 0 in place, and the
  // second keeps column 2 with block 4.
  sha.idr(4, 2, 2) = 0;  // block at i = 4 inactive
  sha.cd = 1;
  well_data();
  EXPECT_EQ(sha.idbw(2, 1), 0);
  EXPECT_EQ(sha.idbp(2, 1), cell_of(4));
  EXPECT_EQ(sha.idbw(2, 2), 4);
}

TEST(WellData, HooksOfTheAddOnModels) {
  struct Case {
    const char* flowmodel;
    int species, addons;
    const char* calls;
  };
  // The species hook belongs to the compositional model and the com hook to black oil; the first
  // and third rows switch both flags on to show that the other model's hook stays silent.
  const Case cases[] = {
      {"CMP", 1, 1, "spc_well_data"},
      {"CMP", 0, 1, ""},
      {"BOM", 1, 1, "com_well_data"},
      {"BOM", 1, 0, ""},
  };
  for (const auto& c : cases) {
    RecordingModels fakes;
    set_up(c.flowmodel);
    // The flags go in after set_up, since that resets all state.
    spc_variables.active_spc = c.species;
    com_variables.active_com = c.addons;
    sha_variables.cd = 2;
    well_data();
    EXPECT_EQ(fakes.take(), c.calls) << c.flowmodel;
  }
}

TEST(WellData, BlackOilTakesRecordQualityAndTemperatureWithTheThermalModel) {
  RecordingModels fakes;
  set_up("BOM");
  htm_variables.active_thermal = 1;
  sha_variables.cd = 3;
  well_data();
  // Interval 3 holds records 5 and 6, so well 1 reads record 5 (2.5) and well 2 record 6 (406).
  // The ramp starts would have given 0.5 and 306.
  EXPECT_EQ(sha_variables.qlty(1), 0.5 * 5);
  EXPECT_EQ(sha_variables.injt(2), 400.0 + 6);
}

// The whole schedule is in place, so the zero well count and the unallocated arrays come from the
// flow model alone.
TEST(WellData, UnknownFlowModelBuildsNothing) {
  RecordingModels fakes;
  set_up("XYZ");
  sha_variables.cd = 1;
  well_data();
  EXPECT_EQ(sha_variables.nw, 0);
  EXPECT_EQ(sha_variables.id_allocated, 0);
  EXPECT_FALSE(sha_variables.well.allocated());
}

TEST(WellInitialization, ByFlowModelAndEquationOfState) {
  struct Case {
    const char* flowmodel;
    const char* eosmodel;
    const char* calls;
  };
  const Case cases[] = {
      {"CMP", "PENGROBINSON", "cmp_well_initialization"},
      {"CMP", "PCMP", "pcmp_well_initialization"},
      {"BOM", "", "bom_well_initialization"},
      {"", "", ""},
  };
  // No grid or schedule is needed, as the recording models stand in for the real initializations
  // and only the choice between them is checked.
  for (const auto& c : cases) {
    RecordingModels fakes;
    reset_state();
    sha_variables.flowmodel = c.flowmodel;
    cmp_variables.eosmodel = c.eosmodel;
    well_initialization();
    EXPECT_EQ(fakes.take(), c.calls) << c.flowmodel << " " << c.eosmodel;
  }
}

// Interval 2 runs from 100 s to 300 s. Well 1 is "CON" (equal start and end
// values), well 2 "INT" from 40 to 60.
void set_ramp_interval() {
  // Fills the current-well arrays directly, so well_data need not run first. Call it after
  // reset_state and after that set time, and dt where a step length matters.
  auto& sha = sha_variables;
  sha.cd = 2;
  sha.vtime.allocate(3);
  sha.vtime(1) = 0.0;
  sha.vtime(2) = 100.0;
  sha.vtime(3) = 300.0;
  sha.tend = 300.0;
  sha.nw = 2;
  for (auto* a : {&sha.vsop, &sha.vsop1, &sha.vsop2, &sha.qlty, &sha.qlty1, &sha.qlty2, &sha.injt,
                  &sha.injt1, &sha.injt2}) {
    a->allocate(2);
  }
  sha.vsop1(1) = sha.vsop2(1) = 25.0;
  sha.vsop1(2) = 40.0;
  sha.vsop2(2) = 60.0;
  sha.qlty1(1) = sha.qlty2(1) = 0.7;
  sha.qlty1(2) = 0.2;
  sha.qlty2(2) = 0.6;
  sha.injt1(1) = sha.injt2(1) = 450.0;
  sha.injt1(2) = 400.0;
  sha.injt2(2) = 500.0;
}

// A step takes the ramp's mean over the step, its value at the step's
// middle: a cumulative is then the ramp's integral whatever the steps.
TEST(IntWellConstrains, BlackOilTargetsAreTheRampsMeanOverTheStep) {
  struct Case {
    double time;   // s, the step's start
    double dt;     // s
    double well2;  // "INT" target over the step
  };
  // Well 2 follows 40 + 20·(time + dt/2 - 100)/200: a step from 250 s over 50 s has its middle at
  // 275 s and gives 57.5. The steps 100..200 and 200..300 give 45 and 55, whose sum over time,
  // 10000, equals the ramp's mean 50 times 200 s.
  for (const Case c : {Case{100.0, 0.0, 40.0}, Case{100.0, 100.0, 45.0}, Case{150.0, 0.0, 45.0},
                       Case{250.0, 50.0, 57.5}, Case{200.0, 100.0, 55.0}}) {
    RecordingModels fakes;
    reset_state();
    sha_variables.flowmodel = "BOM";
    set_ramp_interval();
    sha_variables.time = c.time;
    sha_variables.dt = c.dt;
    int_well_constrains();
    EXPECT_EQ(sha_variables.vsop(1), 25.0) << c.time;  // "CON"
    EXPECT_DOUBLE_EQ(sha_variables.vsop(2), c.well2) << c.time;
    EXPECT_EQ(fakes.take(), "") << c.time;
  }
}

// Operating values are left unchecked here because the model's own routine is replaced by a
// recording; only quality and temperature are computed by the code under test. Well 2 gives 0.2 +
// 0.4/2 = 0.4 and 400 + 100/2 = 450, the same temperature as well 1's constant.
TEST(IntWellConstrains, CompositionalThermalValuesRampForEveryWell) {
  RecordingModels fakes;
  reset_state();
  sha_variables.flowmodel = "CMP";
  htm_variables.active_thermal = 1;
  spc_variables.active_spc = 1;
  set_ramp_interval();
  sha_variables.time = 200.0;  // half-way through the interval
  int_well_constrains();
  EXPECT_EQ(fakes.take(), "cmp_int_well_constraints spc_int_well_constrains");
  EXPECT_DOUBLE_EQ(sha_variables.qlty(1), 0.7);
  EXPECT_DOUBLE_EQ(sha_variables.qlty(2), 0.4);
  EXPECT_DOUBLE_EQ(sha_variables.injt(1), 450.0);
  EXPECT_DOUBLE_EQ(sha_variables.injt(2), 450.0);
}

TEST(IntWellConstrains, AddOnValuesOfBlackOilAndNothingForOtherFlowModels) {
  RecordingModels fakes;
  reset_state();
  sha_variables.flowmodel = "BOM";
  com_variables.active_com = 1;
  set_ramp_interval();
  sha_variables.time = 100.0;
  int_well_constrains();
  EXPECT_EQ(fakes.take(), "com_int_well_constrains");
  sha_variables.flowmodel = "";
  // A marker outside the 40 to 60 ramp, so any write by the second call would be seen.
  sha_variables.vsop(2) = -1.0;
  int_well_constrains();
  EXPECT_EQ(sha_variables.vsop(2), -1.0);
  EXPECT_EQ(fakes.take(), "");
}

}  // namespace
}  // namespace fimres
