// State of the black-oil model, and the rock and well arrays that every flow
// model shares.
//
// Plain data, one instance for the whole run. Conventions:
// - Internal units: bar, m, s, kg/m3. A b factor is surface volume per
//   reservoir volume (1/B); Rs is surface gas per surface oil, Rv surface oil
//   per surface gas; flows and rates are surface volumes per second.
// - (cell) arrays have nf entries indexed by cell number; a perforation's
//   values sit at the cell it opens (one slot per cell). (well) arrays have
//   nwells entries indexed by well number. (face) arrays have n_faces entries
//   in the order of idface: east, west, north, south, top, bottom.
// - Suffix k: current Newton iterate; suffix n: last accepted time level.
//   Suffixes _e, _w, _n, _s, _t, _b name the faces towards i+1, i-1, j+1,
//   j-1, k+1, k-1.
// - Face flows and well sources are positive into the cell.
//
// Shared with the other flow models: fin, fik, kxk, kyk, kzk, krgk, krogk,
// krwk, krowk, krok, gw, hwk. Exactly one sizing creates them: the
// compositional one (cmp_dim_variables) in every run that does not keep the
// black-oil equations, bom_dim_variables in a run that does. Every other array
// exists only after bom_dim_variables. The scalars exist in every run.
#pragma once

#include "common/array.hpp"

namespace fimres {

struct bom_variables_t {
  // ---- Block state (cell) --------------------------------------------------
  Array<double, 1> pok, pon;  // bar, oil pressure: first unknown of a block
  Array<double, 1> sgk, sgn;  // gas saturation: second unknown
  Array<double, 1> swk, swn;  // water saturation: third unknown
  Array<double, 1> sok, son;  // oil saturation, 1 - sg - sw
  Array<double, 1> pgk, pgn;  // bar, gas pressure, po + Pcgo
  Array<double, 1> pwk, pwn;  // bar, water pressure, po - Pcow
  Array<double, 1> psatk;     // bar, saturation pressure: bubble point of the oil (po where saturated)

  // ---- Block properties (cell) ---------------------------------------------
  Array<double, 1> fik, fin;             // porosity at the level's oil pressure
  Array<double, 1> bok, bgk, bwk;        // b factors: oil at po, gas at pg, water at pw
  Array<double, 1> bon, bgn, bwn;        // the same at level n
  Array<double, 1> rsk, rsn;             // Rs at oil pressure
  Array<double, 1> rsfk;                 // the Rs the flowing oil carries (BomOil::rs_flow)
  Array<double, 1> rvk, rvn;             // Rv at gas pressure
  Array<double, 1> uok, ugk, uwk;        // bar*s, viscosities
  Array<double, 1> dnok, dngk, dnwk;     // kg/m3, reservoir densities
  Array<double, 1> krgk, krogk;          // gas-oil table: krg, kro
  Array<double, 1> krwk, krowk;          // water-oil table: krw, kro
  Array<double, 1> krok;                 // three-phase oil relative permeability
  Array<double, 1> kxk, kyk, kzk;        // m2, absolute permeabilities
  Array<double, 1> hon, hgn, hwn;        // bar, heads: phase pressure - density * gama * g * z
  Array<double, 1> aok, agk, awk;        // accumulation vb/dt * porosity * b * saturation, level k
  Array<double, 1> aon, agn, awn;        // the same at level n
  Array<double, 1> amk, amn;             // rock accumulation vb/dt * (1 - porosity) * denm
  Array<double, 1> velok, velgk, velwk;  // m/s, mean interstitial velocity of each phase
  Array<double, 1> gradp;  // bar, magnitude of the oil-pressure differences across the cell

  // ---- Named-face flows and Darcy velocities (cell) ------------------------
  Array<double, 1> qo_e, qo_w, qo_n, qo_s, qo_t, qo_b;  // oil flow through each face
  Array<double, 1> qg_e, qg_w, qg_n, qg_s, qg_t, qg_b;  // gas flow
  Array<double, 1> qw_e, qw_w, qw_n, qw_s, qw_t, qw_b;  // water flow
  Array<double, 1> vo_e, vo_w, vo_n, vo_s, vo_t, vo_b;  // m/s, oil Darcy velocity
  Array<double, 1> vg_e, vg_w, vg_n, vg_s, vg_t, vg_b;  // m/s, gas Darcy velocity
  Array<double, 1> vw_e, vw_w, vw_n, vw_s, vw_t, vw_b;  // m/s, water Darcy velocity

  // ---- General face flows (cell, face) -------------------------------------
  Array<double, 2> qo_face, qg_face, qw_face;  // flow through face f of the cell

  // ---- Face values of the cell under evaluation (face) ---------------------
  Array<double, 1> bo_face, bg_face, bw_face;     // pore-volume-weighted b factors
  Array<double, 1> rs_face, rv_face;              // Rs of the oil's upstream side,
                                                  // pore-volume-weighted Rv
  Array<double, 1> uo_face, ug_face, uw_face;     // bar*s, pore-volume-weighted viscosities
  Array<double, 1> gmo_face, gmg_face, gmw_face;  // bar/m, gama * g * weighted density
  Array<double, 1> kro_face, krg_face, krw_face;  // upstream relative permeabilities
  Array<double, 1> mo_face, mg_face, mw_face;     // mobilities, kr / viscosity

  // ---- Perforations (cell) -------------------------------------------------
  Array<double, 1> qok, qgk, qwk;  // surface rates of the perforation at level k
  Array<double, 1> injk;           // share of a rate-controlled injector's target
  Array<double, 1> qpo, qpg, qpw;  // well source terms of the cell
  Array<double, 1> gw;             // well index of the perforation
  Array<double, 1> hwk;            // bar, head from the bottom-hole reference to the perforation

  // ---- Wells (well) --------------------------------------------------------
  Array<double, 1> qosc, qgsc, qwsc;  // current surface rates, |sum of perforation rates|
  Array<double, 1> qoac, qgac, qwac;  // cumulative surface volumes

  // ---- Working scalars of the cell under evaluation ------------------------
  double po = 0.0, sg = 0.0, sw = 0.0;     // loaded unknowns
  double so = 0.0;                         // 1 - sg - sw
  double pcgo = 0.0, pcow = 0.0;           // bar, capillary pressures
  double pg = 0.0, pw = 0.0;               // bar, gas and water pressures
  double fi = 0.0;                         // porosity
  double kx = 0.0, ky = 0.0, kz = 0.0;     // m2, permeabilities
  double bo = 0.0, bg = 0.0, bw = 0.0;     // b factors
  double rs = 0.0, rv = 0.0;               // Rs, Rv
  double rsf = 0.0;                        // the Rs the flowing oil carries
  double uo = 0.0, ug = 0.0, uw = 0.0;     // bar*s, viscosities
  double dno = 0.0, dng = 0.0, dnw = 0.0;  // kg/m3, densities
  double krg = 0.0, krog = 0.0;            // gas-oil table
  double krw = 0.0, krow = 0.0;            // water-oil table
  double krowc = 0.0;                      // kro at connate water (first water-oil row)
  double kro = 0.0;                        // three-phase oil relative permeability
  double mo = 0.0, mg = 0.0, mw = 0.0;     // mobilities

  // ---- Working scalars of the named faces of the cell ----------------------
  // g: geometric transmissibility factor; b, u: pore-volume-weighted b factor
  // and viscosity; gm: hydrostatic gradient; kr: upstream relative
  // permeability; m: mobility.
  double g_e = 0.0, g_w = 0.0, g_n = 0.0, g_s = 0.0, g_t = 0.0, g_b = 0.0;
  double bo_e = 0.0, bo_w = 0.0, bo_n = 0.0, bo_s = 0.0, bo_t = 0.0, bo_b = 0.0;
  double bg_e = 0.0, bg_w = 0.0, bg_n = 0.0, bg_s = 0.0, bg_t = 0.0, bg_b = 0.0;
  double bw_e = 0.0, bw_w = 0.0, bw_n = 0.0, bw_s = 0.0, bw_t = 0.0, bw_b = 0.0;
  double uo_e = 0.0, uo_w = 0.0, uo_n = 0.0, uo_s = 0.0, uo_t = 0.0, uo_b = 0.0;
  double ug_e = 0.0, ug_w = 0.0, ug_n = 0.0, ug_s = 0.0, ug_t = 0.0, ug_b = 0.0;
  double uw_e = 0.0, uw_w = 0.0, uw_n = 0.0, uw_s = 0.0, uw_t = 0.0, uw_b = 0.0;
  double gmo_e = 0.0, gmo_w = 0.0, gmo_n = 0.0, gmo_s = 0.0, gmo_t = 0.0, gmo_b = 0.0;
  double gmg_e = 0.0, gmg_w = 0.0, gmg_n = 0.0, gmg_s = 0.0, gmg_t = 0.0, gmg_b = 0.0;
  double gmw_e = 0.0, gmw_w = 0.0, gmw_n = 0.0, gmw_s = 0.0, gmw_t = 0.0, gmw_b = 0.0;
  double kro_e = 0.0, kro_w = 0.0, kro_n = 0.0, kro_s = 0.0, kro_t = 0.0, kro_b = 0.0;
  double krg_e = 0.0, krg_w = 0.0, krg_n = 0.0, krg_s = 0.0, krg_t = 0.0, krg_b = 0.0;
  double krw_e = 0.0, krw_w = 0.0, krw_n = 0.0, krw_s = 0.0, krw_t = 0.0, krw_b = 0.0;
  double mo_e = 0.0, mo_w = 0.0, mo_n = 0.0, mo_s = 0.0, mo_t = 0.0, mo_b = 0.0;
  double mg_e = 0.0, mg_w = 0.0, mg_n = 0.0, mg_s = 0.0, mg_t = 0.0, mg_b = 0.0;
  double mw_e = 0.0, mw_w = 0.0, mw_n = 0.0, mw_s = 0.0, mw_t = 0.0, mw_b = 0.0;

  // ---- Working scalars of wells and perforations ---------------------------
  double pwf = 0.0;                        // bar, bottom-hole (or trial wellbore) pressure
  double gwl = 0.0;                        // well index of the current perforation
  double qwo = 0.0, qwg = 0.0, qww = 0.0;  // rates of the current perforation
  double gmo = 0.0, gmg = 0.0, gmw = 0.0;  // bar/m, gama * g * density of each phase
  double sqo = 0.0, sqg = 0.0, sqw = 0.0;  // sums over the perforations of one well
  double mp1 = 0.0, mp2 = 0.0;             // well-level sums (start-up, target sharing)

  // ---- Step values ---------------------------------------------------------
  double maxpo = 0.0;  // bar, largest |po change| of the last accepted step (every flow model)
  double maxsg = 0.0;  // largest |sg change| of the last accepted step ("BOM")
  double maxsw = 0.0;  // largest |sw change| of the last accepted step ("BOM")
  double ebmo = 0.0, ebmg = 0.0, ebmw = 0.0;  // material-balance errors of the step
  bool repeat_dt = false;  // set by the step checks when the step must be repeated shorter
  // The next evaluation of the iterate builds the wellbore columns of the
  // wells afresh (hwk) from the state it evaluates: set once per time step,
  // so that the heads hold over the step's Newton iterations (both flow
  // routes read hwk).
  bool hold_columns = false;
  // The mode of the evaluation whose state bom_variable_selection loaded
  // last: 'N' the iterate, 'R' a block's perturbed unknowns, 'W' a well's.
  char evaluation_mode = 'N';
  int neqbom = 0;          // black-oil unknowns per block; 0 until bom_dim_variables sets 3
};

extern bom_variables_t bom_variables;

// Free-gas saturation of a gas-saturation unknown. A negative unknown is
// undersaturated oil (the gas its oil lacks, bom_oil.cpp), which holds no
// free gas: the accumulation, the balance and the reported saturations read
// this. A value that is not a number stays one.
inline double bom_free_gas(double sg) {
  return sg < 0.0 ? 0.0 : sg;
}

}  // namespace fimres
