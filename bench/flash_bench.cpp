// One flash of the reference compositional fluid (cases/compositional-
// gas-injection: SPE5 reduced to C1, C3, C6, C10 with 0.5, 0.03, 0.07, 0.4) at
// 160 F by the first Peng-Robinson flash, as every block runs it at every
// residual evaluation: at the initial 4000 psia (single-phase oil, the
// stability test alone) and at 1500 psia (below the bubble point near 2190
// psia, stability test and fugacity iteration). Compare runs before and
// after a change to the flash.
#include <benchmark/benchmark.h>

#include "../tests/compositional/pr_fluid.hpp"
#include "compositional/cmp_eos.hpp"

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

}  // namespace
