// Nodes and hexahedral cells of the structured grids for the reservoir VTK
// files: column tops (set_tops), Cartesian and core grids (set_cart) and
// radial grids (set_radial).
//
// Node (i, j, k), i = 1..nx+1, j = 1..ny+1, k = 1..nz+1, is point number
// (i-1) + (nx+1)(j-1) + (nx+1)(ny+1)(k-1); k = 1 is the top of the top layer
// and depth grows downward. Every node of a column of nodes hangs below the
// node column's top depth T(i, j), the mean of the tops of the cell columns
// that touch it.
#include <cmath>
#include <vector>

#include "output/vtk/vtk_writer.hpp"

namespace fimres {

namespace {

// Node positions along one axis: first, first + d(1), first + d(1) + d(2), ...
std::vector<double> node_lines(double first, const Array<double, 1>& d) {
  const int n = static_cast<int>(d.size());
  std::vector<double> x(static_cast<std::size_t>(n) + 1);
  x[0] = first;
  for (int m = 1; m <= n; ++m) x[m] = x[m - 1] + d(m);
  return x;
}

// Top depth D(i, j) of cell column (i, j); a grid given no column tops starts
// at depth 0.
double column_top(int i, int j) {
  const auto& dtop = vtk_writer_state.dtop;
  return dtop.allocated() ? dtop(i, j) : 0.0;
}

// Node-column tops of a Cartesian grid: the corner, edge or interior mean of
// the columns touching node column (i, j).
Array<double, 2> cartesian_node_tops(int nx, int ny) {
  Array<double, 2> t(nx + 1, ny + 1);
  for (int j = 1; j <= ny + 1; ++j) {
    for (int i = 1; i <= nx + 1; ++i) {
      double sum = 0.0;
      int count = 0;
      for (int jc = j - 1; jc <= j; ++jc) {
        for (int ic = i - 1; ic <= i; ++ic) {
          if (ic >= 1 && ic <= nx && jc >= 1 && jc <= ny) {
            sum += column_top(ic, jc);
            ++count;
          }
        }
      }
      t(i, j) = sum / count;
    }
  }
  return t;
}

// Node-column tops of a radial grid: the sectors close into a ring, so the
// node lines j = 1 and j = ny+1 touch both sector 1 and sector ny. With no
// inner radius the inner nodes lie on the axis and take the mean top of the
// innermost ring.
Array<double, 2> radial_node_tops(int nx, int ny, double ri) {
  Array<double, 2> t(nx + 1, ny + 1);
  // Sectors on either side of node line j.
  auto sector_before = [ny](int j) { return j == 1 || j == ny + 1 ? ny : j - 1; };
  auto sector_after = [ny](int j) { return j == 1 || j == ny + 1 ? 1 : j; };
  for (int j = 1; j <= ny + 1; ++j) {
    const int s1 = sector_before(j);
    const int s2 = sector_after(j);
    for (int i = 1; i <= nx + 1; ++i) {
      if (i == 1 && ri == 0.0) {
        double sum = 0.0;
        for (int jj = 1; jj <= ny; ++jj) sum += column_top(1, jj) / ny;
        t(i, j) = sum;
      } else if (i == 1) {
        t(i, j) = (column_top(1, s1) + column_top(1, s2)) / 2;
      } else if (i == nx + 1) {
        t(i, j) = (column_top(nx, s1) + column_top(nx, s2)) / 2;
      } else {
        t(i, j) = (column_top(i - 1, s1) + column_top(i, s1) + column_top(i - 1, s2) +
                   column_top(i, s2)) /
                  4;
      }
    }
  }
  return t;
}

// Eight point numbers of every cell in the VTK hexahedron order (bottom face
// counter-clockwise seen from above, then the face below it), and one cell
// type per active cell.
void build_cells(int nx, int ny, int nz) {
  auto& vtk = vtk_writer_state;
  auto p = [nx, ny](int i, int j, int k) {
    return (i - 1) + (nx + 1) * (j - 1) + (nx + 1) * (ny + 1) * (k - 1);
  };
  vtk.grid_text.clear();
  vtk.cellorder.allocate(9, nx * ny * nz);
  for (int k = 1; k <= nz; ++k) {
    for (int j = 1; j <= ny; ++j) {
      for (int i = 1; i <= nx; ++i) {
        const int c = i + nx * (j - 1) + nx * ny * (k - 1);
        const int points[9] = {8,
                               p(i, j, k),
                               p(i + 1, j, k),
                               p(i + 1, j + 1, k),
                               p(i, j + 1, k),
                               p(i, j, k + 1),
                               p(i + 1, j, k + 1),
                               p(i + 1, j + 1, k + 1),
                               p(i, j + 1, k + 1)};
        for (int m = 1; m <= 9; ++m) vtk.cellorder(m, c) = points[m - 1];
      }
    }
  }
  vtk.celltype.allocate(vtk.nccor);
  vtk.celltype.fill(12);
}

}  // namespace

void set_tops(const Array<double, 2>& tops) {
  vtk_writer_state.dtop = tops;
}

void set_cart(const Array<double, 1>& dx, const Array<double, 1>& dy, const Array<double, 1>& dz) {
  auto& vtk = vtk_writer_state;
  const int nx = static_cast<int>(dx.size());
  const int ny = static_cast<int>(dy.size());
  const int nz = static_cast<int>(dz.size());
  const std::vector<double> x = node_lines(0.0, dx);
  const std::vector<double> y = node_lines(0.0, dy);
  const std::vector<double> z = node_lines(0.0, dz);
  const Array<double, 2> top = cartesian_node_tops(nx, ny);

  vtk.grid.allocate(3, nx + 1, ny + 1, nz + 1);
  for (int k = 1; k <= nz + 1; ++k) {
    for (int j = 1; j <= ny + 1; ++j) {
      for (int i = 1; i <= nx + 1; ++i) {
        vtk.grid(1, i, j, k) = x[i - 1];
        vtk.grid(2, i, j, k) = y[j - 1];
        vtk.grid(3, i, j, k) = top(i, j) + z[k - 1];
      }
    }
  }
  build_cells(nx, ny, nz);
}

void set_radial(double ri, const Array<double, 1>& dr, const Array<double, 1>& dtheta,
                const Array<double, 1>& dz) {
  auto& vtk = vtk_writer_state;
  const int nx = static_cast<int>(dr.size());
  const int ny = static_cast<int>(dtheta.size());
  const int nz = static_cast<int>(dz.size());
  const std::vector<double> r = node_lines(ri, dr);
  std::vector<double> theta = node_lines(0.0, dtheta);
  theta[ny] = 0.0;  // the last node line lies on the first: the ring closes
  const std::vector<double> z = node_lines(0.0, dz);
  const Array<double, 2> top = radial_node_tops(nx, ny, ri);

  vtk.grid.allocate(3, nx + 1, ny + 1, nz + 1);
  for (int k = 1; k <= nz + 1; ++k) {
    for (int j = 1; j <= ny + 1; ++j) {
      for (int i = 1; i <= nx + 1; ++i) {
        if (ny == 1) {
          // A single sector is drawn as a flat slab two length units thick.
          vtk.grid(1, i, j, k) = r[i - 1];
          vtk.grid(2, i, j, k) = j == 1 ? 1.0 : -1.0;
        } else {
          vtk.grid(1, i, j, k) = r[i - 1] * std::cos(theta[j - 1]);
          vtk.grid(2, i, j, k) = r[i - 1] * std::sin(theta[j - 1]);
        }
        vtk.grid(3, i, j, k) = top(i, j) + z[k - 1];
      }
    }
  }
  build_cells(nx, ny, nz);
}

}  // namespace fimres
