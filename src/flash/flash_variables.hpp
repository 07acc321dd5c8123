// State of the phase-equilibrium package (module flash_variables): the
// records every part of the package passes around, the base record of its
// iterative solvers, and the package's global state — the one fluid, the one
// result record, the flash controls the compositional PVT section reads for
// the second equation-of-state version, the set-up's counts and extremes, the
// selected procedures and the work arrays. Tests reset it with
// `flash_variables::state = {};`.
//
// Package units: K, bar, g/mol, J/mol; compositions are mole fractions and a
// phase fraction is moles of the phase per mole of feed. Components run
// 1..nc, hydrocarbons first and water last when water takes part in the flash.
// Records are values: copying one copies its arrays. A logical of the package
// is an int holding 0 (false) or 1 (true).
#pragma once

#include <array>
#include <string>

#include "common/array.hpp"

namespace fimres {

namespace iterative_class {

// Base record of the package's iterations: the counter, the limit, the last
// convergence measure and its verdict.
struct Iterativeprocess {
  int iteration = 0;
  int maxiterations = 100;
  double error = 0.0;
  double tolerance = 1e-8;
  bool converged = false;
};

// Converged when the measure is at most the tolerance; a NaN measure is not.
inline void checkconvergence(Iterativeprocess& self) {
  self.converged = self.tolerance >= self.error;
}
// A solve counts its first step as iteration 1.
inline void initializeiterativeprocess(Iterativeprocess& self) {
  self.iteration = 1;
}
inline void updateiterativeprocess(Iterativeprocess& self) {
  self.iteration += 1;
}
inline void finalizeiterativeprocess(Iterativeprocess& /*self*/) {}

}  // namespace iterative_class

namespace iteration {

// Scalar iteration: latest and previous estimate and their function values.
struct Singlesolver : iterative_class::Iterativeprocess {
  double x = 0.0;
  double xold = 0.0;
  double fx = 0.0;
  double fxold = 0.0;
};

// Vector iteration, vectors of the problem's length (absent until sized).
struct Systemsolver : iterative_class::Iterativeprocess {
  Array<double, 1> x, xold, fx, fxold;
};

}  // namespace iteration

namespace flash_variables {

// Temperature (K) and pressure (bar) of a fluid.
struct Thermodynamicstate {
  double temperature = 0.0;
  double pressure = 0.0;
};

// Component data, fixed once the fluid is set up. (nc) arrays unless noted.
struct Fluidparameters {
  int nc = 0;
  Array<double, 1> tc;            // K, critical temperatures
  Array<double, 1> pc;            // bar, critical pressures
  Array<double, 1> mw;            // g/mol
  Array<double, 1> omega;         // acentric factors
  Array<double, 1> zra;           // Rackett compressibility factors (carried, not used)
  Array<double, 1> ac;            // OmegaA (R Tc)^2 / Pc
  Array<double, 1> b;             // L/mol, co-volumes OmegaB R Tc / Pc
  Array<double, 1> dalphafactor;  // -m / sqrt(Tc), factor of d(alpha)/dT
  Array<double, 1> s0;            // L/mol, constant volume shift (input S0 times b)
  Array<double, 1> s1;            // L/(mol K), temperature term of the shift (input S1 times b)
  Array<double, 2> kij;           // (nc, nc) binary interaction coefficients
  Array<double, 2> aijc;          // (nc, nc) (1 - kij) sqrt(ac_i ac_j), symmetric
  Array<double, 2> cp;            // (nc, 5) ideal-gas heat-capacity coefficients CP1..CP5
  double r = 0.0;                 // bar L/(mol K), gas constant once set up
};

// Constants of the cubic equation of state.
struct Eosparameters {
  Array<double, 1> m;  // (nc) m(omega)
  double delta1 = 0.0;
  double delta2 = 0.0;
  double omegaa = 0.0;
  double omegab = 0.0;
  std::string eosname = std::string(20, ' ');  // "PENGROBINSON", "PR" or "SRK", 20 characters
};

// Values at the fluid's temperature and pressure that do not depend on
// composition. (nc) arrays unless noted.
struct Compositionindependentproperties {
  int nc = 0;
  Array<double, 1> kwilson;  // Wilson K-values
  Array<double, 1> bi;       // b_i P / (R T)
  Array<double, 1> alpha;    // alpha_i(T)
  Array<double, 1> hideal;   // J/mol, ideal-gas enthalpy of each pure component
  Array<double, 1> dalpha;   // d(alpha_i)/dT
  Array<double, 1> kwater;   // a water-rich trial K-value set
  Array<double, 1> vshift;   // L/mol, volume shift c_i(T)
  Array<double, 2> aij;      // (nc, nc) attraction parameters a_ij(T), symmetric
  Array<double, 2> daij;     // (nc, nc) temperature-derivative term of a_ij
};

// Warm-start options of the next flash.
struct Flashoptions {
  bool fullflash = true;                 // false: warm start from the stored data below
  bool skipstability = false;            // the full flash skips its stability test
  int nphases = 1;                       // stored number of phases
  Array<double, 1> kvalue1;              // (nc) first stored K-value set
  Array<double, 1> kvalue2;              // (nc) second stored K-value set
  std::array<double, 2> beta{0.0, 0.0};  // the two stored phase fractions
  // The water mole fraction of the block's feed at its last accepted state,
  // by which the isenthalpic flash takes a feed of nearly pure water for
  // pure water; negative: the feed's own.
  double water_fraction_n = -1.0;
};

// The fluid under evaluation.
struct Fluid {
  Thermodynamicstate state;  // where `properties` were last computed
  Fluidparameters parameters;
  Eosparameters eos;
  Compositionindependentproperties properties;
  Flashoptions options;
  Array<double, 1> z;  // (nc) overall mole fractions of the feed
};

// One evaluation of the equation of state for one composition.
struct Eosresults {
  double z = 0.0;          // selected compressibility factor
  double amix = 0.0;       // A = a P / (R T)^2
  double bmix = 0.0;       // B = b P / (R T)
  Array<double, 1> lnphi;  // (nc) ln of the fugacity coefficients
};

// One phase of a flash result.
struct Phaseresults {
  double z = 0.0;         // compressibility factor (volume-shifted when `shifted`)
  double beta = 0.0;      // phase fraction
  double mw = 0.0;        // g/mol
  double enthalpy = 0.0;  // J/mol
  bool shifted = false;
  Array<double, 1> x;  // (nc) mole fractions
  Eosresults eos;
};

// The result of one flash: after phase identification phase(1) is the
// vapour-like phase and phase(2), phase(3) the liquid-like ones.
struct Flashresults {
  int nphases = 0;
  bool converged = true;  // false when a solve that gave the split stopped on a pass limit
  Array<Phaseresults, 1> phase = Array<Phaseresults, 1>(3);
  Array<double, 2> x;                           // (nc, 3) compositions as the flash found them
  Array<double, 1> beta = Array<double, 1>(3);  // phase fractions as the flash found them
};

// Outcome of a stability test.
struct Stabilityresults {
  Array<double, 1> kvalue1, kvalue2, kvalue3;  // (nc) K-value estimates of the selected trials
  double tpd1 = 0.0;                           // tangent-plane distance tested for stability
  double tpd2 = 0.0;
  double tpd3 = 0.0;
  bool stable = true;
  bool converged = true;  // false when a trial ended on a pass limit
};

// State of a Rachford-Rice solution: x is the reference phase, y the phase
// of the first K-value set, w a third phase (absent in two-phase use).
struct Materialbalance {
  Array<double, 1> x, y, w;                     // (nc)
  Array<double, 1> beta = Array<double, 1>(3);  // beta(1) belongs to y
  bool corrected = false;
  bool converged = false;  // the solve that filled it met its tolerance
};

// Exchangeable steps of the package, chosen once per run by
// numericalopts::setnumericalfunctions; nullptr until then. The comment names
// the module that calls each one.
// stability: initial K-value sets K (nc, nk) from the Wilson K-values.
using Calculateinitialkvalues = void (*)(Array<double, 2>& k, const Array<double, 1>& kwilson,
                                         int nk);
// stability: choice of up to three trial phases and their tangent-plane distances.
using Selectcorrecttpd = void (*)(const Array<double, 2>& y0, const Array<double, 2>& molenumbers,
                                  const Array<double, 1>& tpdy, Array<int, 1>& nontrivialtpd,
                                  Array<double, 2>& kout, Array<double, 1>& tpd);
// two_phase_flash: the whole two-phase flash from the K-values k.
using Solvetwophaseflash = void (*)(Fluid& fluid, const Array<double, 1>& k,
                                    Materialbalance& result);
// flash: the multiphase flash after an unstable (or untested) feed.
using Solvemultiphaseflash = void (*)(Fluid& fluid, Stabilityresults& stability,
                                      Flashresults& result);
// material_balance_2p: phase fraction of the two-phase Rachford-Rice equation.
using Solvetwophasematerialbalance = double (*)(const Array<double, 1>& z,
                                                const Array<double, 1>& k,
                                                const std::array<double, 2>& pair);
// flash: the warm-started flash.
using Makesimplifiedtp = void (*)(Fluid& fluid, Flashresults& result);
// flash: enthalpy mismatch H(T) - H* (J/mol) of the isenthalpic flash.
using Isenthalpicof = double (*)(double temperature);

// Coefficients of the water saturation-pressure correlation
// ln Psat = c1 + c2/(c3 + T) + c4 T + c5 ln T + c6 T^c7 (bar, K): entries 0..6
// are c1..c7, entries 7 and 8 the lowest and highest temperature of the
// correlation (K), entries 9 and 10 ln Psat at those temperatures.
inline constexpr std::array<double, 11> waterantoinecoefficients = {
    62.1361,           -7258.2,         0.0, 0.0, -7.3037, 4.1653e-06, 2.0, 273.16, 647.1,
    -5.09851912116957, 5.39056229473068};

struct flash_variables_t {
  // The package's one fluid and one result record.
  Fluid oilmixture;
  Flashresults flashsolution;
  // Pure water (the water component of flow unit 1) with the same equation
  // of state, and its result record: the saturation states use them when
  // water is not in the flash, and leave the two above untouched.
  Fluid purewater;
  Flashresults purewatersolution;

  // Counts and switches of the fluid set-up.
  int nc = 0;                     // components of the flash
  int includewater = 0;           // 1: water is the last component of the flash
  int includefreewater = 0;       // 1: water may form a free-water phase (with water only)
  int maximumnumberofphases = 0;  // 2, or 3 with water
  int idxlightest = 0;            // component of the smallest molar mass
  int idxheaviest = 0;            // component of the largest molar mass
  double mintc = 0.0;             // K, smallest critical temperature
  double maxtc = 0.0;             // K, largest critical temperature

  // Initial K-value sets of the stability test: "numberOfKvalues" of the case
  // (6 when absent) for version "2"; the fluid set-up adjusts it.
  int numberofkvalues = 0;
  // (2) stability-test tolerances: substitution stage, then quasi-Newton stage.
  Array<double, 1> tolstability = two_values(1e-3, 1e-8);
  // (2) phase-equilibrium tolerances: first stage, then the final one.
  Array<double, 1> tolequilibria = two_values(1e-5, 1e-12);

  // Labels of the selected methods (20 characters; read by no part).
  std::string equilibriummethod = std::string(20, ' ');
  std::string materialbalancefunction = std::string(20, ' ');
  // Selected procedures, by calling module (see the types above).
  Solvetwophaseflash solvetwophaseflash = nullptr;                      // two_phase_flash
  Calculateinitialkvalues calculateinitialkvalues = nullptr;            // stability
  Selectcorrecttpd selectcorrecttpd = nullptr;                          // stability
  Solvemultiphaseflash solvemultiphaseflash = nullptr;                  // flash
  Solvetwophasematerialbalance solvetwophasematerialbalance = nullptr;  // material_balance_2p
  Makesimplifiedtp makesimplifiedtp = nullptr;                          // flash
  Isenthalpicof isenthalpicof = nullptr;                                // flash

  // Water mole fraction of the free-water material balance.
  double watermolefractionforfw = 0.0;

  // Work arrays, sized by the fluid set-up (nkv = numberofkvalues).
  Array<double, 1> aij_z;           // (nc) sum_j a_ij x_j of the last composition
  Array<double, 1> dparam;          // (nc) two-phase material balance
  Array<double, 1> den;             // (nc) two- and three-phase material balances
  Array<double, 2> k_1, k_1_z;      // (nc, 2) three-phase material balance
  Array<double, 2> aux1, aux2;      // (nc, 2) three-phase material balance
  Array<double, 2> initialkvalues;  // (nc, nkv) initial K-value sets of the stability test
  Array<double, 2> molenumbers;     // (nc, nkv) trial mole numbers
  Array<double, 1> tpdy;            // (nkv) tangent-plane distance of each trial
  Array<int, 1> nontrivialtpd;      // (nkv) 1 while a trial is not trivial
  Array<double, 1> tpdz;            // (nc) ln z_i + ln phi_i(z) of the feed

  static Array<double, 1> two_values(double first, double second) {
    Array<double, 1> values(2);
    values(1) = first;
    values(2) = second;
    return values;
  }
};

extern flash_variables_t state;

}  // namespace flash_variables

}  // namespace fimres
