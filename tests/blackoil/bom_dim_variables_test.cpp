// Black-oil state sizing: extents and zeros, empty arrays for empty sizes,
// the already-allocated stops, and which sizing a black-oil case gets.
#include "blackoil/bom_dim_variables.hpp"

#include <gtest/gtest.h>

#include <string>

#include "../grid/grid_case.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/model_setup.hpp"
#include "grid/grid_setup.hpp"

namespace fimres {
namespace {

// Resets the shared state before setting any size, because the sizing stops at an array that
// already exists. The face count is set by hand: the tests using this helper call the sizing
// directly, without the driver steps that run before it in a full set-up.
void set_sizes(int nf, int nwells) {
  grid_test::reset_state();
  sha_variables.nf = nf;
  sha_variables.nwells = nwells;
  cmp_variables.n_faces = 6;
}

// Compares exactly, so a NaN or a tiny residue also fails. An empty array passes, which is why
// callers check the size separately.
template <int R>
bool all_zero(const Array<double, R>& a) {
  for (const double v : a) {
    if (v != 0.0) return false;
  }
  return true;
}

TEST(BomSizing, EveryArrayZeroWithItsExtent) {
  set_sizes(60, 3);
  bom_dim_variables();
  const auto& bom = bom_variables;
  EXPECT_EQ(bom.neqbom, 3);
  EXPECT_FALSE(bom.repeat_dt);

  // Holds pointers rather than copies, so one table can cover arrays of two state modules, and the
  // name tells which entry failed. Extents differ by kind: 60 per cell, 6 per face, 3 per well.
  const struct {
    const char* name;
    const Array<double, 1>* array;
    std::size_t size;
  } arrays[] = {
      {"pon", &bom.pon, 60},
      {"sok", &bom.sok, 60},
      {"psatk", &bom.psatk, 60},
      {"hwn", &bom.hwn, 60},
      {"injk", &bom.injk, 60},
      {"fin", &bom.fin, 60},
      {"uwk", &bom.uwk, 60},
      {"hwk", &bom.hwk, 60},
      {"gw", &bom.gw, 60},
      {"krok", &bom.krok, 60},
      {"qw_n", &bom.qw_n, 60},
      {"qw_b", &bom.qw_b, 60},
      {"vw_n", &bom.vw_n, 60},
      {"vo_b", &bom.vo_b, 60},
      {"rv_face", &bom.rv_face, 6},
      {"gmw_face", &bom.gmw_face, 6},
      {"mw_face", &bom.mw_face, 6},
      {"gradp", &bom.gradp, 60},
      {"amn", &bom.amn, 60},
      {"qpw", &bom.qpw, 60},
      {"qosc", &bom.qosc, 3},
      {"qwac", &bom.qwac, 3},
      {"bhfp", &cmp_variables.bhfp, 3},
  };
  for (const auto& a : arrays) {
    EXPECT_EQ(a.array->size(), a.size) << a.name;
    EXPECT_TRUE(all_zero(*a.array)) << a.name;
  }
  // The general face flows are indexed (cell, face).
  for (const auto* flows : {&bom.qo_face, &bom.qg_face, &bom.qw_face}) {
    // Both extents are checked because a swapped (6, 60) array would have the same 360 entries.
    EXPECT_EQ(flows->size(1), 60);
    EXPECT_EQ(flows->size(2), 6);
    EXPECT_TRUE(all_zero(*flows));
  }
}

// With zero cells and wells the arrays must still count as allocated, so size 0 and "never sized"
// stay distinguishable. The face arrays keep their 6 entries, as their extent depends on neither
// count.
TEST(BomSizing, NoWellsAndNoCellsGiveEmptyArrays) {
  set_sizes(0, 0);
  bom_dim_variables();
  EXPECT_EQ(bom_variables.neqbom, 3);
  EXPECT_TRUE(bom_variables.pok.allocated());
  EXPECT_EQ(bom_variables.pok.size(), 0u);
  EXPECT_EQ(bom_variables.qo_face.size(), 0u);
  EXPECT_EQ(bom_variables.mo_face.size(), 6u);
  EXPECT_EQ(bom_variables.qosc.size(), 0u);
  EXPECT_EQ(cmp_variables.bhfp.size(), 0u);
}

// The compositional sizing creates the shared rock and well arrays; only one
// of the two sizings may run.
struct TwiceCase {
  const char* name;
  // Sizing that runs first and must succeed; the black-oil sizing then follows it.
  void (*first)();
  // Array the second sizing is expected to name in its stop message.
  const char* array;
};

class BomSizingTwice : public testing::TestWithParam<TwiceCase> {};

TEST_P(BomSizingTwice, StopsAtTheFirstArrayThatExists) {
  const TwiceCase& c = GetParam();
  set_sizes(20, 1);
  // The compositional sizing needs these counts; the case that runs the black-oil sizing twice
  // does not depend on them.
  cmp_variables.nnoc = 2;
  cmp_variables.numfluidphases = 3;
  cmp_variables.n_phases = 4;
  c.first();
  // Capture starts after the first sizing, so the text compared below comes from the second one
  // alone.
  testing::internal::CaptureStdout();
  try {
    bom_dim_variables();
    // Ends the capture before FAIL, which returns from the test at once and would otherwise leave
    // stdout redirected for later tests.
    testing::internal::GetCapturedStdout();
    FAIL() << "the black-oil sizing went through";
  } catch (const RunStopped& stop) {
    EXPECT_NE(stop.code(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Attempting to allocate already allocated variable '" + std::string(c.array) + "'\n");
  }
}

// The second case names "fin" and not "pon": the compositional sizing leaves "pon" uncreated, so
// the black-oil sizing gets past it and stops at the first array both create.
INSTANTIATE_TEST_SUITE_P(Table, BomSizingTwice,
                         testing::Values(TwiceCase{"AfterItself", bom_dim_variables, "pon"},
                                         TwiceCase{"AfterCompositional", cmp_dim_variables, "fin"}),
                         [](const testing::TestParamInfo<TwiceCase>& info) {
                           return info.param.name;
                         });

// A black-oil case is sized for the route the driver names: the
// pseudo-compositional state (fresh runs and files written on that route) or
// the black-oil equations (files written by them). A compositional case
// ignores the choice.
struct RouteCase {
  const char* name;
  const char* flowmodel;
  BlackOilSizing sizing;
  // Zero here or in neqcmp means that sizing did not run.
  int neqbom;
  int neqcmp;
  bool black_oil_state;      // pok exists
  bool compositional_state;  // mol_i_k exists
};

class BomRouteSizing : public testing::TestWithParam<RouteCase> {};

TEST_P(BomRouteSizing, ExactlyOneSizingCreatesTheSharedArrays) {
  const RouteCase& c = GetParam();
  grid_test::make_grid({"CART", 2, 1, 1, {}, {}});
  auto& sha = sha_variables;
  sha.flowmodel = fixed_text(c.flowmodel, 20);
  sha.nwells = 2;
  auto& cmp = cmp_variables;
  cmp.nnoc = keyword_is(c.flowmodel, "CMP") ? 3 : 0;
  cmp.numfluidphases = 3;
  cmp.n_phases = 4;

  // The grid dimensions come first, since the state arrays are sized from them.
  dim_variables();
  size_model_state(c.sizing);

  EXPECT_EQ(bom_variables.neqbom, c.neqbom);
  EXPECT_EQ(cmp.neqcmp, c.neqcmp);
  EXPECT_EQ(bom_variables.pok.allocated(), c.black_oil_state);
  EXPECT_EQ(cmp.mol_i_k.allocated(), c.compositional_state);
  // These arrays must have one entry per cell on every route, whichever sizing created them.
  EXPECT_EQ(bom_variables.fin.size(), static_cast<std::size_t>(sha.nf));
  EXPECT_EQ(bom_variables.kxk.size(), static_cast<std::size_t>(sha.nf));
  EXPECT_EQ(cmp.bhfp.size(), 2u);
  EXPECT_EQ(cmp.n_faces, 6);
  // Without the energy balance the porosity correlations get zero thermal terms.
  EXPECT_EQ(htm_variables.neqhtm, 0);
  // ASSERT rather than EXPECT, because the reads of entry 1 below need the entry to exist.
  ASSERT_EQ(htm_variables.bpt.size(), 1u);
  ASSERT_EQ(htm_variables.trp.size(), 1u);
  EXPECT_EQ(htm_variables.bpt(1), 0.0);
  EXPECT_EQ(htm_variables.trp(1), 0.0);
}

// The last case asks for the black-oil equations yet expects the compositional state, which shows
// that the choice is ignored there.
INSTANTIATE_TEST_SUITE_P(
    Table, BomRouteSizing,
    testing::Values(
        RouteCase{"BlackOilFresh", "BOM", BlackOilSizing::pseudo_compositional, 0, 4, false, true},
        RouteCase{"BlackOilResumedFromBlackOilFile", "BOM", BlackOilSizing::black_oil_equations, 3,
                  0, true, false},
        RouteCase{"Compositional", "CMP", BlackOilSizing::black_oil_equations, 0, 5, false, true}),
    [](const testing::TestParamInfo<RouteCase>& info) { return info.param.name; });

}  // namespace
}  // namespace fimres
