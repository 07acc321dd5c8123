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
// 1500 psia.
#include <benchmark/benchmark.h>

#include "../tests/compositional/pr_fluid.hpp"
#include "../tests/flash/package_fluid.hpp"
#include "compositional/cmp_eos.hpp"
#include "flash/cubic_eos.hpp"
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

}  // namespace
