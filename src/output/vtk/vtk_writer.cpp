// The VTK writer's set-up from the case readers and the grid code. Which
// model writes which field of a print is the output dispatch's choice
// (src/driver/output_dispatch.cpp).
#include "output/vtk/vtk_writer.hpp"

#include "common/text.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {
constexpr std::size_t path_width = 2000;
constexpr std::size_t meshtype_width = 12;
}  // namespace

void set_file_loc_name(std::string_view print_location, std::string_view vtkfile) {
  vtk_writer_state.print_location = fixed_text(print_location, path_width);
  vtk_writer_state.vtk_file = fixed_text(vtkfile, path_width);
}

void set_mesh_conf(std::string_view meshtype, int nx, int ny, int nz, const Mesh_int* mesh) {
  auto& vtk = vtk_writer_state;
  // setwells tests this text for "RADIAL" to choose polar or Cartesian well centres, so the mesh
  // kind must be set before the wells are handed over.
  vtk.meshtype = fixed_text(meshtype, meshtype_width);
  vtk.nx = nx;
  vtk.ny = ny;
  vtk.nz = nz;
  vtk.nc = nx * ny * nz;
  vtk.np = (nx + 1) * (ny + 1) * (nz + 1);
  vtk.timestep = 0;
  vtk.current_time = 0.0;
  vtk.p_mesh = keyword_is(vtk.meshtype, "CORNERPOINT") ? mesh : nullptr;
  vtk.grid_text.clear();
}

void set_real_index(const Array<int, 3>& idm) {
  // Only the address is kept: the caller's array must outlive the writer's use of it.
  vtk_writer_state.real_indexes = &idm;
}

void set_inactive(const Array<int, 3>& lib) {
  auto& vtk = vtk_writer_state;
  vtk.lib = &lib;
  vtk.grid_text.clear();
  // Restarting from zero keeps a repeated call from adding to the old count. build_cells sizes
  // celltype from nccor, so this must run before set_cart or set_radial.
  vtk.nccor = 0;
  // Skips the ghost layer: with nx = 3 the padded i runs 1 to 5 and the loop 2 to 4.
  for (int k = 2; k <= lib.ubound(3) - 1; ++k) {
    for (int j = 2; j <= lib.ubound(2) - 1; ++j) {
      for (int i = 2; i <= lib.ubound(1) - 1; ++i) vtk.nccor += lib(i, j, k);
    }
  }
}

int vtk_report_index(double time, int next) {
  const auto& sha = sha_variables;
  // The range test comes first so that timp is not read outside 1..nimp; the negated >= also turns
  // away a NaN.
  if (next < 1 || next > sha.nimp || !(time >= sha.timp(next))) return 0;
  // With report times 10, 20, 30, next = 1 and time = 25, k advances to 2 and stops.
  int k = next;
  while (k < sha.nimp && sha.timp(k + 1) <= time) k += 1;
  return k;
}

void inc_timestep(double time) {
  vtk_writer_state.timestep += 1;
  vtk_writer_state.current_time = time;
}

}  // namespace fimres
