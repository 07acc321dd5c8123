// The VTK writer: legacy ASCII unstructured-grid files for visualisation.
//
// At every report time print_vtk writes one reservoir file (the grid, the
// time of the print and one cell array per requested field) and one file per
// well (a ten-sided prism drawn around the well and one array per requested
// well quantity). The case readers and the grid code configure the writer
// while the case is read and the grid is built (set_file_loc_name,
// set_mesh_conf, set_tops, set_inactive, set_real_index, set_cart,
// set_radial, allocwellsvtk, setwells); the models hand their fields and well
// values to write_scalar and write_well.
//
// The folder and the base name are kept as given and used as plain path
// prefixes: files are opened directly, never through a shell. Every
// operation opens its file by name, writes and closes it; a file that cannot
// be opened or written stops the run.
//
// The files of a print are built under temporary names in their own folder
// ("<file>.part") and renamed over the files of the same names when the
// print is complete (finish_vtk_print), so a run killed while it writes a
// report leaves each file as it was or as it is meant to be, never cut
// short. A write that fails removes the print's temporary files before the
// run stops.
//
// Files (n = the index of the print's report time in the case's report
// times, from 0 for the first):
//   print_location + vtk_file + "_" + n + ".vtk"   reservoir file
//   print_location + "Well" + number + "_" + n + ".vtk"   one per well
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/array.hpp"
#include "grid/cpmesh/nomesh.hpp"

namespace fimres {

// The field writer handed to the models' VTK hooks: appends the cell array
// `name` to the current reservoir file; `values` holds one real per padded
// cell number (1 .. nf), each multiplied by `factor` on the way out.
using ScalarWriter = void (*)(std::string_view name, const Array<double, 1>& values, double factor);
// The well writer handed to the models' well hooks: appends the array `name`
// holding value * factor on every prism cell of well number `well`.
using WellValueWriter = void (*)(int well, std::string_view name, double value, double factor);

// One VTK well writer: the prism of one well and the file it writes.
struct Wellwriter {
  int id = 0;               // well number
  int unit = 0;             // output channel of the well's file: id + 340
  Array<double, 2> points;  // (3, 20) work length unit: x, y, depth of the prism's points
  Array<int, 2> sides;      // (5, 10) side cells: 4 and four point numbers (from 0)
  Array<int, 2> caps;       // (11, 2) end cells: 10 and ten point numbers (from 0)
  Array<int, 1> celltypes;  // (12) 9 for the sides, 7 for the caps
  std::string name;         // "Well" and the number, left-aligned, at least 7 characters

  // Builds the prism on the deepest of the perforations: centres (3, nperf)
  // x, y, depth and thicknesses (nperf), radius R, height H (work length
  // unit). With no perforation the well gets no prism and no file.
  void setme(int nperf, const Array<double, 2>& centres, const Array<double, 1>& thickness,
             double radius, double height);
  bool has_prism() const { return points.allocated(); }
  // File of the current print counter.
  std::string file_path() const;
  // Writes the well's file of the current print up to its cell-data header.
  void mybase() const;
  // Appends one cell array named `name` holding value * factor twelve times.
  void writeme(std::string_view name, double value, double factor) const;
};

// The well geometry handed over by the wells reader, as given: record r
// belongs to well wells(r) and owns the next nperf(r) perforation rows.
struct WellGeometry {
  Array<int, 1> wells;     // well number per schedule record
  Array<int, 1> nperf;     // perforation count per schedule record
  Array<int, 1> iw;        // padded block index i per perforation row
  Array<int, 1> jw;        // padded block index j per perforation row
  Array<int, 1> kw;        // padded block index k per perforation row
  Array<double, 1> xs;     // work length unit, block-centre coordinate per i (radius on "RADIAL")
  Array<double, 1> ys;     // work length unit per j; degrees on "RADIAL"
  Array<double, 3> zs;     // (i,j,k) work length unit, block-centre depth
  Array<double, 1> dzs;    // work length unit, layer thickness per k
  Array<double, 1> radii;  // drawing radius per record
};

struct vtk_writer_state_t {
  std::string print_location;  // text of 2000: folder of the VTK files, used as a plain prefix
  std::string vtk_file;        // text of 2000: base name of the reservoir files
  std::string output_file;     // text of 2000: current reservoir file, without the folder
  std::string meshtype;        // text of 12: "CART", "CORE", "RADIAL" or "CORNERPOINT"
  int nx = 0;                  // blocks in i, j, k (no ghost layer)
  int ny = 0;
  int nz = 0;
  int nc = 0;                          // nx*ny*nz, active or not
  int np = 0;                          // (nx+1)(ny+1)(nz+1), grid nodes
  int nccor = 0;                       // active cells: the sum of the activity
  const Array<int, 3>* lib = nullptr;  // padded activity: cell (i,j,k) is (*lib)(i+1,j+1,k+1)
  // Cell number of every padded position (idm of the grid numbering): the
  // value of cell (i,j,k) in a per-cell array is at (*real_indexes)(i+1,j+1,k+1).
  const Array<int, 3>* real_indexes = nullptr;
  const Mesh_int* p_mesh = nullptr;  // "CORNERPOINT": the mesh whose grid part the layer writes
  Array<double, 2> dtop;             // (nx, ny) work length unit, top depth of every column
  // Structured grids (set_cart, set_radial); empty for "CORNERPOINT".
  Array<double, 4> grid;      // (3, nx+1, ny+1, nz+1) work length unit: x, y, depth of every node
  Array<int, 2> cellorder;    // (9, nc) 8 and the eight point numbers (from 0) of every cell
  Array<int, 1> celltype;     // (nccor) 12, the VTK hexahedron
  // The grid part of a structured grid's reservoir files (header, points,
  // cells, cell types), the same in every print: made at the first print
  // after the grid was set and kept (set_mesh_conf, set_inactive, set_cart
  // and set_radial drop it).
  std::string grid_text;
  int timestep = 0;           // number in the names of the next print's files
  double current_time = 0.0;  // work time unit, TIME field of the files
  Array<Wellwriter, 1> vtkwellsarr;  // one writer per well number, in creation order
  int sizeindex = 0;                 // number of well writers
  bool wellsset = false;             // the well writers exist
  WellGeometry well_geometry;        // what setwells was given
  // Files of the current print begun under their temporary names and not
  // yet put in place.
  std::vector<std::string> unfinished;
};

extern vtk_writer_state_t vtk_writer_state;

// ---- Set-up by the case readers and the grid code ---------------------------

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

// Builds the nodes and cells of a Cartesian or core grid from the block sizes
// in i, j and k (nx, ny, nz entries, work length unit) and the column tops.
void set_cart(const Array<double, 1>& dx, const Array<double, 1>& dy, const Array<double, 1>& dz);

// Builds the nodes and cells of a radial grid: inner radius and ring widths
// (work length unit), sector angles (radians), layer thicknesses (work length
// unit). The last node line of the sectors lies on the first: the ring closes.
void set_radial(double ri, const Array<double, 1>& dr, const Array<double, 1>& dtheta,
                const Array<double, 1>& dz);

// Keeps a reference to the padded activity array (its interior is the
// writer's (nx, ny, nz) activity) and counts the active cells.
void set_inactive(const Array<int, 3>& lib);

// Creates one well writer per distinct well number of the list, in list
// order, and marks the well writers as set (also for an empty list).
void allocwellsvtk(const Array<int, 1>& ids);

// Hands the well writers their geometry: the well number and perforation
// count of every schedule record, the padded block indices of the perforation
// rows (records in order, without gaps), the block-centre coordinates per i
// and j, the block-centre depths, the layer thicknesses and a drawing radius
// per record, all lengths in the work unit. Each well is drawn at the
// perforations of its first record; a well without a writer gets one.
void setwells(const Array<int, 1>& wells, const Array<int, 1>& nperf, const Array<int, 1>& iw,
              const Array<int, 1>& jw, const Array<int, 1>& kw, const Array<double, 1>& xs,
              const Array<double, 1>& ys, const Array<double, 3>& zs, const Array<double, 1>& dzs,
              const Array<double, 1>& radii);

// ---- Writing ------------------------------------------------------------------

// print_vtk and print_vtk_wells, the dispatch of one print to the active
// models, are in src/driver/output_dispatch.hpp.

// The report time a print at `time` (s) belongs to: the index k of the
// latest report time timp(k) <= time from `next` (the next report index
// cimp) on, or 0 when `time` has not reached timp(next) (a NaN never has) or
// no report time is left. The files of report k carry the counter k - 1, so
// a resumed run writes the numbers an uninterrupted run writes for the same
// times.
int vtk_report_index(double time, int next);

// The reservoir file that carries counter `counter`: print_location +
// vtk_file + "_" + counter + ".vtk".
std::string reservoir_vtk_path(int counter);

// The counter advances to the next print, whose files carry `time` (work unit).
void inc_timestep(double time);

// Writes the reservoir file of the current counter up to its cell-data
// header, then starts every well's file.
void write_base_vtk();

// Appends one cell array to the current reservoir file: value * factor of
// every active cell, a non-finite product written as 0.
void write_scalar(std::string_view name, const Array<double, 1>& values, double factor);

// Appends one array to the current file of well number `well` (nothing when
// the well has no writer or no prism).
void write_well(int well, std::string_view name, double value, double factor);

// Puts every file of the current print in place: each one begun since the
// last call is renamed from its temporary name over the file of its name.
void finish_vtk_print();

// Removes the temporary files that a run killed during a print left in the
// VTK folder: "<base>_<n>.vtk.part" and "Well<m>_<n>.vtk.part". Other files
// are left alone.
void remove_stale_vtk_parts();

// Pieces of the legacy VTK layout shared by the reservoir and the well files
// (vtk_files.cpp). Every line ends with '\n'.
namespace vtk_layout {

// Writes `text` to the file of the current print that will be put in place
// at `path`: begins its temporary file (append false) or appends to it. A
// file that cannot be opened or written stops the run, after the temporary
// files of the print are removed.
void write_file(const std::string& path, const std::string& text, bool append);

// Stops the run with `message` after removing the temporary files of the
// current print.
[[noreturn]] void abandon_print(const std::string& message);

// `value` in scientific notation, 23 characters with 15 decimals and a
// three-digit exponent, followed by one blank.
void append_value(std::string& line, double value);

// Integers right-aligned in 8 characters, nine to a line.
std::string integer_lines(const int* values, int count);

// From the blank line after the cell types to the cell-data header: the TIME
// field data (current_time) and "CELL_DATA" with the cell count.
std::string field_data(int cells);

// The header of one cell array: "SCALARS name double 1", a blank line and
// the lookup-table line.
std::string scalars_header(std::string_view name);

}  // namespace vtk_layout

}  // namespace fimres
