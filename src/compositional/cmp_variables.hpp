// State of the compositional model. Holds what the rest of the program reads
// of it so far; the model's own arrays join as the model is built.
#pragma once

#include <string>

#include "common/array.hpp"

namespace fimres {

// Amount (mol/m3 of bulk volume) a component keeps after a Newton update
// that drove it to zero or below.
inline constexpr double cmp_clipped_amount = 1e-20;

// What the kept evaluation of one cell at the iterate found.
struct KeptEvaluation {
  bool kept = false;               // iterate_state holds the state of the cell's properties
  bool skipped_stability = false;  // its flash skipped the stability test
  bool converged = true;           // its flash converged
  int phases = 0;                  // the phases its flash found (cmp_phase_count)
};

struct cmp_variables_t {
  int neqcmp = 0;   // compositional unknowns per block (nnoc + 2)
  int nnoc = 0;     // hydrocarbon components; water is component nnoc + 1
  int n_faces = 6;  // faces per block, columns of the flux rows

  // ---- Current wells and step values -------------------------------------
  Array<double, 1> pwfk;  // (nw) bar, bottom-hole pressure of each current well at level k
  Array<double, 1> twfk;  // (nw) K, bottom-hole temperature of each current well
  double maxmoles = 0.0;  // largest mole-fraction change of the last accepted step

  // ---- Sizing of the compositional state (cmp_dim_variables) --------------
  // Extents: w = nnoc + 1 components (water last), nfp = numfluidphases,
  // nph = n_phases, nf cells (ghost and inactive included), nwells wells of
  // the whole schedule. Phases run oil, gas, water; faces follow idface.
  // Level k is the current Newton iterate, level n the last accepted step,
  // level 0 the initial state.
  int n_dom = 0;                      // set to 1 by the black-oil sizing (pcmp_dim_variables)
  double rr = 0.0;                    // J/(mol K), gas constant 8.314472 (single-precision value)
  double r_un = 0.0;                  // bar m3/(mol K), rr * 1e-5
  double p_sc = 0.0;                  // bar, standard pressure 1.01325 (single-precision value)
  double t_sc = 0.0;                  // K, standard temperature 288.7 (single-precision value)
  Array<double, 3> ltemperature;      // (i,j,k) K, initial temperature; 350 for a black-oil case
  // Initial compositions (initcond section). lzi feeds "PROPARRAY"; zo_initial
  // and zg_initial feed the equilibrium methods ("GRAVCAPEQU_WOG" both,
  // "GRAVCAPEQU_COMPDEPTH" zo_initial as the unit's reference composition);
  // their water column, the last, stays 0: the case gives hydrocarbons only.
  Array<double, 4> lzi;         // (i,j,k,nnoc) initial overall hydrocarbon mole fractions
  Array<double, 2> zo_initial;  // (unit, nnoc + 1) oil-zone (or reference) composition
  Array<double, 2> zg_initial;  // (unit, nnoc + 1) gas-zone composition
  Array<double, 2> phase_mol_den_sc;  // (unit, nph) mol/m3, molar densities at standard conditions
  double l_mol = 0.0;  // liquid (oil) mole fraction of the hydrocarbons in the last flash

  // Pseudo-compositional tables of a black-oil case (pcmp_pvt), (unit, PVT
  // row) at the row pressure vpr(unit, row); rows past a unit's npvt are 0.
  Array<double, 2> v_x_oil;     // OIL fraction of the saturated oil phase
  Array<double, 2> v_y_gas;     // GAS fraction of the saturated gas phase
  Array<double, 2> vz_oilcomp;  // OIL fraction of the liquid whose bubble point this is
  Array<double, 2> vz_gascomp;  // GAS fraction of the vapour whose dew point this is
  Array<double, 2> v_oil_mol_den, v_gas_mol_den, v_wat_mol_den;  // mol/m3, phase molar densities
  Array<double, 2> vzfactoroil, vzfactorgas;  // oil and gas compressibility factors at 350 K
  // b factors 1/Bo and 1/Bg of the rows (vbo and vbg hold Bo and Bg once the
  // tables are built): the flash reads them, with vrs and vrv, linear in
  // pressure between rows as the black-oil equations read the table.
  Array<double, 2> v_oil_b, v_gas_b;

  // A. Primary state. Unknowns of block b, cell c = idv(b): press_phase_k(1, c),
  // then mol_i_k(1..w, c).
  Array<double, 2> mol_i_k, mol_i_n;              // (w, cell) mol/m3 of bulk volume, per component
  Array<double, 2> press_phase_k, press_phase_n;  // (nfp, cell) bar: oil, oil + Pcgo, oil - Pcow
  Array<double, 1> temperature_k, temperature_n;  // (cell) K

  // B. Cell properties, recomputed from the primary state at each level.
  Array<double, 2> saturation_k, saturation_n;        // (nfp, cell)
  Array<double, 2> phase_mol_den_k, phase_mol_den_n;  // (nph, cell) mol/m3
  Array<double, 2> phase_mol_k, phase_mol_n;          // (nph, cell) mol per m3 of bulk volume
  Array<double, 3> mol_frac_k, mol_frac_n;            // (w, nfp, cell) phase compositions
  Array<double, 2> phase_mw_k, phase_mw_n;            // (nfp, cell) phase molecular weights
  Array<double, 2> phase_density_k;                   // (nfp, cell) kg/m3
  Array<double, 2> phase_gradient_k;                  // (nfp, cell) bar/m, density * g * 1e-5
  Array<double, 2> phase_visc_k;                      // (nfp, cell) bar*s
  Array<double, 2> relative_perm_k;                   // (nfp, cell)
  Array<double, 2> phase_mobility_k;                  // (nfp, cell) 1/(bar*s)
  Array<double, 2> fvfinv;        // (nfp, cell) Bo, Bg, Bw of the black-oil tables
  Array<double, 1> sat_pressure;  // (cell) bar, black-oil saturation pressure

  // C. Flash warm-start store (only when saveflashdata); K-value rows are w
  // with includewater, nnoc otherwise.
  Array<double, 2> kvalue1_k, kvalue2_k;  // (w or nnoc, cell) K-values of two phase pairs
  Array<int, 1> numberofphases_k, numberofphases_n;  // (cell) phases found by the last flash
  Array<double, 2> phase_fraction_k;  // (2, cell) phase mole fractions of the last flash

  // C'. The state each cell's properties at the iterate were last evaluated
  // at by this process (cmp_time_k), and what its flash found. A cell whose
  // state has not moved since keeps its properties, and the old level of a
  // step takes them over when it starts from that state. Kept only without
  // the thermal, species and add-on models, whose properties read more than
  // the cell's pressure and amounts.
  Array<double, 2> iterate_state;        // (1 + w, cell) oil pressure (bar), amounts (mol/m3)
  Array<KeptEvaluation, 1> iterate_kept;  // (cell)

  // D. Perforation values per cell (meaningful at perforated cells).
  Array<double, 2> phase_mol_rate_k;        // (nfp, cell) mol/s
  Array<double, 2> phase_vol_rate_sc_k;     // (nfp, cell) m3/s at standard conditions
  Array<double, 2> phase_vol_rate_rc_k;     // (nfp, cell) m3/s at reservoir conditions
  Array<double, 2> phase_molden_perf_k;     // (nfp, cell) mol/m3 of the flowing stream
  Array<double, 2> phase_vol_frac_perf_k;   // (nfp, cell) volume fractions of the injected stream
  Array<double, 3> molar_fractions_perf_k;  // (w, nfp, cell) compositions of the stream
  Array<double, 2> mol_comp_rate_k;         // (w, cell) mol/s per component
  Array<double, 3> mol_perphase_rate_k;     // (w, nfp, cell) mol/s per component and phase
  Array<double, 2> gen_comp_rate_k;         // (w, cell) generation per component (stays 0)

  // E. Face flows and velocities per cell.
  Array<double, 3> ph_vflow_face_k;       // (nfp, face, cell) m3/s
  Array<double, 3> ph_flow_face_k;        // (nfp, face, cell) mol/s
  Array<double, 3> cmp_darcy_velocity_k;  // (nfp, face, cell) m/s, flow / face area
  Array<double, 3> cmp_velocity;          // (nfp, face, cell) m/s, interstitial
  Array<double, 2> mean_velocity;         // (nfp, cell) m/s, interstitial magnitude
  Array<double, 2> darcy_velocity;        // (nfp, cell) m/s, Darcy magnitude

  // G. Totals in place and material balance (sums weighted by vb).
  double pore_volume_0 = 0.0;  // m3, pore volume of the initial state
  Array<double, 1> mol_i_insitu_0, mol_i_insitu_n, mol_i_insitu_k;                    // (w) mol
  Array<double, 1> phase_mol_insitu_0, phase_mol_insitu_n, phase_mol_insitu_k;        // (nfp) mol
  Array<double, 1> phase_vol_insiturc_0, phase_vol_insiturc_n, phase_vol_insiturc_k;  // (nfp) m3
  Array<double, 1> phase_vol_insitusc_0, phase_vol_insitusc_n, phase_vol_insitusc_k;  // (nfp) m3
  Array<double, 1> imb;  // (w) material-balance error of the last step

  // H. Per-well report values (all wells of the schedule).
  Array<double, 1> bhfp;                            // (well) bar, bottom-hole flowing pressure
  Array<double, 1> bhft;                            // (well) K, bottom-hole temperature
  Array<double, 2> cm_well_rate, cm_well_ac;        // (well, w) mol/s, mol
  Array<double, 2> ph_sc_well_rate, ph_sc_well_ac;  // (well, nfp) m3/s, m3 at standard conditions
  Array<double, 2> ph_rc_well_rate, ph_rc_well_ac;  // (well, nfp) m3/s, m3 at reservoir conditions
  Array<double, 3> cmperph_well_rate;               // (well, w, nfp) mol/s per component and phase
  Array<double, 3> stream_comp;                     // (well, w, nfp) produced stream compositions
  Array<double, 2> api;                             // (well, nfp) API gravity
  Array<double, 2> ph_visc_sc;                      // (well, nfp) bar*s at standard conditions
  Array<double, 2> ph_massden_sc;                   // (well, nfp) kg/m3 at standard conditions

  // I. The current flash request.
  Array<double, 1> z_comp;           // (w) overall composition
  Array<double, 2> molar_fractions;  // (w, nfp) phase compositions; re-created by every flash
  Array<double, 1> phase_frac;       // (nfp) phase mole fractions
  Array<double, 1> zj_comp;          // (nfp) phase compressibility factors
  Array<double, 1> phase_molden_sc;  // (nph) mol/m3 at standard conditions of the last flash

  // J. The cell under evaluation.
  Array<double, 1> pressure;                 // (nfp) bar: oil, oil + Pcgo, oil - Pcow
  Array<double, 1> mol_i;                    // (w) mol/m3 of bulk volume
  double temperature = 0.0;                  // K
  Array<double, 1> capillarypressures;       // (nfp - 1) bar: gas-oil, oil-water
  Array<double, 1> saturation;               // (nfp)
  Array<double, 1> phase_mol_den;            // (nph) mol/m3
  Array<double, 1> phase_mol;                // (nph) mol per m3 of bulk volume
  Array<double, 2> mol_frac;                 // (w, nfp)
  Array<double, 1> phase_mw, phase_visc;     // (nfp)
  Array<double, 1> relative_perm, mobility;  // (nfp)
  Array<double, 1> phase_gradient;           // (nfp) bar/m
  Array<double, 1> phase_mol_rate;           // (nfp) mol/s of the cell's perforation
  Array<double, 1> phase_molden_inj;         // (nfp) mol/m3 of the injected stream
  Array<double, 1> molw;                     // (nfp) stream molecular weights of the well head
  Array<double, 1> gen_comp_rate;            // (w) species-reaction generation in the cell

  // K. Faces of the cell under evaluation (towards idface(f)).
  Array<double, 2> ph_grad_face;    // (nfp, face) gravity term
  Array<double, 2> ph_mob_face;     // (nfp, face) upstream mobility
  Array<double, 2> ph_molden_face;  // (nfp, face) upstream molar density
  Array<double, 2> ph_sat_face;     // (nfp, face) upstream saturation
  Array<double, 3> molfrac_face;    // (w, nfp, face) upstream compositions
  Array<double, 3> cm_flow_face;    // (w, nfp, face) component flow carried by each phase
  Array<double, 2> ph_flow_face;    // (nph, face) phase molar flow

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

  // Equation of state and component data (compositional PVT section).
  // Components c = 1..nnoc are the hydrocarbons, w = nnoc + 1 is water.
  std::string eosmodel;    // equation of state: "PENGROBINSON" ("PR" is stored so) or "SRK"
  std::string eosversion;  // text of 20: "1" first Peng-Robinson package, "2" phase equilibria
  int includewater = 0;    // 1: water takes part in the flash (version "2" only)
  int freewater = 0;       // 1: free-water option of the flash (with includewater only)
  Array<std::string, 1> cm_name;  // (w) texts of 14: component names, "Water" last
  Array<double, 2> wc;            // (unit, w) acentric factor
  Array<double, 2> pc;            // (unit, w) bar, critical pressure
  Array<double, 2> tc;            // (unit, w) K, critical temperature
  Array<double, 2> vc;            // (unit, w) critical volume
  Array<double, 2> vc_visc;       // (unit, w) critical volume of the viscosity correlation
  Array<double, 2> mww;           // (unit, nnoc + 2) kg/mol; water at w, mw_rock at nnoc + 2
  Array<double, 2> teb;           // (unit, w) K, normal boiling point (water: 0)
  // (unit, w) ideal-gas heat-capacity coefficients of degree 0..4
  Array<double, 2> cp1, cp2, cp3, cp4, cp5;
  Array<double, 2> s0;            // (unit, w) volume-shift parameter
  Array<double, 2> s1;            // (unit, w) 1/K, temperature coefficient of the volume shift
  Array<double, 2> zra;           // (unit, w) Rackett compressibility factor
  Array<double, 2> parachor;      // (unit, w) parachor (water: 0)
  Array<double, 3> kin;           // (unit, nnoc, nnoc) binary interaction coefficients
  Array<double, 1> waterbip;      // (as given) interaction coefficients of water with component c
  std::string hc_viscositymodel;  // text of 3: hydrocarbon viscosity model, "LBC"
  std::string water_viscositymodel;  // text of 3: water viscosity model, "P" (table) or "PT"
  Array<double, 1> visc_lbc_coefficients = Array<double, 1>(5);  // (5) Lohrenz-Bray-Clark

  // Rock-fluid systems (rockfluid section): one or two per case, each given
  // as tables ("TAB") or Corey parameters ("COREY"); with two, the model
  // blends them by an interpolation variable. Arrays over systems are
  // (unit, system) with system 1..numkrsystems.
  int numkrsystems = 0;                       // systems read: 1 or 2 (0 before the section)
  std::string interpolator_kog;               // text of 5: "IFT", "TEMP" or "NONE", gas-oil blend
  std::string interpolator_kow;               // text of 5: the same for the water-oil blend
  Array<double, 1> krog_interpolation_param;  // (2) gas-oil blend: base value, new value
  Array<double, 1> krow_interpolation_param;  // (2) water-oil blend: base value, new value
  Array<double, 1> interp_exponent;           // (2) blend exponents: gas-oil, water-oil
  Array<std::string, 1> kr_type;              // (system) text of 5: "TAB" or "COREY"
  Array<double, 3> coreyparameters;           // (unit, 10, side) Corey data as read, side 1 gas-oil
  Array<double, 2> corey_sgr_go, corey_sgir_go;   // (unit, system) residual, irreducible gas
  Array<double, 2> corey_sor_go, corey_soir_go;   // (unit, system) residual, irreducible oil
  Array<double, 2> corey_kromax_go;               // (unit, system) oil kr at irreducible gas
  Array<double, 2> corey_krgmax_go;               // (unit, system) gas kr end point
  Array<double, 2> corey_expg_go, corey_expo_go;  // (unit, system) gas and oil Corey exponents
  Array<double, 2> corey_pcgomax_go;              // (unit, system) bar, largest gas-oil Pc
  Array<double, 2> corey_exppc_go;                // (unit, system) gas-oil Pc exponent
  Array<double, 2> corey_swr_wo, corey_swir_wo;   // (unit, system) residual, irreducible water
  Array<double, 2> corey_sor_wo, corey_soir_wo;   // (unit, system) residual, irreducible oil
  Array<double, 2> corey_kromax_wo;               // (unit, system) oil kr at irreducible water
  Array<double, 2> corey_krwmax_wo;               // (unit, system) water kr end point
  Array<double, 2> corey_expw_wo, corey_expo_wo;  // (unit, system) water and oil Corey exponents
  Array<double, 2> corey_pcowmax_wo;              // (unit, system) bar, largest water-oil Pc
  Array<double, 2> corey_exppc_wo;                // (unit, system) water-oil Pc exponent
  Array<double, 2> corey_slr_go, corey_slir_go;   // (unit, system) residual, irreducible liquid
  // Tables of the tabular systems (exist when any system is "TAB"; a Corey
  // system has 0 points). Rows past a unit's count are 0.
  Array<int, 2> rf_points_og, rf_points_ow;  // (unit, system) points of each table
  Array<double, 3> rf_satg_go, rf_krg_og;    // (unit, system, point) Sg, krg
  Array<double, 3> rf_kro_og, rf_pc_og;      // (unit, system, point) krog, Pcgo (bar)
  Array<double, 3> rf_satw_ow, rf_krw_ow;    // (unit, system, point) Sw, krw
  Array<double, 3> rf_kro_ow, rf_pc_ow;      // (unit, system, point) krow, Pcow (bar)

  // Unit factors of the compositional quantities (set by conversion_factors).
  double temperconv = 0.0;  // temperature interval
  double mwconv = 0.0;      // molecular weight
  double crivolconv = 0.0;  // critical volume
  double iftconv = 0.0;     // interfacial tension
};

extern cmp_variables_t cmp_variables;

}  // namespace fimres
