// The reservoir VTK file of a print: the grid, the TIME field data and one
// cell array per field (write_base_vtk, write_scalar), and the layout pieces
// shared with the well files.
//
// Cells and cell values follow the active cells in cell-number order: k
// outermost, then j, then i; an inactive cell keeps its nodes in the point
// list but has no cell, cell type or value.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/fortran_fields.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "output/print_data.hpp"
#include "output/vtk/vtk_writer.hpp"

namespace fimres {

namespace vtk_layout {

void abandon_print(const std::string& message) {
  auto& unfinished = vtk_writer_state.unfinished;
  std::error_code ignored;
  for (const std::string& path : unfinished) std::filesystem::remove(part_path(path), ignored);
  unfinished.clear();
  stop_run(exit_run_failed, message);
}

void write_file(const std::string& path, const std::string& text, bool append) {
  if (!result_files_written()) return;
  auto& unfinished = vtk_writer_state.unfinished;
  const bool begun = std::find(unfinished.begin(), unfinished.end(), path) != unfinished.end();
  const std::string part = part_path(path);
  if (append && !begun) {
    abandon_print("The VTK file " + path + " is written to before it is begun");
  }
  errno = 0;
  std::ofstream out(part, append ? std::ios::app : std::ios::trunc);
  if (!out.is_open()) {
    abandon_print("The VTK file " + path + " cannot be written: " + part + ": " +
                  std::strerror(errno));
  }
  if (!begun) unfinished.push_back(path);
  out << text;
  out.close();
  if (out.fail()) {
    abandon_print("The VTK file " + path + " cannot be written: " + part + ": " +
                  std::strerror(errno));
  }
}

void append_value(std::string& line, double value) {
  ff::append_es(line, value, 23, 15, 3);
  line += ' ';
}

std::string integer_lines(const int* values, int count) {
  std::string text;
  for (int m = 0; m < count; ++m) {
    text += ff::edit_i(values[m], 8);
    if (m % 9 == 8 || m == count - 1) text += '\n';
  }
  return text;
}

std::string field_data(int cells) {
  std::string text = " \n";
  text += ff::list_directed({"FIELD FieldData 1"}) + '\n';
  text += ff::list_directed({"TIME 1 1 double"}) + '\n';
  text += ff::edit_f(vtk_writer_state.current_time, 12, 5) + '\n';
  text += " \n \n";
  text += ff::format("(A,1X,I10)", {"CELL_DATA", cells}) + '\n';
  return text;
}

std::string scalars_header(std::string_view name) {
  return "SCALARS " + std::string(trim_right(name)) + " double 1\n \nLOOKUP_TABLE default\n";
}

}  // namespace vtk_layout

namespace {

// Calls visit(i, j, k) for every active cell in cell-number order.
template <typename Visit>
void for_active_cells(Visit visit) {
  const auto& vtk = vtk_writer_state;
  for (int k = 1; k <= vtk.nz; ++k) {
    for (int j = 1; j <= vtk.ny; ++j) {
      for (int i = 1; i <= vtk.nx; ++i) {
        if ((*vtk.lib)(i + 1, j + 1, k + 1) == 1) visit(i, j, k);
      }
    }
  }
}

std::string reservoir_path() {
  const auto& vtk = vtk_writer_state;
  return std::string(trim_right(vtk.print_location)) + std::string(trim_right(vtk.output_file));
}

// Header, points, cells and cell types of a structured grid.
std::string structured_grid() {
  const auto& vtk = vtk_writer_state;
  std::string text = "# vtk DataFile Version 4.0\n";
  text += ff::edit_a(trim_right(vtk.meshtype), 12) + '\n';
  text += "ASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS\n";
  text += ff::list_directed({vtk.np, "float"}) + '\n';

  std::vector<ff::Item> coordinates;
  coordinates.reserve(vtk.grid.size());
  for (const double x : vtk.grid) coordinates.emplace_back(x);
  text += ff::list_directed(coordinates) + '\n';

  text += "CELLS\n";
  text += ff::list_directed({vtk.nccor, " ", 9 * vtk.nccor}) + '\n';
  for_active_cells([&](int i, int j, int k) {
    const int c = i + vtk.nx * (j - 1) + vtk.nx * vtk.ny * (k - 1);
    text += vtk_layout::integer_lines(&vtk.cellorder(1, c), 9);
  });
  text += " \nCELL_TYPES \n";
  text += ff::list_directed({vtk.nccor}) + '\n';
  std::vector<ff::Item> types;
  types.reserve(vtk.celltype.size());
  for (const int t : vtk.celltype) types.emplace_back(t);
  text += ff::list_directed(types) + '\n';
  return text;
}

}  // namespace

std::string reservoir_vtk_path(int counter) {
  const auto& vtk = vtk_writer_state;
  return std::string(trim_right(vtk.print_location)) + std::string(trim_right(vtk.vtk_file)) +
         "_" + std::to_string(counter) + ".vtk";
}

void write_base_vtk() {
  auto& vtk = vtk_writer_state;
  vtk.output_file = fixed_text(
      std::string(trim_right(vtk.vtk_file)) + "_" + std::to_string(vtk.timestep) + ".vtk", 2000);
  if (keyword_is(vtk.meshtype, "CORNERPOINT")) {
    // The mesh layer writes the header, points, cells and cell types to the
    // temporary file (on the process that writes result files only: another
    // one truncating the file would lose what rank 0 appends).
    if (result_files_written()) {
      vtk.unfinished.push_back(reservoir_path());
      nomesh::layer().print_vtk(*vtk.p_mesh, vtk.print_location,
                                part_path(std::string(trim_right(vtk.output_file))));
    }
    vtk_layout::write_file(reservoir_path(), vtk_layout::field_data(vtk.nccor), true);
  } else {
    if (vtk.grid_text.empty()) vtk.grid_text = structured_grid();
    vtk_layout::write_file(reservoir_path(), vtk.grid_text + vtk_layout::field_data(vtk.nccor), false);
  }

  if (vtk.wellsset) {
    for (int w = 1; w <= vtk.sizeindex; ++w) vtk.vtkwellsarr(w).mybase();
  }
}

void write_scalar(std::string_view name, const Array<double, 1>& values, double factor) {
  const auto& vtk = vtk_writer_state;
  std::string text = vtk_layout::scalars_header(name);
  text.reserve(text.size() + 24 * static_cast<std::size_t>(vtk.nccor) + 1);
  for_active_cells([&](int i, int j, int k) {
    const double v = values((*vtk.real_indexes)(i + 1, j + 1, k + 1)) * factor;
    vtk_layout::append_value(text, std::isfinite(v) ? v : 0.0);
  });
  text += '\n';
  vtk_layout::write_file(reservoir_path(), text, true);
}

void finish_vtk_print() {
  auto& unfinished = vtk_writer_state.unfinished;
  while (!unfinished.empty()) {
    const std::string path = unfinished.front();
    unfinished.erase(unfinished.begin());
    if (const std::error_code error = put_part_in_place(path)) {
      vtk_layout::abandon_print("The VTK file " + path + " cannot be replaced by " +
                                part_path(path) + ": " + error.message());
    }
  }
}

void remove_stale_vtk_parts() {
  namespace fs = std::filesystem;
  const auto& vtk = vtk_writer_state;
  // The folder is a plain prefix of the file names: "out/" is the folder
  // out, "out/run" the folder out with names starting "run".
  const fs::path location(std::string(trim_right(vtk.print_location)));
  const bool folder_only = location.empty() || !location.has_filename();
  const fs::path folder = folder_only ? location : location.parent_path();
  const std::string lead = folder_only ? std::string() : location.filename().string();
  const std::string reservoir = lead + std::string(trim_right(vtk.vtk_file)) + "_";
  const std::string well = lead + "Well";
  constexpr std::string_view tail = ".vtk.part";
  // Digits only, and at least one.
  auto number = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  auto stale = [&](const std::string& name) {
    if (!name.ends_with(tail)) return false;
    const std::string_view stem = std::string_view(name).substr(0, name.size() - tail.size());
    if (stem.starts_with(reservoir) && number(stem.substr(reservoir.size()))) return true;
    if (!stem.starts_with(well)) return false;
    const std::string_view rest = stem.substr(well.size());
    const std::size_t bar = rest.find('_');
    return bar != std::string_view::npos && number(rest.substr(0, bar)) &&
           number(rest.substr(bar + 1));
  };
  std::error_code error;
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, error)) {
    if (entry.is_regular_file(error) && stale(entry.path().filename().string())) {
      found.push_back(entry.path());
    }
  }
  for (const fs::path& path : found) fs::remove(path, error);
}

}  // namespace fimres
