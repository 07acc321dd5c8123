// The flux correction's least-squares reconstruction on a 20x20x10
// corner-point mesh with inclined pillars (4000 cells, 5808 padded):
// - the start-up of the cell-centred fits, one dense LU solve per cell
//   through the program's correctionsolver (PETSc, rank 0), for
//   "FIRST_ORDER" and "SECOND_ORDER";
// - what a Newton iteration then costs: gathering the head stencil, the
//   cell fit and the face interpolation;
// - one whole corrected_fluxes call (cell diagnostics, fits, face
//   interpolation, tangential fluxes and, for "SECOND_ORDER", skew fluxes).
// Counters give the cells and the bytes the operators keep per padded cell.
#include <benchmark/benchmark.h>
#include <petscsys.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/grid/grdecl_fixture.hpp"
#include "fluxcorr/correction_stencils.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "fluxcorr/gradients.hpp"
#include "fluxcorr/least_squares.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"
#include "linear/petsc_solver.hpp"

namespace {

using namespace fimres;

void start_petsc() {
  // The initialiser of a function-local static runs once per process, so the five registered
  // benchmarks, and the repeated calls the library makes to each while it settles the iteration
  // count, initialise PETSc a single time.
  static const bool started = [] {
    PetscInitializeNoArguments();
    return true;
  }();
  (void)started;
}

// Reads the 20x20x10 mesh (100 m cells, 5 m layers, pillars leaning 0.3 in
// x) with the switch `type`.
void read_mesh(const std::string& type) {
  // Mesh, stencils and correction state are globals that outlive a benchmark. They are cleared
  // first so that operators built for the other correction type are not carried into this mesh.
  nomesh::reset();
  correction_stencils = {};
  flux_correction = {};
  grid_test::PillarMesh mesh;
  // 21 lines from 0 to 2000 m bound 20 cells; the same lines serve y.
  for (int n = 0; n <= 20; ++n) mesh.x_lines.push_back(100.0 * n);
  mesh.y_lines = mesh.x_lines;
  mesh.nz = 10;
  mesh.depth = grid_test::flat_layers(2000.0, std::vector<double>(10, 5.0));
  mesh.shear = 0.3;
  const auto dir = std::filesystem::temp_directory_path() / "fimres_flux_correction_bench";
  const std::string path =
      grid_test::write_text(dir / "mesh.grdecl", grid_test::grdecl_text(mesh)).string();
  CornerPointMesh& layer = nomesh::layer();
  Mesh_int handle = 0;
  std::string failure;
  // A failed read comes back as false with its reason in failure. Throwing here keeps a benchmark
  // from timing an incomplete mesh.
  if (!layer.create_mesh_int(path, dir.string() + "/", "grid", 1.0, handle, failure)) {
    throw std::runtime_error(failure);
  }
  layer.set_correction_type(type);
  int nx = 0, ny = 0, nz = 0;
  layer.set_dim(nx, ny, nz);
  // The three dimensions come back through set_dim's reference arguments. The arrays take one
  // padding layer on each side, here 22 x 22 x 12.
  Array<double, 3> k(nx + 2, ny + 2, nz + 2);
  k = 1e-13;
  layer.fill_cell_permeability(k, k, k);
  Array<double, 1> ldx, ldy, ldz, lcx, lcy;
  Array<double, 3> top, bot, lcz;
  Array<int, 3> lib;
  layer.compute_mesh_properties_approximation(ldx, ldy, ldz, lcx, lcy, top, bot, lcz, lib);
  // These were wiped with the rest of flux_correction above, so they are copied again from the
  // mesh, after it has been read and its type set.
  flux_correction.correction_type = nomesh_variables.correction_type;
  flux_correction.num_cells = layer.num_cells();
  flux_correction.num_faces = layer.num_faces();
  std::filesystem::remove_all(dir);
}

double padded_cells() {
  const auto& nm = nomesh_variables;
  return static_cast<double>((nm.nx + 2) * (nm.ny + 2) * (nm.nz + 2));
}

void BM_CellFitSetUp(benchmark::State& run, const char* type) {
  start_petsc();
  read_mesh(type);
  for (auto _ : run) {
    // Dropping both arrays inside the timed loop makes each iteration build the operators from
    // nothing, so releasing and allocating them counts in the measured time.
    correction_stencils.stencil_size_cell.deallocate();
    correction_stencils.stencil_matrix_cell.deallocate();
    fill_mls_matrix_cell(&correctionsolver);
    benchmark::DoNotOptimize(correction_stencils.stencil_matrix_cell.data());
  }
  const auto& st = correction_stencils;
  run.counters["cells"] = nomesh_variables.num_cells;
  // The divisor is the padded count, 22 * 22 * 12 = 5808, whereas the item rate below is per mesh
  // cell, 4000.
  run.counters["bytes_per_padded_cell"] =
      (st.stencil_matrix_cell.size() * sizeof(double) + st.stencil_size_cell.size() * sizeof(int)) /
      padded_cells();
  run.SetItemsProcessed(run.iterations() * nomesh_variables.num_cells);
}
BENCHMARK_CAPTURE(BM_CellFitSetUp, first_order, "FIRST_ORDER")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CellFitSetUp, second_order, "SECOND_ORDER")->Unit(benchmark::kMillisecond);

void BM_CellFitIteration(benchmark::State& run) {
  start_petsc();
  read_mesh("FIRST_ORDER");
  // The operators depend on the mesh and not on the heads, so they are built once, outside the
  // timing.
  fill_mls_matrix_cell(&correctionsolver);
  const auto& nm = nomesh_variables;
  const int n = (nm.nx + 2) * (nm.ny + 2) * (nm.nz + 2);
  Array<double, 1> hon(n), hgn(n), hwn(n);
  for (int l = 1; l <= n; ++l) {
    // Each phase gets its own smooth field over the padded index, so the fits work on gradients
    // that are not zero. At l = 1000 the oil head is 251.0 and the water head 247.0.
    hon(l) = 250.0 + 0.001 * l;
    hgn(l) = 251.0 + std::sin(0.01 * l);
    hwn(l) = 249.0 - 0.002 * l;
  }
  for (auto _ : run) {
    // The order matters: the cell fit works on the gathered heads, and the face interpolation on
    // the fitted cell gradients.
    set_pressure_stencil(hon, hgn, hwn);
    cell_gradient_calculation_wls();
    notmachete_gradientaverage_cell_linint();
    benchmark::DoNotOptimize(correction_stencils.face_gradient.data());
  }
  run.counters["cells"] = nm.num_cells;
  run.SetItemsProcessed(run.iterations() * nm.num_cells);
}
BENCHMARK(BM_CellFitIteration)->Unit(benchmark::kMillisecond);

void BM_CorrectedFluxes(benchmark::State& run, const char* type) {
  start_petsc();
  read_mesh(type);
  fill_mls_matrix_cell(&correctionsolver);
  nomesh::layer().shape_factors();
  const auto& nm = nomesh_variables;
  // Maps the running cell number to its padded index, i fastest. With 22 x 22 x 12, cell 1 (2, 2,
  // 2) gives 2 + 22 + 484 = 508 and cell 4000 (21, 21, 11) gives 21 + 440 + 4840 = 5301. The array
  // has num_cells entries, so the loops rely on every cell of the mesh being counted there.
  Array<int, 1> idv(nm.num_cells);
  int c = 0;
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) {
        idv(++c) = i + (nm.nx + 2) * (j - 1) + (nm.nx + 2) * (nm.ny + 2) * (k - 1);
      }
    }
  }
  nomesh::layer().init_mapping(idv);
  init_correction_arrays();
  // Only the second-order type needs this further set of fits. The conversion to std::string
  // compares the text; == on two char pointers would compare addresses.
  if (std::string(type) == "SECOND_ORDER") fill_mls_matrix(&correctionsolver);
  auto& fc = flux_correction;
  fc.face_mobility = 1e-3;
  fc.face_rs = 0.5;
  fc.face_rv = 1e-4;
  const int n = (nm.nx + 2) * (nm.ny + 2) * (nm.nz + 2);
  Array<double, 1> hon(n), hgn(n), hwn(n);
  for (int l = 1; l <= n; ++l) {
    hon(l) = 250.0 + 0.001 * l;
    hgn(l) = 251.0 + std::sin(0.01 * l);
    hwn(l) = 249.0 - 0.002 * l;
  }
  // Gathered once before the loop, unlike in BM_CellFitIteration: the heads stay fixed, so the
  // timing covers corrected_fluxes alone.
  set_pressure_stencil(hon, hgn, hwn);
  for (auto _ : run) {
    corrected_fluxes();
    benchmark::DoNotOptimize(fc.tangential_flux.data());
  }
  run.counters["cells"] = nm.num_cells;
  run.SetItemsProcessed(run.iterations() * nm.num_cells);
}
BENCHMARK_CAPTURE(BM_CorrectedFluxes, first_order, "FIRST_ORDER")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CorrectedFluxes, second_order, "SECOND_ORDER")->Unit(benchmark::kMillisecond);

}  // namespace
