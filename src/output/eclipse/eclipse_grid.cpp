// OUTPUT.EGRID: the grid of the run as vertical pillars (COORD), corner
// depths (ZCORN) and active flags (ACTNUM), in the case's work length unit.
#include <cstdint>
#include <string>
#include <vector>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"
#include "output/eclipse/eclipse_export.hpp"
#include "output/eclipse/eclipse_records.hpp"
#include "output/print_data.hpp"

namespace fimres {

namespace {


template <class T>
std::span<const T> items(const std::vector<T>& v) {
  return std::span<const T>(v.data(), v.size());
}

// Node coordinates from 0: x(1) = 0, x(n+1) = x(n) + size(n).
std::vector<double> nodes(std::span<const double> sizes) {
  std::vector<double> x(sizes.size() + 1, 0.0);
  for (std::size_t n = 0; n < sizes.size(); ++n) x[n + 1] = x[n] + sizes[n];
  return x;
}

void check_count(std::size_t given, std::size_t expected, const char* what) {
  if (given == expected) return;
  stop_run(exit_run_failed, " " + eclipse_file_path("EGRID") + ": " + what + " has " + std::to_string(given) +
                                " values where the grid needs " + std::to_string(expected));
}

void write_grid(int year, const std::string& grid_unit, int nx, int ny, int nz,
                const std::string& grid_kind, std::span<const int> active,
                const std::vector<float>& coord, const std::vector<float>& zcorn) {
  check_count(active.size(), static_cast<std::size_t>(nx) * ny * nz, "ACTNUM");
  std::vector<std::int32_t> filehead(100, 0);
  filehead[0] = 3;
  filehead[1] = year;
  filehead[2] = 42;
  filehead[6] = 2;
  std::vector<std::int32_t> gridhead(100, 0);
  gridhead[0] = 1;
  gridhead[1] = nx;
  gridhead[2] = ny;
  gridhead[3] = nz;
  gridhead[24] = 1;
  gridhead[25] = 1;
  gridhead[26] = keyword_is(grid_kind, "RADIAL") ? 2 : 0;
  const std::vector<std::string> gridunit = {grid_unit, std::string(8, ' ')};
  const std::vector<std::int32_t> actnum(active.begin(), active.end());

  const std::string egrid_path = eclipse_file_path("EGRID");
  std::ofstream file = open_eclipse_file(egrid_path, /*append=*/false);
  write_eclipse_array(file, "FILEHEAD", items(filehead));
  write_eclipse_array(file, "GRIDUNIT", items(gridunit));
  write_eclipse_array(file, "GRIDHEAD", items(gridhead));
  write_eclipse_array(file, "COORD", items(coord));
  write_eclipse_array(file, "ZCORN", items(zcorn));
  write_eclipse_array(file, "ACTNUM", items(actnum));
  write_eclipse_array(file, "ENDGRID", std::span<const std::int32_t>());
  close_result(file, egrid_path);
}

}  // namespace

void egrid_file(int year, const std::string& grid_unit, int nx, int ny, int nz,
                const std::string& grid_kind, std::span<const int> active,
                std::span<const double> i_sizes, std::span<const double> j_sizes,
                std::span<const double> k_sizes, std::span<const double> first_layer_depths) {
  check_count(first_layer_depths.size(), 4 * static_cast<std::size_t>(nx) * ny,
              "the first-layer corner depths");
  const std::vector<double> x = nodes(i_sizes);
  const std::vector<double> y = nodes(j_sizes);
  const std::vector<double> z = nodes(k_sizes);

  // Vertical pillars from depth 0 to depth 1000, j outer, i inner.
  std::vector<float> coord;
  coord.reserve(6 * x.size() * y.size());
  for (const double yj : y) {
    for (const double xi : x) {
      for (const double v : {xi, yj, 0.0, xi, yj, 1000.0}) coord.push_back(static_cast<float>(v));
    }
  }
  // Corner depths: the first-layer top of the corner plus the depth of the
  // layer's top (odd k2) or bottom (even k2) below the first layer's top.
  const std::size_t row = 2 * static_cast<std::size_t>(nx);
  std::vector<float> zcorn;
  zcorn.reserve(8 * static_cast<std::size_t>(nx) * ny * nz);
  for (int k2 = 1; k2 <= 2 * nz; ++k2) {
    for (std::size_t j2 = 0; j2 < 2 * static_cast<std::size_t>(ny); ++j2) {
      for (std::size_t i2 = 0; i2 < row; ++i2) {
        const double top = first_layer_depths[i2 + row * j2];
        zcorn.push_back(static_cast<float>(top + z[static_cast<std::size_t>(k2 / 2)]));
      }
    }
  }
  write_grid(year, grid_unit, nx, ny, nz, grid_kind, active, coord, zcorn);
}

void egrid_file_from_corners(int year, const std::string& grid_unit, int nx, int ny, int nz,
                             const std::string& grid_kind, std::span<const int> active,
                             std::span<const double> coord, std::span<const double> zcorn) {
  check_count(coord.size(), 6 * static_cast<std::size_t>(nx + 1) * (ny + 1), "COORD");
  check_count(zcorn.size(), 8 * static_cast<std::size_t>(nx) * ny * nz, "ZCORN");
  const std::vector<float> coord_f(coord.begin(), coord.end());
  const std::vector<float> zcorn_f(zcorn.begin(), zcorn.end());
  write_grid(year, grid_unit, nx, ny, nz, grid_kind, active, coord_f, zcorn_f);
}

// The mesh file's own COORD and ZCORN, kept by the mesh layer in the unit the
// case works in, which is the unit the grid file declares.
void corner_point_corners(std::vector<double>& coord, std::vector<double>& zcorn) {
  coord = nomesh_variables.coord;
  zcorn = nomesh_variables.zcorn;
}

}  // namespace fimres
