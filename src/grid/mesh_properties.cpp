// Block geometry and rock arrays by mesh kind.
//
// The case readers leave the grid as arrays over grid lines and positions;
// the models work per cell number. Every position (ghosts included) gets its
// sizes, depths and rock values; active blocks get their bulk volume and six
// face areas (east, west, north, south, top, bottom):
// - "CART", "CORE": boxes;
// - "RADIAL" with the "LOG" model: rings whose centre radii grow by a fixed
//   ratio from the well radius ri to the outer radius re, with logarithmic
//   mean radii on the faces between rings;
// - "CORNERPOINT": the mesh's own geometry.
#include <cmath>
#include <vector>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "grid/grid_setup.hpp"

namespace fimres {

namespace {

void copy_per_cell() {
  auto& sha = sha_variables;
  for (int k = 1; k <= sha.nk; ++k) {
    for (int j = 1; j <= sha.nj; ++j) {
      for (int i = 1; i <= sha.ni; ++i) {
        const int c = sha.idm(i, j, k);
        sha.dx(c) = sha.ldx(i);
        sha.dy(c) = sha.ldy(j);
        sha.dz(c) = sha.ldz(k);
        sha.z(c) = sha.lcz(i, j, k);
        sha.zr(c) = sha.lzr(i, j, k);
        sha.kxb(c) = sha.lkx(i, j, k);
        sha.kyb(c) = sha.lky(i, j, k);
        sha.kzb(c) = sha.lkz(i, j, k);
        sha.fib(c) = sha.lfi(i, j, k);
        sha.funit(c) = sha.lunit(i, j, k);
        sha.mol_rock(c) = sha.rock_mol_den * (1.0 - sha.lfi(i, j, k));
      }
    }
  }
}

void box_geometry() {
  auto& sha = sha_variables;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const double dx = sha.dx(c);
    const double dy = sha.dy(c);
    const double dz = sha.dz(c);
    sha.vb(c) = dx * dy * dz;
    sha.area(1, c) = sha.area(2, c) = dy * dz;
    sha.area(3, c) = sha.area(4, c) = dx * dz;
    sha.area(5, c) = sha.area(6, c) = dx * dy;
  }
}

// Rings of the "LOG" model, with m the padded column index: centre radii
// r(m) = r(2) * alpha^(m-2), alpha = (re/ri)^(1/nx), the first one placed so
// that the log-mean radius of the well face is ri. The face between rings m
// and m+1 has the log-mean radius rl(m) and the log-mean squared radius rm(m);
// the last ring ends exactly at re. The readers' centre coordinates and ring
// thicknesses are rewritten from these.
void radial_geometry() {
  auto& sha = sha_variables;
  const int ni = sha.ni;
  const double alpha = std::pow(sha.re / sha.ri, 1.0 / sha.nx);
  const double r2 = sha.ri * alpha * std::log(alpha) / (alpha - 1.0);

  std::vector<double> radius(ni + 2);  // m = 0..ni+1
  for (int m = 0; m <= ni + 1; ++m) radius[m] = r2 * std::pow(alpha, m - 2);
  for (int m = 2; m <= ni - 1; ++m) sha.lcx(m) = radius[m];

  std::vector<double> face_rl(ni + 1);  // m = 0..ni
  std::vector<double> face_rm(ni + 1);
  for (int m = 0; m <= ni; ++m) {
    const double inner = radius[m];
    const double outer = radius[m + 1];
    face_rl[m] = (outer - inner) / std::log(outer / inner);
    face_rm[m] = (outer * outer - inner * inner) / std::log((outer * outer) / (inner * inner));
  }
  face_rm[ni - 1] = sha.re * sha.re;
  for (int m = 2; m <= ni - 1; ++m) sha.ldx(m) = face_rl[m] - face_rl[m - 1];

  for (int k = 1; k <= sha.nk; ++k) {
    for (int j = 1; j <= sha.nj; ++j) {
      for (int i = 1; i <= ni; ++i) {
        const int c = sha.idm(i, j, k);
        sha.r(c) = radius[i];
        sha.rl(c) = face_rl[i];
        sha.rm(c) = face_rm[i];
      }
    }
  }

  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const int w = sha.lw(c);  // inner neighbour; a ghost cell for the first ring
    const double dy = sha.dy(c);
    const double dz = sha.dz(c);
    sha.vb(c) = 0.5 * (sha.rm(c) - sha.rm(w)) * dy * dz;
    sha.area(1, c) = dy * sha.rl(c) * dz;
    sha.area(2, c) = dy * sha.rl(w) * dz;
    sha.area(3, c) = sha.area(4, c) = (sha.rl(c) - sha.rl(w)) * dz;
    sha.area(5, c) = sha.area(6, c) = 0.5 * (sha.rl(c) * sha.rl(c) - sha.rl(w) * sha.rl(w)) * dy;
  }
}

}  // namespace

void mesh_properties() {
  auto& sha = sha_variables;
  copy_per_cell();

  const bool cart = keyword_is(sha.meshtype, "CART") || keyword_is(sha.meshtype, "CORE");
  const bool radial = keyword_is(sha.meshtype, "RADIAL");
  if (cart) {
    box_geometry();
  } else if (radial) {
    // The readers accept only the "LOG" model; any other leaves the ring
    // geometry at zero.
    if (keyword_is(sha.radialmodel, "LOG")) radial_geometry();
  } else if (keyword_is(sha.meshtype, "CORNERPOINT")) {
    // The mesh's spacings (distances between opposite face centroids) and
    // volumes replace the copied sizes; face areas stay with the mesh.
    CornerPointMesh& mesh = nomesh::layer();
    sha.dx.deallocate();
    sha.dy.deallocate();
    sha.dz.deallocate();
    mesh.set_deltas(sha.dx, sha.dy, sha.dz);
    mesh.set_volumes(sha.vb);
  }
}

}  // namespace fimres
