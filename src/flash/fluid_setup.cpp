#include "flash/fluid_setup.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_iteration.hpp"
#include "flash/numerical_functions.hpp"

namespace fimres::flash_variables {

namespace {

constexpr double gas_constant = 0.08314334310096;       // bar L/(mol K)
constexpr double wilson_constant = 5.37269855031944;    // 7/3 ln 10
constexpr double shift_reference_t = 288.705555555556;  // K (60 F)
constexpr std::size_t eosname_width = 20;
constexpr double absent_feed = 1e-48;  // a feed fraction at or below it marks an absent component

// Peng-Robinson and Soave-Redlich-Kwong constants.
constexpr double pr_delta1 = 2.414213562373095;     // 1 + sqrt(2)
constexpr double pr_delta2 = -0.41421356237309515;  // 1 - sqrt(2)
constexpr double pr_omegaa = 0.457235;
constexpr double pr_omegab = 0.077796;
constexpr double pr_cubic_from = 0.5215;  // acentric factor above which m is the cubic form
constexpr double srk_omegaa = 0.42747;
constexpr double srk_omegab = 0.08664;

// An entry of a (unit, component) table of the compositional model, 0 where
// the table does not hold it: the pseudo-compositional route, whose phase
// behaviour comes from tables, gives no component data, and a component
// missing from the case reaches the package as zero.
double entry(const Array<double, 2>& t, int u, int c) {
  if (!t.allocated() || u > t.ubound(1) || c > t.ubound(2)) return 0.0;
  return t(u, c);
}

double entry(const Array<double, 3>& t, int u, int i, int j) {
  if (!t.allocated() || u > t.ubound(1) || i > t.ubound(2) || j > t.ubound(3)) return 0.0;
  return t(u, i, j);
}

double entry(const Array<double, 1>& t, int i) {
  if (!t.allocated() || i > t.ubound(1)) return 0.0;
  return t(i);
}

constexpr int unit = 1;  // the package describes the fluid of flow unit 1

// Component c of flow unit 1 into entry i of the parameters.
void copy_component(Fluidparameters& par, int i, int c) {
  const auto& cmp = cmp_variables;
  const Array<double, 2>* cp_tables[5] = {&cmp.cp1, &cmp.cp2, &cmp.cp3, &cmp.cp4, &cmp.cp5};
  par.tc(i) = entry(cmp.tc, unit, c);
  par.pc(i) = entry(cmp.pc, unit, c);
  par.mw(i) = entry(cmp.mww, unit, c) * 1000.0;  // kg/mol to g/mol
  par.omega(i) = entry(cmp.wc, unit, c);
  par.zra(i) = entry(cmp.zra, unit, c);
  for (int k = 1; k <= 5; ++k) par.cp(i, k) = entry(*cp_tables[k - 1], unit, c);
  par.s0(i) = entry(cmp.s0, unit, c);
  par.s1(i) = entry(cmp.s1, unit, c);
}

// The equation-of-state constants and the fixed parameters of a fluid whose
// component data are copied. The pseudo-compositional route ("PCMP") takes
// its phase behaviour from tables and has no equation of state: its fluid
// keeps zero constants and m, is complete and finite, and is never flashed.
void set_equation_of_state(Fluid& self) {
  const int nc = self.parameters.nc;
  self.eos.eosname = fixed_text(cmp_variables.eosmodel, eosname_width);
  if (!keyword_is(self.eos.eosname, "PCMP")) calculateeosparameters(self.eos, self.parameters.omega);
  if (!self.eos.m.allocated() || self.eos.m.size(1) != nc) self.eos.m.allocate(nc);
  calculatefluidparameters(self.parameters, self.eos);
}

// The one-component water fluid (the water entries, component nnoc + 1, of
// flow unit 1) with the package's equation of state, and its result record.
void set_up_pure_water() {
  Fluid& water = state.purewater;
  auto& par = water.parameters;
  initializeparameters(par, 1);
  par.nc = 1;
  par.r = gas_constant;
  copy_component(par, 1, cmp_variables.nnoc + 1);
  set_equation_of_state(water);
  water.properties.nc = 1;
  initializestateparameters(water.properties, 1);
  water.z.allocate(1);
  initializeflashresults(state.purewatersolution, 1);
}

// Sizes `a` to n entries unless it has them already.
void size_to(Array<double, 1>& a, int n) {
  if (!a.allocated() || a.size(1) != n) a.allocate(n);
}

void size_to(Array<double, 2>& a, int n1, int n2) {
  if (!a.allocated() || a.size(1) != n1 || a.size(2) != n2) a.allocate(n1, n2);
}

// Number of initial K-value sets from the case value k: more than 6 gives
// one set per component plus four; 5 and 6 stay; 3 and 4 give 4; fewer give 2.
int kvalue_set_count(int k, int nc) {
  if (k > 6) return nc + 4;
  if (k >= 5) return k;
  if (k >= 3) return 4;
  return 2;
}

}  // namespace

// ---- Record operations ----------------------------------------------------

void initializephaseresults(Phaseresults& self) {
  self.z = 0.0;
  self.beta = 0.0;
  self.mw = 0.0;
  self.enthalpy = 0.0;
  self.x.fill(0.0);
  self.shifted = false;
  self.eos.z = 0.0;
}

void initializeflashresults(Flashresults& self, int n) {
  if (!self.phase(1).x.allocated()) {
    for (int k = 1; k <= 3; ++k) self.phase(k).x.allocate(n);
    self.x.allocate(n, 3);
  }
  self.nphases = 0;
  self.converged = true;
  self.beta.fill(0.0);
  for (int k = 1; k <= 3; ++k) initializephaseresults(self.phase(k));
  self.x.fill(0.0);
}

void isstabilitytrivial(Stabilityresults& self, const Array<double, 1>& k,
                        const Array<double, 1>& z) {
  if (self.stable) return;
  const int nk1 = self.kvalue1.allocated() ? self.kvalue1.size(1) : 0;
  if (nk1 == 0) {
    self.stable = true;
    return;
  }
  // Sums of squared log K over the components present in the feed, against
  // the bound below which two phases are one (as the flashes judge their
  // splits): a trial close to a phase but distinct from it, as near a
  // critical point, is kept. A NaN or infinite sum fails the comparison and
  // leaves the trial non-trivial.
  const int nz = z.allocated() ? z.size(1) : 0;
  auto present = [&](int i) { return i > nz || z(i) > absent_feed; };
  auto squared_log_sum = [&](int n, auto k_of) {
    double s = 0.0;
    for (int i = 1; i <= n; ++i) {
      if (!present(i)) continue;
      const double l = std::log(k_of(i));
      s += l * l;
    }
    return s;
  };
  constexpr double same_phase = flash_iteration::same_phase_lnk2;
  self.stable = squared_log_sum(nk1, [&](int i) { return self.kvalue1(i); }) < same_phase;
  if (self.stable) return;

  const int n = k.allocated() ? k.size(1) : 0;
  if (n == 0) {
    self.stable = true;
    return;
  }
  self.stable =
      squared_log_sum(n, [&](int i) { return self.kvalue1(i) / k(i); }) < same_phase ||
      squared_log_sum(n, [&](int i) { return self.kvalue1(i) * k(i); }) < same_phase ||
      squared_log_sum(n, [&](int i) { return k(i); }) < same_phase;
}

bool isphasefractionnegative(const Materialbalance& self) {
  if (std::isnan(self.beta(1))) return true;
  if (self.beta(1) < 0.0 || self.beta(2) < 0.0 || self.beta(3) < 0.0) return true;
  const int n = self.x.allocated() ? self.x.size(1) : 0;
  for (int i = 1; i <= n; ++i) {
    if (self.x(i) < 0.0 || self.y(i) < 0.0) return true;
  }
  if (self.w.allocated()) {
    for (int i = 1; i <= n; ++i) {
      if (self.w(i) < 0.0) return true;
    }
  }
  return false;
}

void checkifcorrect(Materialbalance& self) {
  self.corrected = false;
  const int n = self.x.allocated() ? self.x.size(1) : 0;
  for (int i = 1; i <= n; ++i) {
    if (self.x(i) < 0.0 || self.y(i) < 0.0) return;
  }
  if (n > 0 && self.w.allocated()) {
    for (int i = 1; i <= n; ++i) {
      if (self.w(i) < 0.0) return;
    }
  }
  const double a1 = std::abs(self.beta(1));
  const double a2 = std::abs(self.beta(2));
  const double a3 = std::abs(self.beta(3));
  if (a1 < 0.001 || a2 < 0.001) {
    const double sum = a1 + a2 + a3;
    self.beta(1) = a1 / sum;
    self.beta(2) = a2 / sum;
    self.beta(3) = a3 / sum;
    self.corrected = true;
  }
}

// ---- Fluid set-up ---------------------------------------------------------

void initializemixture(Fluid& self) {
  auto& fv = state;
  const auto& cmp = cmp_variables;

  fv.nc = cmp.nnoc;
  fv.includewater = cmp.includewater;
  if (fv.includewater != 0) {
    fv.nc = cmp.nnoc + 1;  // water is the last component
    fv.includefreewater = cmp.freewater;
  }
  // The enthalpies of the second version price the water phase through the
  // package, which sees water only when it is in the flash. The case readers
  // refuse a thermal case without it; meeting one here is a program fault.
  const std::string& form = sha_variables.model_form;
  if (keyword_is(cmp.eosversion, "2") && fv.includewater == 0 &&
      (keyword_is(form, "ISTH") || keyword_is(form, "ISH"))) {
    stop_run(exit_run_failed,
             " The phase-equilibrium package was set up for the thermal formulation \"" +
                 std::string(trim_right(form)) +
                 "\" without water in the flash (pvtmodel.includewater)");
  }
  const int nc = fv.nc;

  getfluiddata(self);
  self.properties.nc = nc;
  initializestateparameters(self.properties, nc);
  self.z.allocate(nc);
  initializeflashresults(fv.flashsolution, nc);

  fv.numberofkvalues = kvalue_set_count(fv.numberofkvalues, nc);
  if (fv.includewater != 0) {
    fv.numberofkvalues = 6;  // the four Wilson sets, heaviest hydrocarbon, water
    fv.maximumnumberofphases = 3;
  } else {
    fv.maximumnumberofphases = 2;
  }

  numericalopts::setnumericalfunctions();

  // Work arrays; a repeated set-up sizes them afresh.
  const int nkv = fv.numberofkvalues;
  fv.aij_z.allocate(nc);
  fv.dparam.allocate(nc);
  fv.den.allocate(nc);
  fv.k_1.allocate(nc, 2);
  fv.k_1_z.allocate(nc, 2);
  fv.aux1.allocate(nc, 2);
  fv.aux2.allocate(nc, 2);
  fv.initialkvalues.allocate(nc, nkv);
  fv.molenumbers.allocate(nc, nkv);
  fv.tpdy.allocate(nkv);
  fv.nontrivialtpd.allocate(nkv);
  fv.nontrivialtpd.fill(1);
  fv.tpdz.allocate(nc);

  set_up_pure_water();

  // Lightest and heaviest component (the first one on ties), Tc extremes.
  fv.idxheaviest = 0;
  fv.idxlightest = 0;
  fv.mintc = std::numeric_limits<double>::max();
  fv.maxtc = -std::numeric_limits<double>::max();
  const auto& par = self.parameters;
  for (int i = 1; i <= nc; ++i) {
    if (fv.idxheaviest == 0 || par.mw(i) > par.mw(fv.idxheaviest)) fv.idxheaviest = i;
    if (fv.idxlightest == 0 || par.mw(i) < par.mw(fv.idxlightest)) fv.idxlightest = i;
    fv.mintc = std::min(fv.mintc, par.tc(i));
    fv.maxtc = std::max(fv.maxtc, par.tc(i));
  }
}

void getfluiddata(Fluid& self) {
  const auto& cmp = cmp_variables;
  const int nc = state.nc;
  const int nnoc = cmp.nnoc;

  auto& par = self.parameters;
  initializeparameters(par, nc);
  par.nc = nc;
  par.r = gas_constant;
  for (int i = 1; i <= nc; ++i) copy_component(par, i, i);

  for (int i = 1; i <= nnoc; ++i) {
    for (int j = 1; j <= nnoc; ++j) par.kij(i, j) = entry(cmp.kin, unit, i, j);
  }
  if (state.includewater != 0) {
    // Water meets the hydrocarbons with its own coefficients; kij(nc, nc) stays 0.
    for (int j = 1; j <= nnoc; ++j) {
      par.kij(nc, j) = entry(cmp.waterbip, j);
      par.kij(j, nc) = par.kij(nc, j);
    }
  }
  set_equation_of_state(self);
}

void initializeparameters(Fluidparameters& self, int n) {
  for (auto* a : {&self.tc, &self.pc, &self.mw, &self.omega, &self.zra, &self.ac, &self.b,
                  &self.dalphafactor, &self.s0, &self.s1}) {
    a->allocate(n);
  }
  self.kij.allocate(n, n);
  self.aijc.allocate(n, n);
  self.cp.allocate(n, 5);
}

void calculatepengrobinsonm(const Array<double, 1>& omega, Array<double, 1>& m) {
  const int n = omega.allocated() ? omega.size(1) : 0;
  size_to(m, n);
  for (int i = 1; i <= n; ++i) {
    const double w = omega(i);
    m(i) = w > pr_cubic_from ? 0.379642 + 1.48503 * w - 0.164423 * w * w + 0.016666 * w * w * w
                             : 0.37464 + 1.54226 * w - 0.26992 * w * w;
  }
}

void calculatesoaveredlichkwongm(const Array<double, 1>& omega, Array<double, 1>& m) {
  const int n = omega.allocated() ? omega.size(1) : 0;
  size_to(m, n);
  for (int i = 1; i <= n; ++i) {
    const double w = omega(i);
    m(i) = 0.48 + 1.574 * w - 0.176 * w * w;
  }
}

void calculateeosparameters(Eosparameters& self, const Array<double, 1>& omega) {
  if (keyword_is(self.eosname, "PENGROBINSON") || keyword_is(self.eosname, "PR")) {
    calculatepengrobinsonm(omega, self.m);
    self.delta1 = pr_delta1;
    self.delta2 = pr_delta2;
    self.omegaa = pr_omegaa;
    self.omegab = pr_omegab;
  } else if (keyword_is(self.eosname, "SRK")) {
    calculatesoaveredlichkwongm(omega, self.m);
    self.delta1 = 1.0;
    self.delta2 = 0.0;
    self.omegaa = srk_omegaa;
    self.omegab = srk_omegab;
  } else {
    // The case readers accept only the three names; any other would leave
    // every constant at zero and every later step dividing by it.
    stop_run(exit_run_failed, " The phase-equilibrium package has no equation of state named \"" +
                                  std::string(trim_right(self.eosname)) +
                                  "\"; it knows PENGROBINSON (or PR) and SRK");
  }
}

void calculatefluidparameters(Fluidparameters& self, const Eosparameters& eos) {
  const int n = self.nc;
  const double r = self.r;
  for (int i = 1; i <= n; ++i) {
    // A component without critical data (the pseudo-compositional route)
    // gets zero parameters instead of 0/0.
    const double rtc = r * self.tc(i);
    const bool critical_data = self.pc(i) > 0.0 && self.tc(i) > 0.0;
    self.ac(i) = critical_data ? rtc * rtc * eos.omegaa / self.pc(i) : 0.0;
    self.b(i) = critical_data ? rtc * eos.omegab / self.pc(i) : 0.0;
    // From here on s0 and s1 are volume-shift terms: c(T) = s0 + s1 (T - 288.7056).
    self.s0(i) *= self.b(i);
    self.s1(i) *= self.b(i);
    self.dalphafactor(i) = critical_data ? -eos.m(i) / std::sqrt(self.tc(i)) : 0.0;
  }
  // Only kij(j, i) with j >= i is read, so aijc is symmetric even if kij is not.
  self.aijc.fill(0.0);
  for (int i = 1; i <= n; ++i) {
    for (int j = i; j <= n; ++j) {
      self.aijc(j, i) = (1.0 - self.kij(j, i)) * std::sqrt(self.ac(j)) * std::sqrt(self.ac(i));
      self.aijc(i, j) = self.aijc(j, i);
    }
  }
}

void initializestateparameters(Compositionindependentproperties& self, int n) {
  for (auto* a : {&self.kwilson, &self.bi, &self.alpha, &self.hideal, &self.dalpha, &self.kwater,
                  &self.vshift}) {
    a->allocate(n);
  }
  self.aij.allocate(n, n);
  self.daij.allocate(n, n);
}

void calculatecompositionindependentproperties(Compositionindependentproperties& self,
                                               const Fluidparameters& parameters,
                                               const Eosparameters& eos,
                                               const Thermodynamicstate& at) {
  const double t = at.temperature;
  const double p = at.pressure;
  const int n = parameters.nc;
  const double r = parameters.r;
  size_to(self.kwilson, n);
  size_to(self.alpha, n);
  size_to(self.bi, n);
  size_to(self.vshift, n);
  size_to(self.aij, n, n);

  for (int i = 1; i <= n; ++i) {
    const double tr = t / parameters.tc(i);
    const double pr = p / parameters.pc(i);
    self.kwilson(i) =
        std::exp(wilson_constant * (1.0 + parameters.omega(i)) * (1.0 - 1.0 / tr)) / pr;
    const double sqrt_alpha = 1.0 + eos.m(i) * (1.0 - std::sqrt(tr));
    self.alpha(i) = sqrt_alpha * sqrt_alpha;
    self.bi(i) = p * parameters.b(i) / (r * t);
    self.vshift(i) = parameters.s1(i) * (t - shift_reference_t) + parameters.s0(i);
  }
  for (int i = 1; i <= n; ++i) {
    const double sqrt_alpha_i = std::sqrt(self.alpha(i));
    for (int j = i; j <= n; ++j) {
      self.aij(j, i) = parameters.aijc(j, i) * std::sqrt(self.alpha(j)) * sqrt_alpha_i;
      self.aij(i, j) = self.aij(j, i);
    }
  }
}

void updatefluidstate(Fluid& self, const Thermodynamicstate& new_state) {
  self.state = new_state;
  calculatecompositionindependentproperties(self.properties, self.parameters, self.eos, self.state);
}

}  // namespace fimres::flash_variables
