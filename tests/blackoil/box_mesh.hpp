// A corner-point mesh layer over an orthogonal box: the grid the test built
// as "CART" seen as a corner-point mesh. Its two-point factors are formed
// from the cell centres and face areas as a mesh layer forms them (half-cell
// transmissibilities k A / (d/2) in series, 0 on the boundary), so they can
// be set against the Cartesian factors of the same box.
#pragma once

#include <cmath>

#include "common/array.hpp"
#include "core/sha_variables.hpp"
#include "grid/cpmesh/nomesh.hpp"

namespace fimres::bom_case {

class BoxMesh : public CornerPointMesh {
 public:
  // Takes the geometry of the current "CART" grid of sha_variables; every
  // interior cell is a mesh cell, numbered i fastest, then j, then k.
  BoxMesh() {
    const auto& sha = sha_variables;
    const int cells = sha.nx * sha.ny * sha.nz;
    alpha_.allocate(6 * cells);
    area_.allocate(6 * cells);
    for (int k = 2; k <= sha.nk - 1; ++k) {
      for (int j = 2; j <= sha.nj - 1; ++j) {
        for (int i = 2; i <= sha.ni - 1; ++i) {
          const int c = sha.idm(i, j, k);
          const int m = mesh_cell(c);
          // Own faces top, bottom, north, south, east, west.
          const int across[6] = {sha.lt(c), sha.lb(c), sha.ln(c), sha.ls(c), sha.le(c), sha.lw(c)};
          for (int f = 1; f <= 6; ++f) {
            const int n = across[f - 1];
            const int axis = f <= 2 ? 3 : f <= 4 ? 2 : 1;
            const double a = axis == 1   ? sha.dy(c) * sha.dz(c)
                             : axis == 2 ? sha.dx(c) * sha.dz(c)
                                         : sha.dx(c) * sha.dy(c);
            area_(6 * m - 6 + f) = a;
            const bool boundary = sha.lib(sha.id_i(n), sha.id_j(n), sha.id_k(n)) != 1;
            if (boundary) continue;
            const double t_own = half(c, axis, a);
            const double t_nb = half(n, axis, a);
            alpha_(6 * m - 6 + f) = 1.0 / (1.0 / t_own + 1.0 / t_nb);
          }
        }
      }
    }
  }

  int mapping(int cell) const override { return mesh_cell(cell); }
  const Array<double, 1>& alpha_f() const override { return alpha_; }
  const Array<double, 1>& face_area() const override { return area_; }

  bool create_mesh_int(std::string_view, std::string_view, std::string_view, double, Mesh_int&,
                       std::string&) override {
    return false;
  }
  void set_correction_type(std::string_view) override {}
  void set_dim(int&, int&, int&) override {}
  void fill_cell_permeability(const Array<double, 3>&, const Array<double, 3>&,
                              const Array<double, 3>&) override {}
  void compute_mesh_properties_approximation(Array<double, 1>&, Array<double, 1>&,
                                             Array<double, 1>&, Array<double, 1>&,
                                             Array<double, 1>&, Array<double, 3>&,
                                             Array<double, 3>&, Array<double, 3>&,
                                             Array<int, 3>&) override {}

 private:
  static int mesh_cell(int c) {
    const auto& sha = sha_variables;
    return (sha.id_i(c) - 1) + (sha.id_j(c) - 2) * sha.nx + (sha.id_k(c) - 2) * sha.nx * sha.ny;
  }
  // Half-cell transmissibility k A / (d / 2) of cell c along an axis.
  static double half(int c, int axis, double a) {
    const auto& sha = sha_variables;
    const double k = axis == 1 ? sha.kxb(c) : axis == 2 ? sha.kyb(c) : sha.kzb(c);
    const double d = axis == 1 ? sha.dx(c) : axis == 2 ? sha.dy(c) : sha.dz(c);
    return k * a / (0.5 * d);
  }

  Array<double, 1> alpha_;
  Array<double, 1> area_;
};

}  // namespace fimres::bom_case
