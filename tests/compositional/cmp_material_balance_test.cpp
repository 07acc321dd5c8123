// Component material balance of a step: moles in place against the moles the
// perforations (and source terms) moved, reported absolutely for a small
// mismatch and relatively for a large one.
#include "compositional/cmp_material_balance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "cmp_grid_case.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"

namespace fimres {
namespace {

constexpr int nnoc = 2;     // components 1, 2 and water 3
constexpr double dt = 2.0;  // s

// The moles of one component over a step, spread over several blocks.
struct BalanceCase {
  const char* name;
  double mn, mk;     // mol in place at the old level and at the converged iterate
  double in;         // mol entering through perforations
  double out;        // mol leaving through perforations (<= 0)
  double generated;  // mol added (> 0) or removed (< 0) by a source term
  double imb;        // expected imbalance
};

void PrintTo(const BalanceCase& c, std::ostream* os) {
  *os << c.name;
}

const BalanceCase balance_cases[] = {
    {"closed_and_unchanged", 1000.0, 1000.0, 0.0, 0.0, 0.0, 0.0},
    {"closed_component_arising_from_nothing", 0.0, 7.0, 0.0, 0.0, 0.0, 7.0},
    {"closed_but_changed_relative_to_old_moles", 1000.0, 990.0, 0.0, 0.0, 0.0, 0.01},
    {"net_inflow_without_change_in_place", 1000.0, 1000.0, 8.0, -3.0, 0.0, 5.0 / 3.0},
    {"inflow_only_without_change_in_place", 1000.0, 1000.0, 5.0, 0.0, 0.0, 5.0},
    {"small_mismatch_in_moles", 1000.0, 1010.0, 12.0, -1.9995, 0.0, 0.0005},
    {"large_mismatch_relative", 1000.0, 1010.0, 25.0, -5.0, 0.0, 0.5},
    {"change_above_net_inflow_relative", 1000.0, 1030.0, 25.0, -5.0, 0.0, 0.5},
    // Moles in place grow by what the wells took out: |A / F| = 1, but the
    // relative miss (F - A) / F is 2, not a balance.
    {"change_of_the_wrong_sign_is_a_miss", 1000.0, 1010.0, 0.0, -10.0, 0.0, 2.0},
    {"production_with_growth_in_place", 1000.0, 1004.0, 0.0, -4.0, 0.0, 2.0},
    {"production_balanced", 1000.0, 996.0, 0.0, -4.0, 0.0, 0.0},
    {"source_term_counts_as_inflow", 1000.0, 1010.0, 4.0, 0.0, 6.0, 0.0},
    {"sink_term_counts_as_outflow", 1000.0, 994.0, 0.0, -2.0, -4.0, 0.0},
};

class CmpMaterialBalance : public testing::TestWithParam<BalanceCase> {};

// Component 2 carries the case, spread over blocks 1..4 (amounts in the
// first two, inflow in block 3, outflow in block 4, the source in block 5);
// components 1 and 3 stay closed and unchanged. A cell outside the active
// blocks carries large values that must not count.
TEST_P(CmpMaterialBalance, ImbalanceOfTheStep) {
  const BalanceCase& c = GetParam();
  cmp_grid_case::make_cmp_grid({{"CART", 3, 2, 1, {}, {}}, 10.0, 10.0, 5.0, nnoc});
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  sha.dt = dt;
  const int k = 2;
  for (int b = 1; b <= sha.nb; ++b) {
    const int cell = sha.idv(b);
    for (int i = 1; i <= nnoc + 1; ++i) {
      cmp.mol_i_n(i, cell) = 30.0;  // mol/m3
      cmp.mol_i_k(i, cell) = 30.0;
    }
    cmp.mol_i_n(k, cell) = 0.0;
    cmp.mol_i_k(k, cell) = 0.0;
  }
  auto vb = [&](int b) { return sha.vb(sha.idv(b)); };
  cmp.mol_i_n(k, sha.idv(1)) = 0.25 * c.mn / vb(1);
  cmp.mol_i_n(k, sha.idv(2)) = 0.75 * c.mn / vb(2);
  cmp.mol_i_k(k, sha.idv(1)) = 0.5 * c.mk / vb(1);
  cmp.mol_i_k(k, sha.idv(2)) = 0.5 * c.mk / vb(2);
  cmp.mol_comp_rate_k(k, sha.idv(3)) = c.in / dt;                   // mol/s
  cmp.mol_comp_rate_k(k, sha.idv(4)) = c.out / dt;                  // mol/s
  cmp.gen_comp_rate_k(k, sha.idv(5)) = c.generated / (vb(5) * dt);  // mol/(m3 s)
  int outside = 0;
  for (int cell = 1; cell <= sha.nf && outside == 0; ++cell) {
    bool active = false;
    for (int b = 1; b <= sha.nb; ++b) active = active || sha.idv(b) == cell;
    if (!active) outside = cell;
  }
  ASSERT_NE(outside, 0);
  for (int i = 1; i <= nnoc + 1; ++i) {
    cmp.mol_comp_rate_k(i, outside) = 1e3;
    cmp.mol_i_k(i, outside) = 1e3;
  }
  cmp.imb.fill(-1.0);

  cmp_material_balance();

  EXPECT_NEAR(cmp.imb(k), c.imb, 1e-9 * (1.0 + c.imb));
  EXPECT_EQ(cmp.imb(1), 0.0);
  EXPECT_EQ(cmp.imb(3), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CmpMaterialBalance, testing::ValuesIn(balance_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A field holding 1e12 mol of a component changes by a few 1e-5 mol in one
// step, exactly what the wells moved. The totals in place round at about
// 1e-4 mol, so their difference alone would report a mismatch of that size;
// the change taken cell by cell is exact and the balance closes.
TEST(CmpMaterialBalanceRounding, LargeAmountsInPlaceDoNotHideTheBalance) {
  cmp_grid_case::make_cmp_grid({{"CART", 2, 1, 1, {}, {}}, 10.0, 10.0, 5.0, nnoc});
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  sha.dt = dt;
  const int a = sha.idv(1), b = sha.idv(2);
  ASSERT_EQ(sha.vb(a), 500.0);  // m3
  ASSERT_EQ(sha.vb(b), 500.0);
  const double amount = 1e9;  // mol/m3: 5e11 mol in each cell
  const double step = std::nextafter(amount, 2.0 * amount) - amount;  // the smallest change
  cmp.mol_i_n(1, a) = amount;
  cmp.mol_i_k(1, a) = amount + 3.0 * step;
  cmp.mol_i_n(1, b) = amount + 7.0 * step;
  cmp.mol_i_k(1, b) = amount + 5.0 * step;
  const double change = 500.0 * step;  // mol, about 6e-5
  cmp.mol_comp_rate_k(1, a) = change / dt;
  cmp_material_balance();
  EXPECT_LT(cmp.imb(1), 1e-12 * change) << "mol";
}

}  // namespace
}  // namespace fimres
