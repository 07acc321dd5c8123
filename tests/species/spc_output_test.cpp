// The species balance of a step, the species members of the JSON results
// on a radial grid (field arrays and the emulsion front) and the
// keyword-file species readers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../reset_all_state.hpp"
#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "keyword_case/record_reader.hpp"
#include "output/json/json_variables.hpp"
#include "species/characterization.hpp"
#include "species/spc_keyword_readers.hpp"
#include "species/spc_setup.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"

namespace fimres {
namespace {

// One block of 1 m3, `species` tracers in water, a step of 1 s, imb sized
// for nnoc = 2 (three entries) as the compositional model leaves it.
void set_up(int species) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& spc = spc_variables;
  auto& nc = numerical_control;
  cmp.n_phases = 4;
  cmp.numfluidphases = 3;
  cmp.nnoc = 2;
  cmp.imb.allocate(3);
  // A mark no expected balance can equal: an entry the routine fails to write keeps 7 and fails
  // the test.
  cmp.imb = 7.0;
  sha.nf = 1;
  sha.nb = 1;
  sha.nwells = 1;
  // With a step of 1 s and a block of 1 m3, rates and amounts per volume are numerically the
  // amounts over the step, so the cases can be written without factors.
  sha.dt = 1.0;
  sha.idv.allocate(1);
  sha.idv(1) = 1;
  sha.vb.allocate(1);
  sha.vb = 1.0;
  spc.active_spc = 1;
  nc.n_spc = species;
  spc.x_spc_name.allocate(species);
  spc.ref_phase.allocate(species);
  spc.spc_condition.allocate(species, 4);
  nc.sequentialspecie.allocate(species);
  characterization::state.spc_props.allocate(species);
  for (int s = 1; s <= species; ++s) {
    spc.x_spc_name(s) = "TRACER";
    spc.ref_phase(s) = 3;
    characterization::state.spc_props(s).p = characterization::make_specie("TRACER");
  }
  // Called last because it works from the counts and names set above. The tests write to the
  // concentration and well arrays right after it without allocating them.
  spc_dim_variables();
}

// The amount stored changes by new_amount - old_amount, called acc below; well is the net amount
// brought in over the step, positive into the block.
struct BalanceCase {
  const char* what;
  double old_amount, new_amount, well;  // amounts over the step
  double expected;
};

TEST(SpcMaterialBalance, ErrorOfEachBranch) {
  // Third case: acc = 1 and net = 1.0005 differ by 0.0005. The general rule would give 0.00049975,
  // which the tolerance of 1e-12 tells apart, so the branch is really tested. Fourth case: |1 -
  // 3/2| = 0.5. Fifth: acc = -1 and net = 1 give |1 + 1| = 2.
  const BalanceCase cases[] = {
      {"nothing anywhere", 0.0, 0.0, 0.0, 0.0},
      {"a change without sources: the relative change", 2.0, 1.0, 0.0, 0.5},
      {"balanced to within 0.001: the absolute difference", 0.0, 1.0, 1.0005, 0.0005},
      {"the general rule |1 - acc/net|", 0.0, 3.0, 2.0, 0.5},
      {"acc = -net", 2.0, 1.0, 1.0, 2.0},
  };
  for (const BalanceCase& c : cases) {
    set_up(1);
    auto& spc = spc_variables;
    // The indices are species, phase (3 is water), block and a last index of 1. The other phases
    // are left alone, so water alone makes up the balance.
    spc.x_spc_n(1, 3, 1, 1) = c.old_amount;
    spc.x_spc_k(1, 3, 1, 1) = c.new_amount;
    spc.q_spc_well_k(1, 3, 1, 1) = c.well;
    spc_material_balance();
    EXPECT_NEAR(cmp_variables.imb(1), c.expected, 1e-12) << c.what;
    // This entry held 7 before the call. With a single species the routine must still clear the
    // rest, or old component errors would pass for species errors.
    EXPECT_EQ(cmp_variables.imb(2), 0.0) << c.what;
  }
}

TEST(SpcMaterialBalance, MoreSpeciesThanComponentsFitInImb) {
  set_up(6);
  // Each species gains 1 while 1 + 0.1 s comes in. The gap is at least 0.1, well beyond 0.001, so
  // the general rule applies to all six: species 5 gives |1 - 1/1.5| = 0.333.
  for (int s = 1; s <= 6; ++s) {
    spc_variables.x_spc_k(s, 3, 1, 1) = 1.0;
    spc_variables.q_spc_well_k(s, 3, 1, 1) = 1.0 + 0.1 * s;
  }
  spc_material_balance();
  // The array starts with three entries and has to be enlarged for six species. This must stop the
  // test, since the loop below would otherwise read past its end.
  ASSERT_GE(cmp_variables.imb.size(1), 6);
  for (int s = 1; s <= 6; ++s) {
    EXPECT_NEAR(cmp_variables.imb(s), std::abs(1.0 - 1.0 / (1.0 + 0.1 * s)), 1e-12) << s;
  }
}

// A radial grid of 3 rings (radii 1, 2, 4 m) in one sector and 2 layers;
// a species of molar mass 0.5 kg/mol in water; So = Sw = 0.5, porosity 0.2.
// The liquid concentration is then E = 0.5 x / (1.0 · 0.2) · 1000 = 2500 x.
TEST(SpcJsonResults, FieldArraysAndEmulsionFrontOfARadialGrid) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& spc = spc_variables;
  sha.meshtype = "RADIAL";
  sha.lengconv = 1.0;
  // The counts include a border cell on both sides: 5 for three rings, 3 for one sector and 4 for
  // two layers. The real cells are therefore i = 2 to 4, j = 2 and k = 2 to 3.
  sha.ni = 5;
  sha.nj = 3;
  sha.nk = 4;
  sha.nf = sha.ni * sha.nj * sha.nk;
  sha.idm.allocate(sha.ni, sha.nj, sha.nk);
  // Numbers all 60 cells, borders included, with i running fastest; the first real cell (2, 2, 2)
  // gets 2 + 5 + 15 = 22.
  for (int k = 1; k <= sha.nk; ++k)
    for (int j = 1; j <= sha.nj; ++j)
      for (int i = 1; i <= sha.ni; ++i) sha.idm(i, j, k) = i + sha.ni * (j - 1) + sha.ni * sha.nj * (k - 1);
  sha.r.allocate(sha.nf);
  const double radius[] = {1.0, 2.0, 4.0};
  cmp.n_phases = 4;
  cmp.numfluidphases = 3;
  cmp.ph_name.allocate(4);
  const char* names[] = {"OIL", "GAS", "WAT", "ROCK"};
  for (int p = 1; p <= 4; ++p) cmp.ph_name(p) = names[p - 1];
  cmp.saturation_k.allocate(3, sha.nf);
  cmp.phase_mol_den_k.allocate(4, sha.nf);
  bom_variables.fik.allocate(sha.nf);
  numerical_control.n_spc = 1;
  spc.active_spc = 1;
  spc.x_spc_name.allocate(1);
  spc.x_spc_name(1) = "TRACER";
  spc.spcnoutr.allocate(1);
  spc.spcnoutr(1) = 1;
  spc.spcoutres.allocate(1, 1);
  // The species name goes between the letter and the phase of this keyword, which gives the member
  // "XTRACERWAT" looked up below.
  spc.spcoutres(1, 1) = "XWAT";
  spc.emulsion_threshold = 1000.0;
  characterization::state.spc_props.allocate(1);
  characterization::state.spc_props(1).p = characterization::make_specie("TRACER");
  characterization::state.spc_props(1).p->molecular_weight = 0.5;
  spc.x_spc_k.allocate(1, 4, sha.nf, 1);
  // With E = 2500 x the threshold of 1000 lies at x = 0.4. Layer 1 passes it between the second
  // and third ring, while layer 2 stays at 500.
  const double water[2][3] = {{0.8, 0.6, 0.2}, {0.2, 0.2, 0.2}};  // per layer and ring
  for (int k = 2; k <= 3; ++k) {
    for (int i = 2; i <= 4; ++i) {
      const int c = sha.idm(i, 2, k);
      sha.r(c) = radius[i - 2];
      cmp.saturation_k(1, c) = 0.5;
      cmp.saturation_k(3, c) = 0.5;
      bom_variables.fik(c) = 0.2;
      spc.x_spc_k(1, 3, c, 1) = water[k - 2][i - 2];
    }
  }
  JsonNode level = JsonNode::object();
  // The results go into a node owned by this test and only pointed to by the global state, so it
  // has to be set before the call and cleared before the test ends.
  json_variables.time_level = &level;
  json_variables.emulsion_json = JsonNode::array();
  spc_json_add_reservoir();

  ASSERT_TRUE(level.contains("XTRACERWAT"));
  // Three rings times two layers: the border cells are left out. The first value is 0.8 · 5000 =
  // 4000, twice the 2000 of the front calculation, because it is divided by the water volume alone
  // and not by that of both liquids.
  ASSERT_EQ(level["XTRACERWAT"].size(), 6u);
  // Mass per water volume times 1000: x / (0.5 · 0.2) · 0.5 · 1000.
  EXPECT_NEAR(level["XTRACERWAT"][0].get<double>(), 0.8 * 5000.0, 1e-9);
  ASSERT_EQ(json_variables.emulsion_json.size(), 1u);
  const JsonNode& front = json_variables.emulsion_json[0]["1"]["EMULSION"];
  // One radius per layer. In layer 1 the crossing lies at the fraction -500 / -1000 = 0.5 of the 2
  // m between the rings, so the front is at 3 m.
  ASSERT_EQ(front.size(), 2u);
  // Layer 1: E = 2000, 1500, 500 crosses 1000 between 2 m and 4 m, halfway.
  EXPECT_NEAR(front[0].get<double>(), 2.0 + (1000.0 - 1500.0) / (500.0 - 1500.0) * 2.0, 1e-12);
  EXPECT_EQ(front[1].get<double>(), 0.0);  // layer 2 is below the threshold throughout
  // level is about to go out of scope, and the global pointer would otherwise refer to a dead
  // object in later tests.
  json_variables.time_level = nullptr;
}

TEST(SpcKeywordReaders, ConditionsAndWellValues) {
  test_support::reset_all_state();
  keyword::RecordReader in("Data/Input/Solver.dat",
                           "NUMSPE 2\n"
                           "NAMES\n"
                           "TRACER\n"
                           "POLYMER\n"
                           "CONDITIONS\n"
                           "OIL GAS WAT ROCK SPECIE\n"
                           "NEQ EQ 0.0 0.0 S1\n"
                           "EQ NEQ 0.0 0.0 S2\n"
                           "WELL 1\n"
                           "QWAT 5.0\n"
                           "CONC 6.0\n"
                           "WELL 2\n"
                           "CONC 7.0\n"
                           "QWAT 8.0\n"
                           "END\n");
  testing::internal::CaptureStdout();
  // Both readers take their records from the same reader object, so the order of the calls follows
  // that of the text: the configuration first, then the wells.
  spc_read_config(in);
  spc_read_well(in);
  testing::internal::GetCapturedStdout();
  const auto& spc = spc_variables;
  ASSERT_EQ(numerical_control.n_spc, 2);
  // NEQ is stored as 1, EQ as 2 and a number 0.0 as 0, with one row per species and the columns in
  // the order of the heading. The two rows swap the words, so exchanged rows or columns would
  // show.
  const int rows[2][4] = {{1, 2, 0, 0}, {2, 1, 0, 0}};
  for (int s = 1; s <= 2; ++s) {
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(spc.spc_condition(s, j), rows[s - 1][j - 1]) << s << j;
  }
  // Two wells with two lines each make four values in a single list, the last being the 8.0 of the
  // second well.
  ASSERT_EQ(spc.spc_vlxs.size(1), 4);
  EXPECT_EQ(spc.spc_vlxs(4), 8.0);
  EXPECT_EQ(spc.inj_type(1), 1);
  EXPECT_EQ(spc.inj_type(2), 0);

  test_support::reset_all_state();
  keyword::RecordReader bad("Data/Input/Solver.dat",
                            "NUMSPE 1\nNAMES\nTRACER\nCONDITIONS\nA B C D E\nNEQ XX 0.0 0.0 S1\n");
  // EXPECT_THROW catches the exception, so the call that ends the capture is still reached and
  // later tests print normally.
  testing::internal::CaptureStdout();
  EXPECT_THROW(spc_read_config(bad), keyword::ReadError);
  testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace fimres
