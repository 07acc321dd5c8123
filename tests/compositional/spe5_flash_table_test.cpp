// Both flash packages on the SPE5 fluid (Killough and Kossack 1987: C1, C3,
// C6, C10, C15, C20 with the published critical data, acentric factors and
// interaction coefficients) at 160 F, against the reference splits of
// tests/compositional/spe5_flash_reference.py, an independent Peng-Robinson
// flash that minimises the Gibbs energy from every stationary point of the
// tangent-plane distance and keeps the least.
//
// The feeds: a block near the injector of a 1-D gas injection with this
// fluid (cases/compositional-gas-line's kind), whose oil is stripped of its
// light ends, that the first package once split into two phases equal to
// the feed (L 0.919, x_C1 0.7414, G/RT that of the feed) where the true split
// is L 0.0722 with x_C1 0.5687: of its two stability trials the vapour-like
// one stops at a stationary point next to the feed (tm -1.1e-8), from whose
// K-values substitution meets its tolerance at once; the same feed near its
// dew point; three feeds near a critical point of the fluid (Gibbs energy
// 2.7e-8 to 5.6e-6 below the feed's, all K close to 1: genuine splits, which
// a flash keeps); the initial oil just below and above its bubble point and
// the injection gas just below and above its dew point.
//
// Each answer must be the reference's: one phase or two; the Gibbs energy
// of a split below the feed's by the reference's margin (to 1 % of it, or
// 1e-9 where that is larger: each package computes it with its own
// equation of state, whose constants differ from the exact ones in the
// seventh digit), the liquid fraction and the phase compositions. Away from
// the critical point to 1e-6; near it, where the split moves by 0.03 in
// liquid fraction per psi, the single-precision constants of the first
// package's cubic (1 + sqrt(2), 2 pi / 3, ...) move the liquid fraction by
// up to 2e-4 against the exact ones, so there 1e-3, and 1e-4 in mole
// fraction.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "compositional/peng_robinson_flash.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_entry.hpp"
#include "../flash/package_fluid.hpp"

namespace fimres {
namespace {

using package_fluid::psi_per_bar;
using package_fluid::values;

const double t160 = package_fluid::spe5_temperature;  // K (160 F)

// The SPE5 fluid for both packages: the phase-equilibrium package's fluid,
// then the first package's arrays taken from it as a run takes them. The
// critical volumes (ft3/lbmol; only their ratios name a single phase) are
// those of the published C1 to C10 and, for C15 and C20, of n-pentadecane
// and n-eicosane (Poling, Prausnitz and O'Connell 2001).
void set_up_spe5() {
  package_fluid::set_up(package_fluid::spe5_oil());
  auto& cmp = cmp_variables;
  sha_variables.nfunit = 1;
  cmp.numfluidphases = 3;
  cmp.n_phases = 4;
  cmp.vc.allocate(1, 7);
  const double vc[] = {1.5985, 3.2109, 5.9231, 10.0867, 15.52, 21.46};
  for (int i = 1; i <= 6; ++i) cmp.vc(1, i) = vc[i - 1];
  eos_variables.alpha.allocate(6);
  eos_variables.apsum.allocate(6);
  eos_variables.aa.allocate(6, 6);
  eos_invariableproperties();
}

// G/RT per mole of a phase of composition x at p (bar): sum x_i ln(f_i / p),
// the root of the cubic of least Gibbs energy.
double phase_gibbs(double p, const Array<double, 1>& x) {
  auto& eos = eos_variables;
  double z = 0.0;
  Phaselike root = Phaselike::liquid;
  z_compressibility(1, t160, p, x, z, root, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  Array<double, 1> f;
  fugacities(1, x, z, p, f, eos.bpm, eos.b_eos, eos.a_eos, eos.aam, eos.apsum);
  double g = 0.0;
  for (int i = 1; i <= x.size(1); ++i) g += x(i) * std::log(f(i) / p);
  return g;
}

// One answer of a package: liquid fraction, compositions, converged.
struct Answer {
  bool converged = false;
  int phases = 0;
  double liquid = 0.0;
  Array<double, 1> x, y;
};

Answer first_package(double p, const Array<double, 1>& z) {
  Answer a;
  Array<double, 1> zp(3);
  a.converged = pengrobinson(1, p, t160, z, a.x, a.y, a.liquid, zp);
  a.phases = a.liquid > 0.0 && a.liquid < 1.0 ? 2 : 1;
  return a;
}

Answer second_package(double p, const Array<double, 1>& z) {
  constexpr int oil = 1, gas = 2;  // slots of the entry
  Answer a;
  Array<double, 2> x(6, 3);
  Array<double, 1> beta(3), zp(3);
  a.converged = flash::cmp_isothermal(0, p, t160, z, x, beta, zp);
  a.phases = beta(oil) > 0.0 && beta(gas) > 0.0 ? 2 : 1;
  a.liquid = beta(oil);
  a.x.allocate(6);
  a.y.allocate(6);
  for (int i = 1; i <= 6; ++i) {
    a.x(i) = x(i, oil);
    a.y(i) = x(i, gas);
  }
  return a;
}

struct Feed {
  const char* name;
  double p_psia;
  std::vector<double> z;
  double gibbs;                // G/RT of the equilibrium, per mole of feed
  double gibbs_feed;           // G/RT of the feed as one phase
  double liquid;               // liquid mole fraction of a split (-1: one phase)
  std::vector<double> x, y;    // liquid and vapour compositions of a split
  bool near_critical = false;  // the looser tolerances
};

// The rows are printed by /usr/bin/python3 tests/compositional/spe5_flash_reference.py.
const std::vector<Feed>& feeds() {
  static const std::vector<Feed> rows = {
      // tm -0.03114; least tm of the liquid -2.2e-15 (the split is the global minimum)
      {"gas-line block", 3046.535753559705,
       {0.741465173841961, 0.20978169679653447, 0.03707867714848204, 0.000689269479142291,
        0.004353183861272888, 0.006631998872607371},
       -1.354092153, -1.353202220, 0.072201816,
       {0.5686553321, 0.2684226696, 0.07988077027, 0.002515104321, 0.0254074416, 0.05511868209},
       {0.7549133402, 0.2052182208, 0.03374779238, 0.0005471819077, 0.002714728793,
        0.002858735866}},
      // tm -0.0001391
      {"gas-line block near its dew point", 3446.0,
       {0.741465173841961, 0.20978169679653447, 0.03707867714848204, 0.000689269479142291,
        0.004353183861272888, 0.006631998872607371},
       -1.384292096, -1.384291968, 0.001851298,
       {0.6183269504, 0.2513664335, 0.06516286112, 0.00184804537, 0.01855181323, 0.04474389638},
       {0.7416935622, 0.2097045683, 0.03702658851, 0.0006871202604, 0.004326849209,
        0.006561311517}},
      // tm -2.341e-07
      {"near critical, bubble side", 3755.2,
       {0.68972304, 0.22733978, 0.049894335, 0.0012359548, 0.010657178, 0.021149717},
       -1.837955042, -1.837955015, 0.794851628,
       {0.687433647, 0.2281126, 0.0504075799, 0.001257780281, 0.01093148136, 0.02185691143},
       {0.6985933247, 0.2243454674, 0.04790575582, 0.001151391491, 0.009594383672, 0.018409677},
       true},
      // tm -1.322e-06
      {"near critical", 3751.8,
       {0.6934482, 0.22607569, 0.048971675, 0.0011965963, 0.010203324, 0.020104518},
       -1.806502894, -1.806502226, 0.471342842,
       {0.6829097317, 0.2296329087, 0.05133045888, 0.00129671971, 0.01146332238, 0.02336685862},
       {0.7028441369, 0.2229041254, 0.04686861815, 0.001107327752, 0.009079928161, 0.01719586361},
       true},
      // tm -2.643e-05
      {"near critical, dew side", 3734.6,
       {0.69903594, 0.22417956, 0.047587686, 0.0011375586, 0.0095225426, 0.01853672},
       -1.758720161, -1.758714588, 0.309201974,
       {0.6742401947, 0.2325490098, 0.05313251919, 0.001372274731, 0.01247825802, 0.02622774364},
       {0.7101345362, 0.2204333825, 0.04510581193, 0.001032499384, 0.00819956095, 0.01509420897},
       true},
      // tm -0.0006069
      {"oil below its bubble point", 2300.0, {0.5, 0.03, 0.07, 0.2, 0.15, 0.05},
       -5.237222072, -5.237221799, 0.999099545,
       {0.499572161, 0.03001379573, 0.07005670014, 0.2001773832, 0.1501349086, 0.05004505134},
       {0.9747085056, 0.01469295313, 0.007088394806, 0.003184616356, 0.0003122248617,
        1.330519912e-05}},
      // tm 0.0004404
      {"oil above its bubble point", 2305.0, {0.5, 0.03, 0.07, 0.2, 0.15, 0.05},
       -5.237415745, -5.237415745, -1.0, {}, {}},
      // tm -0.0002017
      {"gas below its dew point", 3670.0, {0.77, 0.2, 0.01, 0.01, 0.005, 0.005},
       -1.268564115, -1.268563961, 0.001531314,
       {0.6338524629, 0.247164759, 0.01899575307, 0.03052728299, 0.02592288355, 0.04353685852},
       {0.7702088043, 0.1999276652, 0.009986203554, 0.009968518083, 0.004967911365,
        0.004940897478}},
      // tm 0.0001225
      {"gas above its dew point", 3680.0, {0.77, 0.2, 0.01, 0.01, 0.005, 0.005},
       -1.269102302, -1.269102302, -1.0, {}, {}},
  };
  return rows;
}

void expect_reference(const Feed& feed, const Answer& a, double p) {
  const Array<double, 1> z = values(feed.z);
  Array<double, 1> zn(6);
  double sum = 0.0;
  for (int i = 1; i <= 6; ++i) sum += z(i);
  for (int i = 1; i <= 6; ++i) zn(i) = z(i) / sum;
  EXPECT_TRUE(a.converged);
  const bool split = feed.liquid >= 0.0;
  ASSERT_EQ(a.phases, split ? 2 : 1);
  const double g_feed = phase_gibbs(p, zn);
  EXPECT_NEAR(g_feed, feed.gibbs_feed, 2e-6) << "G/RT of the feed";
  if (!split) return;
  const double g = a.liquid * phase_gibbs(p, a.x) + (1.0 - a.liquid) * phase_gibbs(p, a.y);
  const double margin = feed.gibbs - feed.gibbs_feed;
  EXPECT_NEAR(g - g_feed, margin, std::max(1e-9, 1e-2 * std::abs(margin)))
      << "G/RT of the split below the feed's";
  EXPECT_NEAR(a.liquid, feed.liquid, feed.near_critical ? 1e-3 : 1e-6);
  const double tolerance = feed.near_critical ? 1e-4 : 1e-6;
  for (int i = 1; i <= 6; ++i) {
    const auto c = static_cast<std::size_t>(i - 1);
    EXPECT_NEAR(a.x(i), feed.x[c], tolerance) << "liquid, component " << i;
    EXPECT_NEAR(a.y(i), feed.y[c], tolerance) << "vapour, component " << i;
    EXPECT_NEAR(a.liquid * a.x(i) + (1.0 - a.liquid) * a.y(i), zn(i), 1e-10)
        << "balance, component " << i;
  }
}

TEST(Spe5FlashTable, BothPackagesGiveTheReferenceSplit) {
  set_up_spe5();
  for (const Feed& feed : feeds()) {
    SCOPED_TRACE(feed.name);
    const double p = feed.p_psia / psi_per_bar;
    const Array<double, 1> z = values(feed.z);
    {
      SCOPED_TRACE("first package (pengrobinson)");
      expect_reference(feed, first_package(p, z), p);
    }
    {
      SCOPED_TRACE("second package (flash::cmp_isothermal)");
      expect_reference(feed, second_package(p, z), p);
    }
  }
}

}  // namespace
}  // namespace fimres
