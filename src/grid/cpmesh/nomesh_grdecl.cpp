#include "grid/cpmesh/nomesh_grdecl.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"
#include "grid/cpmesh/tessgrid.hpp"

namespace fimres {

namespace {

constexpr std::size_t path_width = 2000;
constexpr std::size_t correction_width = 12;

// Faces of mesh cell m (from 1) in own order 1..6.
int face_of(int m, int own) {
  return 6 * m - 6 + own;
}

// Padded cell number of padded position (i, j, k).
int padded_cell(int i, int j, int k) {
  const auto& nm = nomesh_variables;
  return i + (nm.nx + 2) * (j - 1) + (nm.nx + 2) * (nm.ny + 2) * (k - 1);
}

// The GRIDUNIT name that matches a case's metres per work length unit.
std::string grid_unit_of(double lengconv) {
  if (lengconv == 1.0) return "METRES";
  if (std::fabs(lengconv - 0.3048) < 1e-6) return "FEET";
  if (std::fabs(lengconv - 0.01) < 1e-6) return "CM";
  return "";
}

double vector_length(double x, double y, double z) {
  return std::sqrt(x * x + y * y + z * z);
}

}  // namespace

bool GrdeclCornerPointMesh::create_mesh_int(std::string_view mesh_file,
                                            std::string_view print_location,
                                            std::string_view vtk_file, double lengconv,
                                            Mesh_int& mesh, std::string& failure) {
  auto& nm = nomesh_variables;
  nm = {};
  const std::string file(trim_right(mesh_file));
  const std::string directory(trim_right(print_location));
  const std::string vtk_name(
      trim_right(fixed_text(std::string(trim_right(vtk_file)) + ".vtk", path_width)));
  double* cells = nullptr;
  double* faces = nullptr;
  double* nodes = nullptr;
  tessgrid::Handle handle = 0;
  try {
    handle = tessgrid::create_mesh_int(file.c_str(), directory.c_str(), vtk_name.c_str(), &cells,
                                       &faces, &nodes);
  } catch (const grdecl::MeshFileError& e) {
    failure = printable(e.what());
    return false;
  }
  const grdecl::GrdeclFile& grid = tessgrid::grid_file(handle);
  const std::string expected = grid_unit_of(lengconv);
  if (!grid.gridunit.empty() && grid.gridunit != expected) {
    failure = "The mesh file " + file + ": GRIDUNIT " + excerpt(grid.gridunit) +
              " is not the case's length unit" + (expected.empty() ? "" : " (" + expected + ")");
    return false;
  }
  for (const std::string& keyword : grid.skipped) {
    ff::print_list({"Warning: the mesh file " + file + ": keyword " + excerpt(keyword) +
                    " is not used and was skipped"});
  }

  nm.handle = handle;
  nm.num_cells = tessgrid::get_num_cells(handle);
  nm.num_faces = tessgrid::get_num_faces(handle);
  nm.num_nodes = tessgrid::get_num_nodes(handle);
  nm.nx = tessgrid::get_NX(handle);
  nm.ny = tessgrid::get_NY(handle);
  nm.nz = tessgrid::get_NZ(handle);
  cell_vector_to_multidimensional_ijk(cells, lengconv);
  fill_face_info(faces, lengconv);
  fill_node_info(nodes);
  tessgrid::release_records(handle);
  nm.coord = grid.coord;
  nm.zcorn = grid.zcorn;
  nm.actnum = grid.actnum;
  mesh = handle;
  return true;
}

void GrdeclCornerPointMesh::cell_vector_to_multidimensional_ijk(const double* cells,
                                                                double factor) {
  auto& nm = nomesh_variables;
  const int ni = nm.nx + 2, nj = nm.ny + 2, nk = nm.nz + 2;
  nm.cell_volume.allocate(ni, nj, nk);
  nm.cell_centroid.allocate(ni, nj, nk, 3);
  nm.cell_permeability.allocate(ni, nj, nk, 3);
  nm.is_ghost.allocate(ni, nj, nk);
  for (int k = 1; k <= nk; ++k) {
    for (int j = 1; j <= nj; ++j) {
      for (int i = 1; i <= ni; ++i) {
        const bool ghost = i == 1 || i == ni || j == 1 || j == nj || k == 1 || k == nk;
        nm.is_ghost(i, j, k) = ghost ? 1 : 0;
      }
    }
  }
  // Each record is placed by its own position, counted from 0.
  for (int m = 0; m < nm.num_cells; ++m) {
    const double* r = cells + static_cast<std::size_t>(tessgrid::cell_record) * m;
    const int i = static_cast<int>(r[0]) + 2;
    const int j = static_cast<int>(r[1]) + 2;
    const int k = static_cast<int>(r[2]) + 2;
    nm.cell_volume(i, j, k) = r[3] * factor * factor * factor;
    for (int a = 1; a <= 3; ++a) nm.cell_centroid(i, j, k, a) = r[3 + a] * factor;
  }
}

void GrdeclCornerPointMesh::fill_face_info(const double* faces, double factor) {
  auto& nm = nomesh_variables;
  const int n = nm.num_faces;
  nm.face_area.allocate(n);
  nm.face_normal.allocate(3, n);
  nm.face_centroid.allocate(3, n);
  nm.face_tangential.allocate(3, n);
  nm.face_tangential_prime.allocate(3, n);
  for (int g = 1; g <= n; ++g) {
    const double* r = faces + static_cast<std::size_t>(tessgrid::face_record) * (g - 1);
    nm.face_area(g) = std::fabs(r[0] * factor * factor);
    for (int a = 1; a <= 3; ++a) {
      nm.face_normal(a, g) = r[a];
      nm.face_centroid(a, g) = r[3 + a] * factor;
      nm.face_tangential(a, g) = r[6 + a];
      nm.face_tangential_prime(a, g) = r[9 + a];
    }
  }
}

void GrdeclCornerPointMesh::fill_node_info(const double* nodes) {
  auto& nm = nomesh_variables;
  nm.node_coords.allocate(3, nm.num_nodes);
  std::copy(nodes, nodes + 3 * static_cast<std::size_t>(nm.num_nodes), nm.node_coords.begin());
}

void GrdeclCornerPointMesh::set_correction_type(std::string_view correction_type) {
  nomesh_variables.correction_type = fixed_text(correction_type, correction_width);
}

void GrdeclCornerPointMesh::set_dim(int& nx, int& ny, int& nz) {
  nx = nomesh_variables.nx;
  ny = nomesh_variables.ny;
  nz = nomesh_variables.nz;
}

void GrdeclCornerPointMesh::fill_cell_permeability(const Array<double, 3>& kx,
                                                   const Array<double, 3>& ky,
                                                   const Array<double, 3>& kz) {
  auto& nm = nomesh_variables;
  nm.cell_permeability.fill(0.0);
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) {
        nm.cell_permeability(i, j, k, 1) = kx(i, j, k);
        nm.cell_permeability(i, j, k, 2) = ky(i, j, k);
        nm.cell_permeability(i, j, k, 3) = kz(i, j, k);
      }
    }
  }
}

void GrdeclCornerPointMesh::compute_mesh_properties_approximation(
    Array<double, 1>& ldx, Array<double, 1>& ldy, Array<double, 1>& ldz, Array<double, 1>& lcx,
    Array<double, 1>& lcy, Array<double, 3>& top, Array<double, 3>& bot, Array<double, 3>& lcz,
    Array<int, 3>& lib) {
  auto& nm = nomesh_variables;
  const int ni = nm.nx + 2, nj = nm.ny + 2, nk = nm.nz + 2;
  nm.dx.allocate(ni * nj * nk);
  nm.dy.allocate(ni * nj * nk);
  nm.dz.allocate(ni * nj * nk);
  ldx.allocate(ni);
  ldy.allocate(nj);
  ldz.allocate(nk);
  lcx.allocate(ni);
  lcy.allocate(nj);
  top.allocate(ni, nj, nk);
  bot.allocate(ni, nj, nk);
  lcz.allocate(ni, nj, nk);
  lib.allocate(ni, nj, nk);
  for (int k = 2; k <= nk - 1; ++k) {
    for (int j = 2; j <= nj - 1; ++j) {
      for (int i = 2; i <= ni - 1; ++i) lib(i, j, k) = 1;
    }
  }

  wf_calculation();

  // Every padded position takes the spacings and depths of mesh cell m; a
  // ghost position takes those of the next interior cell in walking order,
  // and those after the last cell take the last cell's.
  const auto& fc = nm.face_centroid;
  auto distance = [&fc](int g1, int g2) {
    return vector_length(fc(1, g1) - fc(1, g2), fc(2, g1) - fc(2, g2), fc(3, g1) - fc(3, g2));
  };
  int m = 1;
  for (int k = 1; k <= nk; ++k) {
    for (int j = 1; j <= nj; ++j) {
      for (int i = 1; i <= ni; ++i) {
        const int c = padded_cell(i, j, k);
        nm.dz(c) = distance(face_of(m, 1), face_of(m, 2));
        nm.dy(c) = distance(face_of(m, 3), face_of(m, 4));
        nm.dx(c) = distance(face_of(m, 5), face_of(m, 6));
        // k grows downward: the face towards k-1 (own face 2) is the top of
        // the block, the face towards k+1 (own face 1) its bottom.
        top(i, j, k) = fc(3, face_of(m, 2));
        bot(i, j, k) = fc(3, face_of(m, 1));
        if (nm.is_ghost(i, j, k) == 0) {
          lcz(i, j, k) = nm.cell_centroid(i, j, k, 3);
          if (m < nm.num_cells) ++m;
        }
      }
    }
  }
}

namespace {

// The face permeability of one axis: the two cells' components in series,
// each over its distance to the face centroid along that axis.
//
// Where both distances vanish (the two centroids and the face centroid lie
// in one plane across the axis, as at one depth on the east or west face of
// level layers between inclined pillars), the series rule is 0/0. The face
// then takes its limit for equal distances, the harmonic mean
// 2 k1 k2 / (k1 + k2): tilting such layers by any small angle moves the
// three points apart by equal amounts on cells of equal width, and the
// series rule gives that mean. Dropping the component instead would cut the
// face's weighting vector to its other axes although the face normal has a
// part along this one: a head linear in depth would not be carried, and the
// two-point factor would jump by 1/cos^2 of the pillars' lean between level
// layers and layers tilted by an angle no survey can measure.
//
// Distances whose sum is within `resolution` are taken as that limit, so
// that the rounding left in centroids measured from corners does not weight
// the two cells at random.
double axis_permeability(double d1, double d2, double k_cell, double k_neighbour,
                         double resolution) {
  if (k_cell * k_neighbour == 0.0) return 0.0;
  if (d1 + d2 <= resolution) d1 = d2 = 1.0;
  return (d1 + d2) / (d1 / k_cell + d2 / k_neighbour);
}

// Rounding left in centroids measured from corners, relative to the
// distance between the two centroids.
constexpr double centroid_resolution = 1e-9;

using Vector = std::array<double, 3>;

double dot(const Vector& a, const Vector& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector cross(const Vector& a, const Vector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// a / |a|, or nothing when a has no direction.
bool unit(Vector& a) {
  const double length = vector_length(a[0], a[1], a[2]);
  if (!(length > 0.0) || !std::isfinite(length)) return false;
  for (double& v : a) v /= length;
  return true;
}

// Three orthonormal directions: a cell's own i, j and k axes, in which its
// permeabilities permi, permj, permk are given.
using Axes = std::array<Vector, 3>;

constexpr Axes mesh_axes{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};

// Orthonormal axes from an i and a j direction: k normal to both (the
// normal of the layer), i and j turned in their plane by equal angles until
// they are square to each other. Directions already square are kept as they
// are, so a box-shaped cell has the mesh's own axes exactly. Degenerate
// directions (a cell without extent along i or j) give the mesh's axes.
Axes orthonormal_axes(Vector i_dir, Vector j_dir) {
  if (!unit(i_dir) || !unit(j_dir)) return mesh_axes;
  Vector k_dir = cross(i_dir, j_dir);
  if (!unit(k_dir)) return mesh_axes;
  if (dot(i_dir, j_dir) == 0.0) return {i_dir, j_dir, k_dir};
  Vector sum{}, difference{};
  for (int a = 0; a < 3; ++a) {
    sum[a] = i_dir[a] + j_dir[a];
    difference[a] = i_dir[a] - j_dir[a];
  }
  if (!unit(sum) || !unit(difference)) return mesh_axes;
  const double half = std::sqrt(0.5);
  Axes axes{};
  for (int a = 0; a < 3; ++a) {
    axes[0][a] = half * (sum[a] + difference[a]);
    axes[1][a] = half * (sum[a] - difference[a]);
  }
  axes[2] = k_dir;
  return axes;
}

// The direction from face centroid `from` to `to`; components within the
// rounding of centroids measured from corners are 0, so that a box-shaped
// cell's directions are the mesh's axes exactly.
Vector direction(int from, int to) {
  const auto& fc = nomesh_variables.face_centroid;
  Vector d{};
  for (int a = 0; a < 3; ++a) d[a] = fc(a + 1, to) - fc(a + 1, from);
  const double rounding = centroid_resolution * vector_length(d[0], d[1], d[2]);
  for (double& v : d) {
    if (std::fabs(v) <= rounding) v = 0.0;
  }
  return d;
}

// A cell's own axes: i from the centroid of its west face to that of its
// east face, j from south to north, k normal to both. On dipping layers k is
// the normal of the layer whatever the pillars' lean.
Axes cell_axes(int m) {
  return orthonormal_axes(direction(face_of(m, 6), face_of(m, 5)),
                          direction(face_of(m, 4), face_of(m, 3)));
}

// The axes of a face between two cells: the mean of the two cells' own
// directions. Both copies of the face get the same axes to the last bit.
Axes face_axes(const Axes& cell, const Axes& neighbour) {
  Vector i_dir{}, j_dir{};
  for (int a = 0; a < 3; ++a) {
    i_dir[a] = cell[0][a] + neighbour[0][a];
    j_dir[a] = cell[1][a] + neighbour[1][a];
  }
  return orthonormal_axes(i_dir, j_dir);
}

// The permeability along direction e of a cell whose tensor is diagonal in
// its own axes, with the permeabilities k (i, j, k) along them.
double permeability_along(const Vector& e, const Axes& own, const Vector& k) {
  double along = 0.0;
  for (int b = 0; b < 3; ++b) {
    const double c = dot(e, own[b]);
    along += k[b] * c * c;
  }
  return along;
}

}  // namespace

double nomesh::face_directional_permeability(double x_cell, double x_neighbour, double x_face,
                                             double k_cell, double k_neighbour) {
  return axis_permeability(std::fabs(x_face - x_cell), std::fabs(x_face - x_neighbour), k_cell,
                           k_neighbour, 0.0);
}

// The weighting vector of every face: the face's permeability tensor times
// its normal and area. Each cell's tensor is diagonal in its own i, j, k
// axes, with permi, permj, permk along them; the face's tensor is diagonal in
// the face's axes (the mean of the two cells'), each of its components the
// two cells' permeabilities along that axis in series over their distances
// to the face centroid along it. On a box-shaped mesh the axes are the
// mesh's x, y, z; on dipping layers a face between layers takes permk along
// its normal, not a share of permi.
void GrdeclCornerPointMesh::wf_calculation() {
  auto& nm = nomesh_variables;
  const int n = nm.num_faces;
  nm.wf.allocate(3, n);
  nm.centroid_dist.allocate(3, n);
  nm.face_permeability.allocate(3, n);
  std::vector<Axes> own(static_cast<std::size_t>(nm.num_cells) + 1, mesh_axes);
  for (int m = 1; m <= nm.num_cells; ++m) own[static_cast<std::size_t>(m)] = cell_axes(m);
  auto cell_number = [&nm](int i, int j, int k) {
    return (i - 1) + nm.nx * (j - 2) + nm.nx * nm.ny * (k - 2);
  };
  int m = 0;
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) {
        ++m;
        const Vector cc{nm.cell_centroid(i, j, k, 1), nm.cell_centroid(i, j, k, 2),
                        nm.cell_centroid(i, j, k, 3)};
        const Vector k_cell{nm.cell_permeability(i, j, k, 1), nm.cell_permeability(i, j, k, 2),
                            nm.cell_permeability(i, j, k, 3)};
        const Axes& cell = own[static_cast<std::size_t>(m)];
        // Neighbour positions in own face order; at the boundary the ghost
        // position takes the mirror image of the cell centroid in the face.
        const int neighbour[6][3] = {{i, j, k + 1}, {i, j, k - 1}, {i, j + 1, k},
                                     {i, j - 1, k}, {i + 1, j, k}, {i - 1, j, k}};
        for (int own_face = 1; own_face <= 6; ++own_face) {
          const int g = face_of(m, own_face);
          const int in = neighbour[own_face - 1][0];
          const int jn = neighbour[own_face - 1][1];
          const int kn = neighbour[own_face - 1][2];
          const bool ghost = nm.is_ghost(in, jn, kn) == 1;
          if (ghost) {
            for (int a = 1; a <= 3; ++a) {
              nm.cell_centroid(in, jn, kn, a) = 2.0 * nm.face_centroid(a, g) - cc[a - 1];
            }
          }
          Vector p{}, fc{}, normal{};
          for (int a = 1; a <= 3; ++a) {
            p[a - 1] = nm.cell_centroid(in, jn, kn, a);
            fc[a - 1] = nm.face_centroid(a, g);
            normal[a - 1] = nm.face_normal(a, g);
            nm.centroid_dist(a, g) = cc[a - 1] - p[a - 1];
          }
          const Vector k_neighbour{nm.cell_permeability(in, jn, kn, 1),
                                   nm.cell_permeability(in, jn, kn, 2),
                                   nm.cell_permeability(in, jn, kn, 3)};
          const Axes& other = ghost ? cell : own[static_cast<std::size_t>(cell_number(in, jn, kn))];
          const Axes axes = ghost ? cell : face_axes(cell, other);
          const double resolution =
              centroid_resolution *
              vector_length(nm.centroid_dist(1, g), nm.centroid_dist(2, g), nm.centroid_dist(3, g));
          Vector w{};
          for (int a = 1; a <= 3; ++a) {
            const Vector& e = axes[a - 1];
            Vector to_cell{}, to_neighbour{};
            for (int b = 0; b < 3; ++b) {
              to_cell[b] = fc[b] - cc[b];
              to_neighbour[b] = fc[b] - p[b];
            }
            const double face_k = axis_permeability(
                std::fabs(dot(to_cell, e)), std::fabs(dot(to_neighbour, e)),
                permeability_along(e, cell, k_cell), permeability_along(e, other, k_neighbour),
                resolution);
            nm.face_permeability(a, g) = face_k;
            const double along = face_k * dot(normal, e) * nm.face_area(g);
            for (int b = 0; b < 3; ++b) w[b] += along * e[b];
          }
          for (int a = 1; a <= 3; ++a) nm.wf(a, g) = w[a - 1];
        }
      }
    }
  }
  compute_orthogonality_angle();
  boundary_faces_identification();
}

void GrdeclCornerPointMesh::compute_orthogonality_angle() {
  auto& nm = nomesh_variables;
  nm.theta_f.allocate(nm.num_faces);
  nm.theta_w.allocate(nm.num_faces);
  nm.tol_angle = 0.0;
  for (int g = 1; g <= nm.num_faces; ++g) {
    double dn = 0.0, dw = 0.0, dd = 0.0;
    for (int a = 1; a <= 3; ++a) {
      const double d = nm.centroid_dist(a, g);
      dn += d * nm.face_normal(a, g);
      dw += d * nm.wf(a, g);
      dd += d * d;
    }
    nm.theta_f(g) = dn / std::sqrt(dd);
    nm.theta_w(g) = dw / std::sqrt(dd);
  }
}

void GrdeclCornerPointMesh::boundary_faces_identification() {
  auto& nm = nomesh_variables;
  nm.is_boundary_f.allocate(nm.num_faces);
  for (int k = 1; k <= nm.nz; ++k) {
    for (int j = 1; j <= nm.ny; ++j) {
      for (int i = 1; i <= nm.nx; ++i) {
        const int m = i + nm.nx * (j - 1) + nm.nx * nm.ny * (k - 1);
        if (i == 1) nm.is_boundary_f(face_of(m, 6)) = 1;
        if (i == nm.nx) nm.is_boundary_f(face_of(m, 5)) = 1;
        if (j == 1) nm.is_boundary_f(face_of(m, 4)) = 1;
        if (j == nm.ny) nm.is_boundary_f(face_of(m, 3)) = 1;
        if (k == 1) nm.is_boundary_f(face_of(m, 2)) = 1;
        if (k == nm.nz) nm.is_boundary_f(face_of(m, 1)) = 1;
      }
    }
  }
}

void GrdeclCornerPointMesh::alpha_shape_factor() {
  auto& nm = nomesh_variables;
  nm.alpha_f.deallocate();
  nm.alpha_f.allocate(nm.num_faces);
  for (int g = 1; g <= nm.num_faces; ++g) {
    if (nm.is_boundary_f(g) != 0) continue;
    double wn = 0.0, dn = 0.0;
    for (int a = 1; a <= 3; ++a) {
      wn += nm.wf(a, g) * nm.face_normal(a, g);
      dn += nm.centroid_dist(a, g) * nm.face_normal(a, g);
    }
    nm.alpha_f(g) = wn / dn;
  }
}

void GrdeclCornerPointMesh::shape_factors() {
  alpha_shape_factor();
  const std::string& type = nomesh_variables.correction_type;
  if (keyword_is(type, "FIRST_ORDER") || keyword_is(type, "SECOND_ORDER")) {
    compute_face_tangential();
    beta_shape_factor();
    beta_prime_shape_factor();
  }
}

int GrdeclCornerPointMesh::num_cells() const {
  return nomesh_variables.num_cells;
}

int GrdeclCornerPointMesh::num_faces() const {
  return nomesh_variables.num_faces;
}

void GrdeclCornerPointMesh::init_mapping(const Array<int, 1>& idv) {
  auto& nm = nomesh_variables;
  const int blocks = idv.allocated() ? idv.size(1) : 0;
  if (blocks != nm.num_cells) {
    stop_run(exit_run_failed, "The corner-point mesh has " + std::to_string(nm.num_cells) +
                                  " cells but the grid numbers " + std::to_string(blocks) +
                                  " blocks: every mesh cell must be an active block");
  }
  nm.idv_map.deallocate();
  nm.idv_map.allocate((nm.nx + 2) * (nm.ny + 2) * (nm.nz + 2));
  nm.idv = idv;
  for (int b = 1; b <= blocks; ++b) nm.idv_map(idv(b)) = b;
}

int GrdeclCornerPointMesh::mapping(int cell) const {
  const auto& nm = nomesh_variables;
  const int b =
      nm.idv_map.allocated() && cell >= 1 && cell <= nm.idv_map.size(1) ? nm.idv_map(cell) : 0;
  if (b == 0) {
    stop_run(exit_run_failed,
             "The corner-point mesh holds no block at cell number " + std::to_string(cell));
  }
  return b;
}

void GrdeclCornerPointMesh::set_deltas(Array<double, 1>& dx, Array<double, 1>& dy,
                                       Array<double, 1>& dz) const {
  const auto& nm = nomesh_variables;
  dx = nm.dx;
  dy = nm.dy;
  dz = nm.dz;
}

void GrdeclCornerPointMesh::set_volumes(Array<double, 1>& vb) const {
  const auto& nm = nomesh_variables;
  const int ni = nm.nx + 2, nj = nm.ny + 2, nk = nm.nz + 2;
  vb.deallocate();
  vb.allocate(ni * nj * nk);
  for (int k = 1; k <= nk; ++k) {
    for (int j = 1; j <= nj; ++j) {
      for (int i = 1; i <= ni; ++i) vb(padded_cell(i, j, k)) = nm.cell_volume(i, j, k);
    }
  }
}

void GrdeclCornerPointMesh::print_vtk(Mesh_int mesh, std::string_view print_location,
                                      std::string_view output_file) const {
  const std::string directory(trim_right(print_location));
  const std::string file(trim_right(output_file));
  try {
    tessgrid::print_vtk(mesh, directory.c_str(), file.c_str());
  } catch (const std::runtime_error& e) {
    stop_run(exit_run_failed, e.what());
  }
}

void GrdeclCornerPointMesh::well_drawing_lines(Array<double, 1>& xs, Array<double, 1>& ys,
                                               Array<double, 1>& dzs, double& spacing) const {
  const auto& nm = nomesh_variables;
  const int nx = nm.nx, ny = nm.ny, nz = nm.nz;
  xs.deallocate();
  ys.deallocate();
  dzs.deallocate();
  xs.allocate(nx + 2);
  ys.allocate(ny + 2);
  dzs.allocate(nz + 2);
  spacing = std::numeric_limits<double>::infinity();
  for (int k = 2; k <= nz + 1; ++k) {
    for (int j = 2; j <= ny + 1; ++j) {
      for (int i = 2; i <= nx + 1; ++i) {
        const int c = padded_cell(i, j, k);
        xs(i) += nm.cell_centroid(i, j, k, 1) / (ny * nz);
        ys(j) += nm.cell_centroid(i, j, k, 2) / (nx * nz);
        dzs(k) += nm.dz(c) / (nx * ny);
        spacing = std::min({spacing, nm.dx(c), nm.dy(c)});
      }
    }
  }
  if (!std::isfinite(spacing)) spacing = 0.0;
}

const Array<double, 1>& GrdeclCornerPointMesh::alpha_f() const {
  return nomesh_variables.alpha_f;
}

const Array<double, 1>& GrdeclCornerPointMesh::face_area() const {
  return nomesh_variables.face_area;
}

}  // namespace fimres
