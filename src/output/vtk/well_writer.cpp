// The VTK well files: one writer per well number, each drawing its well as a
// closed prism with a ten-sided cross-section that stands on the deepest
// perforated cell and reaches up above the reservoir (20 points, 10 side
// quadrilaterals and 2 cap polygons), with one value per requested well
// quantity repeated on all 12 cells.
//
// Writers are found by well number, so a well that is absent from the first
// control interval, or appears only in a later one, still has its own file.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "output/vtk/vtk_writer.hpp"

namespace fimres {

namespace {

constexpr int prism_points = 20;
constexpr int prism_cells = 12;

// Position in vtkwellsarr of the writer of well number `well`, 0 when none.
int writer_position(int well) {
  const auto& vtk = vtk_writer_state;
  for (int w = 1; w <= vtk.sizeindex; ++w) {
    if (vtk.vtkwellsarr(w).id == well) return w;
  }
  return 0;
}

Wellwriter new_writer(int id) {
  Wellwriter writer;
  writer.id = id;
  writer.unit = id + 340;
  // "Well" and the number left-aligned in two characters, blank-padded to 7;
  // a longer number keeps all its digits.
  std::string number = std::to_string(id);
  if (number.size() < 2) number += ' ';
  writer.name = "Well" + number;
  if (writer.name.size() < 7) writer.name = fixed_text(writer.name, 7);
  return writer;
}

// Adds writers for the well numbers that have none yet, in list order.
void add_writers(const std::vector<int>& ids) {
  auto& vtk = vtk_writer_state;
  std::vector<Wellwriter> writers(vtk.vtkwellsarr.begin(), vtk.vtkwellsarr.end());
  for (const int id : ids) {
    bool known = false;
    for (const Wellwriter& w : writers) known = known || w.id == id;
    if (!known) writers.push_back(new_writer(id));
  }
  vtk.vtkwellsarr.allocate(static_cast<int>(writers.size()));
  for (std::size_t n = 0; n < writers.size(); ++n) {
    vtk.vtkwellsarr(static_cast<int>(n) + 1) = writers[n];
  }
  vtk.sizeindex = static_cast<int>(writers.size());
}

}  // namespace

void Wellwriter::setme(int nperf, const Array<double, 2>& centres,
                       const Array<double, 1>& thickness, double radius, double height) {
  if (nperf < 1) return;  // nothing to stand on: no prism, no file
  int deepest = 1;
  for (int p = 2; p <= nperf; ++p) {
    if (centres(3, p) > centres(3, deepest)) deepest = p;
  }
  const double x0 = centres(1, deepest);
  const double y0 = centres(2, deepest);
  const double z0 = centres(3, deepest);
  const double d = thickness(deepest);
  // From the top of the deepest perforated cell up to 1.3 times the summed
  // layer thickness above its bottom, normally above the reservoir top.
  const double level_a = z0 - d / 2;
  const double level_b = z0 + d / 2 - 1.3 * height;

  points.allocate(3, prism_points);
  for (int n = 0; n < 10; ++n) {
    const double angle = n * std::numbers::pi / 5;  // 36 degrees apart, counter-clockwise
    const double x = x0 + radius * std::cos(angle);
    const double y = y0 + radius * std::sin(angle);
    points(1, n + 1) = x;
    points(2, n + 1) = y;
    points(3, n + 1) = level_a;
    points(1, n + 11) = x;
    points(2, n + 11) = y;
    points(3, n + 11) = level_b;
  }
  sides.allocate(5, 10);
  for (int n = 1; n <= 10; ++n) {
    sides(1, n) = 4;
    sides(2, n) = n - 1;
    sides(3, n) = n % 10;
    sides(4, n) = n % 10 + 10;
    sides(5, n) = n + 9;
  }
  caps.allocate(11, 2);
  caps(1, 1) = 10;
  caps(1, 2) = 10;
  for (int n = 0; n < 10; ++n) {
    caps(n + 2, 1) = n;
    caps(n + 2, 2) = n + 10;
  }
  celltypes.allocate(prism_cells);
  for (int c = 1; c <= prism_cells; ++c) celltypes(c) = c <= 10 ? 9 : 7;
}

std::string Wellwriter::file_path() const {
  const auto& vtk = vtk_writer_state;
  return std::string(trim_right(vtk.print_location)) + std::string(trim_right(name)) + "_" +
         std::to_string(vtk.timestep) + ".vtk";
}

void Wellwriter::mybase() const {
  if (!has_prism()) return;
  std::string text = "# vtk DataFile Version 4.0\n";
  text += ff::edit_a(trim_right(name), 12) + '\n';
  text += "ASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS\n";
  text += ff::list_directed({prism_points, "float"}) + '\n';
  std::vector<ff::Item> coordinates(points.begin(), points.end());
  text += ff::list_directed(coordinates) + '\n';
  text += "CELLS\n";
  text +=
      ff::list_directed({prism_cells, " ", static_cast<int>(sides.size() + caps.size())}) + '\n';
  for (int n = 1; n <= 10; ++n) text += vtk_layout::integer_lines(&sides(1, n), 5);
  for (int n = 1; n <= 2; ++n) text += vtk_layout::integer_lines(&caps(1, n), 11);
  text += " \n CELL_TYPES\n";
  text += ff::list_directed({prism_cells}) + '\n';
  std::vector<ff::Item> types(celltypes.begin(), celltypes.end());
  text += ff::list_directed(types) + '\n';
  text += vtk_layout::field_data(prism_cells);
  vtk_layout::write_file(file_path(), text, false);
}

void Wellwriter::writeme(std::string_view array_name, double value, double factor) const {
  if (!has_prism()) return;
  // A value that is not finite is written as 0, as in the reservoir files,
  // so that the file stays readable.
  const double v = value * factor;
  std::string text = vtk_layout::scalars_header(array_name);
  for (int c = 1; c <= prism_cells; ++c) vtk_layout::append_value(text, std::isfinite(v) ? v : 0.0);
  text += '\n';
  vtk_layout::write_file(file_path(), text, true);
}

void allocwellsvtk(const Array<int, 1>& ids) {
  auto& vtk = vtk_writer_state;
  vtk.vtkwellsarr.deallocate();
  vtk.sizeindex = 0;
  add_writers(std::vector<int>(ids.begin(), ids.end()));
  vtk.wellsset = true;
}

void setwells(const Array<int, 1>& wells, const Array<int, 1>& nperf, const Array<int, 1>& iw,
              const Array<int, 1>& jw, const Array<int, 1>& kw, const Array<double, 1>& xs,
              const Array<double, 1>& ys, const Array<double, 3>& zs, const Array<double, 1>& dzs,
              const Array<double, 1>& radii) {
  auto& vtk = vtk_writer_state;
  vtk.well_geometry = WellGeometry{wells, nperf, iw, jw, kw, xs, ys, zs, dzs, radii};
  add_writers(std::vector<int>(wells.begin(), wells.end()));

  double height = 0.0;
  for (const double dz : dzs) height += dz;
  const bool radial = keyword_is(vtk.meshtype, "RADIAL");

  // Each well stands on the perforations of its first record that has any.
  int row = 0;
  for (int r = 1; r <= static_cast<int>(wells.size()); ++r) {
    const int n = nperf(r);
    Wellwriter& writer = vtk.vtkwellsarr(writer_position(wells(r)));
    if (n >= 1 && !writer.has_prism()) {
      Array<double, 2> centres(3, n);
      Array<double, 1> thickness(n);
      for (int p = 1; p <= n; ++p) {
        const int i = iw(row + p);
        const int j = jw(row + p);
        const int k = kw(row + p);
        if (radial) {
          // Ring radius and sector angle, the angle in degrees.
          const double theta = ys(j) * std::numbers::pi / 180;
          centres(1, p) = xs(i) * std::cos(theta);
          centres(2, p) = xs(i) * std::sin(theta);
        } else {
          centres(1, p) = xs(i);
          centres(2, p) = ys(j);
        }
        centres(3, p) = zs(i, j, k);
        thickness(p) = dzs(k);
      }
      writer.setme(n, centres, thickness, radii(r), height);
    }
    row += n;
  }
}

void write_well(int well, std::string_view name, double value, double factor) {
  const int w = writer_position(well);
  if (w > 0) vtk_writer_state.vtkwellsarr(w).writeme(name, value, factor);
}

}  // namespace fimres
