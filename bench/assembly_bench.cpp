// Forward-difference assembly of the main Jacobian on a synthetic 20x20x5
// model with 4 unknowns per block and two rate wells (tests/linear/
// synthetic_model.hpp): one full fdjr per iteration, residual, block part
// and well part. Compare runs before and after a change to the assembly.
#include <benchmark/benchmark.h>

#include "../tests/linear/synthetic_model.hpp"
#include "linear/fdjr_type.hpp"

namespace {

using namespace fimres;

void BM_AssemblyMainJacobian(benchmark::State& run) {
  fdjr_type::state = {};
  const synthetic::Grid grid(20, 20, 5);
  const int neq = 4;
  const synthetic::Model model(
      grid, neq, "CMP",
      {synthetic::Well{.blocks = {1, 401, 801, 1201, 1601}},
       synthetic::Well{
           .type = "INJECTOR", .mode = "QWSC", .blocks = {400, 800, 1200, 1600, 2000}}});
  fdjr_type::fdjr_init(neq, grid.idv, grid.le, grid.lw, grid.ln, grid.ls, grid.lt, grid.lb, "CMP");
  model.install_wells();
  auto& jac = fdjr_type::state.mymain;
  model.pack(jac);
  const auto fcnr = model.block_callback();
  const auto fcnw = model.well_callback();
  for (auto _ : run) {
    fdjr_type::fdjr(fcnr, fcnw);
    benchmark::DoNotOptimize(jac.acoo.data());
    benchmark::ClobberMemory();
  }
  run.counters["blocks"] = grid.nb;
  run.counters["entries"] = jac.nnz;
  run.SetItemsProcessed(run.iterations() * grid.nb);
}
BENCHMARK(BM_AssemblyMainJacobian)->Unit(benchmark::kMillisecond);

}  // namespace
