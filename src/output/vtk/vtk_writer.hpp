// The VTK writer's set-up from the case readers.
//
// The readers tell the writer the mesh kind and size, where its files go and
// under which name, the top depths of the structured grid and the activity
// of every cell; the writer keeps them in vtk_writer_state for the report-time
// files. The folder and the file name are kept as given and are used as
// paths, never handed to a shell.
#pragma once

#include <string>
#include <string_view>

#include "common/array.hpp"
#include "grid/cpmesh/nomesh.hpp"

namespace fimres {

struct vtk_writer_state_t {
  std::string print_location;  // text of 2000: folder of the VTK files, used as a plain prefix
  std::string vtk_file;        // text of 2000: base name of the reservoir files
  std::string meshtype;        // text of 12: "CART", "CORE", "RADIAL" or "CORNERPOINT"
  int nx = 0;                  // blocks in i, j, k (no ghost layer)
  int ny = 0;
  int nz = 0;
  int nc = 0;                          // nx*ny*nz, active or not
  int np = 0;                          // (nx+1)(ny+1)(nz+1), grid nodes
  int nccor = 0;                       // active cells: the sum of the activity
  const Array<int, 3>* lib = nullptr;  // padded activity: cell (i,j,k) is (*lib)(i+1,j+1,k+1)
  const Mesh_int* p_mesh = nullptr;    // "CORNERPOINT": the mesh whose grid part the layer writes
  Array<double, 2> dtop;               // (nx, ny) work length unit, top depth of every column
  int timestep = 0;                    // number in the names of the next print's files
  double current_time = 0.0;           // work time unit, TIME field of the files
};

inline vtk_writer_state_t vtk_writer_state;

// Keeps the folder and the base name of the VTK files, blank-padded to 2000.
void set_file_loc_name(std::string_view print_location, std::string_view vtkfile);

// Keeps the mesh kind (first 12 characters) and size, resets the file
// counter and the time; for "CORNERPOINT" keeps a reference to the mesh.
void set_mesh_conf(std::string_view meshtype, int nx, int ny, int nz,
                   const Mesh_int* mesh = nullptr);

// Keeps a copy of the top depths of the top layer, (nx, ny) in work units.
void set_tops(const Array<double, 2>& tops);

// Keeps a reference to the padded activity array (its interior is the
// writer's (nx, ny, nz) activity) and counts the active cells.
void set_inactive(const Array<int, 3>& lib);

}  // namespace fimres
