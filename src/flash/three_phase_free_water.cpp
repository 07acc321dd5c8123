// The three-phase flash with free water: hydrocarbon liquid x, vapour y and a
// phase w of pure water, for a fluid whose last component is water.
//
// With beta_V, beta_L, beta_W the fractions and K_i = y_i/x_i: the
// hydrocarbons are in x and y only, so beta_L = kw2 - kw1 beta_V with
// kw1 = (1 - y_nc)/(1 - x_nc), kw2 = (1 - z_nc)/(1 - x_nc), and beta_V solves
// the water-free Rachford-Rice equation sum z'_i (K_i - kw1)/((K_i - kw1)
// beta_V + kw2) = 0; the water in x is in equilibrium with pure water,
// x_nc phi_x,nc = phi_w; and the water balance gives beta_W.
#include <cmath>

#include "flash/cubic_eos.hpp"
#include "flash/material_balance_2p.hpp"
#include "flash/three_phase_flash.hpp"
#include "flash/three_phase_flash_internal.hpp"

namespace fimres::three_phase_flash {

namespace {

using flash_variables::Fluid;
using flash_variables::Materialbalance;
using namespace detail;

constexpr double stage1_tolerance = 0.01;
constexpr int stage1_passes = 20;
constexpr int stage2_passes = 500;

// Number of hydrocarbon K-values (entries 1..n of k) below kwater: the test
// passes when some but not all are. A NaN compares as not below.
int presence(const Array<double, 1>& k, int n, double kwater) {
  if (n < 1) return no_free_water;
  int below = 0;
  for (int i = 1; i <= n; ++i) {
    if (k(i) < kwater) ++below;
  }
  return (below == 0 || below == n) ? no_free_water : three_phases;
}

void size_work(int nc) {
  auto& s = state;
  size_to(s.kfw, nc + 1);
  size_to(s.zhc, nc - 1);
  size_to(s.khc, nc - 1);
  for (auto* a : {&s.lambda0, &s.lambda1, &s.lambda2, &s.v, &s.s, &s.x1, &s.x2, &s.g1, &s.g2}) {
    size_to(*a, nc + 1);
  }
}

void evaluate(Array<double, 1>& g, const Array<double, 1>& u, bool test_presence) {
  auto& s = state;
  const Fluid& fluid = *s.mixture;
  const Array<double, 1>& z = fluid.z;
  const int nc = z.size(1);
  const int nh = nc - 1;  // hydrocarbons
  for (int i = 1; i <= nc + 1; ++i) {
    s.kfw(i) = (i <= nc && u(i) > lnk_cap) ? k_capped : std::exp(u(i));
  }
  if (test_presence) {
    s.errorcode = presence(s.kfw, nh, s.kw[0]);
    if (s.errorcode != three_phases) return;
  }

  double zsum = 0.0;
  for (int i = 1; i <= nh; ++i) zsum += z(i);
  for (int i = 1; i <= nh; ++i) {
    s.zhc(i) = z(i) / zsum;
    s.khc(i) = s.kfw(i);
  }
  Materialbalance& mb = s.threephasemb;
  const double beta_v = material_balance_2p::solveconvex(s.zhc, s.khc, s.kw);
  mb.beta(free_water_slot::vapour) = beta_v;

  size_to(mb.x, nc);
  size_to(mb.y, nc);
  for (int i = 1; i <= nh; ++i) {
    double d = (s.kfw(i) - s.kw[0]) * beta_v + s.kw[1];
    if (std::abs(d) < tiny) d = eps;
    mb.x(i) = z(i) / d;
  }
  mb.x(nc) = 1.0 / s.kfw(nc + 1);
  for (int i = 1; i <= nc; ++i) mb.y(i) = mb.x(i) * s.kfw(i);
  s.kw = {(1.0 - mb.y(nc)) / (1.0 - mb.x(nc)), (1.0 - z(nc)) / (1.0 - mb.x(nc))};

  eos::cubiceos(fluid, mb.x, s.eos_x);
  eos::cubiceos(fluid, mb.y, s.eos_y);
  for (int i = 1; i <= nc; ++i) g(i) = s.eos_x.lnphi(i) - s.eos_y.lnphi(i);
  g(nc + 1) = s.eos_x.lnphi(nc) - s.wwlogphimx;
}

void normalise(Array<double, 1>& a) {
  double sum = 0.0;
  for (const double e : a) sum += e;
  if (sum != 0.0) {
    for (double& e : a) e /= sum;
  }
}

}  // namespace

int checkpresenceaqueousphase(const Array<double, 1>& k, double kwater) {
  return presence(k, k.allocated() ? k.size(1) : 0, kwater);
}

void calculatethreephasefreewaterflashfp(Array<double, 1>& g, const Array<double, 1>& u) {
  evaluate(g, u, true);
}

void calculatethreephasefreewaterflashfp2(Array<double, 1>& g, const Array<double, 1>& u) {
  evaluate(g, u, false);
}

void threephaseflashfwssi(const Array<double, 1>& u0, double tolerance, int passes,
                          double& error, int& iterations, Array<double, 1>& u) {
  auto& s = state;
  error = std::numeric_limits<double>::quiet_NaN();
  iterations = 0;
  calculatethreephasefreewaterflashfp(s.v, u0);
  if (s.errorcode != three_phases) return;
  iterations = 1;
  u = s.v;
  if (passes < 1) return;
  for (;;) {
    calculatethreephasefreewaterflashfp(s.s, s.v);
    if (s.errorcode != three_phases) return;
    u = s.s;
    error = largest_difference(s.s, s.v);
    if (error < tolerance) return;
    s.v = s.s;
    if (++iterations > passes) return;
  }
}

namespace free_water {

void threephaseflashalternatesecant(const Array<double, 1>& u0, double tolerance, double& error,
                                    int& iterations, Array<double, 1>& u) {
  bool converged = false;
  alternate_secant(calculatethreephasefreewaterflashfp2, calculatethreephasefreewaterflashfp2,
                   u0, tolerance, error, iterations, u, converged);
}

}  // namespace free_water

void setflashresults(int& code) {
  if (code >= no_free_water) return;
  Materialbalance& mb = state.threephasemb;
  const Array<double, 1>& z = state.mixture->z;
  const int nc = z.size(1);
  normalise(mb.x);
  normalise(mb.y);
  const double xw = mb.x(nc);
  const double yw = mb.y(nc);
  const double beta_v = mb.beta(free_water_slot::vapour);
  const double beta_w = (z(nc) - xw + (xw - yw) * beta_v) / (1.0 - xw);
  const double beta_l = 1.0 - beta_w - beta_v;
  if (beta_l > beta_w && beta_v > beta_w && beta_w < 0.0) {
    code = no_free_water;
  } else if (beta_l < tiny || beta_v < tiny || std::isnan(beta_v) || std::isnan(beta_l)) {
    code = no_hydrocarbon;
  }
  mb.beta(free_water_slot::liquid) = beta_l;
  mb.beta(free_water_slot::water) = beta_w;
}

void solvethreephasefreewaterflash(Fluid& fluid, const Array<double, 1>& k,
                                   const std::array<double, 2>& start, Materialbalance& result,
                                   int& code) {
  auto& s = state;
  const double tol1 = flash_variables::state.tolequilibria(1);
  const double tol2 = flash_variables::state.tolequilibria(2);
  const int nc = fluid.z.size(1);
  result.x.deallocate();
  result.y.deallocate();
  result.w.deallocate();
  result.converged = false;
  s.errorcode = three_phases;
  s.mixture = &fluid;

  s.kw = {(1.0 - start[0]) / (1.0 - start[1]), (1.0 - fluid.z(nc)) / (1.0 - start[1])};
  code = presence(k, nc - 1, s.kw[0]);
  if (code != three_phases) return;
  size_work(nc);
  for (int i = 1; i <= nc; ++i) s.lambda0(i) = std::log(k(i));
  s.lambda0(nc + 1) = -std::log(start[1]);

  Materialbalance& mb = s.threephasemb;
  for (auto* a : {&mb.x, &mb.y, &mb.w}) size_to(*a, nc);  // new arrays are zero
  mb.w.fill(0.0);
  mb.w(nc) = 1.0;
  eos::cubiceos(fluid, mb.w, s.eos_w);
  s.wwlogphimx = s.eos_w.lnphi(nc);

  // Stages 1 and 2: coarse, then tol1 substitution; each ends the flash when
  // an evaluation or the result test finds no three-phase split.
  double error = 0.0;
  int iterations = 0;
  threephaseflashfwssi(s.lambda0, stage1_tolerance, stage1_passes, error, iterations, s.lambda1);
  code = s.errorcode;
  if (code >= no_free_water) return;
  setflashresults(code);
  if (code > three_phases) return;
  threephaseflashfwssi(s.lambda1, tol1, stage2_passes, error, iterations, s.lambda1);
  code = s.errorcode;
  if (code >= no_free_water) return;
  setflashresults(code);
  if (code > three_phases) return;
  mb.converged = error < tol2;
  copy_split(mb, result);

  // Stage 3: the alternate secant, kept only when it ends closer than stage 2.
  double error_as = 0.0;
  free_water::threephaseflashalternatesecant(s.lambda1, tol2, error_as, iterations, s.lambda2);
  if (std::abs(error_as) > std::abs(error)) return;
  setflashresults(code);
  mb.converged = error_as < tol2;
  copy_split(mb, result);
  s.mixture = nullptr;
}

}  // namespace fimres::three_phase_flash
