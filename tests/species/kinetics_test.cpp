// Phase-transfer models: the transfer matrix of one species in one block for
// each law and its edge cases (full or empty phases, site capacities, the
// critical velocity, a rock without volume, a species solved the other way),
// the matrix filled in place inside the per-species array, and the partition
// coefficients of the equilibrium models.
//
// The block: phases oil 1, gas 2, water 3, rock 4; concentrations x (amount
// per bulk volume) 0.5, 0, 9, 0.02; phase moles per bulk volume 8000, 0,
// 50000, 20000; saturations 0.3, 0, 0.7; porosity 0.25, reference porosity
// 0.2; phase molar masses 0.1, 0.02, 0.018 kg/mol; Darcy speeds 1e-6, 2e-6,
// 3e-6 m/s and interstitial speeds 5e-6, 6e-6, 7e-6 m/s.
#include "species/kinetics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/linear_interpolation.hpp"  // contiguous_view
#include "core/sha_variables.hpp"
#include "species/spc_variables.hpp"

namespace fimres {
namespace {

using namespace kinetics;

// Phases and cells count from 1. The block sits at cell 2 of 3, and the per-cell values the tests
// set go in at that index alone.
constexpr int nph = 4;
constexpr int cell = 2;
// Equals 0.06 rounded to single precision. It differs from 0.06 by about 2e-8 relative, far more
// than the 1e-13 the comparisons allow, so writing plain 0.06 here would fail the cases that use
// it.
constexpr double w = 0.05999999865889549;  // the rock's molar mass in the transfer laws

// Copies a 0-based vector into a 1-based Array, hence the shift by one in the index.
Array<double, 1> list(std::vector<double> v) {
  Array<double, 1> a(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
  return a;
}

// Two species, the second solved sequentially, in the block described above.
void set_block() {
  // The globals are shared by all tests, and add_model appends at the current count, so the reset
  // has to come before anything is filled in.
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  cmp.n_phases = nph;
  cmp.numfluidphases = 3;
  sha.nf = 3;
  sha.id = cell;
  // About 0.13 % away from w, so a law that read this value instead would miss its expected result
  // clearly.
  sha.mw_rock = 0.06008;  // the case's rock molar mass, which the laws do not use
  sha.fib.allocate(3);
  sha.fib(cell) = 0.2;
  cmp.phase_mw_k.allocate(3, 3);
  cmp.darcy_velocity.allocate(3, 3);
  cmp.mean_velocity.allocate(3, 3);
  for (int j = 1; j <= 3; ++j) {
    cmp.phase_mw_k(j, cell) = std::vector<double>{0.1, 0.02, 0.018}[std::size_t(j - 1)];
    cmp.darcy_velocity(j, cell) = 1e-6 * j;
    // The interstitial speeds are deliberately not Darcy speed / (saturation · porosity): for oil
    // that quotient is 1e-6 / 0.075 = 1.33e-5, not 5e-6. The DEPOSIT cases can therefore tell
    // which of the two speeds a branch uses.
    cmp.mean_velocity(j, cell) = 4e-6 + 1e-6 * j;
  }
  numerical_control.n_spc = 2;
  numerical_control.sequentialspecie.allocate(2);
  // The last argument of spc_kinetics is matched against this flag: species 2 is computed with 1,
  // species 1 with 0.
  numerical_control.sequentialspecie(2) = 1;
  state.spcallmodels.allocate(2);
  // Room for 16 models per species; add_model appends without checking this bound.
  for (int s = 1; s <= 2; ++s) state.spcallmodels(s).models.allocate(nph * nph);
}

// Fills in the fields common to all laws and appends the model to the list of species s. It needs
// set_block to have allocated that list. Models keep the order in which they are added, which the
// FIRST_ORDER_LANGMUIR case depends on.
void add_model(int s, std::shared_ptr<Kinetic> m, const char* keyword, int o, int d) {
  m->model = keyword;
  m->condition = 1;
  m->origin_phase = o;
  m->destiny_phase = d;
  Allmodels& l = state.spcallmodels(s);
  l.models(++l.count).model = std::move(m);
}

// Three parallel tables: the concentration points xs, the equilibrium values xsmeq and the rates
// ks. The point count comes from xs alone, so the other two must be equally long.
std::shared_ptr<First_order> first_order(std::vector<double> xs, std::vector<double> xsmeq,
                                         std::vector<double> ks) {
  auto m = std::make_shared<First_order>();
  m->n_points = static_cast<int>(xs.size());
  m->xs = list(xs);
  m->xsmeq = list(xsmeq);
  m->ks = list(ks);
  return m;
}
// With variable 0 the first entry of ks is the coefficient; with 1 the cases expect ks
// interpolated at the origin's concentration.
std::shared_ptr<Kincoef> kincoef(int variable, std::vector<double> xs, std::vector<double> ks) {
  auto m = std::make_shared<Kincoef>();
  m->variable = variable;
  m->n_points = static_cast<int>(xs.size());
  m->xs = list(xs);
  m->ks = list(ks);
  return m;
}
// The cases expect (1 − x_rock / capacity) · kir · x_origin, with capacity s1max · (1 − reference
// porosity), here 1.0 · 0.8.
std::shared_ptr<Site1> site1(double kir, double s1max) {
  auto m = std::make_shared<Site1>();
  m->kir = kir;
  m->s1max = s1max;
  return m;
}
// Adsorbs as SITE1 does, with kra and s2max, then subtracts krd · share · x_rock, where share is
// the origin's part of the oil and water saturations.
std::shared_ptr<Site2> site2(double krd, double kra, double s2max) {
  auto m = std::make_shared<Site2>();
  m->krd = krd;
  m->kra = kra;
  m->s2max = s2max;
  return m;
}
// Out of a fluid, alfa and gamma act, gamma on Darcy speed / (saturation · porosity). Off the
// rock, beta acts on the excess of the destination's interstitial speed over vcri.
std::shared_ptr<Deposit> deposit(double alfa, double vcri, double beta, double gamma) {
  auto m = std::make_shared<Deposit>();
  m->alfa = alfa;
  m->vcri = vcri;
  m->beta = beta;
  m->gamma = gamma;
  return m;
}

// The vectors are 0-based, so x[2] is water and x[3] is rock. Each case gets a fresh Block, so its
// changes do not reach the next one.
struct Block {
  std::vector<double> x{0.5, 0.0, 9.0, 0.02};
  std::vector<double> den{8000.0, 0.0, 50000.0, 20000.0};
  std::vector<double> s{0.3, 0.0, 0.7};
  double phi = 0.25;
};

// One expected transfer from phase o to phase d, both counted from 1.
struct Entry {
  int o, d;
  double q;
};

struct Case {
  const char* what;
  std::function<void(Block&)> set_up;  // adds the models of species 1, may change the block
  std::vector<Entry> expected;         // every other entry is 0
};

TEST(SpcKinetics, TransferLawsAndTheirEdgeCases) {
  const std::vector<Case> cases = {
      {"FIRST_ORDER fills the rock towards equilibrium, rock molar mass w",
       [](Block&) {
         // c = 9 / 0.018 / 50000 = 0.01: a = 1e-4, k = 2e-3; target 20000·1e-4·w.
         add_model(1, first_order({0.0, 0.02}, {0.0, 2e-4}, {1e-3, 3e-3}), "FIRST_ORDER", 3, 4);
       },
       {{3, 4, (2.0 * w - 0.02) * 2e-3}}},
      {"FIRST_ORDER never empties a destination above equilibrium",
       [](Block& b) {
         // The equilibrium amount is 2 · w, about 0.12. With 0.2 on the rock the difference is
         // negative, and the law must give 0 rather than a backward flow.
         b.x[3] = 0.2;
         add_model(1, first_order({0.0, 0.02}, {0.0, 2e-4}, {1e-3, 3e-3}), "FIRST_ORDER", 3, 4);
       },
       {}},
      {"FIRST_ORDER moves nothing out of an empty origin",
       [](Block& b) {
         b.x[2] = 0.0;
         add_model(1, first_order({0.0, 0.02}, {0.0, 2e-4}, {1e-3, 3e-3}), "FIRST_ORDER", 3, 4);
       },
       {}},
      {"FIRST_ORDER_LANGMUIR after FIRST_ORDER evaluates with p(1) = p(2) = 1",
       [](Block&) {
         // Its equilibrium table is all 0, so this model moves nothing itself; it is here to run
         // first. The next model must then neither divide by water's 0.018 nor multiply by w.
         add_model(1, first_order({0.0, 1.0}, {0.0, 0.0}, {1.0, 1.0}), "FIRST_ORDER", 1, 4);
         // c = 9 / 50000 = 1.8e-4: a = 2e-6, target 20000·2e-6 = 0.04.
         add_model(1, first_order({0.0, 3.6e-4}, {0.0, 4e-6}, {1e-2, 1e-2}), "FIRST_ORDER_LANGMUIR",
                   3, 4);
       },
       {{3, 4, (0.04 - 0.02) * 1e-2}}},
      {"constant KINCOEF uses its first coefficient",
       [](Block&) {
         // The 9.0 is a decoy: interpolating instead of taking the first entry could bring it into
         // the result.
         add_model(1, kincoef(0, {0.0, 1.0}, {5e-4, 9.0}), "KINCOEF", 1, 3);
       },
       {{1, 3, 5e-4 * 0.5}}},
      {"KINCOEF table with the rock as origin, molar mass w",
       [](Block&) {
         // c = 0.02 / w / 20000 is about 1.67e-5, inside the table, whose slope is 2.0 / 2e-5 =
         // 1e5. The rate is thus about 1.67 and the flow about 0.033.
         add_model(1, kincoef(1, {0.0, 2e-5}, {0.0, 2.0}), "KINCOEF", 4, 3);
       },
       {{4, 3, (0.02 / w / 20000.0) * 1e5 * 0.02}}},
      {"KINCOEF into an empty phase moves nothing",
       [](Block&) { add_model(1, kincoef(0, {0.0}, {5e-4}), "KINCOEF", 1, 2); },
       {}},
      {"two models on one phase pair add",
       [](Block&) {
         // Both models write to entry (1, 3), so the second must add to the first: (5e-4 + 1e-4) ·
         // 0.5 = 3e-4.
         add_model(1, kincoef(0, {0.0}, {5e-4}), "KINCOEF", 1, 3);
         add_model(1, kincoef(0, {0.0}, {1e-4}), "KINCOEF", 1, 3);
       },
       {{1, 3, 6e-4 * 0.5}}},
      {"SITE1 below capacity",
       [](Block&) { add_model(1, site1(0.1, 1.0), "SITE1", 3, 4); },
       {{3, 4, (1.0 - 0.02 / 0.8) * 0.1 * 9.0}}},
      {"SITE2 over capacity goes negative",
       [](Block&) { add_model(1, site2(0.05, 0.1, 0.01), "SITE2", 3, 4); },
       // capacity 0.01·(1 − 0.2); desorption share 0.7 / (0.3 + 0.7)
       {{3, 4, (1.0 - 0.02 / 0.008) * 0.1 * 9.0 - 0.05 * 0.7 * 0.02}}},
      {"site laws on a rock without volume (porosity 1) give 0",
       [](Block&) {
         // With reference porosity 1 the site capacity is 0, and x_rock / capacity would divide by
         // zero. This changes a global, which set_block puts back before the next case.
         sha_variables.fib(cell) = 1.0;
         add_model(1, site1(0.1, 1.0), "SITE1", 3, 4);
         add_model(1, site2(0.05, 0.1, 1.0), "SITE2", 1, 4);
         // no adsorption onto a rock without volume; desorption stays
       },
       {{1, 4, -0.05 * 0.3 * 0.02}}},
      {"SITE2 without liquids: no desorption share",
       [](Block& b) {
         // Only gas is left, so the desorption share would be 0 / 0. Adsorption still runs, since
         // the water amount x stays 9: 0.975 · 0.9 = 0.8775.
         b.s = {0.0, 1.0, 0.0};
         add_model(1, site2(0.05, 0.1, 1.0), "SITE2", 3, 4);
       },
       {{3, 4, (1.0 - 0.02 / 0.8) * 0.1 * 9.0}}},
      {"DEPOSIT off the rock: nothing at the critical velocity",
       [](Block&) { add_model(1, deposit(0.01, 5e-6, 1e3, 0.2), "DEPOSIT", 4, 1); },
       {}},
      {"DEPOSIT off the rock: entrainment above the critical velocity",
       [](Block&) { add_model(1, deposit(0.01, 4e-6, 1e3, 0.2), "DEPOSIT", 4, 1); },
       {{4, 1, 1e3 * (5e-6 - 4e-6) * 0.02}}},
      {"DEPOSIT out of a fluid never entrains",
       [](Block&) { add_model(1, deposit(0.01, 0.0, 1e3, 0.2), "DEPOSIT", 1, 4); },
       {{1, 4, 0.01 * 0.5 + 0.2 * (1e-6 / (0.3 * 0.25)) * 0.5}}},
      {"DEPOSIT out of an empty phase gives 0, not NaN",
       [](Block&) { add_model(1, deposit(0.01, 0.0, 1e3, 0.2), "DEPOSIT", 2, 4); },
       {}},
      {"an equilibrium model in the list adds nothing",
       [](Block&) { add_model(1, std::make_shared<Equilibrium>(), "EQUILIBRIUM", 3, 1); },
       {}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Must run before set_up, which appends to the lists allocated here and may overwrite globals
    // such as fib.
    set_block();
    Block b;
    c.set_up(b);
    Array<double, 2> q(nph, nph);
    q.fill(99.0);  // every entry is rebuilt
    spc_kinetics(1, contiguous_view(b.x), contiguous_view(b.den), b.phi, contiguous_view(b.s),
                 contiguous_view(b.den), phase_matrix(q), 0);
    for (int o = 1; o <= nph; ++o) {
      for (int d = 1; d <= nph; ++d) {
        double expected = 0.0;
        for (const Entry& e : c.expected) {
          if (e.o == o && e.d == d) expected = e.q;
        }
        // The tolerance is relative, so where 0 is expected it is 0 as well: the entry must be
        // exactly zero, and a NaN fails too.
        EXPECT_NEAR(q(o, d), expected, 1e-13 * std::abs(expected)) << "q(" << o << ", " << d << ")";
      }
    }
  }
}

TEST(SpcKinetics, SpeciesSolvedTheOtherWayGetsAZeroMatrix) {
  set_block();
  add_model(1, kincoef(0, {0.0}, {5e-4}), "KINCOEF", 1, 3);
  add_model(2, kincoef(0, {0.0}, {5e-4}), "KINCOEF", 1, 3);
  Block b;
  Array<double, 2> q(nph, nph);
  // Each pair has the mode opposite to the species' flag. Both species do have a model, so the
  // zeros come from the mismatch, and they must overwrite the 99.
  for (auto [species, mode] : std::vector<std::pair<int, int>>{{1, 1}, {2, 0}}) {
    q.fill(99.0);
    spc_kinetics(species, contiguous_view(b.x), contiguous_view(b.den), b.phi, contiguous_view(b.s),
                 contiguous_view(b.den), phase_matrix(q), mode);
    for (double v : q) EXPECT_EQ(v, 0.0) << "species " << species << ", mode " << mode;
  }
}

// The sequential species writes its own slice of mol_spc_trans(species, from, to).
TEST(SpcKinetics, FillsTheSpeciesSliceInPlace) {
  set_block();
  add_model(2, kincoef(0, {0.0}, {5e-4}), "KINCOEF", 1, 3);
  add_model(2, site1(0.1, 1.0), "SITE1", 3, 4);
  Array<double, 3> trans(2, nph, nph);
  // A marker for species 1: its slice must still hold exactly 7 after species 2 is written.
  trans.fill(7.0);
  Block b;
  spc_kinetics(2, contiguous_view(b.x), contiguous_view(b.den), b.phi, contiguous_view(b.s),
               contiguous_view(b.den), species_matrix(trans, 2), 1);
  for (int o = 1; o <= nph; ++o) {
    for (int d = 1; d <= nph; ++d) {
      EXPECT_EQ(trans(1, o, d), 7.0);
      const double expected = o == 1 && d == 3   ? 5e-4 * 0.5
                              : o == 3 && d == 4 ? (1.0 - 0.02 / 0.8) * 0.1 * 9.0
                                                 : 0.0;
      EXPECT_NEAR(trans(2, o, d), expected, 1e-15) << o << ", " << d;
    }
  }
}

TEST(Getcoef, BilinearPressureOnlyAndConstantForms) {
  Equilibrium e;
  // Bilinear: coefficients (pressure, temperature).
  e.n_pressures = 2;
  e.n_temperatures = 2;
  e.ref_pressure = list({100.0, 300.0});
  e.ref_temperature = list({300.0, 400.0});
  e.coefficients.allocate(2, 2);
  e.coefficients(1, 1) = 1.0;
  e.coefficients(2, 1) = 2.0;
  e.coefficients(1, 2) = 3.0;
  e.coefficients(2, 2) = 6.0;
  // Both arguments lie midway, so the result is the mean of the four corners: (1 + 2 + 3 + 6) / 4
  // = 3.
  EXPECT_DOUBLE_EQ(e.getcoef(200.0, 350.0), 3.0);
  EXPECT_DOUBLE_EQ(e.getcoef(50.0, 350.0), 2.0);   // held at the lowest pressure
  EXPECT_DOUBLE_EQ(e.getcoef(400.0, 500.0), 6.0);  // the corner

  // One pressure, several temperatures: along the temperatures.
  Equilibrium t;
  t.n_pressures = 1;
  t.n_temperatures = 2;
  t.ref_pressure = list({100.0});
  t.ref_temperature = list({300.0, 400.0});
  t.coefficients.allocate(1, 2);
  t.coefficients(1, 1) = 1.0;
  t.coefficients(1, 2) = 5.0;
  // The pressure 900 has no influence; 325 is a quarter of the way, so 1 + 0.25 · 4 = 2.
  EXPECT_DOUBLE_EQ(t.getcoef(900.0, 325.0), 2.0);

  // Pressures only: the first column against the pressures.
  Equilibrium p;
  p.n_pressures = 3;
  p.n_temperatures = 1;
  p.ref_pressure = list({100.0, 200.0, 400.0});
  p.ref_temperature = list({350.0});
  p.coefficients.allocate(3, 1);
  p.coefficients(1, 1) = 0.5;
  p.coefficients(2, 1) = 1.5;
  p.coefficients(3, 1) = 3.5;
  // The temperature 10 is ignored; halfway between 200 and 400 gives (1.5 + 3.5) / 2. The next two
  // checks hold the end values outside the pressure range.
  EXPECT_DOUBLE_EQ(p.getcoef(300.0, 10.0), 2.5);
  EXPECT_DOUBLE_EQ(p.getcoef(20.0, 350.0), 0.5);
  EXPECT_DOUBLE_EQ(p.getcoef(800.0, 350.0), 3.5);

  // One value.
  Equilibrium c;
  c.n_pressures = 1;
  c.n_temperatures = 1;
  c.ref_pressure = list({100.0});
  c.ref_temperature = list({350.0});
  c.coefficients.allocate(1, 1);
  c.coefficients(1, 1) = 0.125;
  // Compared exactly, because a single coefficient is returned as it stands, whatever the pressure
  // and temperature.
  EXPECT_EQ(c.getcoef(1e4, 1.0), 0.125);
}

}  // namespace
}  // namespace fimres
