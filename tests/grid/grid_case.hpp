// A small grid written straight into the reader arrays, as the case readers
// would leave it, with every state module the grid set-up touches reset.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "addons/com_variables.hpp"
#include "species/spc_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres::grid_test {

using Position = std::array<int, 3>;     // padded (i, j, k)
using LayerRange = std::pair<int, int>;  // first and last padded layer of a flow unit

struct GridSpec {
  std::string meshtype;
  int nx, ny, nz;
  std::vector<Position> inactive;  // interior positions with lib = 0
  std::vector<LayerRange> units;   // empty: one unit over every layer
};

inline void reset_state() {
  test_support::reset_all_state();
}

// Sizes, active flags and flow-unit ranges; no flow model, so the sizing
// touches the grid arrays only.
inline void make_grid(const GridSpec& g) {
  reset_state();
  auto& sha = sha_variables;
  sha.meshtype = fixed_text(g.meshtype, 20);
  sha.nx = g.nx;
  sha.ny = g.ny;
  sha.nz = g.nz;
  sha.ni = g.nx + 2;
  sha.nj = g.ny + 2;
  sha.nk = g.nz + 2;
  sha.nf = sha.ni * sha.nj * sha.nk;
  sha.lib.allocate(sha.ni, sha.nj, sha.nk);
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) sha.lib(i, j, k) = 1;
    }
  }
  for (const auto& [i, j, k] : g.inactive) sha.lib(i, j, k) = 0;
  sha.nb = 0;
  for (const int flag : sha.lib) sha.nb += flag;

  const std::vector<LayerRange> units =
      g.units.empty() ? std::vector<LayerRange>{{2, sha.nk - 1}} : g.units;
  sha.nfunit = static_cast<int>(units.size());
  sha.funit_krange.allocate(sha.nfunit, 2);
  for (int u = 1; u <= sha.nfunit; ++u) {
    sha.funit_krange(u, 1) = units[u - 1].first;
    sha.funit_krange(u, 2) = units[u - 1].second;
  }
}

// Uniform grid lines, depths, rock values and flow units for the geometry.
inline void fill_reader_arrays(double dx, double dy, double dz) {
  auto& sha = sha_variables;
  sha.ldx.allocate(sha.ni);
  sha.ldy.allocate(sha.nj);
  sha.ldz.allocate(sha.nk);
  sha.lcx.allocate(sha.ni);
  sha.ldx.fill(dx);
  sha.ldy.fill(dy);
  sha.ldz.fill(dz);
  for (auto* a : {&sha.lcz, &sha.lzr, &sha.lkx, &sha.lky, &sha.lkz, &sha.lfi}) {
    a->allocate(sha.ni, sha.nj, sha.nk);
  }
  sha.lunit.allocate(sha.ni, sha.nj, sha.nk);
  for (int k = 1; k <= sha.nk; ++k) {
    for (int j = 1; j <= sha.nj; ++j) {
      for (int i = 1; i <= sha.ni; ++i) {
        sha.lcz(i, j, k) = 1000.0 + dz * (k - 1.5);  // m
        sha.lzr(i, j, k) = 1000.0;                   // m
        sha.lkx(i, j, k) = 1e-13 * i;                // m2
        sha.lky(i, j, k) = 2e-13 * j;                // m2
        sha.lkz(i, j, k) = 3e-14 * k;                // m2
        sha.lfi(i, j, k) = 0.25;
        sha.lunit(i, j, k) = 1;
      }
    }
  }
}

}  // namespace fimres::grid_test
