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

// One VTK well writer: the well it draws and the file it writes.
struct Wellwriter {
  int id = 0;        // well number
  int unit = 0;      // output channel of the well's file: id + 340
  std::string name;  // text of 7: "Well" and the number left-aligned in 2 characters
};

// The well geometry handed over by the wells reader, as given: writer w takes
// the count of record w and the next nperf(w) perforation rows.
struct WellGeometry {
  Array<int, 1> nperf;     // perforation count per schedule record
  Array<int, 1> iw;        // padded block index i per perforation row
  Array<int, 1> jw;        // padded block index j per perforation row
  Array<int, 1> kw;        // padded block index k per perforation row
  Array<double, 1> xs;     // work length unit, block-centre coordinate per i
  Array<double, 1> ys;     // work length unit, block-centre coordinate per j
  Array<double, 3> zs;     // (i,j,k) work length unit, block-centre depth
  Array<double, 1> dzs;    // work length unit, layer thickness per k
  Array<double, 1> radii;  // drawing radius per record (scaled from block sizes in m)
};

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
  // Grid set-up handed over by the grid code (set_real_index, set_cart,
  // set_radial): the cell numbers of the padded positions, and the interior
  // grid lines in work units from which the structured grid's points are built.
  const Array<int, 3>* idm = nullptr;  // (ni, nj, nk) cell number of every padded position
  Array<double, 1> grid_dx;            // (nx) work length unit; ring thicknesses for "RADIAL"
  Array<double, 1> grid_dy;            // (ny) work length unit; sector angles (rad) for "RADIAL"
  Array<double, 1> grid_dz;            // (nz) work length unit, layer thicknesses
  double grid_ri = 0.0;                // "RADIAL": work length unit, inner radius
  int timestep = 0;                    // number in the names of the next print's files
  double current_time = 0.0;           // work time unit, TIME field of the files
  Array<Wellwriter, 1> vtkwellsarr;    // one writer per well, in well order
  int sizeindex = 0;                   // number of well writers
  bool wellsset = false;               // the well writers exist
  WellGeometry well_geometry;          // what setwells was given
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

// Keeps a reference to the cell numbers of the padded positions (idm of the
// grid numbering) for the writer's cell loops.
void set_real_index(const Array<int, 3>& idm);

// Keeps the interior grid lines of a Cartesian or core grid: block sizes in
// i, j and k (nx, ny, nz entries, work length unit).
void set_cart(const Array<double, 1>& dx, const Array<double, 1>& dy, const Array<double, 1>& dz);

// Keeps the grid lines of a radial grid: inner radius and ring thicknesses
// (work length unit), sector angles (radians), layer thicknesses (work length
// unit).
void set_radial(double ri, const Array<double, 1>& dr, const Array<double, 1>& dtheta,
                const Array<double, 1>& dz);

// Keeps a reference to the padded activity array (its interior is the
// writer's (nx, ny, nz) activity) and counts the active cells.
void set_inactive(const Array<int, 3>& lib);

// Creates one well writer per entry of the well list, in list order, and
// marks the well writers as set (also for an empty list).
void allocwellsvtk(const Array<int, 1>& ids);

// Hands the well writers their geometry: perforation counts per record, the
// padded block indices of the perforation rows, the block-centre coordinates
// per i and j, the block-centre depths, the layer thicknesses and a drawing
// radius per record, all lengths in the work unit.
void setwells(const Array<int, 1>& nperf, const Array<int, 1>& iw, const Array<int, 1>& jw,
              const Array<int, 1>& kw, const Array<double, 1>& xs, const Array<double, 1>& ys,
              const Array<double, 3>& zs, const Array<double, 1>& dzs,
              const Array<double, 1>& radii);

}  // namespace fimres
