// The flow modifiers of the species on one block (cell 1 of a one-cell
// fixture: oil, gas, water and the rock), against values worked out by hand
// from the modifier formulas: the order of a list, the relative-permeability
// blend and its interpolation factor, the polymer's water relative
// permeability and viscosity, the upgrading reactions, and the agreement of
// the residual evaluation (mode 'I') with the stored iterate (mode 'K').
#include "species/flow_modificators.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "../test_support.hpp"
#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "species/characterization.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

namespace fm = flow_modificators;
namespace ch = characterization;

constexpr int nph = 4;  // oil, gas, water, rock
constexpr int nfp = 3;
constexpr int ncomp = 3;       // A, B and water
constexpr double fib = 0.2;    // reference porosity
constexpr double k0 = 1e-13;   // [m2]
constexpr double cp = 1e-8;    // [bar s] per cP
constexpr double vb = 100.0;   // [m3]
constexpr double temp = 350.0;  // [K]

// The block's values as the compositional model hands them over.
struct Block {
  std::vector<double> S{0.3, 0.2, 0.5};
  std::vector<double> kr{0.4, 0.05, 0.25};
  std::vector<double> mu{1.0 * cp, 0.02 * cp, 0.5 * cp};
  double phi = fib;
  double kx = k0, ky = k0, kz = k0;
  double krog = 0.0, krow = 0.0;
  std::vector<double> gen = std::vector<double>(ncomp, -1.0);
  double rxn_heat = -1.0;
};

// One cell of flow unit 1, species of the given names, each with an empty
// list. The flow unit's water-oil table: krw 0, 0.2, 1 at Sw 0, 0.5, 1.
void set_up(const std::vector<const char*>& names) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& spc = spc_variables;
  const int nsp = static_cast<int>(names.size());
  sha.nf = 1;
  sha.nb = 1;
  sha.nfunit = 1;
  sha.funit.allocate(1);
  sha.funit = 1;
  sha.fib.allocate(1);
  sha.fib = fib;
  sha.vb.allocate(1);
  sha.vb = vb;
  sha.kabsconv = 9.869233e-16;
  sha.nkrwo1.allocate(1);
  sha.nkrwo1 = 3;
  sha.vsw1.allocate(1, 3);
  sha.vkrw1.allocate(1, 3);
  sha.vkrow1.allocate(1, 3);
  const double sw[] = {0.0, 0.5, 1.0}, krw[] = {0.0, 0.2, 1.0}, krow[] = {1.0, 0.3, 0.0};
  for (int r = 1; r <= 3; ++r) {
    sha.vsw1(1, r) = sw[r - 1];
    sha.vkrw1(1, r) = krw[r - 1];
    sha.vkrow1(1, r) = krow[r - 1];
  }

  cmp.n_phases = nph;
  cmp.numfluidphases = nfp;
  cmp.nnoc = ncomp - 1;
  cmp.rr = 8.314472198486328;
  cmp.mww.allocate(1, ncomp + 1);
  cmp.mww(1, 1) = 0.1;  // [kg/mol] A
  cmp.mww(1, 2) = 0.2;  // B
  cmp.mww(1, 3) = 0.018;
  cmp.mww(1, 4) = 0.06;
  cmp.saturation_k.allocate(nfp, 1);
  cmp.relative_perm_k.allocate(nfp, 1);
  cmp.phase_visc_k.allocate(nfp, 1);
  cmp.phase_mol_k.allocate(nph, 1);
  cmp.cmp_velocity.allocate(nfp, 6, 1);
  cmp.gen_comp_rate_k.allocate(ncomp, 1);
  bom_variables.fik.allocate(1);
  bom_variables.kxk.allocate(1);
  bom_variables.kyk.allocate(1);
  bom_variables.kzk.allocate(1);

  numerical_control.n_spc = nsp;
  spc.active_spc = 1;
  spc.x_spc_k.allocate(nsp, nph, 1, 1);
  spc.spcfxn.allocate(nsp, 1);
  ch::state.spc_props.allocate(nsp);
  for (int i = 1; i <= nsp; ++i) ch::state.spc_props(i).p = ch::make_specie(names[std::size_t(i - 1)]);
  fm::state.spcallmodifiers.allocate(nsp);
}

// Appends a modifier to the list of species i.
template <typename T>
T& add(int i, std::shared_ptr<T> modifier = std::make_shared<T>()) {
  auto& list = fm::state.spcallmodifiers(i);
  list.modifiers[std::size_t(list.count)].p = modifier;
  ++list.count;
  return *modifier;
}

void add_empty_slot(int i) {
  ++fm::state.spcallmodifiers(i).count;
}

double& amount(int species, int phase) {
  return spc_variables.x_spc_k(species, phase, 1, 1);
}

// Phase compositions: A 0.6, B 0.4 in the oil, water in the water.
Array<double, 2> compositions() {
  Array<double, 2> x(ncomp, nph);
  x(1, 1) = 0.6;
  x(2, 1) = 0.4;
  x(3, 3) = 1.0;
  return x;
}
const std::vector<double> phase_mol{5000.0, 0.0, 20000.0, 30000.0};  // [mol/m3]

// The residual evaluation of the block.
void evaluate_I(Block& b) {
  const Array<double, 2> x = compositions();
  spc_properties('I', 1, 1, b.S, b.kr, b.krog, b.krow, b.kx, b.ky, b.kz, b.phi, b.mu, 100.0, temp,
                 x, phase_mol, b.gen, b.rxn_heat);
}

// The iterate sweep on the block: its values go into the iterate arrays
// first, as the compositional model stores them, and come back from there.
void evaluate_K(Block& b) {
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  for (int p = 1; p <= nfp; ++p) {
    cmp.saturation_k(p, 1) = b.S[std::size_t(p - 1)];
    cmp.relative_perm_k(p, 1) = b.kr[std::size_t(p - 1)];
    cmp.phase_visc_k(p, 1) = b.mu[std::size_t(p - 1)];
  }
  for (int p = 1; p <= nph; ++p) cmp.phase_mol_k(p, 1) = phase_mol[std::size_t(p - 1)];
  bom.fik(1) = b.phi;
  bom.kxk(1) = b.kx;
  bom.kyk(1) = b.ky;
  bom.kzk(1) = b.kz;
  const Array<double, 2> x = compositions();
  spc_properties('K', 1, 1, std::span<const double>(&cmp.saturation_k(1, 1), nfp),
                 std::span<double>(&cmp.relative_perm_k(1, 1), nfp), b.krog, b.krow, bom.kxk(1),
                 bom.kyk(1), bom.kzk(1), bom.fik(1),
                 std::span<double>(&cmp.phase_visc_k(1, 1), nfp), 100.0, temp, x,
                 std::span<const double>(&cmp.phase_mol_k(1, 1), nph), b.gen, b.rxn_heat);
  for (int p = 1; p <= nfp; ++p) {
    b.kr[std::size_t(p - 1)] = cmp.relative_perm_k(p, 1);
    b.mu[std::size_t(p - 1)] = cmp.phase_visc_k(p, 1);
  }
  b.phi = bom.fik(1);
  b.kx = bom.kxk(1);
  b.ky = bom.kyk(1);
  b.kz = bom.kzk(1);
}

void expect_rel(double actual, double expected, const std::string& what, double tol = 1e-12) {
  EXPECT_NEAR(actual, expected, tol * std::abs(expected) + 1e-300) << what;
}

// ---- Porosity and permeability -------------------------------------------

TEST(FlowModifiers, ListOrderAndSpeciesKindSetPorosityAndPermeability) {
  struct Case {
    const char* what;
    const char* species;  // its amount on the rock takes 0.02 of the bulk volume
    std::vector<std::string> list;
    double phi, k;
  };
  const double reduced = fib - 0.02;
  const double scale = std::pow(reduced / fib, 3.0);  // 0.729
  const Case cases[] = {
      {"porosity, then permeability: the reduced porosity", "TRACER",
       {"POROSITY", "PERMEABILITY"}, reduced, k0 * scale},
      {"permeability, then porosity: fi = fib changes nothing", "TRACER",
       {"PERMEABILITY", "POROSITY"}, reduced, k0},
      {"a nanoparticle's amount as its volume fraction", "NANOPARTICLE", {"POROSITY"}, reduced,
       k0},
      {"an asphaltene's amount as its volume fraction", "ASPHALTENE", {"POROSITY"}, reduced,
       k0},
      {"Herschel-Bulkley changes nothing", "POLYMER", {"VISCOSITY_HER_BULK"}, fib, k0},
      {"an empty list changes nothing", "TRACER", {}, fib, k0},
      {"an empty slot changes nothing", "TRACER", {""}, fib, k0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_up({c.species});
    auto* species = ch::state.spc_props(1).p.get();
    if (auto* nano = dynamic_cast<ch::Nanoparticle*>(species)) {
      nano->molecular_weight = 0.2;      // [kg/mol]
      nano->density = 2000.0;            // [kg/m3]
      nano->molar_density = 2000.0 * 1000.0 / 0.2;
      amount(1, 4) = 0.02 * nano->molar_density;
    } else if (auto* asph = dynamic_cast<ch::Asphaltene*>(species)) {
      asph->molecular_weight = 0.75;
      asph->density = 1200.0;
      amount(1, 4) = 0.02 * 1000.0 * 1200.0 / 0.75;
    } else {
      amount(1, 4) = 0.02;
    }
    for (const std::string& kind : c.list) {
      if (kind == "POROSITY") add<fm::Spcpor>(1);
      if (kind == "PERMEABILITY") add<fm::Spcperm>(1);
      if (kind == "VISCOSITY_HER_BULK") add<fm::Herschel_bulkley>(1);
      if (kind.empty()) add_empty_slot(1);
    }
    Block b;
    const Block before = b;
    evaluate_I(b);
    expect_rel(b.phi, c.phi, "porosity");
    for (double k : {b.kx, b.ky, b.kz}) expect_rel(k, c.k, "permeability");
    EXPECT_EQ(b.kr, before.kr);
    EXPECT_EQ(b.mu, before.mu);
    EXPECT_EQ(b.gen, std::vector<double>(ncomp, 0.0));
    EXPECT_EQ(b.rxn_heat, 0.0);
  }
}

// ---- Relative permeabilities ---------------------------------------------

// The modifier's own tables: krg 0 → 0.5 and krog 0.8 → 0 over Sg 0 → 1;
// krw 0 → 0.6 and krow 0.9 → 0 over Sw 0 → 1. At Sg 0.2, Sw 0.5: krg 0.1,
// krog 0.64, krw 0.3, krow 0.45, krocw 0.9, and Stone's oil value
// 0.9·((0.45/0.9 + 0.3)·(0.64/0.9 + 0.1) − 0.4) = 0.224.
constexpr double own_kro = 0.224, own_krg = 0.1, own_krw = 0.3;

fm::Spckr& add_rel_perm(int i) {
  auto& m = add<fm::Spckr>(i);
  m.rf_type = "TAB";
  m.nkrgo.allocate(1);
  m.nkrwo.allocate(1);
  m.nkrgo = 2;
  m.nkrwo = 2;
  for (auto* t : {&m.vsg, &m.vpcgo, &m.vkrg, &m.vkrog, &m.vsw, &m.vpcow, &m.vkrw, &m.vkrow}) {
    t->allocate(1, 2);
  }
  m.vsg(1, 2) = 1.0;
  m.vkrg(1, 2) = 0.5;
  m.vkrog(1, 1) = 0.8;
  m.vsw(1, 2) = 1.0;
  m.vkrw(1, 2) = 0.6;
  m.vkrow(1, 1) = 0.9;
  m.max_ref_conc = 10.0;
  return m;
}

TEST(FlowModifiers, RelativePermeabilityBlendAndPolymerReductionAfterIt) {
  set_up({"TRACER", "POLYMER"});
  add_rel_perm(1);
  for (const double f : {0.0, 1.0, 0.5}) {
    SCOPED_TRACE(f);
    spc_variables.spcfxn(1, 1) = f;
    Block b;
    const Block before = b;
    evaluate_I(b);
    expect_rel(b.kr[0], f * own_kro + (1 - f) * before.kr[0], "oil");
    expect_rel(b.kr[1], f * own_krg + (1 - f) * before.kr[1], "gas");
    expect_rel(b.kr[2], f * own_krw + (1 - f) * before.kr[2], "water");
  }

  // A water relative-permeability reduction after the blend starts again
  // from the flow unit's table (0.2 at Sw 0.5); with rrf 1 it keeps it.
  auto& red = add<fm::Pol_krw_mod>(2);
  red.sol_conc = Array<double, 1>(2);
  red.ads_conc = Array<double, 1>(2);
  red.sol_conc(2) = 1.0;
  red.ads_conc(2) = 5.0;
  red.ads_max = 5.0;
  red.rrf = 1.0;
  amount(2, 3) = 0.05;
  Block b;
  evaluate_I(b);
  expect_rel(b.kr[2], 0.2, "water from the table");
  expect_rel(b.kr[0], 0.5 * own_kro + 0.5 * 0.4, "oil keeps the blend");
}

// The interpolation factor, computed in mode 'K' only.
TEST(FlowModifiers, InterpolationFactorOfSurfactants) {
  struct Case {
    const char* what;
    int ift_mode;
    double water, gas, rock;  // the surfactant's amounts per bulk volume
    double sg;
    double f;
  };
  // Water holds φ·Sw = 0.1 of the bulk volume, the rock 1 − φ = 0.8.
  const Case cases[] = {
      {"above max_ref_conc", 0, 3.0, 0.0, 0.0, 0.2, 1.0},
      {"no amount", 0, 0.0, 0.0, 0.0, 0.2, 0.0},
      {"half of max_ref_conc", 0, 0.5, 0.0, 0.0, 0.2, 0.5},
      {"a phase without saturation adds nothing", 0, 0.5, 7.0, 0.0, 0.0, 0.5},
      {"the rock part", 0, 0.0, 0.0, 0.4, 0.2, 0.05},
      {"tension at min_ref_ift", 1, 1.0, 0.0, 0.0, 0.2, 1.0},
      {"tension at initial_ift (no amount)", 1, 0.0, 0.0, 0.0, 0.2, 0.0},
      {"tension half way", 1, 0.5, 0.0, 0.0, 0.2, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_up({"SURFACTANT"});
    auto& m = add_rel_perm(1);
    if (c.ift_mode == 1) {
      m.ift_mode = 1;
      m.xs_conc = Array<double, 1>(2);
      m.ift = Array<double, 1>(2);
      m.xs_conc(2) = 10.0;
      m.ift(1) = 30.0;
      m.ift(2) = 0.01;
      m.min_ref_ift = 0.01;
      m.initial_ift = 30.0;
    }
    amount(1, 3) = c.water;
    amount(1, 2) = c.gas;
    amount(1, 4) = c.rock;
    Block b;
    b.S = {0.5 - c.sg, c.sg, 0.5};
    evaluate_K(b);
    expect_rel(spc_variables.spcfxn(1, 1), c.f, "factor");
  }
}

TEST(FlowModifiers, InterpolationFactorOfNanoparticles) {
  set_up({"NANOPARTICLE"});
  auto& nano = dynamic_cast<ch::Nanoparticle&>(*ch::state.spc_props(1).p);
  nano.molecular_weight = 0.2;
  nano.diameter = 20e-9;  // [m]
  nano.beta = 3.0;
  nano.molar_density = 1e7;
  add_rel_perm(1);
  auto& spc = spc_variables;

  // Site form: m / ((s1 + s2)·(1 − φ)), clipped to 1.
  spc.nano_max_site1 = 0.002;
  spc.nano_max_site2 = 0.003;
  const std::pair<double, double> site_cases[] = {{0.0, 0.0}, {0.002, 0.5}, {0.01, 1.0}};
  for (const auto& [m, f] : site_cases) {
    amount(1, 4) = m;
    Block b;
    evaluate_K(b);
    expect_rel(spc.spcfxn(1, 1), f, "site form, m = " + std::to_string(m));
  }

  // Retention form, weighted by the speed sums of the directions. Water
  // moves along x only; the permeabilities differ per direction.
  spc.nano_max_site1 = 0.0;
  spc.nano_max_site2 = 0.0;
  auto& cmp = cmp_variables;
  cmp.cmp_velocity(3, 1, 1) = 1e-4;   // [m/s] water, east face
  cmp.cmp_velocity(3, 2, 1) = -3e-4;  // west face
  cmp.cmp_velocity(1, 3, 1) = 2e-5;   // oil, north face
  amount(1, 4) = 4e-3;
  Block b;
  b.kx = 1e-13;
  b.ky = 4e-13;
  b.kz = 1e-14;
  evaluate_K(b);
  const double floor = static_cast<double>(1e-5F);
  const double s[3] = {3e-4 + floor + floor, floor + 2e-5 + floor, floor + floor};
  const double k_darcy[3] = {1e-13 / 9.869233e-13, 4e-13 / 9.869233e-13, 1e-14 / 9.869233e-13};
  double sr = 0.0, ss = 0.0;
  for (int d = 0; d < 3; ++d) {
    sr += s[d] * std::sqrt(fib / k_darcy[d]);
    ss += s[d];
  }
  const double n = 6.0 * 3.0 / 20e-9 * 4e-3 / 1e7 * vb + static_cast<double>(1e-6F);
  const double f = n / (5051.0 * fib * vb * sr / ss);
  ASSERT_GT(f, 0.0);
  ASSERT_LT(f, 1.0);
  expect_rel(spc.spcfxn(1, 1), f, "retention form");

  // Mode 'I' keeps the stored factor.
  spc.spcfxn(1, 1) = 0.7;
  Block c;
  evaluate_I(c);
  EXPECT_EQ(spc.spcfxn(1, 1), 0.7);
  expect_rel(c.kr[1], 0.7 * own_krg + 0.3 * 0.05, "gas blended with the stored factor");
}

// ---- Polymer -------------------------------------------------------------

TEST(FlowModifiers, PolymerWaterRelativePermeability) {
  fm::Pol_krw_mod m;
  m.sol_conc = Array<double, 1>(3);
  m.ads_conc = Array<double, 1>(3);
  for (int r = 1; r <= 3; ++r) {
    m.sol_conc(r) = r - 1.0;
    m.ads_conc(r) = 10.0 * (r - 1);
  }
  m.ads_max = 20.0;
  struct Case {
    const char* what;
    double rrf, xw, sw, krw;
  };
  // The water holds φ·Sw = 0.1 of the bulk volume at Sw 0.5.
  const Case cases[] = {
      {"rrf 1", 1.0, 0.3, 0.5, 0.2},
      {"beyond the largest adsorbed amount: divided by rrf", 3.0, 0.3, 0.5, 0.2 / 3.0},
      {"half of it", 3.0, 0.1, 0.5, 0.2 / 2.0},
      {"no water", 3.0, 0.3, 0.0, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.rrf = c.rrf;
    double krw = 0.2;
    m.krw_polmod(c.xw, fib, c.sw, krw);
    expect_rel(krw, c.krw, "krw");
  }
  // One row: its adsorbed amount.
  fm::Pol_krw_mod one;
  one.sol_conc = Array<double, 1>(1);
  one.ads_conc = Array<double, 1>(1);
  one.ads_conc(1) = 4.0;
  one.ads_max = 8.0;
  one.rrf = 3.0;
  double krw = 0.2;
  one.krw_polmod(0.3, fib, 0.5, krw);
  expect_rel(krw, 0.2 / 2.0, "one row");
}

// Reference concentrations 0, 1, 2 with μ0 1, 5, 20 cP, n 0.9, 0.7, 0.5 and
// λ 0.01, 0.05, 0.1 s; K = μ0·λ^(n − 1).
fm::Carreau carreau_table() {
  fm::Carreau m;
  const double mu0[] = {1.0 * cp, 5.0 * cp, 20.0 * cp}, n[] = {0.9, 0.7, 0.5},
               lambda[] = {0.01, 0.05, 0.1};
  for (auto* a : {&m.ref_conc, &m.mu0_tab, &m.n_tab, &m.k_tab, &m.lambda_tab}) a->allocate(3);
  for (int r = 1; r <= 3; ++r) {
    m.ref_conc(r) = r - 1.0;
    m.mu0_tab(r) = mu0[r - 1];
    m.n_tab(r) = n[r - 1];
    m.lambda_tab(r) = lambda[r - 1];
    m.k_tab(r) = mu0[r - 1] * std::pow(lambda[r - 1], n[r - 1] - 1.0);
  }
  m.n_ref = 3;
  m.alpha = 2.0;
  return m;
}

double carreau_value(double mu_w, double mu0, double n, double lambda, double alpha) {
  return mu_w + (mu0 - mu_w) * std::pow(1.0 + std::pow(500.0 * lambda, alpha), (n - 1.0) / alpha);
}

TEST(FlowModifiers, PolymerViscosity) {
  const fm::Carreau m = carreau_table();
  const double mu_w = 0.5 * cp;
  // Accessible water: φ_acc·Sw = 0.1.
  {
    double mu = mu_w;
    m.carreau_sub(0.0, 0.2, 0.5, mu);
    EXPECT_EQ(mu, mu_w) << "no polymer";
  }
  {
    double mu = mu_w;
    m.carreau_sub(0.5, 0.2, 0.5, mu);  // c = 5, beyond the last row
    expect_rel(mu, carreau_value(mu_w, 20.0 * cp, 0.5, 0.1, 2.0), "last row beyond the table");
    EXPECT_GT(mu, mu_w);
  }
  {
    double mu = mu_w;
    m.carreau_sub(0.1, 0.2, 0.5, mu);  // c = 1: the second row
    expect_rel(mu, carreau_value(mu_w, 5.0 * cp, 0.7, 0.05, 2.0), "second row");
  }
  {
    double mu = 50.0 * cp;  // the Carreau value falls below the water viscosity
    m.carreau_sub(0.1, 0.2, 0.5, mu);
    EXPECT_EQ(mu, 50.0 * cp) << "kept";
  }

  // Synergy: applied after the lower bound, so a factor 0.5 lowers it.
  fm::Carreau s = carreau_table();
  s.sinergy = 1;
  s.nano_ref_conc = Array<double, 1>(2);
  s.nano_factor = Array<double, 1>(2);
  s.nano_ref_conc(2) = 1.0;
  s.nano_factor(1) = 0.5;
  s.nano_factor(2) = 0.5;
  {
    double mu = 50.0 * cp;
    s.carreau_sub(0.1, 0.2, 0.5, mu, 0.05);
    expect_rel(mu, 25.0 * cp, "synergy after the bound");
    mu = 50.0 * cp;
    s.carreau_sub(0.1, 0.2, 0.5, mu);
    EXPECT_EQ(mu, 50.0 * cp) << "no nanoparticle given";
  }

  // A consistency index that gives no relaxation time: the message, no
  // pause (nothing is read from standard input), and the value kept so
  // that the residual fails the iteration.
  fm::Carreau bad = carreau_table();
  bad.k_tab = -1.0;
  double mu = mu_w;
  test_support::CoutCapture out;
  bad.carreau_sub(0.1, 0.2, 0.5, mu);
  EXPECT_TRUE(std::isnan(mu));
  const auto lines = out.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("The polymer water viscosity is not a number"), std::string::npos);
}

TEST(FlowModifiers, RegressionFormOutsideItsRangeKeepsTheWaterViscosity) {
  fm::Carreau m;
  m.use_regression = true;
  m.n_slope = -0.1;  // n = 0.9 − 0.1·c
  m.n_icpt = 0.9;
  m.mu0_slope = 2.0 * cp;
  m.mu0_icpt = 1.0 * cp;
  m.k_slope = 1.0 * cp;
  m.k_icpt = 0.5 * cp;
  m.c_min = 0.5;
  m.alpha = 2.0;
  const double mu_w = 0.5 * cp;
  for (const double c : {0.5, 10.0}) {  // at c_min; n = −0.1
    double mu = mu_w;
    m.carreau_sub(0.1 * c, 0.2, 0.5, mu);
    EXPECT_EQ(mu, mu_w) << c;
  }
  double mu = mu_w;
  m.carreau_sub(0.2, 0.2, 0.5, mu);  // c = 2
  const double n = 0.7, mu0 = 5.0 * cp, k = 2.5 * cp;
  expect_rel(mu, carreau_value(mu_w, mu0, n, std::pow(k / mu0, 1.0 / (n - 1.0)), 2.0), "c = 2");
}

// ---- Upgrading reactions -------------------------------------------------

// A → B, first order in the moles of A in the oil: c = 0.6 · 5000 = 3000 mol/m3.
fm::Reaction reaction(int order, std::vector<int> products, double enthalpy = 0.0) {
  fm::Reaction r;
  r.rxn_name = "CRACK";
  r.rxn_ref_phase = "OIL";
  r.reactants = Array<int, 1>(1);
  r.reactants(1) = 1;
  r.products = Array<int, 1>(static_cast<int>(products.size()));
  r.stoich_coef_reac = Array<double, 1>(static_cast<int>(products.size()));
  r.stoich_coef_prod = Array<double, 1>(static_cast<int>(products.size()));
  for (std::size_t j = 0; j < products.size(); ++j) {
    r.products(int(j) + 1) = products[j];
    r.stoich_coef_reac(int(j) + 1) = 2.0;
    r.stoich_coef_prod(int(j) + 1) = 1.0;
  }
  r.reaction_order = order;
  r.preexpfactor = 1e-6;     // [1/s]
  r.activation_e = 1.0e4;    // [J/mol]
  r.rxn_enthalpy = enthalpy;  // [J/mol]
  r.adsorption_type = "NONE";
  return r;
}

fm::Spcup& add_upgrading(int i, std::vector<fm::Reaction> reactions) {
  auto& m = add<fm::Spcup>(i);
  m.reactions_number = static_cast<int>(reactions.size());
  m.upspcp.allocate(m.reactions_number);
  for (int r = 1; r <= m.reactions_number; ++r) m.upspcp(r) = reactions[std::size_t(r - 1)];
  return m;
}

TEST(FlowModifiers, UpgradingReactions) {
  const double k = 1e-6 * std::exp(-1.0e4 / (8.314472198486328 * temp));
  struct Case {
    const char* what;
    int order;
    std::vector<int> products;
    double a_amount;  // moles of A per bulk volume in the oil; 0 from a zero fraction
    std::vector<double> gen;
  };
  const double c = 3000.0;
  const Case cases[] = {
      {"first order", 1, {2}, c, {-k * c, 0.5 * k * c, 0.0}},
      {"order 0: the constant rate", 0, {2}, c, {-k, 0.5 * k, 0.0}},
      {"order 0 without reactant", 0, {2}, 0.0, {-k, 0.5 * k, 0.0}},
      {"second order", 2, {2}, c, {-k * c * c, 0.5 * k * c * c, 0.0}},
      {"no products: only consumes", 1, {}, c, {-k * c, 0.0, 0.0}},
      {"two products", 1, {2, 3}, c, {-k * c, 0.5 * k * c, 0.5 * k * c}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    set_up({"TRACER"});
    add_upgrading(1, {reaction(cs.order, cs.products, -5.0e4)});
    Block b;
    Array<double, 2> x = compositions();
    x(1, 1) = cs.a_amount / phase_mol[0];
    spc_properties('I', 1, 1, b.S, b.kr, b.krog, b.krow, b.kx, b.ky, b.kz, b.phi, b.mu, 100.0,
                   temp, x, phase_mol, b.gen, b.rxn_heat);
    for (int i = 0; i < ncomp; ++i) expect_rel(b.gen[std::size_t(i)], cs.gen[std::size_t(i)], "gen");
    EXPECT_EQ(b.rxn_heat, 0.0) << "thermal model off";
  }
}

TEST(FlowModifiers, UpgradingHeatAndIterateStorage) {
  set_up({"TRACER"});
  add_upgrading(1, {reaction(1, {2}, -5.0e4)});
  htm_variables.active_thermal = 1;
  htm_variables.htm_rxn_heat_k.allocate(1);
  const double rate = 1e-6 * std::exp(-1.0e4 / (8.314472198486328 * temp)) * 3000.0;
  Block b;
  evaluate_K(b);
  expect_rel(b.rxn_heat, rate * 5.0e4, "heat −ρ·ΔH of an exothermic reaction");
  expect_rel(htm_variables.htm_rxn_heat_k(1), rate * 5.0e4, "stored heat");
  expect_rel(cmp_variables.gen_comp_rate_k(1, 1), -rate, "stored generation of A");
  expect_rel(cmp_variables.gen_comp_rate_k(2, 1), 0.5 * rate, "stored generation of B");
  EXPECT_EQ(cmp_variables.gen_comp_rate_k(3, 1), 0.0);
}

TEST(FlowModifiers, LangmuirLimitCapsTheRate) {
  // A nanoparticle (molar mass 0.2 kg/mol) before the reacting species. The
  // adsorption table gives q = 0.5 beyond 1000 at every temperature; A's
  // concentration in the oil is 3000·0.1/(0.2·0.3) = 5000, so
  // c_ads = 0.5·x_oil·0.2/0.1 = x_oil.
  const double k = 1e-6 * std::exp(-1.0e4 / (8.314472198486328 * temp));
  const std::pair<double, double> limit_cases[] = {{1000.0, 1000.0}, {5000.0, 3000.0}};
  for (const auto& [x_oil, c_e] : limit_cases) {
    SCOPED_TRACE(x_oil);
    set_up({"NANOPARTICLE", "TRACER"});
    dynamic_cast<ch::Nanoparticle&>(*ch::state.spc_props(1).p).molecular_weight = 0.2;
    fm::Reaction r = reaction(1, {2});
    r.adsorption_type = "LANGMUIR";
    r.ref_temp = Array<double, 1>(2);
    r.ref_conc = Array<double, 1>(2);
    r.adsorbed = Array<double, 2>(2, 2);
    r.ref_temp(1) = 300.0;
    r.ref_temp(2) = 400.0;
    r.ref_conc(2) = 1000.0;
    r.adsorbed(1, 2) = 0.5;
    r.adsorbed(2, 2) = 0.5;
    add_upgrading(2, {r});
    amount(2, 1) = x_oil;
    Block b;
    evaluate_I(b);
    expect_rel(b.gen[0], -k * c_e, "A");
    expect_rel(b.gen[1], 0.5 * k * c_e, "B");
  }
}

// ---- Both modes ----------------------------------------------------------

// A surfactant with its own relative permeabilities, a tracer on the rock
// with porosity and permeability modifiers, a polymer with both water
// modifiers and the Carreau viscosity, and a tracer with an upgrading
// reaction.
void set_up_all_kinds() {
  set_up({"SURFACTANT", "TRACER", "POLYMER", "TRACER"});
  add_rel_perm(1);
  amount(1, 3) = 0.4;
  add<fm::Spcpor>(2);
  add<fm::Spcperm>(2);
  amount(2, 4) = 0.01;
  dynamic_cast<ch::Polymer&>(*ch::state.spc_props(3).p).ipv = 0.1;
  auto& red = add<fm::Pol_krw_mod>(3);
  red.sol_conc = Array<double, 1>(2);
  red.ads_conc = Array<double, 1>(2);
  red.sol_conc(2) = 2.0;
  red.ads_conc(2) = 4.0;
  red.ads_max = 4.0;
  red.rrf = 2.0;
  add<fm::Carreau>(3, std::make_shared<fm::Carreau>(carreau_table()));
  amount(3, 3) = 0.1;
  add_upgrading(4, {reaction(1, {2})});
}

TEST(FlowModifiers, ResidualEvaluationMatchesTheStoredIterate) {
  set_up_all_kinds();
  Block k1;
  evaluate_K(k1);
  const double stored_factor = spc_variables.spcfxn(1, 1);
  EXPECT_GT(stored_factor, 0.0);
  EXPECT_LT(stored_factor, 1.0);

  Block k2;  // the same state stored again
  evaluate_K(k2);
  Block i1;
  evaluate_I(i1);
  for (const Block* b : {&k2, &i1}) {
    EXPECT_EQ(b->phi, k1.phi);
    EXPECT_EQ(b->kx, k1.kx);
    EXPECT_EQ(b->ky, k1.ky);
    EXPECT_EQ(b->kz, k1.kz);
    EXPECT_EQ(b->kr, k1.kr);
    EXPECT_EQ(b->mu, k1.mu);
    EXPECT_EQ(b->gen, k1.gen);
  }
  EXPECT_EQ(spc_variables.spcfxn(1, 1), stored_factor);
  // Every kind acted.
  const Block base;
  EXPECT_LT(k1.phi, base.phi);
  EXPECT_LT(k1.kx, base.kx);
  EXPECT_NE(k1.kr[0], base.kr[0]);
  EXPECT_GT(k1.mu[2], base.mu[2]);
  EXPECT_LT(k1.gen[0], 0.0);
}

}  // namespace
}  // namespace fimres
