// Species time levels and wells: the convergence test of the species, the
// injection values of the current wells in time, the per-well rates and
// cumulatives, the perforation rates of an iterate and the restore of a
// repeated step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "species/spc_setup.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"

namespace fimres {
namespace {

// The species unknowns follow the neqcmp compositional ones in each block, so with neqcmp = 2 the
// first species unknown of a block sits at position 3.
constexpr int nph = 4;
constexpr int nb = 2;
constexpr int neqcmp = 2;

// Two blocks in cells 1 and 2, `species` coupled species present in water
// (and, for the first, in oil too).
void set_up(int species) {
  // The fixture lives in global state, so it is reset first; otherwise wells, tolerances or flags
  // set by one test would carry over into the next.
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& spc = spc_variables;
  auto& nc = numerical_control;
  cmp.n_phases = nph;
  cmp.numfluidphases = 3;
  cmp.neqcmp = neqcmp;
  sha.nf = nb;
  sha.nb = nb;
  sha.nwells = 2;
  sha.idv.allocate(nb);
  sha.idv(1) = 1;
  sha.idv(2) = 2;
  spc.active_spc = 1;
  nc.n_spc = species;
  spc.x_spc_name.allocate(species);
  spc.ref_phase.allocate(species);
  spc.spc_condition.allocate(species, nph);
  nc.sequentialspecie.allocate(species);
  nc.seqjacobians.allocate(species);
  nc.tolimportance.allocate(species);
  nc.tolerancebyspecie.allocate(species);
  for (int s = 1; s <= species; ++s) {
    spc.x_spc_name(s) = fixed_text(s == 1 ? "TRACER" : "POLYMER", 14);
    spc.ref_phase(s) = 3;
    spc.spc_condition(s, 3) = 1;
  }
  spc.spc_condition(1, 1) = 1;  // species 1 has an oil unknown too
  // Must follow the conditions and reference phases above, since neqspc is read right after it: 2
  // for one species (oil and water), 3 for two. That makes neq 4 or 5.
  spc_dim_variables();
  sha.neq = neqcmp + spc.neqspc;
}

// ---- Convergence test -------------------------------------------------------

double measured = 0.0;              // what the test measure returns
std::vector<double> seen_step;      // the step vector the measure was handed
// Stands in for a real error measure: it ignores everything but the step, records the entries it
// was handed and returns the preset value. The record is cleared on each call, so only the last
// species measured can be inspected.
double test_measure(const StridedView& dx, const StridedView&, const StridedView&,
                    const StridedView&, const StridedView&, const StridedView&, int n) {
  seen_step.clear();
  for (int i = 1; i <= n; ++i) seen_step.push_back(dx(i));
  return measured;
}

// Call after set_up, because the vector length comes from nb and neq. Every species gets the same
// tolerance and the test measure.
void set_tolerances(double value) {
  auto& nc = numerical_control;
  for (int s = 1; s <= nc.n_spc; ++s) {
    nc.tolimportance(s) = 1;
    nc.tolerancebyspecie(s) = Tolvariable{fixed_text("DXTOL", 20), value, &test_measure};
  }
  auto& jac = fdjr_type::state.mymain;
  const int n = nb * sha_variables.neq;
  for (auto* v : {&jac.dk, &jac.yk, &jac.rk, &jac.rk0, &jac.rk1, &jac.rk2}) v->allocate(n);
  // Each step entry equals its own index, so the values recorded by the measure tell directly
  // which positions were gathered.
  for (int i = 1; i <= n; ++i) jac.dk(i) = i;
}

// Only one species at a time has a nonzero importance, because the record keeps just the last
// call. With neq = 5, block 1 covers positions 1 to 5 and block 2 covers 6 to 10, so species 2 is
// found at 5 and 10.
TEST(SpcErrorByVariable, GathersEachSpeciesBlockByBlock) {
  set_up(2);
  set_tolerances(1.0);
  sha_variables.itmin = 1;
  sha_variables.iter = 1;
  sha_variables.itmax = 10;
  bool converged = true;
  std::string report(2000, ' ');
  numerical_control.tolimportance(2) = 0;
  spc_errorbyvariable(converged, 0, report);
  EXPECT_TRUE(converged);
  // neq = 2 + 3; species 1 holds positions 3, 4 of each block.
  EXPECT_EQ(seen_step, (std::vector<double>{3, 4, 8, 9}));
  numerical_control.tolimportance(1) = 0;
  numerical_control.tolimportance(2) = 1;
  spc_errorbyvariable(converged, 0, report);
  EXPECT_EQ(seen_step, (std::vector<double>{5, 10}));
}

// One row of the table below: the iteration number and the error returned by the measure go in,
// the verdict and the text added to the report come out.
struct ErrorCase {
  const char* what;
  int iter;
  double error;
  bool converged;
  const char* appended;  // what the report gains (at itmax), "" for nothing
};

TEST(SpcErrorByVariable, PassesFailsAndReportsAtTheIterationLimit) {
  // Comparisons with NaN are false, so this case holds only if passing requires error <=
  // tolerance, and not merely the absence of error > tolerance.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ErrorCase cases[] = {
      {"before itmin nothing passes", 1, 0.0, false, ""},
      {"error equal to the tolerance passes", 2, 0.002, true, ""},
      {"a larger error fails, silently below itmax", 2, 0.0021, false, ""},
      {"a measure that is not a number fails", 2, nan, false, ""},
      {"at itmax a failing species is named", 5, 0.5, false, ", TRACER with error: 0.500"},
      {"an error too wide for F10.3", 5, 1e6, false, ", TRACER with error: **********"},
  };
  for (const ErrorCase& c : cases) {
    set_up(1);
    set_tolerances(0.002);
    // With itmin 2 and itmax 5, iteration 1 is too early to pass even with zero error, iteration 2
    // may pass but stays silent on failure, and iteration 5 reports. The 1e6 case needs 11
    // characters as 1000000.000, one more than F10.3 has, hence the asterisks.
    sha_variables.itmin = 2;
    sha_variables.itmax = 5;
    sha_variables.iter = c.iter;
    measured = c.error;
    bool converged = true;
    // The report already holds a message from another variable, padded with blanks to 2000
    // characters. New text has to go right after the last nonblank character without changing the
    // length.
    const std::string before = ", Block Pressure with error: 1.000";
    std::string report = fixed_text(before, 2000);
    spc_errorbyvariable(converged, 0, report);
    EXPECT_EQ(converged, c.converged) << c.what;
    EXPECT_EQ(report.size(), 2000u) << c.what;
    EXPECT_EQ(std::string(trim_right(report)), before + c.appended) << c.what;
  }
}

TEST(SpcErrorByVariable, SequentialSpeciesAreNotTestedWithTheMainSystem) {
  set_up(1);
  // Tolerance 0 with a measured error of 1 would fail if the species were tested, so staying
  // converged shows that it was skipped.
  numerical_control.sequentialspecie(1) = 1;
  set_tolerances(0.0);
  measured = 1.0;
  sha_variables.itmin = 1;
  sha_variables.iter = 1;
  bool converged = true;
  std::string report;
  spc_errorbyvariable(converged, 0, report);
  EXPECT_TRUE(converged);
}

// ---- Wells ----------------------------------------------------------------------

// Two current wells, each perforating one cell: well 1 in cell 1, well 2 in cell 2.
void set_wells() {
  // Needs set_up first. The table idbp has room for two perforations per well although one is used
  // here; the surface rate test fills the second.
  auto& sha = sha_variables;
  sha.nw = 2;
  sha.well.allocate(2);
  sha.typew.allocate(2);
  sha.wsop.allocate(2);
  sha.injf.allocate(2);
  sha.nbpw.allocate(2);
  sha.idbp.allocate(2, 2);
  for (int w = 1; w <= 2; ++w) {
    sha.well(w) = w;
    sha.wsop(w) = "QWSC";
    sha.nbpw(w) = 1;
    sha.idbp(w, 1) = w;
  }
  sha.typew(1) = "INJECTOR";
  sha.injf(1) = "GAS";
  sha.typew(2) = "PRODUCER";
  sha.injf(2) = "OIL";
}

// Values run linearly from vvspc1 at the interval start, vtime(cd), to vvspc2 at tend. For well 1
// at time 200: 2 + (6 - 2) * (200 - 100) / (300 - 100) = 4.
TEST(SpcWells, InjectionValuesFollowTheIntervalInTime) {
  set_up(1);
  set_wells();
  auto& sha = sha_variables;
  auto& spc = spc_variables;
  // Records 3 and 4 are the wells of the second interval.
  spc.vvspc1.allocate(1, 4);
  spc.vvspc2.allocate(1, 4);
  spc.vvspc1(1, 3) = 2.0;
  spc.vvspc2(1, 3) = 6.0;
  spc.vvspc1(1, 4) = 5.0;
  spc.vvspc2(1, 4) = 5.0;
  // Ties records 3 and 4 to current wells 1 and 2, which is why record 3 is expected in column 1
  // of spc_wellcons.
  spc_well_data(3, 4, 2);
  sha.cd = 2;
  sha.vtime.allocate(2);
  sha.vtime(2) = 100.0;
  sha.tend = 300.0;
  for (const auto& [time, expected] : {std::pair{100.0, 2.0}, std::pair{200.0, 4.0}}) {
    sha.time = time;
    spc_int_well_constrains();
    EXPECT_DOUBLE_EQ(spc.spc_wellcons(1, 1), expected) << time;
    EXPECT_DOUBLE_EQ(spc.spc_wellcons(1, 2), 5.0) << "constant over the interval";
  }
}

// The sum is taken before the magnitude: |2 - 3| = 1, not 2 + 3 = 5. The cumulative adds rate
// times dt on each call, here 10 + 40 = 50.
TEST(SpcWells, SurfaceRatesAreMagnitudesOfThePerforationSumsAndAccumulate) {
  set_up(1);
  set_wells();
  auto& sha = sha_variables;
  auto& spc = spc_variables;
  // Well 2 perforates cells 1 and 2 with water rates +2 and -3.
  sha.nbpw(2) = 2;
  sha.idbp(2, 1) = 1;
  sha.idbp(2, 2) = 2;
  sha.nw = 2;
  spc.q_spc_well_k(1, 3, 1, 1) = 2.0;
  spc.q_spc_well_k(1, 3, 2, 1) = -3.0;
  sha.dt = 10.0;
  spc_total_well_rate();
  EXPECT_DOUBLE_EQ(spc.qsc_spc_well(1, 3, 2), 1.0);
  // A second step of 20 s at rate 2 (+4 and -6).
  spc.q_spc_well_k(1, 3, 1, 1) = 4.0;
  spc.q_spc_well_k(1, 3, 2, 1) = -6.0;
  sha.dt = 20.0;
  spc_total_well_rate();
  EXPECT_DOUBLE_EQ(spc.qsc_spc_well(1, 3, 2), 2.0);
  EXPECT_DOUBLE_EQ(spc.qacu_spc_well(1, 3, 2), 10.0 * 1.0 + 20.0 * 2.0);
}

// An injector's rate is its well concentration times the standard volume rate of the injected
// phase, 0.5 * 3 = 1.5. A producer's is the molar rate times the species amount per mole of phase,
// -4 * 1 / 2 = -2.
TEST(SpcTimeK, PerforationRatesOfInjectorsAndProducers) {
  set_up(1);
  set_wells();
  auto& cmp = cmp_variables;
  auto& spc = spc_variables;
  cmp.saturation_k.allocate(3, nb);
  cmp.press_phase_k.allocate(3, nb);
  cmp.temperature_k.allocate(nb);
  cmp.phase_mol_k.allocate(nph, nb);
  cmp.phase_mol_den_k.allocate(nph, nb);
  cmp.phase_mol_rate_k.allocate(3, nb);
  cmp.phase_vol_rate_sc_k.allocate(3, nb);
  cmp.phase_mol_k = 2.0;
  // The producer formula divides by the phase moles, so an empty phase must yield a zero rate
  // instead of a division by zero.
  cmp.phase_mol_k(2, 2) = 0.0;  // no gas in the producer's cell
  cmp.phase_mol_rate_k = -4.0;
  cmp.phase_vol_rate_sc_k(2, 1) = 3.0;  // gas injected [standard m3/s]
  bom_variables.fik.allocate(nb);
  bom_variables.fin.allocate(nb);
  spc.spc_wellcons.allocate(1, 2);
  spc.spc_wellcons(1, 1) = 0.5;
  for (int j = 1; j <= nph; ++j) spc.x_spc_k(1, j, 2, 1) = 1.0;
  // A rate left over from an earlier well set in a cell no well perforates now.
  sha_variables.nbpw(2) = 0;
  spc.q_spc_well_k(1, 3, 2, 1) = 9.0;
  spc_time_k(0);
  EXPECT_EQ(spc.q_spc_well_k(1, 3, 2, 1), 0.0);
  sha_variables.nbpw(2) = 1;
  spc_time_k(0);
  EXPECT_DOUBLE_EQ(spc.q_spc_well_k(1, 2, 1, 1), 0.5 * 3.0);  // the gas column only
  EXPECT_EQ(spc.q_spc_well_k(1, 1, 1, 1), 0.0);
  EXPECT_EQ(spc.q_spc_well_k(1, 3, 1, 1), 0.0);
  EXPECT_DOUBLE_EQ(spc.q_spc_well_k(1, 1, 2, 1), -4.0 * 1.0 / 2.0);
  EXPECT_EQ(spc.q_spc_well_k(1, 2, 2, 1), 0.0);  // the phase holds nothing
  // The previous call left -2 in this entry, so the zero expected below also shows that shutting a
  // well removes its earlier rate.
  sha_variables.wsop(2) = "SHUT";
  spc_time_k(0);
  EXPECT_EQ(spc.q_spc_well_k(1, 1, 2, 1), 0.0);
}

// x_spc_n is the accepted level and x_spc_k the iterate. A repeated step copies n to k, discarding
// the 3.0; spc_update_solution copies k to n. Without repeat_dt the iterate is left as it is.
TEST(SpcTimeLevels, RepeatedStepRestoresTheIterateAndAcceptedStepRollsOver) {
  set_up(1);
  auto& spc = spc_variables;
  spc.x_spc_n = 1.0;
  spc.x_spc_k = 3.0;
  bom_variables.repeat_dt = false;
  spc_timestep_control();
  EXPECT_EQ(spc.x_spc_k(1, 3, 1, 1), 3.0);
  bom_variables.repeat_dt = true;
  spc_timestep_control();
  EXPECT_EQ(spc.x_spc_k.storage(), spc.x_spc_n.storage());
  spc.x_spc_k = 7.0;
  spc_update_solution();
  EXPECT_EQ(spc.x_spc_n(1, 3, 2, 1), 7.0);
}

TEST(SpcInitialConditions, TracerAndPolymerStartFromZero) {
  set_up(2);
  spc_initial_conditions();
  // Looping over storage() checks the whole array, including phases in which a species has no
  // unknown.
  for (double v : spc_variables.x_spc_n.storage()) EXPECT_EQ(v, 0.0);
  for (double v : spc_variables.x_spc_k.storage()) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace fimres
