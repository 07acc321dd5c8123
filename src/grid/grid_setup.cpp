// Grid sizing and block numbering.
//
// Three numberings address the padded grid (one ghost layer on every side):
// - the cell number c = i + ni*(j-1) + ni*nj*(k-1) of every position, ghosts
//   included, which indexes every per-cell array (idm);
// - the active number of every active position, in grid order (k outermost,
//   i fastest), which the row stencils use (idr, ifaces);
// - the flow-unit order of the active blocks (idv), unit by unit, which every
//   loop over blocks and every Jacobian row follows.
// The units take consecutive layers from the top, so the last two orders are
// the same list; num_mesh checks that before it relies on it.
#include "grid/grid_setup.hpp"

#include <string>

#include "common/allocate.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "grid/cpmesh/nomesh.hpp"

namespace fimres {

namespace {

bool structured_stencil(const std::string& meshtype) {
  return keyword_is(meshtype, "CART") || keyword_is(meshtype, "CORE") ||
         keyword_is(meshtype, "CORNERPOINT");
}

void allocate_grid_arrays() {
  auto& sha = sha_variables;
  const int ni = sha.ni;
  const int nj = sha.nj;
  const int nk = sha.nk;
  const int nf = sha.nf;
  const int nb = sha.nb;

  allocate_new(sha.idr, "idr", ni, nj, nk);
  allocate_new(sha.idm, "idm", ni, nj, nk);
  allocate_new(sha.idv, "idv", nb);
  allocate_new(sha.le, "le", nf);
  allocate_new(sha.lw, "lw", nf);
  allocate_new(sha.ln, "ln", nf);
  allocate_new(sha.ls, "ls", nf);
  allocate_new(sha.lt, "lt", nf);
  allocate_new(sha.lb, "lb", nf);
  allocate_new(sha.nfaces, "nfaces", nb);
  allocate_new(sha.ifaces, "ifaces", nb, 7);
  allocate_new(sha.idwb, "idwb", nb);
  allocate_new(sha.dx, "dx", nf);
  allocate_new(sha.dy, "dy", nf);
  allocate_new(sha.dz, "dz", nf);
  allocate_new(sha.fib, "fib", nf);
  allocate_new(sha.kxb, "kxb", nf);
  allocate_new(sha.kyb, "kyb", nf);
  allocate_new(sha.kzb, "kzb", nf);
  allocate_new(sha.vb, "vb", nf);
  allocate_new(sha.z, "z", nf);
  allocate_new(sha.zr, "zr", nf);
  allocate_new(sha.r, "r", nf);
  allocate_new(sha.rm, "rm", nf);
  allocate_new(sha.rl, "rl", nf);
  allocate_new(sha.funit, "funit", nf);
  allocate_new(sha.mol_rock, "mol_rock", nf);
  allocate_new(sha.area, "area", 6, nf);
  allocate_new(sha.id_i, "id_i", nf);
  allocate_new(sha.id_j, "id_j", nf);
  allocate_new(sha.id_k, "id_k", nf);
  // The face arrays of the block under evaluation exist from program start
  // (the residual callbacks may run in tests without a grid); zero them here.
  sha.g_face.fill(0.0);
  sha.idface.fill(0);
}

// Every flow unit must take the layers right below the previous unit's, from
// the first interior layer to the last. The case readers enforce this; a
// numbering built on anything else would write past idv and give rows whose
// stencils belong to other blocks.
void check_flow_unit_layers() {
  const auto& sha = sha_variables;
  int next = 2;  // first interior layer
  for (int u = 1; u <= sha.nfunit; ++u) {
    const int first = sha.funit_krange(u, 1);
    const int last = sha.funit_krange(u, 2);
    if (first != next || last < first || last > sha.nk - 1) {
      stop_run(exit_case_error, "Flow unit " + std::to_string(u) + " takes layers " +
                                    std::to_string(first) + " to " + std::to_string(last) +
                                    ": flow units must take consecutive layers from layer " +
                                    std::to_string(next) + ", ascending and without overlap");
    }
    next = last + 1;
  }
  if (next != sha.nk) {
    stop_run(exit_case_error, "Flow units leave layers " + std::to_string(next) + " to " +
                                  std::to_string(sha.nk - 1) + " without a unit");
  }
}

// Row stencil of the active block at (i, j, k): the block itself, then each
// active neighbour east, west, north, south, top, bottom, listed once (a
// radial ring of two sectors has the same block north and south). Ghost and
// inactive neighbours have active number 0 and are left out.
void build_stencil(int i, int j, int k, bool radial) {
  auto& sha = sha_variables;
  const int b = sha.idr(i, j, k);
  int north = j + 1;
  int south = j - 1;
  if (radial && sha.nj > 3) {  // the sectors close into a ring
    if (j == 2) south = sha.nj - 1;
    if (j == sha.nj - 1) north = 2;
  }
  const int candidates[6] = {sha.idr(i + 1, j, k), sha.idr(i - 1, j, k), sha.idr(i, north, k),
                             sha.idr(i, south, k), sha.idr(i, j, k + 1), sha.idr(i, j, k - 1)};
  int n = 1;
  sha.ifaces(b, 1) = b;
  for (const int a : candidates) {
    if (a == 0) continue;
    bool listed = false;
    for (int m = 1; m <= n; ++m) listed = listed || sha.ifaces(b, m) == a;
    if (!listed) sha.ifaces(b, ++n) = a;
  }
  sha.nfaces(b) = n;
}

}  // namespace

void dim_variables() {
  allocate_grid_arrays();
}

void num_mesh() {
  auto& sha = sha_variables;
  const int ni = sha.ni;
  const int nj = sha.nj;
  const int nk = sha.nk;
  const bool radial = keyword_is(sha.meshtype, "RADIAL");
  const bool numbered_kind = structured_stencil(sha.meshtype) || radial;

  // Active numbers in grid order.
  int n = 0;
  for (int k = 2; k <= nk - 1; ++k) {
    for (int j = 2; j <= nj - 1; ++j) {
      for (int i = 2; i <= ni - 1; ++i) {
        if (sha.lib(i, j, k) == 1) sha.idr(i, j, k) = ++n;
      }
    }
  }
  if (n != sha.nb) {
    stop_run(exit_case_error, "The grid has " + std::to_string(n) + " active blocks where " +
                                  std::to_string(sha.nb) + " were counted when it was read");
  }

  // Row stencils, by activity for every kind of grid.
  if (numbered_kind) {
    for (int k = 2; k <= nk - 1; ++k) {
      for (int j = 2; j <= nj - 1; ++j) {
        for (int i = 2; i <= ni - 1; ++i) {
          if (sha.idr(i, j, k) != 0) build_stencil(i, j, k, radial);
        }
      }
    }
  }

  // Cell numbers of every position, ghosts included.
  n = 0;
  for (int k = 1; k <= nk; ++k) {
    for (int j = 1; j <= nj; ++j) {
      for (int i = 1; i <= ni; ++i) {
        ++n;
        sha.id_i(n) = i;
        sha.id_j(n) = j;
        sha.id_k(n) = k;
        sha.idm(i, j, k) = n;
      }
    }
  }

  // Flow-unit order. A unit starts at its first active block, whichever of
  // its layers holds it; a unit without an active block keeps 0.
  check_flow_unit_layers();
  allocate_new(sha.funit_fbi, "funit_fbi", sha.nfunit);
  n = 0;
  for (int u = 1; u <= sha.nfunit; ++u) {
    for (int k = sha.funit_krange(u, 1); k <= sha.funit_krange(u, 2); ++k) {
      for (int j = 2; j <= nj - 1; ++j) {
        for (int i = 2; i <= ni - 1; ++i) {
          if (sha.lib(i, j, k) != 1) continue;
          sha.idv(++n) = sha.idm(i, j, k);
          if (sha.funit_fbi(u) == 0) sha.funit_fbi(u) = n;
        }
      }
    }
  }

  // Cell neighbour lists of every interior cell, active or not; a cell next to
  // the boundary points at the ghost cell beyond it. Radial sectors close
  // into a ring when there is more than one.
  for (auto* list : {&sha.le, &sha.lw, &sha.ln, &sha.ls, &sha.lt, &sha.lb}) list->fill(0);
  if (numbered_kind) {
    for (int k = 2; k <= nk - 1; ++k) {
      for (int j = 2; j <= nj - 1; ++j) {
        for (int i = 2; i <= ni - 1; ++i) {
          const int c = sha.idm(i, j, k);
          sha.le(c) = sha.idm(i + 1, j, k);
          sha.lw(c) = sha.idm(i - 1, j, k);
          sha.ln(c) = sha.idm(i, j + 1, k);
          sha.ls(c) = sha.idm(i, j - 1, k);
          sha.lt(c) = sha.idm(i, j, k + 1);
          sha.lb(c) = sha.idm(i, j, k - 1);
          if (radial && nj > 3) {
            if (j == 2) sha.ls(c) = sha.idm(i, nj - 1, k);
            if (j == nj - 1) sha.ln(c) = sha.idm(i, 2, k);
          }
        }
      }
    }
  }

  if (keyword_is(sha.meshtype, "CORNERPOINT")) {
    nomesh::layer().init_mapping(sha.idv);
  }

  sha.dmesh = 0;
  if (sha.nx > 1) ++sha.dmesh;
  if (sha.ny > 1) ++sha.dmesh;
  if (sha.nz > 1) ++sha.dmesh;
}

}  // namespace fimres
