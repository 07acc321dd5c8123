// The energy unknown: the thermal state's sizing, its slot in the main
// Newton vector right after the compositional unknowns of every block, and
// the round trip state -> vector -> working values -> state in both thermal
// formulations; any other formulation word leaves everything untouched.
#include "thermal/htm_unknowns.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/main_program.hpp"
#include "linear/fdjr_type.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

constexpr int nnoc = 2;
constexpr int neqcmp = nnoc + 2;
constexpr int nb = 3;  // active blocks in cells 2, 3, 4 of 5

// A compositional state of 3 active blocks, the thermal model on or off,
// sized and counted as the start-up does.
void size_state(bool thermal, const char* form) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  sha.flowmodel = fixed_text("CMP", 20);
  sha.model_form = fixed_text(form, 20);
  sha.nf = nb + 2;
  sha.nb = nb;
  sha.idv.allocate(nb);
  for (int b = 1; b <= nb; ++b) sha.idv(b) = b + 1;
  cmp.nnoc = nnoc;
  cmp.neqcmp = neqcmp;
  cmp.numfluidphases = 3;
  cmp.n_phases = 5;  // oil, gas, water, rock and one more non-fluid phase
  cmp.temperature_k.allocate(sha.nf);
  htm_variables.active_thermal = thermal ? 1 : 0;
  if (thermal) htm_dim_variables();
  equation_count();
  fdjr_type::state.mymain.neq = sha.neq;
  fdjr_type::state.mymain.yk.allocate(nb * sha.neq);
}

// Distinct values per cell: temperatures in K, enthalpies per bulk volume
// as moles x molar enthalpy (J/m3).
void fill_state() {
  for (int c = 1; c <= sha_variables.nf; ++c) {
    cmp_variables.temperature_k(c) = 300.0 + 10.0 * c;
    const double moles = 5000.0 + 100.0 * c;          // mol/m3 of bulk volume
    const double molar_enthalpy = 20000.0 + 3.0 * c;  // J/mol
    htm_variables.total_h_k(c) = moles * molar_enthalpy;
  }
}

int slot(int b) {
  return (b - 1) * sha_variables.neq + neqcmp + 1;
}

TEST(HtmUnknowns, WithoutTheThermalModelNoSlot) {
  size_state(false, "IST");
  EXPECT_EQ(sha_variables.neq, neqcmp);
  EXPECT_EQ(htm_variables.neqhtm, 0);
}

TEST(HtmUnknowns, SizingCreatesEveryArrayAtZero) {
  size_state(true, "ISTH");
  const auto& htm = htm_variables;
  EXPECT_EQ(htm.neqhtm, 1);
  EXPECT_EQ(sha_variables.neq, neqcmp + 1);
  EXPECT_EQ(htm.total_h_k.size(1), 5);
  EXPECT_EQ(htm.mol_ph_h_k.size(1), 3);
  EXPECT_EQ(htm.mol_ph_u_n.size(1), 5);  // incl. the non-fluid phases
  EXPECT_EQ(htm.ob_lossing_n.size(1), 5);
  EXPECT_EQ(htm.h_ph_face.size(2), 6);
  EXPECT_EQ(htm.mol_ph_u.size(1), 5);
  for (double v : htm.mol_ph_u_k) EXPECT_EQ(v, 0.0);
}

struct Formulation {
  const char* form;
  bool temperature;  // the unknown is temperature_k (else total_h_k)
};

class HtmUnknownRoundTrip : public ::testing::TestWithParam<Formulation> {};

TEST_P(HtmUnknownRoundTrip, StateToVectorToWorkingValuesAndBack) {
  const Formulation f = GetParam();
  size_state(true, f.form);
  fill_state();
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  auto& yk = fdjr_type::state.mymain.yk;
  const Array<double, 1>& unknown = f.temperature ? cmp.temperature_k : htm.total_h_k;
  const auto working = [&] { return f.temperature ? cmp.temperature : htm.total_h; };

  yk = -1.0;
  htm_define_variables();
  for (int b = 1; b <= nb; ++b) {
    EXPECT_EQ(yk(slot(b)), unknown(sha_variables.idv(b))) << "block " << b;
    // The compositional slots are not the thermal model's.
    for (int e = 1; e <= neqcmp; ++e) EXPECT_EQ(yk((b - 1) * sha_variables.neq + e), -1.0);
  }

  // 'N' and 'W' take the stored iterate; 'R' the block's unknown vector.
  htm_variable_selection({}, 0, 3, 'N');
  EXPECT_EQ(working(), unknown(3));
  htm_variable_selection({}, 1, 4, 'W');
  EXPECT_EQ(working(), unknown(4));
  std::vector<double> x(static_cast<std::size_t>(sha_variables.neq), 0.0);
  x[neqcmp] = 123.5;
  htm_variable_selection(x, 0, 3, 'R');
  EXPECT_EQ(working(), 123.5);
  htm_variable_selection(x, 0, 2, 'Z');  // no such mode: nothing loaded
  EXPECT_EQ(working(), 123.5);

  // A Newton step on the vector comes back into the state.
  for (int b = 1; b <= nb; ++b) yk(slot(b)) += 0.25 * b;
  const std::vector<double> before(unknown.begin(), unknown.end());
  htm_update_variables();
  for (int b = 1; b <= nb; ++b) {
    const int c = sha_variables.idv(b);
    EXPECT_EQ(unknown(c), before[static_cast<std::size_t>(c - 1)] + 0.25 * b);
  }
  EXPECT_EQ(unknown(1), before[0]);  // an inactive cell keeps its value
}

INSTANTIATE_TEST_SUITE_P(Formulations, HtmUnknownRoundTrip,
                         ::testing::Values(Formulation{"ISTH", true}, Formulation{"ISH", false}),
                         [](const auto& info) { return std::string(info.param.form); });

TEST(HtmUnknowns, OtherFormulationWordTouchesNothing) {
  size_state(true, "ISOTHERMAL");
  fill_state();
  auto& yk = fdjr_type::state.mymain.yk;
  yk = -1.0;
  cmp_variables.temperature = 1.0;
  htm_variables.total_h = 2.0;
  htm_define_variables();
  for (double v : yk) EXPECT_EQ(v, -1.0);
  std::vector<double> x(static_cast<std::size_t>(sha_variables.neq), 7.0);
  for (char mode : {'N', 'R', 'W'}) htm_variable_selection(x, 1, 3, mode);
  EXPECT_EQ(cmp_variables.temperature, 1.0);
  EXPECT_EQ(htm_variables.total_h, 2.0);
  yk = 9.0;
  htm_update_variables();
  EXPECT_EQ(cmp_variables.temperature_k(3), 330.0);
  EXPECT_EQ(htm_variables.total_h_k(3), 5300.0 * 20009.0);
}

}  // namespace
}  // namespace fimres
