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

void set_real_index(const Array<int, 3>& idm) {
  vtk_writer_state.idm = &idm;
}

void set_cart(const Array<double, 1>& dx, const Array<double, 1>& dy, const Array<double, 1>& dz) {
  auto& vtk = vtk_writer_state;
  vtk.grid_ri = 0.0;
  vtk.grid_dx = dx;
  vtk.grid_dy = dy;
  vtk.grid_dz = dz;
}

void set_radial(double ri, const Array<double, 1>& dr, const Array<double, 1>& dtheta,
                const Array<double, 1>& dz) {
  auto& vtk = vtk_writer_state;
  vtk.grid_ri = ri;
  vtk.grid_dx = dr;
  vtk.grid_dy = dtheta;
  vtk.grid_dz = dz;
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

void allocwellsvtk(const Array<int, 1>& ids) {
  auto& vtk = vtk_writer_state;
  const int n = static_cast<int>(ids.size());
  vtk.vtkwellsarr.allocate(n);
  for (int w = 1; w <= n; ++w) {
    Wellwriter& writer = vtk.vtkwellsarr(w);
    writer.id = ids(w);
    writer.unit = ids(w) + 340;
    writer.name = fixed_text("Well" + fixed_text(std::to_string(ids(w)), 2), 7);
  }
  vtk.sizeindex = n;
  vtk.wellsset = true;
}

void setwells(const Array<int, 1>& nperf, const Array<int, 1>& iw, const Array<int, 1>& jw,
              const Array<int, 1>& kw, const Array<double, 1>& xs, const Array<double, 1>& ys,
              const Array<double, 3>& zs, const Array<double, 1>& dzs,
              const Array<double, 1>& radii) {
  vtk_writer_state.well_geometry = WellGeometry{nperf, iw, jw, kw, xs, ys, zs, dzs, radii};
}

}  // namespace fimres
