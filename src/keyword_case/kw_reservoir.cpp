// Section RESERVOIR of the keyword case file: mesh kind and grid size, where
// the VTK files go, the block geometry (or the corner-point mesh file and its
// flux-correction switch), permeabilities, porosity, active blocks, flow
// units and the rock constants. The derived grid arrays and the conversion
// to internal units are the JSON reader's own steps, so both formats give
// the same state for the same reservoir.
//
// The format has no rock molecular weight; mw_rock is 60.08 g/mol (silica),
// entered in the work unit like a read value. Only the thermal rock energy
// uses it, and there it cancels.
#include <string>
#include <string_view>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "grid/grid_limits.hpp"
#include "json_case/case_file_names.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_reservoir_internal.hpp"
#include "keyword_case/keyword_reading.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "thermal/htm_input.hpp"

namespace fimres::keyword {

namespace {

constexpr double rock_molecular_weight = 60.08;  // g/mol in every work unit system
constexpr std::size_t correction_width = 12;     // flux-correction switch

// A path or name of up to 2000 characters, without its trailing blanks, and
// the line it was read from.
struct PathRecord {
  std::string text;
  int line = 0;
};

PathRecord read_path(Reading& reading, const std::string& what, std::string_view label) {
  PathRecord record;
  record.line = read_labelled_text(reading, record.text, path_width, what, label);
  record.text = std::string(trim_right(record.text));
  return record;
}

// The VTK folder and file name, checked as the JSON reader checks them: a
// folder or name the VTK files cannot be written with is a fault of its
// record (the name is looked at once the folder passes).
void check_vtk_names(Reading& reading, const PathRecord& folder, const PathRecord& name) {
  if (const std::string words = vtk_folder_fault(folder.text); !words.empty()) {
    fault(reading, folder.line, "the VTK folder (VTKDIR) " + quoted_name_fault(folder.text, words));
    return;
  }
  if (const std::string words = vtk_name_fault(folder.text, name.text); !words.empty()) {
    fault(reading, name.line, "the VTK file name (VTKNAME) " + quoted_name_fault(name.text, words));
  }
}

// Radial model and radii. Rings are formed by the grid code from ri and re
// with logarithmic spacing; the "MODIFIED" model's two zones can build no
// grid, so it is refused like any other model.
void read_radial_data(Reading& reading) {
  auto& sha = sha_variables;
  const int line =
      read_labelled_text(reading, sha.radialmodel, switch_width, "the radial model", "MODEL");
  if (!keyword_is(sha.radialmodel, "LOG")) {
    fatal(reading, line,
          "the radial model \"" + std::string(trim_right(sha.radialmodel)) +
              "\" is not supported: radial grids are built with the LOG model");
  }
  std::string label_ri;
  std::string label_re;
  const ReadResult r = reading.file.read({Item::text(label_ri, label_width, "the label of ri"),
                                          Item::real(sha.ri, "ri, the well radius"),
                                          Item::text(label_re, label_width, "the label of re"),
                                          Item::real(sha.re, "re, the outer radius")});
  check_label(reading, r.lines[0] != 0 ? r.lines[0] : r.first_line, label_ri, "RI", "ri");
  check_label(reading, r.lines[2] != 0 ? r.lines[2] : r.last_line, label_re, "RE", "re");
  int err = 0;
  if (check_range(at_line(reading, r.last_line) + ": ri", sha.ri, value_range::positive, err) &&
      !(sha.re > sha.ri)) {
    fault(reading, r.last_line,
          "re is " + case_number_text(sha.re) +
              ": the outer radius must exceed the well radius ri (" + case_number_text(sha.ri) +
              ")");
  }
  if (err != 0) reading.err = 1;
}

// Records 2 to 5 of a corner-point section: the mesh file read through the
// mesh layer, which gives the grid size, the VTK names and the correction.
void read_corner_point_mesh(Reading& reading) {
  auto& sha = sha_variables;
  const PathRecord mesh_file = read_path(reading, "the corner-point mesh file", "MESH");
  const PathRecord print_location = read_path(reading, "the VTK folder", "VTKDIR");
  const PathRecord vtkfile = read_path(reading, "the VTK file name", "VTKNAME");
  check_vtk_names(reading, print_location, vtkfile);

  // Without a mesh there is no grid to read the rest of the section on.
  if (const std::string words = path_fault(mesh_file.text); !words.empty()) {
    fatal(reading, mesh_file.line,
          "the corner-point mesh file (MESH) " + quoted_name_fault(mesh_file.text, words));
  }
  CornerPointMesh& mesh_layer = nomesh::layer();
  Mesh_int mesh = 0;
  std::string failure;
  if (mesh_file.text.empty() ||
      !mesh_layer.create_mesh_int(mesh_file.text, print_location.text, vtkfile.text, sha.lengconv,
                                  mesh, failure)) {
    fatal(reading, mesh_file.line,
          failure.empty() ? "the corner-point mesh \"" + mesh_file.text + "\" could not be read"
                          : failure);
  }
  sha.meshint = mesh;
  set_file_loc_name(print_location.text, vtkfile.text);

  // Any other word acts as "NONE": taken so, with a warning, and stored as
  // "NONE", so that the mesh keeps no face arrays of the word it was given.
  std::string correction;
  const int line = read_labelled_text(reading, correction, correction_width,
                                      "the flux-correction switch", "CORRECTION");
  const CaseWords& words = case_words::correction;
  if (!check_word(reading, line, "the flux-correction switch", correction, words) ||
      listed_word(words, correction).empty()) {
    correction = fixed_text("NONE", correction_width);
  }
  mesh_layer.set_correction_type(fixed_text(correction, correction_width));
  mesh_layer.set_dim(sha.nx, sha.ny, sha.nz);
  set_mesh_conf(sha.meshtype, sha.nx, sha.ny, sha.nz, &sha.meshint);

  reservoir::size_corner_point_arrays();
}

// A corner-point mesh is fully active: a block without pore space would be
// an inactive cell the mesh still holds.
void check_corner_point_porosity(Reading& reading, int line) {
  const auto& sha = sha_variables;
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        if (sha.lfi(i, j, k) != 0.0) continue;
        fault(reading, line,
              "the porosity of block (" + std::to_string(i - 1) + ", " + std::to_string(j - 1) +
                  ", " + std::to_string(k - 1) +
                  ") is 0: every cell of a corner-point mesh is active");
        return;
      }
    }
  }
}

}  // namespace

void read_reservoir(Reading& reading) {
  auto& sha = sha_variables;

  ff::print_list({"                    - Reservoir Description"});
  ff::print_list({""});

  // Record 1: mesh kind and sizes. A wrong kind or size would shift or void
  // every later record of the section.
  std::string label;
  const ReadResult header = reading.file.read(
      {Item::text(label, label_width, "the label of the grid record"),
       Item::text(sha.meshtype, switch_width, "the mesh type"), Item::integer(sha.nx, "nx"),
       Item::integer(sha.ny, "ny"), Item::integer(sha.nz, "nz")});
  const int header_line = header.last_line;
  check_label(reading, header.lines[0] != 0 ? header.lines[0] : header.first_line, label, "GRID",
              "the grid record");
  if (!check_word(reading, header_line, "the mesh type", sha.meshtype, case_words::mesh_type)) {
    throw ReadError("");
  }
  const bool corner_point = keyword_is(sha.meshtype, "CORNERPOINT");
  if (!corner_point) {
    for (const auto& [name, n] :
         {std::pair<const char*, int>{"nx", sha.nx}, {"ny", sha.ny}, {"nz", sha.nz}}) {
      if (n < 1) {
        fault(reading, header_line,
              std::string(name) + " is " + std::to_string(n) +
                  ": a grid has at least one block in each direction");
      }
    }
    if (reading.err != 0) throw ReadError("");
    // A grid too large to number could not be indexed (grid_limits.hpp).
    if (const auto too_large = grid_limits::size_fault(sha.nx, sha.ny, sha.nz)) {
      fault(reading, header_line,
            "GRID nx, ny, nz: a grid of " + std::to_string(sha.nx) + " x " +
                std::to_string(sha.ny) + " x " + std::to_string(sha.nz) + " " + *too_large);
      throw ReadError("");
    }
  }

  // The unit factors exist from here on; lengconvy depends on the mesh kind.
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  sha.mw_rock = rock_molecular_weight;

  FormTarget permi{"permeability along i (lkx)", "PERMI"};
  FormTarget permj{"permeability along j (lky)", "PERMJ"};
  FormTarget permk{"permeability along k (lkz)", "PERMK"};
  FormTarget porosity{"porosity (lfi)", "POROSITY"};
  FormTarget active{"active blocks (lib)", "ACTIVE"};
  FormTarget units{"flow units (lunit)", "UNITS"};

  if (corner_point) {
    read_corner_point_mesh(reading);
  } else {
    sha.ni = sha.nx + 2;
    sha.nj = sha.ny + 2;
    sha.nk = sha.nz + 2;
    sha.nf = sha.ni * sha.nj * sha.nk;
    set_mesh_conf(sha.meshtype, sha.nx, sha.ny, sha.nz);
    reservoir::allocate_structured_arrays();
    const PathRecord print_location = read_path(reading, "the VTK folder", "VTKDIR");
    const PathRecord vtkfile = read_path(reading, "the VTK file name", "VTKNAME");
    check_vtk_names(reading, print_location, vtkfile);
    set_file_loc_name(print_location.text, vtkfile.text);

    if (keyword_is(sha.meshtype, "CART") || keyword_is(sha.meshtype, "CORE")) {
      FormTarget sizes{"block sizes along i (ldx)", "DX"};
      read_axis_sizes(reading, sizes, sha.ldx, sha.nx, "IVAR");
    } else {
      read_radial_data(reading);
    }
    FormTarget sizes_j{keyword_is(sha.meshtype, "RADIAL") ? "block angles along j (ldy)"
                                                          : "block sizes along j (ldy)",
                       "DY"};
    FormTarget sizes_k{"layer thicknesses (ldz)", "DZ"};
    FormTarget tops{"tops of the first layer (ltop)", "TOPS"};
    read_axis_sizes(reading, sizes_j, sha.ldy, sha.ny, "JVAR");
    read_axis_sizes(reading, sizes_k, sha.ldz, sha.nz, "KVAR");
    read_first_layer_tops(reading, tops);
    reservoir::hand_tops_to_vtk_writer();
    reservoir::structured_geometry();
  }

  const bool permi_read = read_block_reals(reading, permi, sha.lkx);
  const bool permj_read = read_block_reals(reading, permj, sha.lky);
  const bool permk_read = read_block_reals(reading, permk, sha.lkz);
  const bool por_read = read_block_reals(reading, porosity, sha.lfi);
  if (!corner_point) read_active_flags(reading, active);
  read_flow_unit_numbers(reading, units);

  const int cp_line = read_labelled_real(reading, sha.cp, "cp, the rock compressibility", "CPOR");
  const int prp_line = read_labelled_real(reading, sha.prp, "prp, the reference pressure", "PRPOR");
  const int denm_line = read_labelled_real(reading, sha.denm, "denm, the rock density", "DENMAT");
  int err = 0;
  check_range(at_line(reading, cp_line) + ": cp", sha.cp, value_range::non_negative, err);
  check_range(at_line(reading, prp_line) + ": prp", sha.prp, value_range::positive, err);
  check_range(at_line(reading, denm_line) + ": denm", sha.denm, value_range::positive, err);

  // An array refused where its values were read is not checked block by
  // block again (its name is left empty).
  reservoir::RockArrayNames names;
  names.permi = permi_read ? at_line(reading, permi.line) + ": PERMI (lkx)" : "";
  names.permj = permj_read ? at_line(reading, permj.line) + ": PERMJ (lky)" : "";
  names.permk = permk_read ? at_line(reading, permk.line) + ": PERMK (lkz)" : "";
  names.por = por_read ? at_line(reading, porosity.line) + ": POROSITY (lfi)" : "";
  if (corner_point) {
    // The permeabilities are checked in the case's units, before the
    // corner-point geometry converts them; the porosity after it, once the
    // mesh has set which blocks are active.
    reservoir::RockArrayNames permeabilities = names;
    permeabilities.por.clear();
    reservoir::check_rock_properties(err, permeabilities);
    check_corner_point_porosity(reading, porosity.line);
    reservoir::corner_point_geometry(true);
    names.permi.clear();
    names.permj.clear();
    names.permk.clear();
  }
  reservoir::check_rock_properties(err, names);
  reservoir::mask_inactive_blocks();
  reservoir::derive_flow_units(err, at_line(reading, units.line) + ": UNITS (lunit)",
                               corner_point ? "" : "ACTIVE or POROSITY");
  reservoir::reference_depths();
  if (!corner_point) reservoir::convert_grid_to_internal_units();
  reservoir::convert_rock_constants();
  if (err != 0) reading.err = 1;
}

}  // namespace fimres::keyword
