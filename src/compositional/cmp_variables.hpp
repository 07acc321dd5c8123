// State of the compositional model. Holds what the rest of the program reads
// of it so far; the model's own arrays join as the model is built.
#pragma once

#include <string>

#include "common/array.hpp"

namespace fimres {

struct cmp_variables_t {
  int neqcmp = 0;   // compositional unknowns per block (nnoc + 2)
  int nnoc = 0;     // hydrocarbon components; water is component nnoc + 1
  int n_faces = 6;  // faces per block, columns of the flux rows

  // Phases (initialset section): fluid phases first, then the non-fluid ones.
  int numfluidphases = 0;         // fluid phases (oil, gas, water, ...)
  int numnofluidphases = 0;       // non-fluid phases (rock, ...)
  int n_phases = 0;               // numfluidphases + numnofluidphases
  Array<std::string, 1> ph_name;  // (n_phases) texts of 14: phase names, file order

  // Step targets and flash saving (numcont section).
  double maxmol = 0.0;             // target largest change of moles per step
  double errorthreshold = 0.0;     // error threshold of the compositional model
  int countertosaveflashdata = 0;  // Newton iteration from which flash data are saved
  bool saveflashdata = false;      // itmax >= countertosaveflashdata

  // Equation of state and component data (compositional PVT section). Component
  // c = 1..nnoc are the hydrocarbons, w = nnoc + 1 is water; tables are (unit, c).
  std::string eosmodel;          // equation of state: "PENGROBINSON" ("PR" is stored so), "SRK"
  std::string eosversion;        // text of 20: "1" first Peng-Robinson package, "2" phase equilibria
  int includewater = 0;          // 1: water takes part in the flash (version "2" only)
  int freewater = 0;             // 1: free-water option of the flash (with includewater only)
  Array<std::string, 1> cm_name; // (w) texts of 14: component names, "Water" last
  Array<double, 2> wc;           // (unit, w) acentric factor
  Array<double, 2> pc;           // (unit, w) bar, critical pressure
  Array<double, 2> tc;           // (unit, w) K, critical temperature
  Array<double, 2> vc;           // (unit, w) critical volume
  Array<double, 2> vc_visc;      // (unit, w) critical volume of the viscosity correlation
  Array<double, 2> mww;          // (unit, nnoc + 2) kg/mol: water at w, the rock's mw_rock at nnoc + 2
  Array<double, 2> teb;          // (unit, w) K, normal boiling point (water column not given: 0)
  Array<double, 2> cp1, cp2, cp3, cp4, cp5;  // (unit, w) ideal-gas heat-capacity coefficients, degree 0..4
  Array<double, 2> s0;           // (unit, w) volume-shift parameter
  Array<double, 2> s1;           // (unit, w) 1/K, temperature coefficient of the volume shift
  Array<double, 2> zra;          // (unit, w) Rackett compressibility factor
  Array<double, 2> parachor;     // (unit, w) parachor (water column not given: 0)
  Array<double, 3> kin;          // (unit, nnoc, nnoc) binary interaction coefficients
  Array<double, 1> waterbip;     // (as given, at least nnoc with water in the flash) water-component coefficients
  std::string hc_viscositymodel;     // text of 3: hydrocarbon viscosity model, "LBC"
  std::string water_viscositymodel;  // text of 3: water viscosity model, "P" (table) or "PT"
  Array<double, 1> visc_lbc_coefficients = Array<double, 1>(5);  // (5) Lohrenz-Bray-Clark coefficients

  // Rock-fluid systems (rockfluid section): one or two per case, each given
  // as tables ("TAB") or Corey parameters ("COREY"); with two, the model
  // blends them by an interpolation variable. Arrays over systems are
  // (unit, system) with system 1..numkrsystems.
  int numkrsystems = 0;                           // systems read: 1 or 2 (0 before the section)
  std::string interpolator_kog;                   // text of 5: "IFT", "TEMP" or "NONE", gas-oil blend
  std::string interpolator_kow;                   // text of 5: the same for the water-oil blend
  Array<double, 1> krog_interpolation_param;      // (2) gas-oil blend: base value, new value
  Array<double, 1> krow_interpolation_param;      // (2) water-oil blend: base value, new value
  Array<double, 1> interp_exponent;               // (2) blend exponents: gas-oil, water-oil
  Array<std::string, 1> kr_type;                  // (system) text of 5: "TAB" or "COREY"
  Array<double, 3> coreyparameters;               // (unit, 10, side) Corey data as read, side 1 gas-oil
  Array<double, 2> corey_sgr_go, corey_sgir_go;   // (unit, system) residual, irreducible gas
  Array<double, 2> corey_sor_go, corey_soir_go;   // (unit, system) residual, irreducible oil to gas
  Array<double, 2> corey_kromax_go;               // (unit, system) oil kr at irreducible gas
  Array<double, 2> corey_krgmax_go;               // (unit, system) gas kr end point
  Array<double, 2> corey_expg_go, corey_expo_go;  // (unit, system) gas and oil Corey exponents
  Array<double, 2> corey_pcgomax_go;              // (unit, system) bar, largest gas-oil Pc
  Array<double, 2> corey_exppc_go;                // (unit, system) gas-oil Pc exponent
  Array<double, 2> corey_swr_wo, corey_swir_wo;   // (unit, system) residual, irreducible water
  Array<double, 2> corey_sor_wo, corey_soir_wo;   // (unit, system) residual, irreducible oil to water
  Array<double, 2> corey_kromax_wo;               // (unit, system) oil kr at irreducible water
  Array<double, 2> corey_krwmax_wo;               // (unit, system) water kr end point
  Array<double, 2> corey_expw_wo, corey_expo_wo;  // (unit, system) water and oil Corey exponents
  Array<double, 2> corey_pcowmax_wo;              // (unit, system) bar, largest water-oil Pc
  Array<double, 2> corey_exppc_wo;                // (unit, system) water-oil Pc exponent
  Array<double, 2> corey_slr_go, corey_slir_go;   // (unit, system) residual, irreducible liquid
  // Tables of the tabular systems (exist when any system is "TAB"; a Corey
  // system has 0 points). Rows past a unit's count are 0.
  Array<int, 2> rf_points_og, rf_points_ow;       // (unit, system) points of each table
  Array<double, 3> rf_satg_go, rf_krg_og;         // (unit, system, point) Sg, krg
  Array<double, 3> rf_kro_og, rf_pc_og;           // (unit, system, point) krog, Pcgo (bar)
  Array<double, 3> rf_satw_ow, rf_krw_ow;         // (unit, system, point) Sw, krw
  Array<double, 3> rf_kro_ow, rf_pc_ow;           // (unit, system, point) krow, Pcow (bar)

  // Unit factors of the compositional quantities (set by conversion_factors).
  double temperconv = 0.0;  // temperature interval
  double mwconv = 0.0;      // molecular weight
  double crivolconv = 0.0;  // critical volume
  double iftconv = 0.0;     // interfacial tension
};

inline cmp_variables_t cmp_variables;

}  // namespace fimres
