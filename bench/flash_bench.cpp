// One flash of the reference compositional fluid (cases/compositional-
// gas-injection: SPE5 reduced to C1, C3, C6, C10 with 0.5, 0.03, 0.07, 0.4) at
// 160 F by the first Peng-Robinson flash, as every block runs it at every
// residual evaluation: at the initial 4000 psia (single-phase oil, the
// stability test alone) and at 1500 psia (below the bubble point near 2190
// psia, stability test and fugacity iteration). Compare runs before and
// after a change to the flash.
//
// The second package's kernels: one equation-of-state evaluation (the
// innermost step of every one of its flashes) for 5 and 20 components, and
// one stability test and one two-phase flash of the SPE5 oil at 160 F and
// 1500 psia; and the package's whole isothermal flash through its entry
// point, as a compositional block runs it: the reference fluid at 1000 psia
// and 160 F without water (two phases), with water at standard conditions
// (three phases), and a warm start of the latter from its stored split.
#include <benchmark/benchmark.h>

#include "../tests/compositional/pr_fluid.hpp"
#include "../tests/flash/package_fluid.hpp"
#include "compositional/cmp_eos.hpp"
#include "flash/cubic_eos.hpp"
#include "flash/flash_entry.hpp"
#include "flash/stability.hpp"
#include "flash/two_phase_flash.hpp"

namespace {

using namespace fimres;

constexpr double psi_per_bar = 14.50377368927002;
constexpr double t_reservoir = 619.67 * 5.0 / 9.0;  // K (160 F)

void BM_PengRobinsonFlash(benchmark::State& run) {
  pr_fluid::set_up(pr_fluid::spe5_fluid());
  const double p = static_cast<double>(run.range(0)) / psi_per_bar;  // bar
  const Array<double, 1> z = pr_fluid::composition({0.5, 0.03, 0.07, 0.4});
  Array<double, 1> x, y, z_phase(3);
  double l = 0.0;
  for (auto _ : run) {
    benchmark::DoNotOptimize(pengrobinson(1, p, t_reservoir, z, x, y, l, z_phase));
    benchmark::ClobberMemory();
  }
  run.counters["liquid_fraction"] = l;
}
BENCHMARK(BM_PengRobinsonFlash)->Arg(4000)->Arg(1500)->Unit(benchmark::kMicrosecond);

// n components cycled from the SPE5 oil, critical temperatures spread so
// that no two are equal, equal feed fractions; liquid-like state.
void BM_PackageCubicEos(benchmark::State& run) {
  const int n = static_cast<int>(run.range(0));
  package_fluid::Setup setup = package_fluid::spe5_oil();
  const auto base = setup.hydrocarbons;
  setup.hydrocarbons.clear();
  setup.kij.clear();
  for (int i = 0; i < n; ++i) {
    package_fluid::Component c = base[static_cast<std::size_t>(i) % base.size()];
    c.tc *= 1.0 + 0.01 * (i / 6);
    setup.hydrocarbons.push_back(c);
  }
  package_fluid::set_up(setup);
  auto& fluid = flash_variables::state.oilmixture;
  flash_variables::updatefluidstate(fluid, {package_fluid::spe5_temperature, 100.0});
  Array<double, 1> x(n);
  x.fill(1.0 / n);
  flash_variables::Eosresults result;
  for (auto _ : run) {
    eos::cubiceos(fluid, x, result);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
  }
  run.counters["z"] = result.z;
}
BENCHMARK(BM_PackageCubicEos)->Arg(5)->Arg(20)->Unit(benchmark::kNanosecond);

flash_variables::Fluid& spe5_at_1500_psia() {
  package_fluid::set_up(package_fluid::spe5_oil());
  auto& fluid = flash_variables::state.oilmixture;
  fluid.z = package_fluid::values(package_fluid::spe5_feed);
  flash_variables::updatefluidstate(fluid,
                                    {package_fluid::spe5_temperature, 1500.0 / psi_per_bar});
  return fluid;
}

void BM_PackageStabilityTest(benchmark::State& run) {
  auto& fluid = spe5_at_1500_psia();
  Array<double, 1> z = fluid.z;
  flash_variables::Stabilityresults result;
  for (auto _ : run) {
    stability::checkstability(fluid, z, result);
    benchmark::DoNotOptimize(result);
  }
  run.counters["tpd"] = result.tpd1;
}
BENCHMARK(BM_PackageStabilityTest)->Unit(benchmark::kMicrosecond);

void BM_PackageTwoPhaseFlash(benchmark::State& run) {
  auto& fluid = spe5_at_1500_psia();
  const Array<double, 1> k = fluid.properties.kwilson;
  flash_variables::Materialbalance result;
  for (auto _ : run) {
    two_phase_flash::solvetwophaseflashbfgs(fluid, k, result);
    benchmark::DoNotOptimize(result);
  }
  run.counters["beta"] = result.beta(1);
}
BENCHMARK(BM_PackageTwoPhaseFlash)->Unit(benchmark::kMicrosecond);

// The reference fluid (C1, C3, C6, C10), with its water (interaction 0.5)
// when `water` is set.
void set_up_reference(bool water) {
  package_fluid::Setup s = package_fluid::spe5_oil();
  s.hydrocarbons.resize(4);
  s.kij.clear();
  s.includewater = water ? 1 : 0;
  s.waterbip = 0.5;
  package_fluid::set_up(s);
}

struct EntryFlash {
  Array<double, 1> z;
  Array<double, 2> x;
  Array<double, 1> beta = Array<double, 1>(3), z_phase = Array<double, 1>(3);
  double p = 0.0, t = 0.0;
  bool run() { return flash::cmp_isothermal(0, p, t, z, x, beta, z_phase); }
};

EntryFlash entry_flash(int arg) {
  EntryFlash f;
  if (arg == 0) {
    set_up_reference(false);
    f.z = package_fluid::values({0.5, 0.03, 0.07, 0.4});
    f.p = 1000.0 / psi_per_bar;
    f.t = t_reservoir;
  } else {
    set_up_reference(true);
    f.z = package_fluid::values({0.206040, 0.0123624, 0.0288456, 0.164832, 0.58792});
    f.p = 1.01325;
    f.t = 288.7;
  }
  f.x.allocate(f.z.size(1), 3);
  return f;
}

// Arg 0: without water, two phases; arg 1: with water, three phases.
void BM_PackageIsothermalFlash(benchmark::State& run) {
  EntryFlash f = entry_flash(static_cast<int>(run.range(0)));
  for (auto _ : run) {
    benchmark::DoNotOptimize(f.run());
    benchmark::ClobberMemory();
  }
  run.counters["gas_fraction"] = f.beta(2);
}
BENCHMARK(BM_PackageIsothermalFlash)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The three-phase flash warm-started from its own split (K-values of gas and
// water against oil, gas and water fractions), no stability test.
void BM_PackageWarmStart(benchmark::State& run) {
  EntryFlash f = entry_flash(1);
  f.run();
  auto& o = flash_variables::state.oilmixture.options;
  const int nc = f.z.size(1);
  o.kvalue1.allocate(nc);
  o.kvalue2.allocate(nc);
  for (int i = 1; i <= nc; ++i) {
    o.kvalue1(i) = f.x(i, 2) / f.x(i, 1);
    o.kvalue2(i) = f.x(i, 3) / f.x(i, 1);
  }
  o.beta = {f.beta(2), f.beta(3)};
  o.nphases = 3;
  for (auto _ : run) {
    o.fullflash = false;
    benchmark::DoNotOptimize(f.run());
    benchmark::ClobberMemory();
  }
  run.counters["gas_fraction"] = f.beta(2);
}
BENCHMARK(BM_PackageWarmStart)->Unit(benchmark::kMicrosecond);

}  // namespace
