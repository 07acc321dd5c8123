// Shared state of the whole simulator: run switches,
// clock and step counters, numerical controls and tolerance records,
// convergence values, unit factors, grid sizes, numbering and neighbour
// lists, per-cell grid and rock arrays, black-oil fluid tables, rock-fluid
// tables of the first system, initial-condition data, the well schedule with
// its base-case twins, the wells of the running control interval and the
// working indices shared by the residual code of every model.
//
// Plain data, no operations. Conventions:
// - Texts are blank-padded fixed-width fields compared ignoring trailing
//   blanks (keyword_is); 20 characters unless the comment gives another
//   width, which writers keep with fixed_text(value, N).
// - Units are the internal ones (m, m2, bar, bar*s, s, m3, kg/m3, K); the
//   readers convert on reading with the unit factors.
// - Arrays are indexed from 1. (i,j,k) arrays span the index space with its
//   ghost layer, i = 1..ni, j = 1..nj, k = 1..nk; (cell) arrays have nf
//   entries indexed by cell number c = i + ni*(j-1) + ni*nj*(k-1); (block)
//   arrays nb entries by active block number; (unit) arrays nfunit entries;
//   (unit, row) tables hold unit u's table in rows 1..n(u).
// - Program start: numbers 0, texts empty, allocatable arrays absent,
//   simulation_output four blanks. Every process holds the same values
//   (each reads the case and runs the same steps), mpiprocess aside.
#pragma once

#include <cstdint>
#include <string>

#include "common/array.hpp"
#include "core/convergence_measures.hpp"

namespace fimres {

struct sha_variables_t {
  // ---- Run switches and result lists --------------------------------------
  std::string flowmodel;     // flow model: "BOM" black oil, "CMP" compositional
  std::string simulation;    // run mode: "BASECASE", "HISTORYMATCHING", other = single run
  std::string workunits;     // work unit system: "FIELD", "SI", "LAB" or "LABUN"
  std::string consoleprint;  // "YES": progress lines, banners and warnings on the console
  std::string restart;       // "YES": initial state from the restart file; "NOT": computed
  std::string matprint;      // "YES": every assembled Jacobian written to text files
  std::string model_form;    // thermal formulation: "IST" isothermal, "ISTH" or "ISH"
  std::string meshtype;      // grid kind: "CART", "CORE", "RADIAL" or "CORNERPOINT"
  std::string radialmodel;   // radial spacing of a "RADIAL" grid: "LOG" or "MODIFIED"
  std::string initcond;      // initial-condition method ("GRAVCAPEQU", "PROPARRAY", ...)
  std::string model;         // text of 5: rock-fluid table kind read last ("TAB", "COREY", "LET")
  std::string typetol;       // name of the measure reported as `error`; empty = "DXTOL"
  std::string simulation_output = "    ";  // text of 4: result file name suffix ("" or "Base")
  std::string string;                      // keyword buffer of the text readers
  int noutr = 0;                           // number of reservoir result names in voutres
  Array<std::string, 1> voutres;           // (noutr) texts of 10: reservoir result names
  int noutw = 0;                           // number of well result names in voutwell
  Array<std::string, 1> voutwell;          // (noutw) texts of 10: well result names

  // ---- Process and files --------------------------------------------------
  int mpiprocess = 0;      // rank of this process; 0 writes the result files and the console
  int ierr = 0;            // error-code out-argument of MPI/PETSc calls (not tested)
  int un = 0;              // unit number of the file being read or written
  int unlog = 0;           // unit of the Solver log (1001)
  int uncon = 0;           // unit of the configuration result file (1002)
  int untol = 0;           // unit of the Tolerances log (1004)
  bool lstatfile = false;  // result of the last existence test of an input file

  // ---- Clock and step data ------------------------------------------------
  double time = 0.0;        // s, simulated time at the start of the current step
  double dt = 0.0;          // s, length of the current time step
  double dtf = 0.0;         // s, time left to the next report time timp(cimp)
  double tend = 0.0;        // s, end of the current control interval
  int cd = 0;               // current control interval, 1..ntime
  int cimp = 0;             // index in timp of the next report time
  int it = 0;               // time-step counter of the run (never reset)
  int iter = 0;             // Newton iteration counter of the current step
  int cuts = 0;             // step cuts made in the current step
  int numimp = 0;           // values already read/written in the current restart or result record
  double time_begin = 0.0;  // s, processor time when the case reader started
  double time_end = 0.0;    // s, processor time at the end of the run
  double excution_time = 0.0;               // s, time_end - time_begin
  Array<int, 1> vfecha = Array<int, 1>(8);  // (8) system clock: year, month, day, minutes
                                            // from UTC, hour, minute, second, millisecond
  int yr = 0;                               // year (vfecha(1))
  int mon = 0;                              // month (vfecha(2))
  int day = 0;                              // day (vfecha(3))
  int hr = 0;                               // hour (vfecha(5))
  int min = 0;                              // minute (vfecha(6))
  int sec = 0;                              // second (vfecha(7))

  // ---- Numerical controls and tolerance records ---------------------------
  int itmax = 0;         // most Newton iterations of a step
  int itmin = 0;         // fewest Newton iterations of a step
  int ncuts = 0;         // step cuts allowed within one step
  double dtmax = 0.0;    // s, largest time step
  double dtmin = 0.0;    // s, smallest time step after a cut
  double dtstart = 0.0;  // s, first time step of each control interval
  double fdt = 0.0;      // largest growth factor of the step after a converged step
  double maxpre = 0.0;   // bar, target largest pressure change per step
  double maxsat = 0.0;   // fraction, target largest saturation change per step
  Tolvariable poerror;   // tolerance record of the pressure unknowns
  Tolvariable pwferror;  // tolerance record of the bottom-hole-pressure unknowns
  Tolvariable cmerror;   // tolerance record of the component-moles unknowns
  Tolvariable htmerror;  // tolerance record of the temperature or enthalpy unknowns
  Tolvariable
      saterror;  // tolerance record of the black-oil saturation unknowns (no reader fills it)

  // ---- Convergence values of the last Newton iteration -------
  double error = 0.0;     // measure named by typetol at the last iteration with iter >= itmin
  double errordx = 0.0;   // DXTOL: largest absolute Newton update
  double errorabs = 0.0;  // ABSTOL: norm of the residual
  double errorinf = 0.0;  // INFTOL: largest absolute residual
  double errorrel = 0.0;  // RELTOL: residual norm relative to the first iteration's
  double errors = 0.0;    // STOL, from the fourth iteration on
  double erroriu = 0.0;   // IUTOL, from the second iteration on
  double errorrx = 0.0;   // RXTOL: update norm relative to the norm of the unknowns
  // The step's Newton iterations (linearizations: assemblies and solves of
  // the main system) and Krylov iterations over every attempt of the step,
  // the ones a cut or a well switch threw away included (the step log's Newt
  // It and Solv It).
  int iterstep = 0;
  int itersol = 0;

  // ---- Equation count and current-evaluation indices ----------------------
  int neq = 0;  // equations (unknowns) per active block of the main system
  int id = 0;   // cell number of the block being evaluated
  int iw = 0;   // current well of the evaluation, 0 = none
  int ide = 0;  // cell number of the east neighbour of id
  int idw = 0;  // cell number of the west neighbour of id
  int idn = 0;  // cell number of the north neighbour of id
  int ids = 0;  // cell number of the south neighbour of id
  int idt = 0;  // cell number of the top-face neighbour of id
  int idb = 0;  // cell number of the bottom-face neighbour of id
  Array<int, 1> idface =
      Array<int, 1>(6);  // (6) neighbours of id by face: 1 E, 2 W, 3 N, 4 S, 5 top, 6 bottom
  Array<double, 1> g_face =
      Array<double, 1>(6);  // (6) geometric (transmissibility) factor of each face of id
  // Shared loop counters; `t` also carries the offset (i-1)*neq of the block at
  // which the black-oil step check stopped, read by message("ERROR_NCUTS").
  int i = 0;
  int j = 0;
  int k = 0;
  int l = 0;
  int s = 0;
  int t = 0;

  // ---- Unit factors and constants ----------------------------
  // A work-unit value times its factor gives the internal unit; a pressure is
  // divided by presconv.
  double lengconv = 0.0;   // length: m per ft, m, cm, cm
  double lengconvy = 0.0;  // second horizontal direction: as lengconv; rad per degree for "RADIAL"
  double kabsconv = 0.0;   // permeability: m2 per mD
  double viscconv = 0.0;   // viscosity: bar*s per cP
  double presconv = 0.0;   // pressure: psi, kPa, atm, psi per bar
  double timeconv = 0.0;   // time: s per day, day, s, min
  double qlscconv = 0.0;   // liquid volume: m3 per bbl, m3, cm3, cm3
  double qgscconv = 0.0;   // gas volume: m3 per million ft3, m3, cm3, cm3
  double densconv = 0.0;   // density: kg/m3 per lb/ft3, kg/m3, g/cm3, g/cm3
  double fvfgconv = 0.0;   // gas formation volume factor
  double ogrconv = 0.0;    // oil-gas ratio
  double gorconv = 0.0;    // gas-oil ratio
  double ppmconv = 0.0;    // concentration in ppm
  double pi = 0.0;         // 3.141592653589793
  double g = 0.0;          // m/s2, gravity acceleration
  double gama = 0.0;       // bar per Pa, used in the gravity terms
  double min_pwf = 0.0;    // bar, lowest bottom-hole pressure allowed
  double max_pwf = 0.0;    // bar, upper bracket of the bottom-hole pressure search

  // ---- Grid sizes and options ---------------------------------------------
  int nx = 0;                // blocks of the grid in i
  int ny = 0;                // blocks of the grid in j
  int nz = 0;                // blocks of the grid in k
  int ni = 0;                // nx + 2: i extent with the ghost layer
  int nj = 0;                // ny + 2: j extent with the ghost layer
  int nk = 0;                // nz + 2: k extent with the ghost layer
  int nf = 0;                // ni*nj*nk: number of cell numbers
  int nb = 0;                // number of active blocks
  int nfunit = 0;            // number of flow units (largest number in lunit)
  int dmesh = 0;             // directions in which the grid has more than one block
  std::int64_t meshint = 0;  // handle of the corner-point mesh ("CORNERPOINT")
  double ri = 0.0;           // m, "RADIAL": inner (well) radius
  double re = 0.0;           // m, "RADIAL": outer radius
  double rint = 0.0;         // m, "RADIAL" "MODIFIED": radius between the two spacing zones
  int nx1 = 0;               // "RADIAL" "MODIFIED": radial blocks of the inner zone
  int nx2 = 0;               // "RADIAL" "MODIFIED": radial blocks of the outer zone

  // ---- Grid input arrays --------------------------------------------------
  Array<int, 3> lib;        // (i,j,k) active flag: 1 active block, 0 inactive or ghost
  Array<int, 3> lunit;      // (i,j,k) flow-unit number
  Array<double, 3> lkx;     // (i,j,k) m2, permeability in i
  Array<double, 3> lky;     // (i,j,k) m2, permeability in j
  Array<double, 3> lkz;     // (i,j,k) m2, permeability in k
  Array<double, 3> lfi;     // (i,j,k) fraction, porosity at the reference pressure prp
  Array<double, 1> ldx;     // (ni) m, block size in i of each column
  Array<double, 1> ldy;     // (nj) m, block size in j; radians for "RADIAL"
  Array<double, 1> ldz;     // (nk) m, block thickness of each layer
  Array<double, 1> llx;     // (ni) work length unit (not converted), i coordinate of the west face
  Array<double, 1> lly;     // (nj) work unit (not converted), j coordinate of the south face
  Array<double, 1> lcx;     // (ni) m, i coordinate of the block centres
  Array<double, 1> lcy;     // (nj) j coordinate of the block centres
  Array<double, 3> lcz;     // (i,j,k) m, depth of the block centre
  Array<double, 3> ltop;    // (i,j,k) m, depth of the block top
  Array<double, 3> lbot;    // (i,j,k) m, depth of the block bottom
  Array<double, 3> lzr;     // (i,j,k) m, top depth of the uppermost active block of the column
  Array<double, 1> top;     // (unit) m, top depth of each flow unit
  Array<double, 1> bottom;  // (unit) m, bottom depth of each flow unit
  Array<int, 2> funit_krange;  // (unit, 2) first and last layer k of each flow unit

  // ---- Numbering and neighbour lists (grid set-up) ------------------------
  Array<int, 3> idm;        // (i,j,k) cell number of every position
  Array<int, 3> idr;        // (i,j,k) active block number, 0 for inactive or ghost
  Array<int, 1> idv;        // (block) cell number of each active block
  Array<int, 1> idwb;       // (block) current well perforating the block (highest w), 0 none
  Array<int, 1> id_i;       // (cell) grid index i
  Array<int, 1> id_j;       // (cell) grid index j
  Array<int, 1> id_k;       // (cell) grid index k
  Array<int, 1> le;         // (cell) east neighbour (i+1), 0 at ghost positions
  Array<int, 1> lw;         // (cell) west neighbour (i-1)
  Array<int, 1> ln;         // (cell) north neighbour (j+1); wraps for multi-sector "RADIAL"
  Array<int, 1> ls;         // (cell) south neighbour (j-1); wraps for multi-sector "RADIAL"
  Array<int, 1> lt;         // (cell) top-face neighbour (k+1)
  Array<int, 1> lb;         // (cell) bottom-face neighbour (k-1)
  Array<int, 1> nfaces;     // (block) entries of the row stencil in ifaces, at most 7
  Array<int, 2> ifaces;     // (block, 7) row stencil: itself, then active E, W, N, S, top, bottom
  Array<int, 1> funit;      // (cell) flow unit of each cell
  Array<int, 1> funit_fbi;  // (unit) first active block of each flow unit

  // ---- Per-cell geometry and rock (cell) ----------------------------------
  Array<double, 1> dx;        // (cell) m, block size in i
  Array<double, 1> dy;        // (cell) m, block size in j (radians for "RADIAL")
  Array<double, 1> dz;        // (cell) m, block size in k
  Array<double, 1> z;         // (cell) m, depth of the cell centre
  Array<double, 1> zr;        // (cell) m, reference depth of the black-oil wellbore head
  Array<double, 1> r;         // (cell) m, "RADIAL": ring radius
  Array<double, 1> rl;        // (cell) m, "RADIAL": logarithmic mean radius of the ring
  Array<double, 1> rm;        // (cell) m2, "RADIAL": logarithmic mean of the squared radii
  Array<double, 1> vb;        // (cell) m3, bulk volume
  Array<double, 2> area;      // (6, cell) m2, face areas by face number (not for "CORNERPOINT")
  Array<double, 1> fib;       // (cell) fraction, porosity at the reference pressure
  Array<double, 1> kxb;       // (cell) m2, permeability in i
  Array<double, 1> kyb;       // (cell) m2, permeability in j
  Array<double, 1> kzb;       // (cell) m2, permeability in k
  Array<double, 1> mol_rock;  // (cell) rock moles per unit bulk volume
  Array<double, 1>
      temp_shearrate;  // (cell) shear-rate work array of the species viscosity modifiers

  // ---- Rock constants -----------------------------------------------------
  double cp = 0.0;            // 1/bar, rock (pore) compressibility
  double prp = 0.0;           // bar, reference pressure of the porosity
  double denm = 0.0;          // kg/m3, rock matrix density
  double mw_rock = 0.0;       // molecular weight of the rock
  double rock_mol_den = 0.0;  // rock molar density denm / mw_rock (0 from the keyword reader)

  // ---- Black-oil fluid tables (one per flow unit) -------------------------
  Array<std::string, 1> pvtmodel;  // (unit) "BLACKOIL" or "CONDGAS"
  Array<int, 1> npvt;              // (unit) rows of each unit's table
  Array<double, 2> vpr;            // (unit, row) bar, pressure column
  Array<double, 2> vrs;            // (unit, row) solution gas-oil ratio
  Array<double, 2> vbo;            // (unit, row) 1/Bo as read; Bo once pcmp_pvt has run
  Array<double, 2> vbg;            // (unit, row) 1/Bg as read; Bg once pcmp_pvt has run
  Array<double, 2> vuo;            // (unit, row) bar*s, oil viscosity
  Array<double, 2> vug;            // (unit, row) bar*s, gas viscosity
  Array<double, 2> vrv;            // (unit, row) vaporised oil-gas ratio (0 for "BLACKOIL")
  // (unit, row) 1/Bw from the black-oil readers, which the black-oil equations read for the
  // whole run; Bw once pcmp_pvt has run, and Bw from the compositional readers
  Array<double, 2> vbw;
  Array<double, 2> vuw;       // (unit, row) bar*s, water viscosity
  Array<double, 1> rpw;       // (unit) bar, water reference pressure
  Array<double, 1> bwo;       // (unit) water formation volume factor at rpw
  Array<double, 1> vwo;       // (unit) bar*s, water viscosity at rpw
  Array<double, 1> cbw;       // (unit) 1/bar, water compressibility
  Array<double, 1> cvw;       // (unit) water viscosibility
  Array<double, 1> dosc;      // (unit) kg/m3, oil density at standard conditions
  Array<double, 1> dgsc;      // (unit) kg/m3, gas density at standard conditions
  Array<double, 1> dwsc;      // (unit) kg/m3, water density at standard conditions
  double mw_oil = 0.0;        // molecular weight of the oil pseudo-component
  double mw_gas = 0.0;        // molecular weight of the gas pseudo-component
  double mw_wat = 0.0;        // molecular weight of water
  Array<double, 1> maxpress;  // (unit) bar, highest generated table pressure

  // ---- Injection-fluid table (reference only) -----------------------------
  std::string pvtmodelw;  // "BLACKOIL" or "CONDGAS"
  int npvtw = 0;          // rows of the table
  Array<double, 1> vprw;  // (row) bar, pressure
  Array<double, 1> vrsw;  // (row) solution gas-oil ratio
  Array<double, 1> vrvw;  // (row) vaporised oil-gas ratio
  Array<double, 1> vbow;  // (row) oil formation volume factor
  Array<double, 1> vbgw;  // (row) gas formation volume factor
  Array<double, 1> vuow;  // (row) bar*s, oil viscosity
  Array<double, 1> vugw;  // (row) bar*s, gas viscosity
  double doscw = 0.0;     // kg/m3, standard-condition oil density of the injected fluid
  double dgscw = 0.0;     // kg/m3, standard-condition gas density of the injected fluid

  // ---- Rock-fluid tables of the first system ------------------------------
  Array<int, 1> nkrgo1;     // (unit) rows of the gas-oil table
  Array<double, 2> vsg1;    // (unit, row) fraction, gas saturation
  Array<double, 2> vkrg1;   // (unit, row) gas relative permeability
  Array<double, 2> vkrog1;  // (unit, row) oil relative permeability with gas
  Array<double, 2> vpcgo1;  // (unit, row) bar, gas-oil capillary pressure
  Array<int, 1> nkrwo1;     // (unit) rows of the water-oil table
  Array<double, 2> vsw1;    // (unit, row) fraction, water saturation
  Array<double, 2> vkrw1;   // (unit, row) water relative permeability
  Array<double, 2> vkrow1;  // (unit, row) oil relative permeability with water
  Array<double, 2> vpcow1;  // (unit, row) bar, water-oil capillary pressure

  // ---- Initial-condition data ---------------------------------------------
  Array<double, 1> refp;       // (unit) bar, reference pressure of the equilibrium
  Array<double, 1> refd;       // (unit) m, reference depth
  Array<double, 1> dgoc;       // (unit) m, gas-oil contact depth
  Array<double, 1> dwoc;       // (unit) m, water-oil contact depth
  Array<std::string, 1> gzso;  // (unit) gas-oil transition zone: "NOT" sharp contact, else from Pc
  Array<std::string, 1>
      wzso;               // (unit) water-oil transition zone: "NOT" sharp contact, else from Pc
  Array<double, 1> reft;  // (unit) K, reference temperature (compositional form)
  Array<double, 1> tgrd;  // (unit) temperature gradient with depth (compositional form)
  Array<double, 3> lpo;   // (i,j,k) bar, initial oil pressure
  Array<double, 3> lsg;   // (i,j,k) fraction, initial gas saturation (black-oil form)
  Array<double, 3> lsw;   // (i,j,k) fraction, initial water saturation

  // ---- Well schedule: times and intervals --------------------
  int nimp = 0;            // number of report times
  Array<double, 1> timp;   // (nimp) s, report times, ascending; timp(nimp) ends the run
  int ntime = 0;           // number of control intervals
  Array<double, 1> vtime;  // (ntime) s, start time of each control interval

  // ---- Well schedule: records (one per well and control interval) ---------
  int nwsop = 0;                 // number of records
  int nwells = 0;                // number of wells: the largest well number in vwell
  Array<int, 1> andt;            // (ntime) first record of each control interval
  Array<int, 1> bndt;            // (ntime) last record of each control interval
  Array<int, 1> anpt;            // (ntime) first perforation row of each control interval
  Array<int, 1> bnpt;            // (ntime) last perforation row of each control interval
  Array<int, 1> vwell;           // (record) well number, 1..nwells
  Array<std::string, 1> vtypew;  // (record) text of 8: "PRODUCER" or "INJECTOR"
  Array<std::string, 1>
      vinjf;                // (record) text of 4: phase of the operating value "OIL", "GAS", "WAT"
  Array<double, 1> vrwell;  // (record) m, wellbore radius
  Array<double, 1> vskin;   // (record) skin factor
  Array<std::string, 1> vwsop;  // (record) text of 4: operating mode "BHFP", "SHUT", "QOSC", ...
  Array<std::string, 1>
      vsche;                 // (record) text of 3: "CON" constant, "INT" linear across the interval
  Array<double, 1> vvsop;    // (record) operating value: bar ("BHFP") or m3/s (rate modes)
  Array<double, 1> vvsop1;   // (record) operating value at the interval start
  Array<double, 1> vvsop2;   // (record) operating value at the interval end
  Array<int, 1> vnbpw;       // (record) number of perforations
  Array<double, 1> vqlty;    // (record) steam quality of an injector (thermal cases)
  Array<double, 1> vvqlty1;  // (record) steam quality at the interval start (thermal)
  Array<double, 1> vvqlty2;  // (record) steam quality at the interval end (thermal)
  Array<double, 1> vinjt;    // (record) K, injection temperature (thermal cases)
  Array<double, 1> vvinjt1;  // (record) K, injection temperature at the interval start
  Array<double, 1> vvinjt2;  // (record) K, injection temperature at the interval end
  Array<double, 1> vvifc;    // (nwsop*(nnoc+1)) injected composition, one block per record
  Array<double, 1> vvifc1;   // (nwsop*(nnoc+1)) injected composition at the interval start
  Array<double, 1> vvifc2;   // (nwsop*(nnoc+1)) injected composition at the interval end

  // ---- Well schedule: perforation rows ------------------------------------
  Array<int, 1> viw;  // (row) grid index i of each perforation
  Array<int, 1> vjw;  // (row) grid index j of each perforation
  Array<int, 1> vkw;  // (row) grid index k of each perforation

  // ---- Base-case schedule (read by base-case mode only) -----------------------
  int nimpbase = 0;                  // as nimp
  Array<double, 1> timpbase;         // as timp, s
  int ntimebase = 0;                 // as ntime
  Array<double, 1> vtimebase;        // as vtime, s
  int nwellsbase = 0;                // as nwells
  int nwsopbase = 0;                 // as nwsop
  Array<int, 1> andtbase;            // as andt
  Array<int, 1> bndtbase;            // as bndt
  Array<int, 1> anptbase;            // as anpt
  Array<int, 1> bnptbase;            // as bnpt
  Array<int, 1> vwellbase;           // as vwell
  Array<std::string, 1> vtypewbase;  // as vtypew, text of 8
  Array<std::string, 1> vinjfbase;   // as vinjf but text of 3 (the swap pads it with a blank)
  Array<double, 1> vrwellbase;       // as vrwell, m
  Array<double, 1> vskinbase;        // as vskin
  Array<std::string, 1> vwsopbase;   // as vwsop, text of 4
  Array<std::string, 1> vschebase;   // as vsche, text of 3
  Array<double, 1> vvsopbase;        // as vvsop
  Array<double, 1> vvsop1base;       // as vvsop1
  Array<double, 1> vvsop2base;       // as vvsop2
  Array<int, 1> vnbpwbase;           // as vnbpw
  Array<int, 1> viwbase;             // as viw
  Array<int, 1> vjwbase;             // as vjw
  Array<int, 1> vkwbase;             // as vkw
  Array<double, 1> vqltybase;        // as vqlty (keyword reader only)
  Array<double, 1> vinjtbase;        // as vinjt, K (keyword reader only)

  // ---- Current wells of the running control interval ---------
  int nw = 0;                   // number of current wells, bndt(cd) - andt(cd) + 1
  Array<int, 1> well;           // (nw) well number, 1..nwells
  Array<std::string, 1> typew;  // (nw) text of 8: "PRODUCER" or "INJECTOR"
  Array<std::string, 1> injf;   // (nw) text of 3: first 3 characters of vinjf
  Array<double, 1> rwell;       // (nw) m, wellbore radius
  Array<double, 1> skin;        // (nw) skin factor
  Array<std::string, 1> wsop;   // (nw) text of 4: operating mode (may be switched in the interval)
  Array<int, 1> nbpw;           // (nw) number of perforations
  Array<double, 1> vsop;        // (nw) operating value at the current time
  Array<double, 1> vsop1;       // (nw) operating value at the interval start
  Array<double, 1> vsop2;       // (nw) operating value at the interval end
  // (nw) whether the Newton update limit holds the well's bottom-hole
  // pressure at a limit: 0 free, 1 held at min_pwf, 2 released from it by the
  // last assembly, 3 held at max_pwf, 4 released from it (core/pwf_limit.hpp)
  Array<int, 1> pwf_held;
  Array<double, 1> qlty;        // (nw) steam quality at the current time (thermal)
  Array<double, 1> qlty1;       // (nw) steam quality at the interval start
  Array<double, 1> qlty2;       // (nw) steam quality at the interval end
  Array<double, 1> injt;        // (nw) K, injection temperature at the current time
  Array<double, 1> injt1;       // (nw) K, injection temperature at the interval start
  Array<double, 1> injt2;       // (nw) K, injection temperature at the interval end
  Array<double, 2> vifc;        // (nw, nnoc+1) injected composition at the current time
  Array<double, 2> vifc1;       // (nw, nnoc+1) injected composition at the interval start
  Array<double, 2> vifc2;       // (nw, nnoc+1) injected composition at the interval end
  Array<int, 1> wi;             // (interval perforation rows) grid index i
  Array<int, 1> wj;             // (interval perforation rows) grid index j
  Array<int, 1> wk;             // (interval perforation rows) grid index k
  Array<int, 2> idbw;           // (nw, m) active block of perforation p of well w, 0 beyond nbpw(w)
  Array<int, 2> idbp;           // (nw, m) cell number of perforation p of well w, 0 beyond nbpw(w)
  int id_allocated = 0;         // 1 once the current-well arrays exist (release before rebuilding)
};

extern sha_variables_t sha_variables;

}  // namespace fimres
