// Small GRDECL mesh files for the tests: a grid of straight pillars, its
// layers given by node depths, written with SPECGRID, COORD and ZCORN.
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fimres::grid_test {

struct PillarMesh {
  std::vector<double> x_lines;  // nx+1 pillar x positions at depth 0
  std::vector<double> y_lines;  // ny+1 pillar y positions
  int nz = 1;
  // Depth of node (I, J, K), each counted from 1 (K = 1 is the top surface).
  std::function<double(int, int, int)> depth;
  double shear = 0.0;       // x offset of every pillar per unit depth
  double pillar_top = 0.0;  // depths of the pillars' two points
  double pillar_bottom = 10000.0;

  int nx() const { return static_cast<int>(x_lines.size()) - 1; }
  int ny() const { return static_cast<int>(y_lines.size()) - 1; }

  std::vector<double> coord() const {
    std::vector<double> values;
    for (int J = 1; J <= ny() + 1; ++J) {
      for (int I = 1; I <= nx() + 1; ++I) {
        for (const double z : {pillar_top, pillar_bottom}) {
          values.push_back(x_lines[I - 1] + shear * z);
          values.push_back(y_lines[J - 1]);
          values.push_back(z);
        }
      }
    }
    return values;
  }

  std::vector<double> zcorn() const {
    std::vector<double> values;
    for (int k = 1; k <= nz; ++k) {
      for (int surface = 0; surface <= 1; ++surface) {
        for (int jj = 0; jj < 2 * ny(); ++jj) {
          for (int ii = 0; ii < 2 * nx(); ++ii) {
            values.push_back(depth(ii / 2 + 1 + ii % 2, jj / 2 + 1 + jj % 2, k + surface));
          }
        }
      }
    }
    return values;
  }
};

inline std::string number_list(const std::vector<double>& values) {
  std::string text;
  char item[40];
  for (std::size_t n = 0; n < values.size(); ++n) {
    std::snprintf(item, sizeof item, "%.17g", values[n]);
    text += item;
    text += (n % 6 == 5 || n + 1 == values.size()) ? "\n" : " ";
  }
  return text;
}

// GRDECL text of a mesh given by its arrays; `extra` goes after ZCORN
// (ACTNUM, GRIDUNIT, ...).
inline std::string grdecl_text(int nx, int ny, int nz, const std::vector<double>& coord,
                               const std::vector<double>& zcorn, const std::string& extra = "") {
  std::string text = "-- test mesh\nSPECGRID\n " + std::to_string(nx) + " " + std::to_string(ny) +
                     " " + std::to_string(nz) + " 1 F /\n";
  text += "COORD\n" + number_list(coord) + "/\n";
  text += "ZCORN\n" + number_list(zcorn) + "/\n";
  return text + extra;
}

inline std::string grdecl_text(const PillarMesh& mesh, const std::string& extra = "") {
  return grdecl_text(mesh.nx(), mesh.ny(), mesh.nz, mesh.coord(), mesh.zcorn(), extra);
}

inline std::filesystem::path write_text(const std::filesystem::path& path,
                                        const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
  return path;
}

// Layers of constant thickness under a flat top: node depths top + the
// thicknesses above the node.
inline std::function<double(int, int, int)> flat_layers(double top, std::vector<double> thickness) {
  return [top, thickness](int, int, int K) {
    double z = top;
    for (int k = 1; k < K; ++k) z += thickness[static_cast<std::size_t>(k - 1)];
    return z;
  };
}

// GRDECL text of the waterflood box with its layers dipping 0.5 degrees
// along x (deeper to the east): 87 ft over the 10000 ft box, so its deepest
// corner lies at 8512 ft, above the water-oil contact at 8600 ft.
inline std::string dipping_box() {
  const double slope = std::tan(0.5 * 3.14159265358979323846 / 180.0);
  const double layer_top[4] = {8325.0, 8345.0, 8375.0, 8425.0};
  std::string text = "SPECGRID\n 10 10 3 1 F /\nCOORD\n";
  char item[128];
  for (int J = 0; J <= 10; ++J) {
    for (int I = 0; I <= 10; ++I) {
      std::snprintf(item, sizeof item, "%d %d 8000 %d %d 9000\n", 1000 * I, 1000 * J, 1000 * I,
                    1000 * J);
      text += item;
    }
  }
  text += "/\nZCORN\n";
  for (int k = 0; k < 3; ++k) {
    for (int surface = 0; surface <= 1; ++surface) {
      for (int jj = 0; jj < 20; ++jj) {
        for (int ii = 0; ii < 20; ++ii) {
          const int I = ii / 2 + ii % 2;  // node column counted from 0
          std::snprintf(item, sizeof item, "%.17g\n", layer_top[k + surface] + 1000.0 * I * slope);
          text += item;
        }
      }
    }
  }
  return text + "/\n";
}

}  // namespace fimres::grid_test
