// The compositional cell residual: a closed column in hydrostatic
// equilibrium gives zero residuals; a perforation's source is the rate the
// well model gives (producer: the cell's phases by their mobilities;
// injector: the injected stream by the cell's total mobility) and equals the
// perforation rates that the well totals and the material balance read; a
// perforation flows against its well's direction only when its rate-controlled
// well is stalled; volume balance and
// accumulation terms by hand.
#include "compositional/cmp_residual.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "cmp_grid_case.hpp"
#include "common/text.hpp"
#include "compositional/cmp_time_levels.hpp"
#include "compositional/cmp_unknowns.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/cmp_well_index.hpp"
#include "compositional/cmp_wellbore.hpp"
#include "core/sha_variables.hpp"

namespace fimres {
namespace {

constexpr double day = 86400.0;  // s

// The three pieces of a block's equations and the residual the assembly
// forms from them: sum of face flows + source - accumulation.
struct Terms {
  Array<double, 2> flux;
  std::vector<double> src, acc;

  double residual(int e) const {
    double r = src[static_cast<std::size_t>(e - 1)] - acc[static_cast<std::size_t>(e - 1)];
    for (int f = 1; f <= flux.size(2); ++f) r += flux(e, f);
    return r;
  }
};

// Evaluates cell c (well iw) as the block callback does: at the stored
// iterate (mode "N"), or with the well's unknowns x (mode "W").
Terms evaluate(int c, int iw, char mode = 'N', std::span<const double> x = {}) {
  auto& sha = sha_variables;
  sha.id = c;
  sha.iw = iw;
  sha.ide = sha.idface(1) = sha.le(c);
  sha.idw = sha.idface(2) = sha.lw(c);
  sha.idn = sha.idface(3) = sha.ln(c);
  sha.ids = sha.idface(4) = sha.ls(c);
  sha.idt = sha.idface(5) = sha.lt(c);
  sha.idb = sha.idface(6) = sha.lb(c);
  const int n = cmp_variables.neqcmp;
  Terms t;
  t.flux.allocate(n, cmp_variables.n_faces);
  t.flux = -99.0;
  t.src.assign(static_cast<std::size_t>(n), -99.0);
  t.acc.assign(static_cast<std::size_t>(n), -99.0);
  cmp_variable_selection(x, iw, c, mode);
  cmp_fcnr(mode, t.flux, t.src, t.acc);
  return t;
}

// ---------------------------------------------------------------------------
// Hydrostatic column

// A closed 1 x 1 x 3 column (10 x 10 x 5 m cells, no wells) of one
// hydrocarbon phase without water, brought to rest: each cell's amounts fill
// its pores at its own pressure, and each pressure lies below the one above
// by the face gravity term (the pore-volume-weighted mean of the two
// gradients). Nothing then moves and nothing accumulates.
class CmpResidualColumn : public testing::TestWithParam<std::array<double, 2>> {};

TEST_P(CmpResidualColumn, HydrostaticEquilibriumHasNoResidual) {
  cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 3, {}, {}}, 10.0, 10.0, 5.0});
  cmp_grid_case::set_fluid();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const std::array<double, 2> z = GetParam();  // C1, nC4 mole fractions

  std::vector<int> cells;
  for (int b = 1; b <= sha.nb; ++b) cells.push_back(sha.idv(b));
  std::sort(cells.begin(), cells.end(), [&](int a, int b) { return sha.z(a) < sha.z(b); });
  ASSERT_EQ(cells.size(), 3u);
  for (int c : cells) {
    cmp.press_phase_k(1, c) = 80.0;  // bar
    cmp.temperature_k(c) = 350.0;    // K
    cmp.mol_i_k(1, c) = 1000.0 * z[0];
    cmp.mol_i_k(2, c) = 1000.0 * z[1];
    cmp.mol_i_k(3, c) = 0.0;
  }

  int phase = 0;  // the one hydrocarbon phase
  for (int sweep = 0; sweep < 100; ++sweep) {
    cmp_time_k();
    phase = cmp.saturation_k(1, cells[0]) > 0.5 ? 1 : 2;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const int c = cells[k];
      double total = cmp.mol_i_k(1, c) + cmp.mol_i_k(2, c);
      double volume = 0.0;  // fluid volume per unit bulk volume
      for (int p = 1; p <= 3; ++p) volume += cmp.phase_mol_k(p, c) / cmp.phase_mol_den_k(p, c);
      total *= bom.fik(c) / volume;
      cmp.mol_i_k(1, c) = total * z[0];
      cmp.mol_i_k(2, c) = total * z[1];
      if (k == 0) continue;
      const int above = cells[k - 1];
      const double w1 = bom.fik(above) * sha.vb(above), w2 = bom.fik(c) * sha.vb(c);
      const double gradient =
          (cmp.phase_gradient_k(phase, above) * w1 + cmp.phase_gradient_k(phase, c) * w2) /
          (w1 + w2);
      cmp.press_phase_k(1, c) = cmp.press_phase_k(1, above) + (sha.z(c) - sha.z(above)) * gradient;
    }
  }
  cmp_time_k();
  for (int c : cells) {
    ASSERT_NEAR(cmp.saturation_k(phase, c), 1.0, 1e-12) << "one phase in cell " << c;
    for (int i = 1; i <= 3; ++i) cmp.mol_i_n(i, c) = cmp.mol_i_k(i, c);
  }
  ASSERT_GT(cmp.press_phase_k(1, cells[2]) - cmp.press_phase_k(1, cells[0]), 0.01)
      << "pressure grows with depth";
  sha.dt = day;

  for (int c : cells) {
    const Terms t = evaluate(c, 0);
    // Accumulation scale: the cell's amount in place turned over in one step.
    const double amount = cmp.mol_i_k(1, c) + cmp.mol_i_k(2, c);
    const double scale = amount * sha.vb(c) / sha.dt;  // mol/s
    EXPECT_LT(std::abs(t.residual(1)), 1e-10) << "volume balance, cell " << c;
    for (int e = 2; e <= cmp.neqcmp; ++e) {
      EXPECT_LT(std::abs(t.residual(e)), 1e-10 * scale) << "equation " << e << ", cell " << c;
      EXPECT_EQ(t.acc[static_cast<std::size_t>(e - 1)], 0.0);
      EXPECT_EQ(t.src[static_cast<std::size_t>(e - 1)], 0.0);
    }
  }

  // The column is really at rest only because the pressures balance: the
  // top cell under a pressure 0.01 bar too high pushes fluid down.
  cmp.press_phase_k(1, cells[0]) += 0.01;
  const Terms pushed = evaluate(cells[0], 0);
  const double scale =
      (cmp.mol_i_k(1, cells[0]) + cmp.mol_i_k(2, cells[0])) * sha.vb(cells[0]) / day;
  EXPECT_GT(std::abs(pushed.residual(2)), 1e-6 * scale);
}

// A gas of mostly methane and a liquid of mostly butane at 350 K.
INSTANTIATE_TEST_SUITE_P(OnePhase, CmpResidualColumn,
                         testing::Values(std::array<double, 2>{0.95, 0.05},
                                         std::array<double, 2>{0.05, 0.95}));

// ---------------------------------------------------------------------------
// Well source

// One 10 x 10 x 5 m block of C1/nC4/water at 60 bar and 350 K (all three
// phases mobile) with a well in `mode`; the injector injects methane. A
// "BHFP" well's perforation flows only in its well's direction; a
// rate-controlled well whose only perforation points against its direction
// is stalled, and its perforation then follows the linear law both ways; a
// rate well at a target of 0 is shut and moves nothing, whichever way its
// drawdown points.
struct SourceCase {
  const char* name;
  const char* type;
  const char* mode;
  double vsop;   // bar for "BHFP", m3/s for a rate
  double pwf;    // bar
  bool flowing;  // the perforation moves fluid at its actual drawdown
};

void PrintTo(const SourceCase& c, std::ostream* os) {
  *os << c.name;
}

const SourceCase source_cases[] = {
    {"producer_drawdown", "PRODUCER", "BHFP", 55.0, 55.0, true},
    {"producer_back_pressure", "PRODUCER", "BHFP", 65.0, 65.0, false},
    {"injector_overpressure", "INJECTOR", "BHFP", 65.0, 65.0, true},
    {"injector_underpressure", "INJECTOR", "BHFP", 55.0, 55.0, false},
    {"stalled_rate_producer", "PRODUCER", "QORC", 1e-4, 65.0, true},
    {"stalled_rate_injector", "INJECTOR", "QGSC", 1e-2, 55.0, true},
    {"zero_rate_producer", "PRODUCER", "QORC", 0.0, 55.0, false},
    {"zero_rate_injector", "INJECTOR", "QGSC", 0.0, 65.0, false},
};

class CmpResidualWellSource : public testing::TestWithParam<SourceCase> {
 protected:
  int c = 0;
  void SetUp() override {
    const SourceCase& sc = GetParam();
    cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 1, {}, {}}, 10.0, 10.0, 5.0});
    cmp_grid_case::set_fluid();
    auto& sha = sha_variables;
    auto& cmp = cmp_variables;
    c = sha.idv(1);
    cmp_grid_case::set_current_wells({{sc.type, sc.mode, c, "GAS"}});
    sha.vsop.allocate(1);
    sha.vsop(1) = sc.vsop;
    sha.vifc.allocate(1, 3);
    sha.vifc(1, 1) = 1.0;  // methane
    sha.qlty.allocate(1);
    sha.injt.allocate(1);
    cmp.press_phase_k(1, c) = 60.0;                     // bar
    cmp.temperature_k(c) = 350.0;                       // K
    const double amounts[] = {2000.0, 1500.0, 4000.0};  // mol/m3
    for (int i = 1; i <= 3; ++i) cmp.mol_i_k(i, c) = cmp.mol_i_n(i, c) = amounts[i - 1];
    sha.dt = day;
    cmp.pwfk(1) = sc.pwf;  // as the start of the control interval leaves it
    cmp_time_k();          // the well's head, stream and perforation rates
  }
};

TEST_P(CmpResidualWellSource, SourceIsTheWellModelAndTheRates) {
  const SourceCase& sc = GetParam();
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  ASSERT_EQ(cmp.pwfk(1), sc.pwf);
  ASSERT_EQ(bom.hwk(c), 0.0) << "the only perforation is the reference depth";
  const Terms t = evaluate(c, 1);

  double gwl = 0.0;
  cmp_well_model(1, c, bom.kx, bom.ky, gwl);
  if (!cmp_well_shut(1)) {
    EXPECT_EQ(bom.gwl, gwl) << "the source's own well index";
  }
  const double d = sc.flowing ? 60.0 - sc.pwf : 0.0;  // bar, the drawdown that moves fluid
  const bool producer = keyword_is(sc.type, "PRODUCER");
  double total_mobility = 0.0;
  for (int p = 1; p <= 3; ++p) total_mobility += cmp.mobility(p);
  for (int i = 1; i <= 3; ++i) {
    double expected = 0.0;  // mol/s
    for (int p = 1; p <= 3; ++p) {
      expected += producer
                      ? -cmp.mobility(p) * gwl * d * cmp.phase_mol_den(p) * cmp.mol_frac(i, p)
                      : -cmp.phase_vol_frac_perf_k(p, c) * d * total_mobility * gwl *
                            cmp.phase_molden_perf_k(p, c) * cmp.molar_fractions_perf_k(i, p, c);
    }
    const double src = t.src[static_cast<std::size_t>(i)];
    EXPECT_NEAR(src, expected, 1e-12 * std::abs(expected) + 1e-300) << "component " << i;
    // The perforation rates of the same iterate carry the same flow.
    EXPECT_NEAR(cmp.mol_comp_rate_k(i, c), src, 1e-10 * std::abs(src) + 1e-300)
        << "component " << i;
  }
  for (int p = 1; p <= 3; ++p) {
    EXPECT_NEAR(cmp.phase_mol_rate(p), cmp.phase_mol_rate_k(p, c),
                1e-10 * std::abs(cmp.phase_mol_rate(p)) + 1e-300);
  }

  // Against the direction, or at a target of 0: nothing; for a stalled rate
  // well, the back-flow (into a producer's cell, out of an injector's) that
  // its equation counts.
  if (!sc.flowing) {
    for (int e = 1; e <= cmp.neqcmp; ++e) EXPECT_EQ(t.src[static_cast<std::size_t>(e - 1)], 0.0);
    for (int p = 1; p <= 3; ++p) EXPECT_EQ(cmp.phase_mol_rate(p), 0.0);
  } else if (producer) {
    // Out of the cell for a positive drawdown, into it for a negative one.
    for (int i = 1; i <= 3; ++i) EXPECT_LT(d * t.src[static_cast<std::size_t>(i)], 0.0);
  } else {
    EXPECT_LT(d * t.src[1], 0.0) << "methane enters (or, stalled, leaves)";
    // The flash holds an absent component at a trace (1e-20).
    EXPECT_LT(std::abs(t.src[2]), 1e-15 * std::abs(t.src[1])) << "no butane in the injected gas";
  }
}

INSTANTIATE_TEST_SUITE_P(Perforations, CmpResidualWellSource, testing::ValuesIn(source_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The Jacobian's well column evaluates the perforated cell at a perturbed
// pwf (mode "W"). Its source must be the one the iterate at that pwf gives,
// stream included: the injected gas is denser at a higher pwf, and a source
// that kept the iterate's stream would leave each Newton update with a
// balance error of about the update times the source over the pressure.
TEST(CmpResidualWellColumn, PerturbedPwfSeesTheStreamOfThatPwf) {
  cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 1, {}, {}}, 10.0, 10.0, 5.0});
  cmp_grid_case::set_fluid();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int c = sha.idv(1);
  cmp_grid_case::set_current_wells({{"INJECTOR", "QGSC", c, "GAS"}});
  sha.vsop.allocate(1);
  sha.vsop(1) = 1e-2;
  sha.vifc.allocate(1, 3);
  sha.vifc(1, 1) = 1.0;  // methane
  sha.qlty.allocate(1);
  sha.injt.allocate(1);
  cmp.press_phase_k(1, c) = 60.0;                     // bar
  cmp.temperature_k(c) = 350.0;                       // K
  const double amounts[] = {2000.0, 1500.0, 4000.0};  // mol/m3
  for (int i = 1; i <= 3; ++i) cmp.mol_i_k(i, c) = cmp.mol_i_n(i, c) = amounts[i - 1];
  sha.dt = day;
  cmp.pwfk(1) = 65.0;  // bar
  cmp_time_k();

  // Mode "W" at pwf 70 bar, from the iterate at 65 bar.
  const std::array<double, 1> perturbed{70.0};
  const Terms w = evaluate(c, 1, 'W', perturbed);
  ASSERT_EQ(bom_variables.pwf, 70.0);

  // The iterate at 70 bar.
  cmp.pwfk(1) = 70.0;
  cmp_time_k();
  const Terms t = evaluate(c, 1);
  EXPECT_GT(t.src[1], 0.0) << "methane enters";
  for (int i = 1; i <= 3; ++i) {
    const auto e = static_cast<std::size_t>(i);
    EXPECT_NEAR(w.src[e], t.src[e], 1e-12 * std::abs(t.src[e]) + 1e-300) << "component " << i;
  }
}

// A cell without a well, or opened by a shut well, has no source; the
// volume balance is porosity against the fluid volume, and the component
// accumulation the change of the amount over the step.
TEST(CmpResidualTerms, NoWellShutWellAndAccumulation) {
  cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 1, {}, {}}, 10.0, 10.0, 5.0});
  cmp_grid_case::set_fluid();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int c = sha.idv(1);
  cmp_grid_case::set_current_wells({{"PRODUCER", "SHUT", c}});
  cmp.press_phase_k(1, c) = 60.0;
  cmp.temperature_k(c) = 350.0;
  const double amounts[] = {2000.0, 1500.0, 4000.0};
  const double old_amounts[] = {1990.0, 1510.0, 3900.0};
  for (int i = 1; i <= 3; ++i) {
    cmp.mol_i_k(i, c) = amounts[i - 1];
    cmp.mol_i_n(i, c) = old_amounts[i - 1];
  }
  sha.dt = 0.5 * day;
  cmp_time_k();

  for (int iw : {0, 1}) {
    const Terms t = evaluate(c, iw);
    for (int e = 1; e <= cmp.neqcmp; ++e) {
      EXPECT_EQ(t.src[static_cast<std::size_t>(e - 1)], 0.0) << "well " << iw;
      for (int f = 1; f <= 6; ++f) EXPECT_EQ(t.flux(e, f), 0.0) << "a closed block";
    }
    for (int p = 1; p <= 3; ++p) EXPECT_EQ(cmp.phase_mol_rate(p), 0.0);
    double volume = 0.0;
    for (int p = 1; p <= 3; ++p) volume += cmp.phase_mol(p) / cmp.phase_mol_den(p);
    EXPECT_DOUBLE_EQ(t.acc[0], volume - bom_variables.fi);
    EXPECT_DOUBLE_EQ(t.residual(1), bom_variables.fi - volume);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_DOUBLE_EQ(t.acc[static_cast<std::size_t>(i)],
                       (amounts[i - 1] - old_amounts[i - 1]) * 500.0 / (0.5 * day));
    }
  }
}

}  // namespace
}  // namespace fimres
