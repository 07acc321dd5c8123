/*
 * Turns a parsed GRDECL file into a measured corner-point mesh and keeps it in a table that
 * outlives the call, addressed by handles counted from 1. create_mesh_int reads the file and runs
 * Builder, which checks the raw depths, places the nodes on the pillars, measures faces and cells
 * into flat records and then checks the measured result. A mesh that fails a check raises
 * MeshFileError and does not enter the table. Callers receive pointers into the mesh's own
 * vectors, so release_records and clear decide how long those pointers live. The later calls find
 * their mesh again through mesh_of.
 */
#include "grid/cpmesh/tessgrid.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"

namespace fimres::tessgrid {

namespace {

struct Vec {
  double x = 0.0, y = 0.0, z = 0.0;
};
Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(double s, Vec a) {
  return {s * a.x, s * a.y, s * a.z};
}
double dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(Vec a) {
  return std::sqrt(dot(a, a));
}

struct Mesh {
  grdecl::GrdeclFile file;
  std::string path;
  int nx = 0, ny = 0, nz = 0;
  int num_cells = 0, num_faces = 0, num_nodes = 0;
  std::vector<double> nodes;  // node_record per node
  std::vector<double> cells;  // cell_record per cell
  std::vector<double> faces;  // face_record per face
};

// Each mesh sits behind its own pointer, so the reference grid_file returns stays valid when the
// table grows.
std::vector<std::unique_ptr<Mesh>> meshes;  // handle h is meshes[h-1]

// Handle 0, which callers use for having no mesh, fails here like a number past the end, as does
// an old handle after clear until a new mesh takes its number.
Mesh& mesh_of(Handle h) {
  if (h < 1 || h > static_cast<Handle>(meshes.size()) || !meshes[h - 1]) {
    throw std::logic_error("no corner-point mesh has handle " + std::to_string(h));
  }
  return *meshes[h - 1];
}

std::string cell_name(int i, int j, int k) {
  return joined({"(", std::to_string(i), ", ", std::to_string(j), ", ", std::to_string(k), ")"});
}

// Ten significant digits: two depths that differ only beyond that compare unequal in the checks
// but print alike.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// One face measured from its four corners in cyclic order.
struct FaceGeometry {
  // For the unit square (0,0), (1,0), (1,1), (0,1) the diagonals are (1,1) and (-1,1), their cross
  // product is 2 and half of it is the area 1. For a warped face this is still the exact vector
  // area enclosed by its four edges.
  Vec area_vector;  // half the cross product of the diagonals
  double area = 0.0;
  Vec centroid;
  Vec tangent;  // unit, in the face's plane
};

// The centroid is the area-weighted mean of four triangles around the vertex mean. The trapezoid
// (0,0), (4,0), (2,2), (0,2) has area 6 and vertex mean (1.5, 1), but its centroid is about (1.56,
// 0.89). A face of zero area keeps the vertex mean and a zero tangent.
FaceGeometry measure_face(const Vec p[4]) {
  FaceGeometry g;
  g.area_vector = 0.5 * cross(p[2] - p[0], p[3] - p[1]);
  g.area = norm(g.area_vector);
  const Vec mean = 0.25 * (p[0] + p[1] + p[2] + p[3]);
  g.centroid = mean;
  if (g.area > 0.0) {
    const Vec unit = (1.0 / g.area) * g.area_vector;
    Vec weighted;
    double weight = 0.0;
    for (int q = 0; q < 4; ++q) {
      const Vec a = p[q];
      const Vec b = p[(q + 1) % 4];
      // Signed against the face's unit normal, so a triangle that folds back in a non-convex face
      // is subtracted. The four weights add up to the face area.
      const double w = dot(0.5 * cross(a - mean, b - mean), unit);
      weighted = weighted + w * ((1.0 / 3.0) * (mean + a + b));
      weight += w;
    }
    if (weight > 0.0) g.centroid = (1.0 / weight) * weighted;
    Vec t = p[2] - p[0];
    // The diagonal is already perpendicular to its own cross product; the projection only removes
    // rounding.
    t = t - dot(t, unit) * unit;
    const double length = norm(t);
    if (length > 0.0) g.tangent = (1.0 / length) * t;
  }
  return g;
}

class Builder {
 public:
  // The dimensions are copied here, so the mesh's file must be read before the Builder is made.
  Builder(Mesh& mesh) : m_(mesh), f_(mesh.file), nx_(f_.nx), ny_(f_.ny), nz_(f_.nz) {}

  // The order matters: place_nodes divides by the pillar's depth difference and takes each node's
  // depth from a single cell, which holds for its neighbours only once conformity is proven.
  // check_geometry reads the records that measure writes.
  void build() {
    check_activity();
    check_pillars();
    check_corners();
    check_conformity();
    place_nodes();
    measure();
    check_geometry();
  }

 private:
  [[noreturn]] void fail(int i, int j, int k, const std::string& what) const {
    throw grdecl::MeshFileError("The mesh file " + m_.path + ": cell " + cell_name(i, j, k) + " " +
                                what);
  }

  // Depth of corner (di, dj) of cell (i, j, k) on its top (dk = 0) or
  // bottom (dk = 1) surface.
  double zc(int i, int j, int k, int di, int dj, int dk) const {
    // A layer of cells holds 8 nx ny depths, first its top surface and then its bottom, in rows of
    // 2 nx. With nx = 2 and ny = 1, corner (1, 1) on the bottom of cell (2, 1, 1) is 8 + 4 + 2 + 1
    // = 15, the last of the layer's 16 values.
    const std::size_t layer = 8 * static_cast<std::size_t>(nx_) * ny_;
    const std::size_t row = 2 * static_cast<std::size_t>(nx_);
    return f_
        .zcorn[(k - 1) * layer + dk * (layer / 2) + (2 * (j - 1) + dj) * row + 2 * (i - 1) + di];
  }

  // Pillar of node column (I, J): top and bottom points.
  Vec pillar_point(int I, int J, int end) const {
    const std::size_t p =
        static_cast<std::size_t>(I - 1) + static_cast<std::size_t>(nx_ + 1) * (J - 1);
    return {f_.coord[6 * p + 3 * end], f_.coord[6 * p + 3 * end + 1],
            f_.coord[6 * p + 3 * end + 2]};
  }

  int node_index(int I, int J, int K) const {
    return (I - 1) + (nx_ + 1) * (J - 1) + (nx_ + 1) * (ny_ + 1) * (K - 1);
  }
  Vec node(int I, int J, int K) const {
    const std::size_t n = 3 * static_cast<std::size_t>(node_index(I, J, K));
    return {m_.nodes[n], m_.nodes[n + 1], m_.nodes[n + 2]};
  }

  void check_activity() const {
    // A file without ACTNUM counts as fully active.
    if (f_.actnum.empty()) return;
    std::size_t n = 0;
    for (int k = 1; k <= nz_; ++k) {
      for (int j = 1; j <= ny_; ++j) {
        for (int i = 1; i <= nx_; ++i) {
          if (f_.actnum[n++] == 0) {
            fail(i, j, k, "is inactive (ACTNUM 0): corner-point meshes must be fully active");
          }
        }
      }
    }
  }

  void check_pillars() const {
    for (int J = 1; J <= ny_ + 1; ++J) {
      for (int I = 1; I <= nx_ + 1; ++I) {
        if (pillar_point(I, J, 0).z == pillar_point(I, J, 1).z) {
          // The last node columns have no cell of their own, so the message names the last cell in
          // that direction.
          fail(std::min(I, nx_), std::min(J, ny_), 1,
               "stands on a pillar (node column " + std::to_string(I) + ", " + std::to_string(J) +
                   ") whose two points have the same depth " + number(pillar_point(I, J, 0).z));
        }
      }
    }
  }

  void check_corners() const {
    for (int k = 1; k <= nz_; ++k) {
      for (int j = 1; j <= ny_; ++j) {
        for (int i = 1; i <= nx_; ++i) {
          for (int dj = 0; dj <= 1; ++dj) {
            for (int di = 0; di <= 1; ++di) {
              const double top = zc(i, j, k, di, dj, 0);
              const double bottom = zc(i, j, k, di, dj, 1);
              // Depths grow downwards. Equal depths pass, so a cell may pinch out at a corner; one
              // that is flat everywhere is stopped by the volume check.
              if (bottom < top) {
                fail(i, j, k,
                     "is inverted: its corner on node column " + std::to_string(i + di) + ", " +
                         std::to_string(j + dj) + " has its bottom depth " + number(bottom) +
                         " above its top depth " + number(top));
              }
            }
          }
        }
      }
    }
  }

  [[noreturn]] void not_shared(int i, int j, int k, int i2, int j2, int k2) const {
    fail(i, j, k,
         "and its neighbour " + cell_name(i2, j2, k2) +
             " do not share their corners (a fault throw or a gap between layers), "
             "which the mesh cannot represent");
  }

  // Neighbours stand on the same pillars, so equal depths mean equal corners. The comparison has
  // no tolerance: a bottom at 1000 under which the next layer starts at 1000.5 is rejected. Each
  // pair is tested once, from the cell with the lower index.
  void check_conformity() const {
    for (int k = 1; k <= nz_; ++k) {
      for (int j = 1; j <= ny_; ++j) {
        for (int i = 1; i <= nx_; ++i) {
          for (int a = 0; a <= 1; ++a) {
            for (int b = 0; b <= 1; ++b) {
              if (i < nx_ && zc(i, j, k, 1, a, b) != zc(i + 1, j, k, 0, a, b)) {
                not_shared(i, j, k, i + 1, j, k);
              }
              if (j < ny_ && zc(i, j, k, a, 1, b) != zc(i, j + 1, k, a, 0, b)) {
                not_shared(i, j, k, i, j + 1, k);
              }
              if (k < nz_ && zc(i, j, k, a, b, 1) != zc(i, j, k + 1, a, b, 0)) {
                not_shared(i, j, k, i, j, k + 1);
              }
            }
          }
        }
      }
    }
  }

  // Every node lies on its pillar at the depth the cells give it.
  void place_nodes() {
    m_.num_nodes = (nx_ + 1) * (ny_ + 1) * (nz_ + 1);
    m_.nodes.assign(3 * static_cast<std::size_t>(m_.num_nodes), 0.0);
    for (int K = 1; K <= nz_ + 1; ++K) {
      for (int J = 1; J <= ny_ + 1; ++J) {
        for (int I = 1; I <= nx_ + 1; ++I) {
          // A node takes its depth from the cell that starts at it, and beyond the last cell from
          // that cell's far corner: with nx = 3, I = 4 gives i = 3 and offset 1.
          const int i = std::min(I, nx_), j = std::min(J, ny_), k = std::min(K, nz_);
          const double z = zc(i, j, k, I - i, J - j, K - k);
          const Vec top = pillar_point(I, J, 0);
          const Vec bottom = pillar_point(I, J, 1);
          // Not limited to 0..1, so a node above or below the two pillar points lies on the
          // extended line. For a pillar from x = 0 at depth 1000 to x = 10 at depth 1100, depth
          // 1050 gives x = 5 and depth 1200 gives x = 20.
          const double t = (z - top.z) / (bottom.z - top.z);
          const std::size_t n = 3 * static_cast<std::size_t>(node_index(I, J, K));
          m_.nodes[n] = top.x + t * (bottom.x - top.x);
          m_.nodes[n + 1] = top.y + t * (bottom.y - top.y);
          m_.nodes[n + 2] = z;
        }
      }
    }
  }

  // Corners of own face f (1..6) of cell (i, j, k) in the face's fixed
  // cyclic order, and the sign that turns its area vector outward.
  // The order depends on the face only, not on the cell that asks, so both
  // cells of a shared face see the same corners.
  double face_corners(int i, int j, int k, int f, Vec p[4]) const {
    // The signs assume that i, j and k form a right-handed system: the k-face order turns towards
    // +k and the i-face order towards +i, but the j-face order towards -j, hence the opposite
    // signs for faces 3 and 4. A left-handed grid gets negative volumes and is refused by
    // check_geometry.
    switch (f) {
      case 1:  // deeper k-face
      case 2: {
        const int K = f == 1 ? k + 1 : k;
        p[0] = node(i, j, K), p[1] = node(i + 1, j, K), p[2] = node(i + 1, j + 1, K),
        p[3] = node(i, j + 1, K);
        return f == 1 ? 1.0 : -1.0;
      }
      case 3:  // north and south j-faces
      case 4: {
        const int J = f == 3 ? j + 1 : j;
        p[0] = node(i, J, k), p[1] = node(i + 1, J, k), p[2] = node(i + 1, J, k + 1),
        p[3] = node(i, J, k + 1);
        return f == 3 ? -1.0 : 1.0;
      }
      default: {  // east and west i-faces
        const int I = f == 5 ? i + 1 : i;
        p[0] = node(I, j, k), p[1] = node(I, j + 1, k), p[2] = node(I, j + 1, k + 1),
        p[3] = node(I, j, k + 1);
        return f == 5 ? 1.0 : -1.0;
      }
    }
  }

  int cell_number(int i, int j, int k) const { return i + nx_ * (j - 1) + nx_ * ny_ * (k - 1); }

  void store_face(int m, int f, const FaceGeometry& g, double outward_sign) {
    // Own face f of cell m is record 6m - 6 + f, counted from 1; face 3 of cell 2 is the ninth
    // record, at offset 8.
    double* r = &m_.faces[static_cast<std::size_t>(face_record) * (6 * m - 6 + f - 1)];
    // The minus sign makes the normal point into the owning cell. A face of zero area gets a zero
    // normal instead of a division by zero.
    const Vec n = g.area > 0.0 ? (-outward_sign / g.area) * g.area_vector : Vec{};
    // Both copies of a shared face keep the same first tangent, so the second one flips along with
    // the normal.
    const Vec t2 = cross(n, g.tangent);
    const double values[face_record] = {
        g.area,      n.x,         n.y,         n.z,  g.centroid.x, g.centroid.y, g.centroid.z,
        g.tangent.x, g.tangent.y, g.tangent.z, t2.x, t2.y,         t2.z};
    std::copy(values, values + face_record, r);
  }

  void measure() {
    m_.num_cells = nx_ * ny_ * nz_;
    m_.num_faces = 6 * m_.num_cells;
    m_.cells.assign(static_cast<std::size_t>(cell_record) * m_.num_cells, 0.0);
    m_.faces.assign(static_cast<std::size_t>(face_record) * m_.num_faces, 0.0);
    // Neighbour across own faces 1, 3, 5 and its own face on the other side.
    for (int k = 1; k <= nz_; ++k) {
      for (int j = 1; j <= ny_; ++j) {
        for (int i = 1; i <= nx_; ++i) {
          const int m = cell_number(i, j, k);
          // Faces shared with a cell met earlier (below k, j or i) were
          // stored when that cell was measured.
          const bool measured[6] = {false, k > 1, false, j > 1, false, i > 1};
          for (int f = 1; f <= 6; ++f) {
            // Holds only while the loops run upwards, so that the lower neighbour has already
            // written this record.
            if (measured[f - 1]) continue;
            Vec p[4];
            const double sign = face_corners(i, j, k, f, p);
            const FaceGeometry g = measure_face(p);
            // One measurement feeds both copies, which makes their areas and centroids identical
            // and their normals exactly opposite, with no rounding between them.
            store_face(m, f, g, sign);
            // The copy of the neighbour beyond faces 1, 3, 5.
            if (f == 1 && k < nz_) store_face(cell_number(i, j, k + 1), 2, g, -sign);
            if (f == 3 && j < ny_) store_face(cell_number(i, j + 1, k), 4, g, -sign);
            if (f == 5 && i < nx_) store_face(cell_number(i + 1, j, k), 6, g, -sign);
          }
          measure_cell(i, j, k, m);
        }
      }
    }
  }

  // Tetrahedra from the cell's vertex mean to the four triangles of every
  // face around the face's vertex mean.
  void measure_cell(int i, int j, int k, int m) {
    Vec mean;
    // The bits of c select the corner: c = 5 is i+1, j, k+1.
    for (int c = 0; c < 8; ++c) mean = mean + node(i + (c & 1), j + ((c >> 1) & 1), k + (c >> 2));
    mean = 0.125 * mean;
    double volume = 0.0;
    Vec moment;
    for (int f = 1; f <= 6; ++f) {
      Vec p[4];
      const double sign = face_corners(i, j, k, f, p);
      const Vec face_mean = 0.25 * (p[0] + p[1] + p[2] + p[3]);
      for (int q = 0; q < 4; ++q) {
        const Vec a = p[q];
        const Vec b = p[(q + 1) % 4];
        const Vec outward = sign * (0.5 * cross(a - face_mean, b - face_mean));
        // A third of base times height, signed, so a tetrahedron on the wrong side is subtracted.
        // In a unit cube each of the 24 has 0.25 x 0.5 / 3 = 1/24, which adds up to 1.
        const double v = dot(outward, face_mean - mean) / 3.0;
        volume += v;
        // A tetrahedron's centroid is the mean of its four vertices.
        moment = moment + v * (0.25 * (mean + face_mean + a + b));
      }
    }
    // Zero volume would divide by zero; the vertex mean stands in until check_geometry rejects the
    // cell.
    const Vec centroid = volume != 0.0 ? (1.0 / volume) * moment : mean;
    double* r = &m_.cells[static_cast<std::size_t>(cell_record) * (m - 1)];
    // The cell indices are stored from 0, unlike the loops. The volume at offset 3 and the
    // centroid at 4 to 6 are read back by check_geometry and cell_centroid.
    const double values[cell_record] = {double(i - 1), double(j - 1), double(k - 1), volume,
                                        centroid.x,    centroid.y,    centroid.z};
    std::copy(values, values + cell_record, r);
  }

  Vec cell_centroid(int m) const {
    const double* r = &m_.cells[static_cast<std::size_t>(cell_record) * (m - 1)];
    return {r[4], r[5], r[6]};
  }

  // All volumes are tested before any face, because the face test relies on the centroids of both
  // cells.
  void check_geometry() const {
    for (int k = 1; k <= nz_; ++k) {
      for (int j = 1; j <= ny_; ++j) {
        for (int i = 1; i <= nx_; ++i) {
          const int m = cell_number(i, j, k);
          const double volume = m_.cells[static_cast<std::size_t>(cell_record) * (m - 1) + 3];
          // Written as a negation so that a volume that is not a number fails too.
          if (!(volume > 0.0))
            fail(i, j, k, "has a volume of " + number(volume) + ", not positive");
        }
      }
    }
    for (int k = 1; k <= nz_; ++k) {
      for (int j = 1; j <= ny_; ++j) {
        for (int i = 1; i <= nx_; ++i) {
          const int m = cell_number(i, j, k);
          struct Side {
            int f;
            bool interior;
            int i2, j2, k2;
          };
          // Looking only towards higher indices tests each shared face once. Outer faces have no
          // second centroid to compare with.
          const Side sides[3] = {
              {1, k < nz_, i, j, k + 1}, {3, j < ny_, i, j + 1, k}, {5, i < nx_, i + 1, j, k}};
          for (const Side& s : sides) {
            if (!s.interior) continue;
            const double* r =
                &m_.faces[static_cast<std::size_t>(face_record) * (6 * m - 6 + s.f - 1)];
            auto towards = [&s] { return "on its face towards " + cell_name(s.i2, s.j2, s.k2); };
            if (!(r[0] > 0.0)) fail(i, j, k, "has a face of zero area " + towards());
            // d runs from the neighbour to this cell and n points into this cell, so their product
            // must be positive. For unit cubes stacked in k, d and n are both (0, 0, -1) and the
            // product is 1.
            const Vec d = cell_centroid(m) - cell_centroid(cell_number(s.i2, s.j2, s.k2));
            const Vec n{r[1], r[2], r[3]};
            if (!(dot(d, n) > 0.0)) {
              fail(i, j, k,
                   "is too distorted " + towards() +
                       ": the line between the two cell centroids does not cross the face");
            }
          }
        }
      }
    }
  }

  Mesh& m_;
  const grdecl::GrdeclFile& f_;
  int nx_, ny_, nz_;
};

void write_rows(std::string& text, const int* values, int count) {
  for (int n = 0; n < count; ++n) text += ff::edit_i(values[n], 8);
  text += '\n';
}

}  // namespace

Handle create_mesh_int(const char* mesh_file, const char* /*vtk_directory*/,
                       const char* /*vtk_file*/, double** cells, double** faces, double** nodes) {
  auto mesh = std::make_unique<Mesh>();
  mesh->path = mesh_file;
  mesh->file = grdecl::read_grdecl(mesh->path);
  mesh->nx = mesh->file.nx;
  mesh->ny = mesh->file.ny;
  mesh->nz = mesh->file.nz;
  Builder(*mesh).build();
  *cells = mesh->cells.data();
  *faces = mesh->faces.data();
  *nodes = mesh->nodes.data();
  // Added last, so a failed read or check leaves the table as it was. Moving the pointer does not
  // move the vectors, so the addresses just handed out stay valid.
  meshes.push_back(std::move(mesh));
  return static_cast<Handle>(meshes.size());
}

int get_num_cells(Handle mesh) {
  return mesh_of(mesh).num_cells;
}
// Six per cell, so a face between two cells counts twice.
int get_num_faces(Handle mesh) {
  return mesh_of(mesh).num_faces;
}
int get_num_nodes(Handle mesh) {
  return mesh_of(mesh).num_nodes;
}
int get_NX(Handle mesh) {
  return mesh_of(mesh).nx;
}
int get_NY(Handle mesh) {
  return mesh_of(mesh).ny;
}
int get_NZ(Handle mesh) {
  return mesh_of(mesh).nz;
}

// Needs only the nodes and dimensions, so it still works after release_records. The text is
// complete before the file is opened.
void print_vtk(Handle handle, const char* directory, const char* file_name) {
  const Mesh& mesh = mesh_of(handle);
  const int nx = mesh.nx, ny = mesh.ny, nz = mesh.nz;
  std::string text = "# vtk DataFile Version 4.0\n";
  text += ff::edit_a("CORNERPOINT", 12) + '\n';
  text += "ASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS\n";
  text += ff::list_directed({mesh.num_nodes, "float"}) + '\n';
  std::vector<ff::Item> coordinates(mesh.nodes.begin(), mesh.nodes.end());
  text += ff::list_directed(coordinates) + '\n';
  text += "CELLS\n";
  // Nine integers per cell: the corner count 8 and the eight point numbers.
  text += ff::list_directed({mesh.num_cells, " ", 9 * mesh.num_cells}) + '\n';
  auto p = [&](int I, int J, int K) {
    return (I - 1) + (nx + 1) * (J - 1) + (nx + 1) * (ny + 1) * (K - 1);
  };
  for (int k = 1; k <= nz; ++k) {
    for (int j = 1; j <= ny; ++j) {
      for (int i = 1; i <= nx; ++i) {
        // VTK's hexahedron order: the four corners of one k-face in a cycle, then those of the
        // opposite face in the same cycle.
        const int row[9] = {8,
                            p(i, j, k),
                            p(i + 1, j, k),
                            p(i + 1, j + 1, k),
                            p(i, j + 1, k),
                            p(i, j, k + 1),
                            p(i + 1, j, k + 1),
                            p(i + 1, j + 1, k + 1),
                            p(i, j + 1, k + 1)};
        write_rows(text, row, 9);
      }
    }
  }
  text += " \nCELL_TYPES \n";
  text += ff::list_directed({mesh.num_cells}) + '\n';
  // 12 is VTK's cell type for a hexahedron.
  std::vector<ff::Item> types(static_cast<std::size_t>(mesh.num_cells), ff::Item(12));
  text += ff::list_directed(types) + '\n';

  // Joined without a separator, so the directory must bring its own.
  const std::string path = std::string(directory) + file_name;
  std::ofstream out(path, std::ios::trunc);
  if (!out.is_open()) {
    throw std::runtime_error("The VTK file " + path +
                             " cannot be opened for writing: " + std::strerror(errno));
  }
  out << text;
  // Closing flushes the buffer, so a late write error shows up in the test that follows.
  out.close();
  if (out.fail()) {
    // No file cut short is left behind.
    const std::string reason = std::strerror(errno);
    // The reason is saved first because removing the file can change errno.
    std::remove(path.c_str());
    throw std::runtime_error("The VTK file " + path + " could not be written: " + reason);
  }
}

const grdecl::GrdeclFile& grid_file(Handle mesh) {
  return mesh_of(mesh).file;
}

// Swapping with an empty vector gives the memory back, which clear() on the vector need not do.
// The cell and face pointers from create_mesh_int dangle afterwards; the nodes, the counts and the
// file's arrays remain.
void release_records(Handle handle) {
  Mesh& mesh = mesh_of(handle);
  std::vector<double>().swap(mesh.cells);
  std::vector<double>().swap(mesh.faces);
}

// Ends every handle, record pointer and grid_file reference; numbering starts again at 1.
void clear() {
  meshes.clear();
}

}  // namespace fimres::tessgrid
