// The VTK writer's set-up from the case readers and the grid code, and the
// dispatch of one print: the reservoir file with the fields of the active
// models, then the well files with their well values.
#include "output/vtk/vtk_writer.hpp"

#include <cmath>

#include "addons/com_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_print.hpp"
#include "compositional/cmp_vtk_wells.hpp"
#include "core/sha_variables.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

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

void set_real_index(const Array<int, 3>& idm) {
  vtk_writer_state.real_indexes = &idm;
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

void inc_timestep(double time) {
  vtk_writer_state.timestep += 1;
  vtk_writer_state.current_time = time;
}

void print_vtk(double time) {
  const auto& sha = sha_variables;
  // Only a time that has reached the next report time writes (a NaN never
  // does); past the last report time there is nothing left to write.
  if (sha.cimp < 1 || sha.cimp > sha.nimp) return;
  if (!(time >= sha.timp(sha.cimp))) return;

  auto& vtk = vtk_writer_state;
  vtk.current_time = time / sha.timeconv;
  write_base_vtk();

  // Diagnostics of the non-orthogonal flux correction come before any model
  // field.
  if (correction_on()) not_built("the flux-correction diagnostics of the VTK files");

  if (keyword_is(sha.flowmodel, "BOM")) {
    not_built("the black-oil model (bom_vtk)");
  } else {
    cmp_vtk(write_scalar);
    if (htm_variables.active_thermal != 0) not_built("the thermal model (htm_vtk)");
  }
  if (spc_variables.active_spc != 0) not_built("the species model (spc_vtk)");
  if (com_variables.active_com != 0) not_built("the add-on components (com_vtk)");

  print_vtk_wells(write_well);
  inc_timestep(time / sha.timeconv);
}

void print_vtk_wells(WellValueWriter writer) {
  const auto& sha = sha_variables;
  if (keyword_is(sha.flowmodel, "BOM")) {
    not_built("the black-oil model (bom_vtk_wells)");
  } else if (keyword_is(sha.flowmodel, "CMP")) {
    cmp_vtk_wells(writer);
  }
  if (spc_variables.active_spc != 0) not_built("the species model (spc_vtk_wells)");
  if (com_variables.active_foam != 0) not_built("the foam model (foam_vtk_wells)");
}

}  // namespace fimres
