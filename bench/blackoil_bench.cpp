// The black-oil block residual as the forward-difference assembly uses it:
// one evaluation of one block (properties, geometric factors, face values,
// flows, accumulation, velocities), and one full assembly of the main
// Jacobian of a 20x20x5 black-oil grid without wells, 3 unknowns per block.
// The state has gravity, dissolved gas, vaporised oil, both capillary
// pressures and three mobile phases (tests/blackoil/bom_case.hpp).
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/blackoil/bom_case.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "driver/residual_callbacks.hpp"
#include "linear/fdjr_type.hpp"

namespace {

using namespace fimres;

void make_model(int nx, int ny, int nz) {
  bom_case::make_grid({.nx = nx, .ny = ny, .nz = nz, .dx = 50.0, .dy = 50.0, .dz = 4.0});
  bom_case::set_tables();
  bom_case::set_wells({});
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    bom.pok(c) = bom.pon(c) = 210.0 + 0.01 * b + 3.0 * (b % 7);
    bom.sgk(c) = bom.sgn(c) = 0.12 + 0.01 * (b % 5);
    bom.swk(c) = bom.swn(c) = 0.42 + 0.01 * (b % 3);
  }
  bom_time_n();
  bom_time_k();
}

void BM_BlackOilBlockEvaluation(benchmark::State& run) {
  make_model(3, 3, 3);
  const int c = bom_case::cell(3, 3, 3);  // the block with six neighbours
  const auto& bom = bom_variables;
  std::vector<double> x = {bom.pok(c) + 1e-6, bom.sgk(c), bom.swk(c)};
  std::vector<double> flux(18), src(3), acc(3);
  for (auto _ : run) {
    fcnr(1, 3, 'R', c, 0, x, flux, src, acc);
    benchmark::DoNotOptimize(flux.data());
    benchmark::ClobberMemory();
  }
  test_support::reset_all_state();
}
BENCHMARK(BM_BlackOilBlockEvaluation);

void BM_BlackOilAssembly20x20x5(benchmark::State& run) {
  make_model(20, 20, 5);
  bom_case::init_jacobian();
  bom_define_variables();
  auto& jac = fdjr_type::state.mymain;
  for (auto _ : run) {
    fdjr_type::fdjr(fcnr, fcnw);
    benchmark::DoNotOptimize(jac.acoo.data());
    benchmark::ClobberMemory();
  }
  run.counters["blocks"] = sha_variables.nb;
  run.counters["entries"] = jac.nnz;
  run.SetItemsProcessed(run.iterations() * sha_variables.nb);
  test_support::reset_all_state();
}
BENCHMARK(BM_BlackOilAssembly20x20x5)->Unit(benchmark::kMillisecond);

}  // namespace
