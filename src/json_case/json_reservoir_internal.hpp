// Steps of the reservoir section reader (json_reservoir), shared by its
// three files: json_reservoir.cpp (order of the steps, mesh kind, sizes,
// block data), json_reservoir_rock.cpp (property objects, flow units, rock
// constants) and json_reservoir_derived.cpp (derived grid arrays, radial
// data, corner-point grids).
//
// Every fault is one line on standard output and sets the error flag to 1;
// reading goes on, so one reading lists every fault of the section.
#pragma once

#include <string>
#include <string_view>

#include "common/array.hpp"
#include "common/text.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_generic_error.hpp"

namespace fimres {

// Reads the property object reservoir.mesh.<name> ("permi", "permj",
// "permk" or "por") into the interior of the padded array `values`
// (ni, nj, nk), which is allocated and zero. Returns whether every block got
// its value (false after a reported fault).
bool read_perm(JsonDocument& json, std::string_view name, int& err, Array<double, 3>& values,
               int ni, int nj, int nk);

namespace reservoir {

// ---- Fault reports (json_reservoir.cpp) ----

// The check after the lookup of a required value: an error left in the
// document is printed (which clears it) in place of `message`, which is
// printed when the value is `missing` (a value of the wrong type is not
// missing: its lookup reported it).
void report_missing(JsonDocument& json, bool missing, std::string_view message, int& err);

// The VTK folder and file name as kept (cut to their fields), each checked
// when it was found: a folder or name the VTK files cannot be written with
// is a case error naming reservoir.mesh.print_location or
// reservoir.mesh.vtkfile (the name is looked at once the folder passes).
void check_vtk_names(std::string_view folder, bool folder_found, std::string_view name,
                     bool name_found, int& err);

// Looks up the required block-data object at `object` ("reservoir.mesh.di");
// true when it is there, otherwise `message` (or the document's error) is
// reported.
bool find_object(JsonDocument& json, const std::string& object, std::string_view message, int& err);

// The `type` of a block-data object, read without a check of its own (a
// missing type is empty).
std::string object_type(JsonDocument& json, const std::string& object);

// The number of a constant-form ("CONS") object: its `value` list must hold
// exactly one number; another count is a case error naming the key and the
// count, and the answer is false (value unchanged).
bool constant_value(JsonDocument& json, const std::string& object, double& value, int& err);

// The `value` list of a constant-form object whose number is not used
// ("actblocks" and "flowunits" of type "CONS"): absent, empty or one number;
// a longer list is a case error naming the key and the type.
void unused_constant(JsonDocument& json, const std::string& object, int& err);

// Reads the number list at `path` (".value" of a block-data object) when
// the document holds no pending error. A list of another length than
// `expected` is a case error naming the path and both counts. The list is returned as read
// (absent: unallocated); callers use at most its first `expected` numbers.
// `form`, when given, says at the end of the fault line why `expected`
// numbers are wanted (the form its object's type was taken as).
Array<double, 1> read_list(JsonDocument& json, const std::string& path, int expected, int& err,
                           std::string_view form = {});

// Number of entries of a list read by read_list.
inline int list_size(const Array<double, 1>& values) {
  return values.allocated() ? values.size(1) : 0;
}

inline constexpr std::size_t switch_width = 20;  // meshtype, radialmodel
inline constexpr std::size_t path_width = 2000;  // mesh file, VTK folder and file name

// A text read into a field of `width` characters, handed on without its
// trailing blanks.
inline std::string cut_text(std::string_view text, std::size_t width) {
  return std::string(trim_right(fixed_text(text, width)));
}

// A number as a short text for messages ("2.5", "1e+20").
std::string number_text(double value);

// ---- Flow units and rock constants (json_reservoir_rock.cpp) ----

// Reads reservoir.mesh.flowunits into lunit and checks the unit numbers.
void read_flow_units(JsonDocument& json, int& err);
// Reads cpor, prpor, denmat and mwrock (work units).
void read_rock_constants(JsonDocument& json, int& err);
// nfunit, the layer ranges and the top and bottom depth of every unit over
// its active blocks; after the activity is final. A unit without an active
// block is a fault named after `where` (the flow units as the case gives them).
// `inactive_keys` names the input that makes a block inactive, for the
// message of a unit without an active block.
void derive_flow_units(
    int& err, std::string_view where = "reservoir.mesh.flowunits",
    std::string_view inactive_keys = "reservoir.mesh.actblocks or reservoir.mesh.por");

// How a fault of the rock arrays names them: the case's names of the
// permeabilities along i, j, k and of the porosity, each followed in the
// fault line by " at block (i, j, k)"; an empty name skips the array (its
// reader refused it already).
struct RockArrayNames {
  std::string permi = "reservoir.mesh.permi";
  std::string permj = "reservoir.mesh.permj";
  std::string permk = "reservoir.mesh.permk";
  std::string por = "reservoir.mesh.por";
};

// Permeabilities not negative in any block, porosity in (0, 1] in every
// active one (0 makes a block inactive); after the activity is read.
void check_rock_properties(int& err, const RockArrayNames& names = {});
// Converts the rock constants to internal units and forms rock_mol_den.
void convert_rock_constants();

// ---- Derived grid arrays, radial and corner-point grids (json_reservoir_derived.cpp) ----

// Ghost sizes, layer tops and bottoms, face and centre coordinates of a
// structured grid (work units).
void structured_geometry();
// Porosity-zero blocks, activity to the VTK writer, depth_first_layer,
// masking by activity and the active-block count.
void mask_inactive_blocks();
// Top depth of the uppermost active block of each column.
void reference_depths();
// Lengths and permeabilities of a structured grid to metres and m2.
void convert_grid_to_internal_units();

// Radial model and radii of a "RADIAL" grid.
void read_radial_data(JsonDocument& json, int& err);

// Mesh file, VTK names and correction switch of a "CORNERPOINT" grid: reads
// the mesh through the mesh layer, takes its size and allocates the arrays
// read before the geometry. Returns true when a mesh was read.
bool read_corner_point_mesh(JsonDocument& json, int& err);
// Allocates the padded geometry, rock and unit arrays of a Cartesian or
// radial grid (sizes ni, nj, nk).
void allocate_structured_arrays();
// Padded sizes of a corner-point mesh of nx, ny, nz cells, and the rock and
// unit arrays read before its geometry.
void size_corner_point_arrays();
// Hands the tops of the top layer as read (work units) to the VTK writer.
void hand_tops_to_vtk_writer();
// A cell of porosity 0 is a case error: corner-point meshes are fully active.
void check_corner_point_porosity(int& err);
// Permeabilities to m2 and into the mesh layer, and the geometry arrays from
// it; without a mesh the arrays are allocated empty.
void corner_point_geometry(bool mesh_read);

}  // namespace reservoir

}  // namespace fimres
