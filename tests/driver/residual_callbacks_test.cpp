// The residual callbacks hand each model its own rows of a block's
// equations (flow model, then thermal, then coupled species; flow model,
// then add-ons), set the shared evaluation indices, and load the black-oil
// working values of a well evaluation by the well's mode and fluid.
#include "driver/residual_callbacks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_steps.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "recording_models.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

using testing_models::RecordingModels;

constexpr int cell = 10;  // the block under evaluation

void reset_state() {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  // The arrays are indexed from 1, and 30 entries leave room for the block, 10, and for its
  // highest neighbour, 26. Just the entry of `cell` is filled in.
  for (auto* l : {&sha.le, &sha.lw, &sha.ln, &sha.ls, &sha.lt, &sha.lb}) l->allocate(30);
  // The neighbours fit a numbering with 4 blocks to a row and 16 to a layer: 10 plus or minus 1,
  // 10 plus or minus 4, and 10 + 16 = 26 above.
  sha.le(cell) = 11;
  sha.lw(cell) = 9;
  sha.ln(cell) = 14;
  sha.ls(cell) = 6;
  sha.lt(cell) = 26;
  sha.lb(cell) = 0;  // a block of the first layer: no neighbour below
}

// A model writing value tag + 10·row + face into each of its flux entries,
// tag + row into src and −(tag + row) into acc, and keeping the first
// unknown it was handed.
struct RowWriter {
  // Tags 100 apart keep the models' values distinct, since 10 times the row plus the face stays
  // below 100 for up to 9 rows. Tag 200, row 1, face 3 gives 213.
  double tag;
  double* first_x = nullptr;
  void operator()(Array<double, 2>& flux, std::span<double> src, std::span<double> acc) const {
    // The loops take their bounds from the array itself, so the writer fills exactly the rows it
    // was handed. Handed too many, it would overwrite another model's rows and the check would
    // fail there.
    for (int f = 1; f <= flux.size(2); ++f) {
      for (int r = 1; r <= flux.size(1); ++r) flux(r, f) = tag + 10.0 * r + f;
    }
    // acc is indexed by the length of src, so both must have the same number of rows.
    for (std::size_t r = 0; r < src.size(); ++r) {
      src[r] = tag + static_cast<double>(r + 1);
      acc[r] = -(tag + static_cast<double>(r + 1));
    }
  }
};

// The expected contents of row e (1-based) of the block's equations.
struct RowOwner {
  // The row counted within the owning model, from 1, not within the block.
  double tag;
  int local_row;
};

// Entry e - 1 of `owners` names the model and local row expected in block row e, and the length of
// the list sets the number of equations.
void expect_rows(const std::vector<RowOwner>& owners, const std::vector<double>& flux,
                 const std::vector<double>& src, const std::vector<double>& acc) {
  const int neq = static_cast<int>(owners.size());
  for (int e = 1; e <= neq; ++e) {
    const auto& o = owners[e - 1];
    for (int f = 1; f <= 6; ++f) {
      // The flat flux runs through the rows first and then the faces, with neq as the stride. With
      // 5 equations, row 4 and face 2 sit at index 3 + 5 = 8, and species row 1 must have left 300
      // + 10 + 2 = 312 there.
      EXPECT_EQ(flux[(e - 1) + (f - 1) * neq], o.tag + 10.0 * o.local_row + f)
          << "row " << e << " face " << f;
    }
    EXPECT_EQ(src[e - 1], o.tag + o.local_row) << "src row " << e;
    EXPECT_EQ(acc[e - 1], -(o.tag + o.local_row)) << "acc row " << e;
  }
}

TEST(Fcnr, CompositionalRowsAreFlowThenHeatThenSpecies) {
  RecordingModels fakes;
  reset_state();
  auto& sha = sha_variables;
  sha.flowmodel = "CMP";
  cmp_variables.neqcmp = 2;
  htm_variables.active_thermal = 1;
  htm_variables.neqhtm = 1;
  spc_variables.active_spc = 1;
  spc_variables.neqspc = 2;
  // Must equal the sum of the active models' counts, here 2 + 1 + 2, for the rows to fill the
  // block without a gap.
  sha.neq = 5;
  double species_first_x = 0.0;
  int species_count = 0;
  auto& m = models();
  // Replacing a fake also removes its recording, so each replacement appends its own name before
  // writing its rows.
  m.cmp.fcnr = [&](char mode, Array<double, 2>& f, std::span<double> s, std::span<double> a) {
    EXPECT_EQ(mode, 'R');
    fakes.calls.emplace_back("cmp_fcnr");
    RowWriter{100.0}(f, s, a);
  };
  m.htm.fcnr = [&](Array<double, 2>& f, std::span<double> s, std::span<double> a) {
    fakes.calls.emplace_back("htm_fcnr");
    RowWriter{200.0}(f, s, a);
  };
  m.spc.fcnr = [&](Array<double, 2>& f, std::span<double> s, std::span<double> a) {
    fakes.calls.emplace_back("spc_fcnr");
    RowWriter{300.0}(f, s, a);
  };
  // The species selection has two extra leading arguments and a trailing flag. For the coupled
  // system the test expects 0 for the first and the last, and the species' unknown count for the
  // second.
  m.spc.variable_selection = [&](int s, int count, std::span<const double> x, int, int, char,
                                 int flag) {
    fakes.calls.emplace_back("spc_variable_selection");
    EXPECT_EQ(s, 0);
    EXPECT_EQ(flag, 0);
    species_count = count;
    species_first_x = x[0];
  };

  const std::vector<double> x = {1.0, 2.0, 3.0, 4.0, 5.0};
  // The writers never produce -1, so a row that no model was given keeps it and fails the
  // comparison.
  std::vector<double> flux(5 * 6, -1.0), src(5, -1.0), acc(5, -1.0);
  fcnr(1, 5, 'R', cell, 2, x, flux, src, acc);

  // The selections of all three models come before the first residual, so each model's terms can
  // use variables the others have loaded.
  EXPECT_EQ(fakes.take(),
            "cmp_variable_selection htm_variable_selection spc_variable_selection cmp_fcnr "
            "htm_fcnr spc_fcnr");
  EXPECT_EQ(species_count, 2);
  EXPECT_EQ(species_first_x, 4.0);  // x from position neqcmp + neqhtm + 1
  // Block rows 1 and 2 belong to the flow model, row 3 to heat, and rows 4 and 5 are the species'
  // own rows 1 and 2.
  expect_rows({{100, 1}, {100, 2}, {200, 1}, {300, 1}, {300, 2}}, flux, src, acc);
  EXPECT_EQ(sha.id, cell);
  EXPECT_EQ(sha.iw, 2);
  EXPECT_EQ(sha.ide, 11);
  EXPECT_EQ(sha.idb, 0);
  // idface lists the neighbours in the order east, west, north, south, top, bottom of le to lb,
  // with the 0 for the missing one passed on unchanged.
  const int faces[6] = {11, 9, 14, 6, 26, 0};
  for (int f = 1; f <= 6; ++f) EXPECT_EQ(sha.idface(f), faces[f - 1]) << "face " << f;
}

TEST(Fcnr, BlackOilRowsAreFlowThenAddOns) {
  RecordingModels fakes;
  reset_state();
  sha_variables.flowmodel = "BOM";
  bom_variables.neqbom = 3;
  com_variables.active_com = 1;
  com_variables.neqcom = 1;
  sha_variables.neq = 4;
  double addon_first_x = 0.0;
  auto& m = models();
  // The writer goes in directly, without recording, because this test checks where the rows land
  // and not the order of the calls.
  m.bom.fcnr = RowWriter{100.0};
  m.com.fcnr = RowWriter{400.0};
  m.com.variable_selection = [&](std::span<const double> x, int, int, char) {
    addon_first_x = x[0];
  };
  const std::vector<double> x = {1.0, 2.0, 3.0, 4.0};
  std::vector<double> flux(4 * 6), src(4), acc(4);
  fcnr(1, 4, 'N', cell, 0, x, flux, src, acc);
  EXPECT_EQ(addon_first_x, 4.0);  // x from position neqbom + 1
  expect_rows({{100, 1}, {100, 2}, {100, 3}, {400, 1}}, flux, src, acc);
}

TEST(Fcnr, AddOnsWithoutUnknownsAreNotEvaluated) {
  RecordingModels fakes;
  reset_state();
  sha_variables.flowmodel = "BOM";
  bom_variables.neqbom = 3;
  // Add-ons are switched on but neqcom is not set after the reset. Both the add-on selection and
  // its residual must then be skipped, not run on zero rows.
  com_variables.active_com = 1;
  sha_variables.neq = 3;
  std::vector<double> x(3), flux(18), src(3), acc(3);
  fcnr(1, 3, 'N', cell, 0, x, flux, src, acc);
  EXPECT_EQ(fakes.take(), "bom_variable_selection bom_fcnr");
}

TEST(Fcnw, CompositionalPressureAndShutWellsHaveNoRateEquation) {
  struct Case {
    const char* wsop;
    bool model_called;
  };
  for (const Case& c : {Case{"SHUT", false}, Case{"BHFP", false}, Case{"QOSC", true}}) {
    RecordingModels fakes;
    reset_state();
    sha_variables.flowmodel = "CMP";
    sha_variables.wsop.allocate(1);
    sha_variables.wsop(1) = c.wsop;
    // Writes values that are neither the starting -1 nor 0, so the three outcomes (untouched,
    // zeroed, computed) can be told apart.
    models().cmp.fcnw = [&](std::span<double> q1, std::span<double> q2) {
      fakes.calls.emplace_back("cmp_fcnw");
      q1[0] = 7.0;
      q2[0] = 8.0;
    };
    // The rates start at -1, so the 0 expected for SHUT and BHFP proves that fcnw clears them
    // itself and does not just return early.
    std::vector<double> x = {150.0}, q1 = {-1.0}, q2 = {-1.0};
    fcnw('W', cell, 1, x, q1, q2);
    // The unknowns are selected even when the rate equation is skipped.
    EXPECT_EQ(fakes.take(),
              c.model_called ? "cmp_variable_selection cmp_fcnw" : "cmp_variable_selection")
        << c.wsop;
    EXPECT_EQ(q1[0], c.model_called ? 7.0 : 0.0) << c.wsop;
    EXPECT_EQ(q2[0], c.model_called ? 8.0 : 0.0) << c.wsop;
  }
}

// Black-oil working values loaded before bom_fcnw, by mode, well mode, type
// and injected fluid. Level k of the block: po 200, sg 0.1, sw 0.2, rates
// qo 1, qg 2, qw 3; the well's pwfk is 150; x = (7, 8, 9).
TEST(Fcnw, BlackOilLoadsTheWorkingValues) {
  // The seven numbers are the working values expected after the call. A 7, 8 or 9 among them came
  // from x; the others are the block's stored level or the well's stored pressure.
  struct Case {
    char mode;
    const char* wsop;
    const char* type;
    const char* fluid;
    double po, sg, sw, pwf, qwo, qwg, qww;
  };
  const Case cases[] = {
      {'R', "QOSC", "PRODUCER", "OIL", 7, 8, 9, 150, 1, 2, 3},
      {'W', "QOSC", "PRODUCER", "OIL", 200, 0.1, 0.2, 7, 1, 2, 3},
      {'W', "BHFP", "INJECTOR", "GAS", 200, 0.1, 0.2, 150, 1, 7, 3},
      {'W', "BHFP", "INJECTOR", "WAT", 200, 0.1, 0.2, 150, 1, 2, 7},
      {'W', "BHFP", "INJECTOR", "OIL", 200, 0.1, 0.2, 150, 7, 2, 3},
      // A producer's unknowns are its three perforation rates, whatever its fluid.
      {'W', "BHFP", "PRODUCER", "OIL", 200, 0.1, 0.2, 150, 7, 8, 9},
  };
  for (const auto& c : cases) {
    RecordingModels fakes;
    reset_state();
    auto& sha = sha_variables;
    auto& bo = bom_variables;
    sha.flowmodel = "BOM";
    sha.wsop.allocate(1);
    sha.typew.allocate(1);
    sha.injf.allocate(1);
    sha.wsop(1) = c.wsop;
    // The well type is stored as text 8 characters wide, which both PRODUCER and INJECTOR fill
    // exactly.
    sha.typew(1) = fixed_text(c.type, 8);
    sha.injf(1) = c.fluid;
    for (auto* a : {&bo.pok, &bo.sgk, &bo.swk, &bo.qok, &bo.qgk, &bo.qwk}) a->allocate(30);
    bo.pok(cell) = 200.0;
    bo.sgk(cell) = 0.1;
    bo.swk(cell) = 0.2;
    bo.qok(cell) = 1.0;
    bo.qgk(cell) = 2.0;
    bo.qwk(cell) = 3.0;
    cmp_variables.pwfk.allocate(1);
    // The stored well pressure is kept with the compositional variables even for a black-oil case,
    // so it has to be allocated here too.
    cmp_variables.pwfk(1) = 150.0;
    // x has three entries in every case, though some use just the first: a rate-controlled well in
    // mode W takes pwf = 7, and a gas injector takes qwg = 7 while oil and water keep 1 and 3.
    std::vector<double> x = {7.0, 8.0, 9.0}, q1(3), q2(3);
    fcnw(c.mode, cell, 1, x, q1, q2);
    const std::string what = std::string(1, c.mode) + " " + c.wsop + " " + c.type + " " + c.fluid;
    // Unlike the compositional route, no variable selection is recorded: fcnw fills the working
    // values itself and then calls the model once.
    EXPECT_EQ(fakes.take(), "bom_fcnw") << what;
    // The fake bom_fcnw changes nothing, so what is read after the return is what fcnw had loaded
    // before calling it. The values are plain copies, so exact comparison holds.
    EXPECT_EQ(bo.po, c.po) << what;
    EXPECT_EQ(bo.sg, c.sg) << what;
    EXPECT_EQ(bo.sw, c.sw) << what;
    EXPECT_EQ(bo.pwf, c.pwf) << what;
    EXPECT_EQ(bo.qwo, c.qwo) << what;
    EXPECT_EQ(bo.qwg, c.qwg) << what;
    EXPECT_EQ(bo.qww, c.qww) << what;
  }
}

TEST(FcnrSeq, ReachesTheSpeciesOrTheFoamSystem) {
  struct Case {
    int ijac;
    int species_on, foam_on;
    const char* calls;
    int rows;  // rows handed to the model
  };
  // System 2 leads to species 1 with one equation, system 3 to species 2 with two, and system 4 to
  // the foam system with three. A system whose model is off must reach no model at all.
  const Case cases[] = {
      {2, 1, 0, "spc_variable_selection spc_fcnr_seq", 1},
      {3, 1, 0, "spc_variable_selection spc_fcnr_seq", 2},
      {3, 0, 1, "", 0},                                     // species off
      {4, 1, 1, "com_variable_selection_2 com_fcnr_2", 3},  // the foam system
      {4, 1, 0, "", 0},                                     // foam off
  };
  for (const auto& c : cases) {
    RecordingModels fakes;
    reset_state();
    spc_variables.active_spc = c.species_on;
    com_variables.active_foam = c.foam_on;
    auto& nc = numerical_control;
    nc.n_spc = 2;
    nc.neqperspc.allocate(2);
    nc.neqperspc(1) = 1;
    nc.neqperspc(2) = 2;
    nc.jacmaptospc.allocate(4);
    nc.jacmaptospc(2) = 1;
    nc.jacmaptospc(3) = 2;
    // One more than n_spc: the entry that goes with the foam system and not with a species.
    nc.jacmaptospc(4) = 3;
    foam_variables.neqfoam_2 = 3;
    // Stays 0 when no model is reached, which is what the switched-off cases expect.
    int rows = 0;
    models().spc.fcnr_seq = [&](int, Array<double, 2>& f, std::span<double>, std::span<double>) {
      fakes.calls.emplace_back("spc_fcnr_seq");
      // The row count is taken from the array the model receives, so it shows that the model gets
      // its own number of equations even though the buffers below always hold 3 rows.
      rows = f.size(1);
    };
    models().com.fcnr_2 = [&](Array<double, 2>& f, std::span<double>, std::span<double>) {
      fakes.calls.emplace_back("com_fcnr_2");
      rows = f.size(1);
    };
    std::vector<double> x(3), flux(3 * 6), src(3), acc(3);
    fcnr_seq(c.ijac, 3, 'N', cell, 0, x, flux, src, acc);
    EXPECT_EQ(fakes.take(), c.calls) << "system " << c.ijac;
    EXPECT_EQ(rows, c.rows) << "system " << c.ijac;
    // Checked in every case, so the neighbour indices must be set even when the system's model is
    // switched off.
    EXPECT_EQ(sha_variables.idface(1), 11);
  }
}

}  // namespace
}  // namespace fimres
