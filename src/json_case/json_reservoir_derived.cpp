// Grid arrays the reservoir section derives after reading: layer depths,
// face and centre coordinates, final activity, active-block count and
// reference depths, and their conversion to internal units; the radial data
// of "RADIAL" grids and the mesh-layer steps of "CORNERPOINT" grids.
#include <string>
#include <string_view>

#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "json_case/case_file_names.hpp"
#include "json_case/case_words.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_reservoir_internal.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/vtk/vtk_writer.hpp"

namespace fimres::reservoir {

namespace {

constexpr std::size_t correction_width = 12;  // flux-correction switch

template <typename T, int Rank>
void scale(Array<T, Rank>& values, double factor) {
  for (auto& v : values) v *= factor;
}

}  // namespace

void structured_geometry() {
  auto& sha = sha_variables;
  const int ni = sha.ni;
  const int nj = sha.nj;
  const int nk = sha.nk;

  // Ghost sizes repeat their interior neighbours.
  sha.ldx(1) = sha.ldx(2);
  sha.ldx(ni) = sha.ldx(ni - 1);
  sha.ldy(1) = sha.ldy(2);
  sha.ldy(nj) = sha.ldy(nj - 1);
  sha.ldz(1) = sha.ldz(2);
  sha.ldz(nk) = sha.ldz(nk - 1);

  // Layer tops from the top layer down; the bottom ghost layer receives the
  // bottom of the last layer, so every bottom is the next layer's top.
  if (nk > 2 && nj > 2 && ni > 2) {
    for (int k = 3; k <= nk; ++k) {
      for (int j = 2; j <= nj - 1; ++j) {
        for (int i = 2; i <= ni - 1; ++i) {
          sha.ltop(i, j, k) = sha.ltop(i, j, k - 1) + sha.ldz(k - 1);
        }
      }
    }
    for (int k = 2; k <= nk - 1; ++k) {
      for (int j = 2; j <= nj - 1; ++j) {
        for (int i = 2; i <= ni - 1; ++i) sha.lbot(i, j, k) = sha.ltop(i, j, k + 1);
      }
    }
  }

  // Face coordinates from the first interior face; the ghost entries stay 0.
  sha.llx(2) = 0.0;
  for (int i = 3; i <= ni - 1; ++i) sha.llx(i) = sha.llx(i - 1) + sha.ldx(i - 1);
  sha.lly(2) = 0.0;
  for (int j = 3; j <= nj - 1; ++j) sha.lly(j) = sha.lly(j - 1) + sha.ldy(j - 1);

  for (int i = 1; i <= ni; ++i) sha.lcx(i) = sha.llx(i) + sha.ldx(i) / 2.0;
  for (int j = 1; j <= nj; ++j) sha.lcy(j) = sha.lly(j) + sha.ldy(j) / 2.0;
  for (int k = 2; k <= nk - 1; ++k) {
    for (int j = 2; j <= nj - 1; ++j) {
      for (int i = 2; i <= ni - 1; ++i) sha.lcz(i, j, k) = sha.ltop(i, j, k) + sha.ldz(k) / 2.0;
    }
  }
}

void mask_inactive_blocks() {
  auto& sha = sha_variables;
  const int ni = sha.ni;
  const int nj = sha.nj;
  const int nk = sha.nk;

  // A block without pore space takes no part in the flow.
  for (int k = 2; k <= nk - 1; ++k) {
    for (int j = 2; j <= nj - 1; ++j) {
      for (int i = 2; i <= ni - 1; ++i) {
        if (sha.lfi(i, j, k) == 0.0) sha.lib(i, j, k) = 0;
      }
    }
  }
  set_inactive(sha.lib);

  // Tops of the top layer for the ECLIPSE-format export, before masking:
  // four corner entries per column.
  auto& depth = eclipse_translator_variables.depth_first_layer;
  depth.allocate(2 * sha.nx, 2 * sha.ny);
  for (int j = 2; j <= nj - 1; ++j) {
    for (int i = 2; i <= ni - 1; ++i) {
      const double top = sha.ltop(i, j, 2);
      depth(2 * i - 3, 2 * j - 3) = top;
      depth(2 * i - 2, 2 * j - 3) = top;
      depth(2 * i - 3, 2 * j - 2) = top;
      depth(2 * i - 2, 2 * j - 2) = top;
    }
  }

  // Inactive and ghost cells carry no permeability and no depths; porosity
  // and centre depth are kept.
  sha.nb = 0;
  for (int k = 1; k <= nk; ++k) {
    for (int j = 1; j <= nj; ++j) {
      for (int i = 1; i <= ni; ++i) {
        const int active = sha.lib(i, j, k);
        sha.lkx(i, j, k) *= active;
        sha.lky(i, j, k) *= active;
        sha.lkz(i, j, k) *= active;
        sha.ltop(i, j, k) *= active;
        sha.lbot(i, j, k) *= active;
        sha.nb += active;
      }
    }
  }
}

void reference_depths() {
  auto& sha = sha_variables;
  if (sha.ni <= 2 || sha.nj <= 2 || sha.nk <= 2) return;
  for (int j = 2; j <= sha.nj - 1; ++j) {
    for (int i = 2; i <= sha.ni - 1; ++i) {
      bool met = false;
      double reference = 0.0;
      for (int k = 2; k <= sha.nk - 1; ++k) {
        if (!met && sha.lib(i, j, k) == 1) {
          met = true;
          reference = sha.ltop(i, j, k);
        }
        sha.lzr(i, j, k) = reference;
      }
    }
  }
}

void convert_grid_to_internal_units() {
  auto& sha = sha_variables;
  scale(sha.ldx, sha.lengconv);
  scale(sha.ldy, sha.lengconvy);  // degrees to radians for "RADIAL"
  scale(sha.ldz, sha.lengconv);
  scale(sha.lkx, sha.kabsconv);
  scale(sha.lky, sha.kabsconv);
  scale(sha.lkz, sha.kabsconv);
  scale(sha.lcz, sha.lengconv);
  scale(sha.lzr, sha.lengconv);
  scale(sha.ltop, sha.lengconv);
  scale(sha.lbot, sha.lengconv);
  scale(sha.top, sha.lengconv);
  scale(sha.bottom, sha.lengconv);
  sha.ri *= sha.lengconv;
  sha.re *= sha.lengconv;
  scale(sha.lcx, sha.lengconv);
  scale(sha.lcy, sha.lengconv);  // a length also for "RADIAL", where ldy is an angle
}

// Rings are formed by the grid code from ri and re with logarithmic spacing
// (the "LOG" model). The "MODIFIED" model's two zones are read, but no grid
// can be built from them, so that model is a case error.
void read_radial_data(JsonDocument& json, int& err) {
  auto& sha = sha_variables;
  std::string model;
  const bool found_model = json.get("reservoir.mesh.radialmodel", model);
  sha.radialmodel = fixed_text(model, switch_width);
  report_missing(json, json.absent("reservoir.mesh.radialmodel"),
                 "Mesh radial model value not found (reservoir.mesh.radialmodel)", err);

  if (keyword_is(sha.radialmodel, "LOG")) {
    const bool found_ri = json.get("reservoir.mesh.ri", sha.ri);
    const bool found_re = json.get("reservoir.mesh.re", sha.re);
    report_missing(json, json.absent("reservoir.mesh.ri") || json.absent("reservoir.mesh.re"),
                   "Radius are missing (reservoir.mesh.ri, reservoir.mesh.re)", err);
    if (found_ri && check_range("reservoir.mesh.ri", sha.ri, value_range::positive, err) &&
        found_re && !(sha.re > sha.ri)) {
      report_fault("reservoir.mesh.re is " + case_number_text(sha.re) +
                       ": the outer radius must exceed the well radius reservoir.mesh.ri (" +
                       case_number_text(sha.ri) + ")",
                   err);
    }
    return;
  }
  if (keyword_is(sha.radialmodel, "MODIFIED")) {
    bool missing = false;
    for (const char* key : {"ri", "rint", "re", "nx1", "nx2"}) {
      missing = json.absent(std::string("reservoir.mesh.") + key) || missing;
    }
    json.get("reservoir.mesh.ri", sha.ri);
    json.get("reservoir.mesh.rint", sha.rint);
    json.get("reservoir.mesh.re", sha.re);
    json.get("reservoir.mesh.nx1", sha.nx1);
    json.get("reservoir.mesh.nx2", sha.nx2);
    report_missing(json, missing, "Radius are missing (reservoir.mesh.ri, rint, re, nx1, nx2)",
                   err);
  }
  if (found_model) {
    // Another model reads no radii and leaves every ring without a volume;
    // "MODIFIED" reads its two zones, from which no grid is built.
    report_fault("reservoir.mesh.radialmodel \"" + std::string(trim_right(model)) +
                     "\" is not supported: radial grids are built with the model \"LOG\"",
                 err);
  }
}

bool read_corner_point_mesh(JsonDocument& json, int& err) {
  auto& sha = sha_variables;
  std::string mesh_file;
  std::string print_location;
  std::string vtkfile;
  const bool found_mesh_file = json.get("reservoir.mesh.file", mesh_file);
  mesh_file = cut_text(mesh_file, path_width);
  // A blank name is as good as none: there is no file to read. A value of the
  // wrong type was reported by the lookup.
  report_missing(json, found_mesh_file ? mesh_file.empty() : json.absent("reservoir.mesh.file"),
                 "the file for the cornerpoint mesh is not present (reservoir.mesh.file)", err);
  // A name no file can have is the key's fault, not a mesh that cannot be read.
  const std::string mesh_file_fault = path_fault(mesh_file);
  if (!mesh_file_fault.empty()) {
    report_fault("reservoir.mesh.file " + quoted_name_fault(mesh_file, mesh_file_fault), err);
  }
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

  CornerPointMesh& mesh_layer = nomesh::layer();
  bool mesh_read = false;
  if (!mesh_file.empty() && mesh_file_fault.empty()) {
    Mesh_int mesh = 0;
    std::string failure;
    mesh_read =
        mesh_layer.create_mesh_int(mesh_file, print_location, vtkfile, sha.lengconv, mesh, failure);
    if (mesh_read) {
      sha.meshint = mesh;
    } else {
      report_fault(
          failure.empty() ? "the cornerpoint mesh " + mesh_file + " could not be read" : failure,
          err);
    }
  }
  set_file_loc_name(print_location, vtkfile);

  // Optional; no correction when absent.
  std::string correction;
  const bool found_correction = json.get("reservoir.mesh.correction", correction);
  if (json.failed()) {
    json.print_error();
    err = 1;
  }
  if (!found_correction) correction = "NONE";
  // Any other word (a keyword in lower case, a misspelling) acts as "NONE":
  // taken so, with a warning.
  const CaseWords& words = case_words::correction;
  if (!check_case_word(words, "reservoir.mesh.correction", correction, err) ||
      listed_word(words, correction).empty()) {
    correction = "NONE";
  }

  // The grid size is the mesh's own; without a mesh there are no blocks.
  if (mesh_read) {
    mesh_layer.set_correction_type(fixed_text(correction, correction_width));
    mesh_layer.set_dim(sha.nx, sha.ny, sha.nz);
  } else {
    sha.nx = 0;
    sha.ny = 0;
    sha.nz = 0;
  }
  set_mesh_conf(sha.meshtype, sha.nx, sha.ny, sha.nz, &sha.meshint);
  size_corner_point_arrays();
  return mesh_read;
}

// A block without pore space would be inactive, and a corner-point mesh
// must be fully active: its faces, factors and VTK cells are those of every
// mesh cell. (The keyword reader makes the same check with its own line.)
void check_corner_point_porosity(int& err) {
  const auto& sha = sha_variables;
  int zero_cells = 0;
  std::string first;
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        if (sha.lfi(i, j, k) != 0.0) continue;
        if (zero_cells++ == 0) {
          first = joined({"(", std::to_string(i - 1), ", ", std::to_string(j - 1), ", ",
                          std::to_string(k - 1), ")"});
        }
      }
    }
  }
  if (zero_cells > 0) {
    report_fault("reservoir.mesh.por at block " + first +
                     " is 0: a corner-point mesh must be fully active" +
                     (zero_cells > 1 ? " (" + std::to_string(zero_cells) + " such blocks)"
                                     : std::string()),
                 err);
  }
}

void corner_point_geometry(bool mesh_read) {
  auto& sha = sha_variables;
  scale(sha.lkx, sha.kabsconv);
  scale(sha.lky, sha.kabsconv);
  scale(sha.lkz, sha.kabsconv);
  if (mesh_read) {
    CornerPointMesh& mesh_layer = nomesh::layer();
    mesh_layer.fill_cell_permeability(sha.lkx, sha.lky, sha.lkz);
    mesh_layer.compute_mesh_properties_approximation(sha.ldx, sha.ldy, sha.ldz, sha.lcx, sha.lcy,
                                                     sha.ltop, sha.lbot, sha.lcz, sha.lib);
    return;
  }
  // No mesh: the arrays exist with the padded sizes of an empty grid.
  sha.ldx.allocate(sha.ni);
  sha.ldy.allocate(sha.nj);
  sha.ldz.allocate(sha.nk);
  sha.lcx.allocate(sha.ni);
  sha.lcy.allocate(sha.nj);
  sha.ltop.allocate(sha.ni, sha.nj, sha.nk);
  sha.lbot.allocate(sha.ni, sha.nj, sha.nk);
  sha.lcz.allocate(sha.ni, sha.nj, sha.nk);
  sha.lib.allocate(sha.ni, sha.nj, sha.nk);
}

void size_corner_point_arrays() {
  auto& sha = sha_variables;
  sha.ni = sha.nx + 2;
  sha.nj = sha.ny + 2;
  sha.nk = sha.nz + 2;
  sha.nf = sha.ni * sha.nj * sha.nk;
  sha.lkx.allocate(sha.ni, sha.nj, sha.nk);
  sha.lky.allocate(sha.ni, sha.nj, sha.nk);
  sha.lkz.allocate(sha.ni, sha.nj, sha.nk);
  sha.lfi.allocate(sha.ni, sha.nj, sha.nk);
  sha.lzr.allocate(sha.ni, sha.nj, sha.nk);
  sha.lunit.allocate(sha.ni, sha.nj, sha.nk);
}

void hand_tops_to_vtk_writer() {
  const auto& sha = sha_variables;
  Array<double, 2> tops(sha.nx, sha.ny);
  for (int j = 1; j <= sha.ny; ++j) {
    for (int i = 1; i <= sha.nx; ++i) tops(i, j) = sha.ltop(i + 1, j + 1, 2);
  }
  set_tops(tops);
}

void allocate_structured_arrays() {
  auto& sha = sha_variables;
  const int ni = sha.ni;
  const int nj = sha.nj;
  const int nk = sha.nk;
  sha.ldx.allocate(ni);
  sha.ldy.allocate(nj);
  sha.ldz.allocate(nk);
  sha.ltop.allocate(ni, nj, nk);
  sha.lkx.allocate(ni, nj, nk);
  sha.lky.allocate(ni, nj, nk);
  sha.lkz.allocate(ni, nj, nk);
  sha.lfi.allocate(ni, nj, nk);
  sha.lib.allocate(ni, nj, nk);
  sha.llx.allocate(ni);
  sha.lly.allocate(nj);
  sha.lcx.allocate(ni);
  sha.lcy.allocate(nj);
  sha.lcz.allocate(ni, nj, nk);
  sha.lbot.allocate(ni, nj, nk);
  sha.lzr.allocate(ni, nj, nk);
  sha.lunit.allocate(ni, nj, nk);
}

}  // namespace fimres::reservoir
