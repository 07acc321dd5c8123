// Section "reservoir" of the JSON case file: the mesh kind and size, the
// unit factors, the block data of structured grids (block sizes, tops,
// activity), and the order of the whole section. The rock and the derived
// arrays are read in json_reservoir_rock.cpp and json_reservoir_derived.cpp.
//
// Lengths are read in the work unit and converted at the end of the section;
// per-cell arrays are padded with one ghost layer on every side and zero
// wherever no step writes them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "grid/grid_limits.hpp"
#include "json_case/case_file_names.hpp"
#include "json_case/case_words.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_reservoir_internal.hpp"
#include "json_case/sections.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "thermal/htm_input.hpp"

namespace fimres {

namespace reservoir {

void report_missing(JsonDocument& json, bool missing, std::string_view message, int& err) {
  if (json.failed()) {
    json.print_error();
    err = 1;
  } else if (missing) {
    report_fault(message, err);
  }
}

void check_vtk_names(std::string_view folder, bool folder_found, std::string_view name,
                     bool name_found, int& err) {
  if (!folder_found) return;
  if (const std::string words = vtk_folder_fault(folder); !words.empty()) {
    report_fault("reservoir.mesh.print_location " + quoted_name_fault(folder, words), err);
    return;
  }
  if (!name_found) return;
  if (const std::string words = vtk_name_fault(folder, name); !words.empty()) {
    report_fault("reservoir.mesh.vtkfile " + quoted_name_fault(name, words), err);
  }
}

bool find_object(JsonDocument& json, const std::string& object, std::string_view message,
                 int& err) {
  if (json.has_object(object)) return true;
  report_missing(json, json.absent(object), message, err);
  return false;
}

std::string object_type(JsonDocument& json, const std::string& object) {
  std::string type;
  json.get(object + ".type", type);
  return type;
}

bool constant_value(JsonDocument& json, const std::string& object, double& value, int& err) {
  const Array<double, 1> list = read_list(json, object + ".value", 1, err);
  if (list_size(list) != 1) return false;
  value = list(1);
  return true;
}

void unused_constant(JsonDocument& json, const std::string& object, int& err) {
  const std::string path = object + ".value";
  Array<double, 1> values;
  if (!json.get(path, values)) return;  // absent, or its type reported
  if (list_size(values) <= 1) return;
  report_fault(path + " holds " + std::to_string(list_size(values)) + " numbers: " + object +
                   ".type \"CONS\" takes at most one",
               err);
}

Array<double, 1> read_list(JsonDocument& json, const std::string& path, int expected, int& err,
                           std::string_view form) {
  Array<double, 1> values;
  // A value of the wrong type has been reported by the lookup; it is not
  // counted as a short list as well.
  if (!json.get(path, values) && !json.absent(path)) return values;
  // A longer list than its form takes was written for another grid; its
  // extra numbers would be dropped without a word.
  // A grid of no blocks in a direction was reported with its size.
  const int found = list_size(values);
  if (expected > 0 && found != expected) {
    report_fault(path + ": " + std::to_string(expected) + (expected == 1 ? " number" : " numbers") +
                     " expected, " + std::to_string(found) + " found" +
                     (form.empty() ? "" : ": " + std::string(form)),
                 err);
  }
  return values;
}

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

}  // namespace reservoir

namespace {

using namespace reservoir;

// Grid sizes of a structured grid. The three are looked up together and
// share one message. A size given below 1 leaves no block in its direction:
// a case error, and the size is taken as 0, so the padded arrays still form.
// A grid too large to number (grid_limits.hpp; the sizes below 1 counted as
// one block) could not be indexed: a case error too, and the grid is then
// taken as 0 x 0 x 0, so that nothing is sized by the refused numbers.
void read_grid_sizes(JsonDocument& json, int& err) {
  auto& sha = sha_variables;
  const bool found_i = json.get("reservoir.mesh.i", sha.nx);
  const bool found_j = json.get("reservoir.mesh.j", sha.ny);
  const bool found_k = json.get("reservoir.mesh.k", sha.nz);
  report_missing(
      json,
      json.absent("reservoir.mesh.i") || json.absent("reservoir.mesh.j") ||
          json.absent("reservoir.mesh.k"),
      "the blocks quantity in some direction was not found (reservoir.mesh.i, reservoir.mesh.j, "
      "reservoir.mesh.k)",
      err);

  struct Size {
    const char* key;
    bool found;
    int& n;
  };
  for (const Size& size :
       {Size{"reservoir.mesh.i", found_i, sha.nx}, Size{"reservoir.mesh.j", found_j, sha.ny},
        Size{"reservoir.mesh.k", found_k, sha.nz}}) {
    if (size.found && size.n < 1) {
      report_fault(std::string(size.key) + " is " + std::to_string(size.n) +
                       ": a grid has at least one block in each direction",
                   err);
      size.n = 0;
    }
  }
  if (const auto fault =
          grid_limits::size_fault(std::max(sha.nx, 1), std::max(sha.ny, 1), std::max(sha.nz, 1))) {
    report_fault("reservoir.mesh.i, reservoir.mesh.j, reservoir.mesh.k: a grid of " +
                     std::to_string(sha.nx) + " x " + std::to_string(sha.ny) + " x " +
                     std::to_string(sha.nz) + " " + *fault,
                 err);
    sha.nx = 0;
    sha.ny = 0;
    sha.nz = 0;
  }
}

// An unknown work unit system would leave every unit factor at 0, and the
// values converted with them at 0 or infinite: the case cannot run. The
// initialset reader has reported the word (or its absence) in its own line,
// so the fault is not printed twice.
void check_work_units(int& err) {
  if (!listed_word(case_words::workunits, sha_variables.workunits).empty()) return;
  err = 1;
}

// Folder and base name of the VTK files, handed to the VTK writer.
void read_vtk_names(JsonDocument& json, int& err) {
  std::string print_location;
  std::string vtkfile;
  const bool found_location = json.get("reservoir.mesh.print_location", print_location);
  report_missing(
      json, json.absent("reservoir.mesh.print_location"),
      "the print location for the VTK file is not present (reservoir.mesh.print_location)", err);
  const bool found_name = json.get("reservoir.mesh.vtkfile", vtkfile);
  report_missing(json, json.absent("reservoir.mesh.vtkfile"),
                 "the VTK file is not present (reservoir.mesh.vtkfile)", err);
  print_location = cut_text(print_location, path_width);
  vtkfile = cut_text(vtkfile, path_width);
  check_vtk_names(print_location, found_location, vtkfile, found_name, err);
  set_file_loc_name(print_location, vtkfile);
}

// Block sizes of one direction: "CONS" one size for every block, or the
// direction's list form with one size per index. Any other form would leave
// every size at 0, a grid of blocks without volume: it is refused.
void read_block_sizes(JsonDocument& json, std::string_view key, std::string_view list_type,
                      Array<double, 1>& sizes, int n, std::string_view message, int& err) {
  const std::string object = "reservoir.mesh." + std::string(key);
  if (!find_object(json, object, message, err)) return;
  const std::string type = object_type(json, object);
  if (!check_keyword(object + ".type", type, {"CONS", list_type}, err)) return;
  // Sizes of 0 or below give blocks without volume or turned inside out.
  if (keyword_is(type, "CONS")) {
    double v = 0.0;
    if (!constant_value(json, object, v, err)) return;
    if (!check_range(object + ".value(1)", v, value_range::positive, err)) return;
    for (int m = 2; m <= n + 1; ++m) sizes(m) = v;
  } else {
    const Array<double, 1> values = read_list(json, object + ".value", n, err);
    if (!check_list_range(object + ".value", values, value_range::positive, err)) return;
    const int given = std::min(n, list_size(values));
    for (int m = 1; m <= given; ++m) sizes(m + 1) = values(m);
  }
}

// Depth of the top face of the top layer: "CONS" or "VAR" (one per column,
// i fastest). The deeper layers are built from the thicknesses later.
void read_tops(JsonDocument& json, int& err) {
  auto& sha = sha_variables;
  const std::string object = "reservoir.mesh.dtop";
  if (!find_object(json, object, "the block top was not found (reservoir.mesh.dtop)", err)) return;
  const std::string type = object_type(json, object);
  // Any other form leaves the tops at depth 0: taken so, with a warning.
  if (!check_case_word(case_words::tops_form, object + ".type", type, err)) return;
  if (keyword_is(type, "CONS")) {
    double v = 0.0;
    if (!constant_value(json, object, v, err)) return;
    if (!check_range(object + ".value(1)", v, value_range::finite, err)) return;
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) sha.ltop(i, j, 2) = v;
    }
  } else if (keyword_is(type, "VAR")) {
    const Array<double, 1> values = read_list(json, object + ".value", sha.nx * sha.ny, err);
    if (!check_list_range(object + ".value", values, value_range::finite, err)) return;
    const int given = list_size(values);
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        const int m = (j - 2) * sha.nx + (i - 1);
        if (m <= given) sha.ltop(i, j, 2) = values(m);
      }
    }
  }
}

// Activity of every block: "CONS" makes every block active; "VAR" gives one
// number per block (i fastest, then j, then k), truncated towards zero. A
// number that truncates to neither 0 nor 1 is a case error. Where the
// activity is missing or refused (reported), blocks are taken as active, so
// that no later check reports a block or a flow unit made inactive by the
// fault.
void read_active_blocks(JsonDocument& json, int& err) {
  auto& sha = sha_variables;
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) sha.lib(i, j, k) = 1;
    }
  }
  const std::string object = "reservoir.mesh.actblocks";
  if (!find_object(json, object,
                   "Active blocks specification was not found (reservoir.mesh.actblocks)", err))
    return;
  const std::string type = object_type(json, object);
  // Any other form would leave every block inactive: it is refused.
  if (!check_keyword(object + ".type", type, {"CONS", "VAR"}, err)) return;
  if (keyword_is(type, "CONS")) {
    unused_constant(json, object, err);
    return;
  }
  const Array<double, 1> values = read_list(json, object + ".value", sha.nx * sha.ny * sha.nz, err);
  const int given = list_size(values);
  int bad = 0;
  int first_bad = 0;
  int m = 0;
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        if (++m > given) continue;
        const double activity = std::trunc(values(m));
        if (activity == 0.0) {
          sha.lib(i, j, k) = 0;
        } else if (activity != 1.0 && bad++ == 0) {
          first_bad = m;
        }
      }
    }
  }
  if (bad > 0) {
    std::string line = object + ".value(" + std::to_string(first_bad) + ") is " +
                       number_text(values(first_bad)) + ", not 0 (inactive) or 1 (active)";
    if (bad > 1) line += " (" + std::to_string(bad) + " such values)";
    report_fault(line, err);
  }
}

}  // namespace

void json_reservoir(JsonDocument& json, int& err) {
  auto& sha = sha_variables;

  if (keyword_is(sha.consoleprint, "YES")) {
    ff::print_list({"                    - Reservoir Description"});
    ff::print_list({""});
  }

  std::string meshtype;
  const bool found_type = json.get("reservoir.mesh.type", meshtype);
  sha.meshtype = fixed_text(meshtype, switch_width);
  report_missing(json, json.absent("reservoir.mesh.type"),
                 "Mesh Type value not found (reservoir.mesh.type)", err);
  // Any other kind would reach the grid and the VTK writer without a layout
  // of its own.
  if (found_type) {
    check_case_word(case_words::mesh_type, "reservoir.mesh.type", meshtype, err);
  }
  const bool corner_point = keyword_is(sha.meshtype, "CORNERPOINT");

  if (!corner_point) read_grid_sizes(json, err);

  // The unit factors exist from here on; lengconvy depends on the mesh kind.
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  check_work_units(err);

  bool mesh_read = false;
  if (corner_point) {
    mesh_read = read_corner_point_mesh(json, err);
  } else {
    sha.ni = sha.nx + 2;
    sha.nj = sha.ny + 2;
    sha.nk = sha.nz + 2;
    sha.nf = sha.ni * sha.nj * sha.nk;
    set_mesh_conf(sha.meshtype, sha.nx, sha.ny, sha.nz);
    allocate_structured_arrays();
    read_vtk_names(json, err);

    if (keyword_is(sha.meshtype, "CART") || keyword_is(sha.meshtype, "CORE")) {
      read_block_sizes(json, "di", "IVAR", sha.ldx, sha.nx,
                       "the blocks size of I direction was not found (reservoir.mesh.di)", err);
    } else if (keyword_is(sha.meshtype, "RADIAL")) {
      read_radial_data(json, err);
    }
    read_block_sizes(json, "dj", "JVAR", sha.ldy, sha.ny,
                     "the blocks size of J direction was not found (reservoir.mesh.dj)", err);
    read_block_sizes(json, "dk", "KVAR", sha.ldz, sha.nz,
                     "the blocks size of Z direction was not found (reservoir.mesh.dk)", err);
    read_tops(json, err);
    hand_tops_to_vtk_writer();
    read_active_blocks(json, err);
  }

  read_flow_units(json, err);
  read_rock_constants(json, err);

  read_perm(json, "permi", err, sha.lkx, sha.ni, sha.nj, sha.nk);
  read_perm(json, "permj", err, sha.lky, sha.ni, sha.nj, sha.nk);
  read_perm(json, "permk", err, sha.lkz, sha.ni, sha.nj, sha.nk);
  if (!read_perm(json, "por", err, sha.lfi, sha.ni, sha.nj, sha.nk)) {
    // The porosity was refused (reported). Every block is taken as porous,
    // so that no block turns inactive over it and no later check reports a
    // block or flow unit made inactive by the refused value.
    for (int k = 2; k <= sha.nk - 1; ++k) {
      for (int j = 2; j <= sha.nj - 1; ++j) {
        for (int i = 2; i <= sha.ni - 1; ++i) sha.lfi(i, j, k) = 1.0;
      }
    }
  }

  if (corner_point) {
    // The permeabilities are checked in the case's units, before the
    // corner-point geometry converts them; the porosity after it, once the
    // mesh has set which blocks are active.
    RockArrayNames permeabilities;
    permeabilities.por.clear();
    check_rock_properties(err, permeabilities);
    if (mesh_read) check_corner_point_porosity(err);
    corner_point_geometry(mesh_read);
    RockArrayNames porosity;
    porosity.permi.clear();
    porosity.permj.clear();
    porosity.permk.clear();
    check_rock_properties(err, porosity);
  } else {
    structured_geometry();
    check_rock_properties(err);
  }
  mask_inactive_blocks();
  derive_flow_units(err);
  reference_depths();
  if (!corner_point) convert_grid_to_internal_units();
  convert_rock_constants();
}

}  // namespace fimres
