// Numbering of the sequential systems: species systems in species order
// from 2 on, the foam system last; the registry holds as many as a case
// needs.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../reset_all_state.hpp"
#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "species/characterization.hpp"
#include "species/spc_residual.hpp"
#include "species/spc_setup.hpp"
#include "species/spc_variables.hpp"

namespace fimres {
namespace {

// A line of three blocks, mymain with one unknown per block, `n_spc`
// species of which those listed are sequential (two unknowns each).
void set_up(int n_spc, const std::vector<int>& sequential) {
  test_support::reset_all_state();
  Array<int, 1> idv(3), le(3), lw(3), none(3);
  none = 0;
  le = 0;
  lw = 0;
  for (int b = 1; b <= 3; ++b) idv(b) = b;
  le(1) = 2;
  le(2) = 3;
  lw(2) = 1;
  lw(3) = 2;
  fdjr_type::fdjr_init(1, idv, le, lw, none, none, none, none, "CMP");
  auto& nc = numerical_control;
  nc.n_spc = n_spc;
  nc.sequentialspecie.allocate(n_spc);
  nc.sequentialspecie = 0;
  nc.neqperspc.allocate(n_spc);
  nc.neqperspc = 2;
  nc.seqjacobians.allocate(n_spc);
  for (int s : sequential) nc.sequentialspecie(s) = 1;
}

TEST(SpcSequentialSystems, SpeciesTakeNumbersInOrderAndFoamTheNext) {
  set_up(4, {2, 4});
  spc_fdjr_init_seq();
  auto& nc = numerical_control;
  EXPECT_EQ(nc.jac, 4);
  EXPECT_EQ(nc.jacmaptospc(1), 0);
  EXPECT_EQ(nc.jacmaptospc(2), 2);
  EXPECT_EQ(nc.jacmaptospc(3), 4);
  const auto& registry = fdjr_type::state;
  ASSERT_EQ(registry.definedjacobians, 3);
  EXPECT_EQ(registry.sequentialjacobians[1].pjac, nc.seqjacobians(2).pjac);
  EXPECT_EQ(registry.sequentialjacobians[2].pjac, nc.seqjacobians(4).pjac);
  EXPECT_EQ(nc.seqjacobians(1).pjac, nullptr);
  EXPECT_EQ(nc.seqjacobians(2).pjac->n, 6);  // 3 blocks × 2 unknowns
  EXPECT_EQ(nc.seqjacobians(2).pjac->ijac, 2);

  foam_variables.neqfoam_2 = 1;
  foam_fdjr_init_seq();
  EXPECT_EQ(nc.jacmaptospc(4), nc.n_spc + 1);
  EXPECT_EQ(nc.jac, 5);
  ASSERT_EQ(registry.definedjacobians, 4);
  EXPECT_EQ(registry.sequentialjacobians[3].pjac, foam_variables.foamjacobian.get());
  EXPECT_EQ(foam_variables.foamjacobian->n, 3);
  test_support::reset_all_state();
}

TEST(SpcSequentialSystems, WithoutSequentialSpeciesTheFoamSystemIsTwo) {
  set_up(3, {});
  spc_fdjr_init_seq();
  auto& nc = numerical_control;
  EXPECT_EQ(nc.jac, 2);
  for (int k = 1; k <= nc.n_spc + 2; ++k) EXPECT_EQ(nc.jacmaptospc(k), 0);
  EXPECT_EQ(fdjr_type::state.definedjacobians, 1);
  foam_variables.neqfoam_2 = 1;
  foam_fdjr_init_seq();
  EXPECT_EQ(nc.jacmaptospc(2), 4);
  EXPECT_EQ(fdjr_type::state.definedjacobians, 2);
  test_support::reset_all_state();
}

// More systems than a fixed list of fifteen: fourteen sequential species,
// the foam system and the main one.
TEST(SpcSequentialSystems, SixteenSystemsRegister) {
  std::vector<int> all;
  for (int s = 1; s <= 14; ++s) all.push_back(s);
  set_up(14, all);
  spc_fdjr_init_seq();
  foam_variables.neqfoam_2 = 1;
  foam_fdjr_init_seq();
  const auto& registry = fdjr_type::state;
  ASSERT_EQ(registry.definedjacobians, 16);
  for (int k = 2; k <= 15; ++k) EXPECT_EQ(numerical_control.jacmaptospc(k), k - 1);
  EXPECT_EQ(numerical_control.jacmaptospc(16), 15);
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(registry.sequentialjacobians[std::size_t(k - 1)].pjac->ijac, k);
  test_support::reset_all_state();
}

// A sequentially solved polymer with chemical and synergy degradation
// degrades as the coupled residual has it: with the concentration of the
// nanoparticle species listed before it, read from the stored iterate (the
// nanoparticles' working value belongs to the main system's evaluations).
TEST(SpcSequentialSystems, SequentialPolymerDegradesWithTheStoredNanoparticles) {
  test_support::reset_all_state();
  auto& spc = spc_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  numerical_control.n_spc = 2;
  cmp.numfluidphases = 3;
  cmp.n_phases = 4;
  sha_variables.id = 1;
  spc.ref_phase.allocate(2);
  spc.ref_phase = 3;
  spc.x_spc_ins.allocate(2, 4);
  spc.x_spc_ins = 0.0;
  spc.x_spc_k.allocate(2, 4, 1, 1);
  spc.x_spc_k = 0.0;
  spc.x_spc_ins(2, 3) = 2.0;     // the polymer in the block
  spc.x_spc_k(1, 3, 1, 1) = 0.5;  // the nanoparticles stored at the iterate
  auto polymer = std::make_shared<characterization::Polymer>();
  polymer->has_chemical = 1;
  polymer->has_sinergy = 1;
  polymer->has_mechanical = 1;  // kdm 0: no shear loss, the adsorbed share from the table
  polymer->shear_concentration.allocate(1);
  polymer->shear_concentration = 0.0;
  polymer->flow_behavior_index.allocate(1);
  polymer->flow_behavior_index = 0.5;
  polymer->kdq = 1e-3;
  polymer->kdqa = 5e-2;
  polymer->activation_energy.allocate(1);
  polymer->activation_energy = 0.0;
  polymer->activation_temperature.allocate(1);
  polymer->activation_temperature = 300.0;
  polymer->nano_concentration.allocate(2);
  polymer->nano_adsorption.allocate(2);
  polymer->nano_concentration(1) = 0.0;
  polymer->nano_concentration(2) = 10.0;
  polymer->nano_adsorption(1) = 0.0;
  polymer->nano_adsorption(2) = 1.0;
  auto& ch = characterization::state;
  ch.spc_props.allocate(2);
  ch.spc_props(1).p = std::make_shared<characterization::Nanoparticle>();
  ch.spc_props(2).p = polymer;
  ch.is_specie_degradable.allocate(2);
  ch.is_specie_degradable = 0;
  ch.is_specie_degradable(2) = 1;
  cmp.cmp_darcy_velocity_k.allocate(3, 6, 1);
  cmp.cmp_darcy_velocity_k = 0.0;
  cmp.relative_perm.allocate(3);
  cmp.relative_perm = 0.5;
  cmp.saturation.allocate(3);
  cmp.saturation = 0.0;
  cmp.saturation(3) = 0.8;
  cmp.temperature = 350.0;
  cmp.r_un = 8.314e-5;
  bom.fi = 0.3;
  Array<double, 2> deg(2, 4);
  deg = 0.0;

  spc_properties_block(2, deg, 1);
  const double with_nano = polymer->degradation_pol(2.0, 350.0, 8.314e-5, 0.0, 0.0, 0.0, 0.0, 0.0,
                                                    0.0, 0.0, 0.5, 0.3, 0.8, 0.5);
  const double without = polymer->degradation_pol(2.0, 350.0, 8.314e-5, 0.0, 0.0, 0.0, 0.0, 0.0,
                                                  0.0, 0.0, 0.5, 0.3, 0.8, 0.0);
  ASSERT_NE(with_nano, without);
  EXPECT_DOUBLE_EQ(deg(2, 3), with_nano);
  test_support::reset_all_state();
}

}  // namespace
}  // namespace fimres
