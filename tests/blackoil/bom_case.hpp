// A small black-oil state as a run resumed in the black-oil equations holds
// it: the grid sized, numbered and measured, the black-oil state sized, one
// flow unit of PVT and rock-fluid tables, and helpers to set the current
// iterate and the current wells. The values are chosen per test.
#pragma once

#include <string>
#include <vector>

#include "../grid/grid_case.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/model_setup.hpp"
#include "driver/residual_callbacks.hpp"
#include "grid/grid_setup.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres::bom_case {

inline constexpr double gravity = 9.806634902954102;  // m/s2, the shared constant g
inline constexpr double gama = 1e-5;                  // bar per Pa
inline constexpr double pi = 3.141592653589793;

struct Grid {
  const char* meshtype = "CART";
  int nx = 1, ny = 1, nz = 1;
  double dx = 10.0, dy = 10.0, dz = 5.0;  // m (dy in radians on radial grids)
  double ri = 0.1, re = 100.0;            // m, radii of a radial grid
  std::vector<grid_test::Position> inactive = {};
  int nwells = 6;  // extent of the per-well arrays
};

// Resets every state module and builds the grid and the black-oil state.
// Reader values of grid_case: depth 1000 + dz (k - 1.5) m, porosity 0.25,
// kx = 1e-13 i, ky = 2e-13 j, kz = 3e-14 k m2 (padded indices).
inline void make_grid(const Grid& g, int neq = 3) {
  grid_test::make_grid({g.meshtype, g.nx, g.ny, g.nz, g.inactive, {}});
  grid_test::fill_reader_arrays(g.dx, g.dy, g.dz);
  auto& sha = sha_variables;
  sha.flowmodel = fixed_text("BOM", 20);
  sha.restart = fixed_text("YES", 20);
  sha.lengconv = 1.0;
  sha.g = gravity;
  sha.gama = gama;
  sha.pi = pi;
  sha.radialmodel = fixed_text("LOG", 20);
  sha.ri = g.ri;
  sha.re = g.re;
  sha.dmesh = (g.nx > 1) + (g.ny > 1) + (g.nz > 1);
  sha.nwells = g.nwells;
  dim_variables();
  num_mesh();
  mesh_properties();
  size_model_state(BlackOilSizing::black_oil_equations);
  sha.neq = neq;
  sha.dt = 86400.0;  // s
}

// One row of a table per entry.
using Column = std::vector<double>;

inline void set_column(Array<double, 2>& table, const Column& rows) {
  table.allocate(1, static_cast<int>(rows.size()));
  for (int r = 1; r <= static_cast<int>(rows.size()); ++r) table(1, r) = rows[r - 1];
}

// PVT of flow unit 1 against pressure (bar). Every volume-factor column
// holds b factors (surface per reservoir volume), as the black-oil case
// readers store them, the water column included; viscosities in bar*s.
struct Pvt {
  Column p = {100.0, 200.0, 300.0, 400.0};
  Column bo = {1 / 1.10, 1 / 1.15, 1 / 1.20, 1 / 1.22};
  Column bg = {80.0, 150.0, 210.0, 250.0};
  Column bw = {1 / 1.030, 1 / 1.025, 1 / 1.020, 1 / 1.015};
  Column rs = {40.0, 80.0, 110.0, 130.0};
  Column rv = {1e-5, 2e-5, 4e-5, 5e-5};
  Column uo = {2.0e-8, 1.8e-8, 1.6e-8, 1.5e-8};
  Column ug = {1.5e-10, 1.8e-10, 2.1e-10, 2.4e-10};
  Column uw = {5.0e-9, 5.1e-9, 5.2e-9, 5.3e-9};
};

// Rock-fluid tables of flow unit 1.
struct RockFluid {
  Column sg = {0.0, 0.1, 0.3, 0.6};
  Column krg = {0.0, 0.05, 0.3, 0.7};
  Column krog = {0.8, 0.6, 0.25, 0.0};
  Column pcgo = {0.0, 0.05, 0.15, 0.3};  // bar
  Column sw = {0.2, 0.4, 0.6, 0.8};
  Column krw = {0.0, 0.1, 0.3, 0.6};
  Column krow = {0.8, 0.4, 0.1, 0.0};
  Column pcow = {1.5, 0.8, 0.4, 0.1};  // bar
};

// One flow unit with these tables, standard densities and rock data.
inline void set_tables(const Pvt& pvt = {}, const RockFluid& rf = {}) {
  auto& sha = sha_variables;
  sha.nfunit = 1;
  sha.npvt.allocate(1);
  sha.npvt(1) = static_cast<int>(pvt.p.size());
  set_column(sha.vpr, pvt.p);
  set_column(sha.vbo, pvt.bo);
  set_column(sha.vbg, pvt.bg);
  set_column(sha.vbw, pvt.bw);
  set_column(sha.vrs, pvt.rs);
  set_column(sha.vrv, pvt.rv);
  set_column(sha.vuo, pvt.uo);
  set_column(sha.vug, pvt.ug);
  set_column(sha.vuw, pvt.uw);
  sha.nkrgo1.allocate(1);
  sha.nkrgo1(1) = static_cast<int>(rf.sg.size());
  sha.nkrwo1.allocate(1);
  sha.nkrwo1(1) = static_cast<int>(rf.sw.size());
  set_column(sha.vsg1, rf.sg);
  set_column(sha.vkrg1, rf.krg);
  set_column(sha.vkrog1, rf.krog);
  set_column(sha.vpcgo1, rf.pcgo);
  set_column(sha.vsw1, rf.sw);
  set_column(sha.vkrw1, rf.krw);
  set_column(sha.vkrow1, rf.krow);
  set_column(sha.vpcow1, rf.pcow);
  for (auto* d : {&sha.dosc, &sha.dgsc, &sha.dwsc}) d->allocate(1);
  sha.dosc(1) = 850.0;  // kg/m3
  sha.dgsc(1) = 0.9;
  sha.dwsc(1) = 1020.0;
  sha.cp = 5e-5;      // 1/bar
  sha.prp = 200.0;    // bar
  sha.denm = 2650.0;  // kg/m3
}

// The same state at level k and level n in every active block.
inline void set_state(double po, double sg, double sw) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    bom.pok(c) = bom.pon(c) = po;
    bom.sgk(c) = bom.sgn(c) = sg;
    bom.swk(c) = bom.swn(c) = sw;
  }
}

// Cell number of padded position (i, j, k).
inline int cell(int i, int j, int k) {
  return sha_variables.idm(i, j, k);
}

// A current well of the control interval.
struct Well {
  const char* type;   // "PRODUCER" or "INJECTOR"
  const char* mode;   // wsop
  const char* fluid;  // injf
  double value;       // vsop: bar or m3/s
  std::vector<int> cells;
  double rw = 0.1;  // m
  double skin = 0.0;
  int number = 0;  // schedule well number; 0: the well's position
};

// Installs the wells as the driver's well set-up leaves them: the current
// well arrays, pwfk, and the well part of the main Jacobian when it exists.
inline void set_wells(const std::vector<Well>& wells) {
  auto& sha = sha_variables;
  const int nw = static_cast<int>(wells.size());
  int mp = 1;
  for (const auto& w : wells) mp = std::max(mp, static_cast<int>(w.cells.size()));
  sha.nw = nw;
  sha.well.allocate(nw);
  sha.typew.allocate(nw);
  sha.wsop.allocate(nw);
  sha.injf.allocate(nw);
  sha.vsop.allocate(nw);
  sha.nbpw.allocate(nw);
  sha.rwell.allocate(nw);
  sha.skin.allocate(nw);
  sha.idbp.allocate(nw, mp);
  sha.idbw.allocate(nw, mp);
  sha.idwb.allocate(sha.nb);
  cmp_variables.pwfk.allocate(nw);
  for (int w = 1; w <= nw; ++w) {
    const auto& d = wells[w - 1];
    sha.well(w) = d.number != 0 ? d.number : w;
    sha.typew(w) = fixed_text(d.type, 8);
    sha.wsop(w) = fixed_text(d.mode, 4);
    sha.injf(w) = fixed_text(d.fluid, 3);
    sha.vsop(w) = d.value;
    sha.nbpw(w) = static_cast<int>(d.cells.size());
    sha.rwell(w) = d.rw;
    sha.skin(w) = d.skin;
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = d.cells[j - 1];
      sha.idbp(w, j) = c;
      sha.idbw(w, j) = sha.idr(sha.id_i(c), sha.id_j(c), sha.id_k(c));
      sha.idwb(sha.idbw(w, j)) = w;
    }
  }
  if (fdjr_type::state.mymain.ifirst.allocated()) {
    fdjr_type::fdjr_well(nw, sha.typew, sha.wsop, sha.nbpw, sha.idbw);
  }
}

// The main Jacobian of the grid (rank 0 set-up of the run).
inline void init_jacobian() {
  const auto& sha = sha_variables;
  fdjr_type::fdjr_init(sha.neq, sha.idv, sha.le, sha.lw, sha.ln, sha.ls, sha.lt, sha.lb,
                       sha.flowmodel);
}

// The terms of one block evaluation: flux (neq by 6 faces, column-major),
// source and accumulation, as the assembly receives them.
struct BlockTerms {
  int neq = 3;
  std::vector<double> flux, src, acc;
  double face(int e, int f) const { return flux[(e - 1) + (f - 1) * neq]; }
  // Row e of the block: sum of the face fluxes + source - accumulation.
  double row(int e) const {
    double r = 0.0;
    for (int f = 1; f <= 6; ++f) r += face(e, f);
    return r + src[e - 1] - acc[e - 1];
  }
};

// Evaluates cell c through the driver's residual callback, as the assembly
// does: mode 'N' at the current iterate, 'R' with the block unknowns x. The
// well is the one perforating the block.
inline BlockTerms evaluate(int c, char mode = 'N', std::vector<double> x = {}) {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  BlockTerms t;
  t.neq = sha.neq;
  t.flux.assign(6 * t.neq, 0.0);
  t.src.assign(t.neq, 0.0);
  t.acc.assign(t.neq, 0.0);
  if (x.empty()) x = {bom.pok(c), bom.sgk(c), bom.swk(c)};
  x.resize(t.neq, 0.0);
  const int b = sha.idr(sha.id_i(c), sha.id_j(c), sha.id_k(c));
  const int iw = sha.idwb.allocated() ? sha.idwb(b) : 0;
  fcnr(1, t.neq, mode, c, iw, x, t.flux, t.src, t.acc);
  return t;
}

}  // namespace fimres::bom_case
