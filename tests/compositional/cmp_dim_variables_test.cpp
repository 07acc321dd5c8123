// Compositional state: the sizing (extents, zeros, constants, the optional
// flash store), the time-level copy, the one-time rule, and the black-oil
// case sized on the pseudo-compositional route.
#include "compositional/cmp_dim_variables.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../grid/grid_case.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/pcmp_dim_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/model_setup.hpp"
#include "grid/grid_setup.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

// The cell count goes straight into sha_variables without a grid being built, so the sizing tests
// depend on this number alone and not on how a grid numbers its cells.
constexpr int nf = 45;  // a 3 x 3 x 5 padded grid
constexpr int nwells = 2;

// Four hydrocarbons and water, oil/gas/water plus rock.
void set_sizes(bool saveflashdata = false, int includewater = 0) {
  // Has to come before the counts are set: the tests share global state, and cmp_dim_variables
  // stops the run when an array is already allocated, so leftovers from an earlier test would end
  // this one.
  grid_test::reset_state();
  sha_variables.nf = nf;
  sha_variables.nwells = nwells;
  auto& cmp = cmp_variables;
  // Water is not counted here, so component extents are nnoc + 1 = 5. Likewise n_phases is the
  // three fluid phases plus rock.
  cmp.nnoc = 4;
  cmp.numfluidphases = 3;
  cmp.n_phases = 4;
  cmp.n_faces = 6;
  cmp.saveflashdata = saveflashdata;
  cmp.includewater = includewater;
}

// Compares exactly, so a NaN counts as nonzero. An empty array passes, which is why callers that
// care also check the extents.
template <typename T, int R>
bool all_zero(const Array<T, R>& a) {
  for (const T& v : a) {
    if (v != T{}) return false;
  }
  return true;
}

TEST(CmpSizing, ConstantsAndUnknownCount) {
  set_sizes();
  cmp_dim_variables();
  const auto& cmp = cmp_variables;
  // Two more than the hydrocarbon count: 4 + 2 = 6. The same relation gives 2 for nnoc = 0 and 4
  // for the two pseudo-components in the tests below.
  EXPECT_EQ(cmp.neqcmp, 6);
  // Single-precision values of 8.314472, 1.01325 and 288.7.
  EXPECT_EQ(cmp.rr, 8.314472198486328);
  // This is rr times 1e-5, a product that may round in its last digits, so it gets a tolerance of
  // a few units in the last place. The other constants are widened single-precision values and
  // must match exactly.
  EXPECT_DOUBLE_EQ(cmp.r_un, 8.31447219848633e-05);
  EXPECT_EQ(cmp.p_sc, 1.0132499933242798);
  EXPECT_EQ(cmp.t_sc, 288.70001220703125);
}

// Extents by group: components w = nnoc + 1 = 5, fluid phases 3, all phases
// 4, faces 6, cells nf, wells of the schedule 2. Every array starts at zero.
TEST(CmpSizing, EveryArrayHasItsExtentsAndHoldsZeros) {
  set_sizes();
  cmp_dim_variables();
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;

  struct Shape {
    const char* name;
    std::vector<int> extents;
    std::vector<int> actual;
    bool zero;
  };
  // Reads as many dimensions as the expectation lists, counting from 1. The zero check runs here
  // too, so a Shape holds plain results and no reference to the array.
  auto shape = [](const char* name, const auto& a, std::vector<int> extents) {
    std::vector<int> actual;
    for (int d = 1; d <= static_cast<int>(extents.size()); ++d) actual.push_back(a.size(d));
    return Shape{name, std::move(extents), std::move(actual), all_zero(a)};
  };
  const std::vector<Shape> shapes = {
      shape("mol_i_k", cmp.mol_i_k, {5, nf}),
      shape("press_phase_n", cmp.press_phase_n, {3, nf}),
      shape("temperature_k", cmp.temperature_k, {nf}),
      shape("phase_mol_den_k", cmp.phase_mol_den_k, {4, nf}),
      shape("phase_mol_n", cmp.phase_mol_n, {4, nf}),
      shape("mol_frac_n", cmp.mol_frac_n, {5, 3, nf}),
      shape("phase_density_k", cmp.phase_density_k, {3, nf}),
      shape("fvfinv", cmp.fvfinv, {3, nf}),
      shape("sat_pressure", cmp.sat_pressure, {nf}),
      shape("molar_fractions_perf_k", cmp.molar_fractions_perf_k, {5, 3, nf}),
      shape("gen_comp_rate_k", cmp.gen_comp_rate_k, {5, nf}),
      shape("ph_vflow_face_k", cmp.ph_vflow_face_k, {3, 6, nf}),
      shape("cmp_velocity", cmp.cmp_velocity, {3, 6, nf}),
      shape("mean_velocity", cmp.mean_velocity, {3, nf}),
      shape("fin", bom.fin, {nf}),
      shape("krok", bom.krok, {nf}),
      shape("hwk", bom.hwk, {nf}),
      shape("temp_shearrate", sha_variables.temp_shearrate, {nf}),
      shape("mol_i_insitu_0", cmp.mol_i_insitu_0, {5}),
      shape("phase_vol_insitusc_k", cmp.phase_vol_insitusc_k, {3}),
      shape("imb", cmp.imb, {5}),
      shape("bhfp", cmp.bhfp, {nwells}),
      shape("cm_well_ac", cmp.cm_well_ac, {nwells, 5}),
      shape("stream_comp", cmp.stream_comp, {nwells, 5, 3}),
      shape("ph_massden_sc", cmp.ph_massden_sc, {nwells, 3}),
      shape("z_comp", cmp.z_comp, {5}),
      shape("molar_fractions", cmp.molar_fractions, {5, 3}),
      shape("phase_molden_sc", cmp.phase_molden_sc, {4}),
      shape("phase_enthalpy", htm_variables.phase_enthalpy, {3}),
      shape("capillarypressures", cmp.capillarypressures, {2}),
      shape("phase_mol_den", cmp.phase_mol_den, {4}),
      shape("gen_comp_rate", cmp.gen_comp_rate, {5}),
      shape("molfrac_face", cmp.molfrac_face, {5, 3, 6}),
      shape("ph_flow_face", cmp.ph_flow_face, {4, 6}),
  };
  // Non-fatal checks labelled with the array name, so one run reports every array that is wrong.
  for (const Shape& s : shapes) {
    EXPECT_EQ(s.actual, s.extents) << s.name;
    EXPECT_TRUE(s.zero) << s.name;
  }
  // The black-oil model's own arrays are not created on this route.
  EXPECT_FALSE(bom.pok.allocated());
  EXPECT_FALSE(bom.qo_face.allocated());
}

struct FlashStoreCase {
  const char* name;
  bool saveflashdata;
  int includewater;
  // When the store exists this is nnoc + includewater: 4 + 0 = 4 rows without water in the flash,
  // 4 + 1 = 5 with it.
  int kvalue_rows;  // 0: the store does not exist
};

class CmpFlashStore : public testing::TestWithParam<FlashStoreCase> {};

TEST_P(CmpFlashStore, ExistsOnlyWhenFlashesAreSaved) {
  const FlashStoreCase& c = GetParam();
  set_sizes(c.saveflashdata, c.includewater);
  cmp_dim_variables();
  const auto& cmp = cmp_variables;
  const bool exists = c.kvalue_rows > 0;
  EXPECT_EQ(cmp.kvalue1_k.allocated(), exists);
  EXPECT_EQ(cmp.numberofphases_n.allocated(), exists);
  EXPECT_EQ(cmp.phase_fraction_k.allocated(), exists);
  // The extents below mean something only for an allocated store, so the unsaved case ends here.
  if (!exists) return;
  EXPECT_EQ(cmp.kvalue1_k.size(1), c.kvalue_rows);
  EXPECT_EQ(cmp.kvalue2_k.size(1), c.kvalue_rows);
  EXPECT_EQ(cmp.kvalue2_k.size(2), nf);
  EXPECT_EQ(cmp.numberofphases_k.size(), static_cast<std::size_t>(nf));
  // Two fractions per cell although there are three fluid phases, matching the two beta entries
  // that the flash warm start fills from this array.
  EXPECT_EQ(cmp.phase_fraction_k.size(1), 2);
  EXPECT_TRUE(all_zero(cmp.kvalue1_k));
  EXPECT_TRUE(all_zero(cmp.numberofphases_k));
}

INSTANTIATE_TEST_SUITE_P(Table, CmpFlashStore,
                         testing::Values(FlashStoreCase{"NotSaved", false, 0, 0},
                                         FlashStoreCase{"SavedWithoutWater", true, 0, 4},
                                         FlashStoreCase{"SavedWithWater", true, 1, 5}),
                         [](const testing::TestParamInfo<FlashStoreCase>& info) {
                           // The name becomes part of the test name, so it must be unique within
                           // the table and hold only letters, digits or underscores.
                           return info.param.name;
                         });

// Degenerate sizes give empty arrays, not an error.
TEST(CmpSizing, SizesBelowOneGiveEmptyArrays) {
  set_sizes();
  // These overrides must follow set_sizes, which would otherwise put the normal counts back, and
  // precede the sizing that reads them.
  sha_variables.nwells = 0;
  cmp_variables.nnoc = 0;
  cmp_variables.numfluidphases = 1;
  cmp_variables.n_phases = 1;
  cmp_dim_variables();
  const auto& cmp = cmp_variables;
  EXPECT_EQ(cmp.neqcmp, 2);
  // Allocated with no elements is a different state from never allocated, so both are checked. The
  // capillary pressures number one less than the fluid phases: 1 - 1 = 0.
  EXPECT_TRUE(cmp.bhfp.allocated());
  EXPECT_EQ(cmp.bhfp.size(), 0u);
  EXPECT_EQ(cmp.capillarypressures.size(), 0u);
  EXPECT_EQ(cmp.mol_i_k.size(1), 1);  // water alone
}

TEST(CmpSizing, SecondSizingStopsNamingAnExistingArray) {
  set_sizes();
  cmp_dim_variables();
  testing::internal::CaptureStdout();
  try {
    cmp_dim_variables();
    // Ends the capture before FAIL, which returns from the test at once and would leave stdout
    // redirected for the tests that follow.
    testing::internal::GetCapturedStdout();
    FAIL() << "a second sizing went through";
  } catch (const RunStopped& stop) {
    // The stop arrives as an exception carrying the exit code, which lets the test go on to read
    // the message. The array named is the first one the second sizing finds in place.
    EXPECT_NE(stop.code(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Attempting to allocate already allocated variable 'mol_i_k'\n");
  }
}

// Only the oil pressure, the moles and the temperature move to level n; the
// gas and water pressures and every property wait for the next step's
// level-n update.
TEST(CmpUpdateSolution, CopiesThePrimaryStateOnly) {
  set_sizes();
  cmp_dim_variables();
  auto& cmp = cmp_variables;
  for (int c = 1; c <= nf; ++c) {
    for (int p = 1; p <= 3; ++p) {
      cmp.press_phase_k(p, c) = 100.0 + 10 * p + c;
      // Negative markers at level n show whether a row was overwritten: phases 2 and 3 must still
      // hold -2 and -3 after the copy.
      cmp.press_phase_n(p, c) = -1.0 * p;
      cmp.saturation_k(p, c) = 0.3;
    }
    // With c at most 45 every value is unique, for example 2007 for component 2 in cell 7, so a
    // mixed-up index cannot pass unnoticed.
    for (int m = 1; m <= 5; ++m) cmp.mol_i_k(m, c) = 1000.0 * m + c;
    cmp.temperature_k(c) = 300.0 + c;
  }
  cmp_update_solution();
  for (int c = 1; c <= nf; ++c) {
    EXPECT_EQ(cmp.press_phase_n(1, c), cmp.press_phase_k(1, c));
    EXPECT_EQ(cmp.press_phase_n(2, c), -2.0);
    EXPECT_EQ(cmp.press_phase_n(3, c), -3.0);
    // Checked against the formula and not against mol_i_k, so a copy that altered its source would
    // fail as well.
    for (int m = 1; m <= 5; ++m) EXPECT_EQ(cmp.mol_i_n(m, c), 1000.0 * m + c);
    EXPECT_EQ(cmp.temperature_n(c), 300.0 + c);
  }
  EXPECT_TRUE(all_zero(cmp.saturation_n));
}

// A black-oil case: two pseudo-components and water, their molecular weights
// in every flow unit, the fluid at 350 K everywhere.
TEST(CmpPseudoCompositionalSizing, BlackOilCaseThroughTheGridSizing) {
  grid_test::make_grid({"CART", 2, 2, 3, {}, {{2, 2}, {3, 4}}});
  auto& sha = sha_variables;
  // The flow model, molecular weights and phase counts are inputs and must be in place before the
  // sizing calls. nnoc is left unset because the sizing itself has to produce the 2 checked below.
  sha.flowmodel = fixed_text("BOM", 20);
  sha.nwells = 1;
  sha.mw_oil = 0.2;    // kg/mol
  sha.mw_gas = 0.02;   // kg/mol
  sha.mw_wat = 0.018;  // kg/mol
  sha.mw_rock = 0.06;  // kg/mol
  auto& cmp = cmp_variables;
  cmp.numfluidphases = 3;
  cmp.n_phases = 4;
  // The initial-conditions reader creates the temperatures without values.
  cmp.ltemperature.allocate(sha.ni, sha.nj, sha.nk);

  dim_variables();
  size_model_state();

  EXPECT_EQ(cmp.nnoc, 2);
  EXPECT_EQ(cmp.neqcmp, 4);
  EXPECT_EQ(cmp.n_dom, 1);
  ASSERT_EQ(cmp.cm_name.size(), 3u);
  // Names are blank-padded to 14 characters, here 3 letters and 11 blanks, and the comparison
  // includes the blanks.
  EXPECT_EQ(cmp.cm_name(1), "OIL" + std::string(11, ' '));
  EXPECT_EQ(cmp.cm_name(2), "GAS" + std::string(11, ' '));
  EXPECT_EQ(cmp.cm_name(3), "WAT" + std::string(11, ' '));
  for (const double t : cmp.ltemperature) EXPECT_EQ(t, 350.0);
  ASSERT_EQ(cmp.mww.size(1), 2);
  // Four columns: the three components and then rock, whose weight is read back from column 4
  // below.
  ASSERT_EQ(cmp.mww.size(2), 4);
  for (int u = 1; u <= 2; ++u) {
    EXPECT_EQ(cmp.mww(u, 1), 0.2);
    EXPECT_EQ(cmp.mww(u, 2), 0.02);
    EXPECT_EQ(cmp.mww(u, 3), 0.018);
    EXPECT_EQ(cmp.mww(u, 4), 0.06);
  }
  // These tables have three columns, one per component, without the extra rock column of mww.
  for (const auto* a : {&cmp.wc, &cmp.pc, &cmp.tc, &cmp.vc, &cmp.vc_visc}) {
    EXPECT_EQ(a->size(1), 2);
    EXPECT_EQ(a->size(2), 3);
  }
  EXPECT_EQ(cmp.phase_mol_den_sc.size(1), 2);
  EXPECT_EQ(cmp.phase_mol_den_sc.size(2), 4);
  EXPECT_TRUE(all_zero(cmp.phase_mol_den_sc));
  // The whole compositional state exists with three components.
  EXPECT_EQ(cmp.mol_i_k.size(1), 3);
  EXPECT_EQ(cmp.mol_i_k.size(2), sha.nf);
  EXPECT_EQ(cmp.bhfp.size(), 1u);
  EXPECT_EQ(bom_variables.fin.size(), static_cast<std::size_t>(sha.nf));
  // Although the flow model is BOM, the black-oil equation count stays zero; the unknowns of this
  // route are counted in neqcmp.
  EXPECT_EQ(bom_variables.neqbom, 0);
}

}  // namespace
}  // namespace fimres
