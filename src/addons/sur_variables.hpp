// State of the surfactant model: a surfactant carried in the oil, gas and
// water phases of the black-oil model and adsorbed on the rock.
//
// Conventions:
// - Phase concentrations are amounts of surfactant per standard (surface)
//   volume of the phase: times the phase's b factor, saturation, porosity
//   and bulk volume they give the amount the phase holds in a block. The
//   adsorbed concentration is an amount per kg of rock: times (1 - porosity),
//   the rock density denm and the bulk volume it gives the adsorbed amount.
//   Rates are amounts per second.
// - (cell) arrays have nf entries indexed by cell number and hold meaningful
//   values at active blocks only; (well) arrays nwells entries by well
//   number; (current well) arrays nw entries by the well's position in the
//   running control interval; (record) arrays nwsop entries by well-schedule
//   record.
// - Suffix k: current Newton iterate; suffix n: last accepted time level.
// - Each active block carries four unknowns after the black-oil ones, in the
//   order oil-phase, gas-phase, water-phase and adsorbed concentration.
#pragma once

#include <string>

#include "common/array.hpp"

namespace fimres {

struct sur_variables_t {
  // ---- Sizes ---------------------------------------------------------------
  int neqsur = 0;    // unknowns per block: 4 once sized
  int nxs = 0;       // rows of the kinetics table
  int surnoutr = 0;  // number of reservoir output names
  int surnoutw = 0;  // number of well output names

  // ---- Block state (cell) --------------------------------------------------
  Array<double, 1> xsok, xson;  // concentration in the oil phase
  Array<double, 1> xsgk, xsgn;  // concentration in the gas phase
  Array<double, 1> xswk, xswn;  // concentration in the water phase
  Array<double, 1> xsmk, xsmn;  // adsorbed concentration on the rock
  // Fraction 0..1 blending the two water-oil table sets in kow_int: 0 the
  // first set, 1 the second.
  Array<double, 1> fxn;
  // Exchange rates at level k: gas to oil, gas to water, oil to rock, water
  // to rock (amount/s); read by the material balance.
  Array<double, 1> dsg_ok, dsg_wk, dso_mk, dsw_mk;
  // Surfactant rate of the perforation in the cell, by phase (amount/s,
  // negative for production like the black-oil perforation rates).
  Array<double, 1> qsok, qsgk, qswk;
  Array<double, 1> emulthresxrc;  // emulsion threshold at reservoir conditions
  Array<double, 1> ppmgastim;     // surfactant in the fluids per pore volume

  // ---- Wells (well) --------------------------------------------------------
  Array<double, 1> qso, qsg, qsw;        // amount/s, |sum of the perforation rates|
  Array<double, 1> qsoac, qsgac, qswac;  // cumulative amounts

  // ---- Well schedule (record) and current wells (current well) -------------
  Array<double, 1> vvlxs;           // surfactant value of each record (injected concentration)
  Array<double, 1> vvlxs1, vvlxs2;  // value at the start and at the end of its interval
  Array<double, 1> vlxs1, vlxs2;    // (current well) vvlxs1, vvlxs2 of the interval's records
  Array<double, 1> vlxs;            // (current well) injected value at the current time

  // ---- Radial grids (j, k) -------------------------------------------------
  Array<double, 2> radef;  // m, treatment radius of sector j, layer k
  Array<double, 2> radem;  // m, emulsion radius of sector j, layer k

  // ---- Input ---------------------------------------------------------------
  Array<double, 1> vxs;     // (row) concentration in the liquid phase
  Array<double, 1> vxsme;   // (row) equilibrium adsorbed concentration at vxs
  Array<double, 1> vks;     // (row) 1/s, adsorption rate constant at vxs
  double spegravmic = 0.0;  // specific gravity of the surfactant (density 1000 * spegravmic kg/m3)
  double soptx = 0.0;       // optimum concentration defining the treatment radius
  double emulthresxsc = 0.0;         // emulsion threshold at surface conditions
  Array<std::string, 1> suroutres;   // (surnoutr) texts of 10: reservoir output names
  Array<std::string, 1> suroutwell;  // (surnoutw) texts of 10: well output names

  // ---- Working values of the block under evaluation ------------------------
  double xso = 0.0, xsg = 0.0, xsw = 0.0, xsm = 0.0;  // the block's four unknowns
  // Upstream concentrations at the east, west, north, south, top and bottom faces.
  double xso_e = 0.0, xso_w = 0.0, xso_n = 0.0, xso_s = 0.0, xso_t = 0.0, xso_b = 0.0;
  double xsg_e = 0.0, xsg_w = 0.0, xsg_n = 0.0, xsg_s = 0.0, xsg_t = 0.0, xsg_b = 0.0;
  double xsw_e = 0.0, xsw_w = 0.0, xsw_n = 0.0, xsw_s = 0.0, xsw_t = 0.0, xsw_b = 0.0;
  // Exchange rates of the block: gas to oil, gas to water, oil to rock, water to rock.
  double dsg_o = 0.0, dsg_w = 0.0, dso_m = 0.0, dsw_m = 0.0;
  double xsme = 0.0, ks = 0.0;  // last kinetics-table values looked up

  // ---- Results -------------------------------------------------------------
  double ebmso = 0.0, ebmsg = 0.0, ebmsw = 0.0;  // material-balance errors of the last step
  double sqso = 0.0, sqsg = 0.0, sqsw = 0.0;  // signed perforation sums of the last well totalled
};

extern sur_variables_t sur_variables;

}  // namespace fimres
