#include "output/vtk/vtk_writer.hpp"

#include "common/text.hpp"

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
  vtk.meshtype = fixed_text(meshtype, meshtype_width);
  vtk.nx = nx;
  vtk.ny = ny;
  vtk.nz = nz;
  vtk.nc = nx * ny * nz;
  vtk.np = (nx + 1) * (ny + 1) * (nz + 1);
  vtk.timestep = 0;
  vtk.current_time = 0.0;
  vtk.p_mesh = keyword_is(vtk.meshtype, "CORNERPOINT") ? mesh : nullptr;
}

void set_tops(const Array<double, 2>& tops) {
  vtk_writer_state.dtop = tops;
}

void set_inactive(const Array<int, 3>& lib) {
  auto& vtk = vtk_writer_state;
  vtk.lib = &lib;
  vtk.nccor = 0;
  for (int k = 2; k <= lib.ubound(3) - 1; ++k) {
    for (int j = 2; j <= lib.ubound(2) - 1; ++j) {
      for (int i = 2; i <= lib.ubound(1) - 1; ++i) vtk.nccor += lib(i, j, k);
    }
  }
}

}  // namespace fimres
