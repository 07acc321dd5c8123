#include "flash/isothermal_flash.hpp"

#include <cmath>

#include "flash/fluid_setup.hpp"
#include "flash/material_balance_2p.hpp"
#include "flash/numerical_functions.hpp"
#include "flash/phase_properties.hpp"
#include "flash/stability.hpp"
#include "flash/three_phase_flash.hpp"
#include "flash/water_saturation.hpp"

namespace fimres::flash {

namespace {

using flash_variables::Flashresults;
using flash_variables::Fluid;
using flash_variables::Materialbalance;
using flash_variables::Stabilityresults;

constexpr double water_mw = 18.015;  // g/mol
constexpr double aqueous_band = 0.1;  // relative distance of a water-rich phase's molar mass

// Work records of the driver, kept from one flash to the next so that a
// flash allocates nothing once the sizes are set.
struct Work {
  Stabilityresults feed_test, phase_test, stored;
  Materialbalance mb2, mb3;
  Array<double, 1> k, k3, ktrial, tested;
  Array<double, 2> k2sets;
};
Work work;

void size_to(Array<double, 1>& a, int n) {
  if (!a.allocated() || a.size(1) != n) a.allocate(n);
}

void release(Materialbalance& mb) {
  mb.x.deallocate();
  mb.y.deallocate();
  mb.w.deallocate();
}

// One phase: the feed in column 1. The full route also clears the other
// fractions; the warm start leaves them.
void single_phase(const Fluid& fluid, Flashresults& r, bool full) {
  r.nphases = 1;
  for (int i = 1; i <= fluid.z.size(1); ++i) r.x(i, 1) = fluid.z(i);
  r.beta(1) = 1.0;
  if (full) {
    r.beta(2) = 0.0;
    r.beta(3) = 0.0;
  }
}

void put_column(Flashresults& r, int col, const Array<double, 1>& v) {
  for (int i = 1; i <= v.size(1); ++i) r.x(i, col) = v(i);
}

void two_phase_result(const Materialbalance& mb, Flashresults& r) {
  r.nphases = 2;
  put_column(r, 1, mb.y);
  put_column(r, 2, mb.x);
  for (int p = 1; p <= 3; ++p) r.beta(p) = mb.beta(p);
  r.converged = r.converged && mb.converged;
}

// Three phases: (y, w, x) from the full three-phase flash, (y, x, w) from the
// free-water one; the fractions in the flash's own order.
void three_phase_result(const Materialbalance& mb, Flashresults& r, bool free_water) {
  r.nphases = 3;
  put_column(r, 1, mb.y);
  put_column(r, 2, free_water ? mb.x : mb.w);
  put_column(r, 3, free_water ? mb.w : mb.x);
  for (int p = 1; p <= 3; ++p) r.beta(p) = mb.beta(p);
  r.converged = r.converged && mb.converged;
}

// The two-phase flash with the convex Rachford-Rice solver for this one call
// (the free-water routes point the solver back afterwards).
void two_phase_flash_convex(Fluid& fluid, const Array<double, 1>& k, Materialbalance& mb) {
  auto& fv = flash_variables::state;
  fv.solvetwophasematerialbalance = material_balance_2p::solveconvex;
  fv.solvetwophaseflash(fluid, k, mb);
  fv.solvetwophasematerialbalance = material_balance_2p::solvefreewater;
}

// Two-phase flash with the free-water Rachford-Rice solver, from a water
// fraction of 1/nc in the non-water phase.
void two_phase_flash_free_water(Fluid& fluid, const Array<double, 1>& k, Materialbalance& mb) {
  auto& fv = flash_variables::state;
  fv.watermolefractionforfw = 1.0 / fv.nc;
  fv.solvetwophaseflash(fluid, k, mb);
}

bool is_empty(const Array<double, 1>& a) { return !a.allocated() || a.size(1) == 0; }

}  // namespace

void isothermalflash(double t, double p, const Array<double, 1>& z, Fluid& fluid,
                     Flashresults& result) {
  const int n = z.size(1);
  size_to(fluid.z, n);
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) sum += z(i);
  for (int i = 1; i <= n; ++i) fluid.z(i) = z(i) / sum;
  flash_variables::updatefluidstate(fluid, flash_variables::Thermodynamicstate{t, p});
  result.converged = true;
  if (fluid.options.fullflash) {
    makefullisothermalflash(fluid, result);
  } else {
    flash_variables::state.makesimplifiedtp(fluid, result);
  }
  phase_properties::setflashresults(fluid, result);
}

void makefullisothermalflash(Fluid& fluid, Flashresults& result) {
  const auto& fv = flash_variables::state;
  Stabilityresults& st = work.feed_test;
  st.stable = true;
  st.converged = true;
  st.kvalue1.deallocate();
  st.kvalue2.deallocate();
  st.kvalue3.deallocate();
  const int nc = fluid.z.size(1);

  if (fluid.options.skipstability) {
    // No test: a start set for the multiphase flash, water-rich with water in
    // the flash, else the cube roots of the Wilson K-values.
    st.stable = false;
    st.kvalue1.allocate(nc);
    if (fv.includewater != 0) {
      for (int i = 1; i <= nc; ++i) st.kvalue1(i) = 1e-15 * fluid.z(i) / (nc - 1);
      st.kvalue1(nc) = 0.999999999999999 / fluid.z(nc);
    } else {
      for (int i = 1; i <= nc; ++i) {
        st.kvalue1(i) = std::pow(fluid.properties.kwilson(i), 0.3333333333333333);
      }
    }
    fv.solvemultiphaseflash(fluid, st, result);
    return;
  }
  stability::checkstability(fluid, fluid.z, st);
  if (st.stable) {
    single_phase(fluid, result, true);
    result.converged = result.converged && st.converged;
    return;
  }
  fv.solvemultiphaseflash(fluid, st, result);
}

void solvemultiphaseflashfull(Fluid& fluid, Stabilityresults& stability, Flashresults& result) {
  work.k = stability.kvalue1;
  std::array<double, 2> beta0{0.0, 0.0};
  int status = 0;
  solvemf2(fluid, work.k, work.mb2, work.k3, work.ktrial, beta0, status);
  if (status == 2) {
    two_phase_result(work.mb2, result);
  } else if (status == 1) {
    single_phase(fluid, result, true);
  } else if (status == 3) {
    bool ok = false;
    solvemf3(fluid, work.k3, work.ktrial, beta0, work.mb3, ok);
    if (ok) {
      three_phase_result(work.mb3, result, false);
    } else {
      two_phase_result(work.mb2, result);
    }
  }
}

void solvemf2(Fluid& fluid, const Array<double, 1>& k, Materialbalance& mb2, Array<double, 1>& k3,
              Array<double, 1>& ktrial, std::array<double, 2>& beta0, int& status) {
  const auto& fv = flash_variables::state;
  const int nc = fluid.z.size(1);
  release(mb2);
  status = 3;
  size_to(ktrial, nc);
  ktrial.fill(0.0);
  size_to(k3, nc);

  fv.solvetwophaseflash(fluid, k, mb2);
  if (fv.maximumnumberofphases == 2) {
    status = 2;
    return;
  }
  int positive = 0;
  for (int p = 1; p <= 3; ++p) {
    if (mb2.beta(p) > 0.0) ++positive;
  }
  if (positive == 1) {
    status = 1;
    return;
  }

  // Test the non-aqueous phase when one is aqueous, else the heavier (y on a
  // tie); beta0[0] is the fraction of the kept phase.
  double mx = 0.0, my = 0.0;
  for (int i = 1; i <= nc; ++i) {
    mx += fluid.parameters.mw(i) * mb2.x(i);
    my += fluid.parameters.mw(i) * mb2.y(i);
  }
  const double rx = std::abs(mx - water_mw) / water_mw;
  const double ry = std::abs(my - water_mw) / water_mw;
  bool test_x = false;
  if (rx < aqueous_band) {
    test_x = false;
  } else if (ry < aqueous_band) {
    test_x = true;
  } else {
    test_x = mx > my;
  }
  const Array<double, 1>& tested = test_x ? mb2.x : mb2.y;
  const Array<double, 1>& kept = test_x ? mb2.y : mb2.x;
  beta0[0] = test_x ? mb2.beta(1) : mb2.beta(2);

  Stabilityresults& st = work.phase_test;
  st = Stabilityresults{};
  work.tested = tested;
  stability::checkstability(fluid, work.tested, st);
  for (int i = 1; i <= nc; ++i) k3(i) = kept(i) / work.tested(i);
  for (int i = 1; i <= nc; ++i) ktrial(i) = st.kvalue1(i);
  flash_variables::isstabilitytrivial(st, k3, fluid.z);
  if (st.stable) status = 2;
}

void solvemf3(Fluid& fluid, const Array<double, 1>& k1, const Array<double, 1>& k2,
              const std::array<double, 2>& beta0, Materialbalance& mb3, bool& ok) {
  const int nc = fluid.z.size(1);
  release(mb3);
  ok = true;
  Array<double, 2>& k = work.k2sets;
  if (!k.allocated() || k.size(1) != nc) k.allocate(nc, 2);
  for (int i = 1; i <= nc; ++i) {
    k(i, 1) = k1(i);
    k(i, 2) = k2(i);
  }
  int failed = 0;
  three_phase_flash::solvethreephaseflash(fluid, k, beta0, mb3, failed);
  if (failed == 0) return;
  for (int i = 1; i <= nc; ++i) k(i, 2) = fluid.properties.kwilson(i);
  three_phase_flash::solvethreephaseflash(fluid, k, beta0, mb3, failed);
  if (failed == 0) return;
  for (int i = 1; i <= nc; ++i) k(i, 2) = 1.0 / fluid.properties.kwilson(i);
  three_phase_flash::solvethreephaseflash(fluid, k, beta0, mb3, failed);
  ok = failed == 0;
}

void solvemultiphasefreewaterflash(Fluid& fluid, Stabilityresults& stability,
                                   Flashresults& result) {
  const int nc = fluid.z.size(1);
  const double t = fluid.state.temperature;
  const double p = fluid.state.pressure;
  Array<double, 1>& k = work.k;
  k = fluid.properties.kwilson;
  k(nc) = fluid.parameters.pc(nc) / fluid.parameters.tc(nc) * (t / p);
  const double psat = calculatesaturationpressure(t, flash_variables::waterantoinecoefficients);
  const std::array<double, 2> start{psat / p, (psat / p) / k(nc)};
  int code = -1;
  three_phase_flash::solvethreephasefreewaterflash(fluid, k, start, work.mb3, code);
  if (code == three_phase_flash::three_phases) {
    three_phase_result(work.mb3, result, true);
  } else if (code == three_phase_flash::no_hydrocarbon) {
    // A hydrocarbon phase vanished: two phases from the water trial of the
    // stability test, or, without a test, from the skip-stability start set.
    work.k = is_empty(stability.kvalue3) ? stability.kvalue1 : stability.kvalue3;
    two_phase_flash_free_water(fluid, work.k, work.mb2);
    two_phase_result(work.mb2, result);
  } else if (code == three_phase_flash::no_free_water) {
    two_phase_flash_convex(fluid, k, work.mb2);
    two_phase_result(work.mb2, result);
  }
}

void makesimplifiedisothermalflash(Fluid& fluid, Flashresults& result) {
  const auto& o = fluid.options;
  switch (o.nphases) {
    case 1:
      single_phase(fluid, result, false);
      break;
    case 2:
      flash_variables::state.solvetwophaseflash(fluid, o.kvalue1, work.mb2);
      two_phase_result(work.mb2, result);
      break;
    case 3: {
      bool ok = false;
      solvemf3(fluid, o.kvalue1, o.kvalue2, o.beta, work.mb3, ok);
      if (ok) {
        three_phase_result(work.mb3, result, false);
      } else {
        makefullisothermalflash(fluid, result);
      }
      break;
    }
    default:
      break;  // the result stays as the caller initialised it
  }
}

void makesimplifiedfreewatertp(Fluid& fluid, Flashresults& result) {
  const auto& o = fluid.options;
  switch (o.nphases) {
    case 1:
      single_phase(fluid, result, false);
      break;
    case 2:
      // A stored free-water fraction means liquid and free water: the
      // free-water balance; otherwise an oil-gas pair: the convex one.
      if (o.beta[1] > 0.0) {
        two_phase_flash_free_water(fluid, o.kvalue1, work.mb2);
      } else {
        two_phase_flash_convex(fluid, o.kvalue1, work.mb2);
      }
      two_phase_result(work.mb2, result);
      break;
    case 3: {
      Stabilityresults& st = work.stored;
      st.kvalue1 = o.kvalue1;
      st.kvalue3 = o.kvalue2;
      st.stable = true;
      solvemultiphasefreewaterflash(fluid, st, result);
      break;
    }
    default:
      break;
  }
}

}  // namespace fimres::flash
