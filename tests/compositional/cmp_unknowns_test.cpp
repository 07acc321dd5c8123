// Compositional unknowns in the Newton vector: packing blocks and the
// bottom-hole pressures of rate-controlled wells (at the rows the main
// Jacobian gives those wells), unpacking with negative amounts clipped, the
// unknowns of other models left alone, and the working values of the cell
// under evaluation loaded by residual mode.
#include "compositional/cmp_unknowns.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "cmp_grid_case.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres {
namespace {

using cmp_grid_case::CurrentWell;

constexpr int nnoc = 2;  // components 1, 2 and water 3: 4 compositional unknowns per block

// A 3 x 2 x 1 grid with neq unknowns per block and one producer per mode,
// well w perforating active block w, installed in the main Jacobian.
void set_up(int neq, const std::vector<const char*>& modes) {
  cmp_grid_case::make_cmp_grid({{"CART", 3, 2, 1, {}, {}}, 10.0, 10.0, 5.0, nnoc});
  const auto& sha = sha_variables;
  std::vector<CurrentWell> wells;
  for (std::size_t w = 0; w < modes.size(); ++w) {
    wells.push_back({"PRODUCER", modes[w], sha.idv(static_cast<int>(w) + 1)});
  }
  cmp_grid_case::set_current_wells(wells);
  fdjr_type::fdjr_init(neq, sha.idv, sha.le, sha.lw, sha.ln, sha.ls, sha.lt, sha.lb, "CMP");
  fdjr_type::fdjr_well(sha.nw, sha.typew, sha.wsop, sha.nbpw, sha.idbw);
}

// Distinct values per cell and component, so a value in the wrong slot shows.
double stored_pressure(int c) {
  return 100.0 + c;
}
double stored_amount(int i, int c) {
  return 1000.0 * i + c;
}
double stored_pwf(int w) {
  return 200.0 + w;
}

void fill_iterate() {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  for (int c = 1; c <= sha.nf; ++c) {
    cmp.press_phase_k(1, c) = stored_pressure(c);
    for (int i = 1; i <= nnoc + 1; ++i) cmp.mol_i_k(i, c) = stored_amount(i, c);
  }
  for (int w = 1; w <= sha.nw; ++w) cmp.pwfk(w) = stored_pwf(w);
}

struct LayoutCase {
  const char* name;
  int neq;  // unknowns per block of the main system
  std::vector<const char*> modes;
  int rate_wells;  // wells that own an unknown
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

const LayoutCase layout_cases[] = {
    {"no_wells", nnoc + 2, {}, 0},
    {"pressure_and_shut_wells_own_nothing", nnoc + 2, {"BHFP", "SHUT"}, 0},
    {"mixed_modes_in_well_order", nnoc + 2, {"BHFP", "QOSC", "SHUT", "QGSC"}, 2},
    {"other_models_unknowns_between", nnoc + 4, {"QTRC", "BHFP", "QWSC"}, 2},
};

class CmpUnknownsLayout : public testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override {
    const LayoutCase& lc = GetParam();
    set_up(lc.neq, lc.modes);
    fill_iterate();
  }
};

TEST_P(CmpUnknownsLayout, PackedBlocksThenRateWells) {
  const LayoutCase& lc = GetParam();
  const auto& sha = sha_variables;
  auto& jac = fdjr_type::state.mymain;
  const int neq = lc.neq;
  // Unknowns of the other models (thermal, species) are theirs to set.
  for (int k = 1; k <= jac.n; ++k) jac.yk(k) = -7.0;

  cmp_define_variables();

  ASSERT_EQ(jac.n, sha.nb * neq + lc.rate_wells);
  ASSERT_EQ(static_cast<int>(jac.yk.size()), jac.n);
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const int first = (b - 1) * neq + 1;
    EXPECT_EQ(jac.yk(first), stored_pressure(c)) << "block " << b;
    for (int i = 1; i <= nnoc + 1; ++i) {
      EXPECT_EQ(jac.yk(first + i), stored_amount(i, c)) << "block " << b << " component " << i;
    }
    for (int k = first + nnoc + 2; k <= b * neq; ++k) EXPECT_EQ(jac.yk(k), -7.0) << "row " << k;
  }
  int position = sha.nb * neq;
  for (int w = 1; w <= sha.nw; ++w) {
    if (jac.nuw(w) == 0) {
      EXPECT_FALSE(cmp_well_has_unknown(w)) << "well " << w;
      continue;
    }
    ++position;
    EXPECT_TRUE(cmp_well_has_unknown(w)) << "well " << w;
    EXPECT_EQ(jac.wfirst(w), position) << "well " << w;
    EXPECT_EQ(jac.yk(position), stored_pwf(w)) << "well " << w;
  }
  EXPECT_EQ(position, jac.n);
}

TEST_P(CmpUnknownsLayout, UnpackedFromTheSameRows) {
  const LayoutCase& lc = GetParam();
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  auto& jac = fdjr_type::state.mymain;
  const int neq = lc.neq;
  for (int k = 1; k <= jac.n; ++k) jac.yk(k) = 0.5 * k;

  cmp_update_variables();

  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const int first = (b - 1) * neq + 1;
    EXPECT_EQ(cmp.press_phase_k(1, c), 0.5 * first);
    for (int i = 1; i <= nnoc + 1; ++i) EXPECT_EQ(cmp.mol_i_k(i, c), 0.5 * (first + i));
  }
  int position = sha.nb * neq;
  for (int w = 1; w <= sha.nw; ++w) {
    if (cmp_well_has_unknown(w)) {
      EXPECT_EQ(cmp.pwfk(w), 0.5 * ++position) << "well " << w;
    } else {
      EXPECT_EQ(cmp.pwfk(w), stored_pwf(w)) << "well " << w << " owns no unknown";
    }
  }
  for (int k = 1; k <= jac.n; ++k) EXPECT_EQ(jac.yk(k), 0.5 * k) << "row " << k;
}

INSTANTIATE_TEST_SUITE_P(Layouts, CmpUnknownsLayout, testing::ValuesIn(layout_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A Newton update that drives an amount below zero leaves 1e-20 in both the
// vector and the state; an amount of exactly 0, and a negative pressure, stay.
TEST(CmpUnknownsUpdate, NegativeAmountsClipped) {
  set_up(nnoc + 2, {"QOSC"});
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  auto& jac = fdjr_type::state.mymain;
  const int c = sha.idv(2);
  const int first = nnoc + 2 + 1;  // block 2
  jac.yk(first) = -3.0;            // bar
  jac.yk(first + 1) = -1e-3;       // mol/m3
  jac.yk(first + 2) = 0.0;
  jac.yk(first + 3) = 42.0;
  jac.yk(jac.n) = 150.0;  // the well's bottom-hole pressure, bar

  cmp_update_variables();

  EXPECT_EQ(cmp.press_phase_k(1, c), -3.0);
  EXPECT_EQ(jac.yk(first + 1), 1e-20);
  EXPECT_EQ(cmp.mol_i_k(1, c), 1e-20);
  EXPECT_EQ(jac.yk(first + 2), 0.0);
  EXPECT_EQ(cmp.mol_i_k(2, c), 0.0);
  EXPECT_EQ(cmp.mol_i_k(3, c), 42.0);
  EXPECT_EQ(cmp.pwfk(1), 150.0);
}

// ---------------------------------------------------------------------------
// Working values by residual mode

struct SelectionCase {
  const char* name;
  char mode;
  const char* wsop;  // mode of the well perforating the cell
  bool perforated;   // the evaluation names the well
  bool cell_from_x;  // pressure and amounts from x (else the stored iterate)
  enum { kept, stored, handed } pwf;
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
  *os << c.name;
}

const SelectionCase selection_cases[] = {
    {"residual_at_the_iterate", 'N', "QOSC", true, false, SelectionCase::stored},
    {"residual_unperforated_keeps_pwf", 'N', "QOSC", false, false, SelectionCase::kept},
    {"block_unknown_perturbed", 'R', "QOSC", true, true, SelectionCase::stored},
    {"block_unknown_unperforated", 'R', "QOSC", false, true, SelectionCase::kept},
    {"well_unknown_perturbed", 'W', "QGSC", true, false, SelectionCase::handed},
    {"pressure_well_keeps_its_pressure", 'W', "BHFP", true, false, SelectionCase::stored},
    {"unknown_mode_loads_nothing", 'X', "QOSC", true, false, SelectionCase::kept},
};

class CmpUnknownsSelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(CmpUnknownsSelection, WorkingValuesByMode) {
  const SelectionCase& sc = GetParam();
  set_up(nnoc + 2, {sc.wsop});
  fill_iterate();
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  const int c = sha_variables.idv(1);  // perforated by well 1
  cmp.temperature_k(c) = 351.5;        // K
  // Leftovers of an earlier evaluation.
  cmp.pressure(1) = -1.0;
  cmp.mol_i = -1.0;
  cmp.temperature = -1.0;
  bom.pwf = -1.0;
  const std::vector<double> x = {77.0, 11.0, 12.0, 13.0};  // pressure, amounts or pwf first

  cmp_variable_selection(std::span<const double>(x), sc.perforated ? 1 : 0, c, sc.mode);

  if (sc.mode == 'X') {
    EXPECT_EQ(cmp.pressure(1), -1.0);
    EXPECT_EQ(cmp.mol_i(1), -1.0);
    EXPECT_EQ(cmp.temperature, -1.0);
  } else if (sc.cell_from_x) {
    EXPECT_EQ(cmp.pressure(1), 77.0);
    for (int i = 1; i <= nnoc + 1; ++i) EXPECT_EQ(cmp.mol_i(i), 10.0 + i);
    EXPECT_EQ(cmp.temperature, 351.5);
  } else {
    EXPECT_EQ(cmp.pressure(1), stored_pressure(c));
    for (int i = 1; i <= nnoc + 1; ++i) EXPECT_EQ(cmp.mol_i(i), stored_amount(i, c));
    EXPECT_EQ(cmp.temperature, 351.5);
  }
  switch (sc.pwf) {
    case SelectionCase::kept:
      EXPECT_EQ(bom.pwf, -1.0);
      break;
    case SelectionCase::stored:
      EXPECT_EQ(bom.pwf, stored_pwf(1));
      break;
    case SelectionCase::handed:
      EXPECT_EQ(bom.pwf, 77.0);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CmpUnknownsSelection, testing::ValuesIn(selection_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fimres
