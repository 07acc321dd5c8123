// The species rows of one block: face terms carried by the phase flows
// (inflow positive), the well term and the accumulation with transfer,
// solubility and degradation, on a two-block fixture (the block under
// evaluation is cell 1, its east neighbour cell 2).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../reset_all_state.hpp"
#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "species/characterization.hpp"
#include "species/kinetics.hpp"
#include "species/spc_setup.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"

namespace fimres {
namespace {

constexpr int nph = 4;  // oil, gas, water, rock
constexpr int nfp = 3;
constexpr double vb = 10.0;  // [m3]
constexpr double dt = 2.0;   // [s]

struct Species {
  const char* name;
  int ref_phase;
  std::vector<int> condition;  // per phase: 1 "NEQ", 2 "EQ", 0 absent
  int sequential = 0;
};

// Two cells; cell 1 is evaluated. Every phase present with 2 mol per m3 of
// bulk volume, the oil flowing in through the east face (from cell 2) and
// out through the west face, water out through the east face.
void set_up(const std::vector<Species>& species) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& spc = spc_variables;
  auto& nc = numerical_control;
  cmp.n_phases = nph;
  cmp.numfluidphases = nfp;
  cmp.n_faces = 6;
  sha.nf = 2;
  sha.nb = 2;
  sha.nwells = 1;
  sha.idv.allocate(2);
  sha.idv(1) = 1;
  sha.idv(2) = 2;
  sha.vb.allocate(2);
  sha.vb = vb;
  sha.dt = dt;
  sha.id = 1;
  sha.iw = 0;
  sha.idface = 0;
  sha.idface(1) = 2;

  spc.active_spc = 1;
  nc.n_spc = static_cast<int>(species.size());
  spc.x_spc_name.allocate(nc.n_spc);
  spc.ref_phase.allocate(nc.n_spc);
  spc.spc_condition.allocate(nc.n_spc, nph);
  nc.sequentialspecie.allocate(nc.n_spc);
  nc.seqjacobians.allocate(nc.n_spc);
  characterization::state.spc_props.allocate(nc.n_spc);
  characterization::state.is_specie_soluble.allocate(nc.n_spc);
  characterization::state.is_specie_degradable.allocate(nc.n_spc);
  kinetics::state.spcallmodels.allocate(nc.n_spc);
  kinetics::state.spcallequilibria.allocate(nc.n_spc);
  for (int s = 1; s <= nc.n_spc; ++s) {
    const Species& sp = species[std::size_t(s - 1)];
    spc.x_spc_name(s) = sp.name;
    spc.ref_phase(s) = sp.ref_phase;
    for (int j = 1; j <= nph; ++j) spc.spc_condition(s, j) = sp.condition[std::size_t(j - 1)];
    nc.sequentialspecie(s) = sp.sequential;
    characterization::state.spc_props(s).p = characterization::make_specie(sp.name);
  }
  spc_dim_variables();
  spc.spc_wellcons.allocate(nc.n_spc, 1);

  cmp.saturation.allocate(nfp);
  cmp.pressure.allocate(nfp);
  cmp.relative_perm.allocate(nfp);
  cmp.phase_mol_rate.allocate(nfp);
  cmp.phase_mol.allocate(nph);
  cmp.phase_mol_den.allocate(nph);
  cmp.phase_molden_sc.allocate(nph);
  cmp.ph_flow_face.allocate(nph, 6);
  cmp.phase_mol_k.allocate(nph, 2);
  cmp.phase_mol_rate_k.allocate(nfp, 2);
  cmp.phase_vol_rate_sc_k.allocate(nfp, 2);
  cmp.saturation_n.allocate(nfp, 2);
  cmp.press_phase_n.allocate(nfp, 2);
  cmp.temperature_n.allocate(2);
  cmp.cmp_darcy_velocity_k.allocate(nfp, 6, 2);
  cmp.phase_mw_k.allocate(nfp, 2);
  cmp.saturation = 1.0 / 3.0;
  cmp.pressure = 100.0;
  cmp.temperature = 350.0;
  cmp.relative_perm = 0.5;
  cmp.phase_mol = 2.0;
  cmp.phase_mol_den = 1000.0;
  cmp.phase_molden_sc = 40.0;
  cmp.phase_mol_k = 2.0;
  cmp.saturation_n = 1.0 / 3.0;
  cmp.press_phase_n = 90.0;
  cmp.temperature_n = 350.0;
  cmp.phase_mw_k = 0.1;
  cmp.ph_flow_face(1, 1) = 3.0;   // oil in from cell 2 [mol/s]
  cmp.ph_flow_face(1, 2) = -3.0;  // oil out to the west
  cmp.ph_flow_face(3, 1) = -1.0;  // water out to cell 2
  bom_variables.fi = 0.2;
  bom_variables.fin.allocate(2);
  bom_variables.fin = 0.19;
  sha.nw = 1;
  sha.typew.allocate(1);
  sha.wsop.allocate(1);
  sha.injf.allocate(1);
  sha.typew(1) = "PRODUCER";
  sha.wsop(1) = "BHFP";
  sha.injf(1) = "WAT";
}

// Old and new working concentrations of every species and phase.
void set_concentrations(double now, double old) {
  auto& spc = spc_variables;
  for (int s = 1; s <= numerical_control.n_spc; ++s) {
    for (int j = 1; j <= nph; ++j) {
      spc.x_spc_ins(s, j) = now;
      spc.x_spc_n(s, j, 1, 1) = old;
      spc.x_spc_k(s, j, 2, 1) = 2.0 * now;  // the neighbour holds twice as much
    }
  }
}

struct Rows {
  Array<double, 2> flux;
  std::vector<double> src, acc;
  double face_sum(int row) const {
    double sum = 0.0;
    for (int f = 1; f <= 6; ++f) sum += flux(row, f);
    return sum;
  }
};

Rows evaluate() {
  const int n = spc_variables.neqspc;
  Rows r;
  r.flux.allocate(n, 6);
  r.src.assign(std::size_t(n), -99.0);
  r.acc.assign(std::size_t(n), -99.0);
  spc_fcnr(r.flux, r.src, r.acc);
  return r;
}

void add_equilibrium(int s, int phase, double k) {
  auto& list = kinetics::state.spcallequilibria(s);
  list.count += 1;
  list.equilibria.allocate(list.count);
  auto& e = list.equilibria(list.count).equilibrium;
  e.condition = 2;
  e.destiny_phase = phase;
  e.n_pressures = 1;
  e.n_temperatures = 1;
  e.coefficients.allocate(1, 1);
  e.coefficients(1, 1) = k;
}

const std::vector<int> oil_water = {1, 0, 1, 0};

TEST(SpcResidual, FaceTermsCarryTheUpstreamAmountPerMoleOfPhase) {
  set_up({{"TRACER", 3, oil_water}});
  set_concentrations(0.4, 0.1);
  const Rows r = evaluate();
  // Oil (row 1): in from cell 2 at 0.8 / 2 per mole, out at 0.4 / 2.
  EXPECT_DOUBLE_EQ(r.flux(1, 1), 0.4 * 3.0);
  EXPECT_DOUBLE_EQ(r.flux(1, 2), 0.2 * -3.0);
  // Water (row 2): out through the east face at the block's own 0.2 per mole.
  EXPECT_DOUBLE_EQ(r.flux(2, 1), 0.2 * -1.0);
  // Accumulation vb/dt (x - xn), no transfer.
  EXPECT_DOUBLE_EQ(r.acc[0], vb / dt * 0.3);
  EXPECT_DOUBLE_EQ(r.acc[1], vb / dt * 0.3);
  // Producer: phase rate times the amount per mole of phase.
  EXPECT_DOUBLE_EQ(r.src[0], 0.0);
}

TEST(SpcResidual, PhaseWithoutSaturationHasNoFaceAndNoProducerTerm) {
  set_up({{"TRACER", 3, oil_water}});
  set_concentrations(0.4, 0.1);
  sha_variables.iw = 1;
  cmp_variables.phase_mol_rate = -5.0;
  cmp_variables.saturation(1) = 0.0;  // no oil in the block, though cell 2 sends some
  const Rows r = evaluate();
  EXPECT_EQ(r.face_sum(1), 0.0);
  EXPECT_EQ(r.flux(1, 1), 0.0);
  EXPECT_EQ(r.src[0], 0.0);
  EXPECT_DOUBLE_EQ(r.src[1], -5.0 * 0.4 / 2.0);  // the water is produced
}

TEST(SpcResidual, RockRowHasOnlyAccumulationTransferAndNoWellTerm) {
  set_up({{"TRACER", 3, {0, 0, 1, 1}}});
  // Transfer water -> rock at 0.5 per second of the water amount.
  auto kin = std::make_shared<kinetics::Kincoef>();
  kin->model = "KINCOEF";
  kin->condition = 1;
  kin->origin_phase = 3;
  kin->destiny_phase = 4;
  kin->ks.allocate(1);
  kin->ks(1) = 0.5;
  auto& list = kinetics::state.spcallmodels(1);
  list.count = 1;
  list.models.allocate(1);
  list.models(1).model = kin;
  set_concentrations(0.4, 0.1);
  sha_variables.iw = 1;
  cmp_variables.phase_mol_rate = -5.0;
  const Rows r = evaluate();
  const double q = 0.5 * 0.4;  // [amount / (m3 s)]
  // Row 1 water, row 2 rock.
  EXPECT_DOUBLE_EQ(r.acc[0], vb / dt * 0.3 + vb * q);
  EXPECT_DOUBLE_EQ(r.acc[1], vb / dt * 0.3 - vb * q);
  EXPECT_EQ(r.face_sum(2), 0.0);
  EXPECT_EQ(r.src[1], 0.0);
  EXPECT_NE(r.src[0], 0.0);
}

TEST(SpcResidual, PolymerFactorScalesOnlyItsUnknownPhases) {
  set_up({{"POLYMER", 3, {2, 0, 1, 0}}});
  auto* polymer =
      dynamic_cast<characterization::Polymer*>(characterization::state.spc_props(1).p.get());
  ASSERT_NE(polymer, nullptr);
  polymer->ipv = 0.25;
  add_equilibrium(1, 1, 0.5);  // oil follows water with K = 0.5
  set_concentrations(0.4, 0.1);
  spc_variables.x_spc_n(1, 1, 1, 1) = 0.05;
  const Rows r = evaluate();
  ASSERT_EQ(spc_variables.neqspc, 1);
  // The oil amount is K times the water amount per mole of phase, times the oil moles.
  const double oil = 0.5 * 0.4 * 2.0 / 2.0;
  EXPECT_DOUBLE_EQ(spc_variables.x_spc_ins(1, 1), oil);
  EXPECT_DOUBLE_EQ(r.acc[0], vb / dt * 0.75 * 0.3 + vb / dt * (oil - 0.05));
}

TEST(SpcResidual, SolubilityOnlyInTheReferenceRow) {
  set_up({{"ASPHALTENE", 1, {1, 0, 1, 0}}});
  auto* asph =
      dynamic_cast<characterization::Asphaltene*>(characterization::state.spc_props(1).p.get());
  ASSERT_NE(asph, nullptr);
  asph->table_given = 1;
  asph->soluble = 1;
  asph->pressures.allocate(2);
  asph->temperatures.allocate(2);
  asph->solubility.allocate(2, 2);
  asph->pressures(1) = 50.0;
  asph->pressures(2) = 150.0;
  asph->temperatures(1) = 300.0;
  asph->temperatures(2) = 400.0;
  // Solubility 0.01 per bar along the pressures, the same at both temperatures.
  asph->solubility(1, 1) = 0.5;
  asph->solubility(1, 2) = 1.5;
  asph->solubility(2, 1) = 0.5;
  asph->solubility(2, 2) = 1.5;
  characterization::state.is_specie_soluble(1) = 1;
  set_concentrations(0.4, 0.4);
  const Rows r = evaluate();
  const double c_now = asph->disolution_table(100.0, 350.0);
  const double c_old = asph->disolution_table(90.0, 350.0);
  EXPECT_DOUBLE_EQ(c_now, 1.0);
  EXPECT_DOUBLE_EQ(c_old, 0.9);
  const double sol = 0.2 * c_now / 3.0 - 0.19 * c_old / 3.0;
  EXPECT_NEAR(r.acc[0], vb / dt * sol, 1e-15);  // oil, the reference phase
  EXPECT_DOUBLE_EQ(r.acc[1], 0.0);            // water
}

TEST(SpcResidual, GasInjectorFeedsOnlyGasRows) {
  set_up({{"TRACER", 2, {1, 1, 1, 0}}, {"TRACER", 3, oil_water}});
  set_concentrations(0.0, 0.0);
  auto& sha = sha_variables;
  sha.iw = 1;
  sha.typew(1) = "INJECTOR";
  sha.wsop(1) = "QGSC";
  sha.injf(1) = "GAS";
  spc_variables.spc_wellcons(1, 1) = 3.0;  // [amount per standard m3]
  spc_variables.spc_wellcons(2, 1) = 7.0;
  cmp_variables.phase_mol_rate(2) = 80.0;  // [mol/s], 2 standard m3/s at 40 mol/m3
  const Rows r = evaluate();
  const std::vector<double> expected = {0.0, 3.0 * 2.0, 0.0, 0.0, 0.0};
  ASSERT_EQ(r.src.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(r.src[i], expected[i]) << i;
}

TEST(SpcResidual, ProducerRemovesEquilibriumAmountsThroughTheReferenceRow) {
  set_up({{"PARTTRACER", 3, {2, 0, 1, 0}}});
  add_equilibrium(1, 1, 4.0);
  set_concentrations(0.4, 0.4);
  sha_variables.iw = 1;
  cmp_variables.phase_mol_rate(1) = -6.0;
  cmp_variables.phase_mol_rate(3) = -2.0;
  const Rows r = evaluate();
  const double oil = 4.0 * 0.4 * 2.0 / 2.0;  // equilibrium amount of the oil
  EXPECT_DOUBLE_EQ(r.src[0], -2.0 * 0.4 / 2.0 + -6.0 * oil / 2.0);
  // Its face flow rides on the reference row too: oil in from cell 2.
  EXPECT_DOUBLE_EQ(r.flux(1, 2), 0.0 * 0.0 + (oil / 2.0) * -3.0);
}

TEST(SpcResidual, ShutWellAndNoWellGiveZero) {
  for (const bool shut : {true, false}) {
    set_up({{"TRACER", 3, oil_water}});
    set_concentrations(0.4, 0.1);
    cmp_variables.phase_mol_rate = -5.0;
    sha_variables.iw = shut ? 1 : 0;
    sha_variables.wsop(1) = "SHUT";
    const Rows r = evaluate();
    for (double v : r.src) EXPECT_EQ(v, 0.0) << (shut ? "shut" : "no well");
  }
}

TEST(SpcResidual, SequentialSpeciesBetweenCoupledOnesLeavesNoGap) {
  set_up({{"TRACER", 3, {0, 0, 1, 0}},
          {"TRACER", 3, oil_water, /*sequential=*/1},
          {"TRACER", 1, {1, 0, 0, 0}}});
  set_concentrations(0.4, 0.1);
  spc_variables.x_spc_ins(3, 1) = 0.8;
  ASSERT_EQ(spc_variables.neqspc, 2);
  const Rows r = evaluate();
  EXPECT_DOUBLE_EQ(r.acc[0], vb / dt * 0.3);  // species 1, water
  EXPECT_DOUBLE_EQ(r.acc[1], vb / dt * 0.7);  // species 3, oil: the next row
}

}  // namespace
}  // namespace fimres
