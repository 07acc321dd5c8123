// A small grid sized for the compositional model, as the start-up leaves it:
// every state module the compositional per-iteration code touches is reset,
// the grid is sized (with the compositional or pseudo-compositional state),
// numbered and measured. Values of the fluid, rock-fluid and wells are left
// to each test.
#pragma once

#include <vector>

#include "../grid/grid_case.hpp"
#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/peng_robinson_flash.hpp"
#include "compositional/pseudo_compositional.hpp"
#include "core/sha_variables.hpp"
#include "driver/model_setup.hpp"
#include "flash/flash_variables.hpp"
#include "grid/grid_setup.hpp"
#include "linear/fdjr_type.hpp"
#include "pr_fluid.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres::cmp_grid_case {

inline constexpr double gravity = 9.806634902954102;  // m/s2, the shared constant g
inline constexpr double pi = 3.141592653589793;
inline constexpr double millidarcy = 9.869233e-16;  // m2

struct CmpGrid {
  grid_test::GridSpec grid;
  double dx, dy, dz;  // m (dy in radians on radial grids)
  int nnoc = 2;       // hydrocarbon components ("BOM": the two pseudo-components)
  const char* flowmodel = "CMP";
  bool saveflashdata = false;
  double ri = 0.1, re = 100.0;  // m, inner and outer radius of a radial grid
};

// Resets the state modules, then sizes, numbers and measures the grid and
// sizes the model state, as the main program does. Three fluid phases and the rock.
inline void make_cmp_grid(const CmpGrid& g) {
  grid_test::make_grid(g.grid);  // resets every state module
  grid_test::fill_reader_arrays(g.dx, g.dy, g.dz);
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  sha.flowmodel = fixed_text(g.flowmodel, 20);
  sha.model_form = fixed_text("IST", 20);
  sha.lengconv = 1.0;
  sha.g = gravity;
  sha.pi = pi;
  sha.rock_mol_den = 2650.0 / 0.06;  // mol/m3 of rock
  sha.mw_rock = 0.06;                // kg/mol
  cmp.nnoc = g.nnoc;
  cmp.numfluidphases = 3;
  cmp.numnofluidphases = 1;
  cmp.n_phases = 4;
  cmp.saveflashdata = g.saveflashdata;
  // Molecular weights of the pseudo-components of a black-oil case, kg/mol.
  sha.mw_oil = 0.2;
  sha.mw_gas = 0.02;
  sha.mw_wat = 0.018;
  sha.radialmodel = fixed_text("LOG", 20);
  sha.ri = g.ri;
  sha.re = g.re;
  dim_variables();
  num_mesh();
  mesh_properties();
  size_model_state();
}

// The current wells of a control interval: mode, type and the cells of
// their perforations (one each here).
struct CurrentWell {
  const char* type;  // "PRODUCER" or "INJECTOR"
  const char* mode;  // wsop
  int cell;          // perforated cell
  const char* fluid = "GAS";
  // vsop: a rate target (m3/s) or a "BHFP" pressure (bar). A rate well at a
  // target of 0 is shut, so the default is a rate that flows.
  double target = 1e-4;
};

inline void set_current_wells(const std::vector<CurrentWell>& wells) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int nw = static_cast<int>(wells.size());
  sha.nw = nw;
  for (auto* a : {&sha.typew, &sha.wsop, &sha.injf}) a->allocate(nw);
  for (auto* a : {&sha.rwell, &sha.skin, &sha.vsop}) a->allocate(nw);
  sha.well.allocate(nw);
  sha.nbpw.allocate(nw);
  sha.idbp.allocate(nw, 1);
  sha.idbw.allocate(nw, 1);
  cmp.pwfk.allocate(nw);
  cmp.twfk.allocate(nw);
  for (int w = 1; w <= nw; ++w) {
    const CurrentWell& well = wells[static_cast<std::size_t>(w - 1)];
    sha.typew(w) = fixed_text(well.type, 8);
    sha.wsop(w) = fixed_text(well.mode, 4);
    sha.injf(w) = fixed_text(well.fluid, 3);
    sha.well(w) = w;
    sha.nbpw(w) = 1;
    sha.idbp(w, 1) = well.cell;
    sha.idbw(w, 1) = sha.idr(sha.id_i(well.cell), sha.id_j(well.cell), sha.id_k(well.cell));
    sha.rwell(w) = 0.1;  // m
    sha.vsop(w) = well.target;
  }
}

// Straight-line Corey curves with capillary pressures (Pcgo up to 0.5 bar,
// Pcow up to 2 bar) and a compressible rock, in flow unit 1.
inline void set_rock_fluid() {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  cmp.numkrsystems = 1;
  cmp.kr_type.allocate(1);
  cmp.kr_type(1) = fixed_text("COREY", 5);
  for (auto* a :
       {&cmp.corey_swr_wo,     &cmp.corey_soir_wo,   &cmp.corey_sor_wo,     &cmp.corey_swir_wo,
        &cmp.corey_krwmax_wo,  &cmp.corey_kromax_wo, &cmp.corey_expw_wo,    &cmp.corey_expo_wo,
        &cmp.corey_pcowmax_wo, &cmp.corey_exppc_wo,  &cmp.corey_slr_go,     &cmp.corey_sgir_go,
        &cmp.corey_sgr_go,     &cmp.corey_slir_go,   &cmp.corey_kromax_go,  &cmp.corey_krgmax_go,
        &cmp.corey_expo_go,    &cmp.corey_expg_go,   &cmp.corey_pcgomax_go, &cmp.corey_exppc_go}) {
    a->allocate(1, 1);
  }
  for (auto* a :
       {&cmp.corey_krwmax_wo, &cmp.corey_kromax_wo, &cmp.corey_expw_wo, &cmp.corey_expo_wo,
        &cmp.corey_exppc_wo, &cmp.corey_kromax_go, &cmp.corey_krgmax_go, &cmp.corey_expo_go,
        &cmp.corey_expg_go, &cmp.corey_exppc_go}) {
    (*a)(1, 1) = 1.0;
  }
  cmp.corey_pcowmax_wo(1, 1) = 2.0;  // bar
  cmp.corey_pcgomax_go(1, 1) = 0.5;  // bar

  sha.cp = 1e-5;    // 1/bar
  sha.prp = 100.0;  // bar
}

// Methane and n-butane with water in flow unit 1, on a grid made by
// make_cmp_grid with nnoc = 2: the first Peng-Robinson flash (critical data
// of pr_fluid.hpp), Lohrenz-Bray-Clark viscosities with the readers' default
// coefficients, water from a two-row table, and set_rock_fluid.
inline void set_fluid() {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const pr_fluid::Component components[] = {pr_fluid::methane, pr_fluid::n_butane};
  const double vc_visc[] = {0.0061, 0.004387};  // m3/kg, as in viscosity_test.cpp
  constexpr int n = 2;
  cmp.eosmodel = "PENGROBINSON";
  cmp.eosversion = fixed_text("1", 20);
  for (auto* t : {&cmp.tc, &cmp.pc, &cmp.wc, &cmp.vc, &cmp.vc_visc}) t->allocate(1, n + 1);
  cmp.mww.allocate(1, n + 2);
  cmp.kin.allocate(1, n, n);
  for (int i = 1; i <= n; ++i) {
    const pr_fluid::Component& c = components[i - 1];
    cmp.tc(1, i) = c.tc;
    cmp.pc(1, i) = c.pc;
    cmp.wc(1, i) = c.omega;
    cmp.vc(1, i) = c.vc;
    cmp.mww(1, i) = c.mw;
    cmp.vc_visc(1, i) = vc_visc[i - 1];
  }
  cmp.mww(1, n + 1) = 0.018015;  // water, kg/mol
  cmp.mww(1, n + 2) = sha.mw_rock;
  eos_invariableproperties();

  cmp.hc_viscositymodel = fixed_text("LBC", 3);
  cmp.water_viscositymodel = fixed_text("P", 3);
  const double lbc[] = {0.1023000031709671, 0.023364000022411346, 0.05853300169110298,
                        -0.04075799882411957, 0.009332399815320969};
  for (int k = 1; k <= 5; ++k) cmp.visc_lbc_coefficients(k) = lbc[k - 1];

  // Water: Bw 1.02 at 10 bar to 1.00 at 210 bar, 0.5 to 0.6 cP.
  sha.npvt.allocate(1);
  sha.npvt(1) = 2;
  for (auto* t : {&sha.vpr, &sha.vbw, &sha.vuw, &sha.vuo, &sha.vug}) t->allocate(1, 2);
  sha.vpr(1, 1) = 10.0;
  sha.vpr(1, 2) = 210.0;
  sha.vbw(1, 1) = 1.02;
  sha.vbw(1, 2) = 1.00;
  sha.vuw(1, 1) = 0.5e-8;  // bar*s
  sha.vuw(1, 2) = 0.6e-8;
  sha.dwsc.allocate(1);
  sha.dwsc(1) = 1000.0;  // kg/m3

  set_rock_fluid();
}

// The pseudo-compositional fluid of a black-oil case on a grid made by
// make_cmp_grid with flowmodel "BOM": a four-row condensate table (the one of
// pseudo_compositional_test.cpp, with viscosity columns), its tables built,
// eosmodel "PCMP", and set_rock_fluid.
inline void set_pseudo_fluid() {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  struct Row {
    double p, rs, rv, bo, bg, bw;  // bar, sm3/sm3, sm3/sm3, rm3/sm3
    double uo, ug, uw;             // cP
  };
  const Row rows[] = {{10.0, 0.0, 1e-5, 1.05, 0.1, 1.02, 2.0, 0.012, 0.50},
                      {50.0, 20.0, 5e-5, 1.10, 0.02, 1.015, 1.5, 0.014, 0.52},
                      {100.0, 45.0, 1e-4, 1.20, 0.01, 1.01, 1.2, 0.018, 0.54},
                      {200.0, 100.0, 2e-4, 1.40, 0.005, 1.005, 1.0, 0.025, 0.56}};
  constexpr int n = 4;
  constexpr double cp_in_bar_s = 1e-8;
  sha.npvt.allocate(1);
  sha.npvt(1) = n;
  for (auto* t :
       {&sha.vpr, &sha.vrs, &sha.vrv, &sha.vbo, &sha.vbg, &sha.vbw, &sha.vuo, &sha.vug, &sha.vuw}) {
    t->allocate(1, n);
  }
  for (int r = 1; r <= n; ++r) {
    const Row& row = rows[r - 1];
    sha.vpr(1, r) = row.p;
    sha.vrs(1, r) = row.rs;
    sha.vrv(1, r) = row.rv;
    sha.vbo(1, r) = 1.0 / row.bo;  // as the case reader leaves them
    sha.vbg(1, r) = 1.0 / row.bg;
    sha.vbw(1, r) = 1.0 / row.bw;
    sha.vuo(1, r) = row.uo * cp_in_bar_s;
    sha.vug(1, r) = row.ug * cp_in_bar_s;
    sha.vuw(1, r) = row.uw * cp_in_bar_s;
  }
  for (auto* t : {&sha.dosc, &sha.dgsc, &sha.dwsc}) t->allocate(1);
  sha.dosc(1) = 800.0;  // kg/m3
  sha.dgsc(1) = 0.9;
  sha.dwsc(1) = 1000.0;
  sha.denm = 2650.0;
  pcmp_pvt();
  cmp.eosmodel = "PCMP";
  set_rock_fluid();
}

}  // namespace fimres::cmp_grid_case
